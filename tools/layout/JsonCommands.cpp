// `to-json` and `from-json`: a save as the JSON form (docs/layout-json.md), and back.
#include <memory>

#include "editor/SaveFormat.h"
#include "tools/layout/Command.h"
#include "tools/layout/JsonForm.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

// Shown under both subcommands, so what JsonWriter writes and layout::FromJson refuses must stay
// in step with this text.
constexpr const char* kJsonHelp =
    "The JSON form, version 1 (docs/layout-json.md), one object per record in file order:\n"
    "  {\"version\": 1, \"records\": [\n"
    "    {\"model\": 3, \"room\": -12, \"position\": {\"x\": 10, \"y\": -4, \"z\": 3.25},\n"
    "     \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0.38268343, \"w\": 0.9238795}}]}\n"
    "model: the catalogue index, 0 to 12. room: the room key, a 32-bit integer.\n"
    "position x, y, z and rotation quaternion x, y, z, w: single-precision floats, written as\n"
    "the shortest number that reads back to the same bits. -0.0 keeps its fraction; infinities\n"
    "and NaNs are strings: \"inf\", \"-inf\", \"nan\" (bits 0x7FC00000), or \"0x\" and\n"
    "the eight hex digits of a float's bits. Every save whose length is a multiple of 36\n"
    "converts back byte for byte, unless from-json refuses it.\n"
    "from-json refuses, naming the line and the field: a text that is no JSON, a wrong type, a\n"
    "missing or unknown field, an integer beyond 32 bits, a number no float holds, a model index\n"
    "outside 0 to 12 (LOAD would skip that record without a word) and more than 100 records\n"
    "(the table has 100 rows, and SAVE never writes more).";

struct Paths {
    std::string input;
    std::string output = "-";
};

// Streams the save: one record is decoded, turned to text and handed on at a time, so memory does
// not grow with the file. A save that cannot be opened returns before any output is.
int ToJson(Console& console, const Paths& paths) {
    SaveReader save;
    if (!console.OpenSave(paths.input, save)) return kFailed;
    std::unique_ptr<Output> output = console.OpenOutput(paths.output, {paths.input});
    if (!output) return kFailed;
    // Both counts follow from the size taken at opening: 80 bytes make 80 / 36 = 2 records and 8
    // trailing bytes.
    console.WarnOfTail(paths.input, save, "left out of the JSON");
    JsonWriter json;
    std::string text;
    json.Begin(text);
    // The opening text goes out with the first record; with no records it is still in `text` when
    // End adds to it.
    for (editor::PlacementRecord record; save.Next(record); text.clear()) {
        json.Add(text, record);
        // The output remembers the failure, so the Write after the loop tries nothing more.
        if (!output->Write(text)) break;
    }
    // Next returns false at the end and on a short read alike. Without this check a cut-off save
    // would be closed as complete JSON; returning here abandons the unfinished output.
    if (save.failed()) return console.ReadFailed(paths.input);
    json.End(text);
    output->Write(text);
    return console.Finish(*output, paths.output, Counted(save.records(), "record", "records"));
}

// The whole text is parsed and encoded before WriteOutput is called, so a refusal leaves the
// output path untouched.
int FromJson(Console& console, const Paths& paths) {
    std::string text;
    if (!console.ReadJson(paths.input, text)) return kFailed;
    Records records;
    JsonProblem problem;
    // Qualified to name the parser in JsonForm.h, not this function.
    if (!layout::FromJson(text, records, problem)) {
        std::string where = paths.input + ":" + std::to_string(problem.line) + ": ";
        if (!problem.field.empty()) where += problem.field + ": ";
        return console.Refuse(where + problem.message + "; nothing was written");
    }
    Bytes bytes = editor::save::EncodeRecords(records);
    return console.WriteOutput(
        paths.output, {paths.input}, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
        Counted(records.size(), "record", "records"), false, OutputKind::Save);
}

}  // namespace

// The options write into `paths` during parsing, after this function has returned. The lambda's
// shared pointer keeps it alive, so the Command must outlast the parse.
Command AddToJson(CLI::App& program) {
    auto paths = std::make_shared<Paths>();
    CLI::App* toJson = program.add_subcommand("to-json", "The save as JSON");
    toJson->add_option("FILE", paths->input, "the save file")->required();
    toJson->add_option("-o,--output", paths->output, "the JSON file (default: standard output)");
    toJson->footer(kJsonHelp);
    return {toJson, [paths](Console& console) { return ToJson(console, *paths); }};
}

Command AddFromJson(CLI::App& program) {
    auto paths = std::make_shared<Paths>();
    CLI::App* fromJson = program.add_subcommand("from-json", "A save from its JSON form");
    fromJson->add_option("JSON", paths->input, "the JSON file")->required();
    // Required, so the "-" that Paths starts with never stands in for a forgotten path.
    fromJson->add_option("-o,--output", paths->output, "the save file to write")->required();
    fromJson->footer(kJsonHelp);
    return {fromJson, [paths](Console& console) { return FromJson(console, *paths); }};
}

}  // namespace layout
