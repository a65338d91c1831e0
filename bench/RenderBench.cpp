// What drawing one 1280x720 frame costs, as the sandbox's window and pictures draw it: the
// camera's view of a scene of 100 props painted into the canvas's pixels, the map inset with its
// legend and the editor's full HUD through SDL's software renderer, beside the floor of only
// clearing and presenting the same surface. The goal is 2.5 ms a frame with the camera moving.
// The frame is measured with the camera moving in every frame (the whole cost) and standing
// still (the view is kept); the parts are measured on their own too, and so is `layout
// render`'s picture of the same 100 props (the world stood up, drawn, encoded as PNG).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "bench/PluginGame.h"
#include "editor/Menu.h"
#include "tools/sandbox/Play.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/window/EditedProp.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Renderer.h"
#include "tools/sandbox/window/Status.h"

namespace {

using namespace sandbox::window;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kGridSide = 10;  // 10 by 10 props

// The play that builds the scene through the editor itself: a prop of the next model at every
// step of a 10 by 10 walk of the anchor, then the camera zoomed out over them with the menu up.
std::string ScenePlay() {
    std::string play;
    for (int row = 0; row < kGridSide; ++row) {
        for (int column = 0; column < kGridSide; ++column) {
            play += "click OBJECT\nclick SPAWN\ndown D\nframes 19\nup D\n";
        }
        play += "down W\nframes 19\nup W\ndown A\nframes 190\nup A\n";
    }
    // Back to the middle, then zoomed out (the wheel counts while the right button is held).
    play += "down S\nframes 95\nup S\ndown D\nframes 95\nup D\n";
    play += "down RBUTTON\nwheel 750\nframe\nup RBUTTON\nframe\n";
    return play;
}

struct Scene {
    std::unique_ptr<bench::PluginGame> game;
    std::string error;
    Overlay overlay;
    int propsInView = 0;

    Scene() {
        game = bench::PluginGame::Start(host::HostOptions{}, error);
        if (!game) return;
        host::SimHost& sim = game->sim();
        sandbox::PlayRecord record(sim, {});
        sandbox::Player player(game->host(), record, {});
        player.Play(sandbox::ParsePlayScript("tap F12\nframe\nwait texture\n" + ScenePlay()).steps);
        host::World& world = sim.world;
        // Turned every way: the editor turns only the prop it edits.
        int i = 0;
        for (auto& [handle, prop] : world.props) {
            if (!host::IsPlacedProp(prop)) continue;
            float half = 0.37f * static_cast<float>(i++) * 0.5f;
            prop.quaternion[2] = std::sin(half);
            prop.quaternion[3] = std::cos(half);
        }
        EditedPropTracker edited;
        edited.Update(sim.natives.calls, world);
        overlay.editedProp = edited.Handle();
        overlay.status = {PlayStatus(world, sim.frame(), overlay.editedProp),
                          ControlsStatus(sim.input, true)};
        Projection view = Renderer::ViewOf(world, kWidth, kHeight);
        for (const auto& [handle, prop] : world.props) {
            std::optional<SDL_FPoint> at = view.Project(prop.position);
            if (host::IsPlacedProp(prop) && at && at->x >= 0 && at->x < kWidth && at->y >= 0 &&
                at->y < kHeight) {
                ++propsInView;
            }
        }
    }
    const host::World& world() const { return game->sim().world; }

