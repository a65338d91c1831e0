// shared_log_game FOLDER NAME: a game that loads FOLDER\Tessal.dll and holds it until it is told
// to quit, for the test of two game processes on one folder (SharedLogTest.cpp). Once the
// library's watcher has logged this image's base address, it writes FOLDER\NAME.ready; when
// FOLDER\NAME.quit appears it unloads the library. Exits with 0 when all of that went as it
// should.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/WaitUntil.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"
#include "tools/testhost/ProcessExit.h"

namespace {

namespace fs = std::filesystem;

int Play(const fs::path& folder, const std::string& name) {
    testhost::KorvathHost game;
    std::string error;
    if (!game.Load(folder / "Tessal.dll", &error)) {
        std::fprintf(stderr, "shared_log_game %s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    char baseLine[64];
    std::snprintf(baseLine, sizeof baseLine, "[INFO] Process base address: 0x%x",
                  testhost::ImageBase());
    if (!game.WaitForLogLine(baseLine)) {
        std::fprintf(stderr, "shared_log_game %s: no \"%s\" in the log\n", name.c_str(), baseLine);
        return 1;
    }
    std::ofstream(folder / (name + ".ready")) << "ready";
    bool told = host::WaitUntil([&] { return fs::exists(folder / (name + ".quit")); },
                                std::chrono::seconds(60));
    return told && game.Unload() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shared_log_game FOLDER NAME\n");
        return 2;
    }
    int result = Play(argv[1], argv[2]);
    testhost::WaitForThreadsToStart();
    return result;
}
