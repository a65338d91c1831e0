#pragma once
// What the window's tests share: a play through the real native plug-in with a session of the
// test's own, pictures of the host drawn by the window's renderer, and measures of what a player
// would notice in them (where a colour shows, how far it turned).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/SimHost.h"
#include "tests/sandbox/WindowTestFiles.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/FollowedCalls.h"
#include "tools/sandbox/window/InputMap.h"
#include "tools/sandbox/window/Pictures.h"

namespace window_test {

// The editor switched on with its menu up, as every scene test starts.
inline constexpr const char* kEditorOn = R"(state 1
wait attached
tap F12
frame
wait texture
)";

// The devices as SDL would report them in a 1280 by 720 window, built up by hand.
struct Devices {
    std::array<Uint8, SDL_NUM_SCANCODES> keyboard{};
    Uint32 buttons = 0;
    int x = 640, y = 360;

    sandbox::window::DeviceState State() const {
        sandbox::window::DeviceState state;
        state.keyboard = keyboard.data();
        state.keyboardSize = static_cast<int>(keyboard.size());
        state.mouseButtons = buttons;
        state.mouseX = x;
        state.mouseY = y;
        state.width = 1280;
        state.height = 720;
        return state;
    }
};

// Plays `steps` on the host the session was handed; a step that fails fails the test.
inline void PlaySteps(sandbox::Player& player, const std::string& steps) {
    sandbox::PlayScript script = sandbox::ParsePlayScript(steps);
    ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
    std::optional<sandbox::ScriptError> failure = player.Play(script.steps);
    ASSERT_FALSE(failure) << failure->message;
}

// One run of the real plug-in: `script` plays, then `session` goes on on the same host.
// What the window follows of the calls (the prop being edited, the orbit distance) is in
// `followed`, from the first frame on.
struct PluginPlay {
    TempDir dir;
    sandbox::SandboxRun run;
    sandbox::window::FollowedCalls followed;

    sandbox::SandboxRun& Run(const std::string& script,
                             std::function<void(host::SimHost&, sandbox::Player&)> session = {},
                             std::vector<sandbox::FrameObserver*> observers = {}) {
        std::filesystem::path file = dir.path / "test.play";
        std::ofstream(file) << script;
        sandbox::SandboxOptions options;
        options.script = file;
        options.outDir = dir.path / "out";
        options.plugin = TESSAL_PLUGIN_FILE;
        options.session = std::move(session);
        options.observers = std::move(observers);
        options.observers.insert(options.observers.begin(), &followed);
        run = sandbox::RunSandbox(options);
        EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        return run;
    }
};

// A picture kept after its canvas is gone.
struct Picture {
    int width = 0, height = 0;
    std::vector<SDL_Color> pixels;

    SDL_Color At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    bool operator==(const Picture& other) const {
        auto same = [](SDL_Color a, SDL_Color b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        };
        return width == other.width && height == other.height &&
               std::equal(pixels.begin(), pixels.end(), other.pixels.begin(), other.pixels.end(),
                          same);
    }
};

// A PNG file as a picture; none when it cannot be read (IMG_GetError says why).
inline std::optional<Picture> LoadPicture(const std::filesystem::path& file) {
    using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    Surface loaded(IMG_Load(file.c_str()), SDL_FreeSurface);
    if (!loaded) return std::nullopt;
    Surface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0),
                 SDL_FreeSurface);
    if (!rgba) return std::nullopt;
    Picture picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    for (int y = 0; y < picture.height; ++y) {
        auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
        }
    }
    return picture;
}

inline Picture Snapshot(const sandbox::window::Canvas& canvas) {
    Picture picture;
    picture.width = canvas.surface()->w;
    picture.height = canvas.surface()->h;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(canvas.At(x, y));
    }
    return picture;
}

// A world as the window would show it after these calls, with the prop being edited marked.
inline Picture Draw(const host::World& world, const std::vector<host::NativeCallRecord>& calls,
                    int width, int height, bool map = false, std::vector<std::string> status = {}) {
    sandbox::window::Canvas canvas(width, height);
    EXPECT_TRUE(canvas.works()) << SDL_GetError();
    sandbox::window::EditedPropTracker edited;
    edited.Update(calls, world);
    sandbox::window::Overlay overlay;
    overlay.editedProp = edited.Handle();
    overlay.map = map;
    overlay.status = std::move(status);
    canvas.Draw(world, overlay);
    return Snapshot(canvas);
}

inline Picture Draw(const host::SimHost& host, int width, int height, bool map = false) {
    return Draw(host.world, host.natives.calls, width, height, map);
}

// The world as the window shows it, with the prop that the run's calls show being edited marked.
inline Picture Draw(const host::SimHost& host, const sandbox::window::FollowedCalls& followed,
                    int width, int height) {
    sandbox::window::Canvas canvas(width, height);
    EXPECT_TRUE(canvas.works()) << SDL_GetError();
    sandbox::window::Overlay overlay;
    overlay.editedProp = followed.edited.Handle();
    canvas.Draw(host.world, overlay);
    return Snapshot(canvas);
}

// Where the pixels that pass a test lie within an area: how many, their middle, and the
// direction of their longest extent (in degrees, screen y down, in (-90, 90]).
struct Blob {
    int count = 0;
    double x = 0, y = 0;
    double angle = 0;
};

inline Blob Find(const Picture& picture, const SDL_Rect& area,
                 const std::function<bool(SDL_Color)>& test) {
    Blob blob;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = std::max(0, area.y); y < std::min(picture.height, area.y + area.h); ++y) {
        for (int x = std::max(0, area.x); x < std::min(picture.width, area.x + area.w); ++x) {
            if (!test(picture.At(x, y))) continue;
            ++blob.count;
            sx += x;
            sy += y;
            sxx += double(x) * x;
            syy += double(y) * y;
            sxy += double(x) * y;
        }
    }
    if (blob.count == 0) return blob;
    blob.x = sx / blob.count;
    blob.y = sy / blob.count;
    double mxx = sxx / blob.count - blob.x * blob.x, myy = syy / blob.count - blob.y * blob.y;
    double mxy = sxy / blob.count - blob.x * blob.y;
    blob.angle = 0.5 * std::atan2(2 * mxy, mxx - myy) * 180.0 / M_PI;
    return blob;
}

// The red of model 0 in any shade the light gives it.
inline bool ModelZeroRed(SDL_Color c) { return c.r > 90 && c.r > 1.8 * c.g && c.r > 1.8 * c.b; }
inline bool MarkWhite(SDL_Color c) { return c.r > 245 && c.g > 245 && c.b > 245; }

// The difference of two directions in degrees, folded into [0, 180].
inline double Turn(double from, double to) {
    double d = std::fmod(std::fabs(to - from), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The difference of two axes (directions without a sense), folded into [0, 90].
inline double AxisTurn(double from, double to) {
    double d = std::fmod(std::fabs(to - from), 180.0);
    return d > 90.0 ? 180.0 - d : d;
}

// The newest placed prop in the world; null when there is none.
inline const host::Prop* NewestPlaced(const host::World& world) {
    const host::Prop* newest = nullptr;
    for (const auto& [handle, prop] : world.props) {
        if (host::IsPlacedProp(prop)) newest = &prop;
    }
    return newest;
}

}  // namespace window_test
