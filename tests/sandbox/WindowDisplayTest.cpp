// The window without a display: SDL would fall back to a video driver that shows nothing, so the
// sandbox refuses, says why and exits with 1, unless the user asked for that driver.
#include <gtest/gtest.h>

#include "tests/sandbox/WindowProcess.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/window/Window.h"

namespace {

using sandbox::window::RefuseVideoDriver;

TEST(WindowDisplay, OnlyADriverThatShowsNothingAndWasNotAskedForIsRefused) {
    struct Case {
        const char* driver;
        const char* requested;  // SDL_VIDEODRIVER; null: unset
        bool refused;
    } cases[] = {
        {"x11", nullptr, false},
        {"wayland", nullptr, false},
        {"KMSDRM", nullptr, false},
        {"offscreen", nullptr, true},
        {"dummy", nullptr, true},
        {"offscreen", "x11", true},  // asked for a display, fell back
        {"offscreen", "offscreen", false},
        {"dummy", "x11,dummy", false},
        {"dummy", "DUMMY", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " / " + (c.requested ? c.requested : "(unset)"));
        std::optional<std::string> refusal = RefuseVideoDriver(c.driver, c.requested);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_NE(refusal->find(c.driver), std::string::npos) << *refusal;
            EXPECT_NE(refusal->find("SDL_VIDEODRIVER"), std::string::npos) << *refusal;
        }
    }
}

TEST(WindowDisplay, WithoutADisplayTheWindowExitsWithOneAndSaysWhy) {
    TempDir dir;
    window_test::Result result = window_test::RunToEnd(
        {TESSAL_SANDBOX_FILE, "--window", "-o", (dir.path / "out").string()},
        // Without XDG_RUNTIME_DIR the video system's probe for a display complains of it.
        window_test::Environment(
            {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
            {"ASAN_OPTIONS=detect_leaks=0"}),
        dir.path);
    EXPECT_EQ(result.code, 1) << result.err;
    // The one clear message, and nothing of the probe's before it.
    EXPECT_EQ(result.err.rfind("sandbox: --window: there is no display", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    // Refused before anything played: no trace of a play that nobody could see.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out" / "trace.jsonl"));
}

}  // namespace
