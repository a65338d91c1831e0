// The window on a real (virtual) display: started under Xvfb, it takes F12 and a click on SPAWN
// from xdotool, its screenshot shows the camera's view with the new prop, the menu and the
// cursor, and the session it recorded plays back to the same trace.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <thread>

#include "editor/Menu.h"
#include "tests/sandbox/WindowProcess.h"
#include "tests/sandbox/WindowTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using std::chrono::seconds;

constexpr int kWidth = 1280, kHeight = 720;  // the window's size, as it opens
// Generous: only a hang runs into them.
constexpr seconds kStartLimit{60};
constexpr seconds kStepLimit{30};

// A virtual display of its own, on the first free display number.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& folder) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        server_ = std::make_unique<Process>(
            // Without -noreset the server resets whenever its last client leaves, as each of
            // xdotool's calls does, and a client that connects during a reset is turned away.
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24",
                                     "-nolisten", "tcp", "-noreset"},
            Environment({}), folder / "xvfb.out", folder / "xvfb.err", 3, pipe[1]);
        ::close(pipe[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{pipe[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char c;
            if (::read(pipe[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        ::close(pipe[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    // Ends the server: its clients' connections break.
    void Stop() {
        if (server_) server_->Stop();
    }
    const std::string& name() const { return name_; }  // empty: it did not start

private:
    std::unique_ptr<Process> server_;
    std::string name_;
};

class Typist {
public:
    Typist(const std::string& display, const fs::path& folder)
        : environment_(Environment({}, {"DISPLAY=" + display})), folder_(folder) {}

    Result Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return RunToEnd(arguments, environment_, folder_, kStepLimit);
    }
    // The id of the window whose title matches, once one does; nothing once `owner` has ended
    // or the limit has passed.
    std::string WaitForWindow(const std::string& title, Process& owner, seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline && !owner.Ended()) {
            Result found = Run({"search", "--name", title});
            if (found.code == 0 && !found.out.empty())
                return found.out.substr(0, found.out.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // The titles of the display's named windows, one a line, for a failure's message.
    std::string Titles() {
        std::string titles;
        Result found = Run({"search", "--name", "."});
        for (size_t at = 0; at < found.out.size();) {
            size_t end = found.out.find('\n', at);
            if (end == std::string::npos) end = found.out.size();
            titles += Run({"getwindowname", found.out.substr(at, end - at)}).out;
            at = end + 1;
        }
        return titles;
    }

private:
    std::vector<std::string> environment_;
    fs::path folder_;
};

// What the window's process gets from the test: its display, and SDL's software renderer, which
// draws the window without the display's GL driver, whose own threads the sanitizers would
// report on. Without the second setting SDL still loads that driver to back the window's surface.
std::vector<std::string> WindowEnvironment(const std::string& display) {
    return Environment({"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
                       {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software",
                        "SDL_FRAMEBUFFER_ACCELERATION=0", "ASAN_OPTIONS=detect_leaks=0"});
}

// A virtual display of the test's own, with xdotool to type on it.
class WindowOnADisplay : public testing::Test {
protected:
    void SetUp() override {
        if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb; CI has it)";
        ASSERT_TRUE(Installed("xdotool")) << "xdotool is missing: scripts/install-deps installs it";
        display.emplace(dir.path);
        ASSERT_FALSE(display->name().empty()) << ReadFile(dir.path / "xvfb.err");
    }
    TempDir dir;
    std::optional<VirtualDisplay> display;
};

TEST_F(WindowOnADisplay, TakesAKeyAndAClickAndItsScreenshotShowsTheViewTheMenuAndTheCursor) {
    fs::path out = dir.path / "out", shot = dir.path / "shot.png", record = dir.path / "hand.play";
    Process sandbox({TESSAL_SANDBOX_FILE, "--window", "-o", out.string(), "--shot", shot.string(),
                     "--record", record.string()},
                    WindowEnvironment(display->name()), dir.path / "sandbox.out",
                    dir.path / "sandbox.err");
    ASSERT_TRUE(sandbox.started());
    Typist typist(display->name(), dir.path);
    // What the sandbox and the display were doing when an awaited title did not show.
    auto state = [&] {
        std::optional<int> ended = sandbox.Ended();
        return (ended ? "the sandbox ended with " + std::to_string(*ended) : "the sandbox runs") +
               "\nwindows:\n" + typist.Titles() + "out:\n" + ReadFile(dir.path / "sandbox.out") +
               "err:\n" + ReadFile(dir.path / "sandbox.err") + "the display's err:\n" +
               ReadFile(dir.path / "xvfb.err");
    };
    std::string window = typist.WaitForWindow("^Tessal sandbox: editor off", sandbox, kStartLimit);
    ASSERT_FALSE(window.empty()) << state();

    // The pointer into the window, which has the keyboard then; F12 switches the editor on.
    typist.Run({"mousemove", "--window", window, "640", "360"});
    typist.Run({"windowfocus", window});
    typist.Run({"key", "F12"});
    ASSERT_FALSE(typist.WaitForWindow("editor on, menu shown", sandbox, kStepLimit).empty())
        << state();

    // A click on the SPAWN row.
    editor::hud::ScreenPoint spawn = editor::hud::AimAtRow(editor::kRowSpawn);
    int x = static_cast<int>(spawn.x * kWidth), y = static_cast<int>(spawn.y * kHeight);
    typist.Run({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    typist.Run({"click", "1"});
    ASSERT_FALSE(typist.WaitForWindow("editor on, menu shown, 1 prop", sandbox, kStepLimit).empty())
        << state();

    typist.Run({"key", "Escape"});
    std::optional<int> code = sandbox.WaitFor(kStepLimit);
    ASSERT_TRUE(code) << "the window did not close";
    EXPECT_EQ(*code, 0) << ReadFile(dir.path / "sandbox.err");

    // The screenshot: the window's own last frame.
    std::optional<Picture> loaded = LoadPicture(shot);
    ASSERT_TRUE(loaded) << IMG_GetError();
    ASSERT_EQ(loaded->width, kWidth);
    ASSERT_EQ(loaded->height, kHeight);
    const Picture& picture = *loaded;
    // The camera's view: the new prop in the middle of the screen, where the camera looks.
    Blob prop = Find(picture, {kWidth / 4, kHeight / 8, kWidth / 2, kHeight * 3 / 4}, ModelZeroRed);
    EXPECT_GT(prop.count, 2000) << "no prop in the camera's view";
    // The menu: SNAP is on from the start, its row tinted by its highlight left of its label.
    SDL_Color snap =
        picture.At(static_cast<int>(0.91f * kWidth),
                   static_cast<int>(editor::hud::RowCentreY(editor::kRowSnap) * kHeight));
    EXPECT_GT(snap.r, snap.g + 10);
    EXPECT_GT(snap.b, snap.g + 10);
    // The cursor: its tip where the cursor point is, on the SPAWN row.
    int tipX = static_cast<int>((spawn.x + editor::hud::kCursorShiftX) * kWidth);
    int tipY = static_cast<int>((spawn.y + editor::hud::kCursorShiftY) * kHeight);
    Blob cursor = Find(picture, {tipX, tipY, 12, 18}, MarkWhite);
    EXPECT_GT(cursor.count, 20) << "no cursor at its point";

    // The session written down plays back to the same trace.
    PluginPlay replay;
    sandbox::SandboxRun& played = replay.Run(ReadFile(record));
    EXPECT_EQ(ReadFile(played.trace), ReadFile(out / "trace.jsonl")) << ReadFile(record);
}

// Xlib ends a process whose display has gone away from inside the call that found it out; the
// window takes that over: the session ends as closing the window does, every output of the run
// is written and listed, and the record plays the session again.
TEST_F(WindowOnADisplay, ADisplayThatGoesAwayEndsTheRunWithItsOutputsWholeAndListed) {
    fs::path out = dir.path / "out", record = dir.path / "hand.play";
    Process sandbox(
        {TESSAL_SANDBOX_FILE, "--window", "-o", out.string(), "--record", record.string()},
        WindowEnvironment(display->name()), dir.path / "sandbox.out", dir.path / "sandbox.err");
    ASSERT_TRUE(sandbox.started());
    Typist typist(display->name(), dir.path);
    ASSERT_FALSE(typist.WaitForWindow("^Tessal sandbox: editor off", sandbox, kStartLimit).empty())
        << ReadFile(dir.path / "sandbox.err");

    display->Stop();
    std::optional<int> code = sandbox.WaitFor(kStepLimit);
    ASSERT_TRUE(code) << "the sandbox did not end";
    EXPECT_EQ(*code, 1);
    std::string said = ReadFile(dir.path / "sandbox.err");
    EXPECT_NE(said.find("sandbox: the window closed at frame "), std::string::npos) << said;
    EXPECT_NE(said.find(": the connection to the window's X server broke\n"), std::string::npos)
        << said;
    EXPECT_NE(ReadFile(out / "account.txt").find(" native calls in "), std::string::npos);
    EXPECT_EQ(ReadFile(out / "sandbox-outputs.txt").find("unfinished"), std::string::npos);

    PluginPlay replay;
    sandbox::SandboxRun& played = replay.Run(ReadFile(record));
    EXPECT_EQ(ReadFile(played.trace), ReadFile(out / "trace.jsonl")) << ReadFile(record);
}

}  // namespace
