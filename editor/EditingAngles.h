#pragma once
// The one operation that turns the editor's three editing angles (radians, never wrapped) into a
// prop's rotation quaternion x, y, z, w: qY(angleY) * qZ(angleZ) * qX(angleX), so that applied to
// a vector the turn about x acts first, then about z, then about y; all in single precision.
namespace editor {

void QuaternionFromAngles(float angleX, float angleY, float angleZ, float (&rotation)[4]);

}  // namespace editor
