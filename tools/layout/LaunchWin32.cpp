// The Windows corner of the layout tool: whether its console window is its own.
#include <windows.h>
// After windows.h: the C runtime's key reading.
#include <conio.h>

#include "tools/layout/Launch.h"

namespace layout {

Launch ThisLaunch() {
    DWORD processes[2];
    DWORD count = GetConsoleProcessList(processes, 2);
    DWORD mode = 0;
    bool readsTheConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    return {OwnsItsConsole(count, readsTheConsole), [] { _getch(); }};
}

}  // namespace layout
