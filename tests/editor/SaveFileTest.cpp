// SAVE and LOAD of "ObjectSave.bin": 36-byte little-endian records without a header, written
// beside the old file and swapped in only when complete, read back only when whole and sane.
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/Fifo.h"
#include "tests/support/Links.h"
#endif

#include "editor/SaveCopies.h"
#include "platform/Platform.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr const char* kSaveFile = "ObjectSave.bin";
// The save's own temporary file, named after this process.
const std::string kTempFile =
    "ObjectSave.bin." + std::to_string(platform::CurrentProcessId()) + ".tmp";
constexpr const char* kLoadWarning =
    "WARN: Loading ObjectSave.bin failed; it could not be read whole";
constexpr const char* kSaveWarning = "WARN: Saving ObjectSave.bin failed; the earlier file is kept";
constexpr uint32_t kModels[13] = {0x64E8A2AB, 0xB11224A5, 0x9096996C, 0x571180C8, 0x5B76857D,
                                  0x3FF006F5, 0x3BF5F0E5, 0x6A299B19, 0x40433D8B, 0x4F9981BE,
                                  0xA2691108, 0xAC2F3ABC, 0xA7579118};

struct Record {
    int32_t model;
    int32_t room;
    float values[7];  // position x, y, z, rotation x, y, z, w
};

void PutWord(std::string& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
}

std::string Encode(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& record : records) {
        PutWord(bytes, static_cast<uint32_t>(record.model));
        PutWord(bytes, static_cast<uint32_t>(record.room));
        for (float value : record.values) PutWord(bytes, __builtin_bit_cast(uint32_t, value));
    }
    return bytes;
}

uint32_t WordAt(const std::string& bytes, size_t offset) {
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(bytes.at(offset + i));
    return word;
}
float FloatAt(const std::string& bytes, size_t offset) {
    return __builtin_bit_cast(float, WordAt(bytes, offset));
}

Record SampleRecord(int index) {
    float f = static_cast<float>(index);
    return {index % 13, 0x100 + index, {1.5f + f, -2.25f - f, 10.0f + f, 0.0f, 0.0f, 0.6f, 0.8f}};
}

void WriteFile(const std::string& bytes, const std::string& path = kSaveFile) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Copy `number` that SAVE keeps of the file it replaced.
std::string CopyName(int number) { return std::string(kSaveFile) + "." + std::to_string(number); }

// What the save file holds ("" when it is no file), and each copy beside it by its number.
struct Saves {
    std::string file;
    std::map<int, std::string> copies;
    bool operator==(const Saves&) const = default;
};
Saves SavesNow() {
    auto bytes = [](const fs::path& path) {
        return fs::is_regular_file(path) ? ReadBytes(path) : std::string();
    };
    Saves saves{bytes(kSaveFile), {}};
    const std::string prefix = std::string(kSaveFile) + ".";
    for (const std::string& name : Entries(".")) {
        if (name.rfind(prefix, 0) != 0) continue;
        std::string number = name.substr(prefix.size());
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
            saves.copies[std::stoi(number)] = bytes(name);
        }
    }
    return saves;
}
void PrintTo(const Saves& saves, std::ostream* out) {
    *out << "a file of " << saves.file.size() << " bytes; copies";
    for (const auto& [number, copy] : saves.copies) *out << " " << number << ": " << copy.size();
}

class SaveFileTest : public EditorFixture {
protected:
    SaveFileTest() : savedCwd_(fs::current_path()) { fs::current_path(dir_.path); }
    ~SaveFileTest() override { fs::current_path(savedCwd_); }
    void SetUp() override { SwitchOnWithMenu(); }

    // A click on SAVE or LOAD is carried out at the next active tick.
    void Save() {
        ClickRow(kSave);
        Tick();
    }
    void Load() {
        ClickRow(kLoad);
        Tick();
    }
    void ExpectRowHolds(int row, const Record& record) {
        SCOPED_TRACE(row);
        EXPECT_EQ(editor.placements[row].modelIndex, record.model);
        EXPECT_EQ(editor.placements[row].roomKey, record.room);
        EXPECT_THAT(editor.transforms[row].position, ElementsAreArray(record.values, 3));
        EXPECT_THAT(editor.transforms[row].rotation, ElementsAreArray(record.values + 3, 4));
        host::Prop& prop = PropOf(editor.handles[row]);
        EXPECT_EQ(prop.model, kModels[record.model]);
        EXPECT_EQ(prop.roomKey, record.room);
        EXPECT_EQ(prop.position.x, record.values[0]);
        EXPECT_EQ(prop.position.z, record.values[2]);
        EXPECT_THAT(prop.quaternion, ElementsAreArray(record.values + 3, 4));
    }
    // The file operations that a SAVE or LOAD makes, in order, when none fails.
    template <typename Click>
    std::vector<std::string> StepsOf(Click click) {
        FaultyFiles files;
        click();
        return files.operations;
    }
    // The one line a failed save leaves.
    void ExpectOneSaveWarning() {
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], testing::StartsWith("WARN: "));
        EXPECT_THAT(log.lines[0], testing::HasSubstr(kSaveFile));
        log.lines.clear();
    }

private:
    TempDir dir_;
    fs::path savedCwd_;
};

TEST_F(SaveFileTest, ASaveClickWritesAtTheNextActiveTick) {
    Spawn();
    ClickRow(kSave);
    EXPECT_FALSE(fs::exists(kSaveFile));
    Tick();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
    EXPECT_FALSE(editor.saveRequested);
    EXPECT_FALSE(fs::exists(kTempFile));
}

TEST_F(SaveFileTest, ARequestWaitsWhileTheEditorIsOff) {
    Spawn();
    ClickRow(kSave);
    host.input.TapKey(kVkF12);
    Tick();  // switches off before the save step
    EXPECT_FALSE(fs::exists(kSaveFile));
    Tick(3);
    EXPECT_FALSE(fs::exists(kSaveFile));
    SwitchOn();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
}

TEST_F(SaveFileTest, SavingAnEmptyTableLeavesAnEmptyFile) {
    WriteFile(Encode({SampleRecord(1), SampleRecord(2)}));
    Save();
    EXPECT_TRUE(fs::exists(kSaveFile));
    EXPECT_EQ(fs::file_size(kSaveFile), 0u);
}

