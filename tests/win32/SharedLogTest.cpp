// Two game processes on one folder: a second game that loads the library from the folder where a
// first one runs gets the log too, as the C runtime's text stream would give it (shared, cut to
// nothing when opened), and the lines of both go on landing whole, with CRLF line ends. The two
// games run at different image bases, so that the log tells their lines apart.
#include <gtest/gtest.h>

#include <process.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/WaitUntil.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/testhost/HostImage.h"

namespace {

namespace fs = std::filesystem;

// One shared_log_game process (SharedLogGame.cpp) on the folder.
class Game {
public:
    Game(std::string program, std::string name, fs::path folder)
        : program_((testhost::ExecutableDirectory() / program).string()),
          name_(std::move(name)),
          folder_(std::move(folder)) {}
    ~Game() {
        if (process_ != -1) {
            Quit();
            Wait();
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts it and waits until its library has logged this game's base address.
    bool Start() {
        std::string folder = folder_.string();
        process_ = _spawnl(_P_NOWAIT, program_.c_str(), program_.c_str(), folder.c_str(),
                           name_.c_str(), nullptr);
        return process_ != -1 && host::WaitUntil([&] { return fs::exists(Marker(".ready")); },
                                                 std::chrono::seconds(60));
    }
    void Quit() { std::ofstream(Marker(".quit")) << "quit"; }
    // Its exit code.
    int Wait() {
        int status = -1;
        if (process_ != -1) _cwait(&status, process_, 0);
        process_ = -1;
        return status;
    }

private:
    fs::path Marker(const char* ending) const { return folder_ / (name_ + ending); }

    std::string program_;
    std::string name_;
    fs::path folder_;
    intptr_t process_ = -1;
};

std::vector<std::string> LinesEndingInCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the log does not end with a whole line";
    return lines;
}

TEST(SharedLogTest, ASecondGameOnTheSameFolderGetsTheLogAndBothKeepWritingIt) {
    TempDir folder;
    fs::copy_file(testhost::ExecutableDirectory() / "Tessal.dll", folder.path / "Tessal.dll");
    fs::path log = folder.path / "Tessal.log";
    {
        Game first("shared_log_game.exe", "first", folder.path);
        Game second("shared_log_game_relocated.exe", "second", folder.path);
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start()) << "the second game got no log:\n" << ReadBytes(log);
        first.Quit();
        EXPECT_EQ(first.Wait(), 0);
        second.Quit();
        EXPECT_EQ(second.Wait(), 0);
    }

    std::string text = ReadBytes(log);
    SCOPED_TRACE(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(text.begin(), text.end(), '\r'));
    std::vector<std::string> lines = LinesEndingInCrLf(text);
    ASSERT_GE(lines.size(), 2u);
    // The second game's open cut the first one's lines away, header and all.
    EXPECT_EQ(lines[0].rfind("Log start: ", 0), 0u);
    EXPECT_EQ(lines[1], std::string(47, '-'));
    auto count = [&](const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(count("[INFO] Process base address: 0x10000000"), 1);
    EXPECT_EQ(count("[INFO] Process base address: 0x400000"), 0);
    EXPECT_EQ(count("[INFO] Tessal - Shutdown"), 2);  // one from each game
    for (size_t index = 2; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        bool whole = line.rfind("[INFO] ", 0) == 0 || line.rfind("[WARN] ", 0) == 0;
        EXPECT_TRUE(whole && line.find("[INFO] ", 1) == std::string::npos) << line;
    }
}

}  // namespace
