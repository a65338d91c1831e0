// The editor's sines and cosines give the same floats in both builds: the native one takes them
// from glibc, the 32-bit one from mingw's library (the x87 unit's fsincos), and the two agree
// only once each result is rounded to single precision. The suite runs in both builds, so a
// drift in either library fails here as well as in the comparison of the two builds' plays.
#include <gtest/gtest.h>

#include <cstdint>

#include "editor/FloatMath.h"

namespace {

struct Angle {
    float radians, sine, cosine;
};

// Angles the editor turns through: the switch-on pitch, snap steps and their halves, headings
// in radians by both divisors, and large unwrapped angles. Worked out once, in hexadecimal.
constexpr Angle kAngles[] = {
    {0x1p+1, 0x1.d18f6ep-1, -0x1.aa2266p-2},           // 2: the orbit pitch at switch-on
    {0x1p+0, 0x1.aed548p-1, 0x1.14a28p-1},             // 1
    {0x1p-1, 0x1.eaee88p-2, 0x1.c1528p-1},             // 0.5
    {0x1.921fb4p-3, 0x1.8f8b82p-3, 0x1.f6297ep-1},     // 0.19634953: one snap step
    {0x1.921fb4p-4, 0x1.917a6ap-4, 0x1.fd88dap-1},     // half of it
    {0x1.921fb6p+1, -0x1.777a5cp-24, -0x1p+0},         // pi as a float
    {-0x1.921fb6p-1, -0x1.6a09e6p-1, 0x1.6a09e6p-1},   // -pi/4
    {0x1.68p+5, 0x1.b3a9ap-1, 0x1.0cf7p-1},            // 45: the editor's first orbit pitch
    {0x1.a6c096p+0, 0x1.fe56b2p-1, -0x1.49b2a4p-4},    // 90 / 54.5: a heading as panning reads it
    {0x1.9p+6, -0x1.03425cp-1, 0x1.b981dcp-1},         // 100
    {0x1.f4p+9, 0x1.a75cc2p-1, 0x1.1ff026p-1},         // 1000
    {-0x1.05cca6p+9, -0x1.bb650ap-1, -0x1.000494p-1},  // -523.5988
};

TEST(EditorFloatMath, SinesAndCosinesAreTheseFloatsInEveryBuild) {
    for (const Angle& angle : kAngles) {
        EXPECT_EQ(editor::SinF(angle.radians), angle.sine)
            << std::hexfloat << "sin " << angle.radians << " = " << editor::SinF(angle.radians);
        EXPECT_EQ(editor::CosF(angle.radians), angle.cosine)
            << std::hexfloat << "cos " << angle.radians << " = " << editor::CosF(angle.radians);
    }
}

// 200,000 angles from -1000 in steps of 0.01, every result's bits folded into one FNV-1a
// hash: a single float that differs anywhere changes it.
TEST(EditorFloatMath, TwoHundredThousandAnglesHashAlikeInEveryBuild) {
    uint64_t hash = 1469598103934665603ull;
    auto fold = [&hash](float value) {
        hash = (hash ^ __builtin_bit_cast(uint32_t, value)) * 1099511628211ull;
    };
    for (int i = 0; i < 200000; ++i) {
        float radians = -1000.0f + i * 0.01f;
        fold(editor::SinF(radians));
        fold(editor::CosF(radians));
    }
    EXPECT_EQ(hash, 0x61c3b7ed08dd3684ull) << std::hex << hash;
}

}  // namespace
