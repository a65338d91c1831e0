// Xlib's header defines words (None, Status, Bool) as macros: it is included here alone.
#include "tools/sandbox/window/XErrors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "tools/sandbox/Interruption.h"

namespace sandbox::window {

namespace {

std::atomic<bool> g_displayLost{false};

int OnError(Display*, XErrorEvent*) {
    g_displayLost = true;
    Interrupt("the X server reported an error in the window's requests");
    return 0;
}

// Called once for each display SDL holds (it opens a second one for its own requests); the
// first throws, and nothing calls the others afterwards.
int OnConnectionLost(Display*) {
    if (g_displayLost.exchange(true)) return 0;
    Interrupt("the connection to the window's X server broke");
    throw DisplayGone{};
}

}  // namespace

void HandleXErrors(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnConnectionLost);
}

bool DisplayLost() { return g_displayLost; }

}  // namespace sandbox::window
