#include "tools/testhost/KorvathHost.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include "editor/KeyCodes.h"
#include "host/WaitUntil.h"
#include "tools/testhost/HostImage.h"

namespace testhost {

namespace {

// What the plug-in's GetAsyncKeyState answers: the simulated keyboard and mouse buttons.
SHORT WINAPI HostKeyState(int virtualKey) {
    host::SimHost* sim = host::SimHost::Current();
    return sim ? sim->input.PollKey(virtualKey) : 0;
}

// The plug-in's Sleep, as the host offers it: counted, then the system's Sleep. (The C++
// runtime's sleep would give each plug-in thread that sleeps a record in this executable's
// threads library, a thread handle and an event, which a thread ended by TerminateThread never
// gives back.)
VOID WINAPI HostSleep(DWORD milliseconds) {
    host::SimHost* sim = host::SimHost::Current();
    if (sim) sim->PluginSleep(0);  // counts it; a sleep of no time returns at once
    Sleep(milliseconds);
}

// The plug-in's VirtualQuery: the system's answer, except that a page holding a fixed address
// is a region of its own, with the protection the host gave it, as Windows reports it.
SIZE_T WINAPI ImageVirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T size) {
    SIZE_T written = VirtualQuery(address, info, size);
    host::SimHost* sim = host::SimHost::Current();
    if (!sim || written < sizeof *info) return written;
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    uintptr_t begin = reinterpret_cast<uintptr_t>(info->BaseAddress);
    uintptr_t end = begin + info->RegionSize;
    for (const host101::FixedAddress& fixed : host101::kAll) {
        uintptr_t page = reinterpret_cast<uintptr_t>(Live(host::PageOf(fixed.address)));
        if (page <= at && at < page + host::kPageSize) {
            begin = page;
            end = page + host::kPageSize;
            info->Protect = WindowsProtection(sim->pages.Access(fixed));
            break;
        }
        if (page < at) {
            begin = std::max<uintptr_t>(begin, page + host::kPageSize);
        } else {
            end = std::min(end, page);
        }
    }
    info->BaseAddress = reinterpret_cast<void*>(begin);
    info->RegionSize = end - begin;
    return written;
}

// While a load is under way, the thread that runs it; 0 otherwise.
std::atomic<DWORD> g_loadingThread{0};

// A line from another thread than the loading one (the library's watcher) waits until the load,
// with the replacement of the library's imports, is over: the watcher logs its first line before
// it first asks the system about the host's memory, so it never asks the real VirtualQuery.
void WaitForTheLoad() {
    DWORD loading = g_loadingThread.load();
    if (loading == 0 || loading == GetCurrentThreadId()) return;
    while (g_loadingThread.load() != 0) Sleep(1);
}

// OutputDebugStringA raises this exception for a debugger to see; a vectored handler sees it
// first, wherever and whenever the plug-in logs, its load notification included.
constexpr DWORD kDebugPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C

LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->ExceptionCode == kDebugPrintException && record->NumberParameters >= 2) {
        WaitForTheLoad();
        host::SimHost* sim = host::SimHost::Current();
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        if (sim && text) sim->DebugOutput(text);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The slot of the module's import table that holds the address of `dll`!`function`, or null.
DWORD* ImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* image = reinterpret_cast<uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + directory.VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(image + descriptor->Name), dll) != 0) continue;
        DWORD namesRva = descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk
                                                        : descriptor->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + namesRva);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return &slots->u1.Function;
            }
        }
    }
    return nullptr;
}

// Replaces the address that the module's import table holds for `dll`!`function`.
bool PatchImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
    DWORD* slot = ImportSlot(module, dll, function);
    DWORD old = 0;
    if (!slot || !VirtualProtect(slot, sizeof(DWORD), PAGE_READWRITE, &old)) return false;
    std::atomic_ref<DWORD>(*slot).store(
        static_cast<DWORD>(reinterpret_cast<uintptr_t>(replacement)));
    VirtualProtect(slot, sizeof(DWORD), old, &old);
    return true;
}

// Puts every page that holds a fixed address under the protection `pages` gives it.
void ProtectPages(const host::HostPages& pages) {
    for (const host101::FixedAddress& fixed : host101::kAll) {
        ProtectPage(fixed, pages.Access(fixed));
    }
}

}  // namespace

KorvathHost::KorvathHost(const host::HostOptions& options) {
    host::HostOptions placed = options;
    placed.moduleBase = ImageBase();
    sim_ = std::make_unique<host::SimHost>(placed, PlaceAtFixedAddress);
    WriteRoutineStubs();
    exceptionHandler_ = AddVectoredExceptionHandler(1, CaptureDebugOutput);
}

bool KorvathHost::RouteOwnKeyState() {
    return PatchImport(GetModuleHandleW(nullptr), "user32.dll", "GetAsyncKeyState",
                       reinterpret_cast<const void*>(&HostKeyState));
}

