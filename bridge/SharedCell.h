#pragma once
// Cells that the watcher, the host's script thread and the unloading thread share without a
// lock: every access is one aligned load or store of the cell's own width.
#include <atomic>

template <typename T>
T LoadShared(const T& cell) {
    return std::atomic_ref<T>(const_cast<T&>(cell)).load(std::memory_order_acquire);
}

template <typename T>
void StoreShared(T& cell, T value) {
    std::atomic_ref<T>(cell).store(value, std::memory_order_release);
}
