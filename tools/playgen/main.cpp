// playgen: random plays as play scripts, which `sandbox FILE` plays in either build.
//   playgen --seed N [--steps M] [--frames F] [-o FILE]   a random play from a seed
//   playgen --input FILE [-o FILE]                        the play a fuzz_editor_play input is
//   playgen --encode SCRIPT -o FILE                       a play script as such an input
// Each play is made by playing it here, against the editor linked into this program, so that
// every step it writes can play.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/playgen/PlayDecoder.h"
#include "tools/playgen/RandomPlay.h"
#include "tools/sandbox/PlayScript.h"

namespace fs = std::filesystem;

namespace {

// A folder of this run's own for the save file the play writes as it is made.
class ScratchFolder {
public:
    // mkdtemp replaces the six X's inside the string itself, so `pattern` holds the real folder
    // name only after a successful call. A constructor cannot return a failure: `path` stays empty
    // instead, and main checks for that before it plays anything.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "playgen-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        // The overload that takes an error code keeps a failed removal from throwing out of the
        // destructor; leftovers in the temporary folder do not change the result.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

// No value means the file could not be opened; an empty file gives an empty string. Binary mode
// matters because fuzz inputs are raw bytes.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Write(const std::string& out, const std::string& bytes) {
    if (out.empty() || out == "-") {
        std::cout << bytes;
        return static_cast<bool>(std::cout);
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Closing flushes the buffer, so a write that fails only then, on a full disk for instance,
    // still shows in the state returned below.
    file.close();
    return static_cast<bool>(file);
}

std::string Summary(const playgen::MadePlay& play) {
    return std::to_string(play.steps.size()) + " steps, " + std::to_string(play.frames) +
           " frames; the object table was " + (play.filledTable ? "" : "never ") + "full";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes random plays of the editor as play scripts (and fuzz inputs as plays)."};
    // Optional, so that seed 0 counts as given; for the two file options an empty string means not
    // given.
    std::optional<uint64_t> seed;
    std::string input, encode, out;
    playgen::RandomPlayOptions options;
    auto* seedOption = app.add_option("--seed", seed, "a random play from this seed");
    app.add_option("--steps", options.steps, "random steps at least")->capture_default_str();
    app.add_option("--frames", options.frames, "frames at most before the table is filled")
        ->capture_default_str();
    auto* inputOption = app.add_option("--input", input, "the play of this fuzz_editor_play input")
                            ->check(CLI::ExistingFile);
    auto* encodeOption = app.add_option("--encode", encode, "this play script as a fuzz input")
                             ->check(CLI::ExistingFile);
    app.add_option("-o,--out", out, "where to write (default: standard output)");
    // These two lines cover all three pairs, so at most one mode is given. Giving none passes the
    // parser and ends in the last branch below, with status 2.
    seedOption->excludes(inputOption)->excludes(encodeOption);
    inputOption->excludes(encodeOption);
    CLI11_PARSE(app, argc, argv);

    // Encoding plays nothing, so it is done before the scratch folder is made.
    if (!encode.empty()) {
        std::optional<std::string> text = ReadFile(encode);
        sandbox::PlayScript script = sandbox::ParsePlayScript(text.value_or(""));
        for (const sandbox::ScriptError& error : script.errors) {
            std::cerr << encode << ":" << error.line << ": " << error.message << '\n';
        }
        // Every script error has been printed by now, and nothing is written for a script with
        // even one.
        if (!text || !script.errors.empty()) return 2;
        std::vector<sandbox::Action> steps;
        for (const sandbox::Step& step : script.steps) steps.push_back(step.action);
        std::vector<uint8_t> bytes = playgen::EncodePlay(steps);
        // The string is built from a range, so zero bytes inside the input do not cut it short.
        return Write(out, std::string(bytes.begin(), bytes.end())) ? 0 : 1;
    }

    ScratchFolder scratch;
    if (scratch.path.empty()) {
        std::cerr << "playgen: cannot make a folder of its own\n";
        return 1;
    }
    playgen::MadePlay play;
    std::vector<std::string> header;
    if (seed) {
        play = playgen::MakeRandomPlay(*seed, options, scratch.path);
        // The play depends on the seed and on both limits, so the header records all three for
        // making it again.
        header = {"A random play: playgen --seed " + std::to_string(*seed) + " --steps " +
                      std::to_string(options.steps) + " --frames " + std::to_string(options.frames),
                  Summary(play)};
    } else if (!input.empty()) {
        std::optional<std::string> bytes = ReadFile(input);
        if (!bytes) {
            std::cerr << "playgen: cannot read " << input << '\n';
            return 1;
        }
        // The budget is the one the fuzz target uses; another could end the play at a different
        // step.
        play = playgen::DecodeInput({bytes->begin(), bytes->end()}, playgen::kFuzzFrameBudget,
                                    scratch.path);
        header = {"The play of the fuzz_editor_play input " + fs::path(input).filename().string(),
                  Summary(play)};
    } else {
        std::cerr << "playgen: --seed, --input or --encode is needed\n" << app.help();
        return 2;
    }
    // The failed step is already the last in `play.steps`, so the script is still written and
    // reproduces the failure; only afterwards does the program return 1.
    if (!play.failure.empty()) header.push_back("its last step could not finish: " + play.failure);
    if (!Write(out, playgen::WriteScript(header, play.steps))) {
        std::cerr << "playgen: cannot write " << out << '\n';
        return 1;
    }
    if (!play.failure.empty()) {
        std::cerr << "playgen: a step could not finish: " << play.failure << '\n';
        return 1;
    }
    return 0;
}
