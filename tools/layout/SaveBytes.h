#pragma once
// Files as the tool reads them: whole, through the platform's file seam. It writes them with
// platform::ReplaceFileContents: every file replaces the old one in one step or leaves it as it
// was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"

namespace layout {

using Bytes = std::vector<uint8_t>;

// The whole content of the regular file at `path`; false when there is none or it cannot be read.
bool ReadWholeFile(const std::string& path, Bytes& bytes);

// A save's whole records, in file order, and how many bytes follow the last of them.
struct SaveRecords {
    std::vector<editor::PlacementRecord> records;
    size_t trailingBytes = 0;
};
SaveRecords DecodeSave(const Bytes& bytes);

}  // namespace layout
