// The native build's plug-in host: Tessal.so in this process with dlopen; it finds the simulated
// host through the port this executable exports.
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "bridge/HostAddresses.h"
#include "tools/sandbox/PluginHost.h"

namespace sandbox {

namespace {

// Reads of the state cell after a store by which the watcher's pass for it is surely over: the
// first read may still see the old value (the store can become visible a moment late), the next
// poll sees the new one, the pass reads the state once more for the editor thread, and the read
// after that is the next poll, which the watcher makes only after the pass and a sleep.
constexpr uint64_t kPassReads = 4;
constexpr auto kWatcherTimeout = std::chrono::seconds(10);

class NativePluginHost final : public PluginHost {
public:
    explicit NativePluginHost(const host::HostOptions& options) : sim_(options) {}
    ~NativePluginHost() override {
        if (library_) dlclose(library_);
    }

    host::SimHost& sim() override { return sim_; }

    std::optional<std::string> Load(const std::filesystem::path& library) override {
        library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library_) return std::string(dlerror());
        return std::nullopt;
    }

    std::optional<std::string> Unload() override {
        void* library = library_;
        library_ = nullptr;
        if (library && dlclose(library) != 0) return std::string(dlerror());
        return std::nullopt;
    }

    // The plug-in reads the state through the host's port, which counts every read.
    bool WaitForWatcherPoll() override {
        uint64_t target = sim_.Accesses(host101::kState) + kPassReads;
        auto deadline = std::chrono::steady_clock::now() + kWatcherTimeout;
        while (sim_.Accesses(host101::kState) < target) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    host::SimHost sim_;
    void* library_ = nullptr;
};

}  // namespace

std::unique_ptr<PluginHost> MakePluginHost(const host::HostOptions& options, std::string&) {
    return std::make_unique<NativePluginHost>(options);
}

const char* PluginFileName() { return "Tessal.so"; }

std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace sandbox
