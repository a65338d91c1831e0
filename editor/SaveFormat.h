#pragma once
// "ObjectSave.bin": one 36-byte record per prop, in the order of the object table, with no header;
// the record count is the file's length divided by 36. A record is nine little-endian 32-bit
// words: model index and room key (two's complement), then position x, y, z and rotation
// x, y, z, w (IEEE-754 single precision).
//
// And the one rule for which records LOAD turns into props, shared by the editor's LOAD and every
// tool that reads the file. A record is usable when its model index names a catalogue entry
// (0..12) and its seven numbers are all finite. LOAD reads the whole records in file order, skips
// every unusable one wherever it stands, and turns each usable one into the next prop and row of
// the table, until the table holds kTableRows props: it takes the first kTableRows usable records
// and looks at no record after them. Bytes after the last whole record are never read, and a
// record that could not be read whole never becomes a prop (a failed read ends the load there).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/ObjectTable.h"

namespace editor::save {

inline constexpr const char* kFileName = "ObjectSave.bin";
inline constexpr size_t kRecordBytes = 36;
static_assert(kRecordBytes == sizeof(PlacementRecord));

// Writes the record's 36 bytes at `out`.
void EncodeRecord(const PlacementRecord& record, uint8_t* out);
// Reads a record from the 36 bytes at `bytes`.
PlacementRecord DecodeRecord(const uint8_t* bytes);

// A file's whole records, in file order: the bytes after the last whole record are none.
std::vector<PlacementRecord> DecodeRecords(const uint8_t* bytes, size_t size);
// A file holding these records.
std::vector<uint8_t> EncodeRecords(const std::vector<PlacementRecord>& records);

// What LOAD does with a record of the file, in file order.
enum class Verdict {
    Taken,      // becomes a prop and the next row of the table
    BadModel,   // its model index names no catalogue entry: skipped
    NonFinite,  // a position or rotation value is not a finite number: skipped
    PastLimit,  // the table already holds kTableRows props: LOAD stops before it
    Partial,    // fewer than 36 bytes are left at the end of the file: never read
};

// Whether LOAD goes on reading once `taken` records became props: until the table is full.
inline bool TakesAnother(int taken) { return taken < kTableRows; }

// The verdict on a whole record when `taken` records before it became props.
Verdict Judge(const PlacementRecord& record, int taken);

// A file's records as LOAD sees them: every whole record with its verdict, then one Partial
// entry when bytes are left over.
struct JudgedRecord {
    PlacementRecord record;  // zero for the Partial entry
    Verdict verdict;
};
std::vector<JudgedRecord> JudgeFile(const uint8_t* bytes, size_t size);

// How many props LOAD builds from these verdicts.
int TakenCount(const std::vector<JudgedRecord>& judged);

}  // namespace editor::save
