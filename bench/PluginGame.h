#pragma once
// The plug-in of this build, the real library beside this program, loaded into this build's
// host as the sandbox loads it (natively Tessal.so in the simulated host, under Wine Tessal.dll
// in the test host's image), its thread attached by its own watcher while the game starts; and
// this program's own bridge pointed at the same host, so that the floor hashes, looks up and
// polls the way the plug-in does. The one way the benchmarks reach the plug-in.
#include <filesystem>
#include <memory>
#include <string>

#include "host/SimHost.h"
#include "tools/sandbox/PluginHost.h"

namespace bench {

class PluginGame {
public:
    // A fresh host on `options` with the plug-in attached, or null with `error` saying why.
    // One at a time. The library runs from a folder of its own in the system's temporary
    // folder, where its log goes; the folder goes when the game does.
    static std::unique_ptr<PluginGame> Start(const host::HostOptions& options, std::string& error);
    ~PluginGame();

    host::SimHost& sim() { return host_->sim(); }
    sandbox::PluginHost& host() { return *host_; }

private:
    PluginGame(std::unique_ptr<sandbox::PluginHost> host, std::filesystem::path folder)
        : host_(std::move(host)), folder_(std::move(folder)) {}
    std::unique_ptr<sandbox::PluginHost> host_;
    std::filesystem::path folder_;
};

}  // namespace bench
