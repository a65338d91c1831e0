#include "tools/layout/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Platform.h"

#if defined(_WIN32)
#include <io.h>
#endif

namespace layout {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr int kOpenToWrite = O_WRONLY | O_BINARY;
#else
constexpr int kOpenToWrite = O_WRONLY | O_NOCTTY | O_CLOEXEC;
#endif

// Links in a row that are followed before the path is taken for a loop.
constexpr int kMostLinks = 40;

class StandardOutput final : public Output {
public:
    explicit StandardOutput(std::ostream& out) : out_(out) {
#if defined(_WIN32)
        // Bytes as they are: no line end becomes CR LF on the way.
        out_.flush();
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    }

protected:
    bool Put(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    }
    bool Complete() override { return static_cast<bool>(out_.flush()); }

private:
    std::ostream& out_;
};

// A device or a pipe, opened as it stands: never created, cut or replaced.
class DirectOutput final : public Output {
public:
    explicit DirectOutput(int descriptor) : descriptor_(descriptor) {}
    ~DirectOutput() override {
        if (descriptor_ >= 0) close(descriptor_);
    }

protected:
    bool Put(std::string_view bytes) override {
        while (!bytes.empty()) {
            auto put = write(descriptor_, bytes.data(),
                             static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(put));
        }
        return true;
    }
    bool Complete() override {
        bool closed = close(descriptor_) == 0;
        descriptor_ = -1;
        return closed;
    }

private:
    int descriptor_;
};

// A regular file replaced whole from a temporary file beside it.
class ReplacingOutput final : public Output {
public:
    ReplacingOutput(std::string target, std::string temporary, platform::FileSystem::Handle file)
        : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}
    ~ReplacingOutput() override {
        platform::FileSystem& files = platform::Files();
        if (file_) files.Close(file_);
        if (!replaced_) files.Remove(temporary_.c_str());
    }

    bool ReplacesFile() const override { return true; }

protected:
    bool Put(std::string_view bytes) override {
        return platform::Files().Write(file_, bytes.data(), bytes.size());
    }
    bool Complete() override {
        platform::FileSystem& files = platform::Files();
        bool flushed = files.FlushToDisk(file_);
        bool closed = files.Close(file_);
        file_ = nullptr;
        replaced_ = flushed && closed && files.Replace(temporary_.c_str(), target_.c_str());
        return replaced_;
    }

private:
    std::string target_, temporary_;
    platform::FileSystem::Handle file_;
    bool replaced_ = false;
};

// What the path names once the links at its end are followed; empty when they go round.
fs::path FollowLinks(fs::path path) {
    for (int link = 0; link < kMostLinks; ++link) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        fs::path to = fs::read_symlink(path, error);
        if (error) return {};
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return {};
}

std::unique_ptr<Output> Replacing(const std::string& path, std::string& problem) {
    fs::path target = FollowLinks(path);
    if (target.empty()) {
        problem = "cannot write " + path + ": its links go round in a loop";
        return nullptr;
    }
    // Named after this process, so that a file left by a process that died mid-way never stands
    // in the way; created new, so that nothing else is ever taken for it.
    std::string file = target.string();
    std::string temporary = file + "." + std::to_string(platform::CurrentProcessId()) + ".tmp";
    platform::FileSystem::Handle handle = platform::Files().CreateNew(temporary.c_str());
    if (!handle) {
        problem = "cannot write " + path + " (no such folder, no permission, or " + temporary +
                  " is in the way); it is as it was";
        return nullptr;
    }
    return std::make_unique<ReplacingOutput>(file, temporary, handle);
}

// A device or a pipe at `path` that the file system does not show as one: Windows knows its
// devices (NUL, CON) by their names only. Null when there is none.
std::unique_ptr<Output> UnlistedDevice(const std::string& path) {
    int descriptor = open(path.c_str(), kOpenToWrite);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        return std::make_unique<DirectOutput>(descriptor);
    }
    close(descriptor);
    return nullptr;
}

std::unique_ptr<Output> Direct(const std::string& path, std::string& problem) {
    int descriptor = open(path.c_str(), kOpenToWrite);
    if (descriptor < 0) {
        problem = "cannot write " + path + ": " + std::generic_category().message(errno);
        return nullptr;
    }
    return std::make_unique<DirectOutput>(descriptor);
}

}  // namespace

std::unique_ptr<Output> Output::Open(const std::string& path, std::ostream& standardOutput,
                                     std::string& problem) {
    if (path == "-") return std::make_unique<StandardOutput>(standardOutput);
    if (path.empty()) {
        problem = "cannot write a file without a name";
        return nullptr;
    }
    std::error_code error;
    fs::file_status status = fs::status(path, error);  // of what a link names
    switch (status.type()) {
        case fs::file_type::regular: return Replacing(path, problem);
        case fs::file_type::not_found:
            if (std::unique_ptr<Output> device = UnlistedDevice(path)) return device;
            return Replacing(path, problem);
        case fs::file_type::character:
        case fs::file_type::block:
        case fs::file_type::fifo: return Direct(path, problem);
        case fs::file_type::directory: problem = "cannot write " + path + ": it is a folder"; break;
        case fs::file_type::none: problem = "cannot write " + path + ": " + error.message(); break;
        default: problem = "cannot write " + path + ": it is no file, device or pipe"; break;
    }
    return nullptr;
}

bool Output::Write(std::string_view bytes) {
    if (failed_) return false;
    buffer_.append(bytes);
    return buffer_.size() < kBufferBytes || Flush();
}

bool Output::Flush() {
    failed_ = failed_ || !Put(buffer_);
    buffer_.clear();
    return !failed_;
}

bool Output::Finish() { return Flush() && Complete(); }

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return fs::equivalent(first, second, error) && !error;
}

}  // namespace layout
