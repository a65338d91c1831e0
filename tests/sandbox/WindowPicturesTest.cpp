// Pictures of a play without a display: --frames saves every Nth frame as the script and the
// session play, --shot the last one, as PNG files a viewer opens; a folder that cannot be made
// is said once and the play goes on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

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

}  // namespace
