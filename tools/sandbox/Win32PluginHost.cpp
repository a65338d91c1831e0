// The 32-bit Windows build's plug-in host: Tessal.dll loaded with LoadLibrary by the win32 test
// host's machinery, which places the simulated host's cells at build 1.0.1's fixed addresses in
// this image, writes jump stubs at its routine addresses, protects the pages that hold them as a
// game's are, and patches the library's imported GetAsyncKeyState (the host's input), Sleep
// (which the host counts) and VirtualQuery (which reports those protections).
#include "tools/sandbox/PluginHost.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

namespace sandbox {

namespace {

class Win32PluginHost final : public PluginHost {
public:
    explicit Win32PluginHost(const host::HostOptions& options) : game_(options) {}

    host::SimHost& sim() override { return game_.sim(); }

    std::optional<std::string> Load(const std::filesystem::path& library) override {
        std::string error;
        if (game_.Load(library, &error)) return std::nullopt;
        return error;
    }

    std::optional<std::string> Unload() override {
        if (game_.Unload()) return std::nullopt;
        return std::string("FreeLibrary left the library in the process");
    }

    bool RouteThisProgramsKeys() override { return game_.RouteOwnKeyState(); }

    void SetPageAccess(const host101::FixedAddress& fixed, uint8_t access) override {
        game_.SetPageAccess(fixed, access);
    }

private:
    testhost::KorvathHost game_;
};

}  // namespace

std::unique_ptr<PluginHost> MakePluginHost(const host::HostOptions& options, std::string& why) {
    // The host's cells and stubs are written at the fixed addresses; outside this image's area
    // they would land on its code.
    why = testhost::CheckImageCoversFixedAddresses();
    if (!why.empty()) return nullptr;
    return std::make_unique<Win32PluginHost>(options);
}

const char* PluginFileName() { return "Tessal.dll"; }

std::filesystem::path ExecutableDirectory() { return testhost::ExecutableDirectory(); }

}  // namespace sandbox
