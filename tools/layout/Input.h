#pragma once
// Files as the tool reads them, through the platform's file seam: a save record by record, so
// that a save of any size costs one buffer, and a JSON text whole. And which of the two a file
// is, so that neither is ever read as the other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ObjectTable.h"
#include "platform/Files.h"

namespace layout {

using Bytes = std::vector<uint8_t>;
using Records = std::vector<editor::PlacementRecord>;

// A save read in file order, one whole record at a time.
class SaveReader {
public:
    SaveReader() = default;
    ~SaveReader();
    SaveReader(const SaveReader&) = delete;
    SaveReader& operator=(const SaveReader&) = delete;

    // Opens the regular file at `path`; false when there is none or it cannot be read.
    bool Open(const std::string& path);

    // Whole records and the bytes after the last of them, by the file's size when it was opened.
    uint64_t records() const { return size_ / kRecordBytes; }
    size_t trailingBytes() const { return static_cast<size_t>(size_ % kRecordBytes); }
    // The first bytes of the file, to tell a save from a JSON text.
    std::string_view Head() const;

    // The next whole record; false at the end, or when the file could not be read as far as it
    // was long (then failed() says so).
    bool Next(editor::PlacementRecord& record);
    bool failed() const { return failed_; }
    // The bytes after the last whole record, once Next has come to the end.
    std::string_view Tail() const;
    // Lets the file go; what was read stays readable. Windows replaces no file that is open.
    void Close();

private:
    static constexpr size_t kRecordBytes = sizeof(editor::PlacementRecord);
    // Whole records, so that only the last read of a file holds its trailing bytes.
    static constexpr size_t kBufferBytes = 8192 * kRecordBytes;

    bool Fill();

    platform::FileSystem::Handle file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t unread_ = 0;  // bytes of the file not yet in the buffer
    uint64_t recordsLeft_ = 0;
    Bytes buffer_;
    size_t at_ = 0;  // the next record's first byte in the buffer
    bool failed_ = false;
};

// The whole content of the regular file at `path`; false when there is none or it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text);

// What a file holds, by its first byte that is no JSON blank (after a byte order mark): "{" or
// "[" begins a JSON text, which no save does whose first record LOAD takes (its first word is a
// model index 0 to 12). Anything else is taken for a save.
enum class FileKind { Save, Json };
FileKind KindOf(std::string_view head);

// Whether the file's name says JSON: it ends in ".json", in any case.
bool NamedAsJson(const std::string& path);

}  // namespace layout
