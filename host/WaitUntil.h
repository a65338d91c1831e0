#pragma once
// How a harness waits for what another thread (the plug-in's watcher) does: on a condition,
// never for a fixed time.
#include <chrono>
#include <thread>

namespace host {

// Polls `condition` every millisecond until it holds; false when `limit` passed first.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace host
