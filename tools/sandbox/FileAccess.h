#pragma once
// The one way the sandbox opens the files of a play: without waiting, and looking at what was
// opened rather than at the path first. The plain open of a FIFO waits for its other end, and a
// check of the path before the open leaves a moment in which a FIFO can be put there; so every
// file is opened at once (a FIFO's open does not wait then) and kept only when what was opened
// is a regular file, as the plug-in opens its own (platform/posix/Files.cpp).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tools/sandbox/Outputs.h"

namespace sandbox {

// A file opened to be read.
class FileReader {
public:
    explicit FileReader(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // What stands at the path: File only for a regular file that is open now; Unreadable once a
    // read of it failed.
    SaveFileContent::Kind kind() const { return kind_; }
    // Other and Unreadable: what it is, as the account says it ("a FIFO, not a file").
    const std::string& what() const { return what_; }
    // The open file's size (not the path's: that may name another file by now).
    uint64_t size() const { return size_; }
    // Up to `bytes` bytes, fewer only at the end; -1 when a read failed.
    int64_t Read(void* into, size_t bytes);
    bool Seek(uint64_t offset);
    // The whole rest of the file; false when a read failed.
    bool ReadAll(std::string& text);
    // The open file's permission bits, for a copy of it.
    unsigned permissions() const { return permissions_; }

private:
    void Is(SaveFileContent::Kind kind, std::string what) {
        kind_ = kind;
        what_ = std::move(what);
    }

    int descriptor_ = -1;
    SaveFileContent::Kind kind_ = SaveFileContent::Kind::None;
    std::string what_;
    uint64_t size_ = 0;
    unsigned permissions_ = 0;
};

// A file of the run's own in its output folder, written as a stream: created, or cut to nothing
// (or added to) when a regular file stands there. Never through a link, and never into a FIFO
// or a device (the open fails at once instead of waiting for a reader).
class OutputFile {
public:
    enum class Mode { Replace, Append };
    explicit OutputFile(const std::filesystem::path& path, Mode mode = Mode::Replace);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Fails every write when the file could not be opened.
    std::ostream& stream() { return *stream_; }
    // Writes out what is held back and closes the file; false when anything of it could not be
    // written (or it never opened: problem() says why).
    bool Close();
    const std::string& problem() const { return problem_; }

private:
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    std::string problem_;
};

// Copies what `from` holds from where it was read so far into a new file at `to`, with its
// permissions; nothing may be at `to`. On failure, why (and nothing is left at `to`).
std::optional<std::string> CopyInto(FileReader& from, const std::filesystem::path& to);

}  // namespace sandbox
