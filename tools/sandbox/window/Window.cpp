#include "tools/sandbox/window/Window.h"

#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "tools/sandbox/Interruption.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Recorder.h"
#include "tools/sandbox/window/Renderer.h"
#include "tools/sandbox/window/Session.h"
#include "tools/sandbox/window/Status.h"
#include "tools/sandbox/window/XErrors.h"

namespace sandbox::window {

namespace {

// Free memory at the top of the heap kept for the next frame rather than handed back.
constexpr int kKeptHeapTop = 64 << 20;

// Video drivers that open no window anyone can see.
constexpr const char* kUnseenDrivers[] = {"offscreen", "dummy"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// SDL_VIDEODRIVER may list several drivers, separated by commas.
bool Requested(const char* requested, std::string_view driver) {
    if (!requested) return false;
    std::istringstream list(Lower(requested));
    for (std::string name; std::getline(list, name, ',');) {
        if (name == Lower(driver)) return true;
    }
    return false;
}

// Whether the editor drew its HUD this frame: the cursor sprite is its last item.
bool MenuShown(const host::World& world) {
    return std::any_of(world.drawList.begin(), world.drawList.end(),
                       [](const auto& item) { return item.kind == host::DrawItem::Kind::Sprite; });
}

// The window's title says how far the session is; a test driving the window waits on it.
std::string Title(const host::World& world, bool menuShown) {
    return std::string("Tessal sandbox: editor ") + (world.scriptedCamerasActive ? "on" : "off") +
           (menuShown ? ", menu shown" : "") + ", " + PropsText(world);
}

// Holds back what the process writes to its standard error while it lives: the libraries
// behind the video system complain there while they probe for a display. `Release` lets it
// through after all.
class HeldStderr {
public:
    HeldStderr() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(file_), STDERR_FILENO);
    }
    ~HeldStderr() {
        Restore();
        if (file_) std::fclose(file_);
    }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    void Release() {
        Restore();
        if (!file_) return;
        std::rewind(file_);
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
            std::fwrite(buffer, 1, n, stderr);
        }
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

struct SdlDeleter {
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

// The record file: a header, the script played before the window, then the session's steps.
std::optional<std::string> OpenRecord(std::ofstream& out, const WindowOptions& options) {
    out.open(options.record, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write the record " + options.record.string();
    out << "# A session played by hand in the sandbox's window (--record). Play it again with\n"
           "#   sandbox "
        << options.record.filename().string() << "\n";
    if (!options.playedScript.empty()) {
        std::ifstream script(options.playedScript, std::ios::binary);
        if (!script) return "cannot read " + options.playedScript.string() + " for the record";
        out << "\n# ---- " << options.playedScript.filename().string()
            << ", played before the window ----\n"
            << script.rdbuf() << "\n# ---- by hand in the window ----\n";
    }
    return std::nullopt;
}

// Paces the host's frames by the wall clock while events wait.
class FramePacer {
public:
    explicit FramePacer(int perSecond)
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

// An open window and the session played in it.
class OpenWindow {
public:
    OpenWindow(SDL_Window* window, SDL_Renderer* renderer, host::SimHost& host, Player& player,
               Recorder* recorder, const WindowOptions& options)
        : window_(window),
          renderer_(renderer),
          host_(host),
          session_(host, player, recorder),
          followed_(options.followed),
          painter_(renderer, options.font),
          pacer_(options.framesPerSecond) {
        if (!painter_.drawsText()) SDL_Log("no font at %s: the HUD has no texts", options.font);
    }

    // Until the window is closed or Escape is pressed, or the run is interrupted.
    void Run() {
        if (std::optional<std::string> error = session_.Start()) SDL_Log("%s", error->c_str());
        for (bool running = true; running && !Interruption();) {
            SDL_Event event;
            bool got = false;
            if (pacer_.Due(event, got)) {
                if (Interruption()) break;  // it may have come while the pacer waited
                Frame();
                pacer_.Ran();
            } else if (got) {
                running = OnEvent(event);  // every pending event before the next frame
            }
        }
    }

    // The last frame once more, read back before it is presented.
    std::optional<std::string> Save(const std::filesystem::path& file) {
        Draw();
        return SaveWindow(renderer_, file);
    }

private:
    bool OnEvent(const SDL_Event& event) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
            return false;
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_m) {
            map_ = !map_;
        }
        session_.input().OnEvent(event);
        return true;
    }

    void Frame() {
        DeviceState devices;
        devices.keyboard = SDL_GetKeyboardState(&devices.keyboardSize);
        devices.mouseButtons = SDL_GetMouseState(&devices.mouseX, &devices.mouseY);
        SDL_GetWindowSize(window_, &devices.width, &devices.height);
        session_.Frame(devices);
        bool menuShown = MenuShown(host_.world);
        // The editor draws its own cursor; the system's would hide the cursor point.
        SDL_ShowCursor(menuShown ? SDL_DISABLE : SDL_ENABLE);
        Draw();
        SDL_RenderPresent(renderer_);
        if (std::string now = Title(host_.world, menuShown); now != title_) {
            title_ = now;
            SDL_SetWindowTitle(window_, title_.c_str());
        }
    }

    void Draw() {  // every pixel, the ground first
        Overlay overlay;
        overlay.editedProp = followed_ ? followed_->edited.Handle() : 0;
        overlay.map = map_;
        std::optional<float> distance = followed_ ? followed_->distance.Distance() : std::nullopt;
        overlay.status = {PlayStatus(host_.world, host_.frame(), overlay.editedProp, distance),
                          ControlsStatus(host_.input, map_)};
        painter_.DrawFrame(host_.world, overlay);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    host::SimHost& host_;
    HandSession session_;
    const FollowedCalls* followed_;
    Renderer painter_;
    FramePacer pacer_;
    bool map_ = true;
    std::string title_;
};

}  // namespace

std::optional<std::string> RefuseVideoDriver(const char* driver, const char* requested) {
    if (!driver) return "the video system started without a driver";
    for (const char* unseen : kUnseenDrivers) {
        if (Lower(driver) != unseen || Requested(requested, driver)) continue;
        return std::string(
                   "--window: there is no display to open a window on: SDL found none "
                   "(DISPLAY and WAYLAND_DISPLAY name nothing it can reach) and would "
                   "fall back to its '") +
               driver +
               "' video driver, which shows nothing. Run it on a desktop or under Xvfb, or set "
               "SDL_VIDEODRIVER=" +
               driver + " to run the window unseen anyway.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckDisplay() {
    // What the probe says is the library's; the refusal says it for the user.
    HeldStderr probe;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string("--window: cannot start the video system: ") + SDL_GetError();
    }
    std::optional<std::string> refusal =
        RefuseVideoDriver(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!refusal) probe.Release();
    return refusal;
}

namespace {

// What the window holds of SDL, given back in order at the end; left as it is when the display
// went away (XErrors.h).
struct Held {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<OpenWindow> open;

