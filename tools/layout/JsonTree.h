#pragma once
// A JSON text read into a tree whose every value knows the line it stands on, so that a
// complaint about a value can point at it. Numbers keep the text they were written as.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace layout {

// What is wrong with a JSON text and where: line 0 when no line applies, an empty field for a
// fault of the text itself.
struct JsonProblem {
    int line = 0;
    std::string field;
    std::string message;
};

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Integer, Decimal, String, Object, Array };

    Kind kind = Kind::Null;
    int line = 0;
    bool boolean = false;
    // An Integer's text, a Decimal's text (with a fraction or an exponent), a String's content.
    std::string text;
    std::vector<JsonMember> members;  // an Object's, in order
    std::vector<JsonValue> items;     // an Array's

    // The member named `key`, or null.
    const JsonValue* Member(std::string_view key) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// A document deeper than this is refused: no layout needs it, and the tree is freed by recursion.
inline constexpr int kMaxJsonDepth = 16;
// Nor more values than this: a layout of 100 records has about 1,600, and the tree of a hostile
// text many times its size must not exhaust the memory.
inline constexpr size_t kMaxJsonValues = 65536;

// Reads `text` into `root`; false with `problem` set when it is no JSON text (the parser's own
// words, with the line; a NUL byte, which the parser would take for the end, is none either),
// nests too deep, holds too many values, or repeats a key within one object.
bool ParseJsonTree(std::string_view text, JsonValue& root, JsonProblem& problem);

// A piece of the text as a message quotes it: its control characters escaped, and cut to a
// readable length with the number of bytes it had.
std::string Excerpt(std::string_view text);

// "an integer", "a string", ...: for messages.
const char* KindName(JsonValue::Kind kind);

}  // namespace layout
