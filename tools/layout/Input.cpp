#include "tools/layout/Input.h"

#include <algorithm>
#include <cctype>

#include "editor/SaveFormat.h"
#include "tools/InputFiles.h"

namespace layout {

namespace {

// Enough of a file to find its first byte that is no blank.
constexpr size_t kHeadBytes = 4096;

}  // namespace

SaveReader::~SaveReader() { Close(); }

void SaveReader::Close() {
    if (file_) platform::Files().Close(file_);
    file_ = nullptr;
}

bool SaveReader::Open(const std::string& path) {
    platform::FileSystem& files = platform::Files();
    file_ = files.OpenForReading(path.c_str());
    if (!file_) return false;
    if (!files.Size(file_, size_)) {
        Close();
        return false;
    }
    unread_ = size_;
    recordsLeft_ = records();
    buffer_.reserve(static_cast<size_t>(std::min<uint64_t>(size_, kBufferBytes)));
    return Fill();
}

// The next piece of the file, after what is left of the buffer's records; false when the file
// gave fewer bytes than it had when it was opened.
bool SaveReader::Fill() {
    if (!file_) {
        failed_ = true;  // closed before its end
        return false;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(at_));
    at_ = 0;
    size_t kept = buffer_.size();
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(unread_, kBufferBytes));
    buffer_.resize(kept + wanted);
    size_t read = platform::Files().Read(file_, buffer_.data() + kept, wanted);
    buffer_.resize(kept + read);
    unread_ -= read;
    if (read < wanted) failed_ = true;
    return !failed_;
}

std::string_view SaveReader::Head() const {
    return {reinterpret_cast<const char*>(buffer_.data()), std::min(buffer_.size(), kHeadBytes)};
}

bool SaveReader::Next(editor::PlacementRecord& record) {
    if (recordsLeft_ == 0 || failed_) return false;
    if (buffer_.size() - at_ < kRecordBytes && !Fill()) return false;
    record = editor::save::DecodeRecord(buffer_.data() + at_);
    at_ += kRecordBytes;
    --recordsLeft_;
    return true;
}

std::string_view SaveReader::Tail() const {
    if (recordsLeft_ > 0 || failed_) return {};
    return {reinterpret_cast<const char*>(buffer_.data() + at_), buffer_.size() - at_};
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    platform::FileSystem& files = platform::Files();
    platform::FileSystem::Handle file = files.OpenForReading(path.c_str());
    if (!file) return false;
    uint64_t size = 0;
    bool whole = files.Size(file, size) && size <= text.max_size();
    if (whole) {
        text.resize(static_cast<size_t>(size));
        // A file that grows meanwhile is read to the size it had when it was measured.
        whole = files.Read(file, text.data(), text.size()) == text.size();
    }
    files.Close(file);
    return whole;
}

FileKind KindOf(std::string_view head) {
    return tools::BeginsAsJson(head) ? FileKind::Json : FileKind::Save;
}

bool NamedAsJson(const std::string& path) {
    std::string ending = path.substr(path.size() - std::min<size_t>(path.size(), 5));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".json";
}

}  // namespace layout
