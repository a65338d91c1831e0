#include "tools/layout/Cli.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "editor/SaveFormat.h"
#include "platform/Files.h"
#include "tools/layout/Edit.h"
#include "tools/layout/FloatText.h"
#include "tools/layout/History.h"
#include "tools/layout/JsonForm.h"
#include "tools/layout/Map.h"
#include "tools/layout/Report.h"
#include "tools/layout/SaveBytes.h"

namespace layout {

namespace {

constexpr const char* kAbout =
    "Reads, checks, converts, merges, moves and pictures a prop layout, the editor's save file "
    "ObjectSave.bin (36 bytes a record, no header). Exit status: 0 done; 1 check found records "
    "LOAD does not take (or map is not in this build); 2 a file could not be read or written, or "
    "the input was refused: nothing was written then.";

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

constexpr const char* kShowHelp =
    "Per record: its index, model index and model hash, room key, position, rotation as a\n"
    "quaternion and as the editor's editing angles X, Y, Z in degrees (the rotation the editor\n"
    "builds is qY * qZ * qX; angleZ lies within -90..90, the others within -180..180, and the\n"
    "editor's own may differ by whole turns), and whether LOAD takes it or why not: a bad model\n"
    "index, a non-finite number, past the 100th prop, or a partial record at the end. Notes say\n"
    "when a quaternion is not unit length or its angles are ambiguous (gimbal lock).";

struct Options {
    std::string file;
    std::string output;
    std::vector<std::string> inputs;
    bool truncate = false;
    std::vector<double> by;
    bool turns = false;
    double turn = 0.0;
    std::string turnText;  // as given
    std::vector<double> about;
};

// The file's name without its folders, for titles.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Command {
public:
    Command(const Options& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int Show() {
        Bytes bytes;
        if (!Read(options_.file, bytes)) return kFailed;
        PrintTable(options_.file, Inspect(bytes), out_);
        return kDone;
    }

    int Check() {
        Bytes bytes;
        if (!Read(options_.file, bytes)) return kFailed;
        SaveReport report = Inspect(bytes);
        PrintVerdicts(options_.file, report, out_);
        return CheckStatus(report);
    }

    int ToJson() {
        Bytes bytes;
        if (!Read(options_.file, bytes)) return kFailed;
        SaveRecords save = DecodeSave(bytes);
        WarnOfTail(options_.file, save, "left out of the JSON");
        std::string json = layout::ToJson(save.records);
        if (options_.output.empty()) {
            out_ << json;
            return kDone;
        }
        return Write(options_.output, json.data(), json.size(),
                     Counted(save.records.size(), "record", "records"));
    }

    int FromJson() {
        Bytes text;
        if (!Read(options_.file, text)) return kFailed;
        std::vector<editor::PlacementRecord> records;
        JsonProblem problem;
        if (!layout::FromJson({reinterpret_cast<const char*>(text.data()), text.size()}, records,
                              problem)) {
            std::string where = options_.file + ":" + std::to_string(problem.line) + ": ";
            if (!problem.field.empty()) where += problem.field + ": ";
            return Fail(where + problem.message + "; nothing was written");
        }
        return WriteSave(options_.output, records);
    }

    int Merge() {
        Records merged;
        for (const std::string& input : options_.inputs) {
            Bytes bytes;
            if (!Read(input, bytes)) return kFailed;
            SaveRecords save = DecodeSave(bytes);
            WarnOfTail(input, save, "left out of the merged layout");
            merged.insert(merged.end(), save.records.begin(), save.records.end());
        }
        size_t limit = editor::kTableRows;
        if (merged.size() > limit) {
            if (!options_.truncate) {
                return Fail("the merged layout would hold " + std::to_string(merged.size()) +
                            " records, and a save holds at most " + std::to_string(limit) +
                            " (LOAD never reads past the " + std::to_string(limit) +
                            "th prop); --truncate keeps the first " + std::to_string(limit) +
                            "; nothing was written");
            }
            err_ << "layout: cut " << Counted(merged.size() - limit, "record", "records")
                 << " after the " << limit << "th\n";
            merged.resize(limit);
        }
        return WriteSave(options_.output, merged);
    }

    int Move() {
        if (options_.by.empty() && !options_.turns) {
            return Fail("move needs --by DX DY DZ, --turn DEGREES or both");
        }
        // The edit is in single precision: 1e39 would be an infinity there.
        for (double value : AllMoveNumbers()) {
            if (!std::isfinite(static_cast<float>(value))) {
                return Fail("move takes numbers that a single-precision float holds");
            }
        }
        Bytes bytes;
        if (!Read(options_.file, bytes)) return kFailed;
        SaveRecords save = DecodeSave(bytes);
        Records moved = save.records;
        std::string done;
        if (options_.turns) {
            float x = 0.0f, y = 0.0f;
            if (options_.about.empty()) {
                LayoutCentre(Inspect(bytes).judged, x, y);
            } else {
                x = static_cast<float>(options_.about[0]);
                y = static_cast<float>(options_.about[1]);
            }
            Turn(moved, static_cast<float>(options_.turn * (std::numbers::pi / 180.0)), x, y);
            done += "turned by " + options_.turnText + " degrees about (" + FloatText(x) + ", " +
                    FloatText(y) + ")";
        }
        if (!options_.by.empty()) {
            Shift(moved, static_cast<float>(options_.by[0]), static_cast<float>(options_.by[1]),
                  static_cast<float>(options_.by[2]));
            done += std::string(done.empty() ? "" : ", then ") + "shifted by (" +
                    FloatText(static_cast<float>(options_.by[0])) + ", " +
                    FloatText(static_cast<float>(options_.by[1])) + ", " +
                    FloatText(static_cast<float>(options_.by[2])) + ")";
        }
        for (size_t index = 0; index < moved.size(); ++index) {
            if (Usable(save.records[index]) && !Usable(moved[index])) {
                return Fail("record " + std::to_string(index) +
                            " would leave the range of single-precision floats, and LOAD would "
                            "skip it; nothing was written");
            }
        }
        // The bytes after the last whole record are no record; they stay as they were.
        Bytes result = editor::save::EncodeRecords(moved);
        result.insert(result.end(), bytes.end() - static_cast<ptrdiff_t>(save.trailingBytes),
                      bytes.end());
        std::string target = options_.output.empty() ? options_.file : options_.output;
        return Write(target, result.data(), result.size(),
                     Counted(moved.size(), "record", "records") + ", " + done);
    }

    int Map() {
        if (kNoMapReason) {
            err_ << "layout: " << kNoMapReason << "\n";
            return kNotInThisBuild;
        }
        Bytes bytes;
        if (!Read(options_.file, bytes)) return kFailed;
        SaveReport report = Inspect(bytes);
        Bytes png;
        std::string problem;
        if (!DrawMapPng(BaseName(options_.file), report, png, problem)) {
            return Fail(problem + "; nothing was written");
        }
        return Write(options_.output, png.data(), png.size(),
                     "a map of " + Counted(report.taken, "prop", "props"));
    }

private:
    static bool Usable(const editor::PlacementRecord& record) {
        return editor::save::Judge(record, 0) == editor::save::Verdict::Taken;
    }

    std::vector<double> AllMoveNumbers() const {
        std::vector<double> numbers = options_.by;
        numbers.insert(numbers.end(), options_.about.begin(), options_.about.end());
        numbers.push_back(options_.turn);
        return numbers;
    }

    bool Read(const std::string& path, Bytes& bytes) {
        if (ReadWholeFile(path, bytes)) return true;
        Fail("cannot read " + path + " (missing, not a regular file, or not readable)");
        return false;
    }

    int WriteSave(const std::string& path, const Records& records) {
        Bytes bytes = editor::save::EncodeRecords(records);
        return Write(path, bytes.data(), bytes.size(),
                     Counted(records.size(), "record", "records"));
    }

    // Says what was written only once it is.
    int Write(const std::string& path, const void* bytes, size_t size, const std::string& what) {
        if (!platform::ReplaceFileContents(path.c_str(), bytes, size)) {
            return Fail("cannot write " + path + "; it is as it was");
        }
        out_ << "wrote " << path << ": " << what << "\n";
        return kDone;
    }

    void WarnOfTail(const std::string& path, const SaveRecords& save, const char* fate) {
        if (save.trailingBytes == 0) return;
        err_ << "layout: the last " << save.trailingBytes << " bytes of " << path
             << " are no whole record (LOAD never reads them) and are " << fate << "\n";
    }

    int Fail(const std::string& message) {
        err_ << "layout: " << message << "\n";
        return kFailed;
    }

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options options;
    CLI::App app{kAbout, "layout"};
    app.require_subcommand(1, 1);

    CLI::App* show =
        app.add_subcommand("show", "A table of the records and what LOAD makes of each");
    show->add_option("FILE", options.file, "the save file")->required();
    show->footer(kShowHelp);

    CLI::App* check = app.add_subcommand("check", "The records LOAD does not take, and why");
    check->add_option("FILE", options.file, "the save file")->required();
    check->footer(
        "Exit status 0 when LOAD takes every record, 1 when it would leave some, 2 when the file "
        "cannot be read.");

    CLI::App* toJson = app.add_subcommand("to-json", "The save as JSON");
    toJson->add_option("FILE", options.file, "the save file")->required();
    toJson->add_option("-o,--output", options.output, "the JSON file (default: standard output)");
    toJson->footer(kJsonHelp);

    CLI::App* fromJson = app.add_subcommand("from-json", "A save from its JSON form");
    fromJson->add_option("JSON", options.file, "the JSON file")->required();
    fromJson->add_option("-o,--output", options.output, "the save file to write")->required();
    fromJson->footer(kJsonHelp);

    CLI::App* merge =
        app.add_subcommand("merge", "The records of several saves, one after another");
    merge->add_option("FILES", options.inputs, "the saves, in the order their records go")
        ->required();
    merge->add_option("-o,--output", options.output, "the save file to write")->required();
    merge->add_flag("--truncate", options.truncate, "keep the first 100 records, cut the rest");
    merge->footer("Refused when the records are more than 100, unless --truncate.");

    CLI::App* move = app.add_subcommand("move", "Shift or turn a whole layout");
    move->add_option("FILE", options.file, "the save file")->required();
    move->add_option("--by", options.by, "shift by DX DY DZ world units")->expected(3);
    CLI::Option* turn = move->add_option("--turn", options.turn, "turn by DEGREES");
    move->add_option("--about", options.about, "turn about the point X Y")
        ->expected(2)
        ->needs(turn);
    move->add_option("-o,--output", options.output, "write here (default: FILE itself)");
    move->footer(
        "A turn goes counter-clockwise seen from above (z up), about the vertical line through "
        "--about X Y or else the middle of the box around the props LOAD takes; each prop's "
        "rotation is composed with the same turn. A shift follows the turn. Every whole record "
        "moves, also those LOAD skips.");

    CLI::App* map = app.add_subcommand("map", "A top-down PNG picture of the layout");
    map->add_option("FILE", options.file, "the save file")->required();
    map->add_option("-o,--output", options.output, "the PNG file to write")->required();
    map->footer(
        "Each prop LOAD builds is a square in its model's colour with a line towards where it "
        "faces; north (+y) is up. With a scale bar and a legend. In the Linux build only.");

    HistoryCommands history(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? kDone : kFailed;
    }

    options.turns = turn->count() > 0;
    if (options.turns) options.turnText = turn->as<std::string>();
    Command command(options, out, err);
    // What the libraries throw (memory running out on a huge file) ends the run before anything
    // is written.
    try {
        if (history.Chosen()) return history.Run(out, err);
        if (*show) return command.Show();
        if (*check) return command.Check();
        if (*toJson) return command.ToJson();
        if (*fromJson) return command.FromJson();
        if (*merge) return command.Merge();
        if (*move) return command.Move();
        return command.Map();
    } catch (const std::exception& error) {
        err << "layout: " << error.what() << "\n";
        return kFailed;
    }
}

}  // namespace layout
