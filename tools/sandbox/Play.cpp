#include "tools/sandbox/Play.h"

#include <algorithm>

#include "bridge/SharedCell.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/SaveFormat.h"
#include "host/WaitUntil.h"
#include "tools/sandbox/FileAccess.h"
#include "tools/sandbox/Interruption.h"
#include "tools/sandbox/ScriptWords.h"
#include "tools/sandbox/Visit.h"

namespace sandbox {

namespace {

namespace fs = std::filesystem;
using Failure = std::optional<std::string>;

constexpr size_t kShownStep = 200;  // bytes of a step's text a message shows

bool AppendBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    OutputFile out(path, OutputFile::Mode::Append);
    out.stream().write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
    return out.Close();
}

// The player's disk between two frames.
Failure ChangeSaveFile(const fs::path& path, const SaveFileStep& step) {
    using Kind = SaveFileStep::Action;
    std::error_code error;
    if (step.action == Kind::None || step.action == Kind::Folder || step.action == Kind::Empty) {
        fs::remove_all(path, error);
        if (!error && step.action == Kind::Folder) fs::create_directory(path, error);
        if (error) return "savefile: " + error.message();
        if (step.action == Kind::Empty && !OutputFile(path).Close()) {
            return "savefile: cannot create " + path.string();
        }
        return std::nullopt;
    }
    if (fs::is_directory(path, error)) {
        return std::string("savefile: ObjectSave.bin is a folder; make it a file first");
    }
    std::vector<uint8_t> added;
    if (step.action == Kind::Record) {
        added.resize(editor::save::kRecordBytes);
        editor::save::EncodeRecord(step.record, added.data());
    } else if (step.action == Kind::Repeat) {
        uint64_t bytes = fs::is_regular_file(path, error) ? fs::file_size(path, error) : 0;
        uint64_t whole = error ? 0 : bytes / editor::save::kRecordBytes;
        std::optional<editor::PlacementRecord> last =
            whole > 0 ? ReadSaveRecord(path, whole - 1) : std::nullopt;
        if (!last) return std::string("savefile repeat: the file holds no record to repeat");
        added.resize(editor::save::kRecordBytes * static_cast<size_t>(step.count));
        for (int copy = 0; copy < step.count; ++copy) {
            editor::save::EncodeRecord(*last, added.data() + copy * editor::save::kRecordBytes);
        }
    } else {
        added.assign(step.count, 0);
    }
    if (!AppendBytes(path, added)) return "savefile: cannot write " + path.string();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NoSuchNative(const host::NativeRegistry& natives,
                                        const std::string& name) {
    if (natives.Has(name.c_str())) return std::nullopt;
    std::string unknown = "no native of the host is called " + words::Quoted(name);
    std::string upper = words::Upper(name);
    for (const std::string& native : natives.Names()) {
        if (native == upper) return unknown + " (names are case-sensitive: " + native + ")";
    }
    return unknown + " (the trace names every native the plug-in calls)";
}

Player::Player(PluginHost& plugin, PlayRecord& record, PlayFiles files)
    : plugin_(plugin), host_(plugin.sim()), record_(record), files_(std::move(files)) {
    afterFrame = [this](FrameCalls calls) { record_.AfterFrame(calls); };
}

FrameWatch::FrameWatch(Player& player, std::function<void(Player::FrameCalls calls)> watch)
    : player_(player), before_(std::move(player.afterFrame)) {
    player_.afterFrame = [this, watch = std::move(watch)](Player::FrameCalls calls) {
        watch(calls);
        before_(calls);
    };
}

FrameWatch::~FrameWatch() { player_.afterFrame = std::move(before_); }

std::string Player::Site(int line) const { return scriptName + ":" + std::to_string(line) + ": "; }

// The watcher is a real thread: wait for it on a condition, never for a fixed time.
template <typename Condition>
bool Player::WaitFor(Condition condition) const {
    return host::WaitUntil(condition, watcherTimeout);
}

size_t Player::LogLinesWith(const std::string& part) const {
    // The whole log in one read, its lines counted in place: a state change asks this of it.
    FileReader log(files_.log);
    std::string text;
    if (log.kind() != SaveFileContent::Kind::File || !log.ReadAll(text)) return 0;
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        ++count;
        at = text.find('\n', at);  // the next line
        if (at == std::string::npos) break;
    }
    return count;
}

std::optional<std::string> Player::AwaitWatcher() {
    // Its last line before the polls begin; after it, it logs only what a state change makes
    // it do.
    if (WaitFor([&] { return LogLinesWith("] Awaiting game thread creation") > 0; })) {
        return std::nullopt;
    }
    return "the plug-in's watcher did not start: its log has no 'Awaiting game thread creation'";
}

std::optional<ScriptError> Player::Play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (Failure stop = Interruption()) return Stopped(step.line, *stop);
        if (const Expect* expect = std::get_if<Expect>(&step.action)) {
            ExpectationSite site{host_, files_.log, files_.saveFile};
            if (Failure failure = CheckExpectation(expect->what, site)) {
                // A log line expected may hold what a terminal must not get raw.
                std::string shown = words::Printable(step.text, kShownStep);
                record_.Failed(Site(step.line) + shown + " did not hold: " + *failure);
                unmet.push_back({step.line, shown + ": " + *failure});
            }
            continue;
        }
        Failure failure = Run(step.action);
        record_.AfterStep();
        // A step whose frames all ran is played, whenever the interruption came.
        if (Failure stop = failure || !frameRefused_ ? std::nullopt : Interruption()) {
            return Stopped(step.line, *stop);
        }
        if (failure) {
            record_.Failed("the play stopped at " + Site(step.line) + *failure);
            return ScriptError{step.line, std::move(*failure)};
        }
    }
    return std::nullopt;
}