    void GiveBack() {
        open.reset();  // its textures belong to the renderer
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void Abandon() { open.release(); }  // NOLINT: nothing may call SDL any more
};

// Opens the window and plays the session in it.
std::optional<std::string> Session(Held& held, host::SimHost& host, Player& player,
                                   Recorder* recorder, const WindowOptions& options) {
    held.window = SDL_CreateWindow("Tessal sandbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, SDL_WINDOW_RESIZABLE);
    if (held.window) {
        HandleXErrors(held.window);
        held.renderer = SDL_CreateRenderer(held.window, -1, 0);
        if (!held.renderer) {
            held.renderer = SDL_CreateRenderer(held.window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!held.renderer) return std::string("cannot open a window: ") + SDL_GetError();
    held.open =
        std::make_unique<OpenWindow>(held.window, held.renderer, host, player, recorder, options);
    held.open->Run();
    if (recorder) recorder->Finish();
    if (!options.shot.empty()) return held.open->Save(options.shot);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RunWindow(host::SimHost& host, Player& player,
                                     const WindowOptions& options) {
    std::ofstream recordFile;
    if (!options.record.empty()) {
        if (std::optional<std::string> failure = OpenRecord(recordFile, options)) return failure;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot start the video system: ") + SDL_GetError();
    }
    // Each present takes and gives back a buffer the size of the frame. With a heap that grows no
    // more, it lies at the heap's top, which the C library would hand back to the system every
    // time, and every page of it would fault in again at the next present: half the frame rate.
    mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
    std::optional<Recorder> recorder;
    if (recordFile.is_open()) recorder.emplace(recordFile, host.input.cursorX, host.input.cursorY);
    std::optional<std::string> failure;
    Held held;
    try {
        failure = Session(held, host, player, recorder ? &*recorder : nullptr, options);
        held.GiveBack();
    } catch (const DisplayGone&) {
        held.Abandon();
        if (recorder) recorder->Finish();
    }
    if (recordFile.is_open() && !recordFile.good() && !failure) {
        failure = "cannot write the record " + options.record.string();
    }
    if (DisplayLost()) {
        failure = "the window closed at frame " + std::to_string(host.frame()) + ": " +
                  Interruption().value_or("its display went away");
    }
    return failure;
}

}  // namespace sandbox::window
