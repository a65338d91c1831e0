// POSIX file operations for the native build.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// Opens without waiting (the plain open of a FIFO waits for its other end) and keeps only a
// regular file, on which O_NONBLOCK changes nothing.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0) {
    int descriptor = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (descriptor < 0) return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// What may be replaced: nothing, or a regular file that may be written. Write permission is read
// from the mode, as Windows reads its read-only attribute, so that root is refused too.
bool Replaceable(const char* path) {
    struct stat status;
    if (lstat(path, &status) != 0) return errno == ENOENT;
    return S_ISREG(status.st_mode) && (status.st_mode & 0222) != 0;
}

// Links followed before a path counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

class PosixFiles final : public FileSystem {
public:
    Handle OpenForReading(const char* path) override {
        return ToHandle(OpenRegularFile(path, O_RDONLY));
    }

    bool Size(Handle file, uint64_t& size) override {
        struct stat status;
        if (fstat(ToDescriptor(file), &status) != 0) return false;
        size = static_cast<uint64_t>(status.st_size);
        return true;
    }

    bool Exists(const char* path) override {
        struct stat status;
        return lstat(path, &status) == 0;
    }

    // Made private first when it takes another file's permissions, which may be narrower than
    // the default. A read-only file's are not taken: it is not replaced, and the file made for
    // it must go again.
    Handle CreateNew(const char* path, const char* permissionsOf) override {
        struct stat model;
        bool keeps = permissionsOf && stat(permissionsOf, &model) == 0 && S_ISREG(model.st_mode) &&
                     (model.st_mode & 0222);
        int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keeps ? 0600 : 0666);
        if (descriptor >= 0 && keeps) {
            // A file system without permissions refuses to change them; the file is still good.
            fchmod(descriptor, model.st_mode & 07777);
        }
        return ToHandle(descriptor);
    }

    // POSIX files are shared and have no text mode: a line feed is the line end already.
    Handle CreateForAppending(const char* path) override {
        int descriptor = OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (descriptor >= 0 && ftruncate(descriptor, 0) != 0) {
            close(descriptor);
            return nullptr;
        }
        return ToHandle(descriptor);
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

    // A relative link leads on from the folder that holds it.
    bool FinalPath(const char* path, char (&final)[kMaxPathSize]) override {
        if (!CopyPathText(path, final)) return false;
        PathRoom room;  // what a link holds
        PathText& target = room.text();
        for (int links = 0; links <= kMaxLinks; ++links) {
            ssize_t length = readlink(final, target, sizeof target);
            if (length < 0) return true;  // no link: this is where the path leads
            if (static_cast<size_t>(length) >= sizeof target) return false;
            target[length] = '\0';
            const char* slash = std::strrchr(final, '/');
            size_t folder = target[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - final) + 1;
            if (folder + static_cast<size_t>(length) >= sizeof final) return false;
            std::memcpy(final + folder, target, static_cast<size_t>(length) + 1);
        }
        return false;
    }

    bool Replace(const char* from, const char* to) override {
        return Replaceable(to) && std::rename(from, to) == 0;
    }

    // A second name for the old file first, so that it stays whole whatever the rename does.
    bool ReplaceKeeping(const char* from, const char* to, const char* keepAs) override {
        if (!Replaceable(to) || link(to, keepAs) != 0) return false;
        if (std::rename(from, to) == 0) return true;
        unlink(keepAs);
        return false;
    }

    // A read-only file stays, as on Windows.
    bool Remove(const char* path) override {
        struct stat status;
        if (lstat(path, &status) == 0 && S_ISREG(status.st_mode) && !(status.st_mode & 0222)) {
            return false;
        }
        return unlink(path) == 0;
    }

    // Links are described as themselves, not as what they lead to.
    bool ListFolder(const char* folder, const char* prefix, EntryVisitor& visitor) override {
        DIR* listing = opendir(folder);
        if (!listing) return false;
        size_t prefixLength = std::strlen(prefix);
        while (const dirent* entry = readdir(listing)) {
            if (std::strncmp(entry->d_name, prefix, prefixLength) != 0 ||
                std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            struct stat status;
            bool regular =
                fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode);
            visitor.Visit(
                {entry->d_name, regular, regular ? static_cast<uint64_t>(status.st_size) : 0});
        }
        closedir(listing);
        return true;
    }

    Handle OpenHere(const char* path) override {
        return ToHandle(OpenRegularFile(path, O_RDONLY | O_NOFOLLOW));
    }

    bool Identify(Handle file, FileIdentity& identity) override {
        struct stat status;
        if (fstat(ToDescriptor(file), &status) != 0) return false;
        identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
        return true;
    }

    // POSIX removes by name only: the name goes while it still names the regular file the
    // handle reaches, which may be written (a read-only file stays, as on Windows).
    bool RemoveOpened(Handle file, const char* path) override {
        int descriptor = ToDescriptor(file);
        struct stat opened, there;
        bool same = fstat(descriptor, &opened) == 0 && lstat(path, &there) == 0 &&
                    S_ISREG(there.st_mode) && (there.st_mode & 0222) &&
                    opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
        bool removed = same && unlink(path) == 0;
        close(descriptor);
        return removed;
    }

    bool WhatIsAt(const char* path, Kind& kind) override {
        struct stat status;
        if (stat(path, &status) != 0) {
            kind = Kind::Nothing;
            return errno == ENOENT || errno == ENOTDIR;
        }
        kind = S_ISREG(status.st_mode)                              ? Kind::RegularFile
               : S_ISDIR(status.st_mode)                            ? Kind::Folder
               : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? Kind::Device
               : S_ISFIFO(status.st_mode)                           ? Kind::Pipe
                                                                    : Kind::Other;
        return true;
    }

    bool SameFile(const char* first, const char* second) override {
        struct stat one, other;
        return stat(first, &one) == 0 && stat(second, &other) == 0 && one.st_dev == other.st_dev &&
               one.st_ino == other.st_ino;
    }
};

}  // namespace

FileSystem& SystemFiles() {
    static PosixFiles files;
    return files;
}

}  // namespace platform
