#pragma once
// Native build only: what a simulated host process offers the plug-in in place of the Win32
// process. The host executable exports `TessalHostPort`; the POSIX platform finds it at run time.
// Whenever a host runs it is the same port, and each of its functions serves the host that is
// current; while none is, moduleBase, memory and keyState answer 0 or null and no host sees the
// rest, so the plug-in may keep the port once it has had it.
#include <cstdint>

namespace platform {

// What a page of the host's memory lets the process do, as its protection says: bits.
enum PageAccess : uint8_t { kPageRead = 1, kPageWrite = 2, kPageExecute = 4 };

struct HostPort {
    uint32_t (*moduleBase)();               // the host module's load address
    void* (*memory)(uint32_t liveAddress);  // host memory at a live address, null if unmapped
    int16_t (*keyState)(int virtualKey);    // the key's state word, as GetAsyncKeyState
    void (*debugOutput)(const char* text);  // the process's debugger output
    void (*sleep)(uint32_t milliseconds);   // the process's Sleep
    // PageAccess bits of the page at a live address, 0 if unmapped: what the system reports
    uint8_t (*pageAccess)(uint32_t liveAddress);
};

}  // namespace platform

extern "C" {
// Exported by the host executable; null while no host is running.
using TessalHostPortFn = const platform::HostPort* (*)();
}
#define TESSAL_HOST_PORT_SYMBOL "TessalHostPort"
