#pragma once
// What SAVE keeps of the file it replaces, so that the last few layouts a player saved can be
// brought back: each kept file is "ObjectSave.bin.<number>", numbered on from the last one kept,
// so the highest number is the newest; the last three are kept, the older ones go. They lie
// beside the save file (beside the file it leads to, when "ObjectSave.bin" is a link). Nothing
// is renamed when a copy comes or goes, so a copy costs a SAVE one listing of the folder and the
// system's replace with a name to keep the old file under. The editor and the layout tool take
// the names, the count and the bound from here, and replace the save file through
// SaveKeepingCopies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Files.h"

namespace editor::save {

// How many of the layouts that SAVE replaced are kept.
inline constexpr int kKeptCopies = 3;
// A replaced file larger than this is not kept (a full save is 100 records, 3600 bytes), so the
// copies never take more than kKeptCopies * kCopyMaxBytes.
inline constexpr uint64_t kCopyMaxBytes = 4096;
// Copy numbers have at most this many digits.
inline constexpr uint32_t kLastCopyNumber = 999999999;

// "<savePath>.<number>": the copy with this number (1 to kLastCopyNumber) of the save file at
// `savePath`. False when it does not fit.
bool CopyPath(const char* savePath, uint32_t number, char (&path)[platform::kMaxPathSize]);

// The numbers of the copies beside the save file at `savePath` (where it lies, links not
// followed), lowest (oldest) first; false when its folder cannot be read.
bool ListCopies(const char* savePath, std::vector<uint32_t>& numbers);

enum class SaveOutcome {
    Saved,             // and the replaced file is kept, or was worth no copy
    SavedWithoutCopy,  // but the replaced file could not be kept
    Failed,            // nothing changed: the save file and its copies are as they were
};

// Writes `size` bytes as the whole new content of the save file at `path` (where it leads,
// through links), as platform::Replacement does, and keeps the file it replaces as the next copy;
// then the copies beyond the last kKeptCopies go. A file that holds the same bytes as the new
// content or as the newest copy is worth no copy. The new content is on the disk before anything
// changes, and no copy goes before the new content has taken its place; no copy ever holds up
// the save.
SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size);

}  // namespace editor::save
