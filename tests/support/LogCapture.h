#pragma once
// A sink for the sink chain that keeps every line as "LEVEL: message", in order, and, while it
// is installed, is the chain's only sink: what the code under test logs and nothing else.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/Log.h"

class LogCapture final : public GenericLogger {
public:
    // `afterLine`, when given, runs after each line is kept; it may log again.
    explicit LogCapture(std::function<void()> afterLine = nullptr)
        : saved_(g_sinks), afterLine_(std::move(afterLine)) {
        g_sinks = nullptr;
        AppendSink(this);
    }
    ~LogCapture() { g_sinks = saved_; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Log(const char* level, const char* message) override {
        lines.push_back(std::string(level) + ": " + message);
        if (afterLine_) afterLine_();
    }
    void* DeletingDestructor(uint32_t flags) override { return GameTypes::DestroyAs(this, flags); }

    std::vector<std::string> lines;

private:
    GenericLogger* saved_;
    std::function<void()> afterLine_;
};
