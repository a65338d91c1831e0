// The native plug-in loaded into a process that offers no simulated host: it says so once, finds
// no game of build 1.0.1 (not even the state it would poll), says that once and plainly, touches
// nothing, and unloads as usual.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/WaitUntil.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

constexpr char kNoHostLine[] =
    "Tessal: this process offers no simulated host (no TessalHostPort): the plug-in stays idle\n";
// The debugger output, on standard error without a host.
constexpr char kNotTheGame[] = "WARN: The game is not version 1.0.1 (no state at ";

// Standard error goes into a file for the life of this object.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::filesystem::path& file) : path_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        FILE* target = std::fopen(file.c_str(), "w");
        if (!target) {  // standard error stays as it is, and the test sees no output
            ADD_FAILURE() << "cannot open " << file << " for standard error";
            return;
        }
        dup2(fileno(target), STDERR_FILENO);
        std::fclose(target);
    }
    ~CapturedStderr() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    std::string Text() const {
        std::fflush(stderr);
        return ReadBytes(path_);
    }

private:
    std::filesystem::path path_;
    int saved_;
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(NoHost, ThePlugInSaysSoOnceAndStaysIdle) {
    TempDir dir;
    std::filesystem::copy_file(TESSAL_PLUGIN_FILE, dir.path / "Tessal.so");
    std::string output;
    {
        CapturedStderr captured(dir.path / "stderr.txt");
        void* library = dlopen((dir.path / "Tessal.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // The watcher looks for the host before its first read. Whether the lines came
        // or not, the library is closed and the output judged below.
        host::WaitUntil([&] { return captured.Text().find(kNotTheGame) != std::string::npos; },
                        std::chrono::seconds(10));
        dlclose(library);
        output = captured.Text();
    }
    EXPECT_EQ(Occurrences(output, kNoHostLine), 1u) << output;
    EXPECT_EQ(Occurrences(output, kNotTheGame), 1u) << output;
    for (const char* unsaid :
         {"Using game version 1.0.1", "Awaiting game thread creation", "Thread Terminated"}) {
        EXPECT_EQ(Occurrences(output, unsaid), 0u) << unsaid << " in " << output;
    }
    EXPECT_EQ(output.rfind("INFO: Tessal - Shutdown\n"), output.size() - 24) << output;
}

}  // namespace
