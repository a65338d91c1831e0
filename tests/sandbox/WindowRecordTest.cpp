// A session by hand written down as a play script: every step as a line that reads back as the
// same step, idle frames and steady drags folded into runs, clicks with their menu row; and a
// whole session played back giving the same trace as the session itself.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "tests/sandbox/WindowTestSupport.h"
#include "tools/sandbox/window/Recorder.h"
#include "tools/sandbox/window/Session.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using sandbox::Action;
using sandbox::window::HandSession;
using sandbox::window::Recorder;

// Each step is written and parsed on its own, so its line must carry everything needed to rebuild
// it. The final comparison is exact, floats included, which is why the cursor cases include values
// that a short decimal form would round.
TEST(WindowRecord, EveryStepWritesAsALineThatReadsBackAsTheSameStep) {
    const Action steps[] = {
        sandbox::SetState{-3},
        sandbox::WaitAttached{},
        sandbox::WaitTexture{},
        sandbox::KeyStep{sandbox::KeyStep::Action::Down, editor::keys::kLeftButton},
        sandbox::KeyStep{sandbox::KeyStep::Action::Up, editor::keys::kControl},
        sandbox::KeyStep{sandbox::KeyStep::Action::Tap, editor::keys::kF12},
        sandbox::KeyStep{sandbox::KeyStep::Action::Tap, 0xA5},
        // Cursor positions as a window gives them: any float, exactly.
        sandbox::Cursor{0.5f, 0.5f},
        sandbox::Cursor{0.33333334f, 0.93937504f},
        sandbox::Cursor{1e-7f, 1.0f},
        sandbox::Mouse{-17, 250},
        sandbox::Wheel{-120},
        sandbox::Frames{1},
        sandbox::Frames{sandbox::kMaxFrames},
        sandbox::Drag{30, -2, 12},
        sandbox::Click{editor::kRowMode},
        sandbox::Click{editor::kRowClear},
        sandbox::Lack{"GET_MOUSE_WHEEL"},
        sandbox::Ranked{true},
        sandbox::Ranked{false},
    };
    for (const Action& step : steps) {
        std::string line = sandbox::FormatStep(step);
        SCOPED_TRACE(line);
        sandbox::PlayScript script = sandbox::ParsePlayScript(line);
        // These two checks stop the test before steps[0] is read, so a line that fails to parse is
        // reported instead of indexing an empty list.
        ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_TRUE(script.steps[0].action == step);
    }
}

TEST(WindowRecord, IdleFramesAndSteadyDragsBecomeRunsAndAClickSaysItsRow) {
    std::ostringstream out;
    Recorder recorder(out);
    // A frame reaches the recorder as its input steps closed by Frames{1}. The list is taken by
    // value so that the closing step can be added to it.
    auto frame = [&](std::vector<Action> steps) {
        steps.push_back(sandbox::Frames{1});
        recorder.Played(steps);
    };
    // Three idle frames in a row add up to the single line "frames 3".
    for (int i = 0; i < 3; ++i) frame({});
    // Four equal moves make "drag 5 0 4". The move of 6 that follows differs, so it starts a run
    // of its own, "drag 6 0 1".
    for (int i = 0; i < 4; ++i) frame({sandbox::Mouse{5, 0}});
    frame({sandbox::Mouse{6, 0}});
    editor::hud::ScreenPoint spawn = editor::hud::AimAtRow(editor::kRowSpawn);
    frame({sandbox::Cursor{spawn.x, spawn.y},
           sandbox::KeyStep{sandbox::KeyStep::Action::Tap, editor::keys::kLeftButton}});
    // The click's own frame and this idle one fold together, giving the "frames 2" after the tap.
    frame({});
    // The mouse move is written last, after the press and the wheel, because a drag line also
    // plays the frame that ends the step list.
    frame({sandbox::KeyStep{sandbox::KeyStep::Action::Down, editor::keys::kRightButton},
           sandbox::Wheel{120}, sandbox::Mouse{0, 9}});
    // No more frames come after this, so a last run that could still have grown is in the text
    // compared below.
    recorder.Finish();

    std::string expected = "frames 3\ndrag 5 0 4\ndrag 6 0 1\n" +
                           sandbox::FormatStep(sandbox::Cursor{spawn.x, spawn.y}) +
                           "\ntap LBUTTON    # on SPAWN\nframes 2\ndown RBUTTON\nwheel 120\n"
                           "drag 0 9 1\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_TRUE(sandbox::ParsePlayScript(out.str()).errors.empty());
}

// A person's hands, frame by frame, as SDL would report them in a 1280 by 720 window.
class Hands {
public:
    Hands(HandSession& session) : session_(session) {}

