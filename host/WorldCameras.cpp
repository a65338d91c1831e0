// Scripted cameras: creation, placement, attachment and aim, and the rotation they report.
#include "host/World.h"

namespace host {

namespace {

// Registers a native that acts on the camera named by its first word; a handle that names no
// camera leaves everything as it was.
template <typename Body>
void OnCamera(NativeRegistry& natives, World& world, const char* name, const char* signature,
              Body body) {
    natives.Add(name, signature, [&world, body](NativeArgs& args) {
        if (Camera* camera = world.FindCamera(args.Int(0))) body(*camera, args);
    });
}

}  // namespace

void World::RegisterCameraNatives(NativeRegistry& natives) {
    natives.Add("CREATE_CAM", "iI", [this](NativeArgs& args) {
        Camera camera;
        camera.handle = NewHandle();
        camera.type = args.Int(0);
        cameras[camera.handle] = camera;
        args.WriteInt(1, camera.handle);
    });
    natives.Add("DESTROY_CAM", "i", [this](NativeArgs& args) { cameras.erase(args.Int(0)); });
    natives.Add("ACTIVATE_SCRIPTED_CAMS", "ii",
                [this](NativeArgs& args) { scriptedCamerasActive = args.Int(0) != 0; });

    OnCamera(natives, *this, "SET_CAM_POS", "ifff", [](Camera& camera, NativeArgs& args) {
        camera.position = {args.Float(1), args.Float(2), args.Float(3)};
    });
    OnCamera(natives, *this, "SET_CAM_ATTACH_OFFSET", "ifff", [](Camera& camera, NativeArgs& args) {
        camera.attachOffset = {args.Float(1), args.Float(2), args.Float(3)};
    });
    // Attaching and aiming need a live prop; a dead handle leaves the camera as it was.
    OnCamera(natives, *this, "ATTACH_CAM_TO_OBJECT", "ii",
             [this](Camera& camera, NativeArgs& args) {
                 if (FindProp(args.Int(1))) camera.attachedTo = args.Int(1);
             });
    OnCamera(natives, *this, "POINT_CAM_AT_OBJECT", "ii", [this](Camera& camera, NativeArgs& args) {
        if (FindProp(args.Int(1))) camera.pointedAt = args.Int(1);
    });
    OnCamera(natives, *this, "SET_CAM_FOV", "if",
             [](Camera& camera, NativeArgs& args) { camera.fov = args.Float(1); });
    OnCamera(natives, *this, "SET_CAM_ACTIVE", "ib",
             [](Camera& camera, NativeArgs& args) { camera.active = args.Bool(1); });
    OnCamera(natives, *this, "SET_CAM_PROPAGATE", "ib",
             [](Camera& camera, NativeArgs& args) { camera.propagate = args.Bool(1); });
    OnCamera(natives, *this, "GET_CAM_ROT", "iFFF", [this](Camera& camera, NativeArgs& args) {
        Vec3 rotation = CameraRotation(camera);
        args.WriteFloat(1, rotation.x);
        args.WriteFloat(2, rotation.y);
        args.WriteFloat(3, rotation.z);
    });
}

}  // namespace host
