// The output folder: a run replaces only what an earlier run of the sandbox left there, as it
// left it, and refuses a folder holding anything else under its names with nothing touched. A
// player's save in it, or given as the seed, is never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/sandbox/PlayOptions.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/sandbox/OutputFolder.h"
#include "tools/sandbox/PluginHost.h"
#include "tools/sandbox/Sandbox.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kSave = R"(state 1
tap F12
frame
wait texture
click SPAWN
click SAVE
frame
)";

// A layout of the player's own: three records, not the sandbox's.
const std::string kPlayersLayout = std::string(108, '\x07');

bool Says(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class OutputFolderRun : public testing::Test {
protected:
    sandbox::SandboxRun Play(const std::string& script, const fs::path& out,
                             std::optional<fs::path> seed = std::nullopt) {
        sandbox::SandboxOptions options = PlayOptions(dir.path, script, out);
        options.seedSave = std::move(seed);
        return sandbox::RunSandbox(options);
    }
    static void Put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Every file of the folder with its bytes.
    static std::map<std::string, std::string> Contents(const fs::path& folder) {
        std::map<std::string, std::string> contents;
        for (const std::string& name : Entries(folder)) contents[name] = ReadBytes(folder / name);
        return contents;
    }

    TempDir dir;
    fs::path game = dir.path / "game";
};

// A modder points -o at the game's folder: the save, the game's log and the installed plug-in
// are not the sandbox's.
TEST_F(OutputFolderRun, AFolderWithAPlayersFilesIsRefusedAndLeftAsItWas) {
    fs::create_directory(game);
    Put(game / "ObjectSave.bin", kPlayersLayout);
    Put(game / "Tessal.log", "Log start: yesterday\n");
    Put(game / sandbox::PluginFileName(), "the installed plug-in");
    Put(game / "Korvath.exe", "the game");
    std::map<std::string, std::string> before = Contents(game);

    sandbox::SandboxRun run = Play(kSave, game);
    EXPECT_FALSE(run.played);
    EXPECT_EQ(Contents(game), before);
    ASSERT_GE(run.errors.size(), 4u);
    EXPECT_EQ(run.errors.front(), "the output folder " + game.string() +
                                      " holds what the sandbox did not write there, and a run "
                                      "would replace it:");
    EXPECT_TRUE(Says(run.errors,
                     "    ObjectSave.bin, a file of 108 bytes that no run of the sandbox wrote"));
    EXPECT_TRUE(Says(run.errors, "    Tessal.log, a file of 21 bytes"));
    EXPECT_TRUE(Says(run.errors, std::string("    ") + sandbox::PluginFileName() + ", a file"));
    EXPECT_FALSE(Says(run.errors, "Korvath.exe"));
    EXPECT_EQ(run.errors.back(),
              "nothing in it was touched: choose another output folder (-o), or move these away");

    // Given as the seed, it is refused the same way: the play would replace it.
    fs::remove(game / "Tessal.log");
    fs::remove(game / sandbox::PluginFileName());
    run = Play(kSave, game, game / "ObjectSave.bin");
    EXPECT_FALSE(run.played);
    EXPECT_EQ(ReadBytes(game / "ObjectSave.bin"), kPlayersLayout);
}

TEST_F(OutputFolderRun, ARunReplacesItsOwnFilesButNotOnesChangedSince) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    EXPECT_TRUE(fs::exists(out / sandbox::kOutputListName));
    EXPECT_EQ(fs::file_size(out / "ObjectSave.bin"), 36u);
    sandbox::SandboxRun again = Play("state 1\nframe\n", out);
    ASSERT_TRUE(again.errors.empty()) << again.errors[0];
    EXPECT_FALSE(fs::exists(out / "ObjectSave.bin"));  // its own save of the last run

    // The player copies a layout over the sandbox's save: it is theirs now.
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    Put(out / "ObjectSave.bin", kPlayersLayout);
    sandbox::SandboxRun refused = Play(kSave, out);
    EXPECT_FALSE(refused.played);
    EXPECT_TRUE(Says(refused.errors,
                     "    ObjectSave.bin, a file of 108 bytes that has changed "
                     "since the sandbox wrote it"));
    EXPECT_EQ(ReadBytes(out / "ObjectSave.bin"), kPlayersLayout);
}

