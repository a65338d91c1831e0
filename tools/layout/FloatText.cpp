/*
 * Turns single-precision values into text and back without losing a bit. FloatText deals with
 * NaNs, infinities and negative zero itself and leaves the other values to ShortestDecimal.
 * Reading is split the same way: ParseDecimal takes the numbers, ParseSpecial the words and the
 * raw bits.
 */
#include "tools/layout/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "tools/layout/FloatChars.h"

namespace layout {

namespace {

constexpr uint32_t kQuietNaN = 0x7FC00000;

uint32_t BitsOf(float value) { return __builtin_bit_cast(uint32_t, value); }

}  // namespace

std::string FloatText(float value) {
    // The word "nan" reads back as one bit pattern, so a NaN with another sign or payload is
    // written as its bits.
    if (std::isnan(value)) return BitsOf(value) == kQuietNaN ? "nan" : HexWord(BitsOf(value));
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // "-0" would read back as the integer 0, which has no sign.
    if (value == 0.0f && std::signbit(value)) return "-0.0";
    return ShortestDecimal(value);
}

std::string HexWord(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

bool ParseDecimal(std::string_view text, float& value) { return ReadDecimal(text, value); }

bool ParseSpecial(std::string_view text, float& value) {
    if (text == "inf") {
        value = std::numeric_limits<float>::infinity();
    } else if (text == "-inf") {
        value = -std::numeric_limits<float>::infinity();
    } else if (text == "nan") {
        value = __builtin_bit_cast(float, kQuietNaN);
    } else if (text.size() == 10 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
        uint32_t bits = 0;
        const char* end = text.data() + text.size();
        // from_chars takes no "0x", hence the + 2. In "0x7FC0000G" it stops at the G, short of
        // end, and the text is refused.
        std::from_chars_result read = std::from_chars(text.data() + 2, end, bits, 16);
        if (read.ec != std::errc() || read.ptr != end) return false;
        value = __builtin_bit_cast(float, bits);
    } else {
        return false;
    }
    return true;
}

}  // namespace layout
