// The output folder: a run replaces only what an earlier run of the sandbox left there, as it
// left it, and refuses a folder holding anything else under its names with nothing touched. A
// player's save in it, or given as the seed, is never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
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

// A seed that is no save is refused, as the layout tool refuses it: a layout's JSON text (told
// by its first byte that is no blank, "{" or "["), and one saved as UTF-16, with what to do.
TEST_F(OutputFolderRun, ASeedThatIsNoReadableSaveIsRefusedBeforeAnythingIsTouched) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    std::map<std::string, std::string> before = Contents(out);
    fs::path seeds = dir.path / "seeds";
    fs::create_directory(seeds);
    auto refused = [](const fs::path& seed, const std::string& why) {
        return "--seed-save: " + seed.string() + ": " + why;
    };
    auto json = [](const fs::path& seed) {
        return "--seed-save: " + seed.string() + " holds a JSON text, not a save: `layout " +
               "from-json " + seed.string() + " -o ObjectSave.bin` makes a save of it";
    };
    auto utf16 = [](const fs::path& seed) {
        return "--seed-save: " + seed.string() +
               " holds a text in UTF-16, not a save: if it is a layout's JSON, save it as UTF-8 "
               "(the layout tool reads no other), and `layout from-json " +
               seed.string() + " -o ObjectSave.bin` makes a save of it";
    };
    Put(seeds / "layout.json", "\xEF\xBB\xBF \r\n\t{\"props\": []}\n");
    Put(seeds / "list.txt", "[]");
    Put(seeds / "notepad.json", std::string("\xFF\xFE{\0\n\0}\0", 8));
    Put(seeds / "big-endian.json", std::string("\0[\0]", 4));
    std::vector<std::pair<fs::path, std::string>> cases = {
        {seeds / "missing.bin", refused(seeds / "missing.bin", "there is no such file")},
        {seeds, refused(seeds, "a folder, not a save file")},
        {seeds / "layout.json", json(seeds / "layout.json")},
        {seeds / "list.txt", json(seeds / "list.txt")},
        {seeds / "notepad.json", utf16(seeds / "notepad.json")},
        {seeds / "big-endian.json", utf16(seeds / "big-endian.json")},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo((seeds / "fifo").c_str(), 0600), 0);
    cases.push_back({seeds / "fifo", refused(seeds / "fifo", "a FIFO, not a file")});
#endif
    for (const auto& [seed, said] : cases) {
        sandbox::SandboxRun run = Play(kSave, out, seed);
        EXPECT_FALSE(run.played) << seed;
        EXPECT_EQ(run.errors, std::vector<std::string>{said});
        EXPECT_EQ(Contents(out), before) << seed;
    }

    // A save whose first byte is a blank is a save: its first record names model 32, which
    // LOAD skips.
    Put(seeds / "blank.bin", std::string(" \0\0\0", 4) + std::string(32, '\0'));
    sandbox::SandboxRun blank = Play("state 1\n", out, seeds / "blank.bin");
    EXPECT_TRUE(blank.errors.empty()) << blank.errors[0];
}

// A copy an earlier run's save kept, given as the seed (or flown over), is read before the
// folder is cleared, and then cleared with the rest of that run's files: the play starts from
// its layout as a fresh run would.
TEST_F(OutputFolderRun, ACopyAnEarlierRunKeptSeedsTheNextRun) {
    fs::path out = dir.path / "out";
    fs::path copy = out / "ObjectSave.bin.1";
    const std::string twoSaves = std::string(kSave) + "click SPAWN\nclick SAVE\nframe\n";
    for (const char* option : {"--seed-save", "--view"}) {
        ASSERT_TRUE(Play(twoSaves, out).errors.empty());
        std::string kept = ReadBytes(copy);
        ASSERT_EQ(kept.size(), 36u) << "the second SAVE keeps the first one's file";
        sandbox::SandboxOptions options = PlayOptions(dir.path, "state 1\nframe\n", out);
        options.seedSave = copy;
        options.seedOption = option;
        sandbox::SandboxRun run = sandbox::RunSandbox(options);
        ASSERT_TRUE(run.errors.empty()) << option << ": " << run.errors[0];
        EXPECT_TRUE(Says(run.account, "before the play: ObjectSave.bin is 1 record (36 bytes)"));
        EXPECT_EQ(ReadBytes(out / "ObjectSave.bin"), kept);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(Says(sandbox::ReadLines(out / sandbox::kOutputListName), "ObjectSave.bin.1"));
    }
}

