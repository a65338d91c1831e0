#include "platform/Files.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace platform {

namespace {

FileSystem* g_files = nullptr;

// How many names a temporary file tries before it gives up: each one taken was left by an
// earlier process that had the same id and died mid-way.
constexpr int kNamesTried = 100;

// Name `attempt` (0 first) of a temporary file of this process's own beside `file`:
// "<file>.<process id>.tmp", then with ".2", ".3", ... before ".tmp".
bool TemporaryName(const char* file, int attempt, PathText& name) {
    char number[16] = "";
    if (attempt > 0) std::snprintf(number, sizeof number, ".%d", attempt + 1);
    int length = std::snprintf(name, sizeof name, "%s.%u%s.tmp", file, CurrentProcessId(), number);
    return length > 0 && static_cast<size_t>(length) < sizeof name;
}

}  // namespace

FileSystem& SystemFiles();

FileSystem& Files() { return g_files ? *g_files : SystemFiles(); }

void UseFiles(FileSystem* files) { g_files = files; }

PathRoom::PathRoom() : text_(new PathText[1]) { (*text_)[0] = '\0'; }

PathRoom::~PathRoom() { delete[] text_; }

bool CopyPathText(const char* text, PathText& into) {
    size_t length = std::strlen(text);
    if (length >= sizeof into) return false;
    std::memcpy(into, text, length + 1);
    return true;
}

Replacement::~Replacement() {
    FileSystem& files = Files();
    if (file_) files.Close(file_);
    if (made_) files.Remove(temporary_.c_str());
}

bool Replacement::Prepare(const char* path, const void* bytes, size_t size) {
    if (!Begin(path)) return false;
    Write(bytes, size);
    return Finish();  // which fails, leaving nothing behind, when the write did
}

bool Replacement::Begin(const char* path) {
    return !made_ && Files().FinalPath(path, target_.text()) && MakeTemporary();
}

bool Replacement::BeginHere(const char* path) {
    return !made_ && CopyPathText(path, target_.text()) && MakeTemporary();
}

bool Replacement::MakeTemporary() {
    FileSystem& files = Files();
    // Created new, so that nothing else is ever taken for it; a name that is taken is passed by.
    for (int attempt = 0; !file_ && attempt < kNamesTried; ++attempt) {
        if (!TemporaryName(target_.c_str(), attempt, temporary_.text())) return false;
        file_ = files.CreateNew(temporary_.c_str(), target_.c_str());
        if (!file_ && !files.Exists(temporary_.c_str())) return false;
    }
    made_ = file_ != nullptr;
    return made_;
}

bool Replacement::Write(const void* bytes, size_t size) {
    if (!file_ || failed_) return false;
    failed_ = !Files().Write(file_, bytes, size);
    return !failed_;
}

bool Replacement::Finish() {
    if (!file_) return false;
    FileSystem& files = Files();
    bool written = !failed_ && files.FlushToDisk(file_);
    bool closed = files.Close(file_);
    file_ = nullptr;
    finished_ = written && closed;
    if (!finished_) {
        files.Remove(temporary_.c_str());
        made_ = false;
    }
    return finished_;
}

bool Replacement::Commit() {
    if (!finished_ || !Files().Replace(temporary_.c_str(), target_.c_str())) return false;
    made_ = finished_ = false;
    return true;
}

bool Replacement::CommitKeeping(const char* keepAs) {
    if (!finished_ || !Files().ReplaceKeeping(temporary_.c_str(), target_.c_str(), keepAs)) {
        return false;
    }
    made_ = finished_ = false;
    return true;
}

bool ReplaceFileContents(const char* path, const void* bytes, size_t size) {
    Replacement replacement;
    return replacement.Prepare(path, bytes, size) && replacement.Commit();
}

}  // namespace platform
