#pragma once
// A prop's rotation quaternion (x, y, z, w, as the save file stores it) read back as the editor's
// three editing angles, turned about the vertical axis, and seen from above.
namespace layout {

using Quaternion = float[4];

// The editor builds a prop's rotation from its editing angles as qY(angleY) * qZ(angleZ) *
// qX(angleX) (CustomThread::QuaternionFromAngles); this undoes that composition.
struct EditingAngles {
    enum class Status {
        Recovered,   // the one triple within the principal ranges
        GimbalLock,  // angleZ is +-90 degrees: only angleY + angleX (or - angleX) is fixed
        NotUnit,     // no angles give this quaternion
    };
    Status status = Status::NotUnit;
    double length = 0.0;  // of the quaternion
    // Radians. angleZ within [-pi/2, pi/2], the others within (-pi, pi]; in gimbal lock angleX
    // is 0 and angleY carries the whole free turn. The editor never wraps its angles, so the
    // editor's own may differ by whole turns, and q and -q are the same rotation.
    double x = 0.0, y = 0.0, z = 0.0;
};

// How far a quaternion's length may be from 1 and still be taken for a rotation: well above
// what single-precision rounding leaves in the editor's, well below any hand-made mistake.
inline constexpr double kUnitTolerance = 1e-3;

EditingAngles RecoverAngles(const Quaternion& rotation);

// The rotation by `radians` about the vertical axis: z up, counter-clockwise seen from above.
void TurnAboutVertical(float radians, Quaternion& out);

// The Hamilton product first * second: the rotation `second`, then `first`, in single precision.
void Compose(const Quaternion& first, const Quaternion& second, Quaternion& out);

// Where the prop's front (its own +y axis) points on the ground, as a unit vector; false when it
// points almost straight up or down or the quaternion is no rotation.
bool GroundHeading(const Quaternion& rotation, double& dx, double& dy);

}  // namespace layout
