// Placing props and removing them: SPAWN puts one of the selected model on the ground below the
// camera anchor, CLONE one at the edited prop's place with its rotation, DELETE removes the edited
// prop and steps back to the one before, CLEAR forgets every tracked prop.
#include <algorithm>
#include <cmath>

#include "bridge/Commands.h"
#include "editor/CustomThread.h"
#include "editor/EditingAngles.h"
#include "editor/HostCalls.h"

namespace {

int32_t PlayerRoomKey() {
    int32_t character = editor::PlayerCharacter(editor::PlayerIndex());
    int32_t roomKey = 0;
    cmd::GetKeyForCharInRoom(character, &roomKey);
    return roomKey;
}

}  // namespace

// The rotation of the editing angles into `pending`.
void CustomThread::QuaternionFromAngles() {
    editor::QuaternionFromAngles(angleX, angleY, angleZ, pending.rotation);
}

void CustomThread::SpawnIfRequested() {
    if (!spawnRequested) return;
    if (TableFull()) {
        // A refused clone must not turn the next accepted spawn into a clone.
        spawnRequested = false;
        cloneRequested = false;
        return;
    }
    int32_t roomKey = PlayerRoomKey();
    // The prop edited until now stays with this machine.
    if (cmd::DoesObjectExist(selected)) {
        InvokeNative("SET_NETWORK_ID_CAN_MIGRATE", editor::NetworkIdOf(selected), false);
    }
    TakeSpawnPosition();

    editor::CreatePlacedProp(editor::kModelCatalogue[modelIndex], pending.position, &selected);
    // Invincible at once, before a clone is moved; settling makes it so once more.
    InvokeNative("SET_OBJECT_INVINCIBLE", selected, true);
    if (cloneRequested) {
        editor::SetObjectCoordinates(selected, pending.position);
        cloneRequested = false;
    }
    QuaternionFromAngles();
    editor::PlaceInRoom(selected, roomKey, pending.rotation);

    editor::Placement placement = {modelIndex, roomKey};
    current.placement = placement;
    std::copy(pending.rotation, pending.rotation + 4, current.transform.rotation);
    AppendRow(selected, placement, pending);

    editor::SettlePlacedProp(selected);
    spawnRequested = false;
}

// A clone stands where the edited prop stands and keeps the editing angles; anything else is a
// fresh spawn on the ground below the anchor, at whole-unit x and y, unrotated.
void CustomThread::TakeSpawnPosition() {
    if (cloneRequested && cmd::DoesObjectExist(selected)) {
        editor::GetObjectCoordinates(selected, pending.position);
        return;
    }
    angleY = 0.0f;
    angleZ = 0.0f;
    angleX = 0.0f;
    float* position = pending.position;
    editor::GetObjectCoordinates(cameraAnchor, pending.position);
    // The probe writes straight into the height, which keeps the anchor's when nothing answers.
    cmd::GetGroundZFor3dCoord(position[0], position[1], position[2], &position[2]);
    position[0] = std::floor(position[0]);
    position[1] = std::floor(position[1]);
}

void CustomThread::DeleteSelected() {
    if (!cmd::DoesObjectExist(selected)) return;
    cmd::DeleteObject(&selected);
    if (lastIndex < 0) {
        // An untracked prop (the table was cleared under it) leaves the world and the selection;
        // there is no row to drop and none to step back to.
        selected = -1;
        return;
    }
    DropTopRow();
}

void CustomThread::ClearTable() { ForgetAllRows(); }
