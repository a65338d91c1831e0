// The win32 test host's image itself: where it lies, that it covers every fixed address of
// build 1.0.1, that its routine stubs reach the host with the host's calling conventions, that
// a plug-in whose host state never changes writes nowhere in the area that stands in for the
// game's memory (not only not in its cells), that loads and unloads leave no handle to an ended
// watcher, that the library sees the pages of the game as Windows reports them, and that an
// image which holds build 1.0.1's addresses but not as that build does is refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bridge/HostAddresses.h"
#include "host/HostPages.h"
#include "tests/support/TempDir.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

namespace {

// The host address of the first byte of the area that differs from `before`, or 0.
uint32_t FirstWrittenAddress(const std::vector<uint8_t>& before) {
    const uint8_t* now = testhost::AreaBegin();
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != now[i]) {
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(now + i)) -
                   testhost::BaseDelta();
        }
    }
    return 0;
}

TEST(TestHostImage, LiesWhereItWasLinkedAndCoversEveryFixedAddress) {
    EXPECT_EQ(testhost::ImageBase(), static_cast<uint32_t>(TESTHOST_IMAGE_BASE));
    EXPECT_EQ(testhost::BaseDelta(), static_cast<uint32_t>(TESTHOST_IMAGE_BASE) - 0x400000u);
    EXPECT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
}

TEST(TestHostImage, RoutineStubsReachTheHostWithItsCallingConventions) {
    ASSERT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
    testhost::KorvathHost game;
    host::SimHost& sim = game.sim();
    auto hash =
        reinterpret_cast<StringHashRoutine>(testhost::Live(host101::kStringHashRoutine.address));
    auto lookup = reinterpret_cast<NativeLookupRoutine>(
        testhost::Live(host101::kNativeLookupRoutine.address));
    auto update = reinterpret_cast<ThreadUpdateRoutine>(
        testhost::Live(host101::kThreadUpdateRoutine.address));
    auto release = reinterpret_cast<ThreadReleaseRoutine>(
        testhost::Live(host101::kThreadReleaseRoutine.address));

    EXPECT_EQ(hash("Brindlecast"), host::HashString("Brindlecast"));
    EXPECT_NE(lookup(hash("CREATE_OBJECT")), nullptr);
    EXPECT_EQ(lookup(hash("NO_SUCH_NATIVE")), nullptr);
    update(&sim.OwnThread(3), 7);
    EXPECT_EQ(sim.updateCalls, 1);
    release(&sim.OwnThread(5));
    EXPECT_EQ(sim.released, std::vector<GameTypes::scrThread*>{&sim.OwnThread(5)});
}

// The test host of this image, and the plug-in copied into a folder of its own (its log goes
// beside it).
class PlugInTest : public testing::Test {
protected:
    PlugInTest() {
        std::filesystem::copy_file(testhost::ExecutableDirectory() / "Tessal.dll", library_);
    }
    void SetUp() override {
        // The host writes its stubs at the fixed addresses: outside the area they would land on
        // this executable's code.
        ASSERT_EQ(testhost::CheckImageCoversFixedAddresses(), "");
        game_.emplace();
        game_->sim().echoDebugOutput = false;
    }
    testhost::KorvathHost& game() { return *game_; }
    void Load() {
        std::string error;
        ASSERT_TRUE(game().Load(library_, &error)) << error;
    }

private:
    TempDir dir_;
    std::filesystem::path library_ = dir_.path / "Tessal.dll";
    std::optional<testhost::KorvathHost> game_;
};

TEST_F(PlugInTest, AtStateZeroWritesNowhereInTheHostArea) {
    std::vector<uint8_t> area(testhost::AreaBegin(), testhost::AreaBegin() + testhost::AreaSize());
    Load();
    ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
    game().RunFrames(3);
    ASSERT_TRUE(game().sim().WaitForWatcherPolls(50));
    ASSERT_TRUE(game().Unload());
    EXPECT_EQ(FirstWrittenAddress(area), 0u)
        << std::hex << "written: 0x" << FirstWrittenAddress(area);
}

DWORD WINAPI EndAtOnce(LPVOID) { return 0; }

