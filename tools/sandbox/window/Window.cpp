#include "tools/sandbox/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "tools/sandbox/window/EditedProp.h"
#include "tools/sandbox/window/InputMap.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Renderer.h"
#include "tools/sandbox/window/Status.h"

namespace sandbox::window {

namespace {

bool EditorThreadAttached(host::SimHost& host) {
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        if (host.SlotThread(slot) != &host.OwnThread(slot)) return true;
    }
    return false;
}

// Plays one frame's input steps and the frame.
void PlayFrame(Player& player, std::vector<Action> actions) {
    std::vector<Step> steps;
    for (Action& action : actions) steps.push_back({0, std::move(action)});
    steps.push_back({0, Frames{1}});
    player.Play(steps);
}

// The window's title says how far the session is; a test driving the window waits on it.
std::string Title(const host::World& world) {
    size_t props = std::count_if(world.props.begin(), world.props.end(), [](const auto& entry) {
        return host::IsPlacedProp(entry.second);
    });
    bool menu = std::any_of(world.drawList.begin(), world.drawList.end(), [](const auto& item) {
        return item.kind == host::DrawItem::Kind::Sprite;
    });
    return std::string("Tessal sandbox: editor ") + (world.scriptedCamerasActive ? "on" : "off") +
           (menu ? ", menu shown" : "") + ", " + std::to_string(props) +
           (props == 1 ? " prop" : " props");
}

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// What the window shows now, read back from its renderer.
std::optional<std::string> SaveWindow(SDL_Renderer* renderer, const std::filesystem::path& file) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    std::unique_ptr<SDL_Surface, SdlDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                         surface->pixels, surface->pitch) != 0) {
        return "cannot read the window back for " + file.string() + ": " + SDL_GetError();
    }
    return SavePng(surface.get(), file);
}

class Frames {
public:
    explicit Frames(int perSecond)
        : period_(1000 / std::max(1, perSecond)), next_(SDL_GetTicks64()) {}
    // Waits for the next event or until a frame is due: true when one is due.
    bool Due(SDL_Event& event, bool& got) {
        Uint64 now = SDL_GetTicks64();
        got = now < next_ ? SDL_WaitEventTimeout(&event, int(next_ - now)) : SDL_PollEvent(&event);
        return !got && SDL_GetTicks64() >= next_;
    }
    // After a stall, carry on from now rather than run the missed frames at once.
    void Ran() { next_ = std::max(next_ + period_, SDL_GetTicks64() - period_); }

private:
    Uint64 period_, next_;
};

}  // namespace

std::optional<std::string> RunWindow(host::SimHost& host, Player& player,
                                     const WindowOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot start the video system: ") + SDL_GetError();
    }
    std::optional<std::string> failure;
    {
        std::unique_ptr<SDL_Window, SdlDeleter> window(
            SDL_CreateWindow("Tessal sandbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, SDL_WINDOW_RESIZABLE));
        std::unique_ptr<SDL_Renderer, SdlDeleter> renderer;
        if (window) {
            renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
            if (!renderer) {
                renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
            }
        }
        if (!renderer) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
        } else {
            if (!EditorThreadAttached(host)) {
                // As a script starts: the host's machinery runs, the watcher attaches.
                if (std::optional<ScriptError> error =
                        player.Play({Step{0, SetState{1}}, Step{0, WaitAttached{}}})) {
                    SDL_Log("%s", error->message.c_str());
                }
            }
            InputMap input;
            Renderer painter(renderer.get(), options.font);
            if (!painter.drawsText()) SDL_Log("no font at %s: the HUD has no texts", options.font);
            EditedPropTracker edited;
            bool map = true;
            std::string title;
            auto draw = [&] {  // every pixel, the ground first
                Overlay overlay;
                overlay.editedProp = edited.Handle(host.world);
                overlay.map = map;
                overlay.status = {PlayStatus(host.world, host.frame(), overlay.editedProp),
                                  ControlsStatus(host.input, map)};
                painter.DrawFrame(host.world, overlay);
            };
            Frames frames(options.framesPerSecond);
            for (bool running = true; running;) {
                SDL_Event event;
                bool got = false;
                if (!frames.Due(event, got)) {
                    if (!got) continue;
                    if (event.type == SDL_QUIT ||
                        (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                        running = false;
                    } else if (event.type == SDL_KEYDOWN && !event.key.repeat &&
                               event.key.keysym.sym == SDLK_m) {
                        map = !map;
                    }
                    input.OnEvent(event);
                    continue;  // drain every pending event before the frame
                }

                DeviceState devices;
                devices.keyboard = SDL_GetKeyboardState(&devices.keyboardSize);
                devices.mouseButtons = SDL_GetMouseState(&devices.mouseX, &devices.mouseY);
                SDL_GetWindowSize(window.get(), &devices.width, &devices.height);
                PlayFrame(player, input.Take(devices, host.input));
                edited.Update(host.natives.calls, host.world);

                bool cursorDrawn =
                    std::any_of(host.world.drawList.begin(), host.world.drawList.end(),
                                [](const host::DrawItem& item) {
                                    return item.kind == host::DrawItem::Kind::Sprite;
                                });
                // The editor draws its own cursor; the system's would hide the cursor point.
                SDL_ShowCursor(cursorDrawn ? SDL_DISABLE : SDL_ENABLE);
                draw();
                SDL_RenderPresent(renderer.get());
                if (std::string now = Title(host.world); now != title) {
                    title = now;
                    SDL_SetWindowTitle(window.get(), title.c_str());
                }
                frames.Ran();
            }
            if (!options.shot.empty()) {
                draw();  // the last frame once more, to read it back before it is presented
                failure = SaveWindow(renderer.get(), options.shot);
            }
        }
    }
    SDL_Quit();
    return failure;
}

}  // namespace sandbox::window
