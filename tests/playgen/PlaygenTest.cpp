// Random plays: every step of the vocabulary encodes to bytes that decode to it again, at the
// limits of each form; the decoder never chooses a step that cannot play where the play stands;
// the gate's plays of fixed seeds fill the object table, play to their end here and in the
// sandbox with the real plug-in, and are the same every time; the fuzz target's seeds are the
// play corpus as the encoder writes it today.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/SaveCopies.h"
#include "tests/support/TempDir.h"
#include "tools/playgen/InProcessPlay.h"
#include "tools/playgen/PlayDecoder.h"
#include "tools/playgen/RandomPlay.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/Sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace sandbox;
using Steps = std::vector<Action>;

std::vector<std::string> Written(const Steps& steps) {
    std::vector<std::string> lines;
    for (const Action& step : steps) lines.push_back(FormatStep(step));
    return lines;
}

// The steps the bytes decode to, each played as it is decoded.
Steps Decoded(const std::vector<uint8_t>& bytes, const fs::path& folder) {
    playgen::InProcessPlay play(folder);
    playgen::ByteSource source(bytes.data(), bytes.size());
    playgen::PlayDecoder decoder(source, 100000);
    Steps steps;
    while (std::optional<Action> step = decoder.Next(play)) {
        steps.push_back(*step);
        std::optional<std::string> failure = play.Play(*step);
        EXPECT_FALSE(failure) << FormatStep(*step) << ": " << failure.value_or("");
    }
    return steps;
}

Steps Parsed(const std::string& text) {
    PlayScript script = ParsePlayScript(text);
    EXPECT_TRUE(script.errors.empty()) << script.errors[0].message;
    Steps steps;
    for (const Step& step : script.steps) steps.push_back(step.action);
    return steps;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kOpening = "state 1\nwait attached\n";

TEST(PlayDecoder, DecodesEveryEncodedStepAgainAtTheLimitsOfItsForm) {
    // Each step, and what it decodes to where the decoder's ranges make it several.
    const char* script = R"(tap F12
frame
wait texture
frames 40
click SPAWN 20
click CLEAR
cursor -3.5 1e-30
cursor 0.96 0.4
down LBUTTON
down 0x42
up 0xFE
tap RBUTTON
mouse -2147483648 2147483647
mouse 63 -64
mouse 64 -65
mouse 16255 -16256
mouse 16256 -16257
wheel 120
drag 5 -7 30
ranked on
ranked off
state 4
state -1
state 5
state -2147483648
kill
state 2
wait attached
rebuild
state 0
lack GET_MOUSE_WHEEL
savefile bytes 70
savefile record 12 0x2A17 nan inf -inf -0 1e-45 3.4028235e38 1
savefile repeat 150
savefile folder
savefile none
savefile empty
)";
    const char* decoded = R"(tap F12
frame
wait texture
frames 32
frames 8
click SPAWN 16
click SPAWN 4
click CLEAR
cursor -3.5 1e-30
cursor 0.96 0.4
down LBUTTON
down 0x42
up 0xFE
tap RBUTTON
mouse -2147483648 2147483647
mouse 63 -64
mouse 64 -65
mouse 16255 -16256
mouse 16256 -16257
wheel 120
drag 5 -7 24
drag 5 -7 6
ranked on
ranked off
state 4
state -1
state 5
state -2147483648
kill
state 2
wait attached
rebuild
state 0
lack GET_MOUSE_WHEEL
savefile bytes 64
savefile bytes 6
savefile record 12 0x2A17 nan inf -inf -0 1e-45 3.4028235e38 1
savefile repeat 150
savefile folder
savefile none
savefile empty
)";
    TempDir dir;
    std::vector<uint8_t> bytes = playgen::EncodePlay(Parsed(script));
    EXPECT_EQ(Written(Decoded(bytes, dir.path)), Written(Parsed(std::string(kOpening) + decoded)));
}

// The sandbox would refuse each of these where it stands; the decoder plays something else.
TEST(PlayDecoder, NeverChoosesAStepThatCannotPlayWhereThePlayStands) {
    struct Case {
        const char* steps;
        const char* decoded;
    };
    const Case cases[] = {
        {"rebuild\nkill\n", "rebuild\nframe\n"},           // out of the table
        {"rebuild\nwait attached\n", "rebuild\nframe\n"},  // never attached again
        {"wait texture\n", "frame\n"},                     // never asked for
        {"savefile folder\nsavefile record 0 0 1 2 3 0 0 0 1\n",
         "savefile folder\nsavefile none\n"},
        {"savefile folder\nsavefile bytes 3\n", "savefile folder\nsavefile none\n"},
        {"savefile bytes 35\nsavefile repeat 2\n", "savefile bytes 35\nsavefile empty\n"},
        // Twice the table's rows: the file grows no more.
        {"savefile bytes 36\nsavefile repeat 199\nsavefile bytes 1\n",
         "savefile bytes 36\nsavefile repeat 199\nsavefile empty\n"},
    };
    for (const Case& test : cases) {
        TempDir dir;
        EXPECT_EQ(Written(Decoded(playgen::EncodePlay(Parsed(test.steps)), dir.path)),
                  Written(Parsed(std::string(kOpening) + test.decoded)))
            << test.steps;
    }
}

