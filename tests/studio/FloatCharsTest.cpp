// The float texts of the build whose library has no float conversions: printf's and strtof's,
// searched, must give the very texts of the library's own, which the JSON form and the diff print.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tools/layout/FloatChars.h"

namespace {

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ExpectSameText(float value) {
    std::string library = layout::ShortestDecimal(value);
    ASSERT_EQ(layout::SearchedShortestDecimal(value), library)
        << "bits " << std::hex << __builtin_bit_cast(uint32_t, value);
    float read = 0.0f;
    ASSERT_TRUE(layout::ScannedDecimal(library, read)) << library;
    ASSERT_EQ(__builtin_bit_cast(uint32_t, read), __builtin_bit_cast(uint32_t, value)) << library;
}

// Next to a power of two the decimals that read back reach further on one side than on the
// other: where the nearest decimal of a length does not read back, its other neighbour may.
TEST(FloatCharsTest, EveryPowerOfTwoAndItsNeighboursReadAsTheLibraryWritesThem) {
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            uint32_t power = sign | exponent << 23;
            for (uint32_t bits : {power, power + 1, power + 2, power - 1, power - 2}) {
                float value = FromBits(bits);
                if (std::isfinite(value)) ExpectSameText(value);
            }
        }
    }
}

// Whole numbers past 2^24 are written with their exact digits, which are as short as the
// shortest ones padded with zeros; small ones as "0.000..." or with an exponent.
TEST(FloatCharsTest, ASpreadOfAllFloatsReadsAsTheLibraryWritesThem) {
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 65521) {
        float value = FromBits(static_cast<uint32_t>(bits));
        if (std::isfinite(value)) ExpectSameText(value);
    }
    for (float value : {0.1f, 1e-45f, 3.4028235e38f, 123456789.0f, 67523768.0f, 1e10f, 1e-5f, 0.0f,
                        -0.0f, 100.0f, 16777216.0f, 1.5f, -2.75e-20f}) {
        ExpectSameText(value);
    }
}

// Decimals as a person types them into the JSON form, read as the library reads them: the same
// float, or refused alike.
TEST(FloatCharsTest, TypedDecimalsReadAsTheLibraryReadsThem) {
    const char* texts[] = {
        "0",       "-0.0",  "1",     "16777217", "0.1",          "1e5",           "1E5",  "1e+5",
        "-2.5e-3", "00012", "1.",    ".5",       "3.4028235e38", "3.4028236e38",  "1e39", "1e-45",
        "8e-46",   "7e-46", "1e-46", "1e-400",   "0e999",        "1e99999999999", "",     "-",
        "+1",      "1e",    "1e+",   "0x10",     "inf",          "nan",           "-inf", " 1",
        "1 ",      "1.2.3", "--1",   "1e5.5"};
    for (const char* text : texts) {
        float library = 12345.0f, scanned = 12345.0f;
        bool read = layout::ReadDecimal(text, library);
        EXPECT_EQ(layout::ScannedDecimal(text, scanned), read) << '"' << text << '"';
        EXPECT_EQ(__builtin_bit_cast(uint32_t, scanned), __builtin_bit_cast(uint32_t, library))
            << '"' << text << '"';
    }
}

}  // namespace
