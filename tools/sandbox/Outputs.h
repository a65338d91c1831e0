#pragma once
// The files a play leaves in its output folder, and how the sandbox reads them back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"

namespace sandbox {

inline constexpr const char* kTraceName = "trace.jsonl";
inline constexpr const char* kSaveName = editor::save::kFileName;
inline constexpr const char* kLogName = "Tessal.log";
inline constexpr const char* kAccountName = "account.txt";

// What "ObjectSave.bin" is at one moment.
struct SaveFileContent {
    enum class Kind { None, File, Folder };
    Kind kind = Kind::None;
    std::vector<uint8_t> bytes;  // a file's
    bool operator==(const SaveFileContent&) const = default;
};
SaveFileContent ReadSaveFile(const std::filesystem::path& path);

// The log's first lines: "Log start: <the date>" and a rule.
inline constexpr size_t kLogHeaderLines = 2;
// A text file's lines without their line ends (LF, or CRLF as the Windows build writes them).
std::vector<std::string> ReadLines(const std::filesystem::path& path);

}  // namespace sandbox