    // Moves the camera by a thousandth of a unit, there and back, so no frame shows what the
    // one before it showed.
    void NudgeCamera() {
        host::World& world = game->sim().world;
        for (auto& [handle, camera] : world.cameras) {
            if (host::Prop* anchor = world.FindProp(camera.attachedTo)) {
                nudged_ = !nudged_;
                anchor->position.x += nudged_ ? 1e-3f : -1e-3f;
            }
        }
    }

private:
    bool nudged_ = false;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void ClearAndPresent(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

double MillisecondsOf(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

bool Usable(benchmark::State& state, Canvas& canvas, const Scene& scene) {
    if (!scene.game) {
        state.SkipWithError(scene.error.c_str());
        return false;
    }
    if (!canvas.works()) {
        state.SkipWithError("no software surface");
        return false;
    }
    if (scene.world().drawList.size() < 2 * editor::kMenuRowCount) {
        state.SkipWithError("the editor did not draw its HUD");
        return false;
    }
    return true;
}

// The whole frame, with the floor measured beside it on the same surface and the ratio of the
// two reported.
void MeasureFrame(benchmark::State& state, bool cameraMoves) {
    Scene& scene = TheScene();
    Canvas canvas(kWidth, kHeight);
    if (!Usable(state, canvas, scene)) return;
    canvas.Draw(scene.world(), scene.overlay);  // fonts opened, label inks made

    constexpr int kFloorRounds = 400;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFloorRounds; ++i) ClearAndPresent(canvas.renderer());
    double floor = MillisecondsOf(std::chrono::steady_clock::now() - start) / kFloorRounds;

    start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (cameraMoves) scene.NudgeCamera();
        canvas.Draw(scene.world(), scene.overlay);
    }
    double frame = MillisecondsOf(std::chrono::steady_clock::now() - start) /
                   static_cast<double>(state.iterations());

    state.counters["frame_ms"] = frame;
    state.counters["clear_present_ms"] = floor;
    state.counters["x_floor"] = frame / floor;
    state.counters["props_in_view"] = scene.propsInView;
    state.counters["hud_items"] = static_cast<double>(scene.world().drawList.size());
}

void WholeFrame(benchmark::State& state) { MeasureFrame(state, true); }
BENCHMARK(WholeFrame)->Unit(benchmark::kMillisecond);

void WholeFrameStillCamera(benchmark::State& state) { MeasureFrame(state, false); }
BENCHMARK(WholeFrameStillCamera)->Unit(benchmark::kMillisecond);

// The floor: the same surface only cleared and presented.
void ClearAndPresentOnly(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    if (!canvas.works()) {
        state.SkipWithError("no software surface");
        return;
    }
    for (auto _ : state) ClearAndPresent(canvas.renderer());
}
BENCHMARK(ClearAndPresentOnly)->Unit(benchmark::kMillisecond);

// The parts on their own, each between a clear and a present; the camera's view with the camera
// moving.
void CameraView(benchmark::State& state) {
    Scene& scene = TheScene();
    Canvas canvas(kWidth, kHeight);
    if (!Usable(state, canvas, scene)) return;
    WorldView view;
    SDL_Surface* surface = canvas.surface();
    Raster raster(static_cast<uint32_t*>(surface->pixels), kWidth, kHeight, surface->pitch / 4);
    for (auto _ : state) {
        scene.NudgeCamera();
        Projection projection = Renderer::ViewOf(scene.world(), kWidth, kHeight);
        SDL_RenderClear(canvas.renderer());
        SDL_RenderFlush(canvas.renderer());
        view.Draw(scene.world(), projection, scene.overlay.editedProp, raster);
        SDL_RenderPresent(canvas.renderer());
    }
}
BENCHMARK(CameraView)->Unit(benchmark::kMillisecond);

void MapWithLegend(benchmark::State& state) {
    Scene& scene = TheScene();
    Canvas canvas(kWidth, kHeight);
    if (!Usable(state, canvas, scene)) return;
    TextPainter text(canvas.renderer(), kSystemFont);
    MapInset map(canvas.renderer(), text);
    Projection projection = Renderer::ViewOf(scene.world(), kWidth, kHeight);
    InsetLayout inset = InsetLayoutFor(kWidth, kHeight);
    for (auto _ : state) {
        SDL_RenderClear(canvas.renderer());
        map.Draw(scene.world(), projection, scene.overlay.editedProp, inset.map, inset.legend);
        SDL_RenderPresent(canvas.renderer());
    }
}
BENCHMARK(MapWithLegend)->Unit(benchmark::kMillisecond);

void HudOnly(benchmark::State& state) {
    Scene& scene = TheScene();
    Canvas canvas(kWidth, kHeight);
    if (!Usable(state, canvas, scene)) return;
    for (auto _ : state) {
        SDL_RenderClear(canvas.renderer());
        canvas.painter().DrawHud(scene.world().drawList, {0, 0, kWidth, kHeight});
        SDL_RenderPresent(canvas.renderer());
    }
}
BENCHMARK(HudOnly)->Unit(benchmark::kMillisecond);

// `layout render`'s view of the scene's 100 props, as the tool makes it: the world stood up from
// the records, the frame drawn, the PNG encoded; and the encoding alone.
std::vector<editor::PlacementRecord> RecordsOf(const host::World& world) {
    std::vector<editor::PlacementRecord> records;
    for (const host::Prop* prop : world.PlacedProps()) {
        editor::PlacementRecord record{};
        record.placement.modelIndex = ModelIndexOf(prop->model);
        std::copy_n(&prop->position.x, 3, record.transform.position);
        std::copy_n(prop->quaternion, 4, record.transform.rotation);
        records.push_back(record);
    }
    return records;
}

void LayoutView(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.game) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    std::vector<editor::PlacementRecord> records = RecordsOf(scene.world());
    std::vector<uint8_t> png;
    for (auto _ : state) {
        host::Input input;
        host::World world(input);
        StandLayout(world, records, {});
        if (RenderLayoutPng(world, "bench", png)) state.SkipWithError("no picture");
    }
    state.counters["props"] = static_cast<double>(records.size());
    state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(LayoutView)->Unit(benchmark::kMillisecond);

void PngOfAFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    Canvas canvas(kWidth, kHeight);
    if (!Usable(state, canvas, scene)) return;
    canvas.Draw(scene.world(), scene.overlay);
    std::vector<uint8_t> png;
    for (auto _ : state) EncodePng(canvas.surface(), png);
}
BENCHMARK(PngOfAFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