// Told once, where the play was: a session's steps stand on no line of the script.
std::optional<ScriptError> Player::Stopped(int line, const std::string& why) {
    if (!stopTold_) {
        record_.Failed(line > 0 ? "the play stopped at " + Site(line) + why
                                : "the run stopped: " + why);
    }
    stopTold_ = true;
    return ScriptError{line, why};
}

bool Player::Frame() {
    frameRefused_ = frameRefused_ || Interruption();
    if (frameRefused_) return false;
    size_t first = host_.natives.calls.size();
    host_.RunFrame();
    afterFrame(FrameCalls(host_.natives.calls).subspan(first));
    return true;
}

// Waits for what the change makes the watcher do, as far as the host can see it: the editor
// thread put into a slot of the table (or, when it holds one, inserted there again: a new id's
// line and the state 1), or the line that ends a restart. A change that makes it do nothing a
// host could see is waited for through its polls (host::SimHost::WaitForWatcherPolls), so that
// no later step (a kill) can fall into the pass it makes all the same.
std::optional<std::string> Player::ChangeState(int32_t value) {
    record_.Step("the host state became " + std::to_string(value));
    int32_t seen = watcherState_;
    watcherState_ = value;
    int slot = host_.ForeignSlot();
    if (slot >= 0) editorThread_ = host_.SlotThread(slot);
    bool killed = editorThread_ && LoadShared(editorThread_->state) == GameTypes::kStateKilled;
    size_t restarts = LogLinesWith("] Thread restarted");
    size_t newIds = LogLinesWith("] Script_NextThreadId ");
    host_.SetState(value);
    if (value == seen) return std::nullopt;  // no change: no pass

    auto runningIn = [&](int in) {
        return in >= 0 && LoadShared(host_.SlotThread(in)->state) == GameTypes::kStateRunning;
    };
    // An insertion shows before it is over: a thread that ran before (one a rebuild took out of
    // the table, or one in its slot) runs as soon as it is in its slot, and the id's line comes
    // before the last store. The watcher's next poll after the sign says the pass is over.
    if (value <= 1 && slot < 0) {
        // The insertion's last step gives the thread, in its slot, the state 1.
        if (WaitFor([&] { return runningIn(host_.ForeignSlot()); }) &&
            plugin_.WaitForWatcherPoll()) {
            return std::nullopt;
        }
        return "state: the watcher did not put the editor thread into the host's thread table "
               "(is the plug-in loaded? is a slot free?)";
    }
    if (value <= 1) {
        if (WaitFor([&] {
                return LogLinesWith("] Script_NextThreadId ") > newIds && runningIn(slot);
            }) &&
            plugin_.WaitForWatcherPoll()) {
            return std::nullopt;
        }
        return "state: the watcher did not insert the editor thread again in the slot it holds";
    }
    if (killed) {
        if (WaitFor([&] { return LogLinesWith("] Thread restarted") > restarts; })) {
            return std::nullopt;
        }
        return "state: the watcher did not restart the killed editor thread";
    }
    if (plugin_.WaitForWatcherPoll()) return std::nullopt;
    return "state: the watcher did not poll the new state (is the plug-in loaded?)";
}

