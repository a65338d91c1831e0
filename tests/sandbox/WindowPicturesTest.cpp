// Pictures of a play without a display: --frames saves every Nth frame as the script and the
// session play, --shot the last one, as PNG files a viewer opens; a folder that cannot be made
// is said once and the play goes on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>
#include <sstream>

#include "editor/ObjectTable.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/Renderer.h"

#include "tests/sandbox/WindowProcess.h"
#include "tests/sandbox/WindowTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using sandbox::window::PictureOptions;
using sandbox::window::Pictures;

constexpr int kWidth = 320, kHeight = 180;
const std::string kPlay = std::string(kEditorOn) + "click SPAWN\nframes 5\n";

// The frame of the trace's last call: the last frame the editor ran in.
uint64_t LastFrame(const fs::path& trace) {
    std::istringstream lines(ReadFile(trace));
    uint64_t last = 0;
    for (std::string line; std::getline(lines, line);) {
        last = nlohmann::json::parse(line)["frame"].get<uint64_t>();
    }
    return last;
}

TEST(WindowPictures, FramesAreSavedEveryNthFrameAndTheShotIsTheLastFrame) {
    for (int every : {1, 4}) {
        SCOPED_TRACE("every " + std::to_string(every));
        PluginPlay play;
        PictureOptions options;
        options.framesDir = play.dir.path / "frames";
        options.shot = play.dir.path / "last.png";
        options.every = every;
        options.width = kWidth;
        options.height = kHeight;
        Pictures pictures(options);
        sandbox::SandboxRun& run = play.Run(kPlay, {}, {&pictures});
        EXPECT_TRUE(pictures.errors.empty()) << pictures.errors.front();

        uint64_t last = LastFrame(run.trace);
        std::vector<fs::path> expected;
        for (uint64_t frame = every; frame <= last; frame += every) {
            expected.push_back(options.framesDir / Pictures::FrameFileName(frame));
        }
        expected.push_back(options.shot);
        EXPECT_EQ(pictures.written, expected);
        EXPECT_TRUE(pictures.shotWritten());
        for (const fs::path& file : expected) {
            std::optional<Picture> png = LoadPicture(file);
            ASSERT_TRUE(png) << file << ": " << IMG_GetError();
            EXPECT_EQ(png->width, kWidth);
            EXPECT_EQ(png->height, kHeight);
        }
        if (every == 1) {
            // The shot is the last frame's picture.
            EXPECT_TRUE(LoadPicture(options.shot) ==
                        LoadPicture(options.framesDir / Pictures::FrameFileName(last)))
                << "the shot differs from the last frame's picture";
        }
    }
}

TEST(WindowPictures, TheSessionsFramesArePicturedLikeTheScripts) {
    PluginPlay play;
    PictureOptions options;
    options.framesDir = play.dir.path / "frames";
    options.width = kWidth;
    options.height = kHeight;
    Pictures pictures(options);
    uint64_t scriptEnd = 0, sessionEnd = 0;
    play.Run(kPlay,
             [&](host::SimHost& host, sandbox::Player& player) {
                 scriptEnd = host.frame();
                 PlaySteps(player, "frames 3\n");
                 sessionEnd = host.frame();
             },
             {&pictures});
    ASSERT_EQ(sessionEnd, scriptEnd + 3);
    for (uint64_t frame = scriptEnd + 1; frame <= sessionEnd; ++frame) {
        EXPECT_TRUE(fs::exists(options.framesDir / Pictures::FrameFileName(frame))) << frame;
    }
}

TEST(WindowPictures, AFolderThatCannotBeMadeIsSaidOnceAndThePlayGoesOn) {
    PluginPlay play;
    fs::path blocker = play.dir.path / "a-file";
    std::ofstream(blocker) << "not a folder";
    PictureOptions options;
    options.framesDir = blocker / "frames";
    options.shot = play.dir.path / "last.png";
    options.width = kWidth;
    options.height = kHeight;
    Pictures pictures(options);
    sandbox::SandboxRun& run = play.Run(kPlay, {}, {&pictures});
    ASSERT_EQ(pictures.errors.size(), 1u);
    EXPECT_NE(pictures.errors[0].find(options.framesDir.string()), std::string::npos)
        << pictures.errors[0];
    EXPECT_TRUE(run.played);
    EXPECT_GT(run.calls, 0u);
    EXPECT_TRUE(pictures.shotWritten()) << "the shot does not need the folder";
    EXPECT_EQ(ReadFile(blocker), "not a folder");
}

// The command plays in its output folder, yet the pictures land where they were named from.
TEST(WindowPictures, TheCommandPutsItsPicturesWhereItWasToldRelativeToWhereItRuns) {
    TempDir dir;
    std::ofstream(dir.path / "short.play") << kPlay;
    Result result = RunToEnd({TESSAL_SANDBOX_FILE, "short.play", "-o", "out", "--shot",
                              "shots/last.png", "--frames", "frames", "--every", "2"},
                             Environment({}, {"ASAN_OPTIONS=detect_leaks=0"}), dir.path);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir.path / "shots" / "last.png")) << result.out;
    EXPECT_TRUE(fs::exists(dir.path / "frames" / Pictures::FrameFileName(2))) << result.out;
    EXPECT_FALSE(fs::exists(dir.path / "out" / "frames"));
    EXPECT_NE(result.out.find("the last frame"), std::string::npos) << result.out;
}

