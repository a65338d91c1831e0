#include "tools/layout/Rotation.h"

#include <cmath>
#include <numbers>

#include "editor/FloatMath.h"

namespace layout {

namespace {

// Below this cosine of angleZ, angleX and angleY turn about nearly the same axis: single-
// precision input leaves about 1e-7 of noise, which would swing them by more than 1e-4 radians.
constexpr double kGimbalLockCosine = 1e-3;

// The rotation matrix of a unit quaternion, row by row.
struct Matrix {
    double m[3][3];
};

Matrix MatrixOf(double x, double y, double z, double w) {
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// atan2 gives -pi for a negative zero; the range is (-pi, pi].
double Principal(double angle) { return angle <= -std::numbers::pi ? std::numbers::pi : angle; }

double LengthOf(const Quaternion& q) {
    return std::sqrt(double{q[0]} * q[0] + double{q[1]} * q[1] + double{q[2]} * q[2] +
                     double{q[3]} * q[3]);
}

// The matrix of the quaternion scaled to unit length, or false when it is too far from one.
bool UnitMatrix(const Quaternion& q, double length, Matrix& matrix) {
    if (!std::isfinite(length) || std::fabs(length - 1.0) > kUnitTolerance) return false;
    matrix = MatrixOf(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
    return true;
}

}  // namespace

// Ry(b) * Rz(c) * Rx(a) has sin c at [1][0], cos c * (cos a, -sin a) at [1][1], [1][2] and
// cos c * (cos b, -sin b) at [0][0], [2][0]. With cos c = 0 it keeps only b + a (c = +90
// degrees) or b - a (c = -90 degrees), in [0][1] and [0][2].
EditingAngles RecoverAngles(const Quaternion& rotation) {
    EditingAngles angles;
    angles.length = LengthOf(rotation);
    Matrix r;
    if (!UnitMatrix(rotation, angles.length, r)) return angles;
    const auto& m = r.m;
    double cosZ = std::hypot(m[0][0], m[2][0]);
    angles.z = std::atan2(m[1][0], cosZ);
    if (cosZ < kGimbalLockCosine) {
        angles.status = EditingAngles::Status::GimbalLock;
        angles.x = 0.0;
        angles.y = Principal(std::atan2(m[0][2], -std::copysign(1.0, m[1][0]) * m[0][1]));
        return angles;
    }
    angles.status = EditingAngles::Status::Recovered;
    angles.x = Principal(std::atan2(-m[1][2], m[1][1]));
    angles.y = Principal(std::atan2(-m[2][0], m[0][0]));
    return angles;
}

void TurnAboutVertical(float radians, Quaternion& out) {
    float half = radians * 0.5f;
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = editor::SinF(half);
    out[3] = editor::CosF(half);
}

void Compose(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

bool GroundHeading(const Quaternion& rotation, double& dx, double& dy) {
    Matrix r;
    if (!UnitMatrix(rotation, LengthOf(rotation), r)) return false;
    // The image of +y is the matrix's middle column.
    double x = r.m[0][1], y = r.m[1][1];
    double length = std::hypot(x, y);
    if (length < 1e-3) return false;
    dx = x / length;
    dy = y / length;
    return true;
}

}  // namespace layout
