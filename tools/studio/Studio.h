#pragma once
// The layout studio's model, behind the page (tools/studio/web): the layout a player opened and
// edits, what LOAD makes of the file it came from and of the save it would write, the edits a
// player asks for on a selection of props, and the texts the layout tool prints of them. Every
// fact comes from the code the editor and the layout tool use: the record format and LOAD's
// verdicts (editor/SaveFormat.h), the JSON form (tools/layout/JsonForm.h), `check`'s report
// (tools/layout/Report.h), `diff`'s comparison (tools/layout/Compare.h), `move`'s arithmetic
// (tools/layout/Edit.h) and the editor's editing angles (editor/EditingAngles.h). The selection
// and the history of edits are the page's: an edit names the props it applies to, and a
// snapshot of the layout (LayoutBytes) brings an earlier one back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ObjectTable.h"
#include "tools/layout/Input.h"

namespace studio {

using editor::PlacementRecord;
using layout::Bytes;
using layout::Records;
// Props of the layout by their index, in any order.
using Selection = std::vector<int>;

// The most the page reads of a file: a save SAVE writes is at most 3,600 bytes, a layout's JSON
// some 20 KB; anything larger is refused unread, with its size.
inline constexpr uint64_t kLargestFile = 1 << 20;
// The most props the layout holds: a hundred become props in the game; the rest wait there.
inline constexpr size_t kMostProps = 1000;

// What became of a request: done, or refused with nothing changed; the message says which.
struct Outcome {
    bool done = false;
    std::string message;
};

// A record of the opened file that is not in the layout: LOAD skips it (or never reads it), and
// no save of the studio holds it.
struct LeftOut {
    uint64_t record;     // its index in the file
    std::string reason;  // as `layout check` words it
};

class Studio {
public:
    Studio();

    // The refusal of a file too large to read, before a byte of it is read.
    static Outcome TooLarge(const std::string& name, uint64_t size);

    // Opens a file's content: a save, or a JSON text (by its first byte, or a name in ".json").
    // The layout becomes the records LOAD can build a prop of, in file order; on refusal (a JSON
    // text with a fault, a file of which LOAD would build nothing) what was open stays open.
    Outcome Open(const std::string& name, std::string_view bytes);

    const std::string& name() const { return name_; }
    const Records& layout() const { return layout_; }
    const std::vector<LeftOut>& leftOut() const { return leftOut_; }

    // What `layout check` says of the opened file.
    std::string CheckText() const;
    // What `layout diff` says of the save the studio would write against the opened file.
    std::string DiffText() const;
    // Whether the layout is what was opened, record for record.
    bool Unchanged() const;

    // The save the studio writes: the first kTableRows props, as LOAD builds them.
    Bytes SaveBytes() const;
    // The same records as the JSON form.
    std::string SaveJson() const;
    // How many props of the layout a save leaves out (those past the kTableRows-th).
    size_t PropsPastLimit() const;

    // The whole layout as records, for the page's history, and back.
    Bytes LayoutBytes() const;
    void RestoreLayout(const uint8_t* bytes, size_t size);

    // The edits. Numbers are taken as single-precision floats, as `layout move` takes them; an
    // edit that would take a prop's number beyond a float's range is refused, as is one of an
    // empty or unknown selection.
    Outcome MoveBy(const Selection& props, double dx, double dy, double dz);
    // The prop to (x, y, z); several props keep their places among themselves, the middle of
    // their box (x, y) and their lowest z moved to the point.
    Outcome MoveTo(const Selection& props, double x, double y, double z);
    // Counter-clockwise seen from above, about the middle of the props' box (as `layout move
    // --turn` turns a layout), or each prop about its own position.
    Outcome Turn(const Selection& props, double degrees, bool eachAboutItself);
    // Positions x and y to the nearest multiple of `step`; z, the height, stays.
    Outcome SnapPositions(const Selection& props, double step);
    // Each prop's editing angles to the nearest multiple of `degrees`, its rotation built of
    // them as the editor builds it. A rotation that is no unit quaternion stays.
    Outcome SnapAngles(const Selection& props, double degrees);
    // Copies of the props, shifted by (dx, dy), after the last prop; `copies` names them.
    Outcome Duplicate(const Selection& props, double dx, double dy, Selection& copies);
    Outcome Delete(const Selection& props);
    // A prop of a catalogue model standing at (x, y, z) unturned, as a spawn stands one.
    Outcome Add(int model, int64_t room, double x, double y, double z);

    // The reference point of MoveTo: the prop's position, or the middle and the lowest z.
    void Reference(const Selection& props, float point[3]) const;

private:
    bool Known(const Selection& props, Outcome& refusal) const;
    Outcome Apply(const Selection& props, const Records& edited, std::string done);

    std::string name_;
    Bytes file_;  // the opened file as a save: a JSON text's records encoded
    Records opened_;
    Records layout_;
    std::vector<LeftOut> leftOut_;
};

// Texts of a prop for the page's list.
std::string PositionText(const PlacementRecord& record);
// The editing angles X, Y, Z in degrees ("0, 0, 90"), or why there are none.
std::string AnglesText(const PlacementRecord& record);

}  // namespace studio