// What scripts/random-plays plays through both builds.
constexpr int kGateSeeds = 30;

std::vector<uint32_t> KeptCopies(const fs::path& saveFile) {
    std::vector<uint32_t> numbers;
    editor::save::ListCopies(saveFile.string().c_str(), numbers);
    return numbers;
}

// Plays in one folder, one after the other (a fuzz run's inputs, a seed's attempts), each begin
// as in a folder of their own: without the save file and the copies an earlier one's SAVEs kept.
TEST(InProcessPlays, BeginWithoutAnEarlierPlaysSaveFileAndCopies) {
    TempDir dir;
    {
        playgen::InProcessPlay play(dir.path);
        for (const Action& step : Parsed("state 1\nwait attached\ntap F12\nframe\nwait texture\n"
                                         "click SPAWN\nclick SAVE\nframe\nclick CLEAR\n"
                                         "click SAVE\nframe\n")) {
            ASSERT_FALSE(play.Play(step)) << FormatStep(step);
        }
        ASSERT_TRUE(fs::exists(play.saveFile()));
        ASSERT_EQ(KeptCopies(play.saveFile()), std::vector<uint32_t>{1});
    }
    playgen::InProcessPlay play(dir.path);
    EXPECT_FALSE(fs::exists(play.saveFile()));
    EXPECT_EQ(KeptCopies(play.saveFile()), std::vector<uint32_t>{});
}

TEST(RandomPlays, OfTheGatesSeedsFillTheTableAndPlayToTheirEnd) {
    for (int seed = 1; seed <= kGateSeeds; ++seed) {
        TempDir dir;
        playgen::MadePlay play = playgen::MakeRandomPlay(seed, {}, dir.path);
        EXPECT_TRUE(play.filledTable) << "seed " << seed;
        EXPECT_EQ(play.failure, "") << "seed " << seed;
        // As a script, the same steps.
        std::string script = playgen::WriteScript({"seed " + std::to_string(seed)}, play.steps);
        EXPECT_EQ(Written(Parsed(script)), Written(play.steps)) << "seed " << seed;
    }
}

TEST(RandomPlays, AreTheSameEveryTime) {
    TempDir first, second;
    EXPECT_EQ(Written(playgen::MakeRandomPlay(7, {}, first.path).steps),
              Written(playgen::MakeRandomPlay(7, {}, second.path).steps));
}

// Made against the editor linked into the test, a play plays to its end with the plug-in too.
TEST(RandomPlays, PlayToTheirEndInTheSandboxWithThePlugIn) {
    for (int seed : {1, 2}) {
        TempDir dir;
        playgen::MadePlay play = playgen::MakeRandomPlay(seed, {}, dir.path / "made");
        fs::path script = dir.path / "random.play";
        std::ofstream(script) << playgen::WriteScript({}, play.steps);
        SandboxOptions options;
        options.script = script;
        options.outDir = dir.path / "out";
        options.plugin = TESSAL_PLUGIN_FILE;
        SandboxRun run = RunSandbox(options);
        EXPECT_TRUE(run.played) << "seed " << seed;
        EXPECT_EQ(run.errors, std::vector<std::string>{}) << "seed " << seed;
    }
}

// Made with `playgen --encode tests/plays/NAME.play -o fuzz/corpus/fuzz_editor_play/NAME`; a
// change of the decoder's forms must make them again.
TEST(FuzzSeeds, AreThePlayCorpusAsTheEncoderWritesIt) {
    for (const fs::directory_entry& entry : fs::directory_iterator(TESSAL_PLAY_CORPUS)) {
        if (entry.path().extension() != ".play") continue;
        std::string name = entry.path().stem().string();
        std::vector<uint8_t> bytes = playgen::EncodePlay(Parsed(ReadFile(entry.path())));
        std::string seed = ReadFile(fs::path(TESSAL_FUZZ_SEEDS) / name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), seed) << name;
    }
}

}  // namespace
