#pragma once
// The editor linked into this process and played with the sandbox's own player against a
// simulated host of its own: a step means what it means to the sandbox, without a plug-in to
// load. The watcher's pass, which the plug-in's watcher thread makes when it sees a new host
// state, runs here on the calling thread inside the step that set the state, as the sandbox
// waits for it; so a play is one thread and gives the same frames every time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/Log.h"
#include "editor/CustomThread.h"
#include "host/SimHost.h"
#include "tools/sandbox/InProcessPluginHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayRecord.h"
#include "tools/sandbox/PlayScript.h"

namespace playgen {

class InProcessPlay {
public:
    // The save file and the log lie in `folder`, which is the current directory for the life
    // of the play; an earlier play's save file and kept copies there are removed.
    explicit InProcessPlay(const std::filesystem::path& folder);
    ~InProcessPlay();
    InProcessPlay(const InProcessPlay&) = delete;
    InProcessPlay& operator=(const InProcessPlay&) = delete;

    // Plays one step as the sandbox plays it (an expectation is checked, its failure noted in
    // `unmet`); why it could not finish, when it could not.
    std::optional<std::string> Play(const sandbox::Action& action);
    // Runs after every frame a step runs.
    std::function<void()> afterFrame;

    const std::filesystem::path& saveFile() const { return files_.saveFile; }
    const std::vector<sandbox::ScriptError>& unmet() const { return player_.unmet; }
    // Whether the editor thread is in the host's table (running or killed).
    bool ThreadInTable() const { return host.ForeignSlot() >= 0; }
    // Whether a change of the host state to `state` would leave the editor thread out of the
    // table, where the sandbox waits for it to come in: a pass at a state of at most 1 that
    // finds no free slot from the host's script-thread counter + 10 on, after advancing it.
    bool StateLeavesThreadOut(int32_t state) const;

    host::SimHost host;
    CustomThread thread;

private:
    // The current directory for the play's life (the editor saves relative to it), without an
    // earlier play's save file and its copies.
    struct Within {
        explicit Within(const std::filesystem::path& folder);
        ~Within();
        std::filesystem::path previous;
    };

    Within within_;
    sandbox::PlayFiles files_;
    std::unique_ptr<LoggerFile> log_;
    int32_t watcherState_ = 0;  // the state the watcher last acted on: it starts remembering 0
    sandbox::InProcessPluginHost plugin_{host};
    sandbox::PlayRecord record_{host, files_.saveFile};
    sandbox::Player player_{plugin_, record_, files_};
};

}  // namespace playgen
