#include "tools/sandbox/Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "tools/InputFiles.h"
#include "tools/sandbox/FileAccess.h"
#include "tools/sandbox/OutputFolder.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/PluginHost.h"
#include "tools/sandbox/Trace.h"

namespace fs = std::filesystem;

namespace sandbox {

namespace {

constexpr size_t kListedBadLines = 20;  // of a script that is not played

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

// The host's record of the plug-in's calls, written into the trace and told to the account as
// the frames make them, and then dropped: a play's memory does not grow with its length, nor a
// session's (the window follows what it shows frame by frame, as an observer of the run).
class CallStream {
public:
    CallStream(host::NativeRegistry& natives, std::ostream& trace, Account& account, bool keep)
        : natives_(natives), trace_(trace), account_(account), keep_(keep) {}

    // Everything recorded since the last time.
    void Pass() {
        std::span<const host::NativeCallRecord> fresh =
            std::span<const host::NativeCallRecord>(natives_.calls).subspan(passed_);
        errno = 0;
        WriteTrace(trace_, fresh);
        if (!trace_ && !written_) {
            written_ = count_;
            why_ = errno;
        }
        account_.Add(fresh);
        count_ += fresh.size();
        if (keep_) {
            passed_ = natives_.calls.size();
        } else {
            natives_.ClearCalls();
        }
    }
    uint64_t count() const { return count_; }
    // After the trace is closed: why it does not hold every call, if it does not.
    std::optional<std::string> Failure(const fs::path& trace) {
        if (trace_ && !written_) return std::nullopt;
        if (!written_) written_ = count_;  // the close failed
        return "cannot write " + trace.string() + " whole (" +
               (why_ ? std::generic_category().message(why_) : std::string("a write failed")) +
               "): it holds at most the first " + std::to_string(*written_) + " of the play's " +
               std::to_string(count_) + " calls";
    }

private:
    host::NativeRegistry& natives_;
    std::ostream& trace_;
    Account& account_;
    bool keep_;
    size_t passed_ = 0;
    uint64_t count_ = 0;
    std::optional<uint64_t> written_;  // the calls before the first that could not be written
    int why_ = 0;
};

// Loads the plug-in, plays the steps and the session, and unloads it again; every failure
// lands in the run's errors.
void LoadPlayUnload(PluginHost& plugin, PlayRecord& record, CallStream& stream,
                    const fs::path& library, const std::vector<Step>& steps,
                    const SandboxOptions& options, SandboxRun& run) {
    if (std::optional<std::string> failure = plugin.Load(library)) {
        run.errors.push_back("cannot load the plug-in: " + *failure);
        return;
    }
    run.played = true;
    Player player(plugin, record, {run.log, run.saveFile});
    player.scriptName = options.script.filename().string();
    // The record and the observers see the frame's calls before the stream drops them.
    player.afterFrame = [&](Player::FrameCalls calls) {
        record.AfterFrame(calls);
        for (FrameObserver* observer : options.observers) observer->AfterFrame(plugin.sim());
        stream.Pass();
    };
    if (std::optional<std::string> failure = player.AwaitWatcher()) {
        record.Failed("the play did not start: " + *failure);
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
        record.Failed("unloading the plug-in: " + *failure);
        run.errors.push_back("unloading the plug-in: " + *failure);
    }
    record.AfterStep();
}

// Where a run's files go, and which of them are its inputs as well.
struct RunFiles {
    fs::path out;
    fs::path loaded;  // the plug-in as it is loaded, from the output folder
    // The plug-in given is the one in the output folder: loaded where it lies, not copied over
    // and not removed.
    bool pluginInPlace = false;
    // The seed save is the output folder's own save file, which an earlier run left there: it
    // stays as it is.
    bool seedInPlace = false;
    // The seed is another file an earlier run left in the folder (a copy its saves kept): it is
    // copied before the folder is cleared, and then cleared with the rest.
    std::string seedLeftByARun;
    std::set<std::string> spared;  // the folder's files that are not the run's: the plug-in
    // The inputs the run copies into the folder, open from the start: a file swapped in for one
    // later is never read, and one inside the folder is read before the folder is cleared.
    std::unique_ptr<FileReader> plugin, seed;
};

// What the editor's saves make beside the save file: "ObjectSave.bin.<number>", the copies they
// keep, and their temporary files.
bool BesideTheSave(const std::string& name) {
    return name.starts_with(std::string(kSaveName) + ".");
}

// Whether a run writes a file of this name into its output folder.
bool IsRunName(const std::string& name) {
    for (const char* own : {kLogName, kSaveName, kTraceName, kAccountName, kOutputListName}) {
        if (name == own) return true;
    }
    return name == PluginFileName() || BesideTheSave(name);
}

// The name among the run's in the output folder that `path` names, or would name once the run
// makes it (through links, another spelling, a second hard link); empty for none.
std::string RunNameAt(const fs::path& path, const fs::path& out, const OutputFolder& folder) {
    std::vector<std::string> names = folder.Names();
    names.push_back(kOutputListName);
    for (const std::string& name : names) {
        if (tools::SameFile(path, out / name)) return name;
    }
    std::string name = tools::Landing(path).filename().string();
    return IsRunName(name) && tools::SamePlace(path, out / name) ? name : std::string();
}

// The files the run reads.
struct Input {
    enum class Role { Script, Plugin, Seed };
    Role role;
    std::string what;  // as a refusal names it
    fs::path path;