KorvathHost::~KorvathHost() {
    if (IsLoaded()) Unload();
    if (exceptionHandler_) RemoveVectoredExceptionHandler(exceptionHandler_);
}

bool KorvathHost::Load(const std::filesystem::path& library, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    library_ = std::filesystem::absolute(library);
    ProtectPages(sim_->pages);
    // The library's watcher may start as soon as LoadLibrary returns; its first line waits for
    // the end of this.
    struct Loading {
        Loading() { g_loadingThread.store(GetCurrentThreadId()); }
        ~Loading() { g_loadingThread.store(0); }
    } loading;
    HMODULE module = LoadLibraryW(library_.wstring().c_str());
    if (!module) {
        UnprotectPages();
        return fail("LoadLibrary failed with error " + std::to_string(GetLastError()));
    }
    module_ = module;
    const struct {
        const char* dll;
        const char* function;
        const void* replacement;
    } imports[] = {
        {"KERNEL32.dll", "VirtualQuery", reinterpret_cast<const void*>(&ImageVirtualQuery)},
        {"USER32.dll", "GetAsyncKeyState", reinterpret_cast<const void*>(&HostKeyState)},
        {"KERNEL32.dll", "Sleep", reinterpret_cast<const void*>(&HostSleep)},
    };
    for (const auto& import : imports) {
        if (!PatchImport(module, import.dll, import.function, import.replacement)) {
            return fail(std::string("the library imports no ") + import.dll + "!" +
                        import.function);
        }
    }
    return true;
}

bool KorvathHost::Unload() {
    HMODULE module = static_cast<HMODULE>(module_);
    module_ = nullptr;
    bool freed = module && FreeLibrary(module);
    UnprotectPages();
    return freed && GetModuleHandleW(library_.wstring().c_str()) == nullptr;
}

void KorvathHost::SetPageAccess(const host101::FixedAddress& fixed, uint8_t access) {
    // Protected for real first: what the plug-in is told it may do, it may.
    if (IsLoaded()) ProtectPage(fixed, access);
    sim_->pages.Set(fixed, access);
}

const void* KorvathHost::ImportOf(const char* dll, const char* function) const {
    DWORD* slot = module_ ? ImportSlot(static_cast<HMODULE>(module_), dll, function) : nullptr;
    return slot ? reinterpret_cast<const void*>(static_cast<uintptr_t>(*slot)) : nullptr;
}

std::filesystem::path KorvathHost::LogPath() const {
    std::filesystem::path log = library_;
    return log.replace_extension(".log");
}

std::string KorvathHost::ReadLog() const {
    std::ifstream in(LogPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> KorvathHost::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadLog());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool KorvathHost::WaitForLogLine(const std::string& line) {
    return host::WaitUntil(
        [&] {
            for (const std::string& logged : LogLines()) {
                if (logged == line) return true;
            }
            return false;
        },
        std::chrono::seconds(30));
}

NativeThread* KorvathHost::PluginThreadIn(int slot) {
    return static_cast<NativeThread*>(sim_->ForeignThreadIn(slot));
}

int KorvathHost::PluginSlot() { return sim_->ForeignSlot(); }

void KorvathHost::RunFrames(int count) {
    for (int i = 0; i < count; ++i) sim_->RunFrame();
}

bool KorvathHost::StartGame() {
    RunFrames(3);
    sim_->SetState(1);
    if (!sim_->WaitForRunningForeignThread()) return false;
    RunFrames(1);
    sim_->SetState(2);
    // Returns after the watcher's pass on the change, so that nothing the caller does next
    // (a kill, say) falls into it.
    return sim_->WaitForWatcherPolls();
}

void KorvathHost::SwitchEditor() {
    sim_->input.TapKey(editor::keys::kF12);
    RunFrames(1);
}

bool KorvathHost::MenuDrawn() const {
    for (const host::DrawItem& item : sim_->world.drawList) {
        if (item.kind == host::DrawItem::Kind::Sprite) return true;
    }
    return false;
}

bool KorvathHost::WaitForMenu(int maxFrames) {
    // Away from every row, so that no stray press lands on one.
    sim_->input.cursorX = 0.5f;
    sim_->input.cursorY = 0.5f;
    for (int frame = 0; frame < maxFrames; ++frame) {
        RunFrames(1);
        if (MenuDrawn()) return true;
    }
    return false;
}

void KorvathHost::ClickMenuRow(editor::MenuRow row) {
    editor::hud::ScreenPoint mouse = editor::hud::AimAtRow(row);
    sim_->input.cursorX = mouse.x;
    sim_->input.cursorY = mouse.y;
    sim_->input.TapKey(editor::keys::kLeftButton);
    RunFrames(1);
}

}  // namespace testhost
