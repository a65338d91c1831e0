#pragma once
// Files as the tool reads and writes them: whole, through the platform's file seam. Every file
// it writes replaces the old one in one step or leaves it as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"

namespace layout {

using Bytes = std::vector<uint8_t>;

// The whole content of the regular file at `path`; false when there is none or it cannot be read.
bool ReadWholeFile(const std::string& path, Bytes& bytes);
// `bytes` as the whole new content of `path`, or nothing changes.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size);

// A save's whole records, in file order, and how many bytes follow the last of them.
struct SaveRecords {
    std::vector<editor::PlacementRecord> records;
    size_t trailingBytes = 0;
};
SaveRecords DecodeSave(const Bytes& bytes);
Bytes EncodeSave(const std::vector<editor::PlacementRecord>& records);

}  // namespace layout
