// How the sandbox reads "ObjectSave.bin" back for its account and expectations: what LOAD makes
// of a file, kept small however large the file is, and what stands there when it is no file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/Expectations.h"
#include "tools/sandbox/Outputs.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using editor::PlacementRecord;
using editor::save::Verdict;
using sandbox::JudgedStretch;
using sandbox::SaveFileContent;
using sandbox::SaveFileFacts;

// Writes object save files with chosen damage into a temporary folder and checks what the
// sandbox's readers report of them. Record and Write build the bytes through the editor's own
// encoder; ReadSaveFacts then gives the counts, the first records and the stretches LOAD refuses,
// while ReadSaveRecord fetches one record by its index. The last test puts a folder and then a
// FIFO at the same path, so the first must be removed before the second is made.
PlacementRecord Record(int32_t model, float x = 1.0f) {
    return {{model, 0x2A17}, {{x, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void Write(const fs::path& path, const std::vector<PlacementRecord>& records,
           size_t extraBytes = 0) {
    std::vector<uint8_t> bytes = editor::save::EncodeRecords(records);
    // The added bytes are zeros. Fewer than 36 of them are too short for a record and end the file
    // in a partial one.
    bytes.resize(bytes.size() + extraBytes);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // a reader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class SaveFileRead : public testing::Test {
protected:
    // Must stay above file, whose initializer uses dir.path: members are initialized in the order
    // they are declared.
    TempDir dir;
    fs::path file = dir.path / "ObjectSave.bin";
};

TEST_F(SaveFileRead, KeepsLoadsVerdictsByStretchAndTheFirstRecords) {
    std::vector<PlacementRecord> records = {Record(0),  Record(1),  Record(2),
                                            Record(13), Record(13), Record(14)};
    // These bits are positive infinity. Model 3 is acceptable, so the position alone gets this
    // record refused.
    PlacementRecord infinite = Record(3, __builtin_bit_cast(float, 0x7F800000u));
    records.push_back(infinite);
    for (int i = 0; i < 200; ++i) records.push_back(Record(i % 13, static_cast<float>(i)));
    Write(file, records, 4);

    SaveFileFacts facts = sandbox::ReadSaveFacts(file);
    EXPECT_EQ(facts.kind, SaveFileContent::Kind::File);
    EXPECT_EQ(facts.bytes, 207 * 36 + 4u);
    EXPECT_EQ(facts.wholeRecords(), 207u);
    EXPECT_EQ(facts.taken, 100u);  // 3, then 97 of the 200
    ASSERT_EQ(facts.records.size(), 100u);
    EXPECT_EQ(facts.records[3].placement.modelIndex, 13);
    // Each entry is first index, last index, verdict and model. Neighbours merge only if verdict
    // and model both match: 3 and 4 share model 13, while 5 has model 14. The model is 0 for
    // verdicts that are not about it, even for record 6 with its model 3. Records 7 to 103 are the
    // 97 taken, so the limit refuses from 104 on, and the 4 spare bytes count as index 207.
    EXPECT_EQ(facts.notTaken, (std::vector<JudgedStretch>{{3, 4, Verdict::BadModel, 13},
                                                          {5, 5, Verdict::BadModel, 14},
                                                          {6, 6, Verdict::NonFinite, 0},
                                                          {104, 206, Verdict::PastLimit, 0},
                                                          {207, 207, Verdict::Partial, 0}}));
    EXPECT_EQ(facts.moreNotTaken, 0u);

    // The same size with other bytes is another content.
    records[0].transform.position[0] = 5.0f;
    Write(file, records, 4);
    SaveFileFacts changed = sandbox::ReadSaveFacts(file);
    EXPECT_FALSE(changed.SameAs(facts));
    EXPECT_TRUE(changed.SameAs(sandbox::ReadSaveFacts(file)));
    // Looking at it reads nothing of it.
    SaveFileFacts looked = sandbox::LookAtSaveFile(file);
    EXPECT_EQ(looked.bytes, facts.bytes);
    EXPECT_TRUE(looked.records.empty());
}

TEST_F(SaveFileRead, KeepsAFewStretchesOfAHugelyDamagedFileAndCountsTheRest) {
    std::vector<PlacementRecord> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back(Record(13 + i % 2));  // no stretch is longer than one
    records.push_back(Record(4));
    Write(file, records);
    SaveFileFacts facts = sandbox::ReadSaveFacts(file);
    EXPECT_EQ(facts.taken, 1u);
    EXPECT_EQ(facts.notTaken.size(), SaveFileFacts::kKeptStretches);
    EXPECT_EQ(facts.moreNotTaken, 1000 - SaveFileFacts::kKeptStretches);
    // The kept records are the file's first 100, refused ones included; only one record here was
    // taken.
    EXPECT_EQ(facts.records.size(), 100u);

    // Index 1000 is the last of 1001 records, far beyond the 100 kept in the facts, so it has to
    // come from the file itself.
    std::optional<PlacementRecord> last = sandbox::ReadSaveRecord(file, 1000);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->placement.modelIndex, 4);
    EXPECT_FALSE(sandbox::ReadSaveRecord(file, 1001).has_value());
}

TEST_F(SaveFileRead, SaysWhatStandsThereWhenItIsNoFile) {
    EXPECT_EQ(sandbox::ReadSaveFacts(file).kind, SaveFileContent::Kind::None);
    fs::create_directory(file);
    EXPECT_EQ(sandbox::ReadSaveFacts(file).kind, SaveFileContent::Kind::Folder);
    // mkfifo fails if the path already exists, so the empty folder has to go first.
    fs::remove(file);
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and /proc are POSIX's";
#else
    // A FIFO is never opened: reading it would wait for a writer that never comes.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    for (SaveFileFacts facts : {sandbox::ReadSaveFacts(file), sandbox::LookAtSaveFile(file)}) {
        EXPECT_EQ(facts.kind, SaveFileContent::Kind::Other);
        EXPECT_EQ(facts.what, "a FIFO, not a file");
    }
    EXPECT_EQ(sandbox::ReadSaveFile(file).what, "a FIFO, not a file");
    host::SimHost host;
    sandbox::ExpectationSite site{host, dir.path / "Tessal.log", file};
    // Expecting no save is not met by a FIFO at the path: the check answers with a message that
    // says what is there.
    EXPECT_EQ(
        sandbox::CheckExpectation(sandbox::expect::Save{sandbox::expect::Save::Kind::None}, site),
        "ObjectSave.bin is a FIFO, not a file");

    // A file that opens but cannot be read: not "an empty file".
    SaveFileFacts unreadable = sandbox::ReadSaveFacts("/proc/self/mem");
    EXPECT_EQ(unreadable.kind, SaveFileContent::Kind::Unreadable);
    // rfind from position 0 tests for a prefix, which leaves the system's reason after the bracket
    // free to vary.
    EXPECT_EQ(unreadable.what.rfind("a file that cannot be read (", 0), 0u) << unreadable.what;
    EXPECT_EQ(unreadable.bytes, 0u);
#endif
}

// A FIFO put where the save file stood while the sandbox reads it (another program, a player's
// script): the readers open first, without waiting, and look at what they opened, so none of
// them ever waits in an open for the FIFO's other end. A reader that looked at the path first
// and opened it then would, once the FIFO came between the two; the swaps make that moment come
// many times over.
TEST_F(SaveFileRead, NeverWaitsForAFifoPutInTheFilesPlaceWhileItReads) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX's";
#else
    Write(file, {Record(0)});
    fs::path kept = dir.path / "kept.bin", fifo = dir.path / "next.fifo",
             plain = dir.path / "next.bin";
    fs::copy_file(file, kept);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60);  // only a reader that waits comes to it
            std::atomic<bool> done{false};
            std::thread swapper([&] {
                while (!done) {
                    mkfifo(fifo.c_str(), 0600);
                    std::rename(fifo.c_str(), file.c_str());
                    link(kept.c_str(), plain.c_str());
                    std::rename(plain.c_str(), file.c_str());
                }
            });
            for (int i = 0; i < 3000; ++i) {
                sandbox::ReadSaveFacts(file);
                sandbox::ReadSaveFile(file);
                sandbox::LookAtSaveFile(file);
                sandbox::ReadSaveRecord(file, 0);
                sandbox::ReadLines(file);
            }
            done = true;
            swapper.join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
