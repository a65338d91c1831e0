// SAVE writes the object table to "ObjectSave.bin" in the current directory; LOAD rebuilds the
// table and the props from it. The record and the rule for which records LOAD takes are in
// SaveFormat.h; every file operation goes through the platform's file seam.
#include <algorithm>
#include <cstdint>

#include "bridge/Log.h"
#include "editor/CustomThread.h"
#include "editor/HostCalls.h"
#include "editor/SaveFormat.h"
#include "platform/Files.h"

namespace {

using editor::save::kFileName;
using editor::save::kRecordBytes;

// One read takes as many records as the table has rows: a file SAVE wrote comes in at once.
constexpr size_t kRecordsPerRead = editor::kTableRows;

// Hands out the first `count` records of an open file one by one, read in blocks of whole
// records. A read that comes back short (an error, or a file that shrank) ends the records after
// the last one it delivered whole.
class RecordReader {
public:
    RecordReader(platform::FileSystem& files, platform::FileSystem::Handle file, uint64_t count)
        : files_(files), file_(file), left_(count) {}

    bool Next(editor::PlacementRecord& record) {
        if (next_ == held_ && !ReadBlock()) return false;
        record = editor::save::DecodeRecord(block_ + next_ * kRecordBytes);
        ++next_;
        return true;
    }

private:
    bool ReadBlock() {
        if (left_ == 0) return false;
        size_t asked = static_cast<size_t>(std::min<uint64_t>(left_, kRecordsPerRead));
        held_ = files_.Read(file_, block_, asked * kRecordBytes) / kRecordBytes;
        next_ = 0;
        left_ = held_ < asked ? 0 : left_ - asked;
        return held_ > 0;
    }

    platform::FileSystem& files_;
    platform::FileSystem::Handle file_;
    uint64_t left_;
    size_t held_ = 0;
    size_t next_ = 0;
    uint8_t block_[kRecordsPerRead * kRecordBytes];
};

}  // namespace

// The file is written whole or not at all: a failed save keeps the earlier file as it was.
void CustomThread::SaveIfRequested() {
    if (!saveRequested) return;
    uint8_t bytes[editor::kTableRows * kRecordBytes];
    size_t size = 0;
    for (int32_t row = 0; row <= lastIndex; ++row, size += kRecordBytes) {
        editor::save::EncodeRecord({placements[row], transforms[row]}, bytes + size);
    }
    if (!platform::ReplaceFileContents(kFileName, bytes, size)) {
        LogWarn("Saving %s failed; the earlier file is kept", kFileName);
    }
    saveRequested = false;
}

// The table is emptied first; its props stay in the world. A missing or unreadable file builds
// nothing.
void CustomThread::LoadIfRequested() {
    if (!loadRequested) return;
    ForgetAllRows();
    platform::FileSystem& files = platform::Files();
    uint64_t size = 0;
    platform::FileSystem::Handle file =
        files.RegularFileSize(kFileName, size) ? files.OpenForReading(kFileName) : nullptr;
    if (file) {
        RecordReader reader(files, file, size / kRecordBytes);
        editor::PlacementRecord record;
        while (editor::save::TakesAnother(lastIndex + 1) && reader.Next(record)) {
            if (editor::save::Judge(record, lastIndex + 1) == editor::save::Verdict::Taken) {
                CreateLoadedProp(record);
            }
        }
        files.Close(file);
    }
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
