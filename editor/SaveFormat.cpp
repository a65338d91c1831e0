/*
 * Turns placement records into the save file's bytes and back, and decides which records become
 * props. Encoding and decoding share one walk over the seven floats, so their order cannot differ
 * between the two. Judge keeps no state: its caller counts the records taken so far, as JudgeFile
 * does here and the editor's load loop does with its table.
 */
#include "editor/SaveFormat.h"

#include <cmath>

namespace editor::save {

namespace {

void PutWord(uint8_t* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t GetWord(const uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift; a plain byte would promote to signed int,
    // and 128 or more shifted by 24 would not fit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The seven floats of a transform in file order: position, then rotation.
template <typename Transform, typename Visit>
void ForEachValue(Transform& transform, Visit visit) {
    for (auto& value : transform.position) visit(value);
    for (auto& value : transform.rotation) visit(value);
}

bool AllFinite(const Transform& transform) {
    bool finite = true;
    ForEachValue(transform, [&](float value) { finite = finite && std::isfinite(value); });
    return finite;
}

}  // namespace

void EncodeRecord(const PlacementRecord& record, uint8_t* out) {
    PutWord(out, static_cast<uint32_t>(record.placement.modelIndex));
    PutWord(out + 4, static_cast<uint32_t>(record.placement.roomKey));
    uint8_t* at = out + 8;
    ForEachValue(record.transform, [&](float value) {
        // The float's bits are stored unchanged, so even a NaN is written; only Judge turns it
        // away.
        PutWord(at, __builtin_bit_cast(uint32_t, value));
        at += 4;
    });
}

PlacementRecord DecodeRecord(const uint8_t* bytes) {
    PlacementRecord record;
    record.placement = {static_cast<int32_t>(GetWord(bytes)),
                        static_cast<int32_t>(GetWord(bytes + 4))};
    const uint8_t* at = bytes + 8;
    ForEachValue(record.transform, [&](float& value) {
        value = __builtin_bit_cast(float, GetWord(at));
        at += 4;
    });
    return record;
}

std::vector<PlacementRecord> DecodeRecords(const uint8_t* bytes, size_t size) {
    std::vector<PlacementRecord> records;
    // With 80 bytes, records start at 0 and 36; one at 72 would need 108, so the loop ends.
    for (size_t at = 0; at + kRecordBytes <= size; at += kRecordBytes) {
        records.push_back(DecodeRecord(bytes + at));
    }
    return records;
}

std::vector<uint8_t> EncodeRecords(const std::vector<PlacementRecord>& records) {
    std::vector<uint8_t> bytes(records.size() * kRecordBytes);
    for (size_t index = 0; index < records.size(); ++index) {
        EncodeRecord(records[index], bytes.data() + index * kRecordBytes);
    }
    return bytes;
}

Verdict Judge(const PlacementRecord& record, int taken) {
    // The limit comes first: once the table is full, even an unusable record is PastLimit.
    if (!TakesAnother(taken)) return Verdict::PastLimit;
    if (!InCatalogue(record.placement.modelIndex)) return Verdict::BadModel;
    if (!AllFinite(record.transform)) return Verdict::NonFinite;
    return Verdict::Taken;
}

std::vector<JudgedRecord> JudgeFile(const uint8_t* bytes, size_t size) {
    std::vector<JudgedRecord> judged;
    int taken = 0;
    size_t whole = size / kRecordBytes;
    // Goes on past a full table, since `taken` then stays put and every later whole record gets
    // PastLimit.
    for (size_t index = 0; index < whole; ++index) {
        PlacementRecord record = DecodeRecord(bytes + index * kRecordBytes);
        Verdict verdict = Judge(record, taken);
        if (verdict == Verdict::Taken) ++taken;
        judged.push_back({record, verdict});
    }
    if (size % kRecordBytes != 0) judged.push_back({PlacementRecord{}, Verdict::Partial});
    return judged;
}

int TakenCount(const std::vector<JudgedRecord>& judged) {
    int taken = 0;
    for (const JudgedRecord& entry : judged) taken += entry.verdict == Verdict::Taken;
    return taken;
}

}  // namespace editor::save
