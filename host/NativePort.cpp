// Native build: the current simulated host, offered to the plug-in as its host process.
#include "host/SimHost.h"
#include "platform/HostPort.h"

namespace {

void* PortMemory(uint32_t liveAddress) {
    host::SimHost* current = host::SimHost::Current();
    return current ? current->Memory(liveAddress) : nullptr;
}

int16_t PortKeyState(int virtualKey) {
    host::SimHost* current = host::SimHost::Current();
    return current ? current->input.PollKey(virtualKey) : 0;
}

void PortDebugOutput(const char* text) {
    host::SimHost* current = host::SimHost::Current();
    if (current) current->DebugOutput(text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::HostPort* TessalHostPort() {
    static platform::HostPort port;
    host::SimHost* current = host::SimHost::Current();
    if (!current) return nullptr;
    port = {current->moduleBase(), PortMemory, PortKeyState, PortDebugOutput};
    return &port;
}
