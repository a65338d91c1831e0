// What one active editor tick costs in the simulated host, with the HUD drawn, beside the floor
// of the same number of bare hash-and-lookup calls: every native call hashes its name and looks
// its handler up anew, so that floor is what the bridge cannot save, and the ratio of the two is
// what the editor adds on top. The tick's side includes the simulated host's handlers, which
// check each call against its contract and decode its arguments; a host frame without the
// plug-in shows how little the rest of the frame costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/ActiveEditor.h"
#include "bridge/GameVersion101.h"

namespace {

// The editor switched on, and one of its ticks recorded: the natives a tick calls, in order.
class RecordedEditor : public ActiveEditor {
public:
    RecordedEditor() {
        host.natives.calls.clear();
        host.RunFrame();
        for (const host::NativeCallRecord& call : host.natives.calls) names.push_back(call.name);
        host.natives.calls.clear();
    }

    // Whether the recorded tick drew the cursor, the HUD's last item.
    bool HudDrawn() const { return std::count(names.begin(), names.end(), "DRAW_SPRITE") == 1; }

    std::vector<std::string> names;
};

void ReportNatives(benchmark::State& state, size_t natives) {
    state.counters["natives/tick"] = static_cast<double>(natives);
    // Time per native call: natives per iteration, inverted rate.
    state.counters["per_native"] = benchmark::Counter(
        static_cast<double>(natives),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One host frame: the editor's whole tick (plus the host's own sixteen threads, which do
// nothing). The host's call recorder is off, as in a game.
void ActiveTick(benchmark::State& state) {
    RecordedEditor editor;
    if (!editor.HudDrawn()) {
        state.SkipWithError("the editor did not draw its HUD");
        return;
    }
    editor.host.natives.recording = false;
    for (auto _ : state) editor.host.RunFrame();
    ReportNatives(state, editor.names.size());
}
BENCHMARK(ActiveTick);

// A host frame without the plug-in: the world's frame start and the host's own threads. What
// a tick adds over it is the editor's and its natives' handlers'.
void HostFrameAlone(benchmark::State& state) {
    host::SimHost host;
    host.echoDebugOutput = false;
    for (auto _ : state) host.RunFrame();
}
BENCHMARK(HostFrameAlone);

// The same with every call recorded and decoded, as the sandbox and the tests run it.
void ActiveTickRecorded(benchmark::State& state) {
    RecordedEditor editor;
    if (!editor.HudDrawn()) {
        state.SkipWithError("the editor did not draw its HUD");
        return;
    }
    for (auto _ : state) {
        editor.host.RunFrame();
        editor.host.natives.calls.clear();
    }
    ReportNatives(state, editor.names.size());
}
BENCHMARK(ActiveTickRecorded);

// The floor: one tick's natives by name, each hashed and looked up through the game interface
// as the bridge does it, and nothing called.
void HashAndLookupFloor(benchmark::State& state) {
    RecordedEditor editor;
    std::vector<const char*> names;
    for (const std::string& name : editor.names) names.push_back(name.c_str());
    for (auto _ : state) {
        for (const char* name : names) {
            NativeHandler handler =
                g_game->Script_GetNativeHandler(g_game->Script_HashString(name));
            benchmark::DoNotOptimize(handler);
        }
    }
    ReportNatives(state, names.size());
}
BENCHMARK(HashAndLookupFloor);

}  // namespace

BENCHMARK_MAIN();
