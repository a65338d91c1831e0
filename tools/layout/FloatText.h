#pragma once
// Single-precision values as text, exactly: the shortest decimal that reads back to the same bits,
// and for what no decimal can say (infinities, NaNs) a word or the raw bits. `show` and the JSON
// form print the same texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace layout {

// "0.1", "-0.0", "1e-45", "inf", "-inf", "nan" (the quiet NaN 0x7FC00000), and any other NaN as
// its bits, "0x7FC00001".
std::string FloatText(float value);

// "0x" and the eight hex digits of a word, "0x7FC00001": a float's bits, a model's hash.
std::string HexWord(uint32_t word);

// Reads a decimal number (JSON's syntax) into the nearest float; false when it names no finite
// float (too large, or so small that it would read as zero).
bool ParseDecimal(std::string_view text, float& value);

// Reads "inf", "-inf", "nan" or "0x" and eight hex digits (any float's bits); false otherwise.
bool ParseSpecial(std::string_view text, float& value);

}  // namespace layout
