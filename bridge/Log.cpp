/*
 * Formats messages and passes them to a linked chain of sinks that starts at g_sinks. LogInfo and
 * LogWarn share LogLine, which builds the text once and calls each sink's level method; that
 * method comes back through the virtual table to the sink's own Log. ChainDefaultSinks has to run
 * first, since a line logged while the chain is empty goes nowhere.
 */
#include "bridge/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"

GenericLogger* g_sinks = nullptr;

// The two default sinks override this without forwarding, because LogLine already walks the chain;
// a sink that forwarded too would make the later ones write the line twice.
void GenericLogger::Log(const char* level, const char* message) {
    if (next) next->Log(level, message);
}

void* GenericLogger::DeletingDestructor(uint32_t flags) {
    return GameTypes::DestroyAs(this, flags);
}

GenericLogger::~GenericLogger() { RemoveSink(this); }

void* LoggerODS::DeletingDestructor(uint32_t flags) { return GameTypes::DestroyAs(this, flags); }

void LoggerODS::Log(const char* level, const char* message) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "%s: %s\n", level, message);
    platform::DebugOutput(line);
}

bool LogPathFor(const char* modulePath, char (&logPath)[kLogPathSize]) {
    static constexpr char kExtension[] = ".log";
    size_t length = std::strlen(modulePath);
    size_t stem = length;
    // Stops at index 1, so a leading dot is not taken for an extension: "bridge.dll" gives stem 6
    // and "bridge.log", while ".dll" gives ".dll.log".
    for (size_t i = length; i-- > 1;) {
        if (modulePath[i] == '.') {
            stem = i;
            break;
        }
    }
    // sizeof kExtension is 5, as it counts the terminating null, which the second memcpy copies
    // along.
    if (stem + sizeof kExtension > kLogPathSize) return false;
    std::memcpy(logPath, modulePath, stem);
    std::memcpy(logPath + stem, kExtension, sizeof kExtension);
    return true;
}

namespace {

// Writes one line of the log file in one write; the file writes its line feeds as the
// platform's line ends.
void WriteLine(platform::FileSystem::Handle file, const char* text) {
    char line[kLogLineSize + 16];
    int length = std::snprintf(line, sizeof line, "%s\n", text);
    // snprintf returns the length the text would have had, so the bytes to write are counted from
    // the buffer itself.
    if (length > 0) platform::Files().Write(file, line, std::strlen(line));
}

}  // namespace

LoggerFile::LoggerFile(const char* modulePath) {
    platform::PathRoom path;
    if (!modulePath || !LogPathFor(modulePath, path.text())) return;
    file = platform::Files().CreateForAppending(path.c_str());
    if (!file) return;
    // ctime's text: 24 characters and a line feed, which the header's own line end replaces.
    char started[128];
    std::time_t now = std::time(nullptr);
    std::snprintf(started, sizeof started, "Log start: %.24s", std::ctime(&now));
    WriteLine(file, started);
    WriteLine(file, "-----------------------------------------------");
}

LoggerFile::~LoggerFile() {
    if (file) platform::Files().Close(file);
    // The base destructor unlinks the sink only after this body; until then Log finds null and
    // returns.
    file = nullptr;
}

void* LoggerFile::DeletingDestructor(uint32_t flags) { return GameTypes::DestroyAs(this, flags); }

void LoggerFile::Log(const char* level, const char* message) {
    if (!file) return;
    char line[kLogLineSize + 16];
    std::snprintf(line, sizeof line, "[%s] %s", level, message);
    WriteLine(file, line);
}

void AppendSink(GenericLogger* sink) {
    GenericLogger** link = &g_sinks;
    while (*link) link = &(*link)->next;
    *link = sink;
}

void RemoveSink(GenericLogger* sink) {
    for (GenericLogger** link = &g_sinks; *link; link = &(*link)->next) {
        if (*link == sink) {
            *link = sink->next;
            return;
        }
    }
}

void ChainDefaultSinks() {
    // Function-local statics: each is created once and torn down when the library unloads,
    // in reverse order of creation (the file closes first).
    static LoggerODS debuggerSink;
    // The static flag keeps a second call from appending the sink again, which would close the
    // chain into a ring and leave LogLine looping forever.
    static bool debuggerChained = (AppendSink(&debuggerSink), true);
    platform::PathRoom library;  // only while the file sink is made
    static LoggerFile fileSink(
        platform::OwnModulePath(library.text(), kLogPathSize) ? library.c_str() : nullptr);
    static bool fileChained = (AppendSink(&fileSink), true);
    (void)debuggerChained;
    (void)fileChained;
}

namespace {

enum class Level { Info, Warn };

void LogLine(Level level, const char* format, va_list arguments) {
    char message[kLogLineSize];
    // Formatted before the loop, as the argument list can be read only once; text beyond 511
    // characters is cut.
    std::vsnprintf(message, sizeof message, format, arguments);
    for (GenericLogger* sink = g_sinks; sink; sink = sink->next) {
        level == Level::Info ? sink->Info(message) : sink->Warn(message);
    }
}

}  // namespace

void LogInfo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogLine(Level::Info, format, arguments);
    va_end(arguments);
}

void LogWarn(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogLine(Level::Warn, format, arguments);
    va_end(arguments);
}
