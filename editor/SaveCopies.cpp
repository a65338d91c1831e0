#include "editor/SaveCopies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace editor::save {

namespace {

using platform::FileSystem;
using platform::kMaxPathSize;

// The number after "<file name>." in a copy's name: one to nine digits, the first not 0.
bool CopyNumber(const char* digits, uint32_t& number) {
    if (digits[0] < '1' || digits[0] > '9') return false;
    number = 0;
    size_t count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) {
        if (count == 9) return false;
        number = number * 10 + static_cast<uint32_t>(digits[count] - '0');
    }
    return digits[count] == '\0';
}

struct Copy {
    uint32_t number;
    bool regularFile;
    uint64_t size;
};

// What one listing of the save file's folder shows of the save file and its copies.
class SaveListing final : public platform::EntryVisitor {
public:
    // False when the folder cannot be read or the path does not fit.
    bool Read(const char* savePath) {
        platform::PathRoom room;
        platform::PathText& folder = room.text();
        std::strcpy(folder, ".");
        name_ = savePath;
        for (const char* at = savePath; *at; ++at) {
            if (std::strchr(platform::kFolderSeparators, *at)) name_ = at + 1;
        }
        size_t folderLength = static_cast<size_t>(name_ - savePath);
        if (folderLength >= sizeof folder) return false;
        if (folderLength > 0) {
            std::memcpy(folder, savePath, folderLength);
            folder[folderLength] = '\0';
        }
        nameLength_ = std::strlen(name_);
        bool listed = platform::Files().ListFolder(folder, name_, *this);
        std::sort(copies.begin(), copies.end(),
                  [](const Copy& a, const Copy& b) { return a.number < b.number; });
        return listed;
    }

    void Visit(const platform::FolderEntry& entry) override {
        if (std::strcmp(entry.name, name_) == 0) {
            file = entry;
            file.name = nullptr;
            fileThere = true;
            return;
        }
        uint32_t number = 0;
        if (entry.name[nameLength_] == '.' && CopyNumber(entry.name + nameLength_ + 1, number)) {
            copies.push_back({number, entry.regularFile, entry.size});
        }
    }

    bool fileThere = false;        // anything at the save file's own name
    platform::FolderEntry file{};  // what is there
    std::vector<Copy> copies;      // lowest number first

private:
    const char* name_ = nullptr;
    size_t nameLength_ = 0;
};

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
// content nor what the newest copy holds. Sizes tell most files apart unread.
Keep WhatToKeep(const char* target, const SaveListing& listing, const void* bytes, size_t size) {
    if (!listing.fileThere) return Keep::Nothing;
    if (!listing.file.regularFile || listing.file.size > kCopyMaxBytes) return Keep::Cannot;
    const Copy* newest = listing.copies.empty() ? nullptr : &listing.copies.back();
    bool likeNewest = newest && newest->regularFile && newest->size == listing.file.size;
    if (listing.file.size != size && !likeNewest) return Keep::It;

    FileSystem& files = platform::Files();
    FileSystem::Handle file = files.OpenForReading(target);
    if (!file) return Keep::Cannot;
    uint8_t old[kCopyMaxBytes];
    uint64_t length = 0;
    bool read = files.Size(file, length) && length <= kCopyMaxBytes &&
                files.Read(file, old, static_cast<size_t>(length)) == length;
    files.Close(file);
    if (!read) return Keep::Cannot;
    if (length == size && std::memcmp(old, bytes, size) == 0) return Keep::Nothing;
    platform::PathRoom newestPath;
    return likeNewest && CopyPath(target, newest->number, newestPath.text()) &&
                   Holds(newestPath.c_str(), old, length)
               ? Keep::Nothing
               : Keep::It;
}

// Removes the copies but the last kKeptCopies, counting the one just kept (numbered above all
// of `copies`).
void DropOldCopies(const char* target, const std::vector<Copy>& copies) {
    for (size_t index = 0; index + kKeptCopies <= copies.size(); ++index) {
        platform::PathRoom path;
        if (CopyPath(target, copies[index].number, path.text())) {
            platform::Files().Remove(path.c_str());
        }
    }
}

}  // namespace

bool CopyPath(const char* savePath, uint32_t number, char (&path)[kMaxPathSize]) {
    int length = std::snprintf(path, sizeof path, "%s.%u", savePath, number);
    return number >= 1 && number <= kLastCopyNumber && length > 0 &&
           static_cast<size_t>(length) < sizeof path;
}

bool ListCopies(const char* savePath, std::vector<uint32_t>& numbers) {
    SaveListing listing;
    bool listed = listing.Read(savePath);
    numbers.clear();
    for (const Copy& copy : listing.copies) numbers.push_back(copy.number);
    return listed;
}

SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size) {
    platform::Replacement replacement;
    if (!replacement.Prepare(path, bytes, size)) return SaveOutcome::Failed;
    const char* target = replacement.Target();
    SaveListing listing;
    platform::PathRoom next;
    bool named = listing.Read(target) &&
                 CopyPath(target, listing.copies.empty() ? 1 : listing.copies.back().number + 1,
                          next.text());
    Keep keep = named ? WhatToKeep(target, listing, bytes, size) : Keep::Cannot;
    if (keep != Keep::It) {
        if (!replacement.Commit()) return SaveOutcome::Failed;
        return keep == Keep::Nothing ? SaveOutcome::Saved : SaveOutcome::SavedWithoutCopy;
    }
    if (!replacement.CommitKeeping(next.c_str())) {
        return replacement.Commit() ? SaveOutcome::SavedWithoutCopy : SaveOutcome::Failed;
    }
    DropOldCopies(target, listing.copies);
    return SaveOutcome::Saved;
}

}  // namespace editor::save
