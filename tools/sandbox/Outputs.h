#pragma once
// The files a play leaves in its output folder, and how the sandbox reads them back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/SaveFormat.h"

namespace sandbox {

inline constexpr const char* kTraceName = "trace.jsonl";
inline constexpr const char* kSaveName = editor::save::kFileName;
inline constexpr const char* kLogName = "Tessal.log";
inline constexpr const char* kAccountName = "account.txt";

// What "ObjectSave.bin" is at one moment. It is opened without waiting and read only when what
// was opened is a plain file (FileAccess.h), so a FIFO or a device never blocks the reader.
struct SaveFileContent {
    enum class Kind {
        None,        // missing
        File,        // a file that could be read
        Folder,      //
        Other,       // a FIFO, a socket, a device
        Unreadable,  // a file (or something) that cannot be opened or read
    };
    Kind kind = Kind::None;
    std::vector<uint8_t> bytes;  // a file's
    // Other and Unreadable: what it is, as the account says it ("a FIFO, not a file").
    std::string what;
    bool operator==(const SaveFileContent&) const = default;
};
// Reads a file whole.
SaveFileContent ReadSaveFile(const std::filesystem::path& path);

// A stretch of records that LOAD judges alike, in file order; one of a bad model index holds
// records of that one index.
struct JudgedStretch {
    uint64_t first = 0, last = 0;  // record numbers
    editor::save::Verdict verdict = editor::save::Verdict::Taken;
    int32_t modelIndex = 0;  // BadModel
    bool operator==(const JudgedStretch&) const = default;
};

// What an account tells of "ObjectSave.bin" at one moment. The file may be far larger than
// anything the editor writes, so it is read once, in pieces, and only this is kept of it.
struct SaveFileFacts {
    // Stretches of records LOAD does not take that are kept; the rest are only counted.
    static constexpr size_t kKeptStretches = 12;

    SaveFileContent::Kind kind = SaveFileContent::Kind::None;
    std::string what;     // Other and Unreadable, as in SaveFileContent
    uint64_t bytes = 0;   // a file's size
    uint64_t digest = 0;  // 64-bit FNV-1a of a file's bytes, which tells two contents apart
    // Its first records, at most kTableRows of them: all that a SAVE writes.
    std::vector<editor::PlacementRecord> records;
    uint64_t taken = 0;  // records LOAD takes
    // The first stretches LOAD does not take, in file order, the bytes after the last whole
    // record (Partial) among them; and how many more there are.
    std::vector<JudgedStretch> notTaken;
    uint64_t moreNotTaken = 0;

    uint64_t wholeRecords() const { return bytes / editor::save::kRecordBytes; }
    // The same thing with the same bytes.
    bool SameAs(const SaveFileFacts& other) const {
        return kind == other.kind && what == other.what && bytes == other.bytes &&
               digest == other.digest;
    }
};
SaveFileFacts ReadSaveFacts(const std::filesystem::path& path);
// Only what it is and its size; no byte of it is read.
SaveFileFacts LookAtSaveFile(const std::filesystem::path& path);

// Record `index` of a save file, read alone; nothing when the file holds no such whole record
// (or is no file that can be read).
std::optional<editor::PlacementRecord> ReadSaveRecord(const std::filesystem::path& path,
                                                      uint64_t index);

// A line of the plug-in's debugger output ("WARN: Saving ...") as its log file has it
// ("[WARN] Saving ..."), without the line end.
std::string LogFileLine(std::string_view debuggerLine);

// The log's first lines: "Log start: <the date>" and a rule.
inline constexpr size_t kLogHeaderLines = 2;
// A text file's lines without their line ends (LF, or CRLF as the Windows build writes them).
std::vector<std::string> ReadLines(const std::filesystem::path& path);

}  // namespace sandbox
