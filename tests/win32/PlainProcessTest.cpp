// Tessal.dll in a process that is not the game: build 1.0.1's state lies beyond this
// executable's image. The library says once that the game is not build 1.0.1 and touches
// nothing: the process lives on, and the library unloads as usual.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/HostAddresses.h"
#include "host/WaitUntil.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

uint32_t ImageBase() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
}

fs::path ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

// The log's lines without their line ends.
std::vector<std::string> LogLines(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST(PlainProcess, IsNotTakenForBuild101) {
    // The state, which the watcher would poll, lies beyond this image.
    uint32_t delta = ImageBase() - host101::kPreferredBase;
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(host101::kState.address + delta)),
                 &region, sizeof region);
    ASSERT_NE(region.AllocationBase, GetModuleHandleW(nullptr)) << "this image holds the state";

    TempDir dir;
    fs::copy_file(ExecutableDirectory() / "Tessal.dll", dir.path / "Tessal.dll");
    HMODULE library = LoadLibraryW((dir.path / "Tessal.dll").wstring().c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    char refusal[160];
    std::snprintf(refusal, sizeof refusal,
                  "[WARN] The game is not version 1.0.1 (no %s at 0x%x): nothing is attached",
                  host101::kState.name, static_cast<unsigned>(host101::kState.address + delta));
    auto logged = [&](const std::string& line) {
        std::vector<std::string> lines = LogLines(dir.path / "Tessal.log");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    host::WaitUntil([&] { return logged(refusal); }, std::chrono::seconds(30));
    ASSERT_TRUE(FreeLibrary(library));

    std::vector<std::string> lines = LogLines(dir.path / "Tessal.log");
    ASSERT_EQ(lines.size(), 6u);
    char base[64];
    std::snprintf(base, sizeof base, "[INFO] Process base address: 0x%x", ImageBase());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{
                  "[INFO] Korvath Tessal 0.3.0- Unsanctioned - Initialized",
                  base,
                  refusal,
                  "[INFO] Tessal - Shutdown",
              }));
}

}  // namespace
