#include "tools/sandbox/Interruption.h"

#include <atomic>
#include <csignal>

namespace sandbox {

namespace {

volatile std::sig_atomic_t g_signal = 0;
std::atomic<const char*> g_reason{nullptr};

// All a handler may do: note the signal. It stays the handler (Windows resets a handler to the
// default before calling it): a second signal of the kind is no reason to end the process at
// once, as tools that stop a process send theirs twice (timeout(1) to it and to its group).
extern "C" void NoteSignal(int signal) {
    g_signal = signal;
    std::signal(signal, NoteSignal);
}

constexpr int kCaught[] = {
    SIGINT,
    SIGTERM,
#if defined(SIGHUP)
    SIGHUP,
#endif
};

}  // namespace

void CatchInterruptions() {
    for (int signal : kCaught) std::signal(signal, NoteSignal);
}

std::optional<std::string> Interruption() {
    int signal = g_signal;
    if (signal == SIGINT) return std::string("interrupted by Ctrl-C (SIGINT)");
    if (signal == SIGTERM) return std::string("stopped by SIGTERM");
#if defined(SIGHUP)
    if (signal == SIGHUP) return std::string("stopped by SIGHUP (its terminal went away)");
#endif
    if (const char* why = g_reason.load()) return std::string(why);
    return std::nullopt;
}

void Interrupt(const char* why) {
    const char* none = nullptr;
    g_reason.compare_exchange_strong(none, why);  // the first reason stays
}

}  // namespace sandbox
