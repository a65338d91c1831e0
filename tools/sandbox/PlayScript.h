#pragma once
// A play script: plain text, one step a line, played against the simulated host frame by frame.
// The format is described in docs/play-scripts.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/ObjectTable.h"
#include "tools/sandbox/Expectations.h"

namespace sandbox {

// The host state value the watcher polls; the step waits until the watcher has acted on it.
struct SetState {
    int32_t value;
    bool operator==(const SetState&) const = default;
};
// Until the watcher has put the editor thread into the host's thread table.
struct WaitAttached {
    bool operator==(const WaitAttached&) const = default;
};
// Frames run until the host has streamed the cursor's texture dictionary in.
struct WaitTexture {
    bool operator==(const WaitTexture&) const = default;
};
struct KeyStep {
    enum class Action { Down, Up, Tap };
    Action action;
    int virtualKey;
    bool operator==(const KeyStep&) const = default;
};
// The cursor position in normalised screen units.
struct Cursor {
    float x, y;
    bool operator==(const Cursor&) const = default;
};
// Mouse motion of the next frame only: the host forgets it after one frame.
struct Mouse {
    int32_t dx, dy;
    bool operator==(const Mouse&) const = default;
};
// Wheel motion of the next frame only.
struct Wheel {
    int32_t amount;
    bool operator==(const Wheel&) const = default;
};
struct Frames {
    int count;
    bool operator==(const Frames&) const = default;
};
// `frames` frames with the mouse moving dx, dy in each of them.
struct Drag {
    int32_t dx, dy;
    int frames;
    bool operator==(const Drag&) const = default;
};
// The cursor onto a menu row, a left-button tap, one frame; `times` times over.
struct Click {
    int row;
    int times = 1;
    bool operator==(const Click&) const = default;
};
// The host has no handler for this native from now on.
struct Lack {
    std::string native;
    bool operator==(const Lack&) const = default;
};
// Whether the host reports a ranked network game.
struct Ranked {
    bool on;
    bool operator==(const Ranked&) const = default;
};
// The host kills the editor thread through its class pointer, as it kills threads of its own.
struct Kill {
    bool operator==(const Kill&) const = default;
};
// The host rebuilds its thread table with fresh threads of its own; the editor thread is no
// longer in it until the watcher puts it in again.
struct Rebuild {
    bool operator==(const Rebuild&) const = default;
};
// What "ObjectSave.bin" in the host's current directory is from now on: gone, a folder, an
// empty file, or the file with records or bytes added at its end.
struct SaveFileStep {
    enum class Action { None, Folder, Empty, Record, Repeat, Bytes };
    Action action;
    editor::PlacementRecord record{};  // Record: appended
    int count = 0;                     // Repeat: copies of the last record; Bytes: zero bytes
    bool operator==(const SaveFileStep& other) const;
};
// What must hold at this point of the play; an expectation that does not hold fails the play,
// which goes on to its end all the same.
struct Expect {
    Expectation what;
    bool operator==(const Expect&) const = default;
};

using Action = std::variant<SetState, WaitAttached, WaitTexture, KeyStep, Cursor, Mouse, Wheel,
                            Frames, Drag, Click, Lack, Ranked, Kill, Rebuild, SaveFileStep, Expect>;

struct Step {
    int line;  // 1-based line of the script
    Action action;
    std::string text = {};  // the step's words as written, without its comment
};

struct ScriptError {
    int line;
    std::string message;
};

struct PlayScript {
    std::vector<Step> steps;
    std::vector<ScriptError> errors;  // every bad line, in order; no steps are played then
};

// The most frames one step may run: more is a typo, not a play.
inline constexpr int kMaxFrames = 1000000;

// Pure: text in, steps (or every bad line) out.
PlayScript ParsePlayScript(std::string_view text);

// A step as a script line that parses back to the same step (numbers exactly, a cursor's
// floats to the bit), without a comment.
std::string FormatStep(const Action& action);

// "F12", "LBUTTON", "CTRL", "W", "0x7B", ... in any case; -1 for a name that is no key.
int KeyByName(std::string_view name);
// The key's name as the format writes it ("0x5A"-style for keys without a name).
std::string KeyName(int virtualKey);

// The editor's menu row for a label in any case ("ROTATE" names the MOVE row); -1 if none.
int MenuRowByName(std::string_view name);

}  // namespace sandbox
