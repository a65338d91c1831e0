#pragma once
// The sandbox's window: the simulated host played frame by frame from the keyboard and mouse,
// the camera's view, the map inset and the editor's HUD drawn after each frame.
#include <filesystem>
#include <optional>
#include <string>

#include "host/SimHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/window/FollowedCalls.h"
#include "tools/sandbox/window/Text.h"

namespace sandbox::window {

struct WindowOptions {
    int width = 1280, height = 720;
    // The host is frame-driven; this is how many of its frames a second the window runs.
    int framesPerSecond = 30;
    const char* font = kSystemFont;
    std::filesystem::path shot;    // the window's last frame as PNG; empty: none
    std::filesystem::path record;  // the session as a play script; empty: none
    // The script played before the window: the record begins with it, so it plays the whole
    // run. Empty: none.
    std::filesystem::path playedScript;
    // The prop being edited and the orbit distance, followed from the play's first frame on by
    // an observer of the run; null: none is shown.
    const FollowedCalls* followed = nullptr;
};

// Runs until the window is closed or Escape is pressed. Attaches the editor thread first when
// nothing has (a session without a script). Every frame goes through `player.afterFrame`.
// On failure (no video system, no renderer, no record file), why; the host is then left as it
// was. Whether a window can be seen at all is the caller's to decide first, with CheckDisplay,
// before anything plays: this does not ask again.
std::optional<std::string> RunWindow(host::SimHost& host, Player& player,
                                     const WindowOptions& options = {});

// Why no window can be shown here: SDL found no display and would fall back to a video driver
// that shows nothing (offscreen, dummy), which the user did not ask for through
// SDL_VIDEODRIVER; or the video system does not start. Nothing when a window can open.
std::optional<std::string> CheckDisplay();

// The decision itself: the driver SDL chose, and what SDL_VIDEODRIVER asks for (null: nothing).
std::optional<std::string> RefuseVideoDriver(const char* driver, const char* requested);

}  // namespace sandbox::window
