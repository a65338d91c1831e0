// Win32 file operations for the plug-in DLL.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/Files.h"

namespace platform {

namespace {

// The handle of a text file (the log) carries a tag in its lowest bit, which says that its line
// feeds go out as CR LF. The system ignores the two low bits of a kernel handle, which are left
// to the caller's own use, and every call here strips the tag all the same.
constexpr uintptr_t kTextTag = 1;

FileSystem::Handle ToHandle(HANDLE file, uintptr_t tag = 0) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return reinterpret_cast<FileSystem::Handle>(reinterpret_cast<uintptr_t>(file) | tag);
}
HANDLE Native(FileSystem::Handle file) {
    return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(file) & ~kTextTag);
}
bool IsText(FileSystem::Handle file) { return reinterpret_cast<uintptr_t>(file) & kTextTag; }

// Keeps only a file on a disk: a pipe or a device opened by its name is closed again.
HANDLE OnlyDiskFile(HANDLE file) {
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr size_t kMaxChunk = 1u << 30;

bool WriteAll(HANDLE file, const char* at, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        DWORD put = 0;
        DWORD asked = static_cast<DWORD>(std::min(bytes - done, kMaxChunk));
        if (!WriteFile(file, at + done, asked, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

// As the C runtime's text stream writes: every line feed as a carriage return and a line feed.
// A piece of up to kTextPiece bytes goes out in one write, so that a log line lands whole.
constexpr size_t kTextPiece = 1024;

bool WriteText(HANDLE file, const char* at, size_t bytes) {
    char piece[2 * kTextPiece];
    while (bytes > 0) {
        size_t taken = std::min(bytes, kTextPiece);
        size_t out = 0;
        for (size_t i = 0; i < taken; ++i) {
            if (at[i] == '\n') piece[out++] = '\r';
            piece[out++] = at[i];
        }
        if (!WriteAll(file, piece, out)) return false;
        at += taken;
        bytes -= taken;
    }
    return true;
}

// A path as the wide functions take it, made full: ReplaceFileW (Wine's, at least) refuses a
// bare file name.
class FullPath {
public:
    explicit FullPath(const char* path) {
        wchar_t wide[kMaxPathSize];
        if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kMaxPathSize)) return;
        DWORD length = GetFullPathNameW(wide, kLength, text_, nullptr);
        valid_ = length > 0 && length < kLength;
    }
    explicit operator bool() const { return valid_; }
    const wchar_t* get() const { return text_; }
    // What is there: INVALID_FILE_ATTRIBUTES when nothing is.
    DWORD Attributes() const { return GetFileAttributesW(text_); }

private:
    static constexpr DWORD kLength = 2 * kMaxPathSize;
    wchar_t text_[kLength] = {};
    bool valid_ = false;
};

// What is no regular file: a folder, a device, a link.
constexpr DWORD kNoFile =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

// What may be replaced, besides nothing: a regular file that is not read-only.
bool MayReplace(DWORD attributes) { return !(attributes & (kNoFile | FILE_ATTRIBUTE_READONLY)); }

constexpr DWORD kReplaceFlags = REPLACEFILE_IGNORE_MERGE_ERRORS;

// The last part of a path: its file's name.
const wchar_t* NameIn(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at; ++at) {
        if (*at == L'\\' || *at == L'/') name = at + 1;
    }
    return name;
}

// Whether the system names the file an open handle reaches otherwise than `full` names it (a
// link followed, under Wine); a name it cannot tell is no evidence.
bool ReachedUnderAnotherName(HANDLE file, const wchar_t* full) {
    wchar_t found[2 * kMaxPathSize + 8];
    DWORD length = GetFinalPathNameByHandleW(file, found, sizeof found / sizeof found[0],
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof found / sizeof found[0]) return false;
    return lstrcmpiW(NameIn(found), NameIn(full)) != 0;
}

class Win32Files final : public FileSystem {
public:
    // A folder cannot be opened this way, so only files come back.
    Handle OpenForReading(const char* path) override {
        return ToHandle(OnlyDiskFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    }

    bool Size(Handle file, uint64_t& size) override {
        LARGE_INTEGER length;
        if (!GetFileSizeEx(Native(file), &length)) return false;
        size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }

    bool Exists(const char* path) override {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }

    // The permissions of the file it replaces come with the system's replace (Replace).
    Handle CreateNew(const char* path, const char* /*permissionsOf*/) override {
        return ToHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // Asking only to append makes every write land at the end in one piece; the C runtime's
    // stream shares reading and writing.
    Handle CreateForAppending(const char* path) override {
        return ToHandle(OnlyDiskFile(CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)),
                        kTextTag);
    }

    size_t Read(Handle file, void* into, size_t bytes) override {
        auto* at = static_cast<char*>(into);
        size_t done = 0;
        while (done < bytes) {
            DWORD got = 0;
            DWORD asked = static_cast<DWORD>(std::min(bytes - done, kMaxChunk));
            if (!ReadFile(Native(file), at + done, asked, &got, nullptr) || got == 0) break;
            done += got;
        }
        return done;
    }

    bool Write(Handle file, const void* from, size_t bytes) override {
        const auto* at = static_cast<const char*>(from);
        return IsText(file) ? WriteText(Native(file), at, bytes)
                            : WriteAll(Native(file), at, bytes);
    }

    bool FlushToDisk(Handle file) override { return FlushFileBuffers(Native(file)) != 0; }

    bool Close(Handle file) override { return CloseHandle(Native(file)) != 0; }

    // The system names the file an open handle reaches, links followed.
    bool FinalPath(const char* path, char (&final)[kMaxPathSize]) override {
        HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Nothing there: the path leads to itself. Something that cannot be opened (a link
            // that leads nowhere) is not followed, and not replaced either.
            return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && CopyPathText(path, final);
        }
        char found[kMaxPathSize + 8];  // with the "\\?\" that the system puts first
        DWORD length = GetFinalPathNameByHandleA(file, found, sizeof found,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        CloseHandle(file);
        if (length == 0 || length >= sizeof found) return false;
        if (std::strncmp(found, "\\\\?\\UNC\\", 8) == 0) {
            found[6] = '\\';
            return CopyPathText(found + 6, final);  // "\\server\share\..."
        }
        return CopyPathText(std::strncmp(found, "\\\\?\\", 4) == 0 ? found + 4 : found, final);
    }

    // A new file is moved into place, never over one that came meanwhile.
    bool Replace(const char* from, const char* to) override {
        FullPath source(from), target(to);
        if (!source || !target) return false;
        DWORD attributes = target.Attributes();
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return MoveFileExW(source.get(), target.get(), MOVEFILE_WRITE_THROUGH) != 0;
        }
        return MayReplace(attributes) &&
               ReplaceFileW(target.get(), source.get(), nullptr, kReplaceFlags, nullptr, nullptr);
    }

    bool ReplaceKeeping(const char* from, const char* to, const char* keepAs) override {
        FullPath source(from), target(to), kept(keepAs);
        if (!source || !target || !kept) return false;
        DWORD attributes = target.Attributes();
        if (attributes == INVALID_FILE_ATTRIBUTES || !MayReplace(attributes) ||
            kept.Attributes() != INVALID_FILE_ATTRIBUTES) {
            return false;
        }
        if (ReplaceFileW(target.get(), source.get(), kept.get(), kReplaceFlags, nullptr, nullptr)) {
            return true;
        }
        // The system moved the old file aside but could not move the new one in: it goes back.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            MoveFileExW(kept.get(), target.get(), MOVEFILE_WRITE_THROUGH);
        }
        return false;
    }

    bool Remove(const char* path) override { return DeleteFileA(path) != 0; }

    // Links are described as themselves, not as what they lead to.
    bool ListFolder(const char* folder, const char* prefix, EntryVisitor& visitor) override {
        char pattern[2 * kMaxPathSize];
        int length = std::snprintf(pattern, sizeof pattern, "%s\\%s*", folder, prefix);
        if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) return false;
        WIN32_FIND_DATAA entry;
        HANDLE listing = FindFirstFileA(pattern, &entry);
        if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
        size_t prefixLength = std::strlen(prefix);
        do {
            // The pattern matches short names too: only the name itself counts.
            if (std::strncmp(entry.cFileName, prefix, prefixLength) != 0 ||
                std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) {
                continue;
            }
            bool regular = !(entry.dwFileAttributes & kNoFile);
            visitor.Visit({entry.cFileName, regular,
                           regular ? uint64_t{entry.nFileSizeHigh} << 32 | entry.nFileSizeLow : 0});
        } while (FindNextFileA(listing, &entry));
        FindClose(listing);
        return true;
    }

    // The link itself is opened (FILE_FLAG_OPEN_REPARSE_POINT) and then refused. Wine opens what
    // a link leads to and names the handle after it: a file that the handle names otherwise is
    // not the one at `path` (and its identity tells a file elsewhere of the same name apart).
    // Opened for DELETE, so that RemoveOpened removes this very file.
    Handle OpenHere(const char* path) override {
        FullPath full(path);
        if (!full) return nullptr;
        HANDLE file = OnlyDiskFile(
            CreateFileW(full.get(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(file, &information) ||
            (information.dwFileAttributes & kNoFile) || ReachedUnderAnotherName(file, full.get())) {
            CloseHandle(file);
            return nullptr;
        }
        return ToHandle(file);
    }

    bool Identify(Handle file, FileIdentity& identity) override {
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(Native(file), &information)) return false;
        identity = {information.dwVolumeSerialNumber,
                    uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
        return true;
    }

    // Marked for deletion through the handle, so that it is the file that was opened and
    // checked; the system refuses a read-only one.
    bool RemoveOpened(Handle file, const char* /*path*/) override {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        bool removed = SetFileInformationByHandle(Native(file), FileDispositionInfo, &disposition,
                                                  sizeof disposition) != 0;
        CloseHandle(Native(file));
        return removed;
    }
};

}  // namespace

FileSystem& SystemFiles() {
    static Win32Files files;
    return files;
}

}  // namespace platform
