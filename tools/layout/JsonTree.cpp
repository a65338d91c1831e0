/*
 * Reads JSON text into a tree of JsonValue nodes that carry line numbers. The SAX parser of
 * nlohmann/json pulls characters through CountingIterator, which keeps a shared ReadPosition up to
 * date, and calls TreeBuilder, which stamps the current line on the nodes. Containers still being
 * read wait on a stack; a finished value goes into the one on top, or becomes the root when the
 * stack is empty. Depth, number of values and repeated keys are checked as the events arrive, so a
 * text that breaks a limit ends the parse there.
 */
#include "tools/layout/JsonTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace layout {

namespace {

using Json = nlohmann::json;

// A quoted piece of the text longer than this is cut to its first kExcerptCut bytes.
constexpr size_t kExcerptBytes = 60;
// Well below kExcerptBytes, so that a cut text with its note is no longer than the text was: 61
// bytes become 40 and the 14 of "... (61 bytes)".
constexpr size_t kExcerptCut = 40;

// Where the parser is: the line of the last character it read that was not white space. The
// parser reads one character past a number, but that is white space or punctuation of the same
// line, so when it hands over a value this is the value's line.
struct ReadPosition {
    int line = 1;
    // Stays behind `line` while white space is read. For "1" and a line break the number is handed
    // over when `line` is already 2, but this still says 1.
    int tokenLine = 1;
};

// The input as the parser reads it, one character at a time, keeping the position up to date.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The position is held by pointer because iterators get copied: every copy must move the same
    // count.
    CountingIterator(const char* at, ReadPosition* position) : at_(at), position_(position) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        char read = *at_++;
        // The token line is set before a line break is counted, and a line break is white space
        // itself, so it leaves the token line alone.
        if (read != ' ' && read != '\t' && read != '\r' && read != '\n') {
            position_->tokenLine = position_->line;
        }
        if (read == '\n') ++position_->line;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Compares addresses alone; the end iterator serves as a mark and its position plays no part.
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    ReadPosition* position_;
};

// Builds the tree from the parser's events.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
    TreeBuilder(const ReadPosition& position, JsonValue& root, JsonProblem& problem)
        : position_(position), root_(root), problem_(problem) {}

    bool null() override { return Add(Scalar(JsonValue::Kind::Null)); }
    bool boolean(bool value) override {
        JsonValue scalar = Scalar(JsonValue::Kind::Boolean);
        scalar.boolean = value;
        return Add(std::move(scalar));
    }
    bool number_integer(number_integer_t value) override { return AddInteger(value); }
    bool number_unsigned(number_unsigned_t value) override { return AddInteger(value); }
    // The parsed double is ignored and the text kept, so that ReadFloat can convert it to a float
    // directly; going through a double would round twice. Whole numbers too large for 64 bits
    // arrive here as well.
    bool number_float(number_float_t, const string_t& text) override {
        JsonValue scalar = Scalar(JsonValue::Kind::Decimal);
        scalar.text = text;
        return Add(std::move(scalar));
    }
    bool string(string_t& value) override {
        JsonValue scalar = Scalar(JsonValue::Kind::String);
        scalar.text = std::move(value);
        return Add(std::move(scalar));
    }
    // The interface demands this method, but JSON text has no binary values, so the text parser
    // does not call it.
    bool binary(binary_t&) override { return Add(Scalar(JsonValue::Kind::Null)); }
    bool start_object(std::size_t) override { return Open(JsonValue::Kind::Object); }
    bool key(string_t& key) override {
        Frame& object = open_.back();
        // The set takes a copy, and the key is moved into the frame only afterwards. The other way
        // round the set would get a moved-from string.
        if (!object.keys.insert(key).second) {
            return Fail("the key \"" + Excerpt(key) + "\" stands twice in one object");
        }
        object.key = std::move(key);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonValue::Kind::Array); }
    bool end_array() override { return Close(); }
    // Called for the parser's own errors. When a handler here returns false the parser stops
    // without this call, so a problem set by Fail stays.
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        SetParserProblem(error.what());
        return false;
    }

