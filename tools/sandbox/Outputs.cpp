#include "tools/sandbox/Outputs.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "tools/sandbox/FileAccess.h"

namespace sandbox {

namespace {

namespace fs = std::filesystem;
using Kind = SaveFileContent::Kind;

// Whole records, and whole words for the digest: every piece but the last is this long.
constexpr size_t kPieceBytes = editor::save::kRecordBytes * sizeof(uint64_t) * 227;

// Hands a file's bytes to `take` piece by piece; false, with the reader saying why, when a read
// fails.
bool ReadPieces(FileReader& file, const std::function<void(const uint8_t*, size_t)>& take) {
    // One piece for the thread, not one made and cleared for every file read.
    thread_local std::vector<uint8_t> piece(kPieceBytes);
    for (int64_t got; (got = file.Read(piece.data(), piece.size())) != 0;) {
        if (got < 0) return false;
        take(piece.data(), static_cast<size_t>(got));
    }
    return true;
}

// LOAD's verdicts on a file's records as they come, folded into stretches.
class StretchFolder {
public:
    explicit StretchFolder(SaveFileFacts& facts) : facts_(facts) {}

    // Neighbouring records refused for the same reason become one stretch: if 3, 4 and 5 all have
    // the same bad model, the result is a single stretch from 3 to 5. A taken record in between
    // closes it.
    void Add(uint64_t index, const editor::PlacementRecord& record) {
        using editor::save::Verdict;
        // Past the table's rows nothing more is taken, so the count stays within an int.
        Verdict verdict = editor::save::Judge(record, static_cast<int>(facts_.taken));
        if (verdict == Verdict::Taken) {
            ++facts_.taken;
            open_.reset();
            return;
        }
        // The model counts only for a bad model; for other verdicts it is zero, so records of
        // different models still fold together.
        int32_t model = verdict == Verdict::BadModel ? record.placement.modelIndex : 0;
        if (open_ && open_->verdict == verdict && open_->modelIndex == model &&
            open_->last + 1 == index) {
            open_->last = index;
            // The open stretch is a copy of the stored one, so both ends must move. When it was
            // only counted, the last stored stretch is another one and must stay as it is.
            if (kept_) facts_.notTaken.back().last = index;
            return;
        }
        open_ = JudgedStretch{index, index, verdict, model};
        kept_ = Keep(*open_);
    }
    // The bytes after the last whole record, which LOAD never reads.
    void EndsWithPart(uint64_t records) {
        // The part takes the index after the last whole record: behind five records, 0 to 4, it is
        // number 5.
        open_.reset();
        Keep({records, records, editor::save::Verdict::Partial, 0});
    }

private:
    // Beyond the limit stretches are counted, not stored; the count is of stretches, not of the
    // records in them.
    bool Keep(const JudgedStretch& stretch) {
        if (facts_.notTaken.size() < SaveFileFacts::kKeptStretches) {
            facts_.notTaken.push_back(stretch);
            return true;
        }
        ++facts_.moreNotTaken;
        return false;
    }

    SaveFileFacts& facts_;
    std::optional<JudgedStretch> open_;  // the stretch the last record belongs to
    // Whether the open stretch is the last one stored in the facts.
    bool kept_ = false;
};

}  // namespace

SaveFileContent ReadSaveFile(const fs::path& path) {
    FileReader file(path);
    SaveFileContent content;
    content.kind = file.kind();
    content.what = file.what();
    if (content.kind == Kind::File) {
        bool read = ReadPieces(file, [&](const uint8_t* bytes, size_t size) {
            content.bytes.insert(content.bytes.end(), bytes, bytes + size);
        });
        if (!read) content = {file.kind(), {}, file.what()};
    }
    return content;
}

SaveFileFacts ReadSaveFacts(const fs::path& path) {
    constexpr size_t kRecord = editor::save::kRecordBytes;
    FileReader file(path);
    SaveFileFacts facts;
    if (file.kind() == Kind::File) {
        StretchFolder stretches(facts);
        // FNV-1a over 64-bit words (and the last bytes one by one): the file's own content
        // tells apart, not a published digest.
        uint64_t digest = 0xCBF29CE484222325u;
        auto mix = [&](uint64_t value) { digest = (digest ^ value) * 0x100000001B3u; };
        uint64_t records = 0;
        bool read = ReadPieces(file, [&](const uint8_t* bytes, size_t size) {
            facts.bytes += size;
            size_t words = size / sizeof(uint64_t);
            for (size_t i = 0; i < words; ++i) {
                uint64_t word;
                std::memcpy(&word, bytes + i * sizeof word, sizeof word);
                mix(word);
            }
            for (size_t i = words * sizeof(uint64_t); i < size; ++i) mix(bytes[i]);
            for (size_t at = 0; at + kRecord <= size; at += kRecord) {
                editor::PlacementRecord decoded = editor::save::DecodeRecord(bytes + at);
                if (facts.records.size() < static_cast<size_t>(editor::kTableRows)) {
                    facts.records.push_back(decoded);
                }
                stretches.Add(records++, decoded);
            }
        });
        if (!read) {
            facts = {};  // what the failed read gathered
        } else {
            if (facts.bytes % kRecord != 0) stretches.EndsWithPart(records);
            facts.digest = digest;
        }
    }
    facts.kind = file.kind();
    facts.what = file.what();
    return facts;
}

SaveFileFacts LookAtSaveFile(const fs::path& path) {
    FileReader file(path);
    SaveFileFacts facts;
    facts.kind = file.kind();
    facts.what = file.what();
    facts.bytes = file.size();
    return facts;
}

std::optional<editor::PlacementRecord> ReadSaveRecord(const fs::path& path, uint64_t index) {
    FileReader file(path);
    uint8_t bytes[editor::save::kRecordBytes];
    if (file.kind() != Kind::File || !file.Seek(index * sizeof bytes) ||
        file.Read(bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes)) {
        return std::nullopt;
    }
    return editor::save::DecodeRecord(bytes);
}

// Turns "12:30: saved" and its line end into "[12:30] saved". The split is at the first colon
// followed by a space, so later ones stay in the text; a line without one only loses its line end.
std::string LogFileLine(std::string_view debuggerLine) {
    while (!debuggerLine.empty() && (debuggerLine.back() == '\n' || debuggerLine.back() == '\r')) {
        debuggerLine.remove_suffix(1);
    }
    size_t colon = debuggerLine.find(": ");
    if (colon == std::string_view::npos) return std::string(debuggerLine);
    return "[" + std::string(debuggerLine.substr(0, colon)) + "] " +
           std::string(debuggerLine.substr(colon + 2));
}

std::vector<std::string> ReadLines(const fs::path& path) {
    FileReader file(path);
    std::string text;
    std::vector<std::string> lines;
    if (file.kind() != Kind::File || !file.ReadAll(text)) return lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

}  // namespace sandbox
