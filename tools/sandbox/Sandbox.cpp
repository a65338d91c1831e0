#include "tools/sandbox/Sandbox.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "host/SimHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/Trace.h"

namespace fs = std::filesystem;

namespace sandbox {

namespace {

std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host's current directory for the length of the play: the editor saves relative to it.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& path) : previous_(fs::current_path()) {
        fs::current_path(path);
    }
    ~CurrentDirectory() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    fs::path previous_;
};

// Notices every change of the save file, frame by frame.
class SaveFileWatch {
public:
    SaveFileWatch(const fs::path& path, const host::SimHost& host) : path_(path), host_(host) {
        stamp_ = Stamp();
    }

    void Check() {
        FileStamp now = Stamp();
        if (now == stamp_) return;
        stamp_ = now;
        SaveFileChange change{host_.frame(), now.exists, now.size, {}, {}};
        if (now.exists) change.records = DecodeSaveFile(ReadBytes(path_));
        for (const auto& [handle, prop] : host_.world.props) {
            if (prop.createdWithFlag) change.props.push_back(prop);
        }
        changes.push_back(std::move(change));
    }

    std::vector<SaveFileChange> changes;

private:
    struct FileStamp {
        bool exists = false;
        size_t size = 0;
        fs::file_time_type written{};
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp Stamp() const {
        std::error_code error;
        FileStamp stamp;
        stamp.written = fs::last_write_time(path_, error);
        if (error) return {};
        stamp.exists = true;
        stamp.size = fs::file_size(path_, error);
        return stamp;
    }

    fs::path path_;
    const host::SimHost& host_;
    FileStamp stamp_;
};

std::string Located(const fs::path& script, const ScriptError& error) {
    return script.filename().string() + ":" + std::to_string(error.line) + ": " + error.message;
}

}  // namespace

SandboxRun RunSandbox(const SandboxOptions& options) {
    SandboxRun run;
    std::optional<std::string> text =
        options.script.empty() ? std::string() : ReadText(options.script);
    if (!text) {
        run.errors.push_back("cannot read the play script " + options.script.string());
        return run;
    }
    PlayScript script = ParsePlayScript(*text);
    for (const ScriptError& error : script.errors)
        run.errors.push_back(Located(options.script, error));
    if (!run.errors.empty()) return run;

    fs::path out = fs::absolute(options.outDir);
    fs::path plugin = fs::absolute(options.plugin);
    std::error_code error;
    fs::create_directories(out, error);
    if (error) {
        run.errors.push_back("cannot create the output folder " + out.string() + ": " +
                             error.message());
        return run;
    }
    run.log = out / kLogName;
    run.saveFile = out / kSaveName;
    run.trace = out / kTraceName;
    fs::path loaded = out / kPluginName;
    for (const fs::path& stale : {run.log, run.saveFile, run.trace}) fs::remove(stale, error);
    if (options.seedSave && !fs::copy_file(*options.seedSave, run.saveFile, error)) {
        run.errors.push_back("cannot copy " + options.seedSave->string() + ": " + error.message());
        return run;
    }
    // Loaded from the output folder, the plug-in writes its log there.
    bool ownCopy = !fs::exists(loaded) || !fs::equivalent(plugin, loaded, error);
    if (ownCopy && !fs::copy_file(plugin, loaded, fs::copy_options::overwrite_existing, error)) {
        run.errors.push_back("no plug-in at " + plugin.string() + " (" + error.message() + ")");
        return run;
    }

    // The host outlives the plug-in: its shutdown gives the host's slot back.
    host::SimHost host;
    host.echoDebugOutput = options.echoDebugOutput;
    for (const std::string& native : options.lack) {
        if (!host.natives.Has(native.c_str())) {
            run.errors.push_back("--lack: the host has no native " + native);
        }
        host.natives.Remove(native.c_str());
    }
    SaveFileWatch watch(run.saveFile, host);
    if (run.errors.empty()) {
        CurrentDirectory inOut(out);
        void* library = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            run.errors.push_back(std::string("cannot load the plug-in: ") + dlerror());
        } else {
            run.played = true;
            Player player(host);
            player.afterFrame = [&] {
                watch.Check();
                for (FrameObserver* observer : options.observers) observer->AfterFrame(host);
            };
            if (std::optional<ScriptError> failure = player.Play(script.steps)) {
                run.errors.push_back(Located(options.script, *failure));
            } else if (options.session) {
                options.session(host, player);
            }
            for (FrameObserver* observer : options.observers) observer->AfterPlay(host);
            dlclose(library);
            watch.Check();
        }
    }
    if (ownCopy) fs::remove(loaded, error);

    std::ofstream trace(run.trace, std::ios::binary);
    WriteTrace(trace, host.natives.calls);
    run.calls = host.natives.calls.size();
    run.saveFileExists = fs::exists(run.saveFile);
    if (run.played) run.account = BuildAccount(host.natives.calls, watch.changes, host.world);
    run.saves = std::move(watch.changes);
    return run;
}

}  // namespace sandbox
