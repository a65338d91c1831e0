#include "tools/playgen/InProcessPlay.h"

#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/NativeThread.h"
#include "bridge/PassGate.h"
#include "editor/SaveCopies.h"
#include "tools/sandbox/Outputs.h"

namespace playgen {

namespace fs = std::filesystem;

InProcessPlay::Within::Within(const fs::path& folder) : previous(fs::current_path()) {
    fs::create_directories(folder);
    fs::current_path(folder);
    std::error_code ignored;
    fs::remove_all(sandbox::kSaveName, ignored);  // a play may have left it a folder
    // And the copies its SAVEs kept, with their record: a play begins as in a folder of its own.
    std::vector<uint32_t> numbers;
    editor::save::ListCopies(sandbox::kSaveName, numbers);
    platform::PathRoom path;
    for (uint32_t number : numbers) {
        if (editor::save::CopyPath(sandbox::kSaveName, number, path.text())) {
            fs::remove(path.c_str(), ignored);
        }
    }
    if (editor::save::RecordPath(sandbox::kSaveName, path.text()))
        fs::remove(path.c_str(), ignored);
}

InProcessPlay::Within::~Within() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
}

InProcessPlay::InProcessPlay(const fs::path& folder)
    : within_(folder),
      files_{fs::current_path() / sandbox::kLogName, fs::current_path() / sandbox::kSaveName} {
    host.echoDebugOutput = false;
    // The log file the plug-in would write beside itself, which the player reads.
    std::string library = (files_.log.parent_path() / "Tessal.so").string();
    log_ = std::make_unique<LoggerFile>(library.c_str());
    AppendSink(log_.get());
    g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
    g_game = &g_gameVersion101;
    g_passGate.Open();
    // The watcher's loop body: a pass for the editor thread when the state changed.
    host.stateListener = [this](int32_t state) {
        if (state == watcherState_) return;
        watcherState_ = state;
        Attach(thread);
    };
    player_.afterFrame = [this](sandbox::Player::FrameCalls calls) {
        record_.AfterFrame(calls);
        if (afterFrame) afterFrame();
    };
}

// The slot goes back as at the plug-in's unload.
InProcessPlay::~InProcessPlay() {
    Detach(thread);
    host.stateListener = nullptr;
    RemoveSink(log_.get());
}

bool InProcessPlay::StateLeavesThreadOut(int32_t state) const {
    if (state > 1 || state == watcherState_ || ThreadInTable()) return false;
    // The pass advances the counter before it searches.
    int32_t start = host.Cell<int32_t>(host101::kThreadCount) + 1 + kFirstSlotMargin;
    return FreeSlotFrom(host.ThreadTable(), start) < 0;
}

std::optional<std::string> InProcessPlay::Play(const sandbox::Action& action) {
    std::optional<sandbox::ScriptError> failure = player_.Play({sandbox::Step{0, action}});
    if (failure) return failure->message;
    return std::nullopt;
}

}  // namespace playgen
