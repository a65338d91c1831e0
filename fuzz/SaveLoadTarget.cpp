// Any bytes as "ObjectSave.bin", read by the editor's real LOAD: a LOAD click in the simulated
// host, carried out at the next active tick.
//
// After every input: the object table holds at most 100 rows (`lastIndex` in -1..99); each row
// names a catalogue model and holds finite numbers; the rows are, bit for bit and in file
// order, the records that the one rule for LOAD takes (editor::save::JudgeFile), and they are a
// subsequence of the file's whole records; each row's prop exists in the world with the row's
// model, room, position and rotation, set up as a placed prop; no other prop was created; every
// native call kept its contract. And a picture of what LOAD built is drawn whole, however far
// apart, far out or turned the props are (no crash, no hang, no arithmetic the sanitizers call
// undefined): by the count of records, the sandbox window's frame of the editor's world, `layout
// render`'s view of the rows, or a view from the first row's prop to the last's.
//
// The file lies in a folder of the process's own under /tmp, the current directory while the
// editor ticks; the editor reads it as it would in the game.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/NativeThread.h"
#include "editor/CustomThread.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/SaveFormat.h"
#include "fuzz/Check.h"
#include "host/SimHost.h"
#include "tools/sandbox/window/LayoutView.h"
#include "tools/sandbox/window/Pictures.h"

namespace {

using fuzz::Require;
namespace save = editor::save;

bool SameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// The editor thread attached to a simulated host and switched on with its menu drawn, in a
// folder of its own. It lives as long as the process.
class Editor {
public:
    Editor() {
        char folder[] = "/tmp/tessal-fuzz-save-XXXXXX";
        Require(mkdtemp(folder) != nullptr, "no folder of its own");
        folder_ = folder;
        std::atexit([] { Session().RemoveFolder(); });
        home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Require(home_ >= 0, "cannot note the current directory");

        host.echoDebugOutput = false;
        host.natives.recording = false;  // only the contract checks; no record of every call
        g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
        host.SetState(1);
        Attach(thread);
        Require(thread.IsAttached(), "the editor thread was not attached");
        host.input.TapKey(editor::keys::kF12);
        host.RunFrame();
        while (!host.world.textureLoaded) host.RunFrame();
        host.RunFrame();
        Require(thread.active, "the editor did not switch on");
    }

    static Editor& Session() {
        static Editor* session = new Editor;  // never torn down: the process ends with it
        return *session;
    }

    std::string SaveFilePath() const { return folder_ + "/" + save::kFileName; }

    // A left click on LOAD, seen by the menu in one tick and carried out in the next, with the
    // folder as the current directory (the fuzzer's own paths may be relative to the other).
    void ClickLoad() {
        Require(chdir(folder_.c_str()) == 0, "cannot enter the folder");
        editor::hud::ScreenPoint aim = editor::hud::AimAtRow(editor::kRowLoad);
        host.input.cursorX = aim.x;
        host.input.cursorY = aim.y;
        host.input.TapKey(editor::keys::kLeftButton);
        host.RunFrame();
        host.input.cursorX = 0.3f;  // off the menu again
        host.input.cursorY = 0.6f;
        host.RunFrame();
        Require(fchdir(home_) == 0, "cannot leave the folder");
    }

    // Takes every prop but the camera's anchor out of the world again and forgets the sounds
    // played, so that each input starts in the same world (and frees what it allocated, or the
    // fuzzer suspects a leak).
    void ResetWorld() {
        for (auto it = host.world.props.begin(); it != host.world.props.end();) {
            it = it->first == thread.cameraAnchor ? std::next(it) : host.world.props.erase(it);
        }
        host.world.sounds.clear();
    }