// An output the run would write over one of its inputs (the script, the plug-in, the seed), by
// whatever name, or over another output, is refused before anything is written.
TEST_F(OutputFolderRun, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());  // a folder the run may use
    fs::path seed = dir.path / "seed.bin";
    Put(seed, std::string(36, '\0'));
    fs::path script = dir.path / "test.play";
    const std::string choose = ": choose another file; nothing was written";
    struct Case {
        std::string what;
        std::function<void(sandbox::SandboxOptions&)> set;
        std::string said;
    };
    auto shot = [](fs::path path) {
        return [path](sandbox::SandboxOptions& options) {
            options.alsoWrites.push_back({"--shot", path});
        };
    };
    std::vector<Case> cases = {
        {"the shot over the script", shot(script),
         "--shot " + script.string() + " would write over the play script (" + script.string() +
             ")" + choose},
        {"the record over the script, spelled another way",
         [&](sandbox::SandboxOptions& options) {
             options.alsoWrites.push_back({"--record", dir.path / "." / "test.play"});
         },
         "--record " + (dir.path / "." / "test.play").string() +
             " would write over the play script (" + script.string() + ")" + choose},
        {"the shot over the seed",
         [&](sandbox::SandboxOptions& options) {
             options.seedSave = seed;
             shot(seed)(options);
         },
         "--shot " + seed.string() + " would write over the save file --seed-save reads (" +
             seed.string() + ")" + choose},
        {"the shot over the save flown over",
         [&](sandbox::SandboxOptions& options) {
             options.seedSave = seed;
             options.seedOption = "--view";
             shot(seed)(options);
         },
         "--shot " + seed.string() + " would write over the save file --view reads (" +
             seed.string() + ")" + choose},
        {"the shot over the plug-in the run loads, not there yet",
         shot(out / sandbox::PluginFileName()),
         "--shot " + (out / sandbox::PluginFileName()).string() + " would write over " +
             sandbox::PluginFileName() + ", which the run writes into its output folder" + choose},
        {"the shot over a copy a SAVE would keep", shot(out / "ObjectSave.bin.1"),
         "--shot " + (out / "ObjectSave.bin.1").string() +
             " would write over ObjectSave.bin.1, which the run writes into its output folder" +
             choose},
        {"the shot over the trace", shot(out / "x" / ".." / "trace.jsonl"),
         "--shot " + (out / "x" / ".." / "trace.jsonl").string() +
             " would write over trace.jsonl, which the run writes into its output folder" + choose},
        {"the shot and the record one file",
         [&](sandbox::SandboxOptions& options) {
             options.alsoWrites = {{"--shot", dir.path / "x.png"},
                                   {"--record", dir.path / "new" / ".." / "x.png"}};
         },
         "--shot " + (dir.path / "x.png").string() + " and --record " +
             (dir.path / "new" / ".." / "x.png").string() + " are one file" + choose},
        {"the plug-in is one of the run's outputs",
         [&](sandbox::SandboxOptions& options) { options.plugin = out / "trace.jsonl"; },
         "the plug-in " + (out / "trace.jsonl").string() +
             " is one of the files the run writes (trace.jsonl)"},
    };