TEST_F(SaveFileTest, EachRowIsItsModelRoomPositionAndRotationWithoutGaps) {
    editor.modelIndex = 5;
    Spawn();
    ClickRow(kObject);
    Spawn();
    ClickRow(kObject);
    editor.angleZ = 0.8f;
    ClickRow(kClone);
    Save();
    std::string bytes = ReadBytes(kSaveFile);
    ASSERT_EQ(bytes.size(), 108u);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        size_t at = 36u * row;
        EXPECT_EQ(static_cast<int32_t>(WordAt(bytes, at)), 5 + row);
        EXPECT_EQ(static_cast<int32_t>(WordAt(bytes, at + 4)), host.world.player.roomKey);
        host::Prop& prop = PropOf(editor.handles[row]);
        EXPECT_EQ(FloatAt(bytes, at + 8), prop.position.x);  // x right after the room key
        EXPECT_EQ(FloatAt(bytes, at + 12), prop.position.y);
        EXPECT_EQ(FloatAt(bytes, at + 16), prop.position.z);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(FloatAt(bytes, at + 20 + 4 * i), prop.quaternion[i]);
    }
    EXPECT_NE(FloatAt(bytes, 72 + 28), 0.0f);  // the clone's turned z part
}

TEST_F(SaveFileTest, SaveThenLoadRebuildsTheLayoutAndSavesTheSameBytes) {
    ClickRow(kObject);
    Spawn();
    PressLeftButton();
    Drag(125, -250);
    host.input.SetKey(kVkLeftButton, false);
    ClickRow(kObject);
    Spawn();
    editor.angleX = 0.4f;
    editor.angleY = -0.9f;
    ClickRow(kClone);
    Save();
    std::string first = ReadBytes(kSaveFile);
    ASSERT_EQ(first.size(), 108u);
    std::vector<int32_t> oldHandles(editor.handles, editor.handles + 3);
    int32_t modelIndex = editor.modelIndex;

    size_t mark = Mark();
    Load();
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 3u);
    EXPECT_EQ(editor.lastIndex, 2);
    for (int row = 0; row < 3; ++row) {
        Record record = {static_cast<int32_t>(WordAt(first, 36 * row)),
                         static_cast<int32_t>(WordAt(first, 36 * row + 4)),
                         {}};
        for (int i = 0; i < 7; ++i) record.values[i] = FloatAt(first, 36 * row + 8 + 4 * i);
        ExpectRowHolds(row, record);
        EXPECT_NE(editor.handles[row], oldHandles[row]);
        EXPECT_NE(host.world.FindProp(oldHandles[row]), nullptr);  // the old props stay
    }
    EXPECT_EQ(editor.selected, editor.handles[2]);
    EXPECT_EQ(editor.current.placement.modelIndex, editor.placements[2].modelIndex);
    EXPECT_EQ(editor.modelIndex, modelIndex);  // the menu's choice is not the file's
    Tick();
    for (const host::DrawItem& item : host.world.drawList) {
        if (item.x == 0.3f && item.y == 0.1f) {
            EXPECT_EQ(item.text, "3");
        }
    }

    Save();
    EXPECT_EQ(ReadBytes(kSaveFile), first);
}

TEST_F(SaveFileTest, EachLoadedRecordIsSetUpAsAPlacedProp) {
    Record record = {7, 0x2222, {4.0f, 5.0f, 6.0f, 0.0f, 0.6f, 0.0f, 0.8f}};
    WriteFile(Encode({record}));
    size_t mark = Mark();
    Load();
    std::vector<std::string> names = NamesSince(mark);
    auto start = std::find(names.begin(), names.end(), "CREATE_OBJECT");
    ASSERT_NE(start, names.end());
    EXPECT_THAT(std::vector<std::string>(start, start + 12),
                ElementsAre("CREATE_OBJECT", "SET_OBJECT_HEALTH", "SET_OBJECT_COORDINATES",
                            "ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", "SET_OBJECT_QUATERNION",
                            "SET_OBJECT_DYNAMIC", "SET_OBJECT_INVINCIBLE", "FREEZE_OBJECT_POSITION",
                            "GET_NETWORK_ID_FROM_OBJECT", "SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES",
                            "SET_NETWORK_ID_CAN_MIGRATE", "HAS_STREAMED_TXD_LOADED"));
    auto creates = CallsNamed("CREATE_OBJECT", mark);
    EXPECT_TRUE(BoolArg(creates[0], 5));
    host::Prop& prop = PropOf(editor.selected);
    EXPECT_EQ(prop.health, 931.0f);
    EXPECT_TRUE(prop.invincible);
    EXPECT_TRUE(prop.frozen);
    EXPECT_FALSE(prop.dynamic);
    EXPECT_TRUE(prop.existsOnAllMachines);
    EXPECT_FALSE(prop.canMigrate);
    ExpectRowHolds(0, record);
}

// Both requests pending at once (e.g. clicked before a switch-off): the save goes first, so
// the load reads what was just written, not the older file.
TEST_F(SaveFileTest, SaveComesBeforeLoadInTheSameTick) {
    WriteFile(Encode({SampleRecord(9)}));
    Spawn();
    Spawn();
    editor.saveRequested = true;
    editor.loadRequested = true;
    size_t mark = Mark();
    Tick();
    EXPECT_EQ(fs::file_size(kSaveFile), 72u);
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 2u);
    EXPECT_EQ(editor.lastIndex, 1);
    EXPECT_FALSE(editor.saveRequested);
    EXPECT_FALSE(editor.loadRequested);
}

TEST_F(SaveFileTest, AFortyByteFileGivesOneProp) {
    WriteFile(Encode({SampleRecord(3)}) + std::string("\x01\x02\x03\x04", 4));
    size_t mark = Mark();
    Load();
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 1u);
    EXPECT_EQ(editor.lastIndex, 0);
    ExpectRowHolds(0, SampleRecord(3));
}

// Files that give nothing: the table is emptied, no prop is created, the old props stay and
// `selected` keeps naming the last one. One that is there but cannot be read says so.
struct EmptyLoadCase {
    const char* name;
    void (*prepare)();
    bool unreadable = false;
};

