// SAVE writes the object table to "ObjectSave.bin" in the current directory; LOAD rebuilds the
// table and the props from it. The record and the rule for which records LOAD takes are in
// SaveFormat.h; every file operation goes through the platform's file seam.
#include <algorithm>
#include <cstdint>

#include "bridge/Log.h"
#include "editor/CustomThread.h"
#include "editor/HostCalls.h"
#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "platform/Files.h"

namespace {

using editor::save::kFileName;
using editor::save::kRecordBytes;

// One read takes as many records as the table has rows: a file SAVE wrote comes in at once.
constexpr size_t kRecordsPerRead = editor::kTableRows;

// Opens "ObjectSave.bin" and hands out its whole records one by one, in file order, read in
// blocks of whole records; the count comes from the size of the file it opened. A read that
// comes back short (an error, or a file that shrank) ends the records after the last one it
// delivered whole.
class SaveFileReader {
public:
    SaveFileReader() : files_(platform::Files()), file_(files_.OpenForReading(kFileName)) {
        uint64_t size = 0;
        sized_ = file_ && files_.Size(file_, size);
        left_ = sized_ ? size / kRecordBytes : 0;
    }
    ~SaveFileReader() {
        if (file_) files_.Close(file_);
    }
    SaveFileReader(const SaveFileReader&) = delete;
    SaveFileReader& operator=(const SaveFileReader&) = delete;

    bool Next(editor::PlacementRecord& record) {
        if (next_ == held_ && !ReadBlock()) return false;
        record = editor::save::DecodeRecord(block_ + next_ * kRecordBytes);
        ++next_;
        return true;
    }

    // Whether a file is there that could not be opened, or read as far as it was asked to.
    bool Failed() const { return file_ ? !sized_ || cutShort_ : files_.Exists(kFileName); }

private:
    bool ReadBlock() {
        if (left_ == 0) return false;
        size_t asked = static_cast<size_t>(std::min<uint64_t>(left_, kRecordsPerRead));
        size_t read = files_.Read(file_, block_, asked * kRecordBytes);
        held_ = read / kRecordBytes;
        next_ = 0;
        cutShort_ = read < asked * kRecordBytes;
        left_ = cutShort_ ? 0 : left_ - asked;
        return held_ > 0;
    }

    platform::FileSystem& files_;
    platform::FileSystem::Handle file_;
    bool sized_ = false;
    bool cutShort_ = false;
    uint64_t left_ = 0;
    size_t held_ = 0;
    size_t next_ = 0;
    uint8_t block_[kRecordsPerRead * kRecordBytes];
};

}  // namespace

// The file is written whole or not at all, and the one it replaces is kept as a copy
// (SaveCopies.h): a failed save keeps the earlier file and its copies as they were, says so in
// the log and leaves the HUD's notice up until a save works.
void CustomThread::SaveIfRequested() {
    if (!saveRequested) return;
    uint8_t bytes[editor::kTableRows * kRecordBytes];
    size_t size = 0;
    for (int32_t row = 0; row <= lastIndex; ++row, size += kRecordBytes) {
        editor::save::EncodeRecord({placements[row], transforms[row]}, bytes + size);
    }
    editor::save::SaveOutcome outcome = editor::save::SaveKeepingCopies(kFileName, bytes, size);
    saveFailed = outcome == editor::save::SaveOutcome::Failed;
    if (saveFailed) LogWarn("Saving %s failed; the earlier file is kept", kFileName);
    if (outcome == editor::save::SaveOutcome::SavedWithoutCopy) {
        LogWarn("Saved %s, but kept no copy of the file it replaced", kFileName);
    }
    saveRequested = false;
}

// The table is emptied first; its props stay in the world. A missing file builds nothing; one
// that is there but cannot be read whole says so, after the props of the records read whole.
void CustomThread::LoadIfRequested() {
    if (!loadRequested) return;
    ForgetAllRows();
    SaveFileReader reader;
    editor::PlacementRecord record;
    while (editor::save::TakesAnother(lastIndex + 1) && reader.Next(record)) {
        if (editor::save::Judge(record, lastIndex + 1) == editor::save::Verdict::Taken) {
            CreateLoadedProp(record);
        }
    }
    if (reader.Failed()) LogWarn("Loading %s failed; it could not be read whole", kFileName);
    loadRequested = false;
}

// Set up as a spawned prop is, but moved to its record's place where a spawn makes it invincible
// early (HostCalls.h).
void CustomThread::CreateLoadedProp(const editor::PlacementRecord& record) {
    current = record;
    const editor::Transform& transform = current.transform;
    editor::CreatePlacedProp(editor::kModelCatalogue[current.placement.modelIndex],
                             transform.position, &selected);
    editor::SetObjectCoordinates(selected, transform.position);
    editor::PlaceInRoom(selected, current.placement.roomKey, transform.rotation);
    editor::SettlePlacedProp(selected);
    AppendRow(selected, current.placement, transform);
}
