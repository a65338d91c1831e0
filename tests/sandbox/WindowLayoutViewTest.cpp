// A layout seen in 3D without the game: `sandbox --view` loads a copy of a save file with the
// editor's own LOAD and steers the editor's camera over all of it with its own controls, never
// writing the player's file; `layout render` draws the same view with the window's renderer, or
// one from a point of one's choosing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "editor/SaveFormat.h"
#include "tests/sandbox/WindowProcess.h"
#include "tests/sandbox/WindowTestSupport.h"
#include "tools/sandbox/window/FollowedCalls.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Renderer.h"

namespace {

namespace fs = std::filesystem;
using namespace window_test;
using sandbox::window::Vec3;

constexpr int kWidth = 1280, kHeight = 720;

// A layout of `count` props of every model, turned every way, in rows around (x, y), far from
// where the player stands; one more record names no model, so LOAD skips it.
std::vector<editor::PlacementRecord> Layout(int count, float x, float y) {
    std::vector<editor::PlacementRecord> records;
    for (int i = 0; i < count; ++i) {
        editor::PlacementRecord record{};
        record.placement.modelIndex = i % editor::kModelCount;
        record.placement.roomKey = 0x2A17;
        record.transform.position[0] = x + 3.0f * (i % 10) - 13.5f;
        record.transform.position[1] = y + 4.0f * (i / 10) - 2.0f * (count / 10);
        record.transform.position[2] = 10.5f;
        float half = 0.3f * i;
        record.transform.rotation[2] = std::sin(half);
        record.transform.rotation[3] = std::cos(half);
        records.push_back(record);
    }
    editor::PlacementRecord bad = records.front();
    bad.placement.modelIndex = editor::kModelCount;
    records.push_back(bad);
    return records;
}

fs::path WriteSave(const fs::path& file, const std::vector<editor::PlacementRecord>& records) {
    std::vector<uint8_t> bytes = editor::save::EncodeRecords(records);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Where the camera stands and what it sees once the editor has flown over the layout.
struct Flown {
    std::optional<std::string> failure;
    size_t props = 0;
    Vec3 anchor, middle;
    float distance = 0, expectedDistance = 0;
    bool allInView = true;
};

Flown FlyOver(const fs::path& save) {
    Flown flown;
    TempDir dir;
    sandbox::SandboxOptions options;
    options.outDir = dir.path / "out";
    options.plugin = TESSAL_PLUGIN_FILE;
    options.seedSave = save;
    sandbox::window::FollowedCalls followed;  // as the window follows the play
    options.observers = {&followed};
    options.session = [&](host::SimHost& host, sandbox::Player& player) {
        flown.failure = sandbox::window::FlyOverLayout(host, player);
        std::vector<const host::Prop*> props = host.world.PlacedProps();
        flown.props = props.size();
        const host::Camera* camera = sandbox::window::ActiveCamera(host.world);
        if (!camera || props.empty()) return;
        flown.anchor = host.world.FindProp(camera->attachedTo)->position;
        flown.middle = *sandbox::window::LayoutMiddle(props, flown.anchor.z);
        flown.distance = followed.distance.Distance().value_or(0);
        flown.expectedDistance =
            sandbox::window::ViewDistance(sandbox::window::LayoutReach(props, flown.middle));
        // Every prop's middle in the middle part of the screen: clear of its edges, the menu
        // column at the right and the map at the bottom left.
        sandbox::window::Projection view =
            sandbox::window::Renderer::ViewOf(host.world, kWidth, kHeight);
        for (const host::Prop* prop : props) {
            std::optional<SDL_FPoint> at = view.Project(prop->position);
            flown.allInView = flown.allInView && at && at->x > 0.25f * kWidth &&
                              at->x < 0.75f * kWidth && at->y > 0.05f * kHeight &&
                              at->y < 0.95f * kHeight;
        }
    };
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    return flown;
}

TEST(WindowLayoutView, TheEditorsCameraFliesOverTheMiddleOfTheLayoutAndSeesAllOfIt) {
    struct Case {
        const char* name;
        int props;
        float x, y;
    } cases[] = {
        {"one prop beside the player", 1, 122.0f, -44.0f},
        {"a hundred props far off", 100, 420.0f, 260.0f},
        {"a few props the other way", 12, -150.0f, -300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Flown flown = FlyOver(WriteSave(dir.path / "layout.bin", Layout(c.props, c.x, c.y)));
        ASSERT_FALSE(flown.failure) << *flown.failure;
        EXPECT_EQ(flown.props, static_cast<size_t>(c.props)) << "what LOAD built";
        EXPECT_LE(std::hypot(flown.anchor.x - flown.middle.x, flown.anchor.y - flown.middle.y),
                  sandbox::window::kViewAim);
        EXPECT_NEAR(flown.distance, flown.expectedDistance, 0.01f);
        EXPECT_TRUE(flown.allInView);
    }
}

TEST(WindowLayoutView, AnEmptyLayoutLeavesTheCameraOverThePlayer) {
    TempDir dir;
    Flown flown = FlyOver(WriteSave(dir.path / "empty.bin", {}));
    EXPECT_FALSE(flown.failure) << *flown.failure;
    EXPECT_EQ(flown.props, 0u);
}

// The save file's bytes and its time of last change.
struct Seen {
    std::string bytes;
    struct timespec changed;
};
Seen SeenOf(const fs::path& file) {
    struct stat status {};
    stat(file.c_str(), &status);
    return {ReadFile(file), status.st_mtim};
}
bool Same(const Seen& a, const Seen& b) {
    return a.bytes == b.bytes && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}

TEST(WindowLayoutView, TheViewWritesItsPictureWithoutADisplayAndNeverThePlayersFile) {
    TempDir dir;
    fs::path save = WriteSave(dir.path / "ObjectSave.bin", Layout(30, 200.0f, 0.0f));
    Seen before = SeenOf(save);
    std::vector<std::string> environment = Environment(
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"ASAN_OPTIONS=detect_leaks=0"});

    Result shown =
        RunToEnd({TESSAL_SANDBOX_FILE, "--view", save.string(), "--shot", "view.png", "-o", "out"},
                 environment, dir.path);
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_TRUE(LoadPicture(dir.path / "view.png")) << shown.out;
    EXPECT_EQ(ReadFile(dir.path / "out" / "ObjectSave.bin"), before.bytes) << "LOAD's copy";

    // The output folder's own save file would be replaced: refused, as is a script beside it.
    Result refused = RunToEnd(
        {TESSAL_SANDBOX_FILE, "--view", save.string(), "--shot", "x.png", "-o", dir.path.string()},
        environment, dir.path);
    EXPECT_EQ(refused.code, 2) << refused.err;
    EXPECT_NE(refused.err.find("output folder"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir.path / "x.png"));
    std::ofstream(dir.path / "a.play") << "frame\n";
    Result both = RunToEnd(
        {TESSAL_SANDBOX_FILE, "a.play", "--view", save.string(), "--shot", "y.png", "-o", "o2"},
        environment, dir.path);
    EXPECT_NE(both.code, 0);
    EXPECT_TRUE(Same(SeenOf(save), before)) << "the player's file was written";
}

// The view of the same layout from the sandbox and from the layout tool, where neither the
// editor's HUD (the counter, the menu column), the mark on the prop it edits nor the status
// line stands: the same picture but for a few pixels at the edges of things.
TEST(WindowLayoutView, TheLayoutToolRendersTheViewTheSandboxShows) {
    TempDir dir;
    fs::path save = WriteSave(dir.path / "layout.bin", Layout(40, 160.0f, -20.0f));
    std::vector<std::string> environment =
        Environment({"DISPLAY", "WAYLAND_DISPLAY"}, {"ASAN_OPTIONS=detect_leaks=0"});
    Result shown =
        RunToEnd({TESSAL_SANDBOX_FILE, "--view", save.string(), "--shot", "view.png", "-o", "out"},
                 environment, dir.path);
    ASSERT_EQ(shown.code, 0) << shown.err;
    Result rendered = RunToEnd({TESSAL_LAYOUT_FILE, "render", save.string(), "-o", "render.png"},
                               environment, dir.path);
    ASSERT_EQ(rendered.code, 0) << rendered.err;
    EXPECT_NE(rendered.out.find("40 props"), std::string::npos) << rendered.out;

    std::optional<Picture> view = LoadPicture(dir.path / "view.png");
    std::optional<Picture> render = LoadPicture(dir.path / "render.png");
    ASSERT_TRUE(view && render);
    ASSERT_EQ(render->width, kWidth);
    ASSERT_EQ(render->height, kHeight);
    SDL_Rect map = sandbox::window::InsetLayoutFor(kWidth, kHeight).map;
    int compared = 0, differ = 0, props = 0;
    for (int y = kHeight / 6; y < map.y; ++y) {
        for (int x = 0; x < static_cast<int>(0.9 * kWidth); ++x) {
            SDL_Color a = view->At(x, y), b = render->At(x, y);
            if (MarkWhite(a) || MarkWhite(b)) continue;
            ++compared;
            differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24 ? 1 : 0;
            props += ModelZeroRed(b) ? 1 : 0;
        }
    }
    EXPECT_GT(props, 100) << "no prop in the rendered view";
    EXPECT_LT(differ, compared / 100) << differ << " of " << compared << " pixels differ";
}

TEST(WindowLayoutView, ARenderFromAPointLooksAtThePointItIsTold) {
    host::Input input;
    host::World world(input);
    sandbox::window::LayoutCamera camera;
    camera.from = Vec3{150.0f, -10.0f, 30.0f};
    camera.at = Vec3{130.0f, -40.0f, 10.0f};
    sandbox::window::StandLayout(world, Layout(20, 130.0f, -40.0f), camera);
    EXPECT_EQ(world.PlacedProps().size(), 21u) << "every record given is stood";
    sandbox::window::Eye eye = sandbox::window::EyeOf(world);
    EXPECT_NEAR(eye.position.x, 150.0f, 1e-4);
    EXPECT_NEAR(eye.position.y, -10.0f, 1e-4);
    EXPECT_NEAR(eye.position.z, 30.0f, 1e-4);
    sandbox::window::Projection view(eye, kWidth, kHeight);
    std::optional<SDL_FPoint> at = view.Project(*camera.at);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, kWidth / 2.0, 0.5);
    EXPECT_NEAR(at->y, kHeight / 2.0, 0.5);

    // On the command line --from and --at go together; a missing file writes nothing.
    TempDir dir;
    fs::path save = WriteSave(dir.path / "layout.bin", Layout(3, 130.0f, -40.0f));
    Result alone = RunToEnd(
        {TESSAL_LAYOUT_FILE, "render", save.string(), "-o", "a.png", "--from", "1", "2", "3"},
        Environment({}), dir.path);
    EXPECT_EQ(alone.code, 2) << alone.err;
    Result missing = RunToEnd({TESSAL_LAYOUT_FILE, "render", "none.bin", "-o", "b.png"},
                              Environment({}), dir.path);
    EXPECT_EQ(missing.code, 2) << missing.err;
    EXPECT_FALSE(fs::exists(dir.path / "a.png") || fs::exists(dir.path / "b.png"));
}

}  // namespace