    // Which of the run's files in the folder it may be: the seed the folder's own save file or
    // a copy an earlier run's save kept (both are read before anything is written), the plug-in
    // the one there, loaded where it lies.
    bool MayBe(const std::string& name) const {
        if (role == Role::Seed) return name == kSaveName || BesideTheSave(name);
        return role == Role::Plugin && name == PluginFileName();
    }
};

std::vector<Input> InputsOf(const SandboxOptions& options) {
    std::vector<Input> inputs;
    if (!options.script.empty()) {
        inputs.push_back({Input::Role::Script, "the play script", options.script});
    }
    inputs.push_back({Input::Role::Plugin, "the plug-in", options.plugin});
    if (options.seedSave) {
        inputs.push_back({Input::Role::Seed, "the save file " + options.seedOption + " reads",
                          *options.seedSave});
    }
    return inputs;
}

// Why the run may not write what it is asked to: an output that would land on one of its
// inputs (by whatever name) or on another of its outputs, or an input that is one of the files
// the run writes; a line for each. Nothing is written then.
std::vector<std::string> Overwritten(const SandboxOptions& options, const RunFiles& files,
                                     const OutputFolder& folder) {
    std::vector<std::string> refusals;
    const std::string choose = ": choose another file; nothing was written";
    std::vector<Input> inputs = InputsOf(options);
    const std::vector<SandboxOptions::NamedFile>& outputs = options.alsoWrites;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const SandboxOptions::NamedFile& output = outputs[i];
        std::string named = output.option + " " + output.path.string();
        for (const Input& input : inputs) {
            if (tools::SamePlace(output.path, input.path)) {
                refusals.push_back(named + " would write over " + input.what + " (" +
                                   input.path.string() + ")" + choose);
            }
        }
        if (std::string name = RunNameAt(output.path, files.out, folder); !name.empty()) {
            refusals.push_back(named + " would write over " + name +
                               ", which the run writes into its output folder" + choose);
        }
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (tools::SamePlace(output.path, outputs[j].path)) {
                refusals.push_back(named + " and " + outputs[j].option + " " +
                                   outputs[j].path.string() + " are one file" + choose);
            }
        }
    }
    for (const Input& input : inputs) {
        std::string name = RunNameAt(input.path, files.out, folder);
        if (name.empty() || input.MayBe(name)) continue;
        std::string which = input.role == Input::Role::Seed ? options.seedOption + ":" : input.what;
        refusals.push_back(which + " " + input.path.string() +
                           " is one of the files the run writes (" + name + ")");
    }
    return refusals;
}

// Which of the output folder's files the plug-in and the seed are, when they are any.
void PlaceInputs(const SandboxOptions& options, const OutputFolder& folder, RunFiles& files) {
    files.pluginInPlace = RunNameAt(options.plugin, files.out, folder) == PluginFileName();
    if (files.pluginInPlace) files.spared.insert(PluginFileName());
    if (!options.seedSave) return;
    std::string name = RunNameAt(*options.seedSave, files.out, folder);
    std::vector<std::string> left = folder.Names();
    files.seedInPlace = name == kSaveName;
    if (!files.seedInPlace && std::find(left.begin(), left.end(), name) != left.end()) {
        files.seedLeftByARun = name;
    }
}

