// What follows a headless play frame by frame while the sandbox drops each frame's calls once it
// has traced them: the mark of the prop being edited in the pictures.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/sandbox/PlayOptions.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/EditedProp.h"

namespace {

namespace fs = std::filesystem;

// Follows the edited prop as the pictures do, and notes it after each frame.
struct EditedAfterEachFrame : sandbox::FrameObserver {
    void AfterFrame(const host::SimHost& host) override {
        tracker.Update(host.natives.calls, host.world);
        marks.push_back(tracker.Handle());
    }
    sandbox::window::EditedPropTracker tracker;
    std::vector<int32_t> marks;  // by frame, from frame 1
};

TEST(StreamedPlay, TheEditedPropIsFollowedThroughEveryFramesCalls) {
    TempDir dir;
    // Each spawn's frame makes about as many calls as the one before, its CREATE_OBJECT among
    // the first of them.
    EditedAfterEachFrame edited;
    sandbox::SandboxOptions options =
        PlayOptions(dir.path,
                    "state 1\ntap F12\nframe\nwait texture\n"
                    "click SPAWN\nclick SPAWN\nclick SPAWN\nclick DELETE\nframe\n",
                    dir.path / "out");
    options.observers = {&edited};
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    ASSERT_GE(edited.marks.size(), 5u);
    std::vector<int32_t> last(edited.marks.end() - 5, edited.marks.end());
    EXPECT_EQ(last, (std::vector<int32_t>{4, 5, 6, 5, 5}));
}

}  // namespace