    // The device state carries over from frame to frame, so a key or button stays held until it is
    // let go here.
    void Frame() { session_.Frame(devices_.State()); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // A press changes the held state and also sends an event, while a release only changes the
    // state.
    void Key(SDL_Scancode key, bool down) {
        devices_.keyboard[key] = down ? 1 : 0;
        if (down) Event(SDL_KEYDOWN, [&](SDL_Event& e) { e.key.keysym.scancode = key; });
    }
    void Button(Uint8 button, bool down) {
        if (down) {
            // SDL_BUTTON turns a button's number into its mask bit: the right button, 3, becomes 1
            // << 2 = 4.
            devices_.buttons |= SDL_BUTTON(button);
            Event(SDL_MOUSEBUTTONDOWN, [&](SDL_Event& e) { e.button.button = button; });
        } else {
            devices_.buttons &= ~SDL_BUTTON(button);
        }
    }
    // The absolute position and the relative event change together, so both describe the same
    // movement.
    void MoveBy(int dx, int dy) {
        devices_.x += dx;
        devices_.y += dy;
        Event(SDL_MOUSEMOTION, [&](SDL_Event& e) {
            e.motion.xrel = dx;
            e.motion.yrel = dy;
        });
    }
    void MoveTo(int x, int y) { MoveBy(x - devices_.x, y - devices_.y); }
    void Wheel(int notches) {
        Event(SDL_MOUSEWHEEL, [&](SDL_Event& e) { e.wheel.y = notches; });
    }
    // A click on a menu row, pressed and let go before the frame.
    void Click(int row) {
        editor::hud::ScreenPoint at = editor::hud::AimAtRow(row);
        MoveTo(static_cast<int>(at.x * 1280), static_cast<int>(at.y * 720));
        // Both calls come before the frame, so the state handed over shows no button held and only
        // the press event tells of the click.
        Button(SDL_BUTTON_LEFT, true);
        Button(SDL_BUTTON_LEFT, false);
        Frame();
    }

private:
    template <typename Fill>
    void Event(Uint32 type, Fill fill) {
        SDL_Event event{};
        event.type = type;
        fill(event);
        session_.input().OnEvent(event);
    }

    HandSession& session_;
    window_test::Devices devices_;
};

TEST(WindowRecord, ASessionPlayedBackGivesTheSameTraceAsTheSessionItself) {
    TempDir dir;
    fs::path record = dir.path / "session.play";
    sandbox::SandboxOptions options;
    options.outDir = dir.path / "by-hand";
    options.plugin = TESSAL_PLUGIN_FILE;
    options.session = [&](host::SimHost& host, sandbox::Player& player) {
        // The file belongs to this callback and is closed when it returns, before the test reads
        // the record back.
        std::ofstream file(record);
        Recorder recorder(file, host.input.cursorX, host.input.cursorY);
        HandSession session(host, player, &recorder);
        // A failed assertion here leaves only the callback, not the whole test.
        ASSERT_FALSE(session.Start());
        Hands hands(session);
        hands.Key(SDL_SCANCODE_F12, true);
        hands.Frame();
        hands.Key(SDL_SCANCODE_F12, false);
        hands.Frames(5);  // the cursor's texture streams in
        hands.Click(editor::kRowSpawn);
        hands.Click(editor::kRowClone);
        // Move the clone: hold the left button over the ground and drag.
        hands.MoveTo(400, 420);
        hands.Button(SDL_BUTTON_LEFT, true);
        hands.Frame();
        // Six moves take the mouse from (400, 420) to (580, 396).
        for (int i = 0; i < 6; ++i) {
            hands.MoveBy(30, -4);
            hands.Frame();
        }
        hands.Button(SDL_BUTTON_LEFT, false);
        // Turn it: CTRL, then a drag; SNAP steps it.
        hands.Key(SDL_SCANCODE_LCTRL, true);
        hands.Frame();
        hands.Button(SDL_BUTTON_LEFT, true);
        for (int i = 0; i < 12; ++i) {
            hands.MoveBy(20, 3);
            hands.Frame();
        }
        hands.Button(SDL_BUTTON_LEFT, false);
        hands.Key(SDL_SCANCODE_LCTRL, false);
        hands.Frame();
        // Orbit and zoom out with the right button held, pan with W.
        hands.Button(SDL_BUTTON_RIGHT, true);
        // The move and the wheel both fall into the first of the two frames; the second has the
        // button held with nothing new.
        hands.MoveBy(50, 10);
        hands.Wheel(2);
        hands.Frames(2);
        hands.Button(SDL_BUTTON_RIGHT, false);
        hands.Key(SDL_SCANCODE_W, true);
        hands.Frames(4);
        hands.Key(SDL_SCANCODE_W, false);
        hands.Click(editor::kRowSave);
        hands.Frames(2);
        hands.Key(SDL_SCANCODE_F12, true);
        hands.Frame();
        hands.Key(SDL_SCANCODE_F12, false);
        hands.Frame();
        recorder.Finish();
    };
    sandbox::SandboxRun byHand = sandbox::RunSandbox(options);
    ASSERT_TRUE(byHand.errors.empty()) << byHand.errors.front();
    std::string trace = ReadFile(byHand.trace);
    // The session did what a person does: spawned, cloned, moved, turned, orbited, saved.
    for (const char* native : {"\"CREATE_OBJECT\"", "\"SET_OBJECT_QUATERNION\"",
                               "\"SET_CAM_ATTACH_OFFSET\"", "\"SET_PLAYER_CONTROL\""}) {
        // Without these checks, two sessions that did nothing would also give equal traces below.
        EXPECT_NE(trace.find(native), std::string::npos) << native;
    }
    // A real file must have been saved, or the last comparison would say nothing about its
    // content.
    EXPECT_EQ(byHand.saveFileKind, sandbox::SaveFileContent::Kind::File);

    PluginPlay replay;
    // The record is played as an ordinary script, with no Hands or HandSession involved.
    sandbox::SandboxRun& played = replay.Run(ReadFile(record));
    EXPECT_EQ(ReadFile(played.trace), trace) << "the record:\n" << ReadFile(record);
    EXPECT_EQ(ReadFile(played.saveFile), ReadFile(byHand.saveFile));
}

}  // namespace
