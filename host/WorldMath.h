#pragma once
// The simulated world's own math, made of IEEE basic operations (+, -, *, / and sqrt, each
// correctly rounded) only, so that the native build and the 32-bit Windows build compute the same
// bits: the two builds' C libraries do not promise that for atan2 and its kin.
namespace host::math {

// The angle of the point (x, y) from the +x axis, in radians, in [-pi, pi]; the cases of zeros,
// infinities and NaNs as the C library's atan2 has them. Within 2 units in the last place of it.
double Atan2(double y, double x);

}  // namespace host::math
