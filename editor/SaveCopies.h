#pragma once
// What SAVE keeps of the file it replaces, so that the last few layouts a player saved can be
// brought back: "ObjectSave.bin.1" holds the layout saved before the current one, ".2" the one
// before that, up to ".3", the oldest. They lie beside the save file (beside the file it leads
// to, when "ObjectSave.bin" is a link). The editor and the layout tool take the names, the count
// and the bound from here, and replace the save file through SaveKeepingCopies.
#include <cstddef>
#include <cstdint>

#include "platform/Files.h"

namespace editor::save {

// How many earlier layouts are kept.
inline constexpr int kKeptCopies = 3;
// A replaced file larger than this is not kept (a full save is 100 records, 3600 bytes), so the
// copies never take more than kKeptCopies * kCopyMaxBytes.
inline constexpr uint64_t kCopyMaxBytes = 4096;

// "<savePath>.<number>": copy `number`, 1 (the newest) to kKeptCopies, of the save file at
// `savePath`. False when it does not fit.
bool CopyPath(const char* savePath, int number, char (&path)[platform::kMaxPathSize]);

enum class SaveOutcome {
    Saved,             // and the replaced file is kept, or was worth no copy
    SavedWithoutCopy,  // but the replaced file could not be kept
    Failed,            // nothing changed: the save file and its copies are as they were
};

// Writes `size` bytes as the whole new content of the save file at `path` (where it leads,
// through links), as platform::Replacement does, and keeps the file it replaces as copy 1: the
// copies move one place down and the oldest is dropped. A file that holds the same bytes as the
// new content or as copy 1 is worth no copy. The new content is on the disk before anything
// moves, and the copies move only once it has taken its place; no copy ever holds up the save.
SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size);

}  // namespace editor::save
