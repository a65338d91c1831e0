// The library's entry point and its long-lived objects. Construction order is teardown order
// reversed: the editor thread, then the registry; the sinks are created during the load.
#include "bridge/Lifecycle.h"
#include "editor/CustomThread.h"

namespace {

CustomThread g_editorThread;
ThreadRegistry g_registry;

void OnProcessAttach() { LibraryLoad(g_registry, g_editorThread); }
void OnProcessDetach(bool processExiting) { LibraryShutdown(g_registry, processExiting); }

}  // namespace

#if defined(_WIN32)

namespace {
constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;
}  // namespace

// Thread attach and detach do nothing; every notification reports success. At process exit
// the loader passes a non-null `reserved`.
extern "C" __declspec(dllexport) int __stdcall DllMain(void*, unsigned long reason,
                                                       void* reserved) {
    if (reason == kProcessAttach) OnProcessAttach();
    if (reason == kProcessDetach) OnProcessDetach(reserved != nullptr);
    return 1;
}

#else

namespace {
// The shared object's load and unload. Constructed after the objects above and destroyed before
// them; the sinks, created inside its construction, are destroyed after it.
struct LibraryLifetime {
    LibraryLifetime() { OnProcessAttach(); }
    ~LibraryLifetime() { OnProcessDetach(false); }
} g_lifetime;
}  // namespace

#endif
