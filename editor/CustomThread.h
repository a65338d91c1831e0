/*
 * Runs the prop editor as a fixed sequence of phases per tick, which pass their results on through
 * the fields declared here. A menu click either takes effect while the HUD is drawn or raises a
 * request flag. The spawn phase follows the HUD in the same tick, but the save and load phases
 * precede it, so those requests wait for the next active tick. Mouse drags then edit the selected
 * prop and the table's top row together.
 */
#pragma once
// The object editor: one script thread whose tick is the whole editor.
#include <cstdint>
#include <vector>

#include "bridge/NativeThread.h"
#include "editor/ObjectTable.h"

class CustomThread final : public NativeThread {
public:
    CustomThread();
    ~CustomThread();

    void* DeletingDestructor(uint32_t flags) override;
    void Tick() override;

    int32_t camera = 0;
    int32_t cameraAnchor = 0;
    editor::PlacementRecord current = {};
    // Row i of placements, transforms and handles describes one prop, so the three must change
    // together; lastIndex is the top row, -1 when empty.
    editor::Placement placements[editor::kTableRows] = {};
    editor::Transform transforms[editor::kTableRows] = {};
    editor::Transform pending = {};
    bool active = false;
    float angleZ = 0.0f;
    float angleY = 0.0f;
    float angleX = 0.0f;
    int32_t lastIndex = -1;
    int32_t handles[editor::kTableRows] = {};
    int32_t modelIndex = 0;
    int32_t selected = -1;
    int32_t cursorTexture = 0;
    float orbitPitch = 45.0f;
    float orbitYaw = 0.0f;
    float orbitDistance = 40.0f;
    // A snap step sets 10 and the same call lowers it to 9, so a steady drag steps once every ten
    // rotating ticks.
    int32_t snapCooldown = 0;
    bool saveRequested = false;
    bool loadRequested = false;
    // Set by a left press anywhere on screen, not only over a row; HandleMouse starts no drag
    // while it is true.
    bool clicked = false;
    bool moveMode = true;
    bool lockX = false;
    bool lockY = false;
    bool lockZ = false;
    bool snap = true;
    bool spawnRequested = false;
    bool cloneRequested = false;
    bool saveFailed = false;  // the last SAVE failed: the HUD says so until one works
    std::vector<const char*> menuLabels;

private:
    // The phases of one tick, in their order.
    bool GameIsRanked();
    void PollActivationKey();
    void SetMenuLabels();
    void SaveIfRequested();
    void LoadIfRequested();
    void DrawHudIfVisible();
    void PanCamera();
    void SpawnIfRequested();
    void HandleMouse();
    void UpdateMode();

    // Activation and camera rig.
    void SwitchOn(int32_t playerIndex, int32_t character);
    void SwitchOff(int32_t playerIndex);

    // Menu, cursor and HUD.
    void DrawHud();
    void DrawCounter();
    void DrawSaveNotice();
    void DrawMenuRow(int row, float centreY, float cursorX, float cursorY);
    void ApplyRowClick(int row);

    // Camera navigation.
    void OrbitCamera();
    void SendOrbitOffset();

    // Object table.
    bool TableFull() const;
    void AppendRow(int32_t handle, const editor::Placement& placement,
                   const editor::Transform& transform);
    void DropTopRow();
    void ForgetAllRows();
    void SetTopPosition(const float (&position)[3]);
    void SetTopRotation(const float (&rotation)[4]);

    // Spawning, cloning, deleting and clearing.
    void QuaternionFromAngles();
    void TakeSpawnPosition();
    void DeleteSelected();
    void ClearTable();

    // Manipulation.
    void Manipulate();
    // Takes mouse counts divided by 500 and moves four units per 1.0: at heading 0, 125 counts
    // right add 1 to x.
    void MoveSelected(float mx, float my);
    void RotateSelected(int32_t dx, int32_t dy, float mx, float my);
    void StepSnapAngles(int32_t dx, int32_t dy);

    // Save file.
    void CreateLoadedProp(const editor::PlacementRecord& record);
};