class EmptyLoadTest : public SaveFileTest, public testing::WithParamInterface<EmptyLoadCase> {};

TEST_P(EmptyLoadTest, LeavesTheTableEmpty) {
    int32_t first = Spawn();
    int32_t second = Spawn();
    GetParam().prepare();
    size_t mark = Mark();
    Load();
    EXPECT_THAT(CallsNamed("CREATE_OBJECT", mark), testing::IsEmpty());
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_EQ(editor.selected, second);
    EXPECT_FALSE(editor.loadRequested);
    EXPECT_NE(host.world.FindProp(first), nullptr);
    EXPECT_NE(host.world.FindProp(second), nullptr);
    if (GetParam().unreadable) {
        EXPECT_THAT(log.lines, ElementsAre(kLoadWarning));
        log.lines.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmptyLoadTest,
    testing::Values(EmptyLoadCase{"Empty", [] { WriteFile(""); }}, EmptyLoadCase{"Missing", [] {}},
                    EmptyLoadCase{"ShorterThanARecord", [] { WriteFile(std::string(35, '\0')); }},
                    EmptyLoadCase{"ADirectory",
                                  [] { fs::create_directories(fs::path(kSaveFile) / "x"); }, true},
                    EmptyLoadCase{"OnlyUnusableRecords",
                                  [] {
                                      Record bad = SampleRecord(0);
                                      bad.model = 13;
                                      WriteFile(Encode({bad, bad}));
                                  }}),
    [](const testing::TestParamInfo<EmptyLoadCase>& info) { return std::string(info.param.name); });

// A LOAD that found nothing leaves the last prop selected but untracked: DELETE takes it out
// of the world without stepping the empty table below -1.
TEST_F(SaveFileTest, DeleteAfterALoadOfNothingRemovesTheUntrackedProp) {
    int32_t first = Spawn();
    int32_t second = Spawn();
    WriteFile("");
    Load();
    ClickRow(kDelete);
    EXPECT_EQ(host.world.FindProp(second), nullptr);
    EXPECT_NE(host.world.FindProp(first), nullptr);
    EXPECT_EQ(editor.lastIndex, -1);
    EXPECT_EQ(editor.selected, -1);
}

TEST_F(SaveFileTest, PropsTrackedBeforeALoadAreOutOfReach) {
    int32_t old = Spawn();
    WriteFile(Encode({SampleRecord(1)}));
    Load();
    ClickRow(kDelete);
    ClickRow(kDelete);
    EXPECT_NE(host.world.FindProp(old), nullptr);
    EXPECT_EQ(editor.lastIndex, -1);
    Save();
    EXPECT_EQ(fs::file_size(kSaveFile), 0u);
}

TEST_F(SaveFileTest, AFileOfMoreThanAHundredRecordsGivesTheFirstHundred) {
    std::vector<Record> records;
    for (int i = 0; i < 103; ++i) records.push_back(SampleRecord(i));
    WriteFile(Encode(records));
    size_t mark = Mark();
    Load();
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 100u);
    EXPECT_EQ(editor.lastIndex, 99);
    ExpectRowHolds(0, records[0]);
    ExpectRowHolds(99, records[99]);
    EXPECT_EQ(editor.selected, editor.handles[99]);
    EXPECT_EQ(editor.current.placement.roomKey, records[99].room);
    // The editor's own fields behind the table are untouched.
    EXPECT_EQ(editor.modelIndex, 0);
}

// Records that name no catalogue model or carry a number that is not finite are passed over;
// the records around them still load, in file order.
struct BadRecordCase {
    const char* name;
    int32_t model;
    int valueIndex;  // -1: all values sane
    float value;
};

class BadRecordTest : public SaveFileTest, public testing::WithParamInterface<BadRecordCase> {};

TEST_P(BadRecordTest, IsSkipped) {
    const BadRecordCase& bad = GetParam();
    Record broken = SampleRecord(5);
    broken.model = bad.model;
    if (bad.valueIndex >= 0) broken.values[bad.valueIndex] = bad.value;
    WriteFile(Encode({SampleRecord(1), broken, SampleRecord(2)}));
    size_t mark = Mark();
    Load();
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 2u);
    EXPECT_EQ(editor.lastIndex, 1);
    ExpectRowHolds(0, SampleRecord(1));
    ExpectRowHolds(1, SampleRecord(2));
    for (const auto& create : CallsNamed("CREATE_OBJECT", mark)) {
        EXPECT_TRUE(std::isfinite(FloatArg(create, 1)));
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Records, BadRecordTest,
                         testing::Values(BadRecordCase{"ModelBelowTheCatalogue", -1, -1, 0},
                                         BadRecordCase{"ModelPastTheCatalogue", 13, -1, 0},
                                         BadRecordCase{"ModelFarOut", 0x7FFFFFFF, -1, 0},
                                         BadRecordCase{"NaNPosition", 2, 0, kNaN},
                                         BadRecordCase{"InfiniteHeight", 2, 2, -kInfinity},
                                         BadRecordCase{"NaNRotation", 2, 6, kNaN},
                                         BadRecordCase{"InfiniteRotation", 2, 3, kInfinity}),
                         [](const testing::TestParamInfo<BadRecordCase>& info) {
                             return std::string(info.param.name);
                         });

// Unusable records are skipped wherever they stand, so the props are the first hundred usable
// records, which reach past the file's hundredth record.
TEST_F(SaveFileTest, ALoadBuildsTheFirstHundredUsableRecordsInFileOrder) {
    const std::set<int> unusable = {0, 17, 42, 76, 98};
    std::vector<Record> records;
    for (int i = 0; i < 110; ++i) records.push_back(SampleRecord(i));
    records[0].model = -1;
    records[17].values[2] = kNaN;
    records[42].model = 13;
    records[76].values[5] = kInfinity;
    records[98].model = 13;
    WriteFile(Encode(records));
    std::vector<int> usable;
    for (int i = 0; usable.size() < 100; ++i) {
        if (!unusable.count(i)) usable.push_back(i);
    }
    ASSERT_EQ(usable.back(), 104);

    size_t mark = Mark();
    Load();
    EXPECT_EQ(CallsNamed("CREATE_OBJECT", mark).size(), 100u);
    ASSERT_EQ(editor.lastIndex, 99);
    for (int row = 0; row < 100; ++row) ExpectRowHolds(row, records[usable[row]]);
    EXPECT_EQ(editor.selected, editor.handles[99]);
    EXPECT_EQ(editor.current.placement.roomKey, records[104].room);
}