#ifndef _WIN32  // the C++ library of the win32 build makes no links
    fs::create_symlink(script, dir.path / "link.png");
    cases.push_back({"the shot through a link to the script", shot(dir.path / "link.png"),
                     "--shot " + (dir.path / "link.png").string() +
                         " would write over the play script (" + script.string() + ")" + choose});
    fs::create_symlink(out / "account.txt", dir.path / "account-link.png");
    cases.push_back({"the shot through a link into the output folder",
                     shot(dir.path / "account-link.png"),
                     "--shot " + (dir.path / "account-link.png").string() +
                         " would write over account.txt, which the run writes into its output "
                         "folder" +
                         choose});
    fs::create_symlink(out / sandbox::PluginFileName(), dir.path / "plugin-link.png");
    cases.push_back({"the shot through a link to the plug-in the run will load",
                     shot(dir.path / "plugin-link.png"),
                     "--shot " + (dir.path / "plugin-link.png").string() + " would write over " +
                         sandbox::PluginFileName() +
                         ", which the run writes into its output folder" + choose});
    fs::create_hard_link(seed, dir.path / "second-name.png");
    cases.push_back({"the shot as another hard link of the seed",
                     [&](sandbox::SandboxOptions& options) {
                         options.seedSave = seed;
                         shot(dir.path / "second-name.png")(options);
                     },
                     "--shot " + (dir.path / "second-name.png").string() +
                         " would write over the save file --seed-save reads (" + seed.string() +
                         ")" + choose});
#endif
    std::map<std::string, std::string> before = Contents(dir.path / "out");
    for (const Case& overlap : cases) {
        sandbox::SandboxOptions options = PlayOptions(dir.path, kSave, out);
        overlap.set(options);
        std::string scriptBefore = ReadBytes(script);
        sandbox::SandboxRun run = sandbox::RunSandbox(options);
        EXPECT_FALSE(run.played) << overlap.what;
        EXPECT_EQ(run.errors, std::vector<std::string>{overlap.said}) << overlap.what;
        EXPECT_EQ(Contents(out), before) << overlap.what;
        EXPECT_EQ(ReadBytes(script), scriptBefore) << overlap.what;
        EXPECT_EQ(ReadBytes(seed), std::string(36, '\0')) << overlap.what;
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
// cannot tell them from a player's and leaves them, and says what to do.
TEST_F(OutputFolderRun, WhatAnUnfinishedRunLeftIsNotTakenForTheSandboxs) {
    fs::path out = dir.path / "out";
    ASSERT_TRUE(Play(kSave, out).errors.empty());
    sandbox::OutputFolder folder(
        out, {"Tessal.log", "ObjectSave.bin", "trace.jsonl", "account.txt"}, "ObjectSave.bin");
    ASSERT_EQ(folder.Clear({}), std::nullopt);  // as a run does before it plays
    Put(out / "trace.jsonl", "{}\n");           // and then stops
    const std::string stranger =
        "trace.jsonl, a file of 3 bytes that no finished run of the sandbox listed (a run into "
        "this folder was stopped before it listed its files)";
    EXPECT_EQ(folder.Strangers(), std::vector<std::string>{stranger});
    EXPECT_TRUE(folder.LeftUnfinished());
    sandbox::SandboxRun refused = Play(kSave, out);
    EXPECT_FALSE(refused.played);
    EXPECT_TRUE(Says(refused.errors, "    " + stranger));
    EXPECT_EQ(refused.errors.back(),
              "nothing in it was touched: choose another output folder (-o), or move these away; "
              "if they are what the stopped run left, delete them and run again");
    EXPECT_EQ(ReadBytes(out / "trace.jsonl"), "{}\n");
    fs::remove(out / "trace.jsonl");  // as the refusal says
    EXPECT_TRUE(Play(kSave, out).errors.empty());

    ASSERT_EQ(folder.Clear({}), std::nullopt);
    ASSERT_EQ(folder.List(), std::nullopt);  // as a run does at its end
    EXPECT_TRUE(folder.Strangers().empty());
    EXPECT_FALSE(folder.LeftUnfinished());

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