// Handles this process holds to threads that have ended.
std::vector<HANDLE> HandlesOfEndedThreads() {
    std::vector<HANDLE> ended;
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0, exitCode = 0;
        if (!GetHandleInformation(handle, &flags) || GetThreadId(handle) == 0) continue;
        if (GetExitCodeThread(handle, &exitCode) && exitCode != STILL_ACTIVE) {
            ended.push_back(handle);
        }
    }
    return ended;
}

// The watcher ends with each unload; neither the library nor its host keeps a handle to it (a
// record of it in a threads library, say, which a thread ended from outside never gives back).
TEST_F(PlugInTest, LoadsAndUnloadsLeaveNoHandleToAnEndedWatcher) {
    // The search sees a handle to an ended thread.
    HANDLE probe = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
    ASSERT_NE(probe, nullptr);
    WaitForSingleObject(probe, INFINITE);
    EXPECT_EQ(HandlesOfEndedThreads(), std::vector<HANDLE>{probe});
    CloseHandle(probe);

    for (int cycle = 0; cycle < 3; ++cycle) {
        Load();
        ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
        ASSERT_TRUE(game().sim().WaitForWatcherPolls(2));
        ASSERT_TRUE(game().Unload());
    }
    EXPECT_EQ(HandlesOfEndedThreads(), std::vector<HANDLE>{});
}

// The lowest handle value and TLS index that are free now: the system hands out the lowest free
// one, so anything a load keeps for good moves them up.
struct FreeSlots {
    uintptr_t handle;
    DWORD tlsIndex;
    bool operator==(const FreeSlots&) const = default;
};
FreeSlots LowestFree() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD index = TlsAlloc();
    FreeSlots free = {reinterpret_cast<uintptr_t>(event), index};
    CloseHandle(event);
    TlsFree(index);
    return free;
}

// A load and unload gives back every handle and TLS index it took (the C++ runtime's threads
// library, were it linked into the DLL, would keep a thread handle, an event and an index of
// every load, until a process that loads it often runs out of indexes).
TEST_F(PlugInTest, LoadsAndUnloadsKeepNoHandleAndNoThreadStorageIndex) {
    Load();  // the host's own first-use allocations happen in the first cycle
    ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
    ASSERT_TRUE(game().Unload());
    FreeSlots before = LowestFree();
    for (int cycle = 0; cycle < 5; ++cycle) {
        Load();
        ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
        ASSERT_TRUE(game().sim().WaitForWatcherPolls(2));
        ASSERT_TRUE(game().Unload());
    }
    FreeSlots after = LowestFree();
    EXPECT_EQ(after.handle, before.handle) << "handles kept by the loads";
    EXPECT_EQ(after.tlsIndex, before.tlsIndex) << "thread storage indexes kept by the loads";
}

// The library's VirtualQuery, which the host replaced, reports each page that holds a fixed
// address as the image protects it, a region of its own, as Windows would (Wine reports every
// page of an image copy-on-write); other memory as the system does, up to those pages.
TEST_F(PlugInTest, TheLibrarySeesThePagesOfTheGameAsWindowsReportsThem) {
    Load();
    auto query = reinterpret_cast<SIZE_T(WINAPI*)(LPCVOID, PMEMORY_BASIC_INFORMATION, SIZE_T)>(
        game().ImportOf("KERNEL32.dll", "VirtualQuery"));
    ASSERT_NE(query, nullptr);
    auto reported = [&](uint32_t hostAddress) {
        MEMORY_BASIC_INFORMATION region{};
        EXPECT_EQ(query(testhost::Live(hostAddress), &region, sizeof region), sizeof region);
        return region;
    };
    const struct {
        const host101::FixedAddress& fixed;
        DWORD protection;
    } pages[] = {
        {host101::kNativeLookupRoutine, PAGE_EXECUTE_READ},
        {host101::kThreadReleaseRoutine, PAGE_EXECUTE_READ},
        {host101::kState, PAGE_READWRITE},
        {host101::kActiveThread, PAGE_READWRITE},
        {host101::kFloatA, PAGE_READONLY},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.fixed.name);
        MEMORY_BASIC_INFORMATION region = reported(page.fixed.address + 1);
        EXPECT_EQ(region.Protect, page.protection);
        EXPECT_EQ(region.BaseAddress, testhost::Live(host::PageOf(page.fixed.address)));
        EXPECT_EQ(region.RegionSize, host::kPageSize);
        EXPECT_EQ(region.AllocationBase, GetModuleHandleW(nullptr));
        EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_IMAGE));
    }
    // Between float A's page and the state's no fixed address lies.
    uint32_t gap = host::PageOf(host101::kFloatA.address) + host::kPageSize;
    MEMORY_BASIC_INFORMATION between = reported(gap), system{};
    VirtualQuery(testhost::Live(gap), &system, sizeof system);
    EXPECT_EQ(between.BaseAddress, testhost::Live(gap));
    EXPECT_LE(reinterpret_cast<uintptr_t>(between.BaseAddress) + between.RegionSize,
              reinterpret_cast<uintptr_t>(testhost::Live(host::PageOf(host101::kState.address))));
    EXPECT_EQ(between.Protect, system.Protect);

    // A change of the image shows at once.
    game().SetPageAccess(host101::kNativeLookupRoutine, host::kReadWrite);
    EXPECT_EQ(reported(host101::kNativeLookupRoutine.address).Protect,
              static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_EQ(reported(host101::kStringHashRoutine.address).Protect,
              static_cast<DWORD>(PAGE_EXECUTE_READ));
}

