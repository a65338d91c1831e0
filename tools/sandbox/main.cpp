// sandbox: plays a play script with the plug-in loaded into the simulated host, and with
// --window lets one go on playing it by hand.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Window.h"

namespace fs = std::filesystem;

namespace {

// The plug-in built beside this executable; the build tells where, relative to it.
fs::path BuiltPlugin() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / TESSAL_PLUGIN_FROM_SANDBOX).lexically_normal();
}

std::string Shown(const fs::path& path) {
    std::error_code error;
    fs::path relative = fs::relative(path, fs::current_path(), error);
    if (error || relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Plays a play script with the Tessal plug-in loaded into the simulated host.\n"
        "Writes Tessal.log, ObjectSave.bin and trace.jsonl into the output folder.\n"
        "With --window the play goes on in a window, by keyboard and mouse, until it is closed.\n"
        "--shot and --frames save what the player sees as PNG pictures, with or without a window."};
    sandbox::SandboxOptions options;
    std::string out;
    std::string seed;
    bool window = false;
    sandbox::window::PictureOptions pictures;
    sandbox::window::WindowOptions windowOptions;
    fs::path shot;
    app.add_option("script", options.script, "the play script (optional with --window)")
        ->check(CLI::ExistingFile);
    CLI::Option* windowFlag =
        app.add_flag("-w,--window", window, "after the script, play on in a window");
    app.add_option("--shot", shot, "save the last frame (the window's, with --window) as PNG");
    CLI::Option* frames = app.add_option("--frames", pictures.framesDir,
                                         "save the frames as PNG pictures into this folder");
    app.add_option("--every", pictures.every, "with --frames: only every Nth frame")
        ->check(CLI::PositiveNumber)
        ->needs(frames);
    app.add_option("--record", windowOptions.record,
                   "with --window: write the session as a play script that plays it again")
        ->needs(windowFlag);
    app.add_option("-o,--out", out, "output folder (default: out/<script name> or out/window)");
    app.add_option("-p,--plugin", options.plugin, "the plug-in to load")
        ->default_str(Shown(BuiltPlugin()));
    app.add_option("--lack", options.lack, "a native the host has no handler for (repeatable)");
    app.add_option("--seed-save", seed, "a file to start from as ObjectSave.bin")
        ->check(CLI::ExistingFile);
    app.add_flag("--echo-log", options.echoDebugOutput, "copy the plug-in's log lines to stderr");
    CLI11_PARSE(app, argc, argv);
    if (options.script.empty() && !window) {
        std::cerr << "sandbox: a play script is needed (or --window)\n" << app.help();
        return 2;
    }

    if (options.plugin.empty()) options.plugin = BuiltPlugin();
    fs::path name = options.script.empty() ? fs::path("window") : options.script.stem();
    options.outDir = out.empty() ? fs::path("out") / name : fs::path(out);
    if (!seed.empty()) options.seedSave = seed;
    // The play runs in the output folder: the files named here are the caller's.
    auto ours = [](const fs::path& path) { return path.empty() ? path : fs::absolute(path); };
    shot = ours(shot);
    pictures.framesDir = ours(pictures.framesDir);
    windowOptions.record = ours(windowOptions.record);
    std::optional<std::string> windowFailure;
    if (window) {
        // Before anything plays: without a display the window would run unseen.
        if (std::optional<std::string> refusal = sandbox::window::CheckDisplay()) {
            std::cerr << "sandbox: " << *refusal << '\n';
            return 1;
        }
        windowOptions.shot = shot;
        windowOptions.playedScript = ours(options.script);
        options.session = [&](host::SimHost& host, sandbox::Player& player) {
            windowFailure = sandbox::window::RunWindow(host, player, windowOptions);
        };
    } else {
        pictures.shot = shot;
    }
    sandbox::window::Pictures pictureTaker(pictures);
    if (!pictures.shot.empty() || !pictures.framesDir.empty()) {
        options.observers.push_back(&pictureTaker);
    }

    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    for (const std::string& line : run.account) std::cout << line << '\n';
    for (const std::string& error : run.errors) std::cerr << "sandbox: " << error << '\n';
    if (windowFailure) std::cerr << "sandbox: " << *windowFailure << '\n';
    for (const std::string& error : pictureTaker.errors) std::cerr << "sandbox: " << error << '\n';
    if (!run.played) return 2;

    std::cout << "\nwrote into " << Shown(options.outDir) << ":\n"
              << "  " << Shown(run.log) << "  the plug-in's log\n"
              << "  " << Shown(run.trace) << "  " << run.calls << " native calls, one a line\n";
    if (run.saveFileExists) {
        std::cout << "  " << Shown(run.saveFile) << "  " << fs::file_size(run.saveFile)
                  << " bytes, 36 a record\n";
    } else {
        std::cout << "  (no " << sandbox::kSaveName << ": nothing was saved)\n";
    }
    size_t framePictures = pictureTaker.written.size() - (pictureTaker.shotWritten() ? 1 : 0);
    if (framePictures > 0) {
        std::cout << "  " << Shown(pictures.framesDir) << "  " << framePictures
                  << " frames as PNG pictures\n";
    }
    if (!shot.empty() && fs::exists(shot)) {
        std::cout << "  " << Shown(shot) << "  the last frame\n";
    }
    bool failed = !run.errors.empty() || windowFailure || !pictureTaker.errors.empty();
    return failed ? 1 : 0;
}
