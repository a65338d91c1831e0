#include "tools/layout/SaveBytes.h"

#include "editor/SaveFormat.h"
#include "platform/Files.h"

namespace layout {

using editor::save::kRecordBytes;

bool ReadWholeFile(const std::string& path, Bytes& bytes) {
    platform::FileSystem& files = platform::Files();
    uint64_t size = 0;
    if (!files.RegularFileSize(path.c_str(), size) || size > SIZE_MAX) return false;
    platform::FileSystem::Handle file = files.OpenForReading(path.c_str());
    if (!file) return false;
    bytes.resize(static_cast<size_t>(size));
    size_t read = files.Read(file, bytes.data(), bytes.size());
    // A file that grew since it was measured is read to its measured size only.
    bool whole = read == bytes.size();
    files.Close(file);
    return whole;
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t size) {
    return platform::ReplaceFileContents(path.c_str(), bytes, size);
}

SaveRecords DecodeSave(const Bytes& bytes) {
    SaveRecords save;
    size_t whole = bytes.size() / kRecordBytes;
    for (size_t index = 0; index < whole; ++index) {
        save.records.push_back(editor::save::DecodeRecord(bytes.data() + index * kRecordBytes));
    }
    save.trailingBytes = bytes.size() % kRecordBytes;
    return save;
}

Bytes EncodeSave(const std::vector<editor::PlacementRecord>& records) {
    Bytes bytes(records.size() * kRecordBytes);
    for (size_t index = 0; index < records.size(); ++index) {
        editor::save::EncodeRecord(records[index], bytes.data() + index * kRecordBytes);
    }
    return bytes;
}

}  // namespace layout
