#pragma once
// The one part of the sandbox that differs between its two builds: how the plug-in is loaded
// and unloaded, where the simulated host's cells live, and whether this program's own key polls
// can read the host's input. Natively the plug-in is Tessal.so, loaded with dlopen, and reaches
// the host through its port (memory, keys, debugger output), which serves every module of the
// process. In the 32-bit Windows build it is Tessal.dll, loaded with LoadLibrary into an
// executable whose image covers build 1.0.1's fixed addresses, where the cells are placed, with
// its key-state and Sleep imports patched, as the win32 test host does (tools/testhost).
// Everything else, the play, the world, the trace and the account, is one engine.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/SimHost.h"

namespace sandbox {

class PluginHost {
public:
    virtual ~PluginHost() = default;

    // The simulated host, its cells where this build's plug-in looks for them. The host runs
    // every frame's slots through their raw class pointers.
    virtual host::SimHost& sim() = 0;
    // Loads the plug-in; on failure, why.
    virtual std::optional<std::string> Load(const std::filesystem::path& library) = 0;
    // Unloads it again; on failure (it stayed in the process), why.
    virtual std::optional<std::string> Unload() = 0;
    // Returns once the watcher has polled the state after this call and finished whatever that
    // poll began (host::SimHost::WaitForWatcherPolls); false when it did not within a generous
    // bound.
    virtual bool WaitForWatcherPoll() { return sim().WaitForWatcherPolls(); }
    // Lets the key polls of this program's own code (the bridge and the editor linked into it,
    // as a benchmark's floor has them) read the host's input, as the plug-in's do. False when
    // that cannot be done.
    virtual bool RouteThisProgramsKeys() = 0;
    // Protects the host module's page that holds `fixed` so (host::HostPages bits), as the
    // system reports it to the plug-in; the win32 build's host also protects it so for real
    // while the plug-in is loaded.
    virtual void SetPageAccess(const host101::FixedAddress& fixed, uint8_t access) {
        sim().pages.Set(fixed, access);
    }
};

// This build's host for the plug-in, or null with the reason when this executable cannot be one.
std::unique_ptr<PluginHost> MakePluginHost(const host::HostOptions& options, std::string& why);

// The plug-in's file name in this build: "Tessal.so" or "Tessal.dll".
const char* PluginFileName();

// The folder of this executable.
std::filesystem::path ExecutableDirectory();

}  // namespace sandbox
