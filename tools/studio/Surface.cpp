/*
 * Translates between the page's JSON texts and the calls on Studio and the map. A request is
 * parsed without exceptions, SelectionOf and Number turn its fields into plain values, the
 * matching Studio method decides whether to act, and the result goes back as a JSON text. Nothing
 * is kept here between calls: the layout lives in the Studio passed in, and only Edit changes it.
 * Props are named by their index in the layout, so the indices the page sends hold only until an
 * edit reorders or removes props.
 */
#include "tools/studio/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/layout/FloatText.h"
#include "tools/layout/Report.h"
#include "tools/layout/Rotation.h"

namespace studio {

namespace {

using Json = nlohmann::json;

std::string Colour(int model) {
    layout::Rgb rgb = layout::ModelColour(model);
    // Exactly '#', six hex digits and the terminating NUL; 255, 128, 0 gives "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return text;
}

Json PropJson(const PlacementRecord& prop, size_t index) {
    const float* p = prop.transform.position;
    Json footprint = Json::array();
    for (const looks::Point& corner : layout::MapFootprint(prop)) {
        footprint.push_back(corner.x);
        footprint.push_back(corner.y);
    }
    // Set only when GroundHeading returns true, so they are read in that case alone; otherwise the
    // heading is a JSON null.
    double dx, dy;
    Json heading = layout::GroundHeading(prop.transform.rotation, dx, dy) ? Json{dx, dy} : Json();
    // The layout holds only records LOAD can build, so the position alone decides: index
    // kTableRows - 1 is the last one taken, index kTableRows the first past the limit.
    bool taken = index < static_cast<size_t>(editor::kTableRows);
    return {{"model", prop.placement.modelIndex},
            {"room", prop.placement.roomKey},
            {"position", {p[0], p[1], p[2]}},
            {"positionText", PositionText(prop)},
            {"anglesText", AnglesText(prop)},
            {"taken", taken},
            {"verdict", layout::VerdictText(taken ? editor::save::Verdict::Taken
                                                  : editor::save::Verdict::PastLimit)},
            {"colour", Colour(prop.placement.modelIndex)},
            {"footprint", footprint},
            {"heading", heading}};
}

// The request's selection; invalid JSON or a wrong type gives none, which every edit refuses.
Selection SelectionOf(const Json& request) {
    Selection props;
    const Json& list = request.contains("props") ? request["props"] : Json::array();
    if (!list.is_array()) return props;
    for (const Json& item : list) {
        // An item that is no integer becomes -1 instead of being dropped, so the edit is refused
        // as a whole rather than applied to the remaining props: [0, "a", 2] gives 0, -1, 2. A 2.0
        // counts as no integer too.
        props.push_back(item.is_number_integer() ? item.get<int>() : -1);
    }
    return props;
}

// A missing key or a value of another type gives NaN, so it can't pass for a real 0.
double Number(const Json& request, const char* key) {
    const Json& value = request.contains(key) ? request[key] : Json();
    return value.is_number() ? value.get<double>() : std::nan("");
}

}  // namespace

std::string OutcomeJson(const Outcome& outcome) {
    return Json{{"done", outcome.done}, {"message", outcome.message}}.dump();
}

std::string LimitsJson() {
    return Json{{"largestFile", kLargestFile},
                {"tableRows", editor::kTableRows},
                {"models", editor::kModelCount}}
        .dump();
}

std::string StateJson(const Studio& studio) {
    Json props = Json::array();
    for (size_t index = 0; index < studio.layout().size(); ++index) {
        props.push_back(PropJson(studio.layout()[index], index));
    }
    Json leftOut = Json::array();
    for (const LeftOut& record : studio.leftOut()) {
        leftOut.push_back({{"record", record.record}, {"reason", record.reason}});
    }
    // The name comes from outside and may not be valid UTF-8. The default error handler would
    // throw on it; this one writes the replacement character instead.
    return Json{{"name", studio.name()},
                {"unchanged", studio.Unchanged()},
                {"pastLimit", studio.PropsPastLimit()},
                {"check", studio.CheckText()},
                {"diff", studio.DiffText()},
                {"leftOut", leftOut},
                {"props", props}}
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Edit(Studio& studio, const std::string& request) {
    // With exceptions off, a faulty text parses to a discarded value, which is no object; the
    // empty object put in its place then ends in the "no such edit" refusal.
    Json asked = Json::parse(request, nullptr, false);
    if (!asked.is_object()) asked = Json::object();
    std::string edit;
    if (asked.contains("edit") && asked["edit"].is_string())
        edit = asked["edit"].get<std::string>();
    Selection props = SelectionOf(asked);
    auto x = Number(asked, "x"), y = Number(asked, "y"), z = Number(asked, "z");
    // Stands as the answer when no branch below matches the name.
    Outcome outcome{false, "no such edit: " + edit};
    // What the page selects afterwards: the edited props, unless a branch below replaces them.
    Selection after = props;
    if (edit == "moveBy") {
        outcome = studio.MoveBy(props, x, y, z);
    } else if (edit == "moveTo") {
        outcome = studio.MoveTo(props, x, y, z);
    } else if (edit == "turn") {
        bool each =
            asked.contains("each") && asked["each"].is_boolean() && asked["each"].get<bool>();
        outcome = studio.Turn(props, Number(asked, "degrees"), each);
    } else if (edit == "snapPositions") {
        outcome = studio.SnapPositions(props, Number(asked, "step"));
    } else if (edit == "snapAngles") {
        outcome = studio.SnapAngles(props, Number(asked, "step"));
    } else if (edit == "duplicate") {
        outcome = studio.Duplicate(props, x, y, after);
    } else if (edit == "delete") {
        outcome = studio.Delete(props);
        after.clear();
    } else if (edit == "add") {
        double model = Number(asked, "model"), room = Number(asked, "room");
        // NaN equals nothing, itself included, so a missing model or room fails this test as 1.5
        // does.
        bool whole = std::trunc(model) == model && std::trunc(room) == room;
        // Converting a double outside the integer's range is undefined, so both are clamped first:
        // a model of 5e9 reaches Add as 1000000, one of -7 as -1.
        outcome = whole ? studio.Add(static_cast<int>(std::clamp(model, -1.0, 1e6)),
                                     static_cast<int64_t>(std::clamp(room, -1e12, 1e12)), x, y, z)
                        : Outcome{false,
                                  "the model and the room are whole numbers; nothing was "
                                  "changed"};
        // Counted after Add, so that the size includes the new prop, which is taken to be the
        // last.
        after = {static_cast<int>(studio.layout().size()) - 1};
    }
    // A refusal changed nothing, so the page gets its own selection back, even where delete had
    // cleared it or add had replaced it.
    if (!outcome.done) after = props;
    return Json{{"done", outcome.done}, {"message", outcome.message}, {"props", after}}.dump();
}

std::string ReferenceJson(const Studio& studio, const std::string& props) {
    Json asked = Json::parse(props, nullptr, false);
    // The page sends a bare array here; wrapping it as an edit's "props" lets SelectionOf read it.
    // A faulty text gives an empty selection and so "null".
    Selection selection = SelectionOf(Json{{"props", asked}});
    // Reference returns no refusal, so the indices are checked before the call; the -1 of a
    // non-integer item is caught here too.
    for (int index : selection) {
        if (index < 0 || static_cast<size_t>(index) >= studio.layout().size()) return "null";
    }
    if (selection.empty()) return "null";
    float point[3];
    studio.Reference(selection, point);
    // As JSON numbers the floats would be widened to doubles, and 0.1f would print as
    // 0.10000000149011612.
    return Json{{"x", layout::FloatText(point[0])},
                {"y", layout::FloatText(point[1])},
                {"z", layout::FloatText(point[2])}}
        .dump();
}

std::string MapFrameJson(const Studio& studio, int width, int height) {
    layout::MapFrame frame = MapFrameFor(studio.layout(), width, height);
    return Json{{"x", frame.centreX}, {"y", frame.centreY}, {"pixelsPerUnit", frame.pixelsPerUnit}}
        .dump();
}

std::string MapGridJson(double x, double y, double pixelsPerUnit, int width, int height) {
    // A frame of no scale, or off every number, has no grid to count its lines on.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(pixelsPerUnit) ||
        pixelsPerUnit <= 0.0 || width <= 0 || height <= 0) {
        return R"({"step": 0, "x": [], "y": []})";
    }
    layout::MapFrame frame = MapFrameAt(x, y, pixelsPerUnit, width, height);
    // The nested braces make an object with one member, to which the loop adds "x" for axis 0 and
    // "y" for axis 1.
    Json grid = {{"step", layout::GridStep(frame)}};
    for (int axis : {0, 1}) {
        Json lines = Json::array();
        for (const layout::GridLine& line : layout::GridLines(frame, axis)) {
            lines.push_back({{"pixel", line.pixel}, {"label", line.label}});
        }
        grid[axis == 0 ? "x" : "y"] = lines;
    }
    return grid.dump();
}

}  // namespace studio
