#pragma once
// The file operations the editor's save file and the log need, as one seam of the platform
// layer: every call goes through Files(), so a test can route them through a stand-in that fails
// on cue. One Win32 implementation, one POSIX one. Paths are UTF-8 texts, relative to the current
// directory or absolute; the Win32 one hands them to the system as UTF-16. No byte of a UTF-8
// character outside ASCII is a '.', '/' or '\', so a path's folders and extension are found
// byte by byte.
//
// No open ever waits: a FIFO, a device or a folder is refused at once, where the plain open of a
// FIFO would wait for its other end. Nothing but a missing file or a regular file that may be
// written is ever replaced: a read-only file (on POSIX too, as Windows refuses it), a folder, a
// device or a link is left as it is.
#include <cstddef>
#include <cstdint>

namespace platform {

// How a line of the platform's text files ends.
#if defined(_WIN32)
inline constexpr char kTextLineEnd[] = "\r\n";
#else
inline constexpr char kTextLineEnd[] = "\n";
#endif

// What separates the folders of a path.
#if defined(_WIN32)
inline constexpr char kFolderSeparators[] = "\\/";
#else
inline constexpr char kFolderSeparators[] = "/";
#endif

// Longest path that Windows takes, in UTF-16 units, without its terminating zero.
inline constexpr size_t kMaxPathUnits = 32767;
// Longest path, with its terminating zero, that the file operations take: the longest that
// Windows takes, as UTF-8 (at most 3 bytes a UTF-16 unit).
inline constexpr size_t kMaxPathSize = 3 * kMaxPathUnits + 1;
using PathText = char[kMaxPathSize];
// Copies the path `text` into `into`; false, and nothing copied, when it does not fit.
bool CopyPathText(const char* text, PathText& into);

// Room for one path, on the heap: kMaxPathSize bytes are too many for the stack of a thread that
// this library did not start (SAVE runs on the host's script thread). Holds "" at first.
class PathRoom {
public:
    PathRoom();
    ~PathRoom();
    PathRoom(const PathRoom&) = delete;
    PathRoom& operator=(const PathRoom&) = delete;

    PathText& text() { return *text_; }
    const char* c_str() const { return *text_; }

private:
    PathText* text_;
};

// One entry of a folder's listing.
struct FolderEntry {
    const char* name;
    bool regularFile;  // the entry itself is a regular file: no folder, device or link
    uint64_t size;     // a regular file's size, as the folder describes it
};

// Which file an open handle reaches: the volume (device) it lies on and its number there. Two
// names of one file (hard links) share it; a file made anew gets another.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a folder's listing hands each entry to.
class EntryVisitor {
public:
    virtual void Visit(const FolderEntry& entry) = 0;

protected:
    ~EntryVisitor() = default;
};

class FileSystem {
public:
    using Handle = void*;  // null: no file