TEST_F(SaveFileTest, TheLastModelOfTheCatalogueLoads) {
    Record last = SampleRecord(0);
    last.model = 12;
    WriteFile(Encode({last}));
    Load();
    ExpectRowHolds(0, last);
}

// A LOAD that fails at any one of its file operations (a read stops short, cutting a record)
// builds props from the records it read whole, in file order, from nothing else, lets go of the
// file, and says so unless only the close failed.
TEST_F(SaveFileTest, ALoadThatFailsAtAnyStepBuildsOnlyRecordsReadWhole) {
    constexpr int kUnusableFirst = 40;
    std::vector<Record> records;
    for (int i = 0; i < 130; ++i) records.push_back(SampleRecord(i));
    for (int i = 0; i < kUnusableFirst; ++i) records[i].model = 13;
    WriteFile(Encode(records));
    const std::vector<std::string> steps = StepsOf([this] { Load(); });
    ASSERT_EQ(editor.lastIndex, 89);

    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << steps[step - 1] << ", fails");
        FaultyFiles files;
        files.FailOperation(static_cast<int>(step));
        Load();
        int readWhole = static_cast<int>(files.bytesRead / 36);
        EXPECT_EQ(editor.lastIndex + 1, std::max(readWhole - kUnusableFirst, 0));
        for (int row = 0; row <= editor.lastIndex; ++row) {
            ExpectRowHolds(row, records[kUnusableFirst + row]);
        }
        EXPECT_EQ(files.openFiles, 0);
        if (steps[step - 1] == "Close") {
            EXPECT_THAT(log.lines, testing::IsEmpty());
        } else {
            EXPECT_THAT(log.lines, ElementsAre(kLoadWarning));
        }
        log.lines.clear();
    }
}

// A save that cannot be completed keeps the layout on disk and says so once.
TEST_F(SaveFileTest, ASaveThatCannotWriteKeepsTheOldFile) {
    std::string old = Encode({SampleRecord(1), SampleRecord(2)});
    WriteFile(old);
    Spawn();
    {
        FaultyFiles files;
        files.FailOperation(2);  // the temporary file cannot be made
        Save();
        EXPECT_EQ(files.operations[1], "CreateNew");
    }
    EXPECT_EQ(ReadBytes(kSaveFile), old);
    EXPECT_FALSE(editor.saveRequested);
    ExpectOneSaveWarning();

    Save();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
    EXPECT_FALSE(fs::exists(kTempFile));
}

#ifndef _WIN32
// The disk fills up half-way through the records: the old file must survive whole.
TEST_F(SaveFileTest, ASaveThatRunsOutOfSpaceKeepsTheOldFile) {
    std::string old = Encode({SampleRecord(1), SampleRecord(2), SampleRecord(3)});
    WriteFile(old);
    Spawn();
    Spawn();
    ClickRow(kSave);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 50;  // room for one record and a bit
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    Tick();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(ReadBytes(kSaveFile), old);
    EXPECT_FALSE(fs::exists(kTempFile));
    ExpectOneSaveWarning();
}
#endif

TEST_F(SaveFileTest, ASaveThatCannotReplaceTheFileLeavesNoTemporaryBehind) {
    fs::create_directories(fs::path(kSaveFile) / "in-the-way");
    Spawn();
    Save();
    EXPECT_TRUE(fs::is_directory(kSaveFile));
    EXPECT_TRUE(fs::exists(fs::path(kSaveFile) / "in-the-way"));
    EXPECT_FALSE(fs::exists(kTempFile));
    ExpectOneSaveWarning();
}

TEST_F(SaveFileTest, ASaveReplacesAnExistingFile) {
    WriteFile(Encode({SampleRecord(1), SampleRecord(2), SampleRecord(3)}));
    Spawn();
    Save();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
    EXPECT_FALSE(fs::exists(kTempFile));
}

// A save that fails at any one of its steps keeps the earlier file byte for byte, says so in one
// line and leaves no file of its own behind; the next save goes through.
TEST_F(SaveFileTest, ASaveThatFailsAtAnyStepKeepsTheOldFile) {
    const std::string old = Encode({SampleRecord(1), SampleRecord(2), SampleRecord(3)});
    WriteFile(old);
    Spawn();
    Spawn();
    const std::vector<std::string> steps = StepsOf([this] { Save(); });
    // The bytes are on the disk before they replace the old file, which is kept.
    EXPECT_THAT(std::vector<std::string>(steps.begin(), steps.begin() + 5),
                ElementsAre("FinalPath", "CreateNew", "Write", "FlushToDisk", "Close"));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "ReplaceKeeping"), 1);
    const std::string saved = ReadBytes(kSaveFile);
    ASSERT_EQ(saved.size(), 72u);

    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << steps[step - 1] << ", fails");
        for (const std::string& name : Entries(".")) fs::remove(name);
        WriteFile(old);
        {
            FaultyFiles files;
            files.FailOperation(static_cast<int>(step));
            Save();
            EXPECT_EQ(files.openFiles, 0);
        }
        if (ReadBytes(kSaveFile) == old) {
            EXPECT_THAT(log.lines, ElementsAre(kSaveWarning));
            EXPECT_EQ(Entries("."), std::set<std::string>{kSaveFile});
        } else {
            EXPECT_EQ(ReadBytes(kSaveFile), saved);
        }
        log.lines.clear();
    }
    for (const std::string& name : Entries(".")) fs::remove(name);
    WriteFile(old);
    Save();
    EXPECT_EQ(ReadBytes(kSaveFile), saved);
}

