// sandbox: plays a play script with the plug-in loaded into the simulated host, and with
// --window (native build) lets one go on playing it by hand. The same command in both builds;
// the win32 one runs under Wine (scripts/wine-run) and loads Tessal.dll.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "tools/sandbox/PluginHost.h"
#include "tools/sandbox/Sandbox.h"
#if TESSAL_SANDBOX_WINDOW
#include "tools/sandbox/window/Window.h"
#endif

namespace fs = std::filesystem;

namespace {

// The plug-in built beside this executable; the build tells where, relative to it.
fs::path BuiltPlugin() {
    return (sandbox::ExecutableDirectory() / TESSAL_PLUGIN_FROM_SANDBOX).lexically_normal();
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
        "Writes Tessal.log, ObjectSave.bin, trace.jsonl and account.txt into the output folder.\n"
        "With --window the play goes on in a window, by keyboard and mouse, until it is closed."};
    // The same command line in both builds: a path that begins with '/' is no Windows option.
    app.allow_windows_style_options(false);
    sandbox::SandboxOptions options;
    std::string out;
    std::string seed;
    bool window = false;
    app.add_option("script", options.script, "the play script (optional with --window)")
        ->check(CLI::ExistingFile);
    app.add_flag("-w,--window", window, "after the script, play on in a window (native build)");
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
    std::optional<std::string> windowFailure;
    if (window) {
#if TESSAL_SANDBOX_WINDOW
        options.session = [&](host::SimHost& host, sandbox::Player& player) {
            windowFailure = sandbox::window::RunWindow(host, player);
        };
#else
        std::cerr << "sandbox: this build has no window; play scripts only\n";
        return 2;
#endif
    }

    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    for (const std::string& line : run.account) std::cout << line << '\n';
    for (const std::string& error : run.errors) std::cerr << "sandbox: " << error << '\n';
    for (const std::string& unmet : run.unmet) std::cerr << "sandbox: " << unmet << '\n';
    if (windowFailure) std::cerr << "sandbox: " << *windowFailure << '\n';
    if (!run.played) return 2;

    std::cout << "\nwrote into " << Shown(options.outDir) << ":\n";
    for (const std::string& line : sandbox::DescribeOutputs(run, Shown)) std::cout << line << '\n';
    return run.errors.empty() && run.unmet.empty() && !windowFailure ? 0 : 1;
}
