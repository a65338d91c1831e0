#pragma once
// How the program was started, where that changes what it says. Started from Explorer (a double
// click on layout.exe, or a save dropped on it) it runs in a console window of its own, which
// closes the moment it ends: then it waits for a key first, so that what it said can be read.
#include <functional>

namespace layout {

struct Launch {
    bool ownWindow = false;  // the console window is this program's alone
    std::function<void()> waitForKey;
};

// Whether a console is the program's own: it is the only process on it (a console that a
// command prompt made counts the prompt too; none at all counts none) and reads its keys from it
// (with standard input redirected, no key would come).
inline bool OwnsItsConsole(unsigned long processesOnConsole, bool readsTheConsole) {
    return processesOnConsole == 1 && readsTheConsole;
}

// How this process was started: LaunchWin32.cpp asks Windows; elsewhere a program runs in a
// terminal that its shell shares.
Launch ThisLaunch();

}  // namespace layout
