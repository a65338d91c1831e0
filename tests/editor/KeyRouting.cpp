/*
 * On Windows, swaps GetAsyncKeyState in the running executable's import table for a function that
 * notes the key and answers from the current SimHost. RouteKeysToSimHost must run before the polls
 * that are to be caught. In other builds routing does nothing and no code here fills the list of
 * polls.
 */
#include "tests/editor/KeyRouting.h"

#include "host/SimHost.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#endif

namespace editor_test {

std::vector<int>& RecordedPolls() {
    static std::vector<int> polls;
    return polls;
}

#ifdef _WIN32

namespace {

SHORT WINAPI SimulatedKeyState(int virtualKey) {
    // Noted before the host is looked up, so a poll made with no current host is listed too; it
    // then reads as key up.
    RecordedPolls().push_back(virtualKey);
    host::SimHost* current = host::SimHost::Current();
    return current ? current->input.PollKey(virtualKey) : 0;
}

void Redirect() {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    FARPROC real = GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetAsyncKeyState");
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor) {
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; slot->u1.Function != 0; ++slot) {
            // The loader has already put resolved addresses in these slots, so comparing addresses
            // finds the import without reading any names.
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(real)) continue;
            DWORD protection;
            // The table may be mapped read-only, in which case a plain write would fault. The old
            // protection is kept and put back after the write.
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&SimulatedKeyState);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        }
    }
}

}  // namespace

void RouteKeysToSimHost() {
    // A static local is initialised once, so later calls do not patch again.
    static const bool redirected = (Redirect(), true);
    (void)redirected;
}

bool PollsAreRecorded() { return true; }

#else

void RouteKeysToSimHost() {}

bool PollsAreRecorded() { return false; }

#endif

}  // namespace editor_test
