#pragma once
// Lets the editor's key polls reach the simulated host's keyboard in both builds, and records
// every poll in order. The native build gets there through the host port; the win32 build
// polls the real keyboard API, whose import entry in this executable is redirected once.
#include <vector>

namespace editor_test {

void RouteKeysToSimHost();

// Virtual keys polled through the redirected entry since the last clear, in order. Only the
// win32 build can see them.
bool PollsAreRecorded();
std::vector<int>& RecordedPolls();

}  // namespace editor_test
