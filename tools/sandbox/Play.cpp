#include "tools/sandbox/Play.h"

#include <thread>

#include "bridge/HostAddresses.h"
#include "editor/KeyCodes.h"
#include "editor/Menu.h"

namespace sandbox {

namespace {

// Reads of the state cell after a store by which the watcher's pass for it is surely over, so
// that no frame runs while it may still be attaching: the first read may still see the old value
// (the store can become visible a moment late), the next poll sees the new one, the pass reads the
// state once more for the editor thread, and the read after that is the next poll, which the
// watcher makes only after the pass and a sleep.
constexpr uint64_t kPassReads = 4;

template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// Spelled out: not every compiler deduces an aggregate's template arguments by itself yet.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

std::optional<ScriptError> Player::Play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (std::optional<std::string> failure = Run(step.action)) {
            return ScriptError{step.line, std::move(*failure)};
        }
    }
    return std::nullopt;
}

void Player::Frame() {
    host_.RunFrame();
    if (afterFrame) afterFrame();
}

bool Player::EditorThreadAttached() const {
    for (int slot = 0; slot < host_.SlotCount(); ++slot) {
        if (host_.SlotThread(slot) != &host_.OwnThread(slot)) return true;
    }
    return false;
}

// The watcher is a real thread: wait for it on a condition, never for a fixed time.
template <typename Condition>
bool Player::WaitFor(Condition condition) const {
    auto deadline = std::chrono::steady_clock::now() + watcherTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::optional<std::string> Player::Run(const Action& action) {
    using Failure = std::optional<std::string>;
    return std::visit(
        Overloaded{
            [&](const SetState& step) -> Failure {
                host_.SetState(step.value);
                uint64_t reads = host_.Accesses(host101::kState);
                if (WaitFor(
                        [&] { return host_.Accesses(host101::kState) >= reads + kPassReads; })) {
                    return std::nullopt;
                }
                return "state: the watcher did not read the new state (is the plug-in loaded?)";
            },
            [&](const WaitAttached&) -> Failure {
                if (WaitFor([&] { return EditorThreadAttached(); })) return std::nullopt;
                return "wait attached: the editor thread was not attached (the watcher attaches "
                       "it when the state changes to 0 or 1)";
            },
            [&](const WaitTexture&) -> Failure {
                for (int frames = 0; !host_.world.textureLoaded; ++frames) {
                    if (frames == textureFrameLimit) {
                        return "wait texture: the cursor texture was not loaded after " +
                               std::to_string(frames) + " frames (is the editor switched on?)";
                    }
                    Frame();
                }
                return std::nullopt;
            },
            [&](const KeyStep& step) -> Failure {
                switch (step.action) {
                    case KeyStep::Action::Down: host_.input.SetKey(step.virtualKey, true); break;
                    case KeyStep::Action::Up: host_.input.SetKey(step.virtualKey, false); break;
                    case KeyStep::Action::Tap: host_.input.TapKey(step.virtualKey); break;
                }
                return std::nullopt;
            },
            [&](const Cursor& step) -> Failure {
                host_.input.cursorX = step.x;
                host_.input.cursorY = step.y;
                return std::nullopt;
            },
            [&](const Mouse& step) -> Failure {
                host_.input.mouseDx = step.dx;
                host_.input.mouseDy = step.dy;
                return std::nullopt;
            },
            [&](const Wheel& step) -> Failure {
                host_.input.wheel = step.amount;
                return std::nullopt;
            },
            [&](const Frames& step) -> Failure {
                for (int i = 0; i < step.count; ++i) Frame();
                return std::nullopt;
            },
            [&](const Drag& step) -> Failure {
                for (int i = 0; i < step.frames; ++i) {
                    host_.input.mouseDx = step.dx;
                    host_.input.mouseDy = step.dy;
                    Frame();
                }
                return std::nullopt;
            },
            [&](const Click& step) -> Failure {
                editor::hud::ScreenPoint mouse = editor::hud::AimAtRow(step.row);
                host_.input.cursorX = mouse.x;
                host_.input.cursorY = mouse.y;
                host_.input.TapKey(editor::keys::kLeftButton);
                Frame();
                return std::nullopt;
            },
            [&](const Lack& step) -> Failure {
                if (!host_.natives.Has(step.native.c_str())) {
                    return "lack: the host has no native '" + step.native + "' to take away";
                }
                host_.natives.Remove(step.native.c_str());
                return std::nullopt;
            },
            [&](const Ranked& step) -> Failure {
                host_.world.ranked = step.on;
                return std::nullopt;
            },
        },
        action);
}

}  // namespace sandbox
