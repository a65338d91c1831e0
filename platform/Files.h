#pragma once
// The file operations the editor's save file needs, as one seam of the platform layer: every
// call goes through Files(), so a test can route them through a stand-in that fails on cue.
// One Win32 implementation, one POSIX one. Paths are 8-bit texts, relative to the current
// directory or absolute. The log file is written through it too.
#include <cstddef>
#include <cstdint>

namespace platform {

// How a line of the platform's text files ends.
#if defined(_WIN32)
inline constexpr char kTextLineEnd[] = "\r\n";
#else
inline constexpr char kTextLineEnd[] = "\n";
#endif

class FileSystem {
public:
    using Handle = void*;  // null: no file

    // Size in bytes of the regular file at `path`; false when there is none (missing, a folder)
    // or it cannot be asked.
    virtual bool RegularFileSize(const char* path, uint64_t& size) = 0;
    // Opens a regular file for reading.
    virtual Handle OpenForReading(const char* path) = 0;
    // Creates a file for writing that did not exist before; fails when anything is at `path`.
    virtual Handle CreateNew(const char* path) = 0;
    // Creates a file, or cuts an existing one to nothing, for writing where every write lands
    // whole at its end, whichever thread makes it.
    virtual Handle CreateForAppending(const char* path) = 0;
    // Reads up to `bytes` bytes; returns how many it read (fewer at the end or on an error).
    virtual size_t Read(Handle file, void* into, size_t bytes) = 0;
    virtual bool Write(Handle file, const void* from, size_t bytes) = 0;
    // Hands what was written to the disk itself, so that a power loss cannot cut it.
    virtual bool FlushToDisk(Handle file) = 0;
    virtual bool Close(Handle file) = 0;
    // Moves `from` over `to` in one step: `to` is either the old file or the new one.
    virtual bool Replace(const char* from, const char* to) = 0;
    virtual bool Remove(const char* path) = 0;

protected:
    ~FileSystem() = default;
};

// The file operations in use: the system's own unless a test routed them elsewhere.
FileSystem& Files();
// Routes every file operation through `files` from now on; null gives back the system's own.
void UseFiles(FileSystem* files);

// Longest path, with its terminating zero, that the file operations take.
inline constexpr size_t kMaxPathSize = 260;

// Writes `size` bytes as the whole new content of `path`, or leaves `path` as it was: the bytes
// go into a temporary file beside it ("<path>.<process id>.tmp") that this call creates itself,
// are flushed to the disk, and then replace `path`. On failure that temporary file is removed
// again; nothing else is ever removed.
bool ReplaceFileContents(const char* path, const void* bytes, size_t size);

}  // namespace platform
