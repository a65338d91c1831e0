// sandbox: plays a play script with the plug-in loaded into the simulated host.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "tools/sandbox/Sandbox.h"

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
        "Writes Tessal.log, ObjectSave.bin and trace.jsonl into the output folder."};
    sandbox::SandboxOptions options;
    std::string out;
    std::string seed;
    app.add_option("script", options.script, "the play script")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("-o,--out", out, "output folder (default: out/<script name>)");
    app.add_option("-p,--plugin", options.plugin, "the plug-in to load")
        ->default_str(Shown(BuiltPlugin()));
    app.add_option("--lack", options.lack, "a native the host has no handler for (repeatable)");
    app.add_option("--seed-save", seed, "a file to start from as ObjectSave.bin")
        ->check(CLI::ExistingFile);
    app.add_flag("--echo-log", options.echoDebugOutput, "copy the plug-in's log lines to stderr");
    CLI11_PARSE(app, argc, argv);

    if (options.plugin.empty()) options.plugin = BuiltPlugin();
    options.outDir = out.empty() ? fs::path("out") / options.script.stem() : fs::path(out);
    if (!seed.empty()) options.seedSave = seed;

    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    for (const std::string& line : run.account) std::cout << line << '\n';
    for (const std::string& error : run.errors) std::cerr << "sandbox: " << error << '\n';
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
    return run.errors.empty() ? 0 : 1;
}
