#include "bench/Scene.h"

#include <algorithm>
#include <fstream>

#include "bench/StandIns.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/SaveFormat.h"

namespace bench {

namespace {

// Frames the cursor's texture may take to stream in after the switch-on.
constexpr int kFramesToMenu = 30;

size_t Calls(const TickTrace& trace, const char* native) {
    return std::count(trace.natives.begin(), trace.natives.end(), native);
}

// Props of every model on the ground around the player, each turned a little.
void SeedSaveFile() {
    std::vector<uint8_t> bytes(Scene::kLoadRecords * editor::save::kRecordBytes);
    for (int i = 0; i < Scene::kLoadRecords; ++i) {
        // Models repeat in turn over a grid ten props wide with steps of 4 units: record 37 stands
        // at x = 100 + 4 * 7 = 128 and y = -60 + 4 * 3 = -48.
        editor::PlacementRecord record = {
            {i % editor::kModelCount, 0x2A17},
            {{100.0f + 4.0f * (i % 10), -60.0f + 4.0f * (i / 10), 11.0f},
             {0.0f, 0.0f, 0.38268343f, 0.9238795f}}};
        editor::save::EncodeRecord(record, &bytes[i * editor::save::kRecordBytes]);
    }
    std::ofstream file(editor::save::kFileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Where a trace parts from the expected one; empty when they are the same.
std::string Difference(const TickTrace& expected, const TickTrace& seen) {
    // The four-iterator form stops at the end of the shorter list, so both ends are tested below.
    // With A, B expected and A, B, C seen, the message reads "call 2 is C, not nothing".
    auto parted = std::mismatch(expected.natives.begin(), expected.natives.end(),
                                seen.natives.begin(), seen.natives.end());
    if (parted.first != expected.natives.end() || parted.second != seen.natives.end()) {
        auto name = [](auto at, auto end) { return at == end ? std::string("nothing") : *at; };
        return "call " + std::to_string(parted.first - expected.natives.begin()) + " is " +
               name(parted.second, seen.natives.end()) + ", not " +
               name(parted.first, expected.natives.end());
    }
    if (expected.keys != seen.keys) return "the keys are polled otherwise";
    return {};
}

}  // namespace

host::HostOptions Scene::HostOptions() {
    host::HostOptions options;
    options.occupiedSlots = 0;
    return options;
}

Scene::Scene(TickKind kind, Answers answers) : kind_(kind) {
    game_ = PluginGame::Start(HostOptions(), error_);
    if (!game_) return;
    if (!SwitchOnWithMenu()) {
        error_ = "the editor never drew its menu";
        return;
    }
    // What the switch-on made (the camera's anchor) stays; a load makes every later prop.
    lastSetUpProp_ = sim().world.props.empty() ? 0 : sim().world.props.rbegin()->first;
    if (kind == TickKind::Load) SeedSaveFile();

    trace_ = RecordTick();
    error_ = Check(trace_);
    if (!error_.empty()) return;
    if (answers == Answers::StandIns) {
        ServeStandIns(sim().natives);
        std::string parted = Difference(trace_, RecordTick());
        if (!parted.empty()) {
            error_ = "the tick with stand-ins is another: " + parted;
            return;
        }
    }
    if (!sim().natives.violations.empty()) {
        error_ = "a call broke its contract: " + sim().natives.violations.front();
        return;
    }
    // Comes last, since the recordings and the violations check are done by now; a caller wanting
    // more host work calls Serve again.
    Serve(HostWork::None);
}

bool Scene::SwitchOnWithMenu() {
    sim().input.cursorX = 0.5f;  // away from every row
    sim().input.cursorY = 0.5f;
    sim().input.TapKey(editor::keys::kF12);
    // The bound is inclusive: the frame that sees the key, then up to kFramesToMenu more.
    for (int frame = 0; frame <= kFramesToMenu; ++frame) {
        sim().RunFrame();
        const std::vector<host::DrawItem>& drawn = sim().world.drawList;
        if (std::any_of(drawn.begin(), drawn.end(), [](const host::DrawItem& item) {
                return item.kind == host::DrawItem::Kind::Sprite;
            })) {
            return true;
        }
    }
    return false;
}

TickTrace Scene::RecordTick() {
    host::NativeRegistry& natives = sim().natives;
    host::Input& input = sim().input;
    bool recording = natives.recording;
    natives.recording = true;
    natives.calls.clear();
    input.recordPolls = true;
    input.polls.clear();
    Play();

    // Names and polls are copied out before the host's lists are cleared.
    TickTrace trace;
    for (const host::NativeCallRecord& call : natives.calls) trace.natives.emplace_back(call.name);
    trace.keys = input.polls;
    natives.calls.clear();
    input.recordPolls = false;
    input.polls.clear();
    natives.recording = recording;
    return trace;
}

std::string Scene::Check(const TickTrace& trace) const {
    // A load plays two frames, the click and the tick that loads, and each must draw the cursor
    // once.
    size_t frames = kind_ == TickKind::Load ? 2 : 1;
    if (Calls(trace, "DRAW_SPRITE") != frames) return "a measured frame drew no cursor";
    size_t made = Calls(trace, "CREATE_OBJECT");
    if (kind_ == TickKind::Load && made != kLoadRecords) {
        return "the LOAD tick made " + std::to_string(made) + " props, not " +
               std::to_string(kLoadRecords);
    }
    return {};
}

void Scene::Serve(HostWork work) {
    // Recording implies checking: None sets neither flag, Checking only the second, Recording
    // both.
    sim().natives.recording = work == HostWork::Recording;
    sim().natives.checking = work != HostWork::None;
}

void Scene::Play() {
    if (kind_ == TickKind::Load) {
        host::World& world = sim().world;
        // Relies on handles being ordered: upper_bound keeps lastSetUpProp_ itself and drops the
        // handles above it, so the props of earlier loads don't pile up from one play to the next.
        world.props.erase(world.props.upper_bound(lastSetUpProp_), world.props.end());
        world.sounds.clear();  // the last click's
        editor::hud::ScreenPoint load = editor::hud::AimAtRow(editor::kRowLoad);
        sim().input.cursorX = load.x;
        sim().input.cursorY = load.y;
        sim().input.TapKey(editor::keys::kLeftButton);
        sim().RunFrame();
    }
    // The whole of an active tick, or the second frame of a load.
    sim().RunFrame();
}

void Scene::Tick() {
    Play();
    // Without this the call list would grow with every iteration.
    if (sim().natives.recording) sim().natives.ClearCalls();
}

}  // namespace bench
