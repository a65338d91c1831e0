#pragma once
// The plug-in of this build, the real library beside this program, loaded into this build's
// host as the sandbox loads it (natively Tessal.so in the simulated host, under Wine Tessal.dll
// in the test host's image), its thread attached by its own watcher while the game starts; and
// this program's own bridge pointed at the same host, so that the floor hashes, looks up and
// polls the way the plug-in does. The one way the benchmarks reach the plug-in.
#include <memory>
#include <string>

#include "host/SimHost.h"
#include "tools/sandbox/PluginHost.h"

namespace bench {

class PluginGame {
public:
    // A fresh host on `options` with the plug-in attached, or null with `error` saying why.
    // One at a time. The library runs from the folder "plugin" in the current directory, where
    // its log goes.
    static std::unique_ptr<PluginGame> Start(const host::HostOptions& options, std::string& error);
    ~PluginGame();

    host::SimHost& sim() { return host_->sim(); }
    sandbox::PluginHost& host() { return *host_; }

private:
    explicit PluginGame(std::unique_ptr<sandbox::PluginHost> host) : host_(std::move(host)) {}
    std::unique_ptr<sandbox::PluginHost> host_;
};

}  // namespace bench
