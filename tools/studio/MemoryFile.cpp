/*
 * Serves a single name and its bytes as a file: opening compares the path with the name and
 * allocates a cursor, which reading advances and closing deletes, so two open handles read
 * independently.
 */
#include "tools/studio/MemoryFile.h"

#include <algorithm>
#include <cstring>

namespace studio {

namespace {

// An open file: how far it has been read.
struct Cursor {
    size_t at = 0;
};

}  // namespace

MemoryFile::Handle MemoryFile::OpenForReading(const char* path) {
    return name_ == path ? new Cursor : nullptr;
}

bool MemoryFile::Size(Handle, uint64_t& size) {
    size = bytes_.size();
    return true;
}

size_t MemoryFile::Read(Handle file, void* into, size_t bytes) {
    auto* cursor = static_cast<Cursor*>(file);
    // At the end nothing is left, so the count is 0.
    size_t count = std::min(bytes, bytes_.size() - cursor->at);
    if (count > 0) std::memcpy(into, bytes_.data() + cursor->at, count);
    cursor->at += count;
    return count;
}

bool MemoryFile::Close(Handle file) {
    delete static_cast<Cursor*>(file);
    return true;
}

}  // namespace studio