// SAVE keeps the file it replaces as the next copy and lets the copies older than the last three
// go: the last three layouts saved before the current one, whatever was there.
TEST_F(SaveFileTest, ASaveKeepsTheLastThreeLayoutsItReplaced) {
    const std::string players = Encode({SampleRecord(7)}) + std::string("\x01\x02", 2);
    WriteFile(players);
    std::vector<std::string> layouts = {players};  // in the order they were saved
    for (int save = 1; save <= 5; ++save) {
        SCOPED_TRACE(testing::Message() << "save " << save);
        Spawn();
        Save();
        layouts.push_back(ReadBytes(kSaveFile));
        EXPECT_EQ(fs::file_size(kSaveFile), 36u * save);
        Saves expected{layouts.back(), {}};
        for (int copy = std::max(1, save - 2); copy <= save; ++copy) {
            expected.copies[copy] = layouts[copy - 1];
        }
        EXPECT_EQ(SavesNow(), expected);
    }
    Load();
    EXPECT_EQ(editor.lastIndex, 4);  // LOAD reads the save file as ever
}

// A layout saved again, or the one the newest copy holds already, is worth no new copy: the
// copies are distinct, each from the one before it.
TEST_F(SaveFileTest, ASaveKeepsNoCopyTheSameAsTheNewFileOrTheNewestCopy) {
    Spawn();
    Save();
    const std::string one = ReadBytes(kSaveFile);
    Save();
    EXPECT_EQ(SavesNow(), (Saves{one, {}}));
    Spawn();
    Save();
    const std::string two = ReadBytes(kSaveFile);
    EXPECT_EQ(SavesNow(), (Saves{two, {{1, one}}}));
    WriteFile(one);  // the player put copy 1 back by hand
    Spawn();
    Save();
    EXPECT_EQ(SavesNow(), (Saves{ReadBytes(kSaveFile), {{1, one}}}));
}

// A file too large to keep leaves the save as it would be without copies, says once that no copy
// was kept, and keeps the copies as they were.
TEST_F(SaveFileTest, AFileLargerThanACopyMayBeIsSavedOverAndSaysSo) {
    WriteFile("first copy", CopyName(1));
    WriteFile(std::string(4097, '\x01'));
    Spawn();
    Save();
    EXPECT_EQ(SavesNow(), (Saves{ReadBytes(kSaveFile), {{1, "first copy"}}}));
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
    EXPECT_THAT(
        log.lines,
        ElementsAre("WARN: Saved ObjectSave.bin, but kept no copy of the file it replaced"));
    log.lines.clear();
}

// A copy the player made read-only is never removed: it is no longer one SAVE keeps, and the
// last three are kept without it.
TEST_F(SaveFileTest, AReadOnlyCopyStays) {
    for (int save = 1; save <= 4; ++save) {
        Spawn();
        Save();
    }
    ASSERT_EQ(SavesNow().copies.size(), 3u);
    const std::string first = ReadBytes(CopyName(1));
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(CopyName(1), readOnly);
    for (int save = 1; save <= 2; ++save) {
        Spawn();
        Save();
    }
    Saves now = SavesNow();
    EXPECT_EQ(now.copies.size(), 4u);
    EXPECT_EQ(now.copies[1], first);
    EXPECT_EQ(now.copies.count(2), 0u);
    EXPECT_EQ(now.copies.count(5), 1u);
    std::vector<uint32_t> kept;
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
    EXPECT_THAT(kept, ElementsAre(3u, 4u, 5u));
    fs::permissions(CopyName(1), fs::perms::owner_write, fs::perm_options::add);
}

// The largest file a copy keeps is kept whole.
TEST_F(SaveFileTest, AFileAsLargeAsACopyMayBeIsKept) {
    const std::string largest(4096, '\x02');
    WriteFile(largest);
    Spawn();
    Save();
    EXPECT_EQ(SavesNow(), (Saves{ReadBytes(kSaveFile), {{1, largest}}}));
}

// At whichever step a save with copies fails, the save file is the old one or the new one, whole;
// the old layout is the next copy or the log says it was not kept; no copy goes but the oldest,
// once the new one is in and recorded; and every layout that was there is still there, at the
// name it had or kept as the next copy.
TEST_F(SaveFileTest, ACopyThatFailsAtAnyStepLosesNothingElse) {
    const std::string old = Encode({SampleRecord(1), SampleRecord(2), SampleRecord(3)});
    const std::map<int, std::string> copies = {{1, Encode({SampleRecord(5)})},
                                               {2, Encode({SampleRecord(6)})},
                                               {3, Encode({SampleRecord(7)})}};
    auto prepare = [&] {
        for (const std::string& name : Entries(".")) fs::remove(name);
        for (const std::string& layout : {copies.at(1), copies.at(2), copies.at(3), old}) {
            ASSERT_EQ(editor::save::SaveKeepingCopies(kSaveFile, layout.data(), layout.size()),
                      editor::save::SaveOutcome::Saved);
        }
        ASSERT_EQ(SavesNow(), (Saves{old, copies}));
    };
    prepare();
    Spawn();
    Spawn();
    const std::vector<std::string> steps = StepsOf([this] { Save(); });
    const std::string saved = ReadBytes(kSaveFile);
    ASSERT_EQ(saved.size(), 72u);
    const Saves kept{saved, {{2, copies.at(2)}, {3, copies.at(3)}, {4, old}}};
    ASSERT_EQ(SavesNow(), kept);
    Saves notDropped{saved, copies};
    notDropped.copies[4] = old;
    const Saves unchanged{old, copies};
    const Saves uncopied{saved, copies};

    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << steps[step - 1] << ", fails");
        prepare();
        {
            FaultyFiles files;
            files.FailOperation(static_cast<int>(step));
            Save();
            EXPECT_EQ(files.openFiles, 0);
        }
        Saves now = SavesNow();
        if (now == unchanged) {
            EXPECT_THAT(log.lines, ElementsAre(kSaveWarning));
        } else if (now == uncopied) {
            EXPECT_THAT(log.lines, ElementsAre("WARN: Saved ObjectSave.bin, but kept no copy of "
                                               "the file it replaced"));
        } else {
            EXPECT_THAT(now, testing::AnyOf(kept, notDropped));
            EXPECT_THAT(log.lines, testing::IsEmpty());
        }
        log.lines.clear();
        // Nothing is left of the save's own files.
        for (const std::string& name : Entries(".")) {
            EXPECT_THAT(name, testing::Not(testing::EndsWith(".tmp")));
        }
    }
}

