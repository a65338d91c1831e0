#pragma once
// How often the plug-in reached one of the host's cells or routines. Counting sits on every
// native call's path, so it costs a plain load and store and no locked instruction: the one
// thread that reaches a routine at a time (the script thread for natives, the watcher while it
// attaches) counts exactly, any thread may read the count, and only two threads counting at the
// very same instant could lose one of their counts.
#include <atomic>
#include <cstdint>

namespace host {

class CallCounter {
public:
    void Count() {
        count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    uint64_t Value() const { return count_.load(std::memory_order_relaxed); }
    operator uint64_t() const { return Value(); }

private:
    std::atomic<uint64_t> count_{0};
};

}  // namespace host
