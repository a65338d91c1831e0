/*
 * Opens, reads, writes and copies files through raw descriptors: each platform has its own set of
 * small wrappers, and the code below them is common to both. FileReader and OutputFile open first,
 * then ask the descriptor what it got, and keep it only for a regular file. CopyInto reads from a
 * FileReader at its present position and writes a file that must be new. Failures end as text
 * built from errno: FileReader changes its kind, OutputFile hands out a stream that fails, and
 * CopyInto returns the reason.
 */
#include "tools/sandbox/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sandbox {

namespace {

namespace fs = std::filesystem;
using Kind = SaveFileContent::Kind;

#if defined(_WIN32)
// Windows has no FIFOs to wait on: a plain open, in binary.
using Status = struct _stat64;
int OpenToRead(const fs::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
int OpenToWrite(const fs::path& path, bool append) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | (append ? _O_APPEND : _O_TRUNC),
                  _S_IREAD | _S_IWRITE);
}
int OpenNew(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int StatusOf(int descriptor, Status& status) { return _fstat64(descriptor, &status); }
int StatusAt(const fs::path& path, Status& status) { return _wstat64(path.c_str(), &status); }
int64_t ReadSome(int descriptor, void* into, size_t bytes) {
    // _read takes an unsigned count and returns an int, so a request is cut to 1 GiB; the callers
    // loop until they have everything.
    return _read(descriptor, into, static_cast<unsigned>(std::min<size_t>(bytes, 1u << 30)));
}
int64_t WriteSome(int descriptor, const void* from, size_t bytes) {
    return _write(descriptor, from, static_cast<unsigned>(std::min<size_t>(bytes, 1u << 30)));
}
bool SeekTo(int descriptor, uint64_t offset) {
    return _lseeki64(descriptor, static_cast<int64_t>(offset), SEEK_SET) >= 0;
}
int CloseFile(int descriptor) { return _close(descriptor); }
void SetPermissions(int, unsigned) {}  // the new file is writable, as the copied one was
bool IsFifo(const Status&) { return false; }
bool IsSocket(const Status&) { return false; }
#else
using Status = struct stat;
// Makes the open of a FIFO return at once; on a regular file it changes nothing.
constexpr int kNoWait = O_NONBLOCK;
int OpenToRead(const fs::path& path) {
    // Links are followed here, unlike in the opens that write. O_NOCTTY keeps a terminal at the
    // path from becoming the process's controlling one.
    return open(path.c_str(), O_RDONLY | kNoWait | O_NOCTTY | O_CLOEXEC);
}
// Never through a link (O_NOFOLLOW); a FIFO without a reader fails at once (ENXIO).
int OpenToWrite(const fs::path& path, bool append) {
    return open(path.c_str(),
                O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | kNoWait | O_NOFOLLOW |
                    O_NOCTTY | O_CLOEXEC,
                0666);
}
int OpenNew(const fs::path& path) {
    // O_EXCL fails when anything is at the path. The file starts readable by its owner alone until
    // SetPermissions widens it.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
int StatusOf(int descriptor, Status& status) { return fstat(descriptor, &status); }
int StatusAt(const fs::path& path, Status& status) { return stat(path.c_str(), &status); }
int64_t ReadSome(int descriptor, void* into, size_t bytes) { return read(descriptor, into, bytes); }
int64_t WriteSome(int descriptor, const void* from, size_t bytes) {
    return write(descriptor, from, bytes);
}
bool SeekTo(int descriptor, uint64_t offset) {
    return lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}
int CloseFile(int descriptor) { return close(descriptor); }
// A file system without permissions refuses to change them; the copy is still good.
void SetPermissions(int descriptor, unsigned permissions) { fchmod(descriptor, permissions); }
bool IsFifo(const Status& status) { return S_ISFIFO(status.st_mode); }
bool IsSocket(const Status& status) { return S_ISSOCK(status.st_mode); }
#endif

// The type is a value within S_IFMT, not a flag: on Linux a socket (0140000) also has the bit of a
// regular file (0100000), so a plain bit test would mix them up.
bool IsRegular(const Status& status) { return (status.st_mode & S_IFMT) == S_IFREG; }
bool IsFolder(const Status& status) { return (status.st_mode & S_IFMT) == S_IFDIR; }

// Callers set errno to 0 before the call they report on, so a failure that sets none gives the
// fallback text and not an older error.
std::string Reason(int code) {
    return code != 0 ? std::generic_category().message(code) : std::string("no reason given");
}

// What a thing that is no regular file is, as the account says it.
std::string WhatIsNoFile(const Status& status) {
    if (IsFifo(status)) return "a FIFO, not a file";
    if (IsSocket(status)) return "a socket, not a file";
    if ((status.st_mode & S_IFMT) == S_IFCHR) return "a device, not a file";
#if defined(S_IFBLK)
    if ((status.st_mode & S_IFMT) == S_IFBLK) return "a device, not a file";
#endif
    return "neither a file nor a folder";
}

}  // namespace

FileReader::FileReader(const fs::path& path) {
    errno = 0;
    descriptor_ = OpenToRead(path);
    Status status;
    if (descriptor_ < 0) {
        // Saved at once, because the StatusAt call below may overwrite errno.
        int why = errno;
        // A socket cannot be opened, and on Windows a folder cannot: say what stands there.
        if (StatusAt(path, status) == 0) {
            if (IsFolder(status)) {
                kind_ = Kind::Folder;
            } else if (!IsRegular(status)) {
                Is(Kind::Other, WhatIsNoFile(status));
            } else {
                Is(Kind::Unreadable, "a file that cannot be opened (" + Reason(why) + ")");
            }
        } else if (why != ENOENT && why != ENOTDIR) {
            Is(Kind::Unreadable, "something that cannot be looked at (" + Reason(why) + ")");
        }
        return;
    }
    if (StatusOf(descriptor_, status) != 0) {
        Is(Kind::Unreadable, "something that cannot be looked at (" + Reason(errno) + ")");
    } else if (IsFolder(status)) {
        kind_ = Kind::Folder;
    } else if (!IsRegular(status)) {
        Is(Kind::Other, WhatIsNoFile(status));
    } else {
        kind_ = Kind::File;
        size_ = static_cast<uint64_t>(status.st_size);
        // Drops the type bits and keeps the permissions: 0100644 becomes 0644.
        permissions_ = static_cast<unsigned>(status.st_mode) & 07777;
        // The one way out with the descriptor still open. Every other outcome closes it and sets
        // -1, which Read, Seek and the destructor test for.
        return;
    }
    CloseFile(descriptor_);
    descriptor_ = -1;
}

FileReader::~FileReader() {
    if (descriptor_ >= 0) CloseFile(descriptor_);
}

int64_t FileReader::Read(void* into, size_t bytes) {
    if (descriptor_ < 0) return -1;
    auto* at = static_cast<char*>(into);
    size_t done = 0;
    // A single read may return less than asked, so this goes on until the buffer is full or a read
    // gives 0, the end of the file.
    while (done < bytes) {
        errno = 0;
        int64_t got = ReadSome(descriptor_, at + done, bytes - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Bytes already placed in the buffer by this call are not reported; the caller sees
            // only -1.
            Is(Kind::Unreadable, "a file that cannot be read (" + Reason(errno) + ")");
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool FileReader::Seek(uint64_t offset) { return descriptor_ >= 0 && SeekTo(descriptor_, offset); }

// Appends to what `text` already holds; after a failure the pieces read before it stay there.
bool FileReader::ReadAll(std::string& text) {
    char piece[8192];
    for (int64_t got; (got = Read(piece, sizeof piece)) != 0;) {
        if (got < 0) return false;
        text.append(piece, static_cast<size_t>(got));
    }
    return true;
}

// Defined here so that the header need not know the GNU stream buffer, which turns a descriptor
// into something an ostream can write to.
struct OutputFile::Buffer {
    explicit Buffer(int descriptor)
        : file(descriptor, std::ios::out | std::ios::binary, kBufferBytes) {}
    static constexpr size_t kBufferBytes = 1 << 16;
    __gnu_cxx::stdio_filebuf<char> file;  // owns the descriptor
};

OutputFile::OutputFile(const fs::path& path, Mode mode) {
    errno = 0;
    int descriptor = OpenToWrite(path, mode == Mode::Append);
    Status status;
    if (descriptor < 0) {
        problem_ = Reason(errno);
    } else if (StatusOf(descriptor, status) != 0 || !IsRegular(status)) {
        problem_ = "it is no regular file";
        // No Buffer owns the descriptor yet, so it has to be closed by hand.
        CloseFile(descriptor);
    } else {
        buffer_ = std::make_unique<Buffer>(descriptor);
    }
    // An ostream made on a null buffer starts with badbit set, so stream() can be used without a
    // check and its writes fail.
    stream_ = std::make_unique<std::ostream>(buffer_ ? &buffer_->file : nullptr);
}

// Must stand where Buffer is a complete type, since unique_ptr deletes it here. A file that was
// not closed before is closed now, but a failure to write its last bytes goes unreported.
OutputFile::~OutputFile() = default;

bool OutputFile::Close() {
    if (!buffer_) {
        stream_->setstate(std::ios::badbit);
        return false;
    }
    // A write that failed earlier has left its mark in the stream's state, so the result covers
    // the whole file. Call it once: a second close of the buffer fails and gives false.
    stream_->flush();
    if (!buffer_->file.close()) stream_->setstate(std::ios::badbit);
    return static_cast<bool>(*stream_);
}

std::optional<std::string> CopyInto(FileReader& from, const fs::path& to) {
    errno = 0;
    int descriptor = OpenNew(to);
    // Returns before the removal at the end, so a file that already stood at `to` is left alone.
    if (descriptor < 0) return Reason(errno);
    // The descriptor is already open for writing, so even read-only permissions do not stop the
    // copy.
    SetPermissions(descriptor, from.permissions());
    std::string problem;
    char piece[1 << 16];
    for (int64_t got; problem.empty() && (got = from.Read(piece, sizeof piece)) != 0;) {
        if (got < 0) {
            problem = from.what();
            break;
        }
        // A write may take only part: if 40000 of 65536 bytes go out, the next one starts at piece
        // + 40000 with 25536 left.
        for (int64_t put = 0; put < got;) {
            int64_t wrote = WriteSome(descriptor, piece + put, static_cast<size_t>(got - put));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                problem = Reason(errno);
                break;
            }
            put += wrote;
        }
    }
    // Some file systems report a failed write only at close. An earlier problem is kept as the
    // reason.
    if (CloseFile(descriptor) != 0 && problem.empty()) problem = Reason(errno);
    if (problem.empty()) return std::nullopt;
    std::error_code ignored;
    fs::remove(to, ignored);
    return problem;
}

}  // namespace sandbox
