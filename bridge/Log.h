#pragma once
// The sink chain: every line goes to each sink in turn, first the debugger output, then the file.
#include <cstddef>
#include <cstdio>

class GenericLogger {
public:
    // Passes the line on to the next sink, if any.
    virtual void Log(const char* level, const char* message);
    // Slot 1 of the sink classes; ends the object and releases nothing.
    virtual ~GenericLogger();
    virtual void Debug(const char* message) { Log("DEBUG", message); }
    virtual void Info(const char* message) { Log("INFO", message); }
    virtual void Warn(const char* message) { Log("WARN", message); }
    virtual void Error(const char* message) { Log("ERROR", message); }
    virtual void Fatal(const char* message) { Log("FATAL", message); }

    GenericLogger* next = nullptr;

protected:
    GenericLogger() = default;
    GenericLogger(const GenericLogger&) = delete;
    GenericLogger& operator=(const GenericLogger&) = delete;
};

// Hands every line to the debugger output as "LEVEL: message".
class LoggerODS final : public GenericLogger {
public:
    ~LoggerODS() override;
    void Log(const char* level, const char* message) override;
};

// Appends every line as "[LEVEL] message" to the log file beside the library, flushed at once.
class LoggerFile final : public GenericLogger {
public:
    // Opens the log file that belongs to the library at `modulePath` (null: no file).
    explicit LoggerFile(const char* modulePath);
    ~LoggerFile() override;
    void Log(const char* level, const char* message) override;

    FILE* file = nullptr;
};

inline constexpr size_t kLogPathSize = 260;
inline constexpr size_t kLogLineSize = 512;

// The log file's path for a library path: everything from the last '.' (not in the first position)
// replaced by ".log", or ".log" appended. False when the result does not fit kLogPathSize bytes.
bool LogPathFor(const char* modulePath, char (&logPath)[kLogPathSize]);

// First sink of the chain; null while the chain is empty.
extern GenericLogger* g_sinks;
void AppendSink(GenericLogger* sink);
// Takes a sink out of the chain, so that nothing reaches it once it has been torn down.
void RemoveSink(GenericLogger* sink);

// Creates the debugger sink and then the file sink, each once, and appends them to the chain.
void ChainDefaultSinks();

void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