    host::SimHost host;
    CustomThread thread;

private:
    void RemoveFolder() {
        std::remove(SaveFilePath().c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_;
    int home_ = -1;
};

void WriteSaveFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr, "cannot write the save file");
    Require(size == 0 || std::fwrite(data, 1, size, file) == size, "short write of the save file");
    Require(std::fclose(file) == 0, "cannot close the save file");
}

// The rows hold the records in `file`'s order, each one whole record of it, bit for bit.
bool RowsAreASubsequenceOfTheFile(const CustomThread& thread, const uint8_t* data, size_t size) {
    size_t next = 0;
    for (int row = 0; row <= thread.lastIndex; ++row) {
        uint8_t encoded[save::kRecordBytes];
        save::EncodeRecord({thread.placements[row], thread.transforms[row]}, encoded);
        while (next + save::kRecordBytes <= size &&
               !SameBits(encoded, data + next, save::kRecordBytes)) {
            next += save::kRecordBytes;
        }
        if (next + save::kRecordBytes > size) return false;
        next += save::kRecordBytes;
    }
    return true;
}

void CheckRow(Editor& session, int row, const editor::PlacementRecord& expected, int32_t newest) {
    const CustomThread& thread = session.thread;
    const editor::Placement& placement = thread.placements[row];
    const editor::Transform& transform = thread.transforms[row];
    Require(placement.modelIndex >= 0 && placement.modelIndex < editor::kModelCount,
            "row %d names model %d, outside the catalogue", row, placement.modelIndex);
    for (float value : transform.position) {
        Require(std::isfinite(value), "row %d holds a position that is no finite number", row);
    }
    for (float value : transform.rotation) {
        Require(std::isfinite(value), "row %d holds a rotation that is no finite number", row);
    }
    Require(SameBits(&placement, &expected.placement, sizeof placement) &&
                SameBits(&transform, &expected.transform, sizeof transform),
            "row %d is not the %d-th usable record of the file", row, row + 1);

    int32_t handle = thread.handles[row];
    Require(handle > newest, "row %d names prop %d, which this LOAD did not create", row, handle);
    const host::Prop* prop = session.host.world.FindProp(handle);
    Require(prop != nullptr, "row %d names prop %d, which is not in the world", row, handle);
    Require(prop->model == editor::kModelCatalogue[placement.modelIndex],
            "row %d's prop has model 0x%x, not the catalogue's for index %d", row, prop->model,
            placement.modelIndex);
    Require(prop->roomKey == placement.roomKey, "row %d's prop is in room %d, not %d", row,
            prop->roomKey, placement.roomKey);
    Require(prop->position.x == transform.position[0] &&
                prop->position.y == transform.position[1] &&
                prop->position.z == transform.position[2],
            "row %d's prop stands elsewhere than its record says", row);
    for (int i = 0; i < 4; ++i) {
        Require(prop->quaternion[i] == transform.rotation[i],
                "row %d's prop is turned otherwise than its record says", row);
    }
    Require(prop->health == editor::kPropHealth && prop->invincible && prop->frozen &&
                !prop->dynamic && prop->existsOnAllMachines && !prop->canMigrate,
            "row %d's prop is not set up as a placed prop", row);
}

// A small canvas without a font: the texts cost the most and take no numbers of the save.
sandbox::window::Canvas& Pictures() {
    static auto* canvas = new sandbox::window::Canvas(320, 180, nullptr);
    Require(canvas->works(), "no canvas to draw on");
    return *canvas;
}

void DrawLayout(const std::vector<editor::PlacementRecord>& rows,
                const sandbox::window::LayoutCamera& camera) {
    host::Input input;
    host::World world(input);
    // A view the command refuses (it would stand at no finite place) is drawn all the same.
    sandbox::window::StandLayout(world, rows, camera);
    Pictures().Draw(world, {});
}

// One picture an input, chosen by the count of whole records in it, so that each input always
// draws the same: a picture costs about as much as all of LOAD and its checks.
void DrawPicture(const host::World& editorsWorld, const std::vector<editor::PlacementRecord>& rows,
                 size_t size) {
    auto place = [](const editor::PlacementRecord& row) {
        const float* p = row.transform.position;
        return sandbox::window::Vec3{p[0], p[1], p[2]};
    };
    switch (size / save::kRecordBytes % 3) {
        case 0: Pictures().Draw(editorsWorld, {}); break;
        case 1: DrawLayout(rows, {}); break;
        default:
            if (!rows.empty()) DrawLayout(rows, {place(rows.front()), place(rows.back())});
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Editor& session = Editor::Session();
    CustomThread& thread = session.thread;
    host::World& world = session.host.world;

    WriteSaveFile(session.SaveFilePath(), data, size);
    int32_t selectedBefore = thread.selected;
    int32_t newest = world.props.empty() ? 0 : world.props.rbegin()->first;
    for (const auto& camera : world.cameras) newest = std::max(newest, camera.first);
    size_t propsBefore = world.props.size();

    session.ClickLoad();

    Require(!thread.loadRequested, "the LOAD request is still pending");
    Require(thread.lastIndex >= -1 && thread.lastIndex < editor::kTableRows,
            "lastIndex is %d, outside -1..99", thread.lastIndex);
    int rows = thread.lastIndex + 1;
    Require(static_cast<size_t>(rows) <= size / save::kRecordBytes,
            "%d rows from a file of %zu whole records", rows, size / save::kRecordBytes);

    std::vector<editor::PlacementRecord> usable;
    for (const save::JudgedRecord& judged : save::JudgeFile(data, size)) {
        if (judged.verdict == save::Verdict::Taken) usable.push_back(judged.record);
    }
    Require(usable.size() <= static_cast<size_t>(editor::kTableRows),
            "the rule for LOAD takes %zu records", usable.size());
    Require(static_cast<size_t>(rows) == usable.size(), "%d rows from %zu usable records", rows,
            usable.size());
    Require(RowsAreASubsequenceOfTheFile(thread, data, size),
            "the rows are not the file's records in the file's order");
    for (int row = 0; row < rows; ++row) CheckRow(session, row, usable[row], newest);

    Require(world.props.size() == propsBefore + static_cast<size_t>(rows),
            "%zu props created for %d rows", world.props.size() - propsBefore, rows);
    Require(thread.selected == (rows > 0 ? thread.handles[rows - 1] : selectedBefore),
            "the selected prop is %d, not the last one loaded", thread.selected);
    Require(
        session.host.natives.violations.empty(), "a native call broke its contract: %s",
        session.host.natives.violations.empty() ? "" : session.host.natives.violations[0].c_str());
    DrawPicture(world, usable, size);
    session.ResetWorld();
    return 0;
}
