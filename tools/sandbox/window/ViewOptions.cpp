// The native build's window and pictures on the sandbox's command line.
#include "tools/sandbox/ViewOptions.h"

#include "tools/InputFiles.h"
#include "tools/sandbox/Outputs.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Window.h"

namespace fs = std::filesystem;

namespace sandbox {

// Turns the command line's window and picture options into changes to the sandbox's options, and
// reports afterwards how they went. The constructor binds the flags to one heap-held Parts.
// Prepare then settles the paths and adds observers, a session callback and output files, and
// Failed and DescribeFiles read what the play left in Parts. Prepare has to come after parsing and
// before the play, and this object must outlive the play, because the options then hold pointers
// and references into Parts.
struct ViewOptions::Parts {
    bool window = false;
    fs::path view;  // the save file flown over; empty: none
    fs::path shot;
    window::PictureOptions pictures;
    window::WindowOptions windowOptions;
    window::FollowedCalls followed;  // for the window, from the play's first frame on
    std::optional<window::Pictures> pictureTaker;
    // Set by the fly-over or by the window, with or without a window open; empty when neither
    // failed.
    std::optional<std::string> windowFailure;
    // Set once RunWindow has returned, even with a failure, so it has to be read together with
    // windowFailure.
    bool windowRan = false;
};

// CLI11 keeps references to these fields and fills them when it parses, so they need an address
// that stays put.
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
    CLI::Option* record =
        app.add_option("--record", parts_->windowOptions.record,
                       "with --window: write the session as a play script that plays it again")
            ->needs(windowFlag);
    // The script option is looked up by name here, so it must already be on the app.
    app.add_option("--view", parts_->view,
                   "fly over this save file in a window (with --shot alone: its picture); the "
                   "editor loads a copy of it")
        ->check(CLI::ExistingFile)
        ->excludes(record)
        ->excludes("script");
}

// Defined here, where Parts is complete, as its deletion requires.
ViewOptions::~ViewOptions() = default;

bool ViewOptions::needsNoScript() const { return parts_->window || !parts_->view.empty(); }

// Gives the exit code that ends the run: 2 for options that clash, 1 without a usable display.
// Empty means the play may go ahead; observers and the session are added only past these refusals.
std::optional<int> ViewOptions::Prepare(SandboxOptions& options, std::ostream& err) {
    // The play runs in the output folder: the files named here are the caller's.
    auto ours = [](const fs::path& path) { return path.empty() ? path : fs::absolute(path); };
    // The session callbacks capture this reference and run after this function has returned, which
    // works because it names the heap object and not a local.
    Parts& parts = *parts_;
    // Empty paths pass through unchanged, since the empty() tests below read them as options not
    // given.
    parts.shot = ours(parts.shot);
    parts.pictures.framesDir = ours(parts.pictures.framesDir);
    parts.windowOptions.record = ours(parts.windowOptions.record);
    if (!parts.view.empty()) {
        if (options.seedSave) {
            err << "sandbox: --view loads its own file; it takes no --seed-save\n";
            return 2;
        }
        // The editor loads a copy in the output folder: the player's file is only read.
        parts.view = ours(parts.view);
        if (tools::SameFile(parts.view, fs::absolute(options.outDir) / kSaveName)) {
            err << "sandbox: --view " << parts.view.string()
                << " is the save file of the output folder, which a play replaces; choose "
                   "another --out\n";
            return 2;
        }
        options.seedSave = parts.view;
        options.seedOption = "--view";
        // A view alone opens a window; with --shot it opens one only if --window was given too.
        parts.window = parts.window || parts.shot.empty();  // --shot alone: only the picture
    }
    if (parts.window) {
        // Before anything plays: without a display the window would run unseen.
        if (std::optional<std::string> refusal = window::CheckDisplay()) {
            err << "sandbox: " << *refusal << '\n';
            return 1;
        }
        // The window saves the shot itself, so pictures.shot stays empty here and the picture
        // taker does not write the same file.
        parts.windowOptions.shot = parts.shot;
        parts.windowOptions.playedScript = ours(options.script);
        parts.windowOptions.followed = &parts.followed;
        options.observers.push_back(&parts.followed);
        options.session = [&parts](host::SimHost& host, Player& player) {
            // A failed fly-over ends the session before the window opens and leaves windowRan
            // false.
            if (!parts.view.empty()) parts.windowFailure = window::FlyOverLayout(host, player);
            if (parts.windowFailure) return;
            parts.windowFailure = window::RunWindow(host, player, parts.windowOptions);
            parts.windowRan = true;
        };
    } else {
        parts.pictures.shot = parts.shot;
        if (!parts.view.empty()) {
            options.session = [&parts](host::SimHost& host, Player& player) {
                parts.windowFailure = window::FlyOverLayout(host, player);
            };
        }
    }
    if (!parts.shot.empty()) options.alsoWrites.push_back({"--shot", parts.shot});
    if (!parts.windowOptions.record.empty()) {
        options.alsoWrites.push_back({"--record", parts.windowOptions.record});
    }
    if (!parts.pictures.shot.empty() || !parts.pictures.framesDir.empty()) {
        // Built only now that shot and framesDir are final; the observer pointer below stays valid
        // as long as the optional is not filled again.
        parts.pictureTaker.emplace(parts.pictures);
        options.observers.push_back(&*parts.pictureTaker);
    }
    return std::nullopt;
}

// Prints every failure rather than stopping at the first, so a window failure does not hide
// picture errors.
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
        // The shot is counted among the written files and taken off here: 11 files with a shot are
        // 10 frames.
        size_t frames =
            parts.pictureTaker->written.size() - (parts.pictureTaker->shotWritten() ? 1 : 0);
        if (frames > 0) {
            out << "  " << shown(parts.pictures.framesDir) << "  " << frames
                << " frames as PNG pictures\n";
        }
    }
    // A file that stood there before is no picture of this run's.
    bool shot = parts.window ? parts.windowRan && !parts.windowFailure
                             : parts.pictureTaker && parts.pictureTaker->shotWritten();
    // With a window the shot is listed only if RunWindow returned without failure; otherwise the
    // picture taker decides.
    if (!parts.shot.empty() && shot) out << "  " << shown(parts.shot) << "  the last frame\n";
}

}  // namespace sandbox
