#pragma once
// The sink chain: every line goes to each sink in turn, first the debugger output, then the file.
#include <cstddef>

#include "bridge/HostAbi.h"
#include "platform/Files.h"

// A node of the sink chain. Laid out as the host's compiler lays out such classes: slot 0 Log,
// slot 1 the destructor (one slot), slots 2 to 6 the levels, which call Log through the table.
class GenericLogger {
public:
    // Passes the line on to the next sink, if any.
    virtual void Log(const char* level, const char* message);
    // Slot 1: ends the object and releases nothing (bit 0 of `flags` frees it).
    virtual void* DeletingDestructor(uint32_t flags);
    virtual void Debug(const char* message) { Log("DEBUG", message); }
    virtual void Info(const char* message) { Log("INFO", message); }
    virtual void Warn(const char* message) { Log("WARN", message); }
    virtual void Error(const char* message) { Log("ERROR", message); }
    virtual void Fatal(const char* message) { Log("FATAL", message); }

    GenericLogger* next = nullptr;

    // Not virtual, as slot 1 stands for it; takes the sink out of the chain, so that nothing
    // reaches it once it has been torn down.
    ~GenericLogger();
    GenericLogger(const GenericLogger&) = delete;
    GenericLogger& operator=(const GenericLogger&) = delete;

protected:
    GenericLogger() = default;
};

// Hands every line to the debugger output as "LEVEL: message".
class LoggerODS final : public GenericLogger {
public:
    LoggerODS() = default;
    ~LoggerODS() = default;
    void Log(const char* level, const char* message) override;
    void* DeletingDestructor(uint32_t flags) override;
};

// Appends every line as "[LEVEL] message" to the log file beside the library. Each line is one
// write of the platform, straight into the file: no stream buffers it and no lock of the
// process guards it, so a thread ended part-way through a line leaves nothing held.
class LoggerFile final : public GenericLogger {
public:
    // Opens the log file that belongs to the library at `modulePath` (null: no file), cutting
    // an earlier one to nothing, and writes its header.
    explicit LoggerFile(const char* modulePath);
    ~LoggerFile();
    void Log(const char* level, const char* message) override;
    void* DeletingDestructor(uint32_t flags) override;

    platform::FileSystem::Handle file = nullptr;  // null when the file could not be opened
};

// The log's path takes what any path of the file operations takes.
inline constexpr size_t kLogPathSize = platform::kMaxPathSize;
inline constexpr size_t kLogLineSize = 512;

// The log file's path for a library path: everything from the last '.' (not in the first position)
// replaced by ".log", or ".log" appended. False when the result does not fit kLogPathSize bytes.
bool LogPathFor(const char* modulePath, char (&logPath)[kLogPathSize]);

// First sink of the chain; null while the chain is empty.
extern GenericLogger* g_sinks;
void AppendSink(GenericLogger* sink);
void RemoveSink(GenericLogger* sink);

// Creates the debugger sink and then the file sink, each once, and appends them to the chain.
void ChainDefaultSinks();

void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
