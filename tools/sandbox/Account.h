#pragma once
// A short readable account of a play, derived from the natives the plug-in called, the save
// file as it changed, and the world at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/ObjectTable.h"
#include "host/NativeRegistry.h"
#include "host/World.h"

namespace sandbox {

// "ObjectSave.bin" as it was found after a frame in which it changed.
struct SaveFileChange {
    uint64_t frame;
    bool exists;
    size_t bytes;
    std::vector<editor::PlacementRecord> records;  // the file's whole records
    std::vector<host::Prop> props;                 // the placed props in the world then
};

// The file's records: length / 36 of them; trailing bytes are no record.
std::vector<editor::PlacementRecord> DecodeSaveFile(const std::vector<char>& bytes);

std::vector<std::string> BuildAccount(const std::vector<host::NativeCallRecord>& calls,
                                      const std::vector<SaveFileChange>& saves,
                                      const host::World& world);

}  // namespace sandbox
