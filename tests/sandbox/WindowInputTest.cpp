// The window's keyboard and mouse as the host's input: the editor's keys by virtual-key code,
// the press bit once per press, quick clicks, the cursor in screen units, motion, and a wheel
// notch worth what a game's is; and the status line saying what the wheel does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "editor/KeyCodes.h"
#include "host/SimHost.h"
#include "tests/sandbox/WindowTestSupport.h"
#include "tools/sandbox/InProcessPluginHost.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/window/InputMap.h"
#include "tools/sandbox/window/Status.h"

namespace {

using sandbox::window::DeviceState;
using sandbox::window::InputMap;
using sandbox::window::kWheelCountsPerNotch;
using window_test::Devices;

constexpr int16_t kDownAndPressed = static_cast<int16_t>(0x8001);
constexpr int16_t kDown = static_cast<int16_t>(0x8000);
constexpr int16_t kPressedOnly = 0x0001;

SDL_Event KeyDown(SDL_Scancode scancode, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event ButtonDown(Uint8 button) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    return event;
}

SDL_Event Motion(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

SDL_Event WheelBy(int amount) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = amount;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// A smooth wheel's event: parts of a notch.
SDL_Event SmoothWheelBy(float notches, bool flipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseY = notches;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// The host's input after the window hands it a frame's steps, as the window plays them.
class Host {
public:
    void Apply(InputMap& map, const DeviceState& devices) {
        std::vector<sandbox::Step> steps;
        for (sandbox::Action& action : map.Take(devices, sim.input)) {
            steps.push_back({0, std::move(action)});
        }
        std::optional<sandbox::ScriptError> failure = player.Play(steps);
        EXPECT_FALSE(failure);
    }
    host::Input& input() { return sim.input; }

    host::SimHost sim;
    sandbox::InProcessPluginHost plugin{sim};
    sandbox::PlayRecord record{sim, {}};
    sandbox::Player player{plugin, record, {}};
};

// Every key the editor polls, and where it comes from.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;  // SDL_SCANCODE_UNKNOWN for a mouse button
    Uint8 button;
    int virtualKey;
};
constexpr KeyCase kKeyCases[] = {
    {"F12", SDL_SCANCODE_F12, 0, 0x7B},
    {"left button", SDL_SCANCODE_UNKNOWN, SDL_BUTTON_LEFT, 0x01},
    {"right button", SDL_SCANCODE_UNKNOWN, SDL_BUTTON_RIGHT, 0x02},
    {"left shift", SDL_SCANCODE_LSHIFT, 0, 0x10},
    {"right shift", SDL_SCANCODE_RSHIFT, 0, 0x10},
    {"left ctrl", SDL_SCANCODE_LCTRL, 0, 0x11},
    {"right ctrl", SDL_SCANCODE_RCTRL, 0, 0x11},
    {"W", SDL_SCANCODE_W, 0, 0x57},
    {"A", SDL_SCANCODE_A, 0, 0x41},
    {"S", SDL_SCANCODE_S, 0, 0x53},
    {"D", SDL_SCANCODE_D, 0, 0x44},
};
constexpr int kPolledKeys[] = {0x7B, 0x01, 0x02, 0x10, 0x11, 0x57, 0x41, 0x53, 0x44};

TEST(WindowInput, EachDeviceKeyReachesItsVirtualKeyAndNoOther) {
    for (const KeyCase& key : kKeyCases) {
        SCOPED_TRACE(key.name);
        Host host;
        host::Input& input = host.input();
        InputMap map;
        Devices devices;
        if (key.button) {
            devices.buttons = SDL_BUTTON(key.button);
            map.OnEvent(ButtonDown(key.button));
        } else {
            devices.keyboard[key.scancode] = 1;
            map.OnEvent(KeyDown(key.scancode));
        }
        host.Apply(map, devices.State());
        for (int polled : kPolledKeys) {
            EXPECT_EQ(input.PollKey(polled), polled == key.virtualKey ? kDownAndPressed : 0)
                << "virtual key 0x" << std::hex << polled;
        }
    }
}

TEST(WindowInput, AHeldKeyIsPressedOnceAndAQuickClickStillCounts) {
    Host host;
    host::Input& input = host.input();
    InputMap map;
    Devices devices;

    // F12 goes down and is held over two frames; SDL's key repeat is no new press.
    devices.keyboard[SDL_SCANCODE_F12] = 1;
    map.OnEvent(KeyDown(SDL_SCANCODE_F12));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x7B), kDownAndPressed);
    map.OnEvent(KeyDown(SDL_SCANCODE_F12, /*repeat=*/true));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x7B), kDown);

    // Released, then pressed and released again between two frames.
    devices.keyboard[SDL_SCANCODE_F12] = 0;
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x7B), 0);
    map.OnEvent(KeyDown(SDL_SCANCODE_F12));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x7B), kPressedOnly);
    EXPECT_FALSE(input.IsKeyDown(0x7B));

    // A click that is over before the frame: the menu's click test sees it.
    map.OnEvent(ButtonDown(SDL_BUTTON_LEFT));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x01), kPressedOnly);

    // Held, let go and pressed again within one frame: a new press of a key still down.
    devices.buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
    map.OnEvent(ButtonDown(SDL_BUTTON_LEFT));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x01), kDownAndPressed);
    map.OnEvent(ButtonDown(SDL_BUTTON_LEFT));
    host.Apply(map, devices.State());
    EXPECT_EQ(input.PollKey(0x01), kDownAndPressed);
}

