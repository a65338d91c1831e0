/*
 * Makes text fit to show by walking it byte by byte. Printable copies plain ASCII, asks
 * Utf8Sequence about higher bytes, and escapes whatever is not to be shown raw.
 */
#include "tools/sandbox/ScriptWords.h"

namespace sandbox::words {

namespace {

// The length of the UTF-8 sequence at `at` and its code point; 0 when the bytes there are none.
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& codePoint) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // Bytes 0x80 to 0xC1 start no valid sequence and give 0; those from 0xF5 up fall into the 3
    // here, so the next line turns them away.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || at + length > text.size()) return 0;
    // Keeps the lead's payload bits: 0x7F >> 3 is 0x0F for three bytes.
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return overlong || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string Printable(std::string_view text, size_t limit) {
    std::string shown;
    char escape[16];
    for (size_t at = 0; at < text.size();) {
        // Tested before each whole piece, so no sequence or escape is cut, and the result may run
        // a few bytes past the limit.
        if (shown.size() >= limit) {
            shown += "...";
            break;
        }
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += text[at++];
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = byte >= 0x80 ? Utf8Sequence(text, at, codePoint) : 0;
        if (length > 0 && codePoint >= 0xA0 && codePoint != 0xFEFF) {
            shown.append(text.substr(at, length));
        } else if (length > 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
            shown += escape;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
        // After a bad byte only that byte is skipped, so a valid sequence right behind it still
        // shows.
        at += length > 0 ? length : 1;
    }
    return shown;
}

}  // namespace sandbox::words
