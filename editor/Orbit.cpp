// The orbit's arithmetic alone, apart from the tick's phases: what the tools that show a layout
// as the editor's camera would (the sandbox's window, the layout tool's render, the studio) take
// from the editor itself.
#include "editor/CameraNavigation.h"
#include "editor/FloatMath.h"

namespace editor {

namespace {

constexpr float kOffsetRadiusFactor = 2.2f;
// Navigation divides the mouse counts in double and then rounds to float; manipulation
// (Manipulation.cpp) divides in float. Both are the editor's arithmetic as specified and each keeps
// its own: they agree for every count up to 2^24 (the double quotient rounds to the float one) and
// part only beyond, where the float division rounds the count itself.
constexpr double kMouseDivisor = 500.0;
constexpr float kZoomMultiplier = 4.0f;

float MouseUnits(int32_t counts) { return static_cast<float>(counts / kMouseDivisor); }

}  // namespace

OrbitOffset OrbitOffsetFor(float distance, float pitch, float yaw) {
    float radius = kOffsetRadiusFactor * distance;
    float cosPitch = CosF(pitch);
    return {-radius * SinF(yaw) * cosPitch, -radius * CosF(yaw) * cosPitch, radius * SinF(pitch)};
}

float ZoomedDistance(float distance, int32_t wheel) {
    return distance + kZoomMultiplier * MouseUnits(wheel);
}

float OrbitedPitch(float pitch, int32_t mouseY) { return pitch - MouseUnits(mouseY); }
float OrbitedYaw(float yaw, int32_t mouseX) { return yaw + MouseUnits(mouseX); }

}  // namespace editor
