#include "tools/sandbox/window/LayoutView.h"

#include <algorithm>
#include <cmath>

#include "editor/CameraNavigation.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/OrbitDistance.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Session.h"

namespace sandbox::window {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The layout fills at most this part of the field of view's half, so that it stands clear of
// the screen's edges.
constexpr float kFill = 0.8f;
// A pan aims at this many frames of the key held: fewer makes more steps, more makes each
// step's error larger.
constexpr float kFramesAPan = 25.0f;
constexpr int kMostPans = 12;
constexpr float kNearestZoom = 0.05f;
constexpr int kPictureWidth = 1280, kPictureHeight = 720;

std::array<Vec3, 8> CornersOf(const host::Prop& prop) {
    return BoxCorners(prop.position, prop.quaternion, LookOf(prop.model));
}

// The editor's camera rig in the world: its camera and the anchor it is attached to.
struct Rig {
    const host::Camera* camera = nullptr;
    const host::Prop* anchor = nullptr;
};
Rig RigOf(const host::World& world) {
    Rig rig;
    rig.camera = ActiveCamera(world);
    if (rig.camera) rig.anchor = world.FindProp(rig.camera->attachedTo);
    return rig;
}

std::optional<std::string> Play(Player& player, std::vector<Action> actions) {
    std::vector<Step> steps;
    for (Action& action : actions) steps.push_back({0, std::move(action)});
    if (std::optional<ScriptError> failure = player.Play(steps)) return failure->message;
    return std::nullopt;
}

KeyStep Key(KeyStep::Action action, int key) { return {action, key}; }

// Drives the editor's camera by its own controls and watches where the host has it.
class Pilot {
public:
    // Follows the editor's camera from the frames it plays on.
    Pilot(host::SimHost& host, Player& player)
        : host_(host),
          player_(player),
          watch_(player, [this](Player::FrameCalls calls) { distance_.Update(calls); }) {}

    std::optional<Vec3> Anchor() const {
        Rig rig = RigOf(host_.world);
        if (!rig.anchor) return std::nullopt;
        return rig.anchor->position;
    }
    float Distance() const { return distance_.Distance().value_or(editor::kStartDistance); }

    // The wheel, with the right button held, as far as takes the distance to `target`.
    std::optional<std::string> ZoomTo(float target) {
        // The editor's zoom is linear in the wheel's counts.
        constexpr int32_t kProbe = 1000;
        float perCount = editor::ZoomedDistance(0.0f, kProbe) / kProbe;
        auto counts = static_cast<int32_t>(std::lround((target - Distance()) / perCount));
        if (counts == 0) return std::nullopt;
        return Play(player_,
                    {Key(KeyStep::Action::Down, editor::keys::kRightButton), Wheel{counts},
                     Frames{1}, Key(KeyStep::Action::Up, editor::keys::kRightButton), Frames{1}});
    }

    // What one frame of the key held moves the anchor by.
    std::optional<Vec3> StepOf(int key, std::optional<std::string>& failure) {
        std::optional<Vec3> before = Anchor();
        failure = Play(player_,
                       {Key(KeyStep::Action::Down, key), Frames{1}, Key(KeyStep::Action::Up, key)});
        std::optional<Vec3> after = Anchor();
        if (failure || !before || !after) return std::nullopt;
        return *after - *before;
    }

    // Holds the two keys for their frames, together as long as both are held.
    std::optional<std::string> Hold(int first, int firstFrames, int second, int secondFrames) {
        if (firstFrames > secondFrames) {
            std::swap(first, second);
            std::swap(firstFrames, secondFrames);
        }
        std::vector<Action> steps;
        if (firstFrames > 0) steps.push_back(Key(KeyStep::Action::Down, first));
        if (secondFrames > 0) steps.push_back(Key(KeyStep::Action::Down, second));
        if (firstFrames > 0) {
            steps.push_back(Frames{firstFrames});
            steps.push_back(Key(KeyStep::Action::Up, first));
        }
        if (secondFrames > firstFrames) steps.push_back(Frames{secondFrames - firstFrames});
        if (secondFrames > 0) steps.push_back(Key(KeyStep::Action::Up, second));
        return Play(player_, std::move(steps));
    }

    // One pan toward `target`: the steps of D and W measured at a zoom where about
    // kFramesAPan frames cover the way, then the frames of each that add up to it.
    std::optional<std::string> PanToward(Vec3 target, float& stepLength) {
        std::optional<std::string> failure;
        if (stepLength <= 0.0f) {  // the first pan: a step at the zoom the editor has now
            std::optional<Vec3> step = StepOf(editor::keys::kD, failure);
            if (failure) return failure;
            if (!step) return "the editor's camera has no anchor";
            stepLength = std::hypot(step->x, step->y);
            if (stepLength <= 0.0f) return "D does not move the editor's camera";
        }
        Vec3 way = target - *Anchor();
        // A step grows with the distance: zoom to where kFramesAPan of them cover the way.
        float wanted = std::hypot(way.x, way.y) / kFramesAPan;
        if (failure = ZoomTo(std::max(kNearestZoom, Distance() * wanted / stepLength)); failure) {
            return failure;
        }
        std::optional<Vec3> right = StepOf(editor::keys::kD, failure);
        if (failure) return failure;
        std::optional<Vec3> ahead = StepOf(editor::keys::kW, failure);
        if (failure) return failure;
        if (!right || !ahead) return "the editor's camera has no anchor";
        stepLength = std::hypot(right->x, right->y);
        float det = right->x * ahead->y - right->y * ahead->x;
        if (std::fabs(det) < 1e-12f) return "W, A, S and D do not move the editor's camera";
        way = target - *Anchor();
        float sideways = (way.x * ahead->y - way.y * ahead->x) / det;
        float forward = (right->x * way.y - right->y * way.x) / det;
        return Hold(sideways >= 0 ? editor::keys::kD : editor::keys::kA,
                    static_cast<int>(std::lround(std::fabs(sideways))),
                    forward >= 0 ? editor::keys::kW : editor::keys::kS,
                    static_cast<int>(std::lround(std::fabs(forward))));
    }

private:
    host::SimHost& host_;
    Player& player_;
    OrbitDistanceTracker distance_;
    FrameWatch watch_;
};

}  // namespace