// An image in which one page of build 1.0.1's addresses is not what that build has there.
struct ForeignPageCase {
    const char* name;
    const host101::FixedAddress* page;     // the address whose page changes
    uint8_t access;                        // what the page allows then (host::HostPages)
    const host101::FixedAddress* refused;  // the first address that the watcher finds amiss
};

void PrintTo(const ForeignPageCase& foreign, std::ostream* out) { *out << foreign.name; }

class ForeignImageTest : public PlugInTest, public testing::WithParamInterface<ForeignPageCase> {};

// The watcher looks before it first uses a thing (the state before it polls, the rest at the
// first change of the state), says once that the game is not build 1.0.1, and touches nothing,
// however often the state changes; the process lives on, and the library unloads with no line
// about a thread that never started.
TEST_P(ForeignImageTest, IsRefusedWithALineAndLeftAlone) {
    std::vector<uint8_t> area(testhost::AreaBegin(), testhost::AreaBegin() + testhost::AreaSize());
    game().SetPageAccess(*GetParam().page, GetParam().access);
    bool polled = GetParam().refused == &host101::kState;

    Load();
    if (!polled) {
        ASSERT_TRUE(game().WaitForLogLine("[INFO] Awaiting game thread creation"));
        for (int32_t state : {1, 2, 1, 0}) {  // back at 0, as the area was
            game().sim().SetState(state);
            ASSERT_TRUE(game().sim().WaitForWatcherPolls());
        }
    }
    char refusal[160];
    std::snprintf(refusal, sizeof refusal,
                  "[WARN] The game is not version 1.0.1 (no %s at 0x%x): nothing is attached",
                  GetParam().refused->name,
                  static_cast<unsigned>(GetParam().refused->address + testhost::BaseDelta()));
    bool refused = game().WaitForLogLine(refusal);
    ASSERT_TRUE(game().Unload());

    EXPECT_TRUE(refused) << "no line: " << refusal;
    std::vector<std::string> lines = game().LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), 1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{refusal, "[INFO] Tessal - Shutdown"}));
    EXPECT_EQ(FirstWrittenAddress(area), 0u)
        << std::hex << "written: 0x" << FirstWrittenAddress(area);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ForeignImageTest,
    testing::Values(
        ForeignPageCase{"RoutinesOutsideCode", &host101::kNativeLookupRoutine, host::kReadWrite,
                        &host101::kNativeLookupRoutine},
        // The page of the counters and the active thread, all of which the bridge writes.
        ForeignPageCase{"CountersReadOnly", &host101::kThreadCount, host::kReadOnly,
                        &host101::kActiveThread},
        ForeignPageCase{"TableUnreadable", &host101::kThreadTable, host::kNoAccess,
                        &host101::kThreadTable},
        ForeignPageCase{"StateUnreadable", &host101::kState, host::kNoAccess, &host101::kState},
        ForeignPageCase{"StateExecuteOnly", &host101::kState, platform::kPageExecute,
                        &host101::kState}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
