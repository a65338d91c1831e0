#pragma once
// The watcher's attachment passes write into the host, and into the plug-in thread's fields the
// host and the shutdown read, only through this gate. The shutdown closes it once its bounded
// wait for the watcher to park is over, before it gives the slots back: from then on no pass
// writes anything, however long it stalled (in a log call or a host routine, say). Under the
// gate run only loads and stores, never a call into the host, a log call or a wait, so closing
// waits at most for the few stores of one write under way.
#include <atomic>

class PassGate {
public:
    // Runs `write` and returns true while the gate is open; returns false and runs nothing once
    // it is closed.
    template <typename Write>
    bool Pass(Write write) {
        Lock();
        bool open = !closed_;
        if (open) write();
        Unlock();
        return open;
    }
    bool IsOpen() {
        return Pass([] {});
    }
    // The load opens it, the shutdown closes it.
    void Open() { Set(false); }
    void Close() { Set(true); }

private:
    void Set(bool closed) {
        Lock();
        closed_ = closed;
        Unlock();
    }
    void Lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() { busy_.clear(std::memory_order_release); }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    bool closed_ = false;
};

// The one gate of the loaded library.
extern PassGate g_passGate;
