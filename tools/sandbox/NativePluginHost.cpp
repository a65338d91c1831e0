// The native build's plug-in host: Tessal.so in this process with dlopen; it finds the simulated
// host through the port this executable exports.
#include <dlfcn.h>

#include "tools/sandbox/PluginHost.h"

namespace sandbox {

namespace {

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

    // The port serves every module of the process alike.
    bool RouteThisProgramsKeys() override { return true; }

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
