#include "tools/layout/SaveBytes.h"

#include "editor/SaveFormat.h"
#include "platform/Files.h"

namespace layout {

using editor::save::kRecordBytes;

bool ReadWholeFile(const std::string& path, Bytes& bytes) {
    platform::FileSystem& files = platform::Files();
    platform::FileSystem::Handle file = files.OpenForReading(path.c_str());
    if (!file) return false;
    uint64_t size = 0;
    bool whole = files.Size(file, size) && size <= SIZE_MAX;
    if (whole) {
        bytes.resize(static_cast<size_t>(size));
        // A file that grows meanwhile is read to the size it had when it was measured.
        whole = files.Read(file, bytes.data(), bytes.size()) == bytes.size();
    }
    files.Close(file);
    return whole;
}

SaveRecords DecodeSave(const Bytes& bytes) {
    return {editor::save::DecodeRecords(bytes.data(), bytes.size()), bytes.size() % kRecordBytes};
}

}  // namespace layout