private:
    struct Frame {
        JsonValue value;
        std::string key;                       // of the member being read, in an object
        std::unordered_set<std::string> keys;  // read so far, in an object
    };

    // Serves containers too: Open calls it right after the bracket was read, so an object's line
    // is that of its opening brace.
    JsonValue Scalar(JsonValue::Kind kind) const {
        JsonValue value;
        value.kind = kind;
        value.line = position_.tokenLine;
        return value;
    }
    // The text is rebuilt from the number. JSON allows no leading zeros or plus sign, so it equals
    // what was written, except that -0 becomes "0"; a negative zero therefore needs its fraction,
    // as in -0.0.
    template <typename Number>
    bool AddInteger(Number number) {
        JsonValue scalar = Scalar(JsonValue::Kind::Integer);
        scalar.text = std::to_string(number);
        return Add(std::move(scalar));
    }
    bool Open(JsonValue::Kind kind) {
        // The outermost container is level one: with 16 open, a seventeenth is refused.
        if (static_cast<int>(open_.size()) >= kMaxJsonDepth) {
            return Fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        open_.push_back({Scalar(kind), {}, {}});
        return true;
    }
    bool Close() {
        // The value is taken out and its frame popped before Add, because Add attaches to the
        // frame on top, which must by then be the parent.
        JsonValue value = std::move(open_.back().value);
        open_.pop_back();
        return Add(std::move(value));
    }
    bool Add(JsonValue value) {
        // A scalar counts when it is read, a container when it closes. The depth limit bounds how
        // many open containers are not yet counted.
        if (++values_ > kMaxJsonValues) {
            return Fail("more than " + std::to_string(kMaxJsonValues) +
                        " values: far more than any layout holds");
        }
        if (open_.empty()) {
            root_ = std::move(value);
        } else if (JsonValue& parent = open_.back().value; parent.kind == JsonValue::Kind::Object) {
            // The frame's key is used up here; the next key event fills it again before another
            // member's value comes.
            parent.members.push_back({std::move(open_.back().key), std::move(value)});
        } else {
            parent.items.push_back(std::move(value));
        }
        return true;
    }
    bool Fail(std::string message) {
        problem_ = {position_.tokenLine, {}, std::move(message)};
        return false;
    }
    // The parser says "[json.exception.parse_error.101] parse error at line 3, column 7: ...",
    // quoting the token it stopped in whole: "...; last read: 'TOKEN'; expected ...".
    void SetParserProblem(std::string what) {
        constexpr std::string_view kToken = "last read: '";
        if (size_t from = what.find(kToken); from != std::string::npos) {
            from += kToken.size();
            // Searched from the end, since the quoted token may itself contain "; expected ".
            // Without that part rfind gives npos, and min turns it into the end of the message.
            size_t to = std::min(what.rfind("; expected "), what.size());
            if (to > from && what[to - 1] == '\'') {
                what.replace(from, to - 1 - from, Excerpt({what.data() + from, to - 1 - from}));
            }
        }
        int line = 0, column = 0, consumed = 0;
        size_t at = what.find("at line ");
        if (at != std::string::npos &&
            std::sscanf(what.c_str() + at, "at line %d, column %d: %n", &line, &column,
                        &consumed) == 2 &&
            consumed > 0) {
            problem_ = {line,
                        {},
                        "column " + std::to_string(column) + ": " + (what.c_str() + at + consumed)};
        } else {
            problem_ = {position_.line, {}, what};
        }
    }

    const ReadPosition& position_;
    JsonValue& root_;
    JsonProblem& problem_;
    std::vector<Frame> open_;
    size_t values_ = 0;
};

}  // namespace

// Searches in order, which is enough for small objects. The pointer leads into this value's
// members and holds while they are unchanged.
const JsonValue* JsonValue::Member(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) return &value;
    }
    return nullptr;
}

bool ParseJsonTree(std::string_view text, JsonValue& root, JsonProblem& problem) {
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + nul, '\n'));
        problem = {line, {}, "a NUL byte, which no JSON text holds"};
        return false;
    }
    ReadPosition position;
    TreeBuilder builder(position, root, problem);
    CountingIterator first(text.data(), &position);
    CountingIterator last(text.data() + text.size(), &position);
    // The root is assigned when the outermost value is complete. Text after that value still makes
    // the result false, with the root already filled.
    return Json::sax_parse(first, last, &builder);
}

std::string Excerpt(std::string_view text) {
    std::string_view shown =
        text.substr(0, text.size() > kExcerptBytes ? kExcerptCut : text.size());
    // Not through the middle of a character.
    while (shown.size() < text.size() && !shown.empty() &&
           (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80) {
        // A byte of the form 10xxxxxx continues a UTF-8 character, so a cut before it would split
        // one. With a three-byte character at bytes 39 to 41, the cut moves from 40 back to 39.
        shown.remove_suffix(1);
    }
    std::string excerpt;
    for (char c : shown) {
        // Without the cast, bytes above 0x7F are negative where char is signed; they would count
        // as control characters, and UTF-8 text would be escaped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            excerpt += escaped;
        } else {
            excerpt += c;
        }
    }
    if (shown.size() < text.size()) excerpt += "... (" + std::to_string(text.size()) + " bytes)";
    return excerpt;
}

const char* KindName(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Boolean: return "true or false";
        case JsonValue::Kind::Integer: return "an integer";
        case JsonValue::Kind::Decimal: return "a decimal number";
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Object: return "an object";
        case JsonValue::Kind::Array: return "an array";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind lacks its words.
    return "a value";
}

}  // namespace layout