// What stands at a copy's name without being a copy SAVE kept (the player's own numbered files,
// names a copy never has, a link to a file elsewhere, a folder, a FIFO) is never removed nor
// taken for a copy, however many saves come: the copies take the numbers that are free.
TEST_F(SaveFileTest, ACopysNameThatSaveDidNotKeepIsNeverTouched) {
    fs::create_directory("elsewhere");
    WriteFile("precious", "elsewhere/precious.bin");
    const std::map<std::string, std::string> players = {{CopyName(1), "player's 1"},
                                                        {CopyName(2), "player's 2"},
                                                        {CopyName(3), "player's 3"},
                                                        {"ObjectSave.bin.01", "leading zero"},
                                                        {"ObjectSave.bin.0", "zero"}};
    for (const auto& [name, bytes] : players) WriteFile(bytes, name);
    fs::create_directory(CopyName(5));
#ifndef _WIN32
    ASSERT_TRUE(MakeLink("elsewhere/precious.bin", CopyName(4)));
    ASSERT_TRUE(MakeFifo(CopyName(7)));
#endif
    std::vector<std::string> layouts;
    for (int save = 1; save <= 7; ++save) {
        Spawn();
        Save();
        layouts.push_back(ReadBytes(kSaveFile));
    }
    EXPECT_THAT(log.lines, testing::IsEmpty());
    for (const auto& [name, bytes] : players) EXPECT_EQ(ReadBytes(name), bytes) << name;
    EXPECT_EQ(ReadBytes("elsewhere/precious.bin"), "precious");
    EXPECT_TRUE(fs::is_directory(CopyName(5)));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(CopyName(4)));
    EXPECT_TRUE(fs::is_fifo(CopyName(7)));
    // Six saves kept copies 6, 8, 9, 10, 11 and 12; the last three stay.
    const std::vector<uint32_t> expected = {10, 11, 12}, gone = {6, 8, 9};
#else
    const std::vector<uint32_t> expected = {8, 9, 10}, gone = {4, 6, 7};
#endif
    std::vector<uint32_t> kept;
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
    EXPECT_EQ(kept, expected);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(ReadBytes(CopyName(static_cast<int>(kept[i]))), layouts[3 + i]);
    }
    for (uint32_t number : gone) {
        EXPECT_FALSE(fs::exists(CopyName(static_cast<int>(number)))) << number;
    }
}

// A copy the player changed, or put a link in the place of (to a file elsewhere that holds the
// same bytes), is no longer the copy SAVE kept: it is never removed, and no longer listed.
TEST_F(SaveFileTest, ACopyThatIsNoLongerTheFileKeptStays) {
    for (int save = 1; save <= 4; ++save) {
        Spawn();
        Save();
    }
    WriteFile("changed by the player", CopyName(1));
    // The same bytes in another file: what a link to a file elsewhere looks like under Wine.
    const std::string three = ReadBytes(CopyName(3));
    fs::copy_file(CopyName(3), "three.bin");
    fs::remove(CopyName(3));
    fs::rename("three.bin", CopyName(3));
#ifndef _WIN32
    fs::create_directory("elsewhere");
    fs::rename(CopyName(2), "elsewhere/two.bin");
    const std::string two = ReadBytes("elsewhere/two.bin");
    ASSERT_TRUE(MakeLink("elsewhere/two.bin", CopyName(2)));
#endif
    std::vector<uint32_t> kept;
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
#ifndef _WIN32
    EXPECT_THAT(kept, testing::IsEmpty());
#else
    EXPECT_THAT(kept, ElementsAre(2u));
#endif
    for (int save = 1; save <= 4; ++save) {
        Spawn();
        Save();
    }
    EXPECT_EQ(ReadBytes(CopyName(1)), "changed by the player");
    EXPECT_EQ(ReadBytes(CopyName(3)), three);
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(CopyName(2)));
    EXPECT_EQ(ReadBytes("elsewhere/two.bin"), two);
#endif
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
    EXPECT_THAT(kept, ElementsAre(5u, 6u, 7u));
}

// Numbers that nobody can count past stop nothing: a planted last number (a file, or an empty
// folder) is passed by, and after the last number the copies go on from 1.
TEST_F(SaveFileTest, TheCopiesNeverRunOutOfNumbers) {
    fs::create_directory("ObjectSave.bin.999999999");
    for (int save = 1; save <= 3; ++save) {
        Spawn();
        Save();
    }
    std::vector<uint32_t> kept;
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
    EXPECT_THAT(kept, ElementsAre(1u, 2u));
    EXPECT_THAT(log.lines, testing::IsEmpty());

    // A record whose newest copy (gone since) had the number before the last.
    for (const std::string& name : Entries(".")) fs::remove(name);
    WriteFile(
        "Tessal kept copies 1\n999999998 0 cbf29ce484222325 0000000000000001 "
        "0000000000000002\n",
        "ObjectSave.bin.copies");
    fs::create_directory("ObjectSave.bin.999999999");
    WriteFile("player's 1", CopyName(1));
    WriteFile("old layout");
    Spawn();
    Save();
    EXPECT_EQ(ReadBytes(CopyName(2)), "old layout");
    EXPECT_TRUE(editor::save::ListCopies(kSaveFile, kept));
    EXPECT_THAT(kept, ElementsAre(2u));
    EXPECT_THAT(log.lines, testing::IsEmpty());
}

// A save of a layout that a copy holds lets that copy go (the save holds it now), and keeps the
// file it replaces: the save and its copies are always different layouts.
TEST_F(SaveFileTest, ASaveOfALayoutACopyHoldsLetsThatCopyGo) {
    Spawn();
    Save();
    const std::string one = ReadBytes(kSaveFile);
    Spawn();
    Save();
    const std::string two = ReadBytes(kSaveFile);
    ASSERT_EQ(SavesNow(), (Saves{two, {{1, one}}}));
    ClickRow(kDelete);
    Save();
    EXPECT_EQ(SavesNow(), (Saves{one, {{2, two}}}));
    EXPECT_THAT(log.lines, testing::IsEmpty());
}

