/*
 * Copies the plug-in into a temporary folder, loads it into a fresh host and steps that host
 * through its start until the plug-in's thread runs, then points this program's own bridge at the
 * same host. The bridge is reached through globals, so two games alive at once would share it, and
 * the end of either would clear it for both.
 */
#include "bench/PluginGame.h"

#include <chrono>
#include <filesystem>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"

namespace bench {

namespace fs = std::filesystem;

std::unique_ptr<PluginGame> PluginGame::Start(const host::HostOptions& options,
                                              std::string& error) {
    std::unique_ptr<sandbox::PluginHost> host = sandbox::MakePluginHost(options, error);
    if (!host) return nullptr;
    std::error_code failure;
    fs::path folder = fs::temp_directory_path(failure) /
                      ("tessal-bench-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::path library = folder / sandbox::PluginFileName();
    // Each step is skipped once `failure` is set, because a later call that succeeds would clear
    // it and hide the first error.
    if (!failure) fs::create_directories(folder, failure);
    if (!failure) {
        fs::copy_file(sandbox::ExecutableDirectory() / sandbox::PluginFileName(), library,
                      fs::copy_options::overwrite_existing, failure);
    }
    if (failure) {
        error = "cannot copy the plug-in from beside this program: " + failure.message();
        std::error_code ignored;
        fs::remove_all(folder, ignored);  // the folder may have been made before the copy failed
        return nullptr;
    }
    host->sim().echoDebugOutput = false;
    if (std::optional<std::string> refused = host->Load(library)) {
        error = *refused;
        fs::remove_all(folder, failure);
        return nullptr;
    }
    // From here on the destructor cleans up on every early return; the returns above remove the
    // folder by hand.
    std::unique_ptr<PluginGame> game(new PluginGame(std::move(host), folder));
    host::SimHost& sim = game->sim();
    sim.SetState(1);
    if (!sim.WaitForRunningForeignThread()) {
        error = "the plug-in's thread was never inserted";
        return nullptr;
    }
    sim.SetState(2);
    if (!sim.WaitForWatcherPolls() || !game->host().RouteThisProgramsKeys()) {
        error = "the game did not start";
        return nullptr;
    }
    g_hostBaseDelta = sim.moduleBase() - host101::kPreferredBase;
    g_game = &g_gameVersion101;
    return game;
}

PluginGame::~PluginGame() {
    g_game = nullptr;
    // Unloading comes first, since Windows does not delete a DLL that is still loaded.
    host_->Unload();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace bench
