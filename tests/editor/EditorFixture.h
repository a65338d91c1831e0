#pragma once
// The editor thread attached to a simulated host, ticked one host frame at a time, with the log
// captured and the host's record of native calls at hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/GameVersion101.h"
#include "bridge/HostAddresses.h"
#include "bridge/IGame.h"
#include "bridge/Log.h"
#include "bridge/NativeThread.h"
#include "editor/CustomThread.h"
#include "host/SimHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHost.h"

namespace editor_test {

// Virtual keys, as the host's keyboard knows them.
inline constexpr int kVkLeftButton = 0x01;
inline constexpr int kVkRightButton = 0x02;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkA = 0x41;
inline constexpr int kVkD = 0x44;
inline constexpr int kVkS = 0x53;
inline constexpr int kVkW = 0x57;
inline constexpr int kVkF12 = 0x7B;

// Menu rows, top to bottom.
enum Row { kX, kY, kZ, kSnap, kMove, kSpawn, kClone, kObject, kDelete, kLoad, kSave, kClear };

// Where a row's centre lies on screen.
inline float RowCentreY(int row) {
    float y = 0.025f;
    for (int i = 0; i < row; ++i) y += 0.05f;
    return y;
}

inline int32_t IntArg(const host::NativeCallRecord& call, int index) {
    return native_word::ToInt(call.args.at(index).word);
}
inline float FloatArg(const host::NativeCallRecord& call, int index) {
    return native_word::ToFloat(call.args.at(index).word);
}
inline bool BoolArg(const host::NativeCallRecord& call, int index) {
    return native_word::ToBool(call.args.at(index).word);
}
inline const std::string& TextArg(const host::NativeCallRecord& call, int index) {
    return call.args.at(index).text;
}

class EditorFixture : public testing::Test {
protected:
    EditorFixture() {
        g_hostBaseDelta = host.moduleBase() - host101::kPreferredBase;
        g_game = &g_gameVersion101;
        host.echoDebugOutput = false;
        host.SetState(1);
        Attach(editor);
        log.lines.clear();  // the bridge's attachment lines are not the editor's
    }
    ~EditorFixture() override {
        if (editor.IsAttached()) Detach(editor);
        g_game = nullptr;
    }
    // Every call kept to its contract, and the editor logged nothing a test did not take.
    void TearDown() override {
        EXPECT_THAT(host.natives.violations, testing::IsEmpty());
        EXPECT_THAT(log.lines, testing::IsEmpty());
    }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) host.RunFrame();
    }

    void SwitchOn() {
        host.input.TapKey(kVkF12);
        Tick();
    }
    // On, with the cursor's texture streamed in so the menu is drawn and takes clicks.
    void SwitchOnWithMenu() {
        SwitchOn();
        while (!host.world.textureLoaded) Tick();
        Tick();
    }

    // Puts the cursor point (mouse position plus its shift) at the given screen point.
    void PointAt(float x, float y) {
        host.input.cursorX = x - 0.010625f;
        host.input.cursorY = y - 0.01275f;
    }
    void PointAtRow(int row) { PointAt(0.95f, RowCentreY(row)); }
    // A left click on the row, seen by the menu in one tick.
    void ClickRow(int row) {
        PointAtRow(row);
        host.input.TapKey(kVkLeftButton);
        Tick();
        PointAt(0.3f, 0.6f);  // off the menu again
    }
    // Presses the left button away from the menu; the menu takes the press in this tick, so
    // the drag starts with the next one.
    void PressLeftButton() {
        PointAt(0.3f, 0.6f);
        host.input.SetKey(kVkLeftButton, true);
        Tick();
    }
    // One tick of mouse motion with the left button held.
    void Drag(int32_t dx, int32_t dy) {
        host.input.mouseDx = dx;
        host.input.mouseDy = dy;
        Tick();
    }
    int32_t Spawn() {
        ClickRow(kSpawn);
        return editor.selected;
    }

    // Native calls from here on.
    size_t Mark() const { return host.natives.calls.size(); }
    std::vector<host::NativeCallRecord> CallsSince(size_t mark) const {
        const auto& calls = host.natives.calls;
        return {calls.begin() + static_cast<std::ptrdiff_t>(mark), calls.end()};
    }
    std::vector<std::string> NamesSince(size_t mark) const {
        std::vector<std::string> names;
        for (const auto& call : CallsSince(mark)) names.emplace_back(call.name);
        return names;
    }
    std::vector<host::NativeCallRecord> CallsNamed(const char* name, size_t mark = 0) const {
        std::vector<host::NativeCallRecord> found;
        for (const auto& call : CallsSince(mark)) {
            if (call.name == name) found.push_back(call);
        }
        return found;
    }

    host::Prop& PropOf(int32_t handle) {
        host::Prop* prop = host.world.FindProp(handle);
        EXPECT_NE(prop, nullptr) << "no prop " << handle;
        static host::Prop missing;
        return prop ? *prop : missing;
    }
    host::Prop& Anchor() { return PropOf(editor.cameraAnchor); }
    host::Camera& EditorCamera() {
        host::Camera* camera = host.world.FindCamera(editor.camera);
        EXPECT_NE(camera, nullptr);
        static host::Camera missing;
        return camera ? *camera : missing;
    }

    // Turns the editor's camera so that the host reports this heading (degrees, counter-clockwise
    // from +Y): the camera stands behind and above the anchor, looking along the heading.
    void FaceHeading(double degrees) {
        double radians = degrees / 57.29577951308232;
        EditorCamera().attachOffset = {static_cast<float>(5.0 * std::sin(radians)),
                                       static_cast<float>(-5.0 * std::cos(radians)), 3.0f};
    }

    TestHost testHost;
    host::SimHost& host = testHost.sim();
    LogCapture log;
    CustomThread editor;
};

}  // namespace editor_test
