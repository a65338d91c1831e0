#pragma once
// The save file as JSON that people read and edit by hand (version 1, docs/layout-json.md):
//
//   {
//     "version": 1,
//     "records": [
//       {"model": 3, "room": -12, "position": {"x": 10, "y": -4, "z": 3.25},
//        "rotation": {"x": 0, "y": 0, "z": 0.38268343, "w": 0.9238795}}
//     ]
//   }
//
// One object per record, in file order. Floats are numbers in the shortest text that reads back
// to the same bits; -0.0 keeps its fraction; infinities and NaNs are the strings "inf", "-inf",
// "nan" or "0x" and the eight hex digits of the bits. Every record of a save comes back byte for
// byte, unusable ones too.
#include <string>
#include <string_view>
#include <vector>

#include "editor/ObjectTable.h"
#include "tools/layout/JsonTree.h"

namespace layout {

inline constexpr int kJsonVersion = 1;

// The JSON form as it is written, one record a line, a piece at a time: Begin, Add for each
// record in file order, End; each appends its text to `out`.
class JsonWriter {
public:
    void Begin(std::string& out);
    void Add(std::string& out, const editor::PlacementRecord& record);
    void End(std::string& out);

private:
    bool any_ = false;
};

// Reads the JSON form. Refused, with the line and the field: what is no JSON text, has the wrong
// shape or type, lacks or adds a field, holds a number that no 32-bit field can; a model index
// outside the catalogue, a slip that LOAD would pass over by silently skipping the record; and
// more than kTableRows records, more than the table has rows and SAVE ever writes.
bool FromJson(std::string_view text, std::vector<editor::PlacementRecord>& records,
              JsonProblem& problem);

}  // namespace layout
