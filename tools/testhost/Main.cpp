// korvath_testhost [--quit | --check-quit | --late | --cycles N] [PLUGIN]: plays a short game of
// build 1.0.1 for the plug-in library (by default Tessal.dll beside this executable): the game
// starts, the player switches the editor on, spawns three props and saves them, and the game
// unloads the library. The library runs from a fresh folder "korvath-<image base>" in the current
// directory, which keeps its log and "ObjectSave.bin" afterwards. Exits with 0 when the game went
// as it should.
//
// With --quit the game ends its process with the library still loaded, as a player quitting
// does: the library's shutdown then runs at process exit. --check-quit, run afterwards, reads
// the log that this left. With --late the game's code is not executable yet when the library
// loads, as a packed game's that its entry point decrypts: its pages are read-write at the load
// and executable 200 ms later, and then the game starts. --cycles N loads and unloads the
// library N times instead and prints what each cycle leaves in the process
// (tools/testhost/Cycles.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/SaveFormat.h"
#include "host/HostPages.h"
#include "tools/testhost/Cycles.h"
#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"

namespace {

namespace fs = std::filesystem;

int Fail(const std::string& why) {
    std::fprintf(stderr, "korvath_testhost: %s\n", why.c_str());
    return 1;
}

fs::path GameFolder() {
    char name[32];
    std::snprintf(name, sizeof name, "korvath-%x", testhost::ImageBase());
    return fs::absolute(name);
}

// The log of a game that quit with the library loaded: the shutdown ran to its last line.
int CheckQuitLog() {
    std::vector<std::string> lines;
    {
        FILE* log = std::fopen((GameFolder() / "Tessal.log").string().c_str(), "r");
        if (!log) return Fail("the quit game left no log");
        char line[600];
        while (std::fgets(line, sizeof line, log)) {
            lines.emplace_back(line, std::strcspn(line, "\r\n"));
        }
        std::fclose(log);
    }
    for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    bool attached = false;
    for (const std::string& line : lines) attached |= line == "[INFO] [Brindlecast] Thread started";
    size_t n = lines.size();
    bool shutDown = n >= 2 && lines[n - 2] == "[INFO] [Brindlecast] Thread Terminated" &&
                    lines[n - 1] == "[INFO] Tessal - Shutdown";
    return attached && shutDown ? 0 : Fail("the shutdown at process exit did not run to its end");
}

// Protects every routine's page so: the game's code.
void SetCode(testhost::KorvathHost& game, uint8_t access) {
    for (const host101::FixedAddress& fixed : host101::kAll) {
        if (fixed.isRoutine) game.SetPageAccess(fixed, access);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string coverage = testhost::CheckImageCoversFixedAddresses();
    if (!coverage.empty()) return Fail(coverage);

    bool quit = argc > 1 && std::strcmp(argv[1], "--quit") == 0;
    bool late = argc > 1 && std::strcmp(argv[1], "--late") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--check-quit") == 0) return CheckQuitLog();
    int cycles = argc > 2 && std::strcmp(argv[1], "--cycles") == 0 ? std::atoi(argv[2]) : 0;
    int pluginArgument = quit || late ? 2 : cycles > 0 ? 3 : 1;
    fs::path plugin = argc > pluginArgument ? fs::path(argv[pluginArgument])
                                            : testhost::ExecutableDirectory() / "Tessal.dll";
    fs::path folder = GameFolder();
    std::error_code failure;
    fs::remove_all(folder, failure);
    fs::create_directories(folder);
    fs::copy_file(plugin, folder / "Tessal.dll", failure);
    if (failure) return Fail("cannot copy " + plugin.string() + ": " + failure.message());
    fs::current_path(folder);
    std::printf("image base 0x%x, host base delta 0x%x, running in %s\n", testhost::ImageBase(),
                testhost::BaseDelta(), folder.string().c_str());

    testhost::KorvathHost game;
    if (cycles > 0) return testhost::RunCycles(game, folder / "Tessal.dll", cycles);
    std::string error;
    if (late) SetCode(game, host::kReadWrite);
    auto loaded = std::chrono::steady_clock::now();
    if (!game.Load(folder / "Tessal.dll", &error)) return Fail(error);
    if (!game.WaitForLogLine("[INFO] Awaiting game thread creation")) {
        return Fail("the watcher never started");
    }
    if (late) {
        std::this_thread::sleep_until(loaded + std::chrono::milliseconds(200));
        SetCode(game, host::kReadExecute);
    }
    if (!game.StartGame()) return Fail("the plug-in's thread was never inserted");
    int slot = game.PluginSlot();
    GameTypes::scrThread* displaced = game.PluginThreadIn(slot)->displacedThread;
    std::printf("editor thread in slot %d\n", slot);

    game.SwitchEditor();
    if (!game.WaitForMenu()) return Fail("the editor never drew its menu");
    if (quit) {
        std::fflush(stdout);
        std::exit(0);  // the library stays loaded; a hang at process exit fails the test
    }
    for (int spawn = 0; spawn < 3; ++spawn) game.ClickMenuRow(editor::kRowSpawn);
    game.ClickMenuRow(editor::kRowSave);
    game.RunFrames(1);  // the save happens at the next active tick

    if (!game.Unload()) return Fail("the library did not unload");
    bool restored = game.sim().SlotThread(slot) == displaced;
    size_t released = game.sim().released.size();
    std::error_code sizeError;
    auto saved = fs::file_size("ObjectSave.bin", sizeError);
    std::printf("slot %d %s, %zu thread(s) released, ObjectSave.bin %s\n", slot,
                restored ? "restored" : "NOT restored", released,
                sizeError ? "missing" : (std::to_string(saved) + " bytes").c_str());
    for (const std::string& line : game.LogLines()) std::printf("  %s\n", line.c_str());
    return restored && released == 1 && !sizeError && saved == 3 * editor::save::kRecordBytes ? 0
                                                                                              : 1;
}
