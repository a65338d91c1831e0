/*
 * Turns three angles into one quaternion by writing out the product of three single-axis
 * half-angle quaternions term by term.
 */
#include "editor/EditingAngles.h"

#include "editor/FloatMath.h"

namespace editor {

void QuaternionFromAngles(float angleX, float angleY, float angleZ, float (&rotation)[4]) {
    float halfX = angleX * 0.5f;
    float halfY = angleY * 0.5f;
    float halfZ = angleZ * 0.5f;
    float cx = CosF(halfX), sx = SinF(halfX);
    float cy = CosF(halfY), sy = SinF(halfY);
    float cz = CosF(halfZ), sz = SinF(halfZ);
    // With only angleX nonzero, sy and sz are 0, leaving {sx, 0, 0, cx}.
    rotation[0] = cy * cz * sx + sy * sz * cx;
    rotation[1] = sy * cz * cx + cy * sz * sx;
    rotation[2] = cy * sz * cx - sy * cz * sx;
    rotation[3] = cy * cz * cx - sy * sz * sx;
}

}  // namespace editor
