// sandbox: plays a play script with the plug-in loaded into the simulated host; the native
// build also shows what the player sees, in a window or as pictures. The same command in both
// builds; the win32 one runs under Wine (scripts/wine-run) and loads Tessal.dll.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "tools/sandbox/Interruption.h"
#include "tools/sandbox/PluginHost.h"
#include "tools/sandbox/Sandbox.h"
#include "tools/sandbox/ViewOptions.h"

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
        "With --window the play goes on in a window, by keyboard and mouse, until it is closed;\n"
        "--shot and --frames save what the player sees as PNG pictures, and --view FILE flies the\n"
        "editor's camera over a save file (native build)."};
    // The same command line in both builds: a path that begins with '/' is no Windows option.
    app.allow_windows_style_options(false);
    sandbox::SandboxOptions options;
    std::string out;
    std::string seed;
    app.add_option("script", options.script, "the play script (optional with --window)")
        ->check(CLI::ExistingFile);
    sandbox::ViewOptions view(app);
    app.add_option("-o,--out", out, "output folder (default: out/<script name> or out/window)");
    app.add_option("-p,--plugin", options.plugin, "the plug-in to load")
        ->default_str(Shown(BuiltPlugin()));
    app.add_option("--lack", options.lack, "a native the host has no handler for (repeatable)");
    app.add_option("--seed-save", seed, "a file to start from as ObjectSave.bin");
    app.add_flag("--echo-log", options.echoDebugOutput, "copy the plug-in's log lines to stderr");
    // A wrong command line exits with 2, as a bad script does: nothing was played.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (options.script.empty() && !view.needsNoScript()) {
        std::cerr << "sandbox: a play script is needed (or --window, or --view)\n" << app.help();
        return 2;
    }

    if (options.plugin.empty()) options.plugin = BuiltPlugin();
    fs::path name = options.script.empty() ? fs::path("window") : options.script.stem();
    options.outDir = out.empty() ? fs::path("out") / name : fs::path(out);
    if (!seed.empty()) options.seedSave = seed;
    if (std::optional<int> refused = view.Prepare(options, std::cerr)) return *refused;

    // From here on Ctrl-C ends the run as its end would: its outputs whole and listed.
    sandbox::CatchInterruptions();
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    for (const std::string& line : run.account) std::cout << line << '\n';
    for (const std::string& error : run.errors) std::cerr << "sandbox: " << error << '\n';
    for (const std::string& unmet : run.unmet) std::cerr << "sandbox: " << unmet << '\n';
    bool viewFailed = view.Failed(std::cerr);
    if (!run.played) return 2;

    std::cout << "\nwrote into " << Shown(options.outDir) << ":\n";
    for (const std::string& line : sandbox::DescribeOutputs(run, Shown)) std::cout << line << '\n';
    view.DescribeFiles(Shown, std::cout);
    return run.errors.empty() && run.unmet.empty() && !viewFailed ? 0 : 1;
}
