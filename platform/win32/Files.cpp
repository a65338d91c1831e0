// Win32 file operations for the plug-in DLL and the layout tool's Windows build. Paths come and
// go as UTF-8 and meet the system as UTF-16, through its wide calls only: the ANSI ones have '?'
// for every character outside the ANSI code page and leave 260 characters for a whole path.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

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

// The longest path the system takes, with its terminating zero, in UTF-16 units.
constexpr DWORD kMaxUnits = kMaxPathUnits + 1;

bool StartsWith(const wchar_t* text, const wchar_t* start) {
    return std::wcsncmp(text, start, std::wcslen(start)) == 0;
}

// A system's answer as UTF-8, into `size` bytes; false when it is no valid UTF-16 or does not fit.
bool ToUtf8(const wchar_t* wide, char* into, size_t size) {
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, into,
                               static_cast<int>(std::min<size_t>(size, INT32_MAX)), nullptr,
                               nullptr) > 0;
}

// A path as the wide calls take it, on the heap and as long as it is: the UTF-8 text as UTF-16,
// made full (from the current directory, with '/', "." and ".." resolved) and then put into the
// "\\?\" form, in which the system takes up to kMaxPathUnits where a plain path stops at 260
// (a relative one too, with the current directory before it). The form takes the path as it
// stands, which is why it is made full first. A text that is no valid UTF-8 names no file.
class WidePath {
public:
    explicit WidePath(const char* path) {
        int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
        if (units <= 0 || static_cast<DWORD>(units) > kMaxUnits) return;
        std::unique_ptr<wchar_t[]> plain(new wchar_t[units]);
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, plain.get(), units);
        DWORD needed = GetFullPathNameW(plain.get(), 0, nullptr, nullptr);  // with its zero
        if (needed == 0 || needed > kMaxUnits) return;
        text_.reset(new wchar_t[kPrefixRoom + needed]);
        wchar_t* full = text_.get() + kPrefixRoom;
        DWORD length = GetFullPathNameW(plain.get(), needed, full, nullptr);
        if (length == 0 || length >= needed) {
            text_.reset();
            return;
        }
        start_ = LongForm(full);
    }
    explicit operator bool() const { return text_ != nullptr; }
    const wchar_t* get() const { return start_; }
    // What is there: INVALID_FILE_ATTRIBUTES when nothing is.
    DWORD Attributes() const { return GetFileAttributesW(start_); }

private:
    // Room before the full path for the longest prefix, "\\?\UNC".
    static constexpr size_t kPrefixRoom = 8;

    // Puts the prefix before the full path at `full`, where there is room for it, and says where
    // the path begins now.
    static wchar_t* LongForm(wchar_t* full) {
        if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
            return full;  // in the form already, or a device ("NUL" is "\\.\NUL")
        }
        if (StartsWith(full, L"\\\\")) {  // "\\server\share\..." as "\\?\UNC\server\share\..."
            std::wmemcpy(full - 6, L"\\\\?\\UNC", 7);
            return full - 6;
        }
        std::wmemcpy(full - 4, L"\\\\?\\", 4);
        return full - 4;
    }

    std::unique_ptr<wchar_t[]> text_;
    wchar_t* start_ = nullptr;
};

// The name the system gives the file an open handle reaches, links followed, in the "\\?\"
// form; null when it cannot tell (Wine cannot past about 260 characters).
std::unique_ptr<wchar_t[]> SystemNameOf(HANDLE file) {
    constexpr DWORD kForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, kForm);  // with its zero
    if (needed == 0) return nullptr;
    std::unique_ptr<wchar_t[]> found(new wchar_t[needed]);
    DWORD length = GetFinalPathNameByHandleW(file, found.get(), needed, kForm);
    if (length == 0 || length >= needed) return nullptr;
    return found;
}

// The name of the file an open handle reaches, links followed, as UTF-8 and in the plain form
// ("C:\...", "\\server\share\...").
bool FinalName(HANDLE file, PathText& final) {
    std::unique_ptr<wchar_t[]> found = SystemNameOf(file);
    if (!found) return false;
    wchar_t* name = found.get();
    if (StartsWith(name, L"\\\\?\\UNC\\")) {
        name += 6;
        name[0] = L'\\';  // "\\server\share\..."
    } else if (StartsWith(name, L"\\\\?\\")) {
        name += 4;
    }
    return ToUtf8(name, final, sizeof final);
}

