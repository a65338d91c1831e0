// POSIX file operations for the native build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/Files.h"

namespace platform {

namespace {

// A handle is the descriptor plus one, so that descriptor 0 is no null handle.
FileSystem::Handle ToHandle(int descriptor) {
    return descriptor < 0 ? nullptr
                          : reinterpret_cast<FileSystem::Handle>(intptr_t{descriptor} + 1);
}
int ToDescriptor(FileSystem::Handle file) {
    return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}

class PosixFiles final : public FileSystem {
public:
    bool RegularFileSize(const char* path, uint64_t& size) override {
        struct stat status;
        if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
        size = static_cast<uint64_t>(status.st_size);
        return true;
    }

    Handle OpenForReading(const char* path) override {
        int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return nullptr;
        struct stat status;
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(descriptor);
            return nullptr;
        }
        return ToHandle(descriptor);
    }

    Handle CreateNew(const char* path) override {
        return ToHandle(open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    }

    Handle CreateForAppending(const char* path) override {
        return ToHandle(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666));
    }

    size_t Read(Handle file, void* into, size_t bytes) override {
        auto* at = static_cast<char*>(into);
        size_t done = 0;
        while (done < bytes) {
            ssize_t got = read(ToDescriptor(file), at + done, bytes - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }

    bool Write(Handle file, const void* from, size_t bytes) override {
        const auto* at = static_cast<const char*>(from);
        size_t done = 0;
        while (done < bytes) {
            ssize_t put = write(ToDescriptor(file), at + done, bytes - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
        return true;
    }

    bool FlushToDisk(Handle file) override { return fsync(ToDescriptor(file)) == 0; }

    bool Close(Handle file) override { return close(ToDescriptor(file)) == 0; }

    bool Replace(const char* from, const char* to) override { return std::rename(from, to) == 0; }

    bool Remove(const char* path) override { return unlink(path) == 0; }
};

}  // namespace

FileSystem& SystemFiles() {
    static PosixFiles files;
    return files;
}

}  // namespace platform
