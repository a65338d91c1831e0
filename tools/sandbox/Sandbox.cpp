#include "tools/sandbox/Sandbox.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/PluginHost.h"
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

std::string Located(const fs::path& script, const ScriptError& error) {
    return script.filename().string() + ":" + std::to_string(error.line) + ": " + error.message;
}

// Loads the plug-in, plays the steps and the session, and unloads it again; every failure
// lands in the run's errors.
void LoadPlayUnload(PluginHost& plugin, PlayRecord& record, const fs::path& library,
                    const std::vector<Step>& steps, const SandboxOptions& options,
                    SandboxRun& run) {
    if (std::optional<std::string> failure = plugin.Load(library)) {
        run.errors.push_back("cannot load the plug-in: " + *failure);
        return;
    }
    run.played = true;
    Player player(plugin, record, {run.log, run.saveFile});
    player.afterFrame = [&] {
        record.AfterFrame();
        for (FrameObserver* observer : options.observers) observer->AfterFrame(plugin.sim());
    };
    if (std::optional<std::string> failure = player.AwaitWatcher()) {
        run.errors.push_back(*failure);
    } else if (std::optional<ScriptError> failure = player.Play(steps)) {
        run.errors.push_back(Located(options.script, *failure));
    } else if (options.session) {
        options.session(plugin.sim(), player);
    }
    for (const ScriptError& unmet : player.unmet)
        run.unmet.push_back(Located(options.script, unmet));
    for (FrameObserver* observer : options.observers) observer->AfterPlay(plugin.sim());
    if (std::optional<std::string> failure = plugin.Unload()) {
        run.errors.push_back("unloading the plug-in: " + *failure);
    }
    record.AfterStep();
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
    run.accountFile = out / kAccountName;
    fs::path loaded = out / PluginFileName();
    for (const fs::path& stale : {run.log, run.saveFile, run.trace, run.accountFile}) {
        fs::remove_all(stale, error);  // a script may have left the save file a folder
    }
    std::vector<uint32_t> copies;
    editor::save::ListCopies(run.saveFile.string().c_str(), copies);
    for (uint32_t copy : copies) {
        char path[platform::kMaxPathSize];
        if (editor::save::CopyPath(run.saveFile.string().c_str(), copy, path)) {
            fs::remove_all(path, error);  // and the copies its saves kept
        }
    }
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
    std::string why;
    std::unique_ptr<PluginHost> pluginHost = MakePluginHost({}, why);
    if (!pluginHost) {
        run.errors.push_back("this executable cannot host the plug-in: " + why);
        return run;
    }
    host::SimHost& host = pluginHost->sim();
    host.echoDebugOutput = options.echoDebugOutput;
    for (const std::string& native : options.lack) {
        if (!host.natives.Has(native.c_str())) {
            run.errors.push_back("--lack: the host has no native " + native);
        }
        host.natives.Remove(native.c_str());
    }
    PlayRecord record(host, run.saveFile);
    if (run.errors.empty()) {
        CurrentDirectory inOut(out);
        LoadPlayUnload(*pluginHost, record, loaded, script.steps, options, run);
    }
    if (ownCopy) fs::remove(loaded, error);

    std::ofstream trace(run.trace, std::ios::binary);
    WriteTrace(trace, host.natives.calls);
    run.calls = host.natives.calls.size();
    SaveFileContent saved = ReadSaveFile(run.saveFile);
    run.saveFileKind = saved.kind;
    run.saveFileBytes = saved.bytes.size();
    if (run.played) {
        run.account = BuildAccount(host.natives.calls, record, host.world);
        std::ofstream account(run.accountFile, std::ios::binary);
        for (const std::string& line : run.account) account << line << '\n';
    }
    run.saves = std::move(record.saves);
    return run;
}

std::vector<std::string> DescribeOutputs(const SandboxRun& run,
                                         const std::function<std::string(const fs::path&)>& shown) {
    std::vector<std::string> lines = {
        "  " + shown(run.log) + "  the plug-in's log",
        "  " + shown(run.trace) + "  " + std::to_string(run.calls) + " native calls, one a line",
        "  " + shown(run.accountFile) + "  the account above",
    };
    switch (run.saveFileKind) {
        case SaveFileContent::Kind::File:
            lines.push_back("  " + shown(run.saveFile) + "  " + std::to_string(run.saveFileBytes) +
                            " bytes, " + std::to_string(editor::save::kRecordBytes) + " a record");
            break;
        case SaveFileContent::Kind::Folder:
            lines.push_back("  " + shown(run.saveFile) + "  a folder, not a save file");
            break;
        case SaveFileContent::Kind::None:
            lines.push_back(std::string("  (no ") + kSaveName + ": nothing was saved)");
            break;
    }
    return lines;
}

}  // namespace sandbox
