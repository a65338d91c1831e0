// Whole plays through the real native plug-in: what lands in the output folder, the trace, the
// save file, and the same trace on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"
#include "editor/SaveFormat.h"
#include "tests/sandbox/CallsKept.h"
#include "tests/sandbox/PlayOptions.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/PluginHost.h"
#include "tools/sandbox/Sandbox.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Switches the editor on, spawns one prop, saves it and switches off again.
constexpr const char* kSpawnAndSave = R"(# spawn one prop and save it
state 1
wait attached
tap F12
frame
wait texture
click SPAWN
click SAVE
frame        # the save happens here
tap F12
frame
)";

// Binary mode keeps every byte as it is on disk, so two outputs can be compared exactly. A file
// that cannot be opened reads as an empty string and raises no failure here, so a test that needs
// the file to exist has to notice that in another way.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each line of the trace is a JSON value of its own, so the file is split first and parsed line by
// line. json::parse throws on a broken or blank line, which gtest reports as a failure of the
// calling test.
std::vector<json> ReadTrace(const fs::path& path) {
    std::istringstream in(ReadFile(path));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

std::vector<editor::PlacementRecord> ReadSave(const fs::path& path) {
    std::string bytes = ReadFile(path);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // stand in a function that returns one. After a bad length the decoding still goes on.
    EXPECT_EQ(bytes.size() % editor::save::kRecordBytes, 0u);
    return editor::save::DecodeRecords(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
}

// True when one line holds `part` whole; a text spread over two lines is not found. An empty
// account says nothing, so a negative check through this helper means little unless the test also
// shows that the play ran.
bool Says(const std::vector<std::string>& account, const std::string& part) {
    return std::any_of(account.begin(), account.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// `count` lines of the account from the first that begins with `start` (fewer at its end).
std::vector<std::string> LinesFrom(const std::vector<std::string>& account,
                                   const std::string& start, size_t count) {
    auto first = std::find_if(account.begin(), account.end(),
                              [&](const std::string& line) { return line.starts_with(start); });
    // The count is cut to the lines that are left: with 10 lines, a match at index 7 and a count
    // of 5, min(5, 3) gives 3 lines. Without a match `first` is the end, the distance is 0 and the
    // result is empty, so a comparison fails instead of reading past the end. The explicit
    // ptrdiff_t is needed since size_t and the distance are different types.
    return {first, first + std::min<ptrdiff_t>(count, account.end() - first)};
}

// gtest builds a new fixture for each test, so the runs inside one test share `dir` while two
// tests do not. Runs whose files are compared with each other need different `out` names; the same
// name on purpose plays into a used folder.
class SandboxPlay : public testing::Test {
protected:
    // Takes the script as text and lets PlayOptions set up the run. The messages then name the
    // script test.play, followed by the line number within that text, so adding a line to a script
    // shifts the numbers a test expects.
    sandbox::SandboxRun Play(const std::string& script, const std::string& out = "out",
                             std::vector<std::string> lack = {}) {
        sandbox::SandboxOptions options = PlayOptions(dir.path, script, dir.path / out);
        options.lack = std::move(lack);
        return sandbox::RunSandbox(options);
    }
    // Plays a file that already exists, so its messages carry that file's own name. The options
    // are filled in here instead of through PlayOptions, so a setting that all plays need has to
    // be added in both places.
    sandbox::SandboxRun PlayFile(const fs::path& file, const std::string& out = "out",
                                 std::vector<std::string> lack = {}) {
        sandbox::SandboxOptions options;
        options.script = file;
        options.outDir = dir.path / out;
        options.plugin = TESSAL_PLUGIN_FILE;
        options.lack = std::move(lack);
        return sandbox::RunSandbox(options);
    }

    TempDir dir;
};

TEST_F(SandboxPlay, LeavesTheLogTheSavedPropAndATraceOfEveryCall) {
    sandbox::SandboxRun run = Play(kSpawnAndSave);
    // The streamed text is evaluated only when the assertion fails, so errors[0] is read only if
    // there is an error. The fatal form matters too: the checks below would only add noise after a
    // play that went wrong.
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    fs::path out = dir.path / "out";
    EXPECT_EQ(run.trace, out / "trace.jsonl");
    EXPECT_FALSE(fs::exists(out / sandbox::PluginFileName()));  // the loaded copy goes again

    // The log was written beside the loaded copy, from load to unload.
    std::string log = ReadFile(out / "Tessal.log");
    EXPECT_NE(log.find("[INFO] [Brindlecast] Thread started"), std::string::npos);
    EXPECT_NE(log.find("[INFO] Tessal - Shutdown"), std::string::npos);

    std::vector<json> trace = ReadTrace(run.trace);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front()["frame"], 1);
    EXPECT_EQ(trace.front()["native"], "NETWORK_IS_GAME_RANKED");
    // One trace line per native call: the run's own count and the file have to agree, so a call
    // that was dropped or written twice shows up here.
    EXPECT_EQ(trace.size(), run.calls);
    std::vector<json> placed;
    // The name is tested first, and && stops there, so the sixth argument is looked up only on
    // CREATE_OBJECT calls; other natives may have fewer arguments. Exactly one match is then
    // required before placed[0] is used.
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(placed), [](const json& call) {
        return call["native"] == "CREATE_OBJECT" && call["args"][5]["bool"] == true;
    });
    ASSERT_EQ(placed.size(), 1u);
    const json& create = placed[0];
    EXPECT_EQ(create["args"][0]["hash"], "0x64E8A2AB");  // catalogue entry 0
    // The handle is what the call wrote back, not an argument. Taking it from the trace ties the
    // account's "spawned prop" line to this very call without fixing the number in the test.
    int handle = create["wrote"][0]["int"];

    // The file holds that prop: as created, in the player's room, upright.
    std::vector<editor::PlacementRecord> records = ReadSave(out / "ObjectSave.bin");
    ASSERT_EQ(records.size(), 1u);
    const editor::PlacementRecord& record = records[0];
    EXPECT_EQ(record.placement.modelIndex, 0);
    // The account prints the same key in decimal: 0x2A17 is 8192 + 2560 + 16 + 7 = 10775.
    EXPECT_EQ(record.placement.roomKey, 0x2A17);
    for (int i = 0; i < 3; ++i) {
        // Arguments 1 to 3 are the position. The comparison is exact, with no tolerance: the float
        // given to the native must come back unchanged both through the trace's text and through
        // the save file.
        EXPECT_EQ(record.transform.position[i], create["args"][1 + i]["float"].get<float>());
    }
    // The identity quaternion in the order x, y, z, w, which the account calls upright. Copying
    // the four floats into a vector compares them in one go and prints them all on a failure.
    EXPECT_EQ(std::vector<float>(record.transform.rotation, record.transform.rotation + 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    EXPECT_TRUE(Says(run.account, "editor switched on"));
    EXPECT_TRUE(Says(run.account, "spawned prop " + std::to_string(handle) + ": model 0"));
    // 36 bytes is one record: 12 for the position, 16 for the rotation and 8 for the model index
    // and room key together.
    EXPECT_TRUE(Says(run.account, "saved 1 record into ObjectSave.bin (36 bytes)"));
    EXPECT_TRUE(Says(run.account, "every record is a prop standing in the world"));
    EXPECT_TRUE(Says(run.account, "editor switched off"));
}

// A play's memory does not grow with its frames: each frame's calls go into the trace and the
// account, and the host drops them.
TEST_F(SandboxPlay, KeepsNoCallOfAnEarlierFrameAndTracesThemAll) {
    // Declared before the run and handed over as a plain pointer, so it has to outlive RunSandbox;
    // its counts are read after the play has ended.
    CallsKept kept;
    // The first part leaves the editor off after frame 8, so the extra F12 switches it on again
    // and the 300 frames run with a working editor. An idle one makes a single call a frame and
    // would prove little about memory.
    sandbox::SandboxOptions options = PlayOptions(
        dir.path, std::string(kSpawnAndSave) + "tap F12\nframes 300\n", dir.path / "out");
    options.observers = {&kept};
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    // The 300 frames come on top of the 8 that the first part of the script plays, so the count
    // has to be greater than 300.
    EXPECT_GT(kept.frames, 300);
    EXPECT_EQ(kept.olderKept, 0u);
    std::vector<json> trace = ReadTrace(run.trace);
    EXPECT_EQ(trace.size(), run.calls);
    // More than 50 calls a frame on average over the long stretch, which shows that the frames had
    // calls to drop and that the zero above was not reached by doing nothing.
    EXPECT_GT(run.calls, 300u * 50);
    // The last traced call belongs to the last frame the observer counted, so the trace was
    // written right up to the end of the play.
    EXPECT_EQ(trace.back()["frame"], kept.frames);
    EXPECT_TRUE(Says(run.account, "saved 1 record into ObjectSave.bin (36 bytes)"));
    EXPECT_TRUE(Says(run.account, std::to_string(run.calls) + " native calls in " +
                                      std::to_string(kept.frames) + " frames"));
}

// The two plays go into separate folders, so a path, a time or a thread's timing that leaked into
// the trace or the save file would make the byte comparison fail.
TEST_F(SandboxPlay, GivesTheSameTraceEveryRun) {
    sandbox::SandboxRun first = Play(kSpawnAndSave, "first");
    sandbox::SandboxRun second = Play(kSpawnAndSave, "second");
    ASSERT_TRUE(first.errors.empty() && second.errors.empty());
    EXPECT_EQ(ReadFile(first.trace), ReadFile(second.trace));
    EXPECT_EQ(ReadFile(first.saveFile), ReadFile(second.saveFile));

    // Playing into the same folder again replaces what the last run left. A state step alone
    // waits for the watcher's pass, so the first frame already runs the attached editor.
    sandbox::SandboxRun again = Play("state 1\nframes 2\n", "first");
    ASSERT_TRUE(again.errors.empty());
    // This script never saves, so a save file found here could only be the one left by the first
    // play into the folder.
    EXPECT_FALSE(fs::exists(again.saveFile));
    std::vector<json> trace = ReadTrace(again.trace);
    ASSERT_EQ(trace.size(), 2u);  // the inactive editor's guard, once a frame
    EXPECT_EQ(trace[0]["frame"], 1);
    EXPECT_EQ(trace[1]["frame"], 2);
}

// Withholds one native from the plug-in and follows the effect through the trace, the account and
// the outcome of the clicks. Then it checks that a name the host does not know is refused up
// front.
TEST_F(SandboxPlay, ANativeTheHostLacksIsSkippedAndMarked) {
    sandbox::SandboxRun run = Play(kSpawnAndSave, "out", {"GET_MOUSE_POSITION"});
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    int asked = 0;
    for (const json& call : ReadTrace(run.trace)) {
        if (call["native"] != "GET_MOUSE_POSITION") continue;
        // The calls are counted for two reasons: the checks in this loop would pass unseen if the
        // native was never asked for, and the account has to give this same total.
        ++asked;
        EXPECT_TRUE(call["skipped"].get<bool>());
        EXPECT_TRUE(call["args"].empty());
    }
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(Says(run.account, "the host lacks GET_MOUSE_POSITION: " + std::to_string(asked) +
                                      " calls skipped"));
    // Without a cursor position the click misses the menu: nothing is spawned or saved.
    EXPECT_FALSE(Says(run.account, "spawned"));
    EXPECT_FALSE(fs::exists(run.saveFile));

    sandbox::SandboxRun unknown = Play(kSpawnAndSave, "unknown", {"NO_SUCH_NATIVE"});
    EXPECT_FALSE(unknown.played);
    // Comparing with a list of one also checks that nothing else was reported. The pieces of the
    // message are adjacent literals, which the language joins into a single string; a comma
    // between them would make two errors of it.
    EXPECT_EQ(unknown.errors, std::vector<std::string>{
                                  "--lack: no native of the host is called 'NO_SUCH_NATIVE' (the "
                                  "trace names every native the plug-in calls)"});
    EXPECT_FALSE(fs::exists(dir.path / "unknown"));  // refused before anything was made
    sandbox::SandboxRun lower = Play(kSpawnAndSave, "lower", {"get_mouse_position"});
    // A name that differs from a known one only in case gets the right spelling in its message,
    // where the unknown name above gets the general hint.
    EXPECT_EQ(lower.errors, std::vector<std::string>{
                                "--lack: no native of the host is called 'get_mouse_position' "
                                "(names are case-sensitive: GET_MOUSE_POSITION)"});
}

// The script is checked whole before anything is played: both bad lines are reported at once, the
// good first line is not carried out, and the missing log shows that the plug-in did not start.
TEST_F(SandboxPlay, AScriptWithBadLinesIsNotPlayed) {
    sandbox::SandboxRun run = Play("state 1\nfrmes 3\nclick NOWHERE\n");
    EXPECT_FALSE(run.played);
    ASSERT_EQ(run.errors.size(), 2u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The rest of the message stays open, and its wording can change without touching this
    // test.
    EXPECT_EQ(run.errors[0].rfind("test.play:2: unknown step 'frmes'", 0), 0u);
    EXPECT_EQ(run.errors[1].rfind("test.play:3: click: no menu row 'NOWHERE'", 0), 0u);
    EXPECT_FALSE(fs::exists(dir.path / "out" / "Tessal.log"));
}

// A binary file, or a text that is mostly no play script, is said to be so in a few lines.
TEST_F(SandboxPlay, AFileThatIsNoScriptIsRefusedInAFewLines) {
    // The plug-in's own library file serves as the binary sample, since it is sure to be there
    // when the tests run.
    sandbox::SandboxRun binary = PlayFile(TESSAL_PLUGIN_FILE);
    EXPECT_FALSE(binary.played);
    EXPECT_EQ(binary.errors, std::vector<std::string>{
                                 fs::path(TESSAL_PLUGIN_FILE).filename().string() +
                                 " is no play script: it holds NUL bytes, as a binary file does"});
    std::string prose;
    for (int i = 0; i < 30; ++i) prose += "Dear diary, today I played.\n";
    sandbox::SandboxRun text = Play(prose);
    ASSERT_EQ(text.errors.size(), 21u);
    EXPECT_EQ(text.errors[19].rfind("test.play:20: unknown step 'dear'", 0), 0u);
    EXPECT_EQ(text.errors[20], "... and 10 more bad lines");
}

TEST_F(SandboxPlay, AStepThatCannotFinishStopsThePlayAtItsLine) {
    // The editor was never switched on, so the texture is never asked for.
    sandbox::SandboxRun run = Play("state 1\nwait attached\nwait texture\nframes 5\n");
    // Unlike a script with bad lines, this one is well formed and did start, so `played` is true
    // beside the error. The two have to be read together to tell a refused script from a stopped
    // play.
    EXPECT_TRUE(run.played);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(
        run.errors[0].rfind("test.play:3: wait texture: the cursor texture was not loaded", 0), 0u);
    // The plug-in was still unloaded and the trace written; the frames of line 4 never ran.
    EXPECT_NE(ReadFile(run.log).find("Tessal - Shutdown"), std::string::npos);
    std::vector<json> trace = ReadTrace(run.trace);
    ASSERT_FALSE(trace.empty());
    // The wait gave up at frame 600. The five frames of the last step would have carried the trace
    // to a later frame, as even the inactive editor makes one call in each.
    EXPECT_EQ(trace.back()["frame"], 600);
}

// Plays the demo script and holds the save file against the host's own list of props, taken at the
// time of the save, so the file is judged by the world and not by what the editor says of itself.
TEST_F(SandboxPlay, TheDemoSavesExactlyThePropsItPlaced) {
    sandbox::SandboxRun run = PlayFile(TESSAL_DEMO_PLAY);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    ASSERT_EQ(run.saves.size(), 1u);
    const sandbox::SaveFileChange& save = run.saves[0];

    // Spawned, cloned (moved and turned), one of a later model; the one spawned after it was
    // deleted again. The file is the props that stood in the world then, in the order placed.
    std::vector<editor::PlacementRecord> records = ReadSave(run.saveFile);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(fs::file_size(run.saveFile), 3 * 36u);
    // Fatal, because the loop below indexes both lists with one counter. It also relies on both
    // being in the order in which the props were placed.
    ASSERT_EQ(save.props.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const editor::PlacementRecord& record = records[i];
        const host::Prop& prop = save.props[i];
        // The file stores an index into the catalogue while the host knows the model itself, so
        // the index is looked up before the two are compared.
        EXPECT_EQ(editor::kModelCatalogue[record.placement.modelIndex], prop.model) << i;
        EXPECT_EQ(record.placement.roomKey, prop.roomKey) << i;
        // Three floats are 12 bytes and the four of the rotation are 16. Comparing bytes is
        // stricter than comparing values: 0.0 and -0.0 would count as different.
        EXPECT_EQ(std::memcmp(record.transform.position, &prop.position, 12), 0) << i;
        EXPECT_EQ(std::memcmp(record.transform.rotation, prop.quaternion, 16), 0) << i;
    }
    EXPECT_EQ(records[0].placement.modelIndex, 0);
    EXPECT_EQ(records[1].placement.modelIndex, 0);
    EXPECT_EQ(records[2].placement.modelIndex, 2);
    // The clone was dragged 8 units along the screen's right and turned 45 degrees about z.
    EXPECT_NEAR(std::hypot(records[1].transform.position[0] - records[0].transform.position[0],
                           records[1].transform.position[1] - records[0].transform.position[1]),
                8.0, 1e-4);
    // A quaternion holds the half angle: 45 degrees is pi/4, so z is sin(pi/8), about 0.3827, and
    // w is cos(pi/8), about 0.9239.
    EXPECT_NEAR(records[1].transform.rotation[2], std::sin(std::numbers::pi / 8), 1e-5);
    EXPECT_NEAR(records[1].transform.rotation[3], std::cos(std::numbers::pi / 8), 1e-5);

    // The account tells the play in its order, and LOAD built the props again after CLEAR.
    auto line = run.account.begin();
    for (const char* part :
         {"editor switched on", "clicked SPAWN", "cloned prop", ": moved prop", ": turned prop",
          "panned the camera", "deleted prop", "saved 3 records", "clicked CLEAR", "loaded 3 props",
          "editor switched off"}) {
        // Each search starts at the line found last, so the parts have to appear in this order,
        // though one line may serve two neighbouring parts. The iterator is not moved on in
        // between.
        line = std::find_if(line, run.account.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
        // Fatal so that the first part out of order is the one reported; searching on from the end
        // would fail for all the later parts as well.
        ASSERT_NE(line, run.account.end()) << part << " in its place";
    }
    EXPECT_TRUE(Says(run.account, "the editor is off, the counter last read 3"));

    // The props CLEAR left standing are told apart from the ones LOAD put in the table, and each
    // pan is told on its own: A there, D back.
    EXPECT_EQ(LinesFrom(run.account, "6 props stand in the world", 7),
              (std::vector<std::string>{
                  "6 props stand in the world: 3 in the editor's table, which SAVE writes, and 3 "
                  "out of it, which CLEAR or LOAD left standing and SAVE leaves out:",
                  "    prop 4: model 0 at (124, -45, 10.135), upright, room 10775  <- not in the "
                  "table since CLEAR in frame 118",
                  "    prop 5: model 0 at (116, -45, 10.135), turned 45.0 degrees about (0, 0, 1), "
                  "room 10775  <- not in the table since CLEAR in frame 118",
                  "    prop 6: model 2 at (120, -48, 10.242), upright, room 10775  <- not in the "
                  "table since CLEAR in frame 118",
                  "    prop 8: model 0 at (124, -45, 10.135), upright, room 10775",
                  "    prop 9: model 0 at (116, -45, 10.135), turned 45.0 degrees about (0, 0, 1), "
                  "room 10775",
                  "    prop 10: model 2 at (120, -48, 10.242), upright, room 10775"}));
    EXPECT_TRUE(Says(run.account,
                     "frames 6-25: panned the camera: its anchor went from (120.5, -45.25, "
                     "10.304) to (124.448, -44.608, 10.304)"));
    // The way back ends at the exact coordinates where the first pan began. One line for both
    // would show no movement at all.
    EXPECT_TRUE(Says(run.account,
                     "frames 28-47: panned the camera: its anchor went from (124.448, -44.608, "
                     "10.304) to (120.5, -45.25, 10.304)"));
}

// A move that turns back or aside begins a line of its own, however soon it follows: one line
// for both would tell where the camera (or the prop) started and ended, and hide the way.
TEST_F(SandboxPlay, EachWayAMoveTakesIsToldOnItsOwn) {
    // W then S turns straight back, and D then W turns aside with no idle frame between them. The
    // two drags to the right differ only slightly in direction, which must not start a new line,
    // while the last one goes back the way it came.
    sandbox::SandboxRun run = Play(R"(state 1
tap F12
frame
wait texture
down W
frames 5
up W
down S
frames 5
up S
frame
down D
frames 3
up D
down W
frames 3
up W
click SPAWN
cursor 0.4 0.5
down LBUTTON
frame
drag 25 0 2
drag 25 5 2            # on much the same way: the same line
drag -25 0 2           # back
up LBUTTON
)");
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    std::vector<std::string> moves;
    std::copy_if(run.account.begin(), run.account.end(), std::back_inserter(moves),
                 [](const std::string& line) {
                     return line.find(": panned the camera") != std::string::npos ||
                            line.find(": moved prop") != std::string::npos;
                 });
    // The whole list is compared, so an extra line fails as well as a lost one. A drag of 25 moves
    // the prop 0.4 units: the two to the right take x from 120 to 119.2 in frames 24-27, the 5
    // down adds 0.08 to y, and the one back gives x 119.6 in frames 28-29.
    EXPECT_EQ(moves,
              (std::vector<std::string>{
                  "frames 5-9: panned the camera: its anchor went from (120.5, -45.25, 10.304) to "
                  "(120.564, -45.645, 10.304)",
                  "frames 10-14: panned the camera: its anchor went from (120.564, -45.645, "
                  "10.304) to (120.5, -45.25, 10.304)",
                  "frames 16-18: panned the camera: its anchor went from (120.5, -45.25, 10.304) "
                  "to (120.263, -45.289, 10.304)",
                  "frames 19-21: panned the camera: its anchor went from (120.263, -45.289, "
                  "10.304) to (120.302, -45.525, 10.304)",
                  "frames 24-27: moved prop 4 from (120, -46, 10.307) to (119.2, -45.92, 10.307)",
                  "frames 28-29: moved prop 4 from (119.2, -45.92, 10.307) to (119.6, -45.92, "
                  "10.307)"}));
}

// The account follows the editor's table only as far as the host shows it: a CLEAR whose
// click the host could not flash is not seen, and then the account does not say which props
// are out of the table, since it cannot tell.
TEST_F(SandboxPlay, WhatTheTableHoldsIsToldOnlyWhenTheCounterAgrees) {
    // SPAWN 2 places props 4 and 5. The save file is then replaced by one record of model 3, so
    // LOAD puts prop 6 in the table and leaves 4 and 5 standing outside it. CLEAR does the same to
    // prop 6, and the last SPAWN adds prop 7: one prop in the table, three out of it.
    const std::string script =
        "state 1\ntap F12\nframe\nwait texture\nclick SPAWN 2\n"
        "savefile record 3 0x2A17 110 -40 10 0 0 0 1\nclick LOAD\nframe\n"
        "click CLEAR\nclick SPAWN\nframe\n";
    sandbox::SandboxRun seen = Play(script, "seen");
    ASSERT_TRUE(seen.errors.empty()) << seen.errors[0];
    EXPECT_EQ(LinesFrom(seen.account, "4 props stand in the world", 5),
              (std::vector<std::string>{
                  "4 props stand in the world: 1 in the editor's table, which SAVE writes, and 3 "
                  "out of it, which CLEAR or LOAD left standing and SAVE leaves out:",
                  "    prop 4: model 0 at (120, -46, 10.304), upright, room 10775  <- not in the "
                  "table since LOAD in frame 8",
                  "    prop 5: model 0 at (120, -46, 10.304), upright, room 10775  <- not in the "
                  "table since LOAD in frame 8",
                  "    prop 6: model 3 at (110, -40, 10), upright, room 10775  <- not in the "
                  "table since CLEAR in frame 9",
                  "    prop 7: model 0 at (120, -46, 10.304), upright, room 10775"}));

    // The same script without the native that shows the flash. With CLEAR unseen, the prop from
    // LOAD and the one from SPAWN would make 2 in the table, but the counter reads 1, so the
    // account must not claim to know the table.
    sandbox::SandboxRun hidden = Play(script, "hidden", {"DISPLAY_TEXT_WITH_LITERAL_STRING"});
    ASSERT_TRUE(hidden.errors.empty()) << hidden.errors[0];
    EXPECT_TRUE(Says(hidden.account, "the counter last read 1"));
    EXPECT_TRUE(Says(hidden.account, "4 props stand in the world:"));
    // The count of props in the world comes from the host and is still told. Only the split by
    // table has to go, both from the heading and from the single prop lines.
    EXPECT_FALSE(Says(hidden.account, "the editor's table"));
    EXPECT_FALSE(Says(hidden.account, "not in the table"));
}

}  // namespace

namespace {

// After kSpawnAndSave: prop 4 of model 0 on the ground below the player, saved, editor off.
struct Expected {
    // The step as written in the script, without a line end. A failed expectation repeats it word
    // for word, so the test builds the expected message from this same text.
    const char* step;
    const char* unmet;  // null: it holds
};

// Combines the plays of SandboxPlay with a parameter. Each case gets a fixture and a folder of its
// own and plays the whole spawn-and-save script again, so no case can disturb another.
class Expectations : public SandboxPlay, public testing::WithParamInterface<Expected> {};

TEST_P(Expectations, HoldOrSayWhatWasFoundInstead) {
    sandbox::SandboxRun run = Play(std::string(kSpawnAndSave) + GetParam().step + "\n");
    // An expectation that does not hold is no error of the play: it goes into `unmet`, and
    // `errors` stays empty in both kinds of case.
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    if (!GetParam().unmet) {
        EXPECT_EQ(run.unmet, std::vector<std::string>{});
        return;
    }
    ASSERT_EQ(run.unmet.size(), 1u);
    EXPECT_EQ(run.unmet[0],
              "test.play:12: " + std::string(GetParam().step) + ": " + GetParam().unmet);
}

INSTANTIATE_TEST_SUITE_P(
    AfterASpawnAndASave, Expectations,
    testing::Values(
        Expected{"expect editor off", nullptr},
        Expected{"expect editor on",
                 "the scripted cameras are off, the player has control, the HUD is shown, the "
                 "radar shown"},
        Expected{"expect props 1", nullptr},
        Expected{"expect props 2", "1 placed props stand in the world"},
        Expected{"expect prop 4 model 0 at 120 -46 10.304 rotation 0 0 0 1", nullptr},
        Expected{"expect prop 4 model 0 at 120 -46 10.31",
                 "prop 4 is model 0 at 120 -46 10.304 rotation 0 0 0 1"},
        Expected{"expect prop 4 model 1 at 120 -46 10.304",
                 "prop 4 is model 0 at 120 -46 10.304 rotation 0 0 0 1"},
        Expected{"expect prop 3 model 0 at 120 -46 10.304", "no placed prop 3 stands in the world"},
        Expected{"expect counter 1",
                 "the counter was not drawn in frame 8 (the menu is drawn only while the editor is "
                 "on, its texture has streamed in and the right button is up)"},
        Expected{"expect anchor 0 0 0", "no active camera stands on an anchor"},
        Expected{"expect save bytes 36", nullptr},
        Expected{"expect save bytes 72", "ObjectSave.bin holds 36 bytes"},
        Expected{"expect save folder", "ObjectSave.bin holds 36 bytes"},
        Expected{"expect record 0 model 0 room 0x2A17 at 120 -46 10.304 rotation 0 0 0 1", nullptr},
        Expected{"expect record 0 model 0 room 0x2A18 at 120 -46 10.304 rotation 0 0 0 1",
                 "record 0 is model 0 room 10775 at 120 -46 10.304 rotation 0 0 0 1"},
        Expected{"expect record 1 model 0 room 0 at 0 0 0 rotation 0 0 0 1",
                 "ObjectSave.bin holds 1 whole records"},
        Expected{"expect copy 1 none", nullptr},  // the save replaced no file
        Expected{"expect copy 1 bytes 36", "there is no ObjectSave.bin.1"},
        Expected{"expect log 1 [INFO] [Brindlecast] Thread started", nullptr},
        Expected{"expect log 0 [INFO] [Brindlecast] Thread restarted", nullptr},
        Expected{"expect log 1 [INFO] Tessal - Shutdown", "the log holds that line 0 times"},
        Expected{"expect thread running", nullptr},
        Expected{"expect thread killed", "the editor thread is running"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SandboxPlay, AnUnmetExpectationLetsThePlayGoOnToItsEnd) {
    sandbox::SandboxRun run = Play(std::string(kSpawnAndSave) +
                                   "expect props 9\nexpect thread absent\ntap F12\nframe\n"
                                   "expect editor on\n");
    EXPECT_TRUE(run.errors.empty());
    // Two of the three expectations fail. The third comes after the editor was switched on again
    // and holds, which shows that the steps after a failed one are really carried out.
    EXPECT_EQ(run.unmet.size(), 2u);
    EXPECT_TRUE(Says(run.account, "frame 9: editor switched on"));
    // The account tells them too, where they were found, and so does its file.
    std::vector<std::string> file = sandbox::ReadLines(run.accountFile);
    // The file has to match the account in memory line for line, so the checks below can use
    // either of them.
    EXPECT_EQ(file, run.account);
    std::vector<std::string> told;
    std::copy_if(file.begin(), file.end(), std::back_inserter(told), [](const std::string& line) {
        return line.find("did not hold") != std::string::npos;
    });
    // Fatal because told.back() is used below and must not be called on an empty list. Both lines
    // carry frame 8, the last one played before the two steps.
    ASSERT_EQ(told, (std::vector<std::string>{
                        "after frame 8: test.play:12: expect props 9 did not hold: 1 placed props "
                        "stand in the world",
                        "after frame 8: test.play:13: expect thread absent did not hold: the "
                        "editor thread is running"}));
    auto switchedOn = std::find(file.begin(), file.end(), "frame 9: editor switched on");
    auto unmet = std::find(file.begin(), file.end(), told.back());
    // The failed expectations stand before the switch-on of frame 9, at the point where they were
    // checked, and are not gathered at the end of the account.
    EXPECT_LT(unmet, switchedOn);
}

// An expected log line is free text: a terminal gets it escaped.
TEST_F(SandboxPlay, AnUnmetExpectationShowsItsTextEscaped) {
    // The script holds a real ESC byte, which starts a terminal control sequence, and a BEL byte.
    // The doubled backslashes in the expected texts stand for the visible characters \x1B and
    // \x07, so neither raw byte reaches the message or the account.
    sandbox::SandboxRun run = Play("state 1\nexpect log 1 \x1B[2J\x07\n");
    ASSERT_EQ(run.unmet, std::vector<std::string>{"test.play:2: expect log 1 \\x1B[2J\\x07: the "
                                                  "log holds that line 0 times"});
    EXPECT_TRUE(Says(run.account, "test.play:2: expect log 1 \\x1B[2J\\x07 did not hold"));
}

// What kept the script from playing to its end is in the account, at its point of the play: a
// play that stopped does not read like one that had nothing to do.
TEST_F(SandboxPlay, TheAccountSaysWhereThePlayStoppedAndWhy) {
    // The line is well formed, so the check before the play lets it pass, and the name is refused
    // only when the step is reached. That is why two frames were played and the three after it
    // were not.
    sandbox::SandboxRun run = Play("state 1\nframes 2\nlack NO_SUCH_NATIVE\nframes 3\n");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0],
              "test.play:3: lack: no native of the host is called 'NO_SUCH_NATIVE' "
              "(the trace names every native the plug-in calls)");
    EXPECT_TRUE(Says(run.account, "after frame 2: the play stopped at " + run.errors[0]));
    EXPECT_TRUE(Says(sandbox::ReadLines(run.accountFile), "the play stopped at test.play:3"));
    // The editor was never switched on, so each of the two frames holds just the one call of its
    // guard.
    EXPECT_TRUE(Says(run.account, "2 native calls in 2 frames"));

    // Comments and blank lines alone make a valid script, so there is no error. The account still
    // must not be empty, as it has to say why nothing happened.
    sandbox::SandboxRun empty = Play("# only a comment\n\n", "empty");
    EXPECT_TRUE(empty.errors.empty());
    ASSERT_FALSE(empty.account.empty());
    EXPECT_EQ(empty.account[0],
              "the script has no steps: the plug-in was loaded and unloaded, and no frame ran");
}

// A menu change shows in the frame after its cause: it is told beside the cause.
TEST_F(SandboxPlay, AMenuChangeIsToldBesideItsCause) {
    sandbox::SandboxRun run = PlayFile(TESSAL_DEMO_PLAY);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    // Gives the index of an exact line, or the size of the account if it is not there. The callers
    // compare with "less than", so a line that is not found fails the check.
    auto at = [&](const std::string& line) {
        return std::find(run.account.begin(), run.account.end(), line) - run.account.begin();
    };
    ptrdiff_t clicked = at("frame 91: clicked OBJECT");
    // Has to hold before the neighbours are read by index. The cast keeps both sides signed, since
    // iterator distances are signed and size() is not.
    ASSERT_LT(clicked, static_cast<ptrdiff_t>(run.account.size()));
    EXPECT_EQ(run.account[clicked + 1], "frame 91: the menu now shows model 1");
    EXPECT_EQ(run.account[clicked + 2], "frame 92: clicked OBJECT");
    EXPECT_EQ(run.account[clicked + 3], "frame 92: the menu now shows model 2");
    EXPECT_EQ(run.account[clicked - 1], "frame 90: CTRL is up: the menu now shows mode MOVE");
    EXPECT_LT(at("frame 57: CTRL is down: the menu now shows mode ROTATE"), clicked);
    // The click of frame 92 shows in the menu drawn in frame 93, but it is told under frame 92. A
    // line for 93 would mean the change was told late or twice.
    EXPECT_FALSE(Says(run.account, "frame 93: the menu"));
}

TEST_F(SandboxPlay, AnUnmetExpectationWritesEvenTheLargestNumbersInFull) {
    // No frame is played: the steps write the save file and check it directly. -3.4028235e38 is
    // the lowest finite float, and in full it takes 39 digits and a sign, so it is the longest
    // whole number this text has to hold. The digits of 3e38 are those of the nearest float.
    sandbox::SandboxRun run = Play(
        "savefile record 0 0x2A17 3e38 -3.4028235e38 0.5 0 0 0 1\n"
        "expect record 0 model 0 room 0x2A17 at 0 0 0 rotation 0 0 0 1\n");
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    ASSERT_EQ(run.unmet.size(), 1u);
    EXPECT_EQ(run.unmet[0],
              "test.play:2: expect record 0 model 0 room 0x2A17 at 0 0 0 rotation 0 0 0 1: "
              "record 0 is model 0 room 10775 at 300000000549775575777803994281145270272 "
              "-340282346638528859811704183484516925440 0.5 rotation 0 0 0 1");
}

// The host's side of the editor thread's life: a change of state with nothing to show, then a
// kill, must never meet in the watcher's pass, or the kill would be undone at once.
constexpr const char* kKillAndRestart = R"(state 1
state 2          # the thread runs on: nothing to see
kill             # right after: the pass for 2 must be over
frames 2
expect thread killed
state 3          # killed and 2 or more: the watcher restarts it
expect thread running
expect log 1 [INFO] [Brindlecast] Thread restarted
state 4          # running: nothing happens
kill
rebuild          # the host's fresh table: the thread is out of it
expect thread absent
state 1          # and the watcher puts it in again
expect thread running
frames 2
)";

TEST_F(SandboxPlay, KillsAndRestartsGiveTheSameLogAndTraceEveryRun) {
    sandbox::SandboxRun first = Play(kKillAndRestart, "first");
    ASSERT_TRUE(first.errors.empty()) << first.errors[0];
    // The script checks the thread's state itself after each step, so an empty list here carries
    // most of the test; the comparisons below add that the order is the same each time.
    EXPECT_EQ(first.unmet, std::vector<std::string>{});
    std::vector<std::string> log = sandbox::ReadLines(first.log);
    log.erase(log.begin(), log.begin() + 2);  // the date
    // The host and the watcher's thread work side by side, so a wrong order between them might
    // show only now and then. Ten more runs give it a chance to appear, each replacing what the
    // last one left in the same folder.
    for (int run = 0; run < 10; ++run) {
        sandbox::SandboxRun again = Play(kKillAndRestart, "again");
        ASSERT_TRUE(again.errors.empty()) << again.errors[0];
        EXPECT_EQ(again.unmet, std::vector<std::string>{});
        std::vector<std::string> lines = sandbox::ReadLines(again.log);
        // Cut in the same way as the first log, so that only the lines that should repeat are
        // compared.
        lines.erase(lines.begin(), lines.begin() + 2);
        EXPECT_EQ(lines, log) << "run " << run;
        EXPECT_EQ(ReadFile(again.trace), ReadFile(first.trace)) << "run " << run;
    }
    // The kill comes before the script's first frames step, and the restart comes after two frames
    // and before the next one. The account therefore places both between frames instead of inside
    // one.
    EXPECT_TRUE(Says(first.account,
                     "before the first frame: the host killed the editor thread in slot 16"));
    EXPECT_TRUE(Says(first.account, "after frame 2: the watcher restarted the editor thread"));
    EXPECT_TRUE(Says(first.account, "after frame 2: the host rebuilt its thread table"));
}

TEST_F(SandboxPlay, TheAccountTellsWhatDidNotHappenAndWhy) {
    // Each step here comes to nothing or only half succeeds, and the account has to give the
    // reason. None of it is an error of the script, so the play still ends with no errors.
    sandbox::SandboxRun run = Play(R"(state 1
click SPAWN            # the editor is off
tap F12
frame
click SPAWN            # the cursor texture is still streaming in
wait texture
click CLONE            # nothing is selected: a spawn
click DELETE
click DELETE           # nothing left
savefile folder
click SAVE
frame                  # the save fails
savefile none
savefile record 1 0x2A17 100 -40 10 0 0 0 1
savefile record 13 0 100 -40 10 0 0 0 1
savefile record 2 0 nan -40 10 0 0 0 1
savefile bytes 4
click LOAD
frame
down RBUTTON
click SPAWN            # the right button hides the menu
up RBUTTON
frame
)");
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    // Each text is looked for on its own, so their order is not checked here. The file has 3
    // records and 4 loose bytes, 3 * 36 + 4 = 112. Records are counted from 0: #0 is loaded, #1
    // has index 13 where the catalogue ends at 12, and #2 has a position that is not a number.
    for (const char* line : {
             "frame 1: clicked SPAWN while the editor was off: the click was not taken",
             "frame 3: clicked SPAWN before the menu was there (its cursor texture had not "
             "streamed in): the click was not taken",
             "frame 6: CLONE had nothing to clone (no prop is selected): spawned prop 4",
             "frame 8: nothing was deleted: no prop is selected",
             "after frame 8: ObjectSave.bin is now a folder",
             "frame 10: SAVE failed: ObjectSave.bin is as it was (a folder); the log says "
             "\"[WARN] Saving ObjectSave.bin failed; the earlier file is kept\"",
             "frame 12: loaded 1 prop from ObjectSave.bin",
             "    of the file's 3 records and 4 bytes over (112 bytes), 2 records were not loaded:",
             "    #1: model index 13 names no catalogue entry (0 to 12): skipped",
             "    #2: a position or rotation value is not a finite number: skipped",
             "    the last bytes are no whole record (36 bytes each): never read",
             "frame 13: clicked SPAWN while the right button hid the menu: the click was not taken",
         }) {
        EXPECT_TRUE(Says(run.account, line)) << line;
    }
    // With nothing selected the CLONE click became a spawn, and the account must not call it a
    // clone.
    EXPECT_FALSE(Says(run.account, "cloned"));
}

TEST_F(SandboxPlay, ASpawnOnAFullTableAndAnOversizedLoadSayWhatTheyLeft) {
    std::string script = "state 1\ntap F12\nframe\nwait texture\n";
    // Fills all 100 rows of the table, one click a frame, so that the CLONE after them in frame
    // 105 finds no room.
    for (int i = 0; i < 100; ++i) script += "click SPAWN\n";
    // One record and 104 copies of it make 105, numbered #0 to #104. LOAD fills the 100 rows with
    // #0 to #99 and leaves five. It acts in the frame after its click, clicked in 106 and done in
    // 107, so the script needs one more frame step at its end.
    script +=
        "click CLONE\nsavefile record 0 0 1 2 3 0 0 0 1\nsavefile repeat 104\n"
        "click LOAD\nframe\n";
    sandbox::SandboxRun run = Play(script);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_TRUE(Says(run.account,
                     "frame 105: nothing was placed: the table is full (the counter "
                     "reads 100)"));
    EXPECT_TRUE(Says(run.account, "frame 107: loaded 100 props from ObjectSave.bin"));
    EXPECT_TRUE(Says(run.account,
                     "    #100 to #104: past the table's 100 rows: LOAD stopped "
                     "before them"));
}

// A file far larger than the editor writes is read whole only where the play changes it, and
// its account stays short.
TEST_F(SandboxPlay, ALoadOfAHugelyDamagedFileIsToldInAFewLines) {
    std::vector<editor::PlacementRecord> records(1000);
    for (size_t i = 0; i < records.size(); ++i) {
        // The index alternates between 13 and 14 so that neighbouring records are skipped for
        // different reasons. Records with the same reason in a row would be told as one stretch,
        // and the limit on the number of stretches would not be reached.
        records[i].placement = {static_cast<int32_t>(13 + i % 2), 0};  // no model of the catalogue
        // Makes the rotation a proper one, so the model index is the only thing wrong with these
        // records.
        records[i].transform.rotation[3] = 1.0f;
    }
    // A good record after the 1000 bad ones: it is loaded only if LOAD skips what it cannot use
    // and goes on to the end of the file.
    records.push_back({{4, 0x2A17}, {{120, -46, 10}, {0, 0, 0, 1}}});
    std::vector<uint8_t> bytes = editor::save::EncodeRecords(records);
    fs::path seed = dir.path / "damaged.bin";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the play reads it.
    std::ofstream(seed, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    sandbox::SandboxOptions options = PlayOptions(
        dir.path, "state 1\ntap F12\nframe\nwait texture\nclick LOAD\nframe\n", dir.path / "out");
    options.seedSave = seed;
    sandbox::SandboxRun run = sandbox::RunSandbox(options);
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_TRUE(Says(run.account, "before the play: ObjectSave.bin is 1001 records (36036 bytes)"));
    EXPECT_TRUE(Says(run.account, ": loaded 1 prop from ObjectSave.bin"));
    EXPECT_TRUE(Says(run.account,
                     "    of the file's 1001 records (36036 bytes), 1000 records "
                     "were not loaded:"));
    // The first 12 stretches, #0 to #11, are told one by one, and #11 is odd and so has index 14.
    // The other 1000 - 12 = 988 are summed up in one line, and #12 must not appear.
    EXPECT_TRUE(Says(run.account, "    #11: model index 14 names no catalogue entry"));
    EXPECT_TRUE(Says(run.account, "    ... and 988 stretches more of records not loaded"));
    EXPECT_FALSE(Says(run.account, "#12:"));
    EXPECT_LT(run.account.size(), 40u);
}

// The save file is read after a SAVE's tick, known by the click's flash; a host that cannot show
// the flash hides no save.
TEST_F(SandboxPlay, ASaveIsSeenWhenTheHostShowsNoFlash) {
    // Without the flash the account cannot name a SAVE click, so it reports that the plug-in
    // changed the file. The save is still recorded with its 36 bytes.
    sandbox::SandboxRun run = Play(kSpawnAndSave, "out", {"DISPLAY_TEXT_WITH_LITERAL_STRING"});
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    ASSERT_EQ(run.saves.size(), 1u);
    EXPECT_EQ(run.saves[0].content.bytes, 36u);
    EXPECT_TRUE(Says(run.account,
                     "frame 7: the plug-in changed it: ObjectSave.bin is now 1 record "
                     "(36 bytes)"));
}

TEST_F(SandboxPlay, ASaveFileThatIsAFolderIsReportedAsOne) {
    sandbox::SandboxRun run = Play("state 1\nsavefile folder\nframes 2\n");
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_EQ(run.saveFileKind, sandbox::SaveFileContent::Kind::Folder);
    // The function passed in decides how a path is printed. Giving the bare file name keeps the
    // temporary folder out of the text, so the line can be compared exactly.
    std::vector<std::string> outputs = sandbox::DescribeOutputs(
        run, [](const fs::path& path) { return path.filename().string(); });
    EXPECT_EQ(outputs.back(), "  ObjectSave.bin  a folder, not a save file");
    // A later run into the same folder starts without it.
    sandbox::SandboxRun again = Play("state 1\nexpect save none\n");
    EXPECT_TRUE(again.errors.empty() && again.unmet.empty());
}

}  // namespace
