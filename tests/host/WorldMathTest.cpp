// The world's own math gives the same bits in both builds: its atan2 against the C library's,
// its special cases, and literal results that the 32-bit suite checks as well.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "host/WorldMath.h"
#include "tests/host/WorldFixture.h"

namespace {

using host::math::Atan2;
using std::numbers::pi;

#if !defined(_WIN32)
double UlpsApart(double a, double b) {
    double ulp = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

// glibc's atan2 is the reference: it is correctly rounded; the 32-bit build's is not promised.
TEST(WorldMath, Atan2StaysWithinTwoUlpsOfTheCLibrary) {
    double worst = 0.0;
    for (int turn = 0; turn < 3600; ++turn) {
        double angle = (turn - 1800) * (pi / 1800.0) + 1e-4;
        for (double length : {1e-7, 0.37, 1.0, 4.4, 250.0, 3e5}) {
            double y = length * std::sin(angle), x = length * std::cos(angle);
            double ulps = UlpsApart(Atan2(y, x), std::atan2(y, x));
            EXPECT_LE(ulps, 2.0) << "atan2(" << y << ", " << x << ")";
            worst = std::max(worst, ulps);
        }
    }
    EXPECT_GT(worst, 0.0);  // a sweep that never differed would prove nothing of the bound
}
#endif

struct SpecialCase {
    double y, x, angle;
};

TEST(WorldMath, Atan2KeepsTheSignsZerosAndInfinitiesOfTheCLibrary) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const SpecialCase cases[] = {
        {0.0, 1.0, 0.0},           {-0.0, 1.0, -0.0},     {0.0, -1.0, pi},
        {-0.0, -1.0, -pi},         {0.0, 0.0, 0.0},       {-0.0, -0.0, -pi},
        {1.0, 0.0, pi / 2},        {-1.0, -0.0, -pi / 2}, {1.0, 1.0, pi / 4},
        {-1.0, -1.0, -3 * pi / 4}, {kInf, 1.0, pi / 2},   {1.0, -kInf, pi},
        {-1.0, kInf, -0.0},        {kInf, kInf, pi / 4},  {kInf, -kInf, 3 * pi / 4},
    };
    for (const SpecialCase& c : cases) {
        double angle = Atan2(c.y, c.x);
        EXPECT_EQ(angle, c.angle) << "atan2(" << c.y << ", " << c.x << ")";
        EXPECT_EQ(std::signbit(angle), std::signbit(c.angle)) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(Atan2(std::nan(""), 1.0)));
    EXPECT_TRUE(std::isnan(Atan2(1.0, std::nan(""))));
}

// Worked out once; each build must give these very bits.
TEST(WorldMath, Atan2GivesTheseBitsInEveryBuild) {
    const SpecialCase cases[] = {
        {0x1p+0, 0x1p+1, 0x1.dac670561bb4fp-2},
        {-0x1.8p+1, 0x1p+2, -0x1.4978fa3269ee1p-1},
        {0x1p-1, -0x1.cp+2, 0x1.88ff1ae5a77dcp+1},
        {-0x1.0624dd2f1a9fcp-10, -0x1p+1, -0x1.920f52f686c7fp+1},
        {0x1.d4bf6fecf7e58p+0, 0x1.000ee35d320a4p+2, 0x1.b7812b0f674bfp-2},
        {-0x1.000ee35d320a4p+2, 0x1.d4bf6fecf7e58p+0, -0x1.243f6a8068fe8p+0},
        {0x1.12e0be826d695p-30, 0x1p+0, 0x1.12e0be826d695p-30},
        {0x1.edp+6, -0x1.0624dd2f1a9fcp-10, 0x1.92203d63dda8p+0},
    };
    for (const SpecialCase& c : cases) {
        EXPECT_EQ(Atan2(c.y, c.x), c.angle)
            << std::hexfloat << "atan2(" << c.y << ", " << c.x << ") = " << Atan2(c.y, c.x);
    }
}

using WorldMathCameraTest = WorldFixture;

// The camera right after the editor switches on: 1.83 along +Y and 4 up from its anchor.
TEST_F(WorldMathCameraTest, TheStartRigReadsTheSameRotationInEveryBuild) {
    int32_t camera = 0, anchor = CreateProp(120.0f, -46.0f, 10.0f, 0xD55EC9B8, false);
    InvokeNative("CREATE_CAM", int32_t{14}, &camera);
    InvokeNative("ATTACH_CAM_TO_OBJECT", camera, anchor);
    InvokeNative("POINT_CAM_AT_OBJECT", camera, anchor);
    InvokeNative("SET_CAM_ATTACH_OFFSET", camera, 0.0f, 1.8310461f, 4.0009087f);
    float rx = 0, ry = 0, rz = 0;
    InvokeNative("GET_CAM_ROT", camera, &rx, &ry, &rz);
    EXPECT_EQ(rx, -0x1.05a23cp+6f) << std::hexfloat << rx;
    EXPECT_EQ(ry, 0.0f);
    EXPECT_EQ(rz, 180.0f) << std::hexfloat << rz;

    // Turned a little off the axis, the heading is no round number either.
    InvokeNative("SET_CAM_ATTACH_OFFSET", camera, 0.7f, 1.8310461f, 4.0009087f);
    InvokeNative("GET_CAM_ROT", camera, &rx, &ry, &rz);
    EXPECT_EQ(rz, 0x1.3e282ep+7f) << std::hexfloat << rz;
}

}  // namespace
