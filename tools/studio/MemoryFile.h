#pragma once
// One file held in memory, read through the platform's file seam: the page has no file system,
// and the bytes a player hands it are read by the layout tool's own readers (SaveReader, Scan,
// ReadProps), which read through that seam. Only reading is offered; everything else fails.
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace studio {

class MemoryFile final : public platform::FileSystem {
public:
    MemoryFile(std::string name, std::string_view bytes) : name_(std::move(name)), bytes_(bytes) {}

    Handle OpenForReading(const char* path) override;
    bool Size(Handle file, uint64_t& size) override;
    bool Exists(const char* path) override { return name_ == path; }
    Handle CreateNew(const char*, const char*) override { return nullptr; }
    Handle CreateForAppending(const char*) override { return nullptr; }
    size_t Read(Handle file, void* into, size_t bytes) override;
    bool Write(Handle, const void*, size_t) override { return false; }
    bool FlushToDisk(Handle) override { return false; }
    bool Close(Handle file) override;
    bool FinalPath(const char* path, char (&final)[platform::kMaxPathSize]) override {
        return platform::CopyPathText(path, final);
    }
    bool Replace(const char*, const char*) override { return false; }
    bool ReplaceKeeping(const char*, const char*, const char*) override { return false; }
    bool Remove(const char*) override { return false; }
    bool ListFolder(const char*, const char*, platform::EntryVisitor&) override { return false; }
    Handle OpenHere(const char* path) override { return OpenForReading(path); }
    bool Identify(Handle, platform::FileIdentity&) override { return false; }
    bool RemoveOpened(Handle file, const char*) override { return Close(file) && false; }
    bool WhatIsAt(const char* path, Kind& kind) override {
        kind = name_ == path ? Kind::RegularFile : Kind::Nothing;
        return true;
    }
    bool SameFile(const char* first, const char* second) override {
        return name_ == first && name_ == second;
    }

private:
    std::string name_;
    std::string_view bytes_;
};

// While it lives, every file operation goes to `file`; then to the system's own again.
class ReadingFrom {
public:
    explicit ReadingFrom(MemoryFile& file) { platform::UseFiles(&file); }
    ~ReadingFrom() { platform::UseFiles(nullptr); }
    ReadingFrom(const ReadingFrom&) = delete;
    ReadingFrom& operator=(const ReadingFrom&) = delete;
};

}  // namespace studio
