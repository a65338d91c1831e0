#include "host/WorldMath.h"

#include <array>
#include <cmath>

namespace host::math {

namespace {

// A constant as the sum of its nearest double and the rest, so that adding it to a small value
// loses nothing of either.
struct Split {
    double hi, lo;
};
constexpr Split kAtanOfHalf = {0.4636476090008061, 2.2698777452961687e-17};
constexpr Split kQuarterPi = {0.7853981633974483, 3.061616997868383e-17};
constexpr Split kHalfPi = {1.5707963267948966, 6.123233995736766e-17};
constexpr Split kPi = {3.141592653589793, 1.2246467991473532e-16};

// -1/3, 1/5, -1/7, ...: atan's series u - u^3/3 + u^5/5 - ..., which for |u| < 0.44 is within
// a unit in the last place after 24 terms.
constexpr int kTerms = 24;
constexpr std::array<double, kTerms> kSeries = [] {
    std::array<double, kTerms> terms{};
    for (int n = 1; n <= kTerms; ++n) terms[n - 1] = (n % 2 ? -1.0 : 1.0) / (2 * n + 1);
    return terms;
}();

// atan(u) - u.
double SeriesTail(double u) {
    double square = u * u;
    double sum = 0.0;
    for (int n = kTerms; n >= 1; --n) sum = (sum + kSeries[n - 1]) * square;
    return u * sum;
}

// atan(t) for 0 <= t <= 1: the series itself near 0, else the series about 1/2 or about 1,
// atan(t) = atan(c) + atan((t - c) / (1 + t c)).
double AtanOfUnit(double t) {
    if (t < 0.4375) return t + SeriesTail(t);
    if (t < 0.6875) {
        double u = (2.0 * t - 1.0) / (2.0 + t);
        return kAtanOfHalf.hi + (u + (SeriesTail(u) + kAtanOfHalf.lo));
    }
    double u = (t - 1.0) / (t + 1.0);
    return kQuarterPi.hi + (u + (SeriesTail(u) + kQuarterPi.lo));
}

// c - r and c + r for a constant c larger than r.
double Less(const Split& c, double r) { return c.hi - (r - c.lo); }
double More(const Split& c, double r) { return c.hi + (r + c.lo); }

}  // namespace

double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    double ax = std::fabs(x), ay = std::fabs(y);
    bool behind = std::signbit(x);  // x < 0, or x is -0
    double angle;
    if (ay == 0.0) {
        angle = behind ? kPi.hi : 0.0;
    } else if (std::isinf(ax) && std::isinf(ay)) {
        angle = behind ? Less(kPi, kQuarterPi.hi) : kQuarterPi.hi;
    } else if (ay <= ax) {
        double fromX = AtanOfUnit(ay / ax);
        angle = behind ? Less(kPi, fromX) : fromX;
    } else {
        double fromY = AtanOfUnit(ax / ay);
        angle = behind ? More(kHalfPi, fromY) : Less(kHalfPi, fromY);
    }
    return std::signbit(y) ? -angle : angle;
}

}  // namespace host::math
