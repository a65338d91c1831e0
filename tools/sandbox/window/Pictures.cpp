/*
 * Draws the simulated world into memory through SDL's software renderer and turns the result into
 * PNG files or bytes. After a frame or a play, the followed calls are brought up to date first,
 * then the frame is checked against the options and, if wanted, drawn on one shared canvas and
 * saved. The outcome goes into two public lists, errors and written, and the callers compare their
 * lengths before and after to learn whether a picture was made.
 */
#include "tools/sandbox/window/Pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>

#include "tools/sandbox/window/Status.h"

namespace fs = std::filesystem;

namespace sandbox::window {

// Each step needs the one before, so a failure leaves painter_ null, which is what works() tests;
// Draw dereferences it without a check.
Canvas::Canvas(int width, int height, const char* font) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (renderer_) painter_ = std::make_unique<Renderer>(renderer_, font, surface_);
}

Canvas::~Canvas() {
    painter_.reset();  // its textures belong to the renderer
    // The renderer draws into the surface, so it has to go first.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Canvas::Draw(const host::World& world, const Overlay& overlay) {
    painter_->DrawFrame(world, overlay);  // every pixel, the ground first
    // SDL may queue drawing commands; presenting carries them out, so the pixels can be read
    // afterwards.
    SDL_RenderPresent(renderer_);
}

// A point outside the picture gives transparent black. The pitch counts bytes, so the row is found
// through a byte pointer before the pixel is read as 32 bits.
SDL_Color Canvas::At(int x, int y) const {
    SDL_Color colour{0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return colour;
    auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
    SDL_GetRGBA(pixel, surface_->format, &colour.r, &colour.g, &colour.b, &colour.a);
    return colour;
}

namespace {

// The picture in the PNG's own pixel format: RGB, no alpha.
std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> Rgb(SDL_Surface* surface) {
    return {SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface};
}

}  // namespace

std::optional<std::string> SavePng(SDL_Surface* surface, const fs::path& file) {
    auto rgb = Rgb(surface);
    if (!rgb) return "cannot convert the picture for " + file.string() + ": " + SDL_GetError();
    if (IMG_SavePNG(rgb.get(), file.c_str()) != 0) {
        return "cannot write " + file.string() + ": " + IMG_GetError();
    }
    return std::nullopt;
}

std::optional<std::string> EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png) {
    auto rgb = Rgb(surface);
    if (!rgb) return std::string("cannot convert the picture: ") + SDL_GetError();
    // More than a PNG of these pixels can take: every row stored, zlib's framing, the chunks.
    size_t bound = static_cast<size_t>(rgb->h) * (rgb->w * 3 + 1) * 1.01 + 65536;
    // The memory stream cannot grow, so the whole bound is allocated first: 1280 x 720 gives 720 *
    // 3841 * 1.01 + 65536, about 2.86 million bytes.
    png.assign(bound, 0);
    SDL_RWops* memory = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    if (!memory) return std::string("cannot encode the picture: ") + SDL_GetError();
    // The 0 keeps the stream open, since its position afterwards is the PNG's length.
    bool failed = IMG_SavePNG_RW(rgb.get(), memory, 0) != 0;
    Sint64 written = SDL_RWtell(memory);
    SDL_RWclose(memory);
    if (failed || written <= 0) return std::string("cannot encode the picture: ") + IMG_GetError();
    png.resize(static_cast<size_t>(written));
    return std::nullopt;
}

Pictures::Pictures(PictureOptions options) : options_(std::move(options)) {
    // Wanted divides by this, so zero must not get through.
    if (options_.every < 1) options_.every = 1;
}

std::string Pictures::FrameFileName(uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

void Pictures::AfterFrame(const host::SimHost& host) {
    // Comes before the early returns, so that frames without a picture are followed too.
    followed_.Update(host);
    if (options_.framesDir.empty() || framesFailed_) return;
    if (!Wanted(host.frame())) return;
    if (!framesDirMade_) {
        std::error_code error;
        fs::create_directories(options_.framesDir, error);
        if (error) {
            errors.push_back("cannot create " + options_.framesDir.string() + ": " +
                             error.message());
            framesFailed_ = true;
            return;
        }
        framesDirMade_ = true;
    }
    size_t failures = errors.size();
    Take(host, options_.framesDir / FrameFileName(host.frame()));
    framesFailed_ = errors.size() > failures;  // one message, not one a frame
}

// A picked list overrides the interval; without one, every = 3 takes frames 0, 3, 6 and so on.
bool Pictures::Wanted(uint64_t frame) const {
    if (!options_.picked.empty()) {
        return std::find(options_.picked.begin(), options_.picked.end(), frame) !=
               options_.picked.end();
    }
    return frame % static_cast<uint64_t>(options_.every) == 0;
}

void Pictures::AfterPlay(const host::SimHost& host) {
    followed_.Update(host);
    if (options_.shot.empty()) return;
    std::error_code error;
    fs::create_directories(options_.shot.parent_path(), error);  // SavePng says if it failed
    size_t pictures = written.size();
    Take(host, options_.shot);
    shotWritten_ = written.size() > pictures;
}

// Adds exactly one entry, to errors or to written, on each path; both callers rely on that.
void Pictures::Take(const host::SimHost& host, const fs::path& file) {
    if (!canvas_) canvas_ = std::make_unique<Canvas>(options_.width, options_.height);
    if (!canvas_->works()) {
        errors.push_back("cannot draw a picture: " + std::string(SDL_GetError()));
        return;
    }
    Overlay overlay;
    overlay.editedProp = followed_.edited.Handle();
    overlay.status = {
        PlayStatus(host.world, host.frame(), overlay.editedProp, followed_.distance.Distance())};
    canvas_->Draw(host.world, overlay);
    if (std::optional<std::string> failure = SavePng(canvas_->surface(), file)) {
        errors.push_back(*failure);
        return;
    }
    written.push_back(file);
}

}  // namespace sandbox::window
