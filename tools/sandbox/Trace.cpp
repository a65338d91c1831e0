#include "tools/sandbox/Trace.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sandbox {

namespace {

using host::ArgKind;

void Append(std::string& out, std::string_view text) { out.append(text.data(), text.size()); }

template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendBool(std::string& out, bool value) { Append(out, value ? "true" : "false"); }

// A text between quotes, escaped as the JSON library escapes it: the quote, the backslash and the
// control characters, the six with a short escape by it. Texts beyond ASCII (none of the
// editor's) go through the library itself, which checks them as UTF-8 and writes each byte
// that is none as U+FFFD.
void AppendText(std::string& out, std::string_view text) {
    auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; };
    size_t first = 0;  // the first character that is not plain
    while (first < text.size() && plain(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) {  // as nearly every text is
        out += '"';
        Append(out, text);
        out += '"';
        return;
    }
    for (size_t i = first; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            Append(out, nlohmann::json(std::string(text))
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            return;
        }
    }
    out += '"';
    size_t from = 0;  // where the characters not written yet begin
    for (size_t i = first; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (plain(c)) continue;
        Append(out, text.substr(from, i - from));
        from = i + 1;
        out += '\\';
        switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\t': out += 't'; break;
            case '\n': out += 'n'; break;
            case '\f': out += 'f'; break;
            case '\r': out += 'r'; break;
            default: {
                constexpr char kDigits[] = "0123456789abcdef";
                const char escape[] = {'u', '0', '0', kDigits[c >> 4], kDigits[c & 0xF]};
                Append(out, {escape, sizeof escape});
            }
        }
    }
    Append(out, text.substr(from));
    out += '"';
}

// A finite float's text. The shortest text that rounds back to the float, read as the double
// nearest to it, which the JSON library's own conversion prints as that same short text. The
// conversions are the C++ library's and the JSON library's, which both builds share; the C
// libraries' strtod and printf need not round alike.
size_t FiniteFloatText(float value, char (&text)[32]) {
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    double nearest = 0.0;
    std::from_chars(text, end, nearest);
    return static_cast<size_t>(nlohmann::detail::to_chars(text, text + sizeof text, nearest) -
                               text);
}

// The texts of the floats written last, by their bits: a play draws the same menu, at the same
// places, every frame, and a float's conversion costs far more than the rest of its line.
class FloatTexts {
public:
    std::string_view Of(uint32_t bits) {
        Entry& entry = entries_[(bits * 0x9E3779B1u) >> (32 - kBits)];
        if (entry.size == 0 || entry.bits != bits) {
            entry.bits = bits;
            entry.size =
                static_cast<uint8_t>(FiniteFloatText(__builtin_bit_cast(float, bits), entry.text));
        }
        return {entry.text, entry.size};
    }

private:
    static constexpr int kBits = 10;
    struct Entry {
        uint32_t bits = 0;
        uint8_t size = 0;  // 0: empty
        char text[32];
    };
    std::array<Entry, size_t{1} << kBits> entries_{};
};

void AppendFloat(std::string& out, uint32_t bits) {
    float value = __builtin_bit_cast(float, bits);
    if (std::isnan(value)) return Append(out, "\"nan\"");
    if (std::isinf(value)) return Append(out, value > 0 ? "\"inf\"" : "\"-inf\"");
    thread_local FloatTexts texts;
    Append(out, texts.Of(bits));
}

void AppendArg(std::string& out, const host::NativeArg& arg) {
    switch (arg.kind) {
        case ArgKind::Int:
            Append(out, "{\"int\":");
            AppendInteger(out, native_word::ToInt(arg.word));
            break;
        case ArgKind::Unsigned: {
            constexpr char kDigits[] = "0123456789ABCDEF";
            char hash[] = "{\"hash\":\"0x00000000\"";
            auto value = static_cast<uint32_t>(arg.word);
            for (int i = 0; i < 8; ++i) hash[18 - i] = kDigits[(value >> (4 * i)) & 0xF];
            Append(out, {hash, sizeof hash - 1});
            break;
        }
        case ArgKind::Float:
            Append(out, "{\"float\":");
            AppendFloat(out, static_cast<uint32_t>(arg.word));
            break;
        case ArgKind::Bool:
            Append(out, "{\"bool\":");
            AppendBool(out, arg.word != 0);
            break;
        case ArgKind::Text:
            Append(out, "{\"text\":");
            AppendText(out, arg.text);
            break;
        case ArgKind::OutInt: Append(out, "{\"out\":\"int\""); break;
        case ArgKind::OutFloat: Append(out, "{\"out\":\"float\""); break;
        case ArgKind::InOutInt:
            Append(out, "{\"slot\":");
            AppendInteger(out, arg.inValue);
            break;
        default: return Append(out, "null");  // a kind no contract has
    }
    out += '}';
}

void AppendWrite(std::string& out, const host::NativeWrite& write) {
    if (write.argIndex < 0) {
        Append(out, "{\"to\":\"result\"");
    } else {
        Append(out, "{\"to\":");
        AppendInteger(out, write.argIndex);
    }
    switch (write.kind) {
        case ArgKind::OutFloat:
            Append(out, ",\"float\":");
            AppendFloat(out, write.bits);
            break;
        case ArgKind::Bool:
            Append(out, ",\"bool\":");
            AppendBool(out, write.bits != 0);
            break;
        default:
            Append(out, ",\"int\":");
            AppendInteger(out, static_cast<int32_t>(write.bits));
            break;
    }
    out += '}';
}

// Each item of the list as `append` writes it, between brackets, separated by commas.
template <typename List, typename AppendItem>
void AppendList(std::string& out, const List& list, AppendItem append) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        append(out, list[i]);
    }
    out += ']';
}

void AppendLine(std::string& out, const host::NativeCallRecord& call) {
    Append(out, "{\"frame\":");
    AppendInteger(out, call.frame);
    Append(out, ",\"native\":");
    AppendText(out, call.name);
    Append(out, ",\"skipped\":");
    AppendBool(out, !call.handled);
    Append(out, ",\"args\":");
    AppendList(out, call.args, AppendArg);
    Append(out, ",\"wrote\":");
    AppendList(out, call.writes, AppendWrite);
    if (!call.violations.empty()) {
        Append(out, ",\"violations\":");
        AppendList(out, call.violations, [](std::string& to, const std::string& violation) {
            AppendText(to, violation);
        });
    }
    out += '}';
}

}  // namespace

void AppendTraceLine(std::string& out, const host::NativeCallRecord& call) {
    AppendLine(out, call);
    out += '\n';
}

std::string TraceLine(const host::NativeCallRecord& call) {
    std::string line;
    AppendLine(line, call);
    return line;
}

std::string EncodeFloat(uint32_t bits) {
    std::string text;
    AppendFloat(text, bits);
    return text;
}

void WriteTrace(std::ostream& out, std::span<const host::NativeCallRecord> calls) {
    // One buffer of the process's, which keeps its room: a frame's lines go out in one write.
    thread_local std::string lines;
    lines.clear();
    for (const host::NativeCallRecord& call : calls) AppendTraceLine(lines, call);
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

}  // namespace sandbox
