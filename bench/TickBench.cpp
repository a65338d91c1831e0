// What one editor tick costs beside its floor: every native call hashes its name and looks its
// handler up anew, and the tick polls its keys, so the same lookups and polls without any call
// are what the plug-in cannot save. Each tick comes three ways: with stand-ins that only write
// out-values (the plug-in alone: the editor and the bridge), and with the simulated world,
// taking every call as it comes, checking each against its contract, or checking and recording
// each. Two ticks: an active one with the menu drawn, and one that
// LOADs 100 records (with the frame before it that clicks LOAD). Beside the floor through the
// bridge's interface, a floor that calls the host's routines directly. After the report, each
// case's time as a multiple of both floors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/Scene.h"
#include "bridge/HostAddresses.h"
#include "bridge/IGame.h"
#include "editor/SaveFormat.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

namespace bench {

namespace {

bool Ready(benchmark::State& state, const Scene& scene) {
    if (scene.error().empty()) return true;
    state.SkipWithError(scene.error().c_str());
    return false;
}

void Report(benchmark::State& state, const TickTrace& trace) {
    state.counters["natives/tick"] = static_cast<double>(trace.natives.size());
    state.counters["keys/tick"] = static_cast<double>(trace.keys.size());
    // Time per native call: natives per iteration, inverted rate.
    state.counters["per_native"] = benchmark::Counter(
        static_cast<double>(trace.natives.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The tick's natives hashed and looked up, none called, and its keys polled as the editor polls
// them. `lookUpFor` gives the lookup once the scene's host is there.
template <typename LookUpFor>
void FloorOf(benchmark::State& state, TickKind kind, LookUpFor lookUpFor) {
    Scene scene(kind, Answers::World);
    if (!Ready(state, scene)) return;
    auto lookUp = lookUpFor();
    std::vector<const char*> natives;
    for (const std::string& name : scene.trace().natives) natives.push_back(name.c_str());
    const std::vector<int>& keys = scene.trace().keys;
    for (auto _ : state) {
        for (const char* name : natives) benchmark::DoNotOptimize(lookUp(name));
        for (int key : keys) benchmark::DoNotOptimize(platform::KeyState(key));
    }
    Report(state, scene.trace());
}

// Through the game interface, as the bridge does it.
void Floor(benchmark::State& state, TickKind kind) {
    FloorOf(state, kind, [] {
        return [](const char* name) {
            return g_game->Script_GetNativeHandler(g_game->Script_HashString(name));
        };
    });
}

// With nothing of the bridge: the host's hash and lookup routines, their addresses found once,
// called directly. What a plug-in could not go below even with a bridge that cost nothing.
void FloorDirect(benchmark::State& state, TickKind kind) {
    FloorOf(state, kind, [] {
        auto hash = reinterpret_cast<StringHashRoutine>(
            platform::HostMemory(host101::kStringHashRoutine.address + g_hostBaseDelta));
        auto lookup = reinterpret_cast<NativeLookupRoutine>(
            platform::HostMemory(host101::kNativeLookupRoutine.address + g_hostBaseDelta));
        return [hash, lookup](const char* name) { return lookup(hash(name)); };
    });
}

// One host frame: the plug-in's tick, through its thread's raw class pointer.
void Tick(benchmark::State& state, TickKind kind, Answers answers, HostWork work) {
    Scene scene(kind, answers);
    if (!Ready(state, scene)) return;
    scene.Serve(work);
    for (auto _ : state) scene.Tick();
    Report(state, scene.trace());
}

// The file calls of a LOAD tick alone, as the editor makes them through the platform's file
// seam: the opening, the size of the opened file, one read of every record, the closing. Under
// Wine all but the read are round trips to Wine's server, whose time the process's CPU time
// leaves out.
void LoadFileCalls(benchmark::State& state) {
    Scene scene(TickKind::Load, Answers::World);  // writes the save file the tick loads
    if (!Ready(state, scene)) return;
    platform::FileSystem& files = platform::Files();
    std::vector<uint8_t> records(Scene::kLoadRecords * editor::save::kRecordBytes);
    for (auto _ : state) {
        uint64_t size = 0;
        platform::FileSystem::Handle file = files.OpenForReading(editor::save::kFileName);
        if (!file || !files.Size(file, size) ||
            files.Read(file, records.data(), records.size()) != size) {
            state.SkipWithError("the save file cannot be read");
            break;
        }
        files.Close(file);
    }
}

// A host frame without the plug-in: what the tick cases hold besides the plug-in's tick.
void HostFrameAlone(benchmark::State& state) {
    host::SimHost host(Scene::HostOptions());
    host.echoDebugOutput = false;
    for (auto _ : state) host.RunFrame();
}

// Iterations of every case when the command line fixes them (--iterations=N), else 0: two runs
// with different counts under callgrind give a case's instructions per iteration, set-up apart.
int64_t g_iterations = 0;

// Timed by the wall clock: a tick runs on one thread, and under Wine the process's CPU clock
// is too coarse to time one.
template <typename... Args>
void Register(const std::string& name, Args&&... args) {
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...);
    bench->UseRealTime();
    if (g_iterations > 0) bench->Iterations(g_iterations);
}

// Takes this program's own flag out of the command line before Google Benchmark sees it.
void TakeIterationsFlag(int& argc, char** argv) {
    const std::string flag = "--iterations=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind(flag, 0) == 0) {
            g_iterations = std::stoll(argument.substr(flag.size()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

void RegisterCases() {
    const std::pair<std::string, TickKind> ticks[] = {{"ActiveTick", TickKind::Active},
                                                      {"LoadTick", TickKind::Load}};
    for (const auto& [tick, kind] : ticks) {
        Register(tick + "_Floor", Floor, kind);
        Register(tick + "_FloorDirect", FloorDirect, kind);
        Register(tick + "_PluginAlone", Tick, kind, Answers::StandIns, HostWork::None);
        Register(tick + "_SimHost", Tick, kind, Answers::World, HostWork::None);
        Register(tick + "_SimHostChecking", Tick, kind, Answers::World, HostWork::Checking);
        Register(tick + "_SimHostRecording", Tick, kind, Answers::World, HostWork::Recording);
    }
    Register("LoadTick_FileCalls", LoadFileCalls);
    Register("HostFrameAlone", HostFrameAlone);
}

// The console's report, then each tick case's time as a multiple of its floors ("X_Floor" and
// "X_FloorDirect" for a case "X_..."), by the wall clock and by this process's CPU time: medians
// when the cases ran repeatedly. The CPU time leaves out the time the process waited for the
// processor, which the wall clock counts on a busy machine, but also what it had another process do
// (under Wine, the file operations of a LOAD). A case that could not set up its scene fails the
// run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            failed_ = failed_ || run.error_occurred;
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) continue;
            const std::string& name = run.run_name.function_name;
            names_[run.family_index] = name;  // in the order of registration
            times_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            repetitions_ = run.repetitions;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool heading = false;
        for (const auto& [index, name] : names_) {
            size_t cut = name.find('_');
            if (cut == std::string::npos) continue;
            std::string floor = name.substr(0, cut) + "_Floor";
            std::string direct = floor + "Direct";
            if (name == floor || !times_.count(floor)) continue;
            if (!heading) {
                std::printf("\nTime per tick as a multiple of its floors (%s):\n",
                            repetitions_ > 1 ? "medians" : "single runs");
                std::printf("  %-28s %16s  %16s\n", "", "X_Floor", "X_FloorDirect");
                std::printf("  %-28s %7s  %7s  %7s  %7s\n", "", "wall", "CPU", "wall", "CPU");
                heading = true;
            }
            std::printf("  %-28s %s", name.c_str(), Ratios(name, floor).c_str());
            if (name != direct) std::printf("  %s", Ratios(name, direct).c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    bool failed() const { return failed_; }

private:
    // The case's wall and CPU time as multiples of the other case's, blank when it did not run.
    std::string Ratios(const std::string& name, const std::string& base) {
        char text[32] = "";
        if (times_.count(base)) {
            std::snprintf(text, sizeof text, "%5.2f x  %5.2f x",
                          times_[name].wall / times_[base].wall,
                          times_[name].cpu / times_[base].cpu);
        }
        return text;
    }

    std::map<int64_t, std::string> names_;
    struct Times {
        double wall, cpu;
    };
    std::map<std::string, Times> times_;
    int64_t repetitions_ = 1;
    bool failed_ = false;
};

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    bench::TakeIterationsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The LOAD scenes' save file goes into a folder of the run's own.
    TempDir folder;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);

    bench::RegisterCases();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::current_path(previous);
    return reporter.failed() ? 1 : 0;
}