std::optional<Vec3> LayoutMiddle(const std::vector<const host::Prop*>& props, float z) {
    if (props.empty()) return std::nullopt;
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (const host::Prop* prop : props) {
        for (Vec3 corner : CornersOf(*prop)) {
            low[0] = std::min(low[0], corner.x);
            low[1] = std::min(low[1], corner.y);
            high[0] = std::max(high[0], corner.x);
            high[1] = std::max(high[1], corner.y);
        }
    }
    return Vec3{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, z};
}

float LayoutReach(const std::vector<const host::Prop*>& props, Vec3 point) {
    float reach = 0.0f;
    for (const host::Prop* prop : props) {
        for (Vec3 corner : CornersOf(*prop)) reach = std::max(reach, Length(corner - point));
    }
    return reach;
}

float ViewDistance(float reach) {
    editor::OrbitOffset unit = editor::OrbitOffsetFor(1.0f, editor::kStartPitch, editor::kStartYaw);
    float radiusPerDistance = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    float halfField = kFill * editor::kFieldOfView * 0.5f * kDegreesToRadians;
    return std::max(editor::kStartDistance, reach / std::sin(halfField) / radiusPerDistance);
}

std::optional<std::string> FlyOverLayout(host::SimHost& host, Player& player) {
    if (std::optional<std::string> failure = HandSession(host, player).Start()) return failure;
    Pilot pilot(host, player);  // from the switch-on, which builds the camera
    if (std::optional<std::string> failure =
            Play(player, {Key(KeyStep::Action::Tap, editor::keys::kF12), Frames{1}, WaitTexture{},
                          Click{editor::kRowLoad}, Frames{1}})) {
        return failure;
    }
    std::vector<const host::Prop*> props = host.world.PlacedProps();
    std::optional<Vec3> anchor = pilot.Anchor();
    if (!anchor) return "the editor built no camera";
    std::optional<Vec3> middle = LayoutMiddle(props, anchor->z);
    if (!middle) return std::nullopt;  // nothing loaded: the camera stays over the player
    float reach = LayoutReach(props, *middle);

    float stepLength = 0.0f;  // unknown until the first pan measures it
    for (int pan = 0; pan < kMostPans; ++pan) {
        Vec3 way = *middle - *pilot.Anchor();
        if (std::hypot(way.x, way.y) <= kViewAim) break;
        if (std::optional<std::string> failure = pilot.PanToward(*middle, stepLength)) {
            return failure;
        }
    }
    return pilot.ZoomTo(ViewDistance(reach));
}

void StandLayout(host::World& world, const std::vector<editor::PlacementRecord>& records,
                 const LayoutCamera& camera) {
    int32_t handle = 1;
    std::vector<const host::Prop*> props;
    for (const editor::PlacementRecord& record : records) {
        host::Prop prop;
        prop.handle = handle++;
        prop.model = editor::kModelCatalogue[record.placement.modelIndex];
        prop.createdWithFlag = true;
        prop.position = {record.transform.position[0], record.transform.position[1],
                         record.transform.position[2]};
        std::copy(std::begin(record.transform.rotation), std::end(record.transform.rotation),
                  prop.quaternion);
        prop.roomKey = record.placement.roomKey;
        props.push_back(&(world.props[prop.handle] = prop));
    }
    // The anchor stands where the editor's would: over the middle, at the player's height.
    Vec3 player = world.player.position;
    Vec3 at = camera.at.value_or(LayoutMiddle(props, player.z).value_or(player));
    host::Prop anchor;
    anchor.handle = handle++;
    anchor.position = at;
    anchor.visible = false;
    world.props[anchor.handle] = anchor;

    host::Camera eye;
    eye.handle = handle++;
    eye.pointedAt = anchor.handle;
    eye.fov = editor::kFieldOfView;
    eye.active = true;
    if (camera.from) {
        eye.position = *camera.from;
    } else {
        editor::OrbitOffset offset = editor::OrbitOffsetFor(ViewDistance(LayoutReach(props, at)),
                                                            editor::kStartPitch, editor::kStartYaw);
        eye.attachedTo = anchor.handle;
        eye.attachOffset = {offset.x, offset.y, offset.z};
    }
    world.cameras[eye.handle] = eye;
    world.scriptedCamerasActive = true;
}

std::optional<std::string> RenderLayoutPng(const host::World& world, const std::string& caption,
                                           std::vector<uint8_t>& png) {
    Canvas canvas(kPictureWidth, kPictureHeight);
    if (!canvas.works()) return std::string("cannot draw a picture: ") + SDL_GetError();
    Overlay overlay;
    overlay.status = {caption};
    canvas.Draw(world, overlay);
    return EncodePng(canvas.surface(), png);
}

}  // namespace sandbox::window
