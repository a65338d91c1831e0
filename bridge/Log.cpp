#include "bridge/Log.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"

GenericLogger* g_sinks = nullptr;

void GenericLogger::Log(const char* level, const char* message) {
    if (next) next->Log(level, message);
}

GenericLogger::~GenericLogger() { RemoveSink(this); }

LoggerODS::~LoggerODS() = default;

void LoggerODS::Log(const char* level, const char* message) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "%s: %s\n", level, message);
    platform::DebugOutput(line);
}

bool LogPathFor(const char* modulePath, char (&logPath)[kLogPathSize]) {
    static constexpr char kExtension[] = ".log";
    size_t length = std::strlen(modulePath);
    size_t stem = length;
    for (size_t i = length; i-- > 1;) {
        if (modulePath[i] == '.') {
            stem = i;
            break;
        }
    }
    if (stem + sizeof kExtension > kLogPathSize) return false;
    std::memcpy(logPath, modulePath, stem);
    std::memcpy(logPath + stem, kExtension, sizeof kExtension);
    return true;
}

LoggerFile::LoggerFile(const char* modulePath) {
    char path[kLogPathSize];
    if (!modulePath || !LogPathFor(modulePath, path)) return;
    file = std::fopen(path, "wt");
    if (!file) return;
    char started[128];
    std::time_t now = std::time(nullptr);
    std::snprintf(started, sizeof started, "%s", std::ctime(&now));
    std::fprintf(file, "Log start: %s", started);
    std::fprintf(file, "-----------------------------------------------\n");
    std::fflush(file);
}

LoggerFile::~LoggerFile() {
    if (file) std::fclose(file);
    file = nullptr;
}

void LoggerFile::Log(const char* level, const char* message) {
    if (!file) return;
    std::fprintf(file, "[%s] %s\n", level, message);
    std::fflush(file);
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
    static bool debuggerChained = (AppendSink(&debuggerSink), true);
    static LoggerFile fileSink([] {
        static char path[kLogPathSize];
        return platform::OwnModulePath(path, sizeof path) ? path : nullptr;
    }());
    static bool fileChained = (AppendSink(&fileSink), true);
    (void)debuggerChained;
    (void)fileChained;
}

namespace {

enum class Level { Info, Warn };

void LogLine(Level level, const char* format, va_list arguments) {
    char message[kLogLineSize];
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