// The frames scripts/demo pictures (--pick), in order.
std::vector<uint64_t> DemoPicks() {
    std::smatch found;
    std::string script = ReadFile(TESSAL_DEMO_SCRIPT);
    if (!std::regex_search(script, found, std::regex("--pick ([0-9,]+)"))) return {};
    std::vector<uint64_t> frames;
    std::istringstream list(found[1].str());
    for (std::string frame; std::getline(list, frame, ',');) frames.push_back(std::stoull(frame));
    return frames;
}

// What the demo's picture of a frame shows: the placed props, whether each stands in the open
// view (not under the menu column, the map, its legend or the status band), the prop edited,
// and the picture itself.
struct DemoFrame {
    uint64_t frame = 0;
    std::vector<host::Prop> placed;
    bool allInView = true;
    host::Prop edited;
    Picture picture;
};

class DemoWatch : public sandbox::FrameObserver {
public:
    explicit DemoWatch(std::vector<uint64_t> frames) : frames_(std::move(frames)) {}

    void AfterFrame(const host::SimHost& host) override {
        edited_.Update(host.natives.calls, host.world);
        if (std::find(frames_.begin(), frames_.end(), host.frame()) == frames_.end()) return;
        constexpr int kW = 1280, kH = 720;
        DemoFrame seen;
        seen.frame = host.frame();
        sandbox::window::Projection view = sandbox::window::Renderer::ViewOf(host.world, kW, kH);
        sandbox::window::InsetLayout inset = sandbox::window::InsetLayoutFor(kW, kH);
        auto inside = [](SDL_FPoint p, const SDL_Rect& r) {
            return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
        };
        for (const host::Prop* prop : host.world.PlacedProps()) {
            seen.placed.push_back(*prop);
            if (prop->handle == edited_.Handle()) seen.edited = *prop;
            float height = sandbox::window::LookOf(prop->model).height;
            std::optional<SDL_FPoint> at =
                view.Project(prop->position + host::Vec3{0, 0, height / 2});
            bool open = at && inside(*at, {0, 0, int(kW * 0.9f), inset.map.y + inset.map.h}) &&
                        !inside(*at, inset.map) && !inside(*at, inset.legend);
            seen.allInView = seen.allInView && open;
        }
        seen.picture = Draw(host, kW, kH, true);
        frames.push_back(std::move(seen));
    }

    std::vector<DemoFrame> frames;

private:
    std::vector<uint64_t> frames_;
    sandbox::window::EditedPropTracker edited_;
};

double Apart(const host::Prop& a, const host::Prop& b) {
    return std::hypot(a.position.x - b.position.x, a.position.y - b.position.y);
}

// scripts/demo saves a picture of each step of the demo; each must show it, and no two alike.
TEST(WindowPictures, EachOfTheDemosPicturesShowsItsStep) {
    std::vector<uint64_t> picks = DemoPicks();
    ASSERT_EQ(picks.size(), 5u) << "the spawn, the move, the turn, the delete and the load";
    DemoWatch watch(picks);
    PluginPlay play;
    play.Run(ReadFile(TESSAL_DEMO_PLAY), {}, {&watch});
    ASSERT_EQ(watch.frames.size(), picks.size());
    const std::vector<DemoFrame>& f = watch.frames;
    for (const DemoFrame& frame : f) {
        SCOPED_TRACE("frame " + std::to_string(frame.frame));
        EXPECT_TRUE(frame.allInView) << "a prop is off screen or hidden";
        EXPECT_NE(frame.edited.handle, 0) << "nothing marked as edited";
    }
    const double turned = std::sin(std::numbers::pi / 8);
    // The spawn: one prop.
    EXPECT_EQ(f[0].placed.size(), 1u);
    // The clone moved 8 units off the first, not turned yet.
    ASSERT_EQ(f[1].placed.size(), 2u);
    EXPECT_NEAR(Apart(f[1].placed[0], f[1].placed[1]), 8.0, 1e-3);
    EXPECT_NEAR(f[1].edited.quaternion[2], 0.0, 1e-6);
    // The clone turned by 45 degrees where it stood.
    ASSERT_EQ(f[2].placed.size(), 2u);
    EXPECT_NEAR(f[2].edited.quaternion[2], turned, 1e-5);
    // After the delete: three props, the one of model 2 before the deleted one edited.
    ASSERT_EQ(f[3].placed.size(), 3u);
    EXPECT_EQ(f[3].edited.model, editor::kModelCatalogue[2]);
    // After the load: the three built again over those CLEAR let go.
    ASSERT_EQ(f[4].placed.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Apart(f[4].placed[i], f[4].placed[i + 3]), 0.0, 1e-6);
    // Above the map, where the status line's frame number does not differ.
    int rows = sandbox::window::InsetLayoutFor(1280, 720).map.y;
    auto above = [&](const Picture& picture) {
        Picture top = picture;
        top.height = rows;
        top.pixels.resize(static_cast<size_t>(rows) * top.width);
        return top;
    };
    for (size_t i = 1; i < f.size(); ++i) {
        EXPECT_FALSE(above(f[i].picture) == above(f[i - 1].picture))
            << "frames " << f[i - 1].frame << " and " << f[i].frame << " look the same";
    }
}

}  // namespace