TEST(WindowInput, CursorIsInScreenUnitsAndMotionAndWheelLastOneFrame) {
    Host host;
    host::Input& input = host.input();
    InputMap map;
    Devices devices;
    devices.x = 320;
    devices.y = 540;
    map.OnEvent(Motion(3, -2));
    map.OnEvent(Motion(4, -1));
    map.OnEvent(WheelBy(1));
    map.OnEvent(WheelBy(1));
    host.Apply(map, devices.State());
    EXPECT_FLOAT_EQ(input.cursorX, 0.25f);
    EXPECT_FLOAT_EQ(input.cursorY, 0.75f);
    EXPECT_EQ(input.mouseDx, 7);
    EXPECT_EQ(input.mouseDy, -3);
    EXPECT_EQ(input.wheel, 2 * kWheelCountsPerNotch);

    // The frame uses them up; the next one brings none of its own. A cursor outside the window
    // stays on the screen's edge.
    host.sim.RunFrame();
    devices.x = -40;
    devices.y = 900;
    host.Apply(map, devices.State());
    EXPECT_EQ(input.mouseDx, 0);
    EXPECT_EQ(input.mouseDy, 0);
    EXPECT_EQ(input.wheel, 0);
    EXPECT_FLOAT_EQ(input.cursorX, 0.0f);
    EXPECT_FLOAT_EQ(input.cursorY, 1.0f);
}

// A game on Windows is handed 120 counts a notch; the editor zooms 1.0 per 125 counts.
TEST(WindowInput, AWheelNotchGivesTheEditorWhatAGamesNotchGivesIt) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;  // per frame, one frame each
        std::vector<int32_t> counts;    // what the host reads in each of those frames
    } cases[] = {
        {"a notch forward", {WheelBy(1)}, {120}},
        {"a notch back", {WheelBy(-1)}, {-120}},
        {"a smooth wheel's quarter notches",
         {SmoothWheelBy(0.25f), SmoothWheelBy(0.25f)},
         {30, 30}},
        {"natural scrolling turns it round", {SmoothWheelBy(1.0f, /*flipped=*/true)}, {-120}},
        // 0.6 of a count waits for the next frame rather than being lost.
        {"less than a count a frame", {SmoothWheelBy(0.005f), SmoothWheelBy(0.005f)}, {0, 1}},
    };
    EXPECT_EQ(kWheelCountsPerNotch, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        InputMap map;
        Devices devices;
        for (size_t frame = 0; frame < c.events.size(); ++frame) {
            map.OnEvent(c.events[frame]);
            host.Apply(map, devices.State());
            EXPECT_EQ(host.input().wheel, c.counts[frame]) << "frame " << frame;
            host.sim.RunFrame();
        }
    }
}

TEST(WindowInput, TheStatusLineSaysWhatTheWheelDoesNow) {
    host::Input input;
    std::string idle = sandbox::window::ControlsStatus(input, true);
    EXPECT_NE(idle.find("zooms while the right button is held"), std::string::npos) << idle;
    input.SetKey(editor::keys::kRightButton, true);
    std::string orbiting = sandbox::window::ControlsStatus(input, true);
    EXPECT_NE(orbiting.find("zoom now"), std::string::npos) << orbiting;
    EXPECT_NE(orbiting.find("120"), std::string::npos) << orbiting;
    // The left button held as well goes to the prop: the wheel does nothing then.
    input.SetKey(editor::keys::kLeftButton, true);
    EXPECT_EQ(sandbox::window::ControlsStatus(input, true), idle);
}

}  // namespace
