// Native build: the editor's code linked into this program, attached to the simulated host the
// way the watcher attaches it while the game creates its threads.
#include "bench/Plugin.h"
#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "editor/CustomThread.h"

namespace bench {

namespace {

class LinkedPlugin final : public AttachedPlugin {
public:
    explicit LinkedPlugin(const host::HostOptions& options) : sim_(options) {
        sim_.echoDebugOutput = false;
        g_hostBaseDelta = sim_.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
        sim_.SetState(1);
        Attach(editor_);
        sim_.SetState(2);
    }
    ~LinkedPlugin() override {
        Detach(editor_);
        g_game = nullptr;
    }
    host::SimHost& sim() override { return sim_; }
    bool Attached() const { return editor_.IsAttached(); }

private:
    host::SimHost sim_;
    CustomThread editor_;
};

}  // namespace

std::unique_ptr<AttachedPlugin> AttachPlugin(const host::HostOptions& options, std::string& error) {
    auto plugin = std::make_unique<LinkedPlugin>(options);
    if (plugin->Attached()) return plugin;
    error = "the editor's thread found no free slot in the host's table";
    return nullptr;
}

}  // namespace bench
