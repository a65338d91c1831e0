#pragma once
// The library's life: load, the watcher that attaches the registered threads whenever the host
// state changes, and the shutdown that gives every borrowed slot back.
#include <vector>

class NativeThread;

// The plug-in's script threads, in order of registration. Does not own them.
using ThreadRegistry = std::vector<NativeThread*>;

// Load steps: sinks, banner, the thread registered, the watcher started.
void LibraryLoad(ThreadRegistry& registry, NativeThread& editorThread);

// Shutdown steps. `processExiting`: the process is ending and its other threads are gone.
void LibraryShutdown(ThreadRegistry& registry, bool processExiting);
