#pragma once
// What a play script can expect at a point of its play (`expect ...` steps), and the check of it
// against what the host, the plug-in's log and the save file show then. Positions, offsets and
// rotations are compared to three decimals, as the account prints them; counts, models, room
// keys, bytes and log lines exactly. The forms are listed in docs/play-scripts.md.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/SimHost.h"

namespace sandbox {

namespace expect {

using Point = std::array<float, 3>;
using Quaternion = std::array<float, 4>;

// The editor as the host sees it: scripted cameras on, the player's control, HUD and radar taken
// away (or all given back).
struct Editor {
    bool on;
    bool operator==(const Editor&) const = default;
};
// Placed props standing in the world.
struct Props {
    int count;
    bool operator==(const Props&) const = default;
};
// One placed prop: its catalogue model, where it stands and, if given, its rotation.
struct Prop {
    int32_t handle;
    int model;
    Point position;
    std::optional<Quaternion> rotation;
    bool operator==(const Prop&) const = default;
};
// The total the HUD's counter drew in the last frame: the rows of the editor's table.
struct Counter {
    int value;
    bool operator==(const Counter&) const = default;
};
// A toggle row's highlight (X, Y, Z, SNAP) in the last frame's menu.
struct Toggle {
    int row;
    bool on;
    bool operator==(const Toggle&) const = default;
};
// The MOVE row's label in the last frame's menu: "MOVE" or "ROTATE".
struct Mode {
    std::string label;
    bool operator==(const Mode&) const = default;
};
// The number beside OBJECT in the last frame's menu.
struct Model {
    int index;
    bool operator==(const Model&) const = default;
};
// Where the active camera's anchor stands.
struct Anchor {
    Point position;
    bool operator==(const Anchor&) const = default;
};
// The active camera's offset from its anchor.
struct Offset {
    Point offset;
    bool operator==(const Offset&) const = default;
};
// What "ObjectSave.bin" (or the copy of an earlier one that SAVE kept) is: missing, a folder, or
// a file of this many bytes.
struct Save {
    enum class Kind { None, Folder, Bytes };
    Kind kind;
    int64_t bytes = 0;
    int copy = 0;  // 0: the save file itself; n: its copy number n, "ObjectSave.bin.<n>"
    bool operator==(const Save&) const = default;
};
// One whole record of the save file (or of a copy), field by field.
struct Record {
    int index;
    int32_t model, room;
    Point position;
    Quaternion rotation;
    int copy = 0;
    bool operator==(const Record&) const = default;
};
// How many lines of the log (after its two header lines) read exactly `line`.
struct Log {
    int count;
    std::string line;
    bool operator==(const Log&) const = default;
};
// The editor thread as the host's thread table holds it.
struct Thread {
    enum class State { Running, Killed, Absent };
    State state;
    bool operator==(const Thread&) const = default;
};

}  // namespace expect

using Expectation =
    std::variant<expect::Editor, expect::Props, expect::Prop, expect::Counter, expect::Toggle,
                 expect::Mode, expect::Model, expect::Anchor, expect::Offset, expect::Save,
                 expect::Record, expect::Log, expect::Thread>;

// Reads the words after "expect"; on failure, why.
std::optional<Expectation> ParseExpectation(const std::vector<std::string_view>& words,
                                            std::string& error);

// The words after "expect" that read back as this expectation.
std::string FormatExpectation(const Expectation& expectation);

// Where an expectation looks.
struct ExpectationSite {
    host::SimHost& host;
    std::filesystem::path log;
    std::filesystem::path saveFile;
};

// Empty when the expectation holds; otherwise what was found instead.
std::optional<std::string> CheckExpectation(const Expectation& expectation,
                                            const ExpectationSite& site);

}  // namespace sandbox
