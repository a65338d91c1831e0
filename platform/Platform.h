#pragma once
// The few services of the operating system that the bridge and the editor use. One Win32
// implementation calls the real APIs; a POSIX stand-in serves the native build and reaches the
// simulated host through its port (HostPort.h).
#include <cstddef>
#include <cstdint>

namespace platform {

using ThreadHandle = void*;
using ThreadRoutine = uint32_t (*)();

// Starts a thread running `routine` at once, with default security and stack size.
ThreadHandle StartThread(ThreadRoutine routine);
// Ends a thread that waits in ParkUntilEnded. The Win32 build ends it wherever it is; the POSIX
// stand-in cannot end a thread that runs this library's code, so it lets it leave by itself.
void EndThread(ThreadHandle thread, uint32_t exitCode);
// Releases the handle. The POSIX stand-in first waits for an ended thread to be gone, so that
// none of this library's code still runs when the library is unmapped.
void CloseThread(ThreadHandle thread);
// Blocks the calling thread until another thread ends it with EndThread. On Win32 EndThread
// terminates it here; on POSIX this returns, and the thread's routine must then return at once
// (a thread that unwinds itself out would need the loader's lock, which an unload holds).
void ParkUntilEnded();
void SleepMilliseconds(uint32_t milliseconds);
// Milliseconds on a clock that only moves forward, from an unspecified start.
uint64_t MonotonicMilliseconds();

// Load address of the host executable's module.
uint32_t HostModuleBase();
// How the bridge uses memory of the host: a cell it reads, a cell it also writes, a routine it
// calls.
enum class HostUse { Read, ReadWrite, Call };
// True when the `width` bytes at the live address lie in the host module's image, in memory that
// this process may use so. Asks the system about the address space and reads nothing there.
bool HostImageHolds(uint32_t liveAddress, uint32_t width, HostUse use);
// Translates a live host address (fixed address plus the host base delta) into a pointer. The
// Win32 build runs inside the host, where the address is the pointer: that translation sits on
// the path of every native call, so it is inline.
#if defined(_WIN32)
inline void* HostMemory(uint32_t liveAddress) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(liveAddress));
}
#else
void* HostMemory(uint32_t liveAddress);
#endif

// Full path of the file of this library (not the host executable), as UTF-8, however long it is
// and whatever its folders are named. False when unknown or when it does not fit `size` bytes with
// its terminating zero.
bool OwnModulePath(char* buffer, size_t size);

// The id of this process.
uint32_t CurrentProcessId();

// Hands a line to the debugger output of the process.
void DebugOutput(const char* text);

// The key's state word: bit 15 down at this poll, bit 0 pressed since the previous poll.
int16_t KeyState(int virtualKey);

}  // namespace platform
