#include "platform/Files.h"

#include <cstdio>

#include "platform/Platform.h"

namespace platform {

namespace {
FileSystem* g_files = nullptr;
}  // namespace

FileSystem& SystemFiles();

FileSystem& Files() { return g_files ? *g_files : SystemFiles(); }

void UseFiles(FileSystem* files) { g_files = files; }

bool ReplaceFileContents(const char* path, const void* bytes, size_t size) {
    // Named after this process, so that a file left by a process that died mid-way never stands
    // in the way of a later one; and created new, so that nothing else is ever taken for it.
    char temporary[kMaxPathSize];
    int length = std::snprintf(temporary, sizeof temporary, "%s.%u.tmp", path, CurrentProcessId());
    if (length < 0 || static_cast<size_t>(length) >= sizeof temporary) return false;

    FileSystem& files = Files();
    FileSystem::Handle file = files.CreateNew(temporary);
    if (!file) return false;
    bool written = files.Write(file, bytes, size) && files.FlushToDisk(file);
    bool closed = files.Close(file);
    if (written && closed && files.Replace(temporary, path)) return true;
    files.Remove(temporary);
    return false;
}

}  // namespace platform