// Opens the plug-in and the seed, which must be files the run can read; the seed a save, not
// a JSON text. False, with the run's errors saying why, when either is not.
bool OpenInputs(const SandboxOptions& options, RunFiles& files, SandboxRun& run) {
    using Kind = SaveFileContent::Kind;
    auto why = [](const FileReader& file, const char* folder) {
        return file.kind() == Kind::None     ? std::string("there is no such file")
               : file.kind() == Kind::Folder ? std::string(folder)
                                             : file.what();
    };
    files.plugin = std::make_unique<FileReader>(options.plugin);
    if (files.plugin->kind() != Kind::File) {
        run.errors.push_back("cannot load the plug-in " + options.plugin.string() + ": " +
                             why(*files.plugin, "a folder, not a library"));
        return false;
    }
    if (!options.seedSave) return true;
    const fs::path& seed = *options.seedSave;
    files.seed = std::make_unique<FileReader>(seed);
    std::string refusal = options.seedOption + ": ";
    if (files.seed->kind() != Kind::File) {
        run.errors.push_back(refusal + seed.string() + ": " +
                             why(*files.seed, "a folder, not a save file"));
        return false;
    }
    // A save's first bytes, to tell it from a text that is none.
    char head[64];
    int64_t got = files.seed->Read(head, sizeof head);
    std::string_view first(head, static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (tools::BeginsAsUtf16(first)) {
        run.errors.push_back(refusal + tools::Utf16IsNoSave(seed.string()));
        return false;
    }
    if (tools::BeginsAsJson(first)) {
        run.errors.push_back(refusal + tools::JsonIsNoSave(seed.string()));
        return false;
    }
    if (got < 0 || !files.seed->Seek(0)) {
        run.errors.push_back(refusal + seed.string() + ": " + files.seed->what());
        return false;
    }
    return true;
}

// Makes the output folder ready: refused, untouched, when it holds what the sandbox did not
// write under the names a run writes; else the earlier run's files go, and the seed and the
// plug-in are copied in.
bool PrepareOutputs(const SandboxOptions& options, RunFiles& files, OutputFolder& folder,
                    SandboxRun& run, bool& touched) {
    std::vector<std::string> strangers = folder.Strangers(files.spared);
    if (!strangers.empty()) {
        run.errors.push_back("the output folder " + files.out.string() +
                             " holds what the sandbox did not write there, and a run would "
                             "replace it:");
        for (const std::string& stranger : strangers) run.errors.push_back("    " + stranger);
        std::string what =
            "nothing in it was touched: choose another output folder (-o), or move "
            "these away";
        if (folder.LeftUnfinished()) {
            what += "; if they are what the stopped run left, delete them and run again";
        }
        run.errors.push_back(what);
        return false;
    }
    std::set<std::string> kept = files.spared;
    if (files.seedInPlace) kept.insert(kSaveName);
    if (!files.seedLeftByARun.empty()) kept.insert(files.seedLeftByARun);
    touched = true;
    if (std::optional<std::string> failure = folder.Clear(kept)) {
        run.errors.push_back(*failure);
        return false;
    }
    if (options.seedSave && !files.seedInPlace) {
        std::optional<std::string> failure = CopyInto(*files.seed, run.saveFile);
        files.seed.reset();  // Windows removes no file that is open
        if (failure) {
            run.errors.push_back("cannot copy " + options.seedSave->string() + " to " +
                                 run.saveFile.string() + ": " + *failure);
            return false;
        }
        std::error_code error;
        if (!files.seedLeftByARun.empty()) fs::remove(files.out / files.seedLeftByARun, error);
    }
    // Loaded from the output folder, the plug-in writes its log there.
    if (!files.pluginInPlace) {
        if (std::optional<std::string> failure = CopyInto(*files.plugin, files.loaded)) {
            run.errors.push_back("cannot copy the plug-in " +
                                 fs::absolute(options.plugin).string() + " to " +
                                 files.loaded.string() + ": " + *failure);
            return false;
        }
    }
    files.plugin.reset();
    files.seed.reset();
    return true;
}

// The log must hold every line the plug-in logged, as its file sink writes them.
std::optional<std::string> CheckLog(const fs::path& log, const std::vector<LoggedLine>& logged) {
    std::vector<std::string> lines = ReadLines(log);
    size_t held = lines.size() > kLogHeaderLines ? lines.size() - kLogHeaderLines : 0;
    bool whole = held == logged.size();
    for (size_t i = 0; whole && i < logged.size(); ++i) {
        whole = lines[kLogHeaderLines + i] == LogFileLine(logged[i].text);
    }
    if (whole) return std::nullopt;
    return "cannot write " + log.string() + " whole: it holds " + std::to_string(held) +
           " of the plug-in's " + std::to_string(logged.size()) +
           " log lines (a full disk? a folder that cannot be written?)";
}

// The outputs of the play that are not whole: the trace, and the log, which must hold every line
// the plug-in sent its debugger output.
std::vector<std::string> Unwritten(CallStream& stream, const SandboxRun& run,
                                   const PlayRecord& record) {
    std::vector<std::string> unwritten;
    if (std::optional<std::string> failure = stream.Failure(run.trace)) {
        unwritten.push_back(*failure);
    }
    if (!run.played) return unwritten;
    if (std::optional<std::string> failure = CheckLog(run.log, record.log)) {
        unwritten.push_back(*failure);
    }
    return unwritten;
}

bool WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
    OutputFile out(file);
    for (const std::string& line : lines) out.stream() << line << '\n';
    return out.Close();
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
    if (text->find('\0') != std::string::npos) {
        run.errors.push_back(options.script.filename().string() +
                             " is no play script: it holds NUL bytes, as a binary file does");
        return run;
    }
    PlayScript script = ParsePlayScript(*text);
    for (size_t i = 0; i < script.errors.size() && i < kListedBadLines; ++i) {
        run.errors.push_back(Located(options.script, script.errors[i]));
    }
    if (script.errors.size() > kListedBadLines) {
        run.errors.push_back("... and " + std::to_string(script.errors.size() - kListedBadLines) +
                             " more bad lines");
    }
    if (!run.errors.empty()) return run;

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
        if (std::optional<std::string> unknown = NoSuchNative(host.natives, native)) {
            run.errors.push_back("--lack: " + *unknown);
        }
        host.natives.Remove(native.c_str());
    }
    if (!run.errors.empty()) return run;

    RunFiles files;
    files.out = fs::absolute(options.outDir);
    run.log = files.out / kLogName;
    run.saveFile = files.out / kSaveName;
    run.trace = files.out / kTraceName;
    run.accountFile = files.out / kAccountName;
    files.loaded = files.out / PluginFileName();
    OutputFolder folder(
        files.out, {kLogName, kSaveName, kTraceName, kAccountName, PluginFileName()}, kSaveName);
    run.errors = Overwritten(options, files, folder);
    if (!run.errors.empty() || !OpenInputs(options, files, run)) return run;
    PlaceInputs(options, folder, files);
    std::error_code error;
    fs::create_directories(files.out, error);
    if (error) {
        run.errors.push_back("cannot create the output folder " + files.out.string() + ": " +
                             error.message());
        return run;
    }
    bool touched = false;
    if (!PrepareOutputs(options, files, folder, run, touched)) {
        if (touched) folder.List(files.spared);  // what it copied in before it failed
        return run;
    }

    PlayRecord record(host, run.saveFile);
    Account account(record);
    OutputFile trace(run.trace);
    CallStream stream(host.natives, trace.stream(), account, false);
    {
        CurrentDirectory inOut(files.out);
        LoadPlayUnload(*pluginHost, record, stream, files.loaded, script.steps, options, run);
    }
    if (!files.pluginInPlace) fs::remove(files.loaded, error);
    stream.Pass();
    trace.Close();
    run.calls = stream.count();
    std::vector<std::string> unwritten = Unwritten(stream, run, record);
    if (run.played) {
        run.account = account.Finish(host.world);
        if (script.steps.empty() && !options.session) {
            run.account.insert(run.account.begin(),
                               "the script has no steps: the plug-in was loaded and unloaded, "
                               "and no frame ran");
        }
        run.account.insert(run.account.end(), unwritten.begin(), unwritten.end());
        if (!WriteLines(run.accountFile, run.account)) {
            unwritten.push_back("cannot write " + run.accountFile.string() + " whole");
        }
    }
    run.errors.insert(run.errors.end(), unwritten.begin(), unwritten.end());
    if (std::optional<std::string> failure = folder.List(files.spared)) {
        run.errors.push_back(*failure);
    }
    SaveFileFacts saved = LookAtSaveFile(run.saveFile);
    run.saveFileKind = saved.kind;
    run.saveFileWhat = saved.what;
    run.saveFileBytes = saved.bytes;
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
        case SaveFileContent::Kind::Other:
        case SaveFileContent::Kind::Unreadable:
            lines.push_back("  " + shown(run.saveFile) + "  " + run.saveFileWhat);
            break;
    }
    return lines;
}

}  // namespace sandbox