// The record of the kept copies is SAVE's own file: something else at its name (a folder, a
// link, a file that is no such record) is left as it is, and the saves go on without copies,
// saying so.
TEST_F(SaveFileTest, SomethingElseAtTheRecordsNameIsLeftAlone) {
    const std::string record = "ObjectSave.bin.copies";
    std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a folder", [&] { fs::create_directories(fs::path(record) / "inside"); }},
        {"a file of the player's", [&] { WriteFile("my notes on the copies", record); }},
    };
#ifndef _WIN32
    cases.push_back({"a link", [&] {
                         WriteFile("Tessal kept copies 1\n", "elsewhere.txt");
                         MakeLink("elsewhere.txt", record);
                     }});
#endif
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        for (const std::string& entry : Entries(".")) fs::remove_all(entry);
        WriteFile("the old layout");
        plant();
        const fs::file_type type = fs::symlink_status(record).type();
        const std::string held = fs::is_regular_file(record) ? ReadBytes(record) : "";
        Spawn();
        Save();
        EXPECT_EQ(fs::file_size(kSaveFile), 36u * (editor.lastIndex + 1));
        EXPECT_THAT(log.lines, ElementsAre("WARN: Saved ObjectSave.bin, but kept no copy of the "
                                           "file it replaced"));
        log.lines.clear();
        EXPECT_EQ(fs::symlink_status(record).type(), type);
        if (fs::is_regular_file(record)) {
            EXPECT_EQ(ReadBytes(record), held);
        }
        EXPECT_TRUE(SavesNow().copies.empty());
        if (fs::exists("elsewhere.txt")) {
            EXPECT_EQ(ReadBytes("elsewhere.txt"), "Tessal kept copies 1\n");
        }
    }
}

// What others left beside the save file (another process's temporary file, or anything at the
// name that saves once used for theirs) is neither taken nor removed, and blocks no save.
struct BystanderCase {
    const char* name;
    std::string path;
    bool folder;
};

class BystanderTest : public SaveFileTest, public testing::WithParamInterface<BystanderCase> {};

TEST_P(BystanderTest, SurvivesASave) {
    const BystanderCase& bystander = GetParam();
    fs::path theirs = bystander.path;
    if (bystander.folder) {
        fs::create_directory(bystander.path);
        theirs /= "inside";
    }
    std::ofstream(theirs, std::ios::binary) << "theirs";
    Spawn();
    Save();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
    EXPECT_EQ(ReadBytes(theirs), "theirs");
    EXPECT_EQ(Entries("."), (std::set<std::string>{kSaveFile, bystander.path}));
}

INSTANTIATE_TEST_SUITE_P(
    Beside, BystanderTest,
    testing::Values(BystanderCase{"FolderAtTheOldTemporaryName", "ObjectSave.bin.tmp", true},
                    BystanderCase{"FileAtTheOldTemporaryName", "ObjectSave.bin.tmp", false},
                    // A process that died while saving, with the id this one has now.
                    BystanderCase{"AnEarlierProcessTemporaryFile", kTempFile, false},
                    BystanderCase{"AFolderAtThisProcessTemporaryName", kTempFile, true},
                    BystanderCase{"AnotherProcessTemporaryFile",
                                  "ObjectSave.bin." +
                                      std::to_string(platform::CurrentProcessId() + 1) + ".tmp",
                                  false}),
    [](const testing::TestParamInfo<BystanderCase>& info) { return std::string(info.param.name); });

// The save file as the player's folder may hold it: through a link, read-only, with permissions
// of its own. SAVE writes where the link leads, keeps the permissions, and refuses what it may
// not replace, saying so.
TEST_F(SaveFileTest, ASaveOverAReadOnlyFileIsRefusedAndSaysSo) {
    const std::string old = Encode({SampleRecord(1), SampleRecord(2)});
    WriteFile(old);
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(kSaveFile, readOnly);
    Spawn();
    Save();
    EXPECT_EQ(ReadBytes(kSaveFile), old);
    EXPECT_EQ(Entries("."), std::set<std::string>{kSaveFile});
    ExpectOneSaveWarning();

    fs::permissions(kSaveFile, fs::perms::owner_write, fs::perm_options::add);
    Save();
    EXPECT_EQ(fs::file_size(kSaveFile), 36u);
}

#ifndef _WIN32
// The copy of the file it replaced lies beside the target, where it could be linked.
TEST_F(SaveFileTest, ASaveWritesThroughALinkToItsTarget) {
    const std::string old = Encode({SampleRecord(1), SampleRecord(2)});
    std::ofstream("real.bin", std::ios::binary) << old;
    ASSERT_TRUE(MakeLink("real.bin", kSaveFile));
    Spawn();
    Save();
    EXPECT_EQ(fs::file_size("real.bin"), 36u);
    EXPECT_EQ(ReadBytes(kSaveFile), ReadBytes("real.bin"));
    EXPECT_TRUE(fs::is_symlink(kSaveFile));
    EXPECT_EQ(ReadBytes("real.bin.1"), old);
    EXPECT_EQ(Entries("."),
              (std::set<std::string>{kSaveFile, "real.bin", "real.bin.1", "real.bin.copies"}));
    Load();
    EXPECT_EQ(editor.lastIndex, 0);
}

// Links of every kind: a chain, one into another folder, one that leads to no file yet.
struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it leads to
    std::string target;                                      // where the bytes belong
};

