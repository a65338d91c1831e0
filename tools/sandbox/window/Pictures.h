#pragma once
// Pictures of a play without a display: the frame drawn by the window's renderer into a
// software surface (SDL's software renderer) and saved as PNG through SDL2_image. --shot keeps
// the last frame, --frames every Nth frame as the script plays.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/SimHost.h"
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/FollowedCalls.h"
#include "tools/sandbox/window/Renderer.h"

namespace sandbox::window {

// A surface of its own with SDL's software renderer on it and the window's renderer over that.
class Canvas {
public:
    Canvas(int width, int height, const char* font = kSystemFont);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // False when the surface or its renderer could not be made (SDL_GetError says why).
    bool works() const { return painter_ != nullptr; }
    SDL_Surface* surface() const { return surface_; }
    SDL_Renderer* renderer() const { return renderer_; }
    Renderer& painter() { return *painter_; }

    // The whole frame, finished: every pixel is in the surface afterwards.
    void Draw(const host::World& world, const Overlay& overlay);
    SDL_Color At(int x, int y) const;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Renderer> painter_;
};

// Writes the surface as an RGB PNG; on failure, why.
std::optional<std::string> SavePng(SDL_Surface* surface, const std::filesystem::path& file);
// The same PNG as bytes, for a caller that writes files its own way; on failure, why.
std::optional<std::string> EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png);

// A relative path is taken from the folder the play runs in, its output folder: the command
// line's are made absolute before (ViewOptions::Prepare).
struct PictureOptions {
    std::filesystem::path shot;       // the last frame; empty: none
    std::filesystem::path framesDir;  // every `every`th frame; empty: none
    int every = 1;
    std::vector<uint64_t> picked;  // not empty: only these frames, not every `every`th
    int width = 1280, height = 720;
};

// The pictures of one play, taken as it plays.
class Pictures : public FrameObserver {
public:
    explicit Pictures(PictureOptions options);

    void AfterFrame(const host::SimHost& host) override;
    void AfterPlay(const host::SimHost& host) override;

    // "frame-000042.png": the frames folder's name for a host frame's picture.
    static std::string FrameFileName(uint64_t frame);

    std::vector<std::string> errors;             // every picture that could not be made
    std::vector<std::filesystem::path> written;  // in order, the shot last
    bool shotWritten() const { return shotWritten_; }

private:
    void Take(const host::SimHost& host, const std::filesystem::path& file);
    bool Wanted(uint64_t frame) const;

    PictureOptions options_;
    FollowedCalls followed_;
    std::unique_ptr<Canvas> canvas_;  // made with the first picture
    bool framesDirMade_ = false;
    bool framesFailed_ = false;
    bool shotWritten_ = false;
};

}  // namespace sandbox::window
