#include "platform/Files.h"

#include <cstdio>

#include "platform/Platform.h"

namespace platform {

namespace {

FileSystem* g_files = nullptr;

// How many names a temporary file tries before it gives up: each one taken was left by an
// earlier process that had the same id and died mid-way.
constexpr int kNamesTried = 100;

// Name `attempt` (0 first) of a temporary file of this process's own beside `file`:
// "<file>.<process id>.tmp", then with ".2", ".3", ... before ".tmp".
bool TemporaryName(const char* file, int attempt, char (&name)[kMaxPathSize]) {
    char number[16] = "";
    if (attempt > 0) std::snprintf(number, sizeof number, ".%d", attempt + 1);
    int length = std::snprintf(name, sizeof name, "%s.%u%s.tmp", file, CurrentProcessId(), number);
    return length > 0 && static_cast<size_t>(length) < sizeof name;
}

}  // namespace

FileSystem& SystemFiles();

FileSystem& Files() { return g_files ? *g_files : SystemFiles(); }

void UseFiles(FileSystem* files) { g_files = files; }

Replacement::~Replacement() {
    if (pending_) Files().Remove(temporary_);
}

bool Replacement::Prepare(const char* path, const void* bytes, size_t size) {
    FileSystem& files = Files();
    if (!files.FinalPath(path, target_)) return false;
    // Created new, so that nothing else is ever taken for it; a name that is taken is passed by.
    FileSystem::Handle file = nullptr;
    for (int attempt = 0; !file && attempt < kNamesTried; ++attempt) {
        if (!TemporaryName(target_, attempt, temporary_)) return false;
        file = files.CreateNew(temporary_, target_);
        if (!file && !files.Exists(temporary_)) return false;
    }
    if (!file) return false;
    bool written = files.Write(file, bytes, size) && files.FlushToDisk(file);
    bool closed = files.Close(file);
    pending_ = written && closed;
    if (!pending_) files.Remove(temporary_);
    return pending_;
}

bool Replacement::Commit() {
    if (!pending_ || !Files().Replace(temporary_, target_)) return false;
    pending_ = false;
    return true;
}

bool Replacement::CommitKeeping(const char* keepAs) {
    if (!pending_ || !Files().ReplaceKeeping(temporary_, target_, keepAs)) return false;
    pending_ = false;
    return true;
}

bool ReplaceFileContents(const char* path, const void* bytes, size_t size) {
    Replacement replacement;
    return replacement.Prepare(path, bytes, size) && replacement.Commit();
}

}  // namespace platform
