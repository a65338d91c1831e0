#pragma once
// The library's life: load, the watcher that attaches the registered threads whenever the host
// state changes, and the shutdown that gives every borrowed slot back.
#include <vector>

class NativeThread;

// How many times the watcher asks in vain whether the host holds what it needs of build 1.0.1
// before it takes the game for another build and stops looking.
inline constexpr int kBuildChecks = 16;

// The plug-in's script threads, in order of registration. Does not own them.
using ThreadRegistry = std::vector<NativeThread*>;

// Load steps: sinks, banner, the thread registered, the watcher started.
void LibraryLoad(ThreadRegistry& registry, NativeThread& editorThread);

// Shutdown steps. `processExiting`: the process is ending and its other threads are gone.
void LibraryShutdown(ThreadRegistry& registry, bool processExiting);