std::optional<std::string> Player::Run(const Action& action) {
    return std::visit(
        Overloaded{
            [&](const SetState& step) -> Failure { return ChangeState(step.value); },
            [&](const WaitAttached&) -> Failure {
                if (WaitFor([&] { return host_.ForeignSlot() >= 0; })) return std::nullopt;
                return "wait attached: the editor thread was not attached (the watcher attaches "
                       "it when the state changes to 0 or 1)";
            },
            [&](const WaitTexture&) -> Failure {
                for (int frames = 0; !host_.world.textureLoaded; ++frames) {
                    if (frames == textureFrameLimit) {
                        return "wait texture: the cursor texture was not loaded after " +
                               std::to_string(frames) + " frames (is the editor switched on?)";
                    }
                    if (!Frame()) break;
                }
                return std::nullopt;
            },
            [&](const KeyStep& step) -> Failure {
                switch (step.action) {
                    case KeyStep::Action::Down: host_.input.SetKey(step.virtualKey, true); break;
                    case KeyStep::Action::Up: host_.input.SetKey(step.virtualKey, false); break;
                    case KeyStep::Action::Tap: host_.input.TapKey(step.virtualKey); break;
                }
                return std::nullopt;
            },
            [&](const Cursor& step) -> Failure {
                host_.input.cursorX = step.x;
                host_.input.cursorY = step.y;
                return std::nullopt;
            },
            [&](const Mouse& step) -> Failure {
                host_.input.mouseDx = step.dx;
                host_.input.mouseDy = step.dy;
                return std::nullopt;
            },
            [&](const Wheel& step) -> Failure {
                host_.input.wheel = step.amount;
                return std::nullopt;
            },
            [&](const Frames& step) -> Failure {
                for (int i = 0; i < step.count; ++i) {
                    if (!Frame()) break;
                }
                return std::nullopt;
            },
            [&](const Drag& step) -> Failure {
                for (int i = 0; i < step.frames; ++i) {
                    host_.input.mouseDx = step.dx;
                    host_.input.mouseDy = step.dy;
                    if (!Frame()) break;
                }
                return std::nullopt;
            },
            [&](const Click& step) -> Failure {
                editor::hud::ScreenPoint mouse = editor::hud::AimAtRow(step.row);
                for (int i = 0; i < step.times; ++i) {
                    host_.input.cursorX = mouse.x;
                    host_.input.cursorY = mouse.y;
                    host_.input.TapKey(editor::keys::kLeftButton);
                    if (!Frame()) break;
                    record_.Click(step.row);
                }
                return std::nullopt;
            },
            [&](const Lack& step) -> Failure {
                if (std::optional<std::string> unknown = NoSuchNative(host_.natives, step.native)) {
                    return "lack: " + *unknown;
                }
                record_.Step("the host no longer has " + step.native);
                host_.natives.Remove(step.native.c_str());
                return std::nullopt;
            },
            [&](const Ranked& step) -> Failure {
                host_.world.ranked = step.on;
                return std::nullopt;
            },
            [&](const Kill&) -> Failure {
                int slot = host_.ForeignSlot();
                if (slot < 0)
                    return std::string("kill: the editor thread is not in the host's table");
                record_.Step("the host killed the editor thread in slot " + std::to_string(slot));
                host_.KillSlot(slot);
                return std::nullopt;
            },
            [&](const Rebuild&) -> Failure {
                record_.Step("the host rebuilt its thread table: the editor thread is out of it");
                host_.RebuildThreadTable();
                return std::nullopt;
            },
            [&](const SaveFileStep& step) -> Failure {
                Failure failure = ChangeSaveFile(files_.saveFile, step);
                record_.AfterSaveFileStep();
                return failure;
            },
            [&](const Expect&) -> Failure { return std::nullopt; },  // Play checks them
        },
        action);
}

}  // namespace sandbox
