// Native build: the current simulated host, offered to the plug-in as its host process. Every
// function serves whichever host is current, or none (platform/HostPort.h).
#include <chrono>
#include <thread>

#include "host/SimHost.h"
#include "platform/HostPort.h"

namespace {

uint32_t PortModuleBase() {
    host::SimHost* current = host::SimHost::Current();
    return current ? current->moduleBase() : 0;
}

int16_t PortKeyState(int virtualKey) {
    host::SimHost* current = host::SimHost::Current();
    // Each call counts as a poll of that key, so an extra one would use up the bit 0 that reports
    // a tap.
    return current ? current->input.PollKey(virtualKey) : 0;
}

void PortDebugOutput(const char* text) {
    host::SimHost* current = host::SimHost::Current();
    if (current) current->DebugOutput(text);
}

void PortSleep(uint32_t milliseconds) {
    host::SimHost* current = host::SimHost::Current();
    if (current) {
        current->PluginSleep(milliseconds);
    } else {
        // With no host to serve the wait, the thread really sleeps; returning at once would let a
        // waiting loop spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

uint8_t PortPageAccess(uint32_t liveAddress) {
    host::SimHost* current = host::SimHost::Current();
    if (!current) return host::kNoAccess;
    // Moves the address from the live base to the preferred one, which the page table uses: base +
    // 0x1234 becomes kPreferredBase + 0x1234.
    return current->pages.AccessAt(liveAddress - current->moduleBase() + host101::kPreferredBase);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::HostPort* TessalHostPort() {
    // Filled by position, so the order must match HostPort's fields; static, so the returned
    // pointer outlives the call.
    static constexpr platform::HostPort kPort = {PortModuleBase, host::SimHost::CurrentMemory,
                                                 PortKeyState,   PortDebugOutput,
                                                 PortSleep,      PortPageAccess};
    return host::SimHost::Current() ? &kPort : nullptr;
}
