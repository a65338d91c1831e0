#include "tools/layout/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"

#if defined(_WIN32)
#include <io.h>
#endif

namespace layout {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
// O_BINARY keeps the C runtime from turning line feeds into CR LF, which would corrupt a PNG.
constexpr int kOpenToWrite = O_WRONLY | O_BINARY;
#else
// O_NOCTTY keeps a terminal opened here from becoming the controlling one, and O_CLOEXEC keeps the
// descriptor out of programs started later. Neither set of flags has O_CREAT or O_TRUNC.
constexpr int kOpenToWrite = O_WRONLY | O_NOCTTY | O_CLOEXEC;
#endif

class StandardOutput final : public Output {
public:
    explicit StandardOutput(std::ostream& out) : out_(out) {
#if defined(_WIN32)
        // Bytes as they are: no line end becomes CR LF on the way.
        out_.flush();
        // The flush has to come first: text still in the stream was written under the old mode.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    }

protected:
    bool Put(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    }
    // Bytes may still sit in the stream's own buffer, so a full disk can first show at this flush.
    bool Complete() override { return static_cast<bool>(out_.flush()); }

private:
    std::ostream& out_;
};

// A device or a pipe, opened as it stands: never created, cut or replaced.
class DirectOutput final : public Output {
public:
    // Takes ownership of the descriptor, which must be open.
    explicit DirectOutput(int descriptor) : descriptor_(descriptor) {}
    ~DirectOutput() override {
        if (descriptor_ >= 0) close(descriptor_);
    }

protected:
    bool Put(std::string_view bytes) override {
        while (!bytes.empty()) {
            // One call takes at most 1 GiB, which fits the unsigned count, and may write less than
            // asked; the loop goes on with what is left.
            auto put = write(descriptor_, bytes.data(),
                             static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30)));
            // A signal that came before any byte was written is no failure, so the same bytes are
            // tried again.
            if (put < 0 && errno == EINTR) continue;
            // Zero counts as failure too, since bytes are left and the loop could otherwise spin
            // forever.
            if (put <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(put));
        }
        return true;
    }
    bool Complete() override {
        bool closed = close(descriptor_) == 0;
        // Cleared even when close failed, so that the destructor does not close a number that may
        // by then belong to another file.
        descriptor_ = -1;
        return closed;
    }

private:
    int descriptor_;
};

// A regular file replaced whole, through the platform's replacement: from a temporary file beside
// the file the path leads to, flushed to the disk before it takes that file's place.
class ReplacingOutput final : public Output {
public:
    // Must succeed before the first Put; Replacing hands out no object for which it failed.
    bool Begin(const std::string& path) { return replacement_.Begin(path.c_str()); }
    bool ReplacesFile() const override { return true; }

protected:
    bool Put(std::string_view bytes) override {
        return replacement_.Write(bytes.data(), bytes.size());
    }
    // The order matters: Commit runs only after Finish succeeded, so a failed one leaves the old
    // file in place.
    bool Complete() override { return replacement_.Finish() && replacement_.Commit(); }

private:
    platform::Replacement replacement_;
};

std::unique_ptr<Output> Replacing(const std::string& path, std::string& problem) {
    auto output = std::make_unique<ReplacingOutput>();
    if (!output->Begin(path)) {
        problem = "cannot write " + path +
                  " (no such folder, no permission, links that go round in a loop, or a "
                  "temporary file beside it is in the way); it is as it was";
        return nullptr;
    }
    return output;
}

// A device or a pipe at `path` that the file system does not show as one: Windows knows its
// devices (NUL, CON) by their names only. Null when there is none.
std::unique_ptr<Output> UnlistedDevice(const std::string& path) {
    int descriptor = open(path.c_str(), kOpenToWrite);
    if (descriptor < 0) return nullptr;
    struct stat status;
    // Anything else that opens is closed again, and Open goes on to replace it as a file.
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
    // Tested before the file system is asked, so a file really called "-" needs a spelling such as
    // "./-".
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
            // The device is tried first, because a replacement would put a temporary file beside a
            // name like NUL.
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
    // True may only mean that the bytes are buffered: below 256 KiB nothing is handed on, and a
    // failure shows at a later Write or at Finish.
    return buffer_.size() < kBufferBytes || Flush();
}

bool Output::Flush() {
    // Put is skipped once something failed, so no later bytes land after a gap.
    failed_ = failed_ || !Put(buffer_);
    buffer_.clear();
    return !failed_;
}

bool Output::Finish() { return Flush() && Complete(); }

}  // namespace layout
