// SAVE writes the object table to "ObjectSave.bin" in the current directory; LOAD rebuilds the
// table and the props from it. A record is 36 bytes, little-endian, with no header: model index,
// room key, position x, y, z, rotation x, y, z, w.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bridge/Commands.h"
#include "bridge/Log.h"
#include "editor/CustomThread.h"
#include "editor/HostCalls.h"

namespace {

constexpr const char* kSaveFileName = "ObjectSave.bin";
// A save is written here first, so a failed save never costs the layout already on disk.
constexpr const char* kTempFileName = "ObjectSave.bin.tmp";
constexpr uintmax_t kRecordBytes = sizeof(editor::PlacementRecord);

bool WriteWord(std::FILE* file, uint32_t word) {
    unsigned char bytes[4] = {
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool ReadWord(std::FILE* file, uint32_t& word) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

bool WriteFloat(std::FILE* file, float value) {
    return WriteWord(file, __builtin_bit_cast(uint32_t, value));
}

bool ReadFloat(std::FILE* file, float& value) {
    uint32_t word;
    if (!ReadWord(file, word)) return false;
    value = __builtin_bit_cast(float, word);
    return true;
}

bool WriteRecord(std::FILE* file, const editor::Placement& placement,
                 const editor::Transform& transform) {
    bool written = WriteWord(file, static_cast<uint32_t>(placement.modelIndex)) &&
                   WriteWord(file, static_cast<uint32_t>(placement.roomKey));
    for (float value : transform.position) written = written && WriteFloat(file, value);
    for (float value : transform.rotation) written = written && WriteFloat(file, value);
    return written;
}

// False unless all 36 bytes were there.
bool ReadRecord(std::FILE* file, editor::PlacementRecord& record) {
    uint32_t modelIndex, roomKey;
    bool read = ReadWord(file, modelIndex) && ReadWord(file, roomKey);
    for (float& value : record.transform.position) read = read && ReadFloat(file, value);
    for (float& value : record.transform.rotation) read = read && ReadFloat(file, value);
    record.placement = {static_cast<int32_t>(modelIndex), static_cast<int32_t>(roomKey)};
    return read;
}

// A record names a catalogue model and holds only finite numbers, or the host never sees it.
bool IsUsable(const editor::PlacementRecord& record) {
    int32_t model = record.placement.modelIndex;
    if (model < 0 || model >= editor::kModelCount) return false;
    for (float value : record.transform.position) {
        if (!std::isfinite(value)) return false;
    }
    for (float value : record.transform.rotation) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// Replaces the target only when the new file is complete; the old one stays if this fails.
// (On Windows the library moves with replace-existing; a plain C rename would refuse.)
bool ReplaceFile(const char* from, const char* to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

}  // namespace

void CustomThread::SaveIfRequested() {
    if (!saveRequested) return;
    if (!WriteSaveFile(kTempFileName) || !ReplaceFile(kTempFileName, kSaveFileName)) {
        std::remove(kTempFileName);
        LogWarn("Saving %s failed; the earlier file is kept", kSaveFileName);
    }
    saveRequested = false;
}

bool CustomThread::WriteSaveFile(const char* path) const {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = true;
    for (int32_t row = 0; row <= lastIndex && written; ++row) {
        written = WriteRecord(file, placements[row], transforms[row]);
    }
    written = written && std::fflush(file) == 0;
    return std::fclose(file) == 0 && written;
}

// The table is emptied first; its props stay in the world. Only whole, usable records become
// props, at most as many as the table has rows.
void CustomThread::LoadIfRequested() {
    if (!loadRequested) return;
    ForgetAllRows();
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(kSaveFileName, error);
    std::FILE* file = error ? nullptr : std::fopen(kSaveFileName, "rb");
    if (file) {
        uintmax_t count = size / kRecordBytes;
        editor::PlacementRecord record;
        for (uintmax_t index = 0; index < count && !TableFull(); ++index) {
            if (!ReadRecord(file, record)) break;
            if (IsUsable(record)) CreateLoadedProp(record);
        }
        std::fclose(file);
    }
    loadRequested = false;
}

void CustomThread::CreateLoadedProp(const editor::PlacementRecord& record) {
    current = record;
    const float* position = current.transform.position;
    const float* rotation = current.transform.rotation;
    cmd::CreateObject(editor::kModelCatalogue[current.placement.modelIndex], position[0],
                      position[1], position[2], &selected, true);
    InvokeNative("SET_OBJECT_HEALTH", selected, editor::kPropHealth);
    editor::SetObjectCoordinates(selected, current.transform.position);
    InvokeNative("ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", selected, current.placement.roomKey);
    cmd::SetObjectQuaternion(selected, rotation[0], rotation[1], rotation[2], rotation[3]);
    editor::FixInPlace(selected);
    editor::ShareOnAllMachines(selected);
    AppendRow(selected, current.placement, current.transform);
}
