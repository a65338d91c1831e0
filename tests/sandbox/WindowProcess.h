#pragma once
// Programs a window test starts: the sandbox itself, a virtual display, the tool that types on
// it. Each runs with an environment of the test's choosing, its output into files, and is
// waited for with a limit that only bounds a hang.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/sandbox/WindowTestFiles.h"

extern char** environ;

namespace window_test {

// This process's environment without the named variables, with `add` ("NAME=value") on top.
inline std::vector<std::string> Environment(const std::vector<std::string>& remove,
                                            const std::vector<std::string>& add = {}) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable(*entry);
        std::string name = variable.substr(0, variable.find('='));
        bool dropped = false;
        for (const std::string& gone : remove) dropped = dropped || gone == name;
        for (const std::string& added : add) {
            dropped = dropped || added.substr(0, added.find('=')) == name;
        }
        if (!dropped) result.push_back(variable);
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}

inline bool Installed(const std::string& program) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (std::filesystem::exists(std::filesystem::path(folder) / program)) return true;
    }
    return false;
}

class Process {
public:
    // Starts `argv[0]` (a path, or a program found on PATH) with its output into the files, in
    // `folder` when one is given; with `descriptorFd` >= 0 it also gets `descriptorWrite` as that
    // descriptor.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::filesystem::path& out, const std::filesystem::path& err,
            int descriptorFd = -1, int descriptorWrite = -1,
            const std::filesystem::path& folder = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (descriptorFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, descriptorWrite, descriptorFd);
        std::vector<char*> args, env;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        for (const std::string& variable : environment) {
            env.push_back(const_cast<char*>(variable.c_str()));
        }
        env.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), env.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    // Its exit code once it has ended; nothing while it runs.
    std::optional<int> Ended() {
        if (exitCode_ || pid_ <= 0) return exitCode_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitCode_;
    }
    // Waits for the end at most `limit`; nothing when it is still running then.
    std::optional<int> WaitFor(std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Ended() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Ended();
    }
    void Stop() { Signal(SIGTERM); }
    // Sends it `signal` while it runs (SIGINT: as Ctrl-C in its terminal).
    void Signal(int signal) {
        if (pid_ > 0 && !Ended()) kill(pid_, signal);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Runs a program to its end (a limit bounds a hang): its exit code (-1: still running, killed)
// and what it printed.
struct Result {
    int code = -1;
    std::string out, err;
};

// It runs in `folder`, and its output goes there.
inline Result RunToEnd(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment,
                       const std::filesystem::path& folder,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::filesystem::path out = folder / "run.out", err = folder / "run.err";
    Result result;
    {
        Process process(argv, environment, out, err, -1, -1, folder);
        result.code = process.WaitFor(limit).value_or(-1);
    }
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

}  // namespace window_test
