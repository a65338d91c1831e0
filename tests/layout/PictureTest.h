#pragma once
// What the tests of the tool's pictures share: a PNG decoded, and the tool run in a child process
// that is given a limit, so that a drawing that never ends fails instead of hanging the suite.
#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/layout/LayoutTest.h"
#include "tools/layout/Map.h"

namespace layout_test {

using layout::Rgb;

// A decoded picture.
class Picture {
public:
    explicit Picture(const std::string& png) {
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1);
        if (decoded) {
            surface_ = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(decoded);
        }
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Rgb At(double x, double y) const {
        int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        auto* row = static_cast<const uint8_t*>(surface_->pixels) + py * surface_->pitch;
        Uint32 pixel = reinterpret_cast<const Uint32*>(row)[px];
        Rgb colour;
        SDL_GetRGB(pixel, surface_->format, &colour.r, &colour.g, &colour.b);
        return colour;
    }
    bool Holds(Rgb colour, int left, int top, int right, int bottom) const {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (At(x, y) == colour) return true;
            }
        }
        return false;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// `layout ARGS...` run in a child of this process, waited for at most `limit` so that a drawing
// that never ends fails the test instead of hanging it: its exit status, or nothing when it was
// still running and was killed.
inline std::optional<int> RunLayoutWithin(const std::vector<std::string>& args,
                                          std::chrono::seconds limit) {
    pid_t child = fork();
    if (child == 0) _exit(RunLayout(args).status);
    if (child < 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace layout_test

namespace layout {
inline void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
}  // namespace layout
