#pragma once
// What a save keeps of the file it replaces, so that the last few layouts a player saved can be
// brought back: each kept file is "<save>.<number>" beside the save file (beside the file it
// leads to, when the save is a link), numbered on from the newest kept, so that the highest
// number is the newest; the last three are kept. A copy comes back by renaming it.
//
// Which files are kept copies is written down beside them, in "<save>.copies": each copy's
// number, size, a hash of its bytes and the file it is (volume and file number). A file at a
// copy's name counts as a kept copy only while it is that very file, unchanged; only then is it
// ever removed. Whatever else stands at such a name (the player's own ObjectSave.bin.1, a link,
// a folder, a FIFO) is never touched and never counted, a number that is taken is passed by, and
// numbering goes round after kLastCopyNumber, so nothing at a copy's name can stop the copies.
// The record is written as the save is (a temporary file, flushed, then swapped in) and never
// through a link; something at its name that is not such a record keeps every save from keeping
// a copy, and is left as it is.
//
// No two of the save and its kept copies hold the same bytes: a save lets go of the copies that
// hold what it writes (the save holds that layout now), and keeps the file it replaces unless a
// copy holds it already. So putting a copy back (a save of the copy's bytes) keeps the layout it
// replaces as the next copy and lets that copy go: as many layouts as before, none lost, and
// undone the same way.
//
// The editor's SAVE and every command of the layout tool that writes onto a save replace it
// through SaveWriter.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace editor::save {

// How many of the layouts that saves replaced are kept.
inline constexpr int kKeptCopies = 3;
// A replaced file larger than this is not kept (a full save is 100 records, 3600 bytes), so the
// copies never take more than kKeptCopies * kCopyMaxBytes.
inline constexpr uint64_t kCopyMaxBytes = 4096;
// Copy numbers have at most this many digits; after it, numbering goes on from 1.
inline constexpr uint32_t kLastCopyNumber = 999999999;

// "<savePath>.<number>": the copy with this number (1 to kLastCopyNumber) of the save file at
// `savePath`. False when it does not fit.
bool CopyPath(const char* savePath, uint32_t number, platform::PathText& path);
// "<savePath>.copies": the record of the kept copies. False when it does not fit.
bool RecordPath(const char* savePath, platform::PathText& path);
// A copy's number as its name writes it: the whole text is one to nine digits, the first not 0.
bool ParseCopyNumber(std::string_view text, uint32_t& number);

// The numbers of the copies kept beside the save file at `savePath` (where it lies, links not
// followed) that still stand as they were kept, oldest first; false when something at the
// record's name is no record of kept copies.
bool ListCopies(const char* savePath, std::vector<uint32_t>& numbers);

// The numbers of everything that stands at a copy's name beside the save file at `savePath`,
// kept or not (a file, a folder, a link), lowest first; false when the folder cannot be listed.
bool ListNumbered(const char* savePath, std::vector<uint32_t>& numbers);

enum class SaveOutcome {
    Saved,             // and the replaced file is kept, or was worth no copy
    SavedWithoutCopy,  // but the replaced file, worth a copy, could not be kept
    Failed,            // nothing changed: the save file and its copies are as they were
};

// What a save does with the copies.
struct CopyPlan {
    uint32_t keptAs = 0;          // the replaced file's copy number; 0 when it is not kept
    bool replacedLost = false;    // the replaced file was worth a copy that cannot be kept
    std::vector<uint32_t> taken;  // copies that go because the save holds their layout now
    std::vector<uint32_t> older;  // copies that go because they are older than the last three
};

// The new content of a save file, written whole or piece by piece into a temporary file beside
// the file that the path leads to (platform::Replacement), then swapped in, keeping copies as
// the header says. The new content is on the disk before anything changes; no copy goes before
// the new content has taken its place, and only once the record says so; no copy ever holds up
// the save.
class SaveWriter {
public:
    bool Begin(const char* path);
    bool Write(const void* bytes, size_t size);
    // The content is complete and on the disk; false when it could not be written whole.
    bool Finish();
    // The save file the content replaces: where the path leads.
    const char* Target() const { return replacement_.Target(); }
    // What Commit would do with the copies, were it made now.
    CopyPlan Plan() const;
    // The finished content takes the save file's place; `done`, when given, says what became of
    // the copies.
    SaveOutcome Commit(CopyPlan* done = nullptr);

private:
    platform::Replacement replacement_;
    uint64_t size_ = 0;
    uint8_t head_[kCopyMaxBytes] = {};  // the content, while it fits: copies are no larger
};

// Writes `size` bytes as the whole new content of the save file at `path`: a SaveWriter begun,
// written, finished and committed.
SaveOutcome SaveKeepingCopies(const char* path, const void* bytes, size_t size);

}  // namespace editor::save
