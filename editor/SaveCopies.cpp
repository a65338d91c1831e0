#include "editor/SaveCopies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace editor::save {

namespace {

using platform::FileSystem;
using platform::kMaxPathSize;

using CopyPaths = char[kKeptCopies][kMaxPathSize];

// What becomes of the file a save replaces.
enum class Keep { Nothing, It, Cannot };

// Whether the file at `path` holds exactly these bytes.
bool Holds(const char* path, const uint8_t* bytes, uint64_t size) {
    FileSystem& files = platform::Files();
    FileSystem::Handle file = files.OpenForReading(path);
    if (!file) return false;
    uint64_t length = 0;
    bool same = files.Size(file, length) && length == size;
    uint8_t piece[512];
    for (uint64_t at = 0; same && at < size; at += sizeof piece) {
        size_t asked = static_cast<size_t>(std::min<uint64_t>(sizeof piece, size - at));
        same =
            files.Read(file, piece, asked) == asked && std::memcmp(piece, bytes + at, asked) == 0;
    }
    files.Close(file);
    return same;
}

// A file worth a copy is there, can be read whole, is small enough, and holds neither the new
// content nor what the newest copy holds.
Keep WhatToKeep(const char* target, const char* newestCopy, const void* bytes, size_t size) {
    FileSystem& files = platform::Files();
    FileSystem::Handle file = files.OpenForReading(target);
    if (!file) return files.Exists(target) ? Keep::Cannot : Keep::Nothing;
    uint8_t old[kCopyMaxBytes];
    uint64_t length = 0;
    bool read = files.Size(file, length) && length <= kCopyMaxBytes &&
                files.Read(file, old, static_cast<size_t>(length)) == length;
    files.Close(file);
    if (!read) return Keep::Cannot;
    if (length == size && std::memcmp(old, bytes, size) == 0) return Keep::Nothing;
    return Holds(newestCopy, old, length) ? Keep::Nothing : Keep::It;
}

// Moves every copy one place down and `kept` in as copy 1; the oldest copy waits under a name of
// this process's own and is dropped only once `kept` is in. A step that fails undoes the ones
// before it, so that the copies stay as they were, and `kept` is given up.
class CopyRotation {
public:
    CopyRotation(const char* target, const CopyPaths& copies) : target_(target), copies_(copies) {}

    bool MakeNewest(const char* kept) {
        FileSystem& files = platform::Files();
        char oldest[kMaxPathSize];
        bool room = platform::UnusedOwnName(target_, ".oldest", oldest) &&
                    Shift(copies_[kKeptCopies - 1], oldest);
        bool oldestAside = shifted_ == 1;
        for (int number = kKeptCopies - 1; room && number > 0; --number) {
            room = Shift(copies_[number - 1], copies_[number]);
        }
        if (room && files.Move(kept, copies_[0])) {
            if (oldestAside) files.Remove(oldest);
            return true;
        }
        while (shifted_ > 0) {
            const Shifted& undo = shifts_[--shifted_];
            files.Move(undo.to, undo.from);
        }
        files.Remove(kept);
        return false;
    }

private:
    // Moves `from` to `to`; nothing at `from` is nothing to move.
    bool Shift(const char* from, const char* to) {
        FileSystem& files = platform::Files();
        if (!files.Move(from, to)) return !files.Exists(from);
        shifts_[shifted_++] = {from, to};
        return true;
    }

    struct Shifted {
        const char* from;
        const char* to;
    };
    const char* target_;
    const CopyPaths& copies_;
    Shifted shifts_[kKeptCopies];
    int shifted_ = 0;
};

}  // namespace

bool CopyPath(const char* savePath, int number, char (&path)[kMaxPathSize]) {
    int length = std::snprintf(path, sizeof path, "%s.%d", savePath, number);
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size) {
    platform::Replacement replacement;
    if (!replacement.Prepare(path, bytes, size)) return SaveOutcome::Failed;
    CopyPaths copies;
    bool named = true;
    for (int number = 1; number <= kKeptCopies; ++number) {
        named = named && CopyPath(replacement.Target(), number, copies[number - 1]);
    }
    Keep keep = named ? WhatToKeep(replacement.Target(), copies[0], bytes, size) : Keep::Cannot;
    if (keep != Keep::It) {
        if (!replacement.Commit()) return SaveOutcome::Failed;
        return keep == Keep::Nothing ? SaveOutcome::Saved : SaveOutcome::SavedWithoutCopy;
    }
    char kept[kMaxPathSize];
    if (!replacement.CommitKeeping(kept)) {
        return replacement.Commit() ? SaveOutcome::SavedWithoutCopy : SaveOutcome::Failed;
    }
    return CopyRotation(replacement.Target(), copies).MakeNewest(kept)
               ? SaveOutcome::Saved
               : SaveOutcome::SavedWithoutCopy;
}

}  // namespace editor::save