    // Opens the regular file that `path` leads to, for reading.
    virtual Handle OpenForReading(const char* path) = 0;
    // The size in bytes of an open file.
    virtual bool Size(Handle file, uint64_t& size) = 0;
    // Whether anything at all is at `path`: a file, a folder, a device, a link (even one that
    // leads nowhere, where the platform can tell).
    virtual bool Exists(const char* path) = 0;
    // Creates a regular file for writing that did not exist before; fails when anything is at
    // `path`. It gets the permissions of the regular file at `permissionsOf` when there is one
    // (where the platform keeps permissions per file), else the system's default for a new file.
    virtual Handle CreateNew(const char* path, const char* permissionsOf) = 0;
    // Opens the log as the C runtime's text stream "wt" would: creates it, or cuts the regular
    // file there to nothing, and shares it with whoever else opens it (another game process
    // loading the library from the same folder). Every write lands whole at its end, whichever
    // thread or process makes it, with every line feed in it written as kTextLineEnd.
    virtual Handle CreateForAppending(const char* path) = 0;
    // Reads up to `bytes` bytes; returns how many it read (fewer at the end or on an error).
    virtual size_t Read(Handle file, void* into, size_t bytes) = 0;
    virtual bool Write(Handle file, const void* from, size_t bytes) = 0;
    // Hands what was written to the disk itself, so that a power loss cannot cut it.
    virtual bool FlushToDisk(Handle file) = 0;
    virtual bool Close(Handle file) = 0;
    // Where `path` leads once every link on the way is followed: `path` itself when it is no
    // link. The file there need not exist. False for a loop of links or a path that does not fit.
    virtual bool FinalPath(const char* path, char (&final)[kMaxPathSize]) = 0;
    // Moves `from` over `to` in one step: `to` is either the old file or the new one. Only a
    // missing `to` or a regular file that may be written is replaced (on Windows by the system's
    // own replace, which keeps the old file's attributes and permissions).
    virtual bool Replace(const char* from, const char* to) = 0;
    // The same for a `to` that exists, and the file `to` held stays whole as `keepAs`, where
    // nothing may be yet. On failure everything is as it was.
    virtual bool ReplaceKeeping(const char* from, const char* to, const char* keepAs) = 0;
    // Removes a file, never a read-only one (on POSIX too, as Windows refuses it).
    virtual bool Remove(const char* path) = 0;
    // Hands `visitor` every entry of `folder` ("." for the current directory) whose name begins
    // with `prefix`, in no particular order; false when the folder cannot be read. The sizes are
    // for comparing files only: whatever reads a file takes its size from the file it opened.
    virtual bool ListFolder(const char* folder, const char* prefix, EntryVisitor& visitor) = 0;
    // Opens the regular file that stands at `path` itself, for reading and for RemoveOpened: a
    // link is never followed (a link, a folder, a device or a FIFO is refused), where the
    // platform tells a link from what it leads to (Wine does not: there the identity of the file
    // opened is what tells the file apart).
    virtual Handle OpenHere(const char* path) = 0;
    // The identity of an open file.
    virtual bool Identify(Handle file, FileIdentity& identity) = 0;
    // Removes the file that `file`, opened by OpenHere at `path`, reaches, and closes the handle:
    // that very file, never what a link leads to nor what came to the name since it was opened
    // (Windows removes by the handle; POSIX removes the name only while it still names that
    // file), and never a read-only one.
    virtual bool RemoveOpened(Handle file, const char* path) = 0;

    // What a path leads to once every link on the way is followed.
    enum class Kind { Nothing, RegularFile, Folder, Device, Pipe, Other };
    // False when that cannot be told (no permission, a loop of links, a path too long).
    virtual bool WhatIsAt(const char* path, Kind& kind) = 0;
    // Whether two paths lead to one file, through links and other spellings alike: one volume and
    // one file number. False when either leads nowhere.
    virtual bool SameFile(const char* first, const char* second) = 0;

protected:
    ~FileSystem() = default;
};

// The file operations in use: the system's own unless a test routed them elsewhere.
FileSystem& Files();
// Routes every file operation through `files` from now on; null gives back the system's own.
void UseFiles(FileSystem* files);

// New content for the file that a path leads to (through any links), written whole into a
// temporary file beside it and flushed to the disk, waiting to take that file's place. The
// temporary file is this process's own, "<file>.<process id>.tmp", or "<file>.<process
// id>.<n>.tmp" when an earlier process with the same id left one behind; it is the only file
// this ever removes, when it does not take the file's place. The content comes whole (Prepare)
// or piece by piece (Begin, Write, Finish).
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Begin, Write and Finish at once.
    bool Prepare(const char* path, const void* bytes, size_t size);
    // Makes the temporary file for the file `path` leads to; false when there can be none.
    bool Begin(const char* path);
    // The same for the file at `path` itself, no link followed: a link there is not replaced.
    bool BeginHere(const char* path);
    // Adds to the new content; false once anything could not be written.
    bool Write(const void* bytes, size_t size);
    // The new content is complete and on the disk; false when it could not be written whole
    // (nothing is left behind then).
    bool Finish();
    // The file the new content replaces: where the path leads.
    const char* Target() const { return target_.c_str(); }
    // The finished content takes the target's place.
    bool Commit();
    // The same, and the file it replaces stays whole as `keepAs`, where nothing may be yet.
    bool CommitKeeping(const char* keepAs);

private:
    bool MakeTemporary();

    PathRoom target_;
    PathRoom temporary_;
    FileSystem::Handle file_ = nullptr;  // the temporary file, while it is written
    bool made_ = false;                  // the temporary file stands
    bool failed_ = false;                // a write failed
    bool finished_ = false;              // the content is complete, waiting to be committed
};

// Writes `size` bytes as the whole new content of the file `path` leads to, or leaves it as it
// was: a Replacement prepared and committed.
bool ReplaceFileContents(const char* path, const void* bytes, size_t size);

}  // namespace platform
