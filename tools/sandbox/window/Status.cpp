/*
 * Puts the state of the play and the controls into single lines of text, without keeping anything
 * between calls. The parts are joined by a bar with two spaces on either side, which is where the
 * text painter prefers to break a line that is too wide.
 */
#include "tools/sandbox/window/Status.h"

#include <algorithm>
#include <cstdio>

#include "editor/KeyCodes.h"
#include "tools/sandbox/window/InputMap.h"
#include "tools/sandbox/window/Looks.h"

namespace sandbox::window {

std::string PropsText(const host::World& world) {
    size_t props = std::count_if(world.props.begin(), world.props.end(), [](const auto& entry) {
        return host::IsPlacedProp(entry.second);
    });
    return std::to_string(props) + (props == 1 ? " prop" : " props");
}

namespace {

// The zoom has no bound: at zero the camera sits on its anchor, below it on the far side.
std::string ZoomWarning(float distance) {
    // An empty text means there is nothing to warn of, and PlayStatus then adds no part.
    if (distance > 0.0f) return {};
    // Only an exact zero counts as being at the anchor; -0.5 falls through to the text below and
    // reads "zoom distance -0.50".
    if (distance == 0.0f)
        return "zoom distance 0: the camera is at its anchor (a notch forward: out)";
    char text[128];
    std::snprintf(text, sizeof text,
                  "zoom distance %.2f: the camera is past its anchor, on its far side (a notch "
                  "forward: back)",
                  distance);
    return text;
}

}  // namespace

std::string PlayStatus(const host::World& world, uint64_t frame, int32_t editedProp,
                       std::optional<float> orbitDistance) {
    std::string line = "frame " + std::to_string(frame) + "  |  " +
                       (world.scriptedCamerasActive ? "editor on" : "editor off") + "  |  " +
                       PropsText(world);
    // An id the world does not hold, such as one of a prop since removed, leaves this part out.
    if (const host::Prop* edited = world.FindProp(editedProp)) {
        int model = ModelIndexOf(edited->model);
        // A negative index means the model has no number to show, so the prop is named by its id
        // alone.
        line += "  |  editing prop " + std::to_string(editedProp) +
                (model >= 0 ? " (model " + std::to_string(model) + ")" : "");
    }
    if (world.scriptedCamerasActive && orbitDistance) {
        if (std::string warning = ZoomWarning(*orbitDistance); !warning.empty()) {
            line += "  |  " + warning;
        }
    }
    return line;
}

std::string ControlsStatus(const host::Input& input, bool mapShown) {
    // The editor zooms only while the right button is held and the left one is not.
    bool zooms =
        input.IsKeyDown(editor::keys::kRightButton) && !input.IsKeyDown(editor::keys::kLeftButton);
    std::string wheel = zooms ? "wheel: zoom now (a notch " + std::to_string(kWheelCountsPerNotch) +
                                    " counts; forward out, back in)"
                              : "wheel: zooms while the right button is held";
    // The M entry names what a press would do, not the present state: it reads "off" while the map
    // is shown.
    return wheel +
           "  |  F12 editor  W A S D pan  right button orbit  left button menu, move  "
           "CTRL rotate  SHIFT up/down  |  M map " +
           (mapShown ? "off" : "on") + "  Esc quit";
}

}  // namespace sandbox::window
