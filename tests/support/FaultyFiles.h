#pragma once
// A stand-in for the platform's file operations, installed for its lifetime: it hands every
// operation on to the system's own, writes down its name in order, makes one chosen operation
// fail the way a real one fails part-way, and lets a test change the folder before any one.
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"

class FaultyFiles final : public platform::FileSystem {
public:
    FaultyFiles() : system_(platform::Files()) { platform::UseFiles(this); }
    ~FaultyFiles() { platform::UseFiles(nullptr); }
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // Makes the `number`-th operation from now on fail, counted from 1 (0: none fails).
    void FailOperation(int number) {
        failAt_ = number;
        operations.clear();
    }

    // Runs before each operation, with its name: a test changes the files there, as another
    // program could.
    std::function<void(const std::string& operation)> before;

    // The names of the operations so far ("CreateNew", "Write", ...), in order.
    std::vector<std::string> operations;
    // Bytes that reads delivered, and files opened or created but not closed yet.
    size_t bytesRead = 0;
    int openFiles = 0;

    Handle OpenForReading(const char* path) override {
        if (Fails("OpenForReading")) return nullptr;
        return Opened(system_.OpenForReading(path));
    }
    bool Size(Handle file, uint64_t& size) override {
        if (Fails("Size")) return false;
        return system_.Size(file, size);
    }
    // A failing query finds nothing.
    bool Exists(const char* path) override {
        if (Fails("Exists")) return false;
        return system_.Exists(path);
    }
    Handle CreateNew(const char* path, const char* permissionsOf) override {
        if (Fails("CreateNew")) return nullptr;
        return Opened(system_.CreateNew(path, permissionsOf));
    }
    Handle CreateForAppending(const char* path) override {
        if (Fails("CreateForAppending")) return nullptr;
        return Opened(system_.CreateForAppending(path));
    }
    // A failing read stops one byte short of what was asked.
    size_t Read(Handle file, void* into, size_t bytes) override {
        bool fails = Fails("Read");
        size_t read = system_.Read(file, into, fails && bytes > 0 ? bytes - 1 : bytes);
        bytesRead += read;
        return read;
    }
    // A failing write puts all but the last byte on the disk.
    bool Write(Handle file, const void* from, size_t bytes) override {
        if (!Fails("Write")) return system_.Write(file, from, bytes);
        if (bytes > 1) system_.Write(file, from, bytes - 1);
        return false;
    }
    bool FlushToDisk(Handle file) override {
        if (Fails("FlushToDisk")) return false;
        return system_.FlushToDisk(file);
    }
    // A failing close still lets the file go.
    bool Close(Handle file) override {
        bool fails = Fails("Close");
        bool closed = system_.Close(file);
        --openFiles;
        return closed && !fails;
    }
    bool FinalPath(const char* path, char (&final)[platform::kMaxPathSize]) override {
        if (Fails("FinalPath")) return false;
        return system_.FinalPath(path, final);
    }
    bool Replace(const char* from, const char* to) override {
        if (Fails("Replace")) return false;
        return system_.Replace(from, to);
    }
    bool ReplaceKeeping(const char* from, const char* to, const char* keepAs) override {
        if (Fails("ReplaceKeeping")) return false;
        return system_.ReplaceKeeping(from, to, keepAs);
    }
    bool Remove(const char* path) override {
        if (Fails("Remove")) return false;
        return system_.Remove(path);
    }
    bool ListFolder(const char* folder, const char* prefix,
                    platform::EntryVisitor& visitor) override {
        if (Fails("ListFolder")) return false;
        return system_.ListFolder(folder, prefix, visitor);
    }
    bool WhatIsAt(const char* path, Kind& kind) override {
        if (Fails("WhatIsAt")) return false;
        return system_.WhatIsAt(path, kind);
    }
    // Handed on as it is, and not written down: a comparison that fails only finds two files.
    bool SameFile(const char* first, const char* second) override {
        return system_.SameFile(first, second);
    }

    Handle OpenHere(const char* path) override {
        if (Fails("OpenHere")) return nullptr;
        return Opened(system_.OpenHere(path));
    }
    bool Identify(Handle file, platform::FileIdentity& identity) override {
        if (Fails("Identify")) return false;
        return system_.Identify(file, identity);
    }
    // A failing removal still lets the file go, as Close.
    bool RemoveOpened(Handle file, const char* path) override {
        bool fails = Fails("RemoveOpened");
        --openFiles;
        if (!fails) return system_.RemoveOpened(file, path);
        system_.Close(file);
        return false;
    }

private:
    bool Fails(const char* operation) {
        if (before) before(operation);
        operations.push_back(operation);
        return static_cast<int>(operations.size()) == failAt_;
    }
    Handle Opened(Handle file) {
        if (file) ++openFiles;
        return file;
    }

    platform::FileSystem& system_;
    int failAt_ = 0;
};
