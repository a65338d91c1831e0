// A whole game with the real library: the game starts, the player switches the editor on,
// places three props, saves them, and the game unloads the library.
#include <cstring>
#include <fstream>
#include <iterator>

#include "bridge/HostAddresses.h"
#include "editor/SaveFormat.h"
#include "tests/win32/PluginFixture.h"

namespace {

constexpr uint32_t kAnchorModel = 0xD55EC9B8;
// The first three models of the catalogue, the ones the three spawns step through.
constexpr uint32_t kFirstModels[] = {0x64E8A2AB, 0xB11224A5, 0x9096996C};

// The props the editor placed, oldest first (handles only grow), without its camera anchor.
std::vector<host::Prop> PlacedProps(const host::World& world) {
    std::vector<host::Prop> props;
    for (const auto& [handle, prop] : world.props) {
        if (prop.model != kAnchorModel) props.push_back(prop);
    }
    return props;
}

std::vector<editor::PlacementRecord> ReadSaveFile(const std::filesystem::path& path, size_t* size) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *size = bytes.size();
    return editor::save::DecodeRecords(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
}

bool SameBits(const float* a, const float* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// The first slot at or above the count plus 10, after the insertion's increment, whose host
// thread is free.
int FirstFreeSlotAboveCount(host::SimHost& sim) {
    int32_t start = *testhost::LiveCell<int32_t>(host101::kThreadCount) + 1 + 10;
    for (int slot = start; slot < sim.SlotCount(); ++slot) {
        if (sim.OwnThread(slot).threadId == 0) return slot;
    }
    return -1;
}

TEST_F(PluginTest, APlayThroughPlacesThreePropsSavesThemAndGivesTheSlotBack) {
    int expectedSlot = FirstFreeSlotAboveCount(sim());
    ASSERT_GE(expectedSlot, 0);
    GameTypes::scrThread* displaced = sim().SlotThread(expectedSlot);
    // Which thread the host sees as running while the editor's tick calls a native.
    std::vector<GameTypes::scrThread*> activeDuringTick;
    sim().natives.Add("NETWORK_IS_GAME_RANKED", "", [&](host::NativeArgs& args) {
        activeDuringTick.push_back(
            *testhost::LiveCell<GameTypes::scrThread*>(host101::kActiveThread));
        args.ReturnBool(false);
    });

    Load();
    NativeThread* editor = StartGame();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(game().PluginSlot(), expectedSlot);
    EXPECT_EQ(editor->slotIndex, expectedSlot);
    EXPECT_EQ(editor->displacedThread, displaced);
    EXPECT_STREQ(editor->Name(), "Brindlecast");
    EXPECT_EQ(editor->scriptHash, host::HashString("Brindlecast"));
    EXPECT_EQ(editor->threadId, 100);
    EXPECT_EQ(*testhost::LiveCell<int32_t>(host101::kNextThreadId), 101);

    game().SwitchEditor();
    EXPECT_TRUE(sim().world.scriptedCamerasActive);
    EXPECT_FALSE(sim().world.player.control);
    ASSERT_TRUE(game().WaitForMenu()) << "the cursor texture never streamed in";
    for (int spawn = 0; spawn < 3; ++spawn) {
        // A different model each time tells the saved records apart.
        if (spawn > 0) game().ClickMenuRow(editor::kRowObject);
        game().ClickMenuRow(editor::kRowSpawn);
        ASSERT_EQ(PlacedProps(sim().world).size(), static_cast<size_t>(spawn + 1));
    }
    game().ClickMenuRow(editor::kRowSave);
    EXPECT_FALSE(std::filesystem::exists(gameDir / "ObjectSave.bin"))
        << "saved before the next tick";
    game().RunFrames(1);

    // Every frame the host called the slot's Update (which reaches the host's update routine)
    // and its Run (which ticks the editor with itself as the running thread, then restores).
    EXPECT_EQ(static_cast<size_t>(sim().updateCalls), activeDuringTick.size());
    EXPECT_EQ(activeDuringTick,
              std::vector<GameTypes::scrThread*>(activeDuringTick.size(), editor));
    EXPECT_EQ(*testhost::LiveCell<GameTypes::scrThread*>(host101::kActiveThread), nullptr);

    RecordAtShutdown(editor);
    Unload();
    EXPECT_EQ(sim().SlotThread(expectedSlot), displaced);
    EXPECT_EQ(sim().released, std::vector<GameTypes::scrThread*>{displaced});
    EXPECT_EQ(atShutdown.state, GameTypes::kStateKilled);
    EXPECT_EQ(atShutdown.threadId, 0);
    EXPECT_EQ(atShutdown.displaced, nullptr);
    EXPECT_EQ(atShutdown.slotIndex, -1);

    EXPECT_TRUE(std::filesystem::exists(pluginDir / "Tessal.log"));
    EXPECT_FALSE(std::filesystem::exists(gameDir / "Tessal.log"));
    EXPECT_EQ(LogBody(), Concat(StartLines(), {
                                                  "[INFO] [Brindlecast] Thread started",
                                                  "[INFO] Script_GetCount(15)",
                                                  "[INFO] [Brindlecast] Thread reset",
                                                  "[INFO] Script_NextThreadId 100",
                                                  "[INFO] [Brindlecast] Thread Terminated",
                                                  "[INFO] Tessal - Shutdown",
                                              }));

    size_t size = 0;
    std::vector<editor::PlacementRecord> records = ReadSaveFile(gameDir / "ObjectSave.bin", &size);
    EXPECT_EQ(size, 108u);
    std::vector<host::Prop> props = PlacedProps(sim().world);
    ASSERT_EQ(records.size(), props.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const editor::PlacementRecord& record = records[i];
        const host::Prop& prop = props[i];
        EXPECT_EQ(record.placement.modelIndex, static_cast<int32_t>(i));
        EXPECT_EQ(prop.model, kFirstModels[i]);
        EXPECT_EQ(record.placement.roomKey, prop.roomKey);
        EXPECT_EQ(record.placement.roomKey, sim().world.player.roomKey);
        float position[3] = {prop.position.x, prop.position.y, prop.position.z};
        EXPECT_TRUE(SameBits(record.transform.position, position, 3));
        EXPECT_TRUE(SameBits(record.transform.rotation, prop.quaternion, 4));
    }
}

}  // namespace
