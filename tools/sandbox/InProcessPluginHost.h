#pragma once
// A plug-in host for an editor linked straight into this process (benchmarks, tests of the
// window): nothing to load, and no watcher to wait for, since whoever made the host attached
// the editor thread itself.
#include "tools/sandbox/PluginHost.h"

namespace sandbox {

class InProcessPluginHost final : public PluginHost {
public:
    explicit InProcessPluginHost(host::SimHost& host) : host_(host) {}
    host::SimHost& sim() override { return host_; }
    std::optional<std::string> Load(const std::filesystem::path&) override { return {}; }
    std::optional<std::string> Unload() override { return {}; }
    bool WaitForWatcherPoll() override { return true; }
    bool RouteThisProgramsKeys() override { return true; }

private:
    host::SimHost& host_;
};

}  // namespace sandbox
