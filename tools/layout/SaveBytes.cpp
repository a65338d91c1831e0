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

SaveRecords DecodeSave(const Bytes& bytes) {
    return {editor::save::DecodeRecords(bytes.data(), bytes.size()), bytes.size() % kRecordBytes};
}

}  // namespace layout
