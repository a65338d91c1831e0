// The page has no file system: the system's file operations find nothing, and the files it
// reads are the bytes a player hands it (tools/studio/MemoryFile.h).
#include "platform/Files.h"

namespace platform {

namespace {

// Stands in for the system's files where there are none: opening or creating gives a null handle,
// reading gives 0 bytes, and writing, replacing or removing reports failure. Callers thus take
// their ordinary failure paths, and no method touches its arguments except WhatIsAt. It holds no
// state.
class NoFiles final : public FileSystem {
public:
    Handle OpenForReading(const char*) override { return nullptr; }
    bool Size(Handle, uint64_t&) override { return false; }
    bool Exists(const char*) override { return false; }
    Handle CreateNew(const char*, const char*) override { return nullptr; }
    Handle CreateForAppending(const char*) override { return nullptr; }
    size_t Read(Handle, void*, size_t) override { return 0; }
    bool Write(Handle, const void*, size_t) override { return false; }
    bool FlushToDisk(Handle) override { return false; }
    bool Close(Handle) override { return false; }
    bool FinalPath(const char*, char (&)[kMaxPathSize]) override { return false; }
    bool Replace(const char*, const char*) override { return false; }
    bool ReplaceKeeping(const char*, const char*, const char*) override { return false; }
    bool Remove(const char*) override { return false; }
    bool ListFolder(const char*, const char*, EntryVisitor&) override { return false; }
    Handle OpenHere(const char*) override { return nullptr; }
    bool Identify(Handle, FileIdentity&) override { return false; }
    bool RemoveOpened(Handle, const char*) override { return false; }
    // Unlike the others this one succeeds: the question has an answer, that nothing is there, and
    // the caller finds it in kind.
    bool WhatIsAt(const char*, Kind& kind) override {
        kind = Kind::Nothing;
        return true;
    }
    bool SameFile(const char*, const char*) override { return false; }
};

}  // namespace

// One object serves every caller; it is built on the first call, and the reference stays valid
// after the function returns.
FileSystem& SystemFiles() {
    static NoFiles none;
    return none;
}

}  // namespace platform
