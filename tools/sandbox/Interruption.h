#pragma once
// A run stopped from outside: Ctrl-C (SIGINT), SIGTERM or SIGHUP, or the window's display gone.
// A signal handler may only note it; the play then stops between two frames and the run ends as
// it ends on its own: the plug-in is unloaded, and every output is written and listed, so that
// the next run into the folder knows them for the sandbox's. Every wait of the run is bounded,
// so it ends within seconds; SIGQUIT (Ctrl-\) and SIGKILL still end it at once.
#include <optional>
#include <string>

namespace sandbox {

// Notes the signals from now on; the process's others stay as they are.
void CatchInterruptions();
// Why the run is to stop ("interrupted by Ctrl-C (SIGINT)"); nothing while it goes on.
std::optional<std::string> Interruption();
// Asks the run to stop, from the program itself (not from a signal handler): `why` lives on.
void Interrupt(const char* why);

}  // namespace sandbox
