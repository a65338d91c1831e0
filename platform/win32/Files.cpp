// Win32 file operations for the plug-in DLL.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/Files.h"

namespace platform {

namespace {

FileSystem::Handle ToHandle(HANDLE file) { return file == INVALID_HANDLE_VALUE ? nullptr : file; }

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr size_t kMaxChunk = 1u << 30;

class Win32Files final : public FileSystem {
public:
    bool RegularFileSize(const char* path, uint64_t& size) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
        size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
        return true;
    }

    // A folder cannot be opened this way, so only files come back.
    Handle OpenForReading(const char* path) override {
        return ToHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    Handle CreateNew(const char* path) override {
        return ToHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // Asking only to append makes every write land at the end in one piece.
    Handle CreateForAppending(const char* path) override {
        return ToHandle(CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    size_t Read(Handle file, void* into, size_t bytes) override {
        auto* at = static_cast<char*>(into);
        size_t done = 0;
        while (done < bytes) {
            DWORD got = 0;
            DWORD asked = static_cast<DWORD>(std::min(bytes - done, kMaxChunk));
            if (!ReadFile(file, at + done, asked, &got, nullptr) || got == 0) break;
            done += got;
        }
        return done;
    }

    bool Write(Handle file, const void* from, size_t bytes) override {
        const auto* at = static_cast<const char*>(from);
        size_t done = 0;
        while (done < bytes) {
            DWORD put = 0;
            DWORD asked = static_cast<DWORD>(std::min(bytes - done, kMaxChunk));
            if (!WriteFile(file, at + done, asked, &put, nullptr) || put == 0) return false;
            done += put;
        }
        return true;
    }

    bool FlushToDisk(Handle file) override { return FlushFileBuffers(file) != 0; }

    bool Close(Handle file) override { return CloseHandle(file) != 0; }

    bool Replace(const char* from, const char* to) override {
        return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    bool Remove(const char* path) override { return DeleteFileA(path) != 0; }
};

}  // namespace

FileSystem& SystemFiles() {
    static Win32Files files;
    return files;
}

}  // namespace platform
