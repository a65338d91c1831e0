// The native build's window and pictures on the sandbox's command line.
#include "tools/sandbox/ViewOptions.h"

#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Window.h"

namespace fs = std::filesystem;

namespace sandbox {

struct ViewOptions::Parts {
    bool window = false;
    fs::path shot;
    window::PictureOptions pictures;
    window::WindowOptions windowOptions;
    std::optional<window::Pictures> pictureTaker;
    std::optional<std::string> windowFailure;
};

ViewOptions::ViewOptions(CLI::App& app) : parts_(std::make_unique<Parts>()) {
    CLI::Option* windowFlag =
        app.add_flag("-w,--window", parts_->window, "after the script, play on in a window");
    app.add_option("--shot", parts_->shot,
                   "save the last frame (the window's, with --window) as PNG");
    CLI::Option* frames = app.add_option("--frames", parts_->pictures.framesDir,
                                         "save the frames as PNG pictures into this folder");
    CLI::Option* every =
        app.add_option("--every", parts_->pictures.every, "with --frames: only every Nth frame")
            ->check(CLI::PositiveNumber)
            ->needs(frames);
    app.add_option("--pick", parts_->pictures.picked,
                   "with --frames: only these frames (N,N,... or repeated)")
        ->delimiter(',')
        ->needs(frames)
        ->excludes(every);
    app.add_option("--record", parts_->windowOptions.record,
                   "with --window: write the session as a play script that plays it again")
        ->needs(windowFlag);
}

ViewOptions::~ViewOptions() = default;

bool ViewOptions::window() const { return parts_->window; }

std::optional<int> ViewOptions::Prepare(SandboxOptions& options, std::ostream& err) {
    // The play runs in the output folder: the files named here are the caller's.
    auto ours = [](const fs::path& path) { return path.empty() ? path : fs::absolute(path); };
    Parts& parts = *parts_;
    parts.shot = ours(parts.shot);
    parts.pictures.framesDir = ours(parts.pictures.framesDir);
    parts.windowOptions.record = ours(parts.windowOptions.record);
    if (parts.window) {
        // Before anything plays: without a display the window would run unseen.
        if (std::optional<std::string> refusal = window::CheckDisplay()) {
            err << "sandbox: " << *refusal << '\n';
            return 1;
        }
        parts.windowOptions.shot = parts.shot;
        parts.windowOptions.playedScript = ours(options.script);
        options.session = [&parts](host::SimHost& host, Player& player) {
            parts.windowFailure = window::RunWindow(host, player, parts.windowOptions);
        };
    } else {
        parts.pictures.shot = parts.shot;
    }
    if (!parts.pictures.shot.empty() || !parts.pictures.framesDir.empty()) {
        parts.pictureTaker.emplace(parts.pictures);
        options.observers.push_back(&*parts.pictureTaker);
    }
    return std::nullopt;
}

bool ViewOptions::Failed(std::ostream& err) const {
    const Parts& parts = *parts_;
    bool failed = false;
    if (parts.windowFailure) {
        err << "sandbox: " << *parts.windowFailure << '\n';
        failed = true;
    }
    if (parts.pictureTaker) {
        for (const std::string& error : parts.pictureTaker->errors) {
            err << "sandbox: " << error << '\n';
            failed = true;
        }
    }
    return failed;
}

void ViewOptions::DescribeFiles(const std::function<std::string(const fs::path&)>& shown,
                                std::ostream& out) const {
    const Parts& parts = *parts_;
    if (parts.pictureTaker) {
        size_t frames =
            parts.pictureTaker->written.size() - (parts.pictureTaker->shotWritten() ? 1 : 0);
        if (frames > 0) {
            out << "  " << shown(parts.pictures.framesDir) << "  " << frames
                << " frames as PNG pictures\n";
        }
    }
    std::error_code error;
    if (!parts.shot.empty() && fs::exists(parts.shot, error)) {
        out << "  " << shown(parts.shot) << "  the last frame\n";
    }
}

}  // namespace sandbox
