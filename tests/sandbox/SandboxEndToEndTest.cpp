// Whole plays through the real native plug-in: what lands in the output folder, the trace, the
// save file, and the same trace on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"
#include "tests/support/TempDir.h"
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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<json> ReadTrace(const fs::path& path) {
    std::istringstream in(ReadFile(path));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

std::vector<editor::PlacementRecord> ReadSave(const fs::path& path) {
    std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size() % sizeof(editor::PlacementRecord), 0u);
    std::vector<editor::PlacementRecord> records(bytes.size() / sizeof(editor::PlacementRecord));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(editor::PlacementRecord));
    return records;
}

bool Says(const std::vector<std::string>& account, const std::string& part) {
    return std::any_of(account.begin(), account.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class SandboxPlay : public testing::Test {
protected:
    sandbox::SandboxRun Play(const std::string& script, const std::string& out = "out",
                             std::vector<std::string> lack = {}) {
        fs::path file = dir.path / "test.play";
        std::ofstream(file) << script;
        return PlayFile(file, out, std::move(lack));
    }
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
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    fs::path out = dir.path / "out";
    EXPECT_EQ(run.trace, out / "trace.jsonl");
    EXPECT_FALSE(fs::exists(out / "Tessal.so"));  // the loaded copy goes again

    // The log was written beside the loaded copy, from load to unload.
    std::string log = ReadFile(out / "Tessal.log");
    EXPECT_NE(log.find("[INFO] [Brindlecast] Thread started"), std::string::npos);
    EXPECT_NE(log.find("[INFO] Tessal - Shutdown"), std::string::npos);

    std::vector<json> trace = ReadTrace(run.trace);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front()["frame"], 1);
    EXPECT_EQ(trace.front()["native"], "NETWORK_IS_GAME_RANKED");
    EXPECT_EQ(trace.size(), run.calls);
    std::vector<json> placed;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(placed), [](const json& call) {
        return call["native"] == "CREATE_OBJECT" && call["args"][5]["bool"] == true;
    });
    ASSERT_EQ(placed.size(), 1u);
    const json& create = placed[0];
    EXPECT_EQ(create["args"][0]["hash"], "0x64E8A2AB");  // catalogue entry 0
    int handle = create["wrote"][0]["int"];

    // The file holds that prop: as created, in the player's room, upright.
    std::vector<editor::PlacementRecord> records = ReadSave(out / "ObjectSave.bin");
    ASSERT_EQ(records.size(), 1u);
    const editor::PlacementRecord& record = records[0];
    EXPECT_EQ(record.placement.modelIndex, 0);
    EXPECT_EQ(record.placement.roomKey, 0x2A17);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.transform.position[i], create["args"][1 + i]["float"].get<float>());
    }
    EXPECT_EQ(std::vector<float>(record.transform.rotation, record.transform.rotation + 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    EXPECT_TRUE(Says(run.account, "editor switched on"));
    EXPECT_TRUE(Says(run.account, "spawned prop " + std::to_string(handle) + ": model 0"));
    EXPECT_TRUE(Says(run.account, "saved 1 record into ObjectSave.bin (36 bytes)"));
    EXPECT_TRUE(Says(run.account, "every record is a prop standing in the world"));
    EXPECT_TRUE(Says(run.account, "editor switched off"));
}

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
    EXPECT_FALSE(fs::exists(again.saveFile));
    std::vector<json> trace = ReadTrace(again.trace);
    ASSERT_EQ(trace.size(), 2u);  // the inactive editor's guard, once a frame
    EXPECT_EQ(trace[0]["frame"], 1);
    EXPECT_EQ(trace[1]["frame"], 2);
}

TEST_F(SandboxPlay, ANativeTheHostLacksIsSkippedAndMarked) {
    sandbox::SandboxRun run = Play(kSpawnAndSave, "out", {"GET_MOUSE_POSITION"});
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    int asked = 0;
    for (const json& call : ReadTrace(run.trace)) {
        if (call["native"] != "GET_MOUSE_POSITION") continue;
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
    EXPECT_EQ(unknown.errors,
              std::vector<std::string>{"--lack: the host has no native NO_SUCH_NATIVE"});
}

TEST_F(SandboxPlay, AScriptWithBadLinesIsNotPlayed) {
    sandbox::SandboxRun run = Play("state 1\nfrmes 3\nclick NOWHERE\n");
    EXPECT_FALSE(run.played);
    ASSERT_EQ(run.errors.size(), 2u);
    EXPECT_EQ(run.errors[0].rfind("test.play:2: unknown step 'frmes'", 0), 0u);
    EXPECT_EQ(run.errors[1].rfind("test.play:3: click: no menu row 'NOWHERE'", 0), 0u);
    EXPECT_FALSE(fs::exists(dir.path / "out" / "Tessal.log"));
}

TEST_F(SandboxPlay, AStepThatCannotFinishStopsThePlayAtItsLine) {
    // The editor was never switched on, so the texture is never asked for.
    sandbox::SandboxRun run = Play("state 1\nwait attached\nwait texture\nframes 5\n");
    EXPECT_TRUE(run.played);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(
        run.errors[0].rfind("test.play:3: wait texture: the cursor texture was not loaded", 0), 0u);
    // The plug-in was still unloaded and the trace written; the frames of line 4 never ran.
    EXPECT_NE(ReadFile(run.log).find("Tessal - Shutdown"), std::string::npos);
    std::vector<json> trace = ReadTrace(run.trace);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back()["frame"], 600);
}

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
    ASSERT_EQ(save.props.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const editor::PlacementRecord& record = records[i];
        const host::Prop& prop = save.props[i];
        EXPECT_EQ(editor::kModelCatalogue[record.placement.modelIndex], prop.model) << i;
        EXPECT_EQ(record.placement.roomKey, prop.roomKey) << i;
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
    EXPECT_NEAR(records[1].transform.rotation[2], std::sin(M_PI / 8), 1e-5);
    EXPECT_NEAR(records[1].transform.rotation[3], std::cos(M_PI / 8), 1e-5);

    // The account tells the play in its order, and LOAD built the props again after CLEAR.
    std::vector<size_t> order;
    for (const char* part :
         {"editor switched on", "clicked SPAWN", "cloned prop", ": moved prop", ": turned prop",
          "panned the camera", "deleted prop", "saved 3 records", "clicked CLEAR", "loaded 3 props",
          "editor switched off"}) {
        auto line = std::find_if(run.account.begin(), run.account.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
        ASSERT_NE(line, run.account.end()) << part;
        order.push_back(line - run.account.begin());
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(Says(run.account, "the editor is off, the counter last read 3"));
    EXPECT_TRUE(Says(run.account, "6 props stand in the world"));
}

}  // namespace
