#include "tools/sandbox/window/LayoutView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "editor/CameraNavigation.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "tools/sandbox/window/Looks.h"
#include "tools/sandbox/window/OrbitDistance.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Session.h"

namespace sandbox::window {

namespace {

// A pan aims at this many frames of the key held: fewer makes more steps, more makes each
// step's error larger.
constexpr float kFramesAPan = 25.0f;
constexpr int kMostPans = 12;
constexpr float kNearestZoom = 0.05f;
// The most frames one pan holds a key for: kFramesAPan is its aim, and more means the measured
// steps were off; the next pan starts again from where this one ended.
constexpr int kMostFramesAPan = 40 * static_cast<int>(kFramesAPan);
constexpr int kPictureWidth = 1280, kPictureHeight = 720;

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

// How far apart floats lie on the ground around `point`: far from the origin the anchor can
// stand no nearer to the middle than that, nor move by less.
float FloatSpacing(Vec3 point) {
    float most = std::max(std::fabs(point.x), std::fabs(point.y));
    return std::nextafter(most, INFINITY) - most;
}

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
        double wanted = std::round((double{target} - Distance()) / perCount);
        auto counts = static_cast<int32_t>(std::clamp<double>(
            wanted, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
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
        float spacing = FloatSpacing(target);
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
        // A step shorter than a few floats' spacing there would not move the anchor at all.
        float wanted = std::max(std::hypot(way.x, way.y) / kFramesAPan, 4.0f * spacing);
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
        auto frames = [](float steps) {
            return static_cast<int>(
                std::lround(std::min<float>(std::fabs(steps), kMostFramesAPan)));
        };
        return Hold(sideways >= 0 ? editor::keys::kD : editor::keys::kA, frames(sideways),
                    forward >= 0 ? editor::keys::kW : editor::keys::kS, frames(forward));
    }

private:
    host::SimHost& host_;
    Player& player_;
    OrbitDistanceTracker distance_;
    FrameWatch watch_;
};

}  // namespace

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
    double way = std::hypot(double{middle->x} - anchor->x, double{middle->y} - anchor->y);
    if (!(way <= kFarthestFlight && ViewDistance(reach) <= kFarthestFlight)) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "the editor's camera cannot be flown over this layout: its middle lies "
                      "%.3g units away and a view of all of it stands %.3g units back, but a turn "
                      "of the wheel takes the camera %.3g units out at most",
                      way, double{ViewDistance(reach)}, double{kFarthestFlight});
        return std::string(text);
    }

    float stepLength = 0.0f;  // unknown until the first pan measures it
    for (int pan = 0; pan < kMostPans; ++pan) {
        Vec3 way = *middle - *pilot.Anchor();
        if (std::hypot(way.x, way.y) <= std::max(kViewAim, 16.0f * FloatSpacing(*middle))) break;
        if (std::optional<std::string> failure = pilot.PanToward(*middle, stepLength)) {
            return failure;
        }
    }
    // Out as far as it must be to see all of it from where the anchor came to stand: far from
    // the origin, the floats' spacing there away from the middle.
    return pilot.ZoomTo(ViewDistance(LayoutReach(props, *pilot.Anchor())));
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