// The copies a run's saves kept (ObjectSave.bin.<number>) are the run's too: the next run
// removes them, and a copy the game kept of a player's layout is the player's.
TEST_F(OutputFolderRun, TheCopiesOfARunsSavesAreItsOwnAndAPlayersAreNot) {
    fs::path out = dir.path / "out";
    const std::string twoSaves = std::string(kSave) + "click SPAWN\nclick SAVE\nframe\n";
    ASSERT_TRUE(Play(twoSaves, out).errors.empty());
    std::vector<std::string> copies;
    for (const std::string& name : Entries(out)) {
        if (name.starts_with("ObjectSave.bin.") && name != "ObjectSave.bin.copies") {
            copies.push_back(name);
        }
    }
    ASSERT_EQ(copies.size(), 1u) << "the second SAVE keeps the first one's file";
    EXPECT_TRUE(Says(sandbox::ReadLines(out / sandbox::kOutputListName), copies[0]));
    ASSERT_TRUE(Play("state 1\nframe\n", out).errors.empty());
    EXPECT_FALSE(fs::exists(out / copies[0]));
    EXPECT_FALSE(fs::exists(out / "ObjectSave.bin.copies"));

    Put(out / "ObjectSave.bin.7", kPlayersLayout);
    std::map<std::string, std::string> before = Contents(out);
    sandbox::SandboxRun refused = Play(kSave, out);
    EXPECT_FALSE(refused.played);
    EXPECT_TRUE(Says(refused.errors,
                     "    ObjectSave.bin.7, a file of 108 bytes that no run of the sandbox wrote"));
    EXPECT_EQ(Contents(out), before);
}

// The save an earlier run left is the seed of the next run into the same folder: it is kept for
// the play, not cleared away first.
TEST_F(OutputFolderRun, TheFoldersOwnSaveMaySeedTheNextRun) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    std::string saved = ReadBytes(out / "ObjectSave.bin");
    sandbox::SandboxRun run = Play("state 1\nframe\n", out, out / "ObjectSave.bin");
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_TRUE(Says(run.account, "before the play: ObjectSave.bin is 1 record (36 bytes)"));
    EXPECT_EQ(ReadBytes(out / "ObjectSave.bin"), saved);
    // And again, since it is still as the run left it.
    EXPECT_TRUE(Play("state 1\nframe\n", out, out / "ObjectSave.bin").errors.empty());

    // A seed that is another of the run's files would be gone before it is copied.
    sandbox::SandboxRun trace = Play("state 1\n", out, out / "trace.jsonl");
    EXPECT_FALSE(trace.played);
    EXPECT_EQ(trace.errors,
              std::vector<std::string>{"--seed-save: " + (out / "trace.jsonl").string() +
                                       " is one of the files the run writes "
                                       "(trace.jsonl)"});
}

TEST_F(OutputFolderRun, ASeedThatIsNoReadableFileIsRefusedBeforeAnythingIsTouched) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    std::map<std::string, std::string> before = Contents(out);
    fs::path seeds = dir.path / "seeds";
    fs::create_directory(seeds);
    std::vector<std::pair<fs::path, std::string>> cases = {
        {seeds / "missing.bin", "there is no such file"},
        {seeds, "a folder, not a save file"},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo((seeds / "fifo").c_str(), 0600), 0);
    cases.push_back({seeds / "fifo", "a FIFO, not a file"});
#endif
    for (const auto& [seed, why] : cases) {
        sandbox::SandboxRun run = Play(kSave, out, seed);
        EXPECT_FALSE(run.played) << seed;
        EXPECT_EQ(run.errors,
                  std::vector<std::string>{"--seed-save: " + seed.string() + ": " + why});
        EXPECT_EQ(Contents(out), before) << seed;
    }
}

