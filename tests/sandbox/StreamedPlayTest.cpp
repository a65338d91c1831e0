// What follows a play frame by frame while the sandbox drops each frame's calls once it has
// traced them: the mark of the prop being edited in the pictures, and in a session played by
// hand as the window plays it, whose calls go the same way.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <fstream>

#include "editor/Menu.h"
#include "tests/sandbox/CallsKept.h"
#include "tests/sandbox/PlayOptions.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/EditedProp.h"
#include "tools/sandbox/window/FollowedCalls.h"
#include "tools/sandbox/window/Session.h"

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

// The orbit distance too, though its frames make as many calls as the one before them.
TEST(StreamedPlay, TheOrbitDistanceIsFollowedThroughEveryFramesCalls) {
    TempDir dir;
    sandbox::window::FollowedCalls followed;
    sandbox::SandboxOptions options = PlayOptions(dir.path,
                                                  "state 1\ntap F12\nframe\nwait texture\n"
                                                  "down RBUTTON\nwheel -120\nframe\nwheel -120\n"
                                                  "frame\nup RBUTTON\nframes 3\n",
                                                  dir.path / "out");
    options.observers = {&followed};
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    ASSERT_TRUE(followed.distance.Distance());
    EXPECT_NEAR(*followed.distance.Distance(), 0.08f, 1e-5);
}

// A window open for an hour holds what it held after a minute: the session's frames, played by
// hand, keep no call once it is traced, and the window still knows which prop is being edited,
// the script's spawn before the session too.
TEST(StreamedPlay, ASessionByHandKeepsNoCallOfAnEarlierFrameAndTheEditedPropIsFollowed) {
    TempDir dir;
    CallsKept kept;
    sandbox::window::FollowedCalls followed;
    sandbox::SandboxOptions options = PlayOptions(
        dir.path, "state 1\ntap F12\nframe\nwait texture\nclick SPAWN\n", dir.path / "out");
    options.observers = {&kept, &followed};
    int32_t spawned = 0, cloned = 0;
    options.session = [&](host::SimHost& host, sandbox::Player& player) {
        spawned = followed.edited.Handle();
        sandbox::window::HandSession session(host, player);
        ASSERT_FALSE(session.Start());
        std::array<Uint8, SDL_NUM_SCANCODES> keyboard{};
        sandbox::window::DeviceState devices;
        devices.keyboard = keyboard.data();
        devices.keyboardSize = static_cast<int>(keyboard.size());
        devices.width = 1280;
        devices.height = 720;
        for (int frame = 0; frame < 300; ++frame) session.Frame(devices);
        // A click on CLONE, as the window gives it: a press and its release before the frame.
        editor::hud::ScreenPoint clone = editor::hud::AimAtRow(editor::kRowClone);
        devices.mouseX = static_cast<int>(clone.x * devices.width);
        devices.mouseY = static_cast<int>(clone.y * devices.height);
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        session.input().OnEvent(press);
        session.Frame(devices);
        session.Frame(devices);
        cloned = followed.edited.Handle();
    };
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_GT(kept.frames, 300);
    EXPECT_EQ(kept.olderKept, 0u);
    EXPECT_NE(spawned, 0) << "the script's spawn is followed into the session";
    EXPECT_GT(cloned, spawned) << "the session's clone is edited";
    EXPECT_GT(run.calls, 300u * 50);
}

}  // namespace
