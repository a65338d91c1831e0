// Win32 build: the real Tessal.dll, loaded with LoadLibrary into this program's host image and
// attached by its own watcher while the game starts, as the test host plays it. The library
// runs from the folder "plugin" in the current directory, where its log goes.
#include <filesystem>
#include <system_error>

#include "bench/Plugin.h"
#include "bridge/GameVersion101.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

class LibraryPlugin final : public AttachedPlugin {
public:
    explicit LibraryPlugin(const host::HostOptions& options) : game_(options) {
        game_.sim().echoDebugOutput = false;
    }
    ~LibraryPlugin() override { g_game = nullptr; }  // the host unloads the library after this

    bool Start(std::string& error) {
        fs::path library = fs::current_path() / "plugin" / "Tessal.dll";
        std::error_code failure;
        fs::create_directories(library.parent_path(), failure);
        if (!fs::exists(library)) {
            fs::copy_file(testhost::ExecutableDirectory() / "Tessal.dll", library, failure);
        }
        if (failure) {
            error = "cannot copy Tessal.dll from beside this program: " + failure.message();
            return false;
        }
        if (!game_.Load(library, &error)) return false;
        if (!game_.WaitForLogLine("[INFO] Awaiting game thread creation")) {
            error = "the library's watcher never started";
            return false;
        }
        if (!game_.StartGame()) {
            error = "the library's thread was never inserted";
            return false;
        }
        // This program's own bridge and key polls reach the host the way the library's do.
        if (!game_.RouteOwnKeyState()) {
            error = "this program imports no GetAsyncKeyState to route";
            return false;
        }
        g_hostBaseDelta = testhost::BaseDelta();
        g_game = &g_gameVersion101;
        return true;
    }

    host::SimHost& sim() override { return game_.sim(); }

private:
    testhost::KorvathHost game_;
};

}  // namespace

std::unique_ptr<AttachedPlugin> AttachPlugin(const host::HostOptions& options, std::string& error) {
    error = testhost::CheckImageCoversFixedAddresses();
    if (!error.empty()) return nullptr;
    auto plugin = std::make_unique<LibraryPlugin>(options);
    if (!plugin->Start(error)) return nullptr;
    return plugin;
}

}  // namespace bench
