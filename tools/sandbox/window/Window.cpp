#include "tools/sandbox/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "tools/sandbox/window/InputMap.h"

namespace sandbox::window {

namespace {

bool EditorThreadAttached(host::SimHost& host) {
    for (int slot = 0; slot < host.SlotCount(); ++slot) {
        if (host.SlotThread(slot) != &host.OwnThread(slot)) return true;
    }
    return false;
}

std::string Status(const host::World& world, uint64_t frame) {
    size_t props = std::count_if(world.props.begin(), world.props.end(), [](const auto& entry) {
        return host::IsPlacedProp(entry.second);
    });
    std::string editor = world.scriptedCamerasActive ? "editor on" : "editor off";
    return "frame " + std::to_string(frame) + "  |  " + editor + "  |  " + std::to_string(props) +
           " props  |  F12 editor  W A S D pan  right button orbit  wheel zoom  Esc quit";
}

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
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
            Renderer painter(renderer.get(), options.font);
            if (!painter.drawsText()) SDL_Log("no font at %s: the HUD has no texts", options.font);
            InputMap input;
            const Uint64 period = 1000 / std::max(1, options.framesPerSecond);
            Uint64 next = SDL_GetTicks64();
            for (bool running = true; running;) {
                Uint64 now = SDL_GetTicks64();
                SDL_Event event;
                bool got = now < next ? SDL_WaitEventTimeout(&event, int(next - now))
                                      : SDL_PollEvent(&event);
                if (got) {
                    if (event.type == SDL_QUIT ||
                        (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                        running = false;
                    }
                    input.OnEvent(event);
                    continue;  // drain every pending event before the frame
                }
                if (SDL_GetTicks64() < next) continue;

                DeviceState devices;
                devices.keyboard = SDL_GetKeyboardState(&devices.keyboardSize);
                devices.mouseButtons = SDL_GetMouseState(&devices.mouseX, &devices.mouseY);
                SDL_GetWindowSize(window.get(), &devices.width, &devices.height);
                input.Apply(devices, host.input);
                host.RunFrame();
                if (player.afterFrame) player.afterFrame();

                bool cursorDrawn =
                    std::any_of(host.world.drawList.begin(), host.world.drawList.end(),
                                [](const host::DrawItem& item) {
                                    return item.kind == host::DrawItem::Kind::Sprite;
                                });
                // The editor draws its own cursor; the system's would hide the cursor point.
                SDL_ShowCursor(cursorDrawn ? SDL_DISABLE : SDL_ENABLE);
                SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
                SDL_RenderClear(renderer.get());
                painter.DrawFrame(host.world, Status(host.world, host.frame()));
                SDL_RenderPresent(renderer.get());

                // After a stall, carry on from now rather than run the missed frames at once.
                next = std::max(next + period, SDL_GetTicks64() - period);
            }
        }
    }
    SDL_Quit();
    return failure;
}

}  // namespace sandbox::window
