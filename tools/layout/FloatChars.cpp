#include "tools/layout/FloatChars.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace layout {

namespace {

bool SameFloat(float a, float b) {
    return __builtin_bit_cast(uint32_t, a) == __builtin_bit_cast(uint32_t, b);
}

// A decimal: digits * 10^scale.
struct Decimal {
    uint32_t digits;
    int scale;
};

float ValueOf(const Decimal& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%ue%d", static_cast<unsigned>(d.digits), d.scale);
    return std::strtof(text, nullptr);
}

// The decimal of `precision` significant digits nearest to `value` (> 0), as printf rounds it.
Decimal Nearest(float value, int precision) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
    Decimal d{0, 0};
    const char* at = text;
    for (; *at != 'e'; ++at) {
        if (*at != '.') d.digits = d.digits * 10 + static_cast<uint32_t>(*at - '0');
    }
    d.scale = std::atoi(at + 1) - precision + 1;
    return d;
}

// The shortest decimal that reads back, for a finite value > 0. Of the decimals with the fewest
// digits that read back, to_chars takes the nearest; printf's rounding gives the nearest of each
// length, and when that one does not read back, only its neighbour on the other side of the value
// may (the value lies between the two, and next to a power of two the range of decimals that read
// back is wider on one side than on the other). Nine digits always read back.
Decimal ShortestDigits(float value) {
    for (int precision = 1;; ++precision) {
        Decimal nearest = Nearest(value, precision);
        if (precision == 9 || SameFloat(ValueOf(nearest), value)) return nearest;
        Decimal other = nearest;
        other.digits = ValueOf(nearest) > value ? other.digits - 1 : other.digits + 1;
        if (other.digits > 0 && SameFloat(ValueOf(other), value)) return other;
    }
}

}  // namespace

std::string SearchedShortestDecimal(float value) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0f) return sign + "0";
    Decimal d = ShortestDigits(std::fabs(value));
    std::string digits = std::to_string(d.digits);
    int exponent = d.scale + static_cast<int>(digits.size()) - 1;  // of the first digit
    digits.erase(digits.find_last_not_of('0') + 1);
    int count = static_cast<int>(digits.size());
    // Scientific: d[.ddd]e+XX, at least two digits of exponent.
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string scientific =
        digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + power;
    // Fixed: the digits with the point among them, or after "0." and zeros. A value whose
    // digits end before the point is a whole number, and its exact digits are as short as the
    // shortest ones padded with zeros, and nearer.
    std::string fixed;
    if (exponent >= count - 1) {
        char whole[48];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<size_t>(exponent) + 1);
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

bool ScannedDecimal(std::string_view text, float& value) {
    // from_chars's general form, whole: -?(digits(.digits?)?|.digits)([eE][+-]?digits)?
    size_t at = 0, size = text.size();
    auto digitsFrom = [&](size_t from) {
        size_t end = from;
        while (end < size && text[end] >= '0' && text[end] <= '9') ++end;
        return end;
    };
    if (at < size && text[at] == '-') ++at;
    size_t whole = digitsFrom(at);
    bool anyDigit = whole > at;
    bool nonZero = text.substr(at, whole - at).find_first_not_of('0') != std::string_view::npos;
    at = whole;
    if (at < size && text[at] == '.') {
        size_t fraction = digitsFrom(at + 1);
        anyDigit = anyDigit || fraction > at + 1;
        nonZero = nonZero || text.substr(at + 1, fraction - at - 1).find_first_not_of('0') !=
                                 std::string_view::npos;
        at = fraction;
    }
    if (!anyDigit) return false;
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        size_t sign =
            at + 1 < size && (text[at + 1] == '+' || text[at + 1] == '-') ? at + 2 : at + 1;
        size_t exponent = digitsFrom(sign);
        if (exponent == sign) return false;
        at = exponent;
    }
    if (at != size) return false;
    std::string copy(text);  // strtof needs the end marked
    float parsed = std::strtof(copy.c_str(), nullptr);
    if (!std::isfinite(parsed) || (parsed == 0.0f && nonZero)) return false;
    value = parsed;
    return true;
}

// The library's own where it has them (its feature-test macro says so).
#if defined(__cpp_lib_to_chars)

std::string ShortestDecimal(float value) {
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

bool ReadDecimal(std::string_view text, float& value) {
    const char* end = text.data() + text.size();
    float parsed = 0.0f;
    std::from_chars_result read = std::from_chars(text.data(), end, parsed);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

#else

std::string ShortestDecimal(float value) { return SearchedShortestDecimal(value); }
bool ReadDecimal(std::string_view text, float& value) { return ScannedDecimal(text, value); }

#endif

}  // namespace layout