// Opens whatever is at `path`, links followed, a folder too, only to ask about it.
HANDLE OpenToAsk(const WidePath& path) {
    return CreateFileW(path.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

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
    std::unique_ptr<wchar_t[]> found = SystemNameOf(file);
    return found && lstrcmpiW(NameIn(found.get()), NameIn(full)) != 0;
}

class Win32Files final : public FileSystem {
public:
    // A folder cannot be opened this way, so only files come back.
    Handle OpenForReading(const char* path) override {
        WidePath wide(path);
        if (!wide) return nullptr;
        return ToHandle(OnlyDiskFile(CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    }

    bool Size(Handle file, uint64_t& size) override {
        LARGE_INTEGER length;
        if (!GetFileSizeEx(Native(file), &length)) return false;
        size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }

    bool Exists(const char* path) override {
        WidePath wide(path);
        return wide && wide.Attributes() != INVALID_FILE_ATTRIBUTES;
    }

    // The permissions of the file it replaces come with the system's replace (Replace).
    Handle CreateNew(const char* path, const char* /*permissionsOf*/) override {
        WidePath wide(path);
        if (!wide) return nullptr;
        return ToHandle(CreateFileW(wide.get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // Asking only to append makes every write land at the end in one piece; the C runtime's
    // stream shares reading and writing.
    Handle CreateForAppending(const char* path) override {
        WidePath wide(path);
        if (!wide) return nullptr;
        return ToHandle(OnlyDiskFile(CreateFileW(wide.get(), FILE_APPEND_DATA | SYNCHRONIZE,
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

    // The system names the file an open handle reaches, links followed. Where it cannot (Wine
    // names no path longer than 260 characters so), the path leads to itself: a link there is
    // then no regular file that a replace would take (MayReplace).
    bool FinalPath(const char* path, char (&final)[kMaxPathSize]) override {
        WidePath wide(path);
        if (!wide) return false;
        HANDLE file = OpenToAsk(wide);
        if (file == INVALID_HANDLE_VALUE) {
            // Nothing there: the path leads to itself. Something that cannot be opened (a link
            // that leads nowhere) is not followed, and not replaced either.
            return wide.Attributes() == INVALID_FILE_ATTRIBUTES && CopyPathText(path, final);
        }
        bool named = FinalName(file, final);
        CloseHandle(file);
        return named || CopyPathText(path, final);
    }

    // A new file is moved into place, never over one that came meanwhile.
    bool Replace(const char* from, const char* to) override {
        WidePath source(from), target(to);
        if (!source || !target) return false;
        DWORD attributes = target.Attributes();
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return MoveFileExW(source.get(), target.get(), MOVEFILE_WRITE_THROUGH) != 0;
        }
        return MayReplace(attributes) &&
               ReplaceFileW(target.get(), source.get(), nullptr, kReplaceFlags, nullptr, nullptr);
    }

    bool ReplaceKeeping(const char* from, const char* to, const char* keepAs) override {
        WidePath source(from), target(to), kept(keepAs);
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

    bool Remove(const char* path) override {
        WidePath wide(path);
        return wide && DeleteFileW(wide.get()) != 0;
    }

    // Links are described as themselves, not as what they lead to.
    bool ListFolder(const char* folder, const char* prefix, EntryVisitor& visitor) override {
        size_t size = std::strlen(folder) + std::strlen(prefix) + 3;
        std::unique_ptr<char[]> pattern(new char[size]);
        std::snprintf(pattern.get(), size, "%s\\%s*", folder, prefix);
        WidePath wide(pattern.get());  // made full, which also folds a doubled '\'
        if (!wide) return false;
        WIN32_FIND_DATAW entry;
        HANDLE listing = FindFirstFileW(wide.get(), &entry);
        if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
        size_t prefixLength = std::strlen(prefix);
        char name[3 * MAX_PATH + 1];  // a name has at most MAX_PATH - 1 units
        do {
            // The pattern matches short names too: only the name itself counts. A name that is
            // no valid UTF-16 cannot begin with the prefix, which is.
            if (!ToUtf8(entry.cFileName, name, sizeof name) ||
                std::strncmp(name, prefix, prefixLength) != 0 || std::strcmp(name, ".") == 0 ||
                std::strcmp(name, "..") == 0) {
                continue;
            }
            bool regular = !(entry.dwFileAttributes & kNoFile);
            visitor.Visit({name, regular,
                           regular ? uint64_t{entry.nFileSizeHigh} << 32 | entry.nFileSizeLow : 0});
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
        return true;
    }

    // The link itself is opened (FILE_FLAG_OPEN_REPARSE_POINT) and then refused. Wine opens what
    // a link leads to and names the handle after it: a file that the handle names otherwise is
    // not the one at `path` (and its identity tells a file elsewhere of the same name apart).
    // Opened for DELETE, so that RemoveOpened removes this very file.
    Handle OpenHere(const char* path) override {
        WidePath full(path);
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

    // A device that cannot be opened without asking to read or write (the console) is tried so.
    bool WhatIsAt(const char* path, Kind& kind) override {
        WidePath wide(path);
        if (!wide) return false;
        kind = Kind::Nothing;
        HANDLE file = OpenToAsk(wide);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
            file = CreateFileW(wide.get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
        }
        BY_HANDLE_FILE_INFORMATION information;
        switch (GetFileType(file)) {
            case FILE_TYPE_CHAR: kind = Kind::Device; break;
            case FILE_TYPE_PIPE: kind = Kind::Pipe; break;
            case FILE_TYPE_DISK:
                kind = !GetFileInformationByHandle(file, &information) ? Kind::Other
                       : information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY
                           ? Kind::Folder
                           : Kind::RegularFile;
                break;
            default: kind = Kind::Other; break;
        }
        CloseHandle(file);
        return true;
    }

    bool SameFile(const char* first, const char* second) override {
        FileNumber one, other;
        return one.Read(first) && other.Read(second) && one == other;
    }

private:
    // Where a file lies: its volume and its number on it.
    struct FileNumber {
        bool Read(const char* path) {
            WidePath wide(path);
            if (!wide) return false;
            HANDLE file = OpenToAsk(wide);
            if (file == INVALID_HANDLE_VALUE) return false;
            BY_HANDLE_FILE_INFORMATION information;
            bool read = GetFileInformationByHandle(file, &information) != 0;
            CloseHandle(file);
            if (!read) return false;
            volume = information.dwVolumeSerialNumber;
            number = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
            return true;
        }
        bool operator==(const FileNumber&) const = default;
        DWORD volume = 0;
        uint64_t number = 0;
    };
};

}  // namespace

FileSystem& SystemFiles() {
    static Win32Files files;
    return files;
}

}  // namespace platform
