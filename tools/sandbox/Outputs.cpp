#include "tools/sandbox/Outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>

namespace sandbox {

namespace {

namespace fs = std::filesystem;
using Kind = SaveFileContent::Kind;

std::string Reason(int code) {
    return code != 0 ? std::generic_category().message(code) : std::string("no reason given");
}

// What stands at `path`, and for a plain file the stream open on it.
struct Opened {
    Kind kind = Kind::None;
    std::string what;
    std::ifstream in;
    void Is(Kind isKind, std::string isWhat) {
        kind = isKind;
        what = std::move(isWhat);
    }
};

void Open(const fs::path& path, Opened& opened) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) {
        opened.Is(Kind::Unreadable, "something that cannot be looked at (" + error.message() + ")");
        return;
    }
    switch (status.type()) {
        case fs::file_type::directory: opened.kind = Kind::Folder; return;
        case fs::file_type::regular: break;
        case fs::file_type::fifo: opened.Is(Kind::Other, "a FIFO, not a file"); return;
        case fs::file_type::socket: opened.Is(Kind::Other, "a socket, not a file"); return;
        case fs::file_type::block:
        case fs::file_type::character: opened.Is(Kind::Other, "a device, not a file"); return;
        default: opened.Is(Kind::Other, "neither a file nor a folder"); return;
    }
    errno = 0;
    // Read in whole pieces (ReadPieces): the stream's own buffer would only copy them.
    opened.in.rdbuf()->pubsetbuf(nullptr, 0);
    opened.in.open(path, std::ios::binary);
    if (!opened.in) {
        opened.Is(Kind::Unreadable, "a file that cannot be opened (" + Reason(errno) + ")");
        return;
    }
    opened.kind = Kind::File;
}

// Whole records, and whole words for the digest: every piece but the last is this long.
constexpr size_t kPieceBytes = editor::save::kRecordBytes * sizeof(uint64_t) * 227;

// Hands a file's bytes to `take` piece by piece; false, with `opened` saying why, when a read
// fails.
bool ReadPieces(Opened& opened, const std::function<void(const uint8_t*, size_t)>& take) {
    // One piece for the thread, not one made and cleared for every file read.
    thread_local std::vector<char> piece(kPieceBytes);
    while (opened.in) {
        errno = 0;
        opened.in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (opened.in.bad()) {
            opened.Is(Kind::Unreadable, "a file that cannot be read (" + Reason(errno) + ")");
            return false;
        }
        take(reinterpret_cast<const uint8_t*>(piece.data()),
             static_cast<size_t>(opened.in.gcount()));
    }
    return true;
}

// LOAD's verdicts on a file's records as they come, folded into stretches.
class StretchFolder {
public:
    explicit StretchFolder(SaveFileFacts& facts) : facts_(facts) {}

    void Add(uint64_t index, const editor::PlacementRecord& record) {
        using editor::save::Verdict;
        // Past the table's rows nothing more is taken, so the count stays within an int.
        Verdict verdict = editor::save::Judge(record, static_cast<int>(facts_.taken));
        if (verdict == Verdict::Taken) {
            ++facts_.taken;
            open_.reset();
            return;
        }
        int32_t model = verdict == Verdict::BadModel ? record.placement.modelIndex : 0;
        if (open_ && open_->verdict == verdict && open_->modelIndex == model &&
            open_->last + 1 == index) {
            open_->last = index;
            if (kept_) facts_.notTaken.back().last = index;
            return;
        }
        open_ = JudgedStretch{index, index, verdict, model};
        kept_ = Keep(*open_);
    }
    // The bytes after the last whole record, which LOAD never reads.
    void EndsWithPart(uint64_t records) {
        open_.reset();
        Keep({records, records, editor::save::Verdict::Partial, 0});
    }

private:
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
    bool kept_ = false;
};

}  // namespace

SaveFileContent ReadSaveFile(const fs::path& path) {
    Opened opened;
    Open(path, opened);
    SaveFileContent content;
    if (opened.kind == Kind::File) {
        ReadPieces(opened, [&](const uint8_t* bytes, size_t size) {
            content.bytes.insert(content.bytes.end(), bytes, bytes + size);
        });
    }
    content.kind = opened.kind;
    content.what = opened.what;
    if (content.kind != Kind::File) content.bytes.clear();
    return content;
}

SaveFileFacts ReadSaveFacts(const fs::path& path) {
    constexpr size_t kRecord = editor::save::kRecordBytes;
    Opened opened;
    Open(path, opened);
    SaveFileFacts facts;
    if (opened.kind == Kind::File) {
        StretchFolder stretches(facts);
        // FNV-1a over 64-bit words (and the last bytes one by one): the file's own content
        // tells apart, not a published digest.
        uint64_t digest = 0xCBF29CE484222325u;
        auto mix = [&](uint64_t value) { digest = (digest ^ value) * 0x100000001B3u; };
        uint64_t records = 0;
        ReadPieces(opened, [&](const uint8_t* bytes, size_t size) {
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
        if (facts.bytes % kRecord != 0) stretches.EndsWithPart(records);
        facts.digest = digest;
    }
    if (opened.kind != Kind::File) facts = {};  // what a failed read gathered
    facts.kind = opened.kind;
    facts.what = opened.what;
    return facts;
}

SaveFileFacts LookAtSaveFile(const fs::path& path) {
    Opened opened;
    Open(path, opened);
    SaveFileFacts facts;
    facts.kind = opened.kind;
    facts.what = opened.what;
    std::error_code error;
    if (facts.kind == Kind::File) facts.bytes = fs::file_size(path, error);
    return facts;
}

std::optional<editor::PlacementRecord> ReadSaveRecord(const fs::path& path, uint64_t index) {
    Opened opened;
    Open(path, opened);
    if (opened.kind != Kind::File) return std::nullopt;
    uint8_t bytes[editor::save::kRecordBytes];
    opened.in.seekg(static_cast<std::streamoff>(index * sizeof bytes));
    opened.in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!opened.in || opened.in.gcount() != static_cast<std::streamsize>(sizeof bytes)) {
        return std::nullopt;
    }
    return editor::save::DecodeRecord(bytes);
}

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
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace sandbox
