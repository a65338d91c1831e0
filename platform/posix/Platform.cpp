// POSIX stand-in for the Win32 services, for the native build. Host services come from the
// simulated host's port. A process without one holds no host memory at all, so the plug-in
// touches nothing and stays idle; one line on standard error says why.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/HostPort.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// The port that a host offered last; null before any did. The host executable outlives this
// library and offers the same port whenever it offers one, whose functions answer as no host does
// while none is current, so the paths taken on every native call ask it without a lookup.
std::atomic<const HostPort*> g_keptPort{nullptr};

// The port while a host is current, else null.
const HostPort* Port() {
    // The host executable outlives this library, so its lookup function is found once.
    static const auto find =
        reinterpret_cast<TessalHostPortFn>(dlsym(RTLD_DEFAULT, TESSAL_HOST_PORT_SYMBOL));
    const HostPort* port = find ? find() : nullptr;
    if (port) g_keptPort.store(port, std::memory_order_relaxed);
    return port;
}

// A parked thread waits here until EndThread releases it; then it leaves with its exit code.
struct Parking {
    std::mutex mutex;
    std::condition_variable released;
    bool ended = false;
};

struct PosixThread {
    pthread_t id;
    ThreadRoutine routine;
    Parking parking;
};

thread_local PosixThread* currentThread = nullptr;

void* ThreadEntry(void* argument) {
    currentThread = static_cast<PosixThread*>(argument);
    currentThread->routine();
    return nullptr;
}

}  // namespace

ThreadHandle StartThread(ThreadRoutine routine) {
    auto* thread = new PosixThread{{}, routine, {}};
    if (pthread_create(&thread->id, nullptr, ThreadEntry, thread) != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void EndThread(ThreadHandle handle, uint32_t) {
    auto* thread = static_cast<PosixThread*>(handle);
    {
        std::lock_guard<std::mutex> lock(thread->parking.mutex);
        thread->parking.ended = true;
    }
    thread->parking.released.notify_all();
}

void CloseThread(ThreadHandle handle) {
    auto* thread = static_cast<PosixThread*>(handle);
    // Only a thread that was released (or ended by itself) is joined; a thread that is still
    // running is left to the process.
    bool ended;
    {
        std::lock_guard<std::mutex> lock(thread->parking.mutex);
        ended = thread->parking.ended;
    }
    if (ended) {
        pthread_join(thread->id, nullptr);
        delete thread;
    } else {
        pthread_detach(thread->id);
    }
}

void ParkUntilEnded() {
    PosixThread* self = currentThread;
    if (self) {
        std::unique_lock<std::mutex> lock(self->parking.mutex);
        self->parking.released.wait(lock, [self] { return self->parking.ended; });
    }
}

// Through the host's port where there is one, as the Win32 build's Sleep is the system's.
void SleepMilliseconds(uint32_t milliseconds) {
    const HostPort* port = Port();
    if (port && port->sleep) {
        port->sleep(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

uint64_t MonotonicMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t HostModuleBase() {
    const HostPort* port = Port();
    return port ? port->moduleBase() : 0;
}

namespace {
void SayThereIsNoHost() {
    static std::once_flag said;
    std::call_once(said, [] {
        std::fputs("Tessal: this process offers no simulated host (no " TESSAL_HOST_PORT_SYMBOL
                   "): the plug-in stays idle\n",
                   stderr);
    });
}

bool Permits(uint8_t access, HostUse use) {
    switch (use) {
        case HostUse::Read: return access & kPageRead;
        case HostUse::ReadWrite: return (access & kPageRead) && (access & kPageWrite);
        case HostUse::Call: return access & kPageExecute;
    }
    return false;
}
}  // namespace

// The simulated host maps each fixed address whole, on one page, as what the table says it is,
// a cell or a routine; its port says what that page's protection allows.
bool HostImageHolds(uint32_t liveAddress, uint32_t, HostUse use) {
    const HostPort* port = Port();
    if (!port) {
        SayThereIsNoHost();
        return false;
    }
    return port->memory(liveAddress) != nullptr && Permits(port->pageAccess(liveAddress), use);
}

namespace {
// Without a host (one that went away, say) every cell reads as zero.
void* HostMemoryWithoutKeptPlace(uint32_t liveAddress) {
    const HostPort* port = Port();
    if (port) return port->memory(liveAddress);
    SayThereIsNoHost();
    alignas(16) static unsigned char zeros[16] = {};
    return zeros;
}
}  // namespace

// Through the kept port while it finds the place; otherwise whether a host is current decides.
void* HostMemory(uint32_t liveAddress) {
    const HostPort* kept = g_keptPort.load(std::memory_order_relaxed);
    void* place = kept ? kept->memory(liveAddress) : nullptr;
    return place ? place : HostMemoryWithoutKeptPlace(liveAddress);
}

bool OwnModulePath(char* buffer, size_t size) {
    static const int anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return false;
    size_t length = std::strlen(info.dli_fname);
    if (length + 1 > size) return false;
    std::memcpy(buffer, info.dli_fname, length + 1);
    return true;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void DebugOutput(const char* text) {
    const HostPort* port = Port();
    if (port && port->debugOutput) {
        port->debugOutput(text);
    } else {
        std::fputs(text, stderr);
    }
}

// The kept port's key state is 0 while no host is current, as it is without a port.
int16_t KeyState(int virtualKey) {
    const HostPort* port = g_keptPort.load(std::memory_order_relaxed);
    if (!port) port = Port();
    return port ? port->keyState(virtualKey) : 0;
}

}  // namespace platform