TEST_F(OutputFolderRun, WhatTheSandboxNeverMakesIsNeverTaken) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    fs::remove(out / "account.txt");
    fs::create_directories(out / "account.txt" / "inside");
#ifndef _WIN32  // the C++ library of the win32 build makes no links
    fs::remove(out / "trace.jsonl");
    fs::create_directory_symlink(dir.path, out / "trace.jsonl");
#endif
    sandbox::SandboxRun run = Play(kSave, out);
    EXPECT_FALSE(run.played);
    EXPECT_TRUE(Says(run.errors, "    account.txt, a folder with files in it"));
    EXPECT_TRUE(fs::exists(out / "account.txt" / "inside"));
#ifndef _WIN32
    EXPECT_TRUE(Says(run.errors, "    trace.jsonl, a link, which the sandbox never makes"));
    EXPECT_TRUE(fs::is_symlink(out / "trace.jsonl"));
#endif
}

// A run stopped half-way (killed, out of memory) leaves files it could not list: the next run
// cannot tell them from a player's and leaves them.
TEST_F(OutputFolderRun, WhatAnUnfinishedRunLeftIsNotTakenForTheSandboxs) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    sandbox::OutputFolder folder(out, {"Tessal.log", "ObjectSave.bin", "trace.jsonl"});
    ASSERT_EQ(folder.Clear({}), std::nullopt);  // as a run does before it plays
    Put(out / "trace.jsonl", "{}\n");           // and then stops
    EXPECT_EQ(folder.Strangers(),
              std::vector<std::string>{"trace.jsonl, a file of 3 bytes that no run of the "
                                       "sandbox wrote (a run into this folder did not finish)"});
    ASSERT_EQ(folder.List(), std::nullopt);  // as a run does at its end
    EXPECT_TRUE(folder.Strangers().empty());

    // A list of outputs the sandbox did not write is not taken for one either.
    Put(out / sandbox::kOutputListName, "ObjectSave.bin is mine\n");
    EXPECT_EQ(folder.Strangers(), std::vector<std::string>{"sandbox-outputs.txt, which is not "
                                                           "the sandbox's list of its outputs"});
}

// A full disk (here: a limit on the size of every file the run writes) must fail the run and say
// which outputs are not whole; a run that plays to its end says nothing else went wrong.
TEST_F(OutputFolderRun, AnOutputThatCannotBeWrittenWholeFailsTheRun) {
#ifdef _WIN32
    GTEST_SKIP() << "the limit on a file's size is POSIX's";
#else
    fs::path out = dir.path / "out";
    fs::create_directory(out);
    // Loaded where it lies: a copy of it would not fit either.
    fs::copy_file(TESSAL_PLUGIN_FILE, out / sandbox::PluginFileName());
    sandbox::SandboxOptions options =
        PlayOptions(dir.path, std::string(kSave) + "frames 20\n", out);
    options.plugin = out / sandbox::PluginFileName();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto playOnAFullDisk = [&] {
        rlimit limit{300, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // a write beyond it fails instead
        sandbox::SandboxRun run = sandbox::RunSandbox(options);
        limit.rlim_cur = RLIM_INFINITY;  // for what the test reads back
        setrlimit(RLIMIT_FSIZE, &limit);
        for (const std::string& error : run.errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(run.played && !run.errors.empty() ? 1 : 0);
    };
    EXPECT_EXIT(playOnAFullDisk(), testing::ExitedWithCode(1),
                "cannot write .*trace.jsonl whole \\(File too large\\): it holds at most the first "
                "[0-9]+ of the play's [0-9]+ calls\n"
                "cannot write .*Tessal.log whole: it holds [0-9]+ of the plug-in's 10 log lines.*\n"
                "cannot write .*account.txt whole");
#endif
}

}  // namespace