class SaveThroughLinkTest : public SaveFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SaveThroughLinkTest, WritesTheTargetAndKeepsTheLinks) {
    fs::create_directory("saves");
    for (const auto& [link, leadsTo] : GetParam().links) {
        ASSERT_TRUE(MakeLink(leadsTo, link));
    }
    Spawn();
    Save();
    EXPECT_EQ(fs::file_size(GetParam().target), 36u);
    for (const auto& [link, leadsTo] : GetParam().links) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), leadsTo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughLinkTest,
    testing::Values(LinkCase{"ToNoFileYet", {{kSaveFile, "new.bin"}}, "new.bin"},
                    LinkCase{
                        "IntoAnotherFolder", {{kSaveFile, "saves/real.bin"}}, "saves/real.bin"},
                    LinkCase{"AChain",
                             {{kSaveFile, "saves/middle.bin"}, {"saves/middle.bin", "../end.bin"}},
                             "end.bin"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// Nothing but a regular file is replaced: not a FIFO, not a device behind a link.
TEST_F(SaveFileTest, ASaveRefusesWhatIsNoRegularFile) {
    for (const char* name : {"fifo", "device"}) {
        SCOPED_TRACE(name);
        fs::remove(kSaveFile);
        if (std::string(name) == "fifo") {
            ASSERT_TRUE(MakeFifo(kSaveFile));
        } else {
            ASSERT_TRUE(MakeLink("/dev/zero", kSaveFile));
        }
        fs::file_status before = fs::symlink_status(kSaveFile);
        Spawn();
        Save();
        EXPECT_EQ(fs::symlink_status(kSaveFile).type(), before.type());
        EXPECT_EQ(Entries("."), std::set<std::string>{kSaveFile});
        ExpectOneSaveWarning();
    }
}

// The file replaced keeps its permissions, whatever the process's mask; a new one gets what the
// mask leaves of 0666.
TEST_F(SaveFileTest, ASaveKeepsThePermissionsOfTheFileItReplaces) {
    Spawn();
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        mode_t saved = umask(mask);
        for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0666}}) {
            SCOPED_TRACE(testing::Message() << "mask " << std::oct << mask << ", mode " << mode);
            WriteFile("old");
            chmod(kSaveFile, mode);
            Save();
            struct stat status {};
            stat(kSaveFile, &status);
            EXPECT_EQ(status.st_mode & 07777, mode);
            EXPECT_EQ(fs::file_size(kSaveFile), 36u);
        }
        fs::remove(kSaveFile);
        Save();
        struct stat status {};
        stat(kSaveFile, &status);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        umask(saved);
    }
}
#endif

// LOAD measures the file it opened: one that another program replaced in between loads whole.
TEST_F(SaveFileTest, ALoadTakesTheSizeOfTheFileItOpened) {
    const std::vector<Record> longer = {SampleRecord(1), SampleRecord(2), SampleRecord(3)};
    WriteFile(Encode({SampleRecord(9)}));
    FaultyFiles files;
    files.before = [&](const std::string& operation) {
        if (operation != "OpenForReading") return;
        std::ofstream("longer.bin", std::ios::binary) << Encode(longer);
        fs::rename("longer.bin", kSaveFile);
    };
    Load();
    ASSERT_EQ(editor.lastIndex, 2);
    for (int row = 0; row < 3; ++row) ExpectRowHolds(row, longer[row]);
}

#ifndef _WIN32
// A FIFO that takes the file's place right before LOAD opens it: no wait for a writer.
TEST_F(SaveFileTest, ALoadNeverWaitsForAFifo) {
    WriteFile(Encode({SampleRecord(1)}));
    FaultyFiles files;
    files.before = [&](const std::string& operation) {
        if (operation != "OpenForReading" || fs::is_fifo(kSaveFile)) return;
        fs::remove(kSaveFile);
        MakeFifo(kSaveFile);
    };
    FifoRescue rescue(kSaveFile);
    Load();
    EXPECT_FALSE(rescue.Needed()) << "LOAD waited for the FIFO's writer";
    EXPECT_EQ(editor.lastIndex, -1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], testing::StartsWith("WARN: "));
    log.lines.clear();
}
#endif

// A file that is there but cannot be read says so; a missing one is no failure.
TEST_F(SaveFileTest, ALoadThatCannotReadAnExistingFileSaysSo) {
    fs::create_directories(fs::path(kSaveFile) / "inside");
    Load();
    EXPECT_THAT(log.lines, ElementsAre(kLoadWarning));
    log.lines.clear();
    fs::remove_all(kSaveFile);
    Load();
    EXPECT_THAT(log.lines, testing::IsEmpty());
}

// A SAVE that failed shows a notice under the counter until a SAVE works; one that works draws
// nothing more than before.
TEST_F(SaveFileTest, AFailedSaveShowsANoticeUntilASaveWorks) {
    auto texts = [this](size_t mark) {
        std::vector<std::string> shown;
        for (const auto& call : CallsNamed("DISPLAY_TEXT_WITH_LITERAL_STRING", mark)) {
            shown.push_back(TextArg(call, 3));
        }
        return shown;
    };
    Spawn();
    size_t mark = Mark();
    Tick();
    const std::vector<std::string> plain = texts(mark);
    Save();
    mark = Mark();
    Tick();
    EXPECT_EQ(texts(mark), plain);

    fs::remove(kSaveFile);
    fs::create_directories(fs::path(kSaveFile) / "in-the-way");
    Save();
    ExpectOneSaveWarning();
    for (int tick = 0; tick < 3; ++tick) {
        mark = Mark();
        Tick();
        std::vector<std::string> shown = texts(mark);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "SAVE FAILED"), 1);
    }
    // Under the counter, at the HUD's own text scale, set right before it.
    std::vector<host::NativeCallRecord> calls = CallsSince(mark);
    auto notice = std::find_if(calls.begin(), calls.end(), [](const host::NativeCallRecord& call) {
        return call.name == "DISPLAY_TEXT_WITH_LITERAL_STRING" && TextArg(call, 3) == "SAVE FAILED";
    });
    ASSERT_NE(notice, calls.end());
    EXPECT_EQ(FloatArg(*notice, 0), 0.1f);
    EXPECT_EQ(FloatArg(*notice, 1), 0.14f);
    ASSERT_NE(notice, calls.begin());
    const host::NativeCallRecord& scale = *(notice - 1);
    EXPECT_EQ(scale.name, "SET_TEXT_SCALE");
    EXPECT_EQ(FloatArg(scale, 0), 0.2f);
    EXPECT_EQ(FloatArg(scale, 1), 0.2f);
    fs::remove_all(kSaveFile);
    Save();
    mark = Mark();
    Tick();
    EXPECT_EQ(texts(mark), plain);
}

}  // namespace
}  // namespace editor_test
