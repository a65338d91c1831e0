#pragma once
// Reading and writing the words of a play script's line: case, numbers, quoting and the
// catalogue's models, shared by the steps, the expectations and the account.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "editor/ObjectTable.h"

namespace sandbox::words {

inline std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

inline std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The text as a terminal may show it: control characters (C0, DEL, C1), bytes that are no UTF-8
// and the invisible byte-order mark escaped ("\x1B", "\u0085", "\ufeff"), so that a binary
// file's bytes never reach a terminal raw; cut short with "..." once `limit` bytes are shown.
std::string Printable(std::string_view text, size_t limit = 64);

inline std::string Quoted(std::string_view word) { return "'" + Printable(word) + "'"; }

// Why a word is not a whole number of the type's range, or nothing when it is one.
enum class NumberFault { None, NotANumber, TooLarge, TooSmall };

template <typename Number>
bool ParseNumber(std::string_view word, Number& value, int base = 10) {
    const char* end = word.data() + word.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>) {
        result = std::from_chars(word.data(), end, value);
    } else {
        result = std::from_chars(word.data(), end, value, base);
    }
    return result.ec == std::errc() && result.ptr == end;
}

// Like ParseNumber for whole numbers, and why it failed.
template <typename Number>
NumberFault ParseWhole(std::string_view word, Number& value, int base = 10) {
    const char* end = word.data() + word.size();
    std::from_chars_result result = std::from_chars(word.data(), end, value, base);
    if (result.ptr != end) return NumberFault::NotANumber;
    if (result.ec == std::errc::result_out_of_range) {
        return !word.empty() && word[0] == '-' ? NumberFault::TooSmall : NumberFault::TooLarge;
    }
    return result.ec == std::errc() ? NumberFault::None : NumberFault::NotANumber;
}

// A finite number.
inline bool ParseFloat(std::string_view word, float& value) {
    return ParseNumber(word, value) && std::isfinite(value);
}

// A number, or nan, inf or -inf: what a damaged save file may hold. NaN is the quiet one, so
// both builds write the same bits.
inline bool ParseAnyFloat(std::string_view word, float& value) {
    std::string lower = Lower(word);
    uint32_t bits = lower == "nan"    ? 0x7FC00000u
                    : lower == "inf"  ? 0x7F800000u
                    : lower == "-inf" ? 0xFF800000u
                                      : 0u;
    if (bits == 0) return ParseFloat(word, value);
    value = __builtin_bit_cast(float, bits);
    return true;
}

// A whole number in decimal, or in hexadecimal after "0x" (room keys are written so).
inline NumberFault ParseIntOrHex(std::string_view word, int32_t& value) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        uint32_t bits;
        NumberFault fault = ParseWhole(word.substr(2), bits, 16);
        if (fault == NumberFault::None) value = static_cast<int32_t>(bits);
        return fault;
    }
    return ParseWhole(word, value);
}
inline bool ParseInt(std::string_view word, int32_t& value) {
    return ParseIntOrHex(word, value) == NumberFault::None;
}

// The shortest decimal that reads back as the same float ("nan", "inf" and "-inf" for those).
inline std::string Decimal(float value) {
    std::array<char, 32> text;
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::string(text.data(), end) : "0";
}

// "0x" and the value's hexadecimal digits in upper case, with zeros before them to make at least
// `digits` of them.
inline std::string Hex(uint32_t value, int digits = 0) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The number to three decimals, without the zeros that end it ("2.5", "-0.125", "3"; never
// "-0"). The C++ library's own conversion writes it, which both builds share, so that equal bits
// give equal texts.
inline std::string ThreeDecimals(float value) {
    std::array<char, 64> text;  // the largest float has 39 digits before the point
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(),
                                      static_cast<double>(value), std::chars_format::fixed, 3);
    if (error != std::errc()) return "?";
    std::string number(text.data(), end);
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number == "-0" ? "0" : number;
}

// A model of the catalogue as the scripts name it: "model" and its index; nothing for a model
// outside the catalogue.
inline std::optional<std::string> CatalogueModel(uint32_t hash) {
    const auto& catalogue = editor::kModelCatalogue;
    auto at = std::find(catalogue.begin(), catalogue.end(), hash);
    if (at == catalogue.end()) return std::nullopt;
    return "model " + std::to_string(at - catalogue.begin());
}

}  // namespace sandbox::words
