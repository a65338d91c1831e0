#pragma once
// The window's X errors. Xlib's own handlers end the process (exit(1)) from inside the call that
// met the error, so that nothing of the run would be written or listed. These take their place:
// - an error the X server reports in a request ends the session as closing the window does
//   (Interruption.h): the window's loop stops before its next frame;
// - a broken connection (the server gone, the window killed) cannot be gone on from: every
//   further call on the display may crash or wait on its lock. The handler throws DisplayGone
//   out of the Xlib call that met it and the SDL calls around it (both libraries keep unwind
//   tables), and the window, which catches it, calls neither library again: what SDL holds is
//   left to the end of the process.
#include <SDL.h>

namespace sandbox::window {

struct DisplayGone {};

// Takes over the X errors, when the window is on X at all.
void HandleXErrors(SDL_Window* window);
// Whether an X error has ended the session.
bool DisplayLost();

}  // namespace sandbox::window
