// `merge` and `move`: whole saves written anew, records in the order given, moved in single
// precision.
#include <cmath>
#include <memory>

#include "editor/SaveFormat.h"
#include "tools/layout/Command.h"
#include "tools/layout/Edit.h"
#include "tools/layout/FloatText.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

// The most records Merge puts into its output. The help texts in AddMerge spell the number out as
// 100, so a change here has to be carried there too.
constexpr size_t kLimit = editor::kTableRows;

std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct MergeOptions {
    std::vector<std::string> inputs;
    std::string output;
    bool truncate = false;
};

// Opens the inputs and adds up their record counts before it opens the output, so an input that
// cannot be opened or a total over the limit ends the command with the output untouched.
int Merge(Console& console, const MergeOptions& options) {
    std::vector<std::unique_ptr<SaveReader>> saves;
    uint64_t total = 0;
    for (const std::string& input : options.inputs) {
        saves.push_back(std::make_unique<SaveReader>());
        if (!console.OpenSave(input, *saves.back())) return kFailed;
        total += saves.back()->records();
    }
    if (total > kLimit && !options.truncate) {
        return console.Refuse("the merged layout would hold " + std::to_string(total) +
                              " records, and a save holds at most " + std::to_string(kLimit) +
                              " (LOAD never reads past the " + std::to_string(kLimit) +
                              "th prop); --truncate keeps the first " + std::to_string(kLimit) +
                              "; nothing was written");
    }
    std::unique_ptr<Output> output =
        console.OpenOutput(options.output, options.inputs, false, OutputKind::Save);
    if (!output) return kFailed;
    Records merged;
    for (size_t index = 0; index < saves.size(); ++index) {
        SaveReader& save = *saves[index];
        console.WarnOfTail(options.inputs[index], save, "left out of the merged layout");
        // With saves of 60 and 70 records and --truncate, the first gives 60 and the second 40.
        // The size is tested before Next, so a full layout takes no further record, while the loop
        // still visits the later saves for their tail warnings.
        editor::PlacementRecord record;
        while (merged.size() < kLimit && save.Next(record)) merged.push_back(record);
        // Next gives false at the end and on a read error alike; failed() tells them apart, and
        // the return leaves the output without Finish.
        if (save.failed()) return console.ReadFailed(options.inputs[index]);
    }
    if (total > kLimit) {
        console.err << "layout: cut " << Counted(total - kLimit, "record", "records")
                    << " after the " << kLimit << "th\n";
    }
    output->Write(AsText(editor::save::EncodeRecords(merged)));
    return console.Finish(*output, options.output, Counted(merged.size(), "record", "records"));
}

struct MoveOptions {
    std::string file;
    std::string output;  // empty: the file itself
    std::vector<double> by;
    // Kept as the option itself: its count() tells a given --turn 0 from no --turn, which degrees
    // cannot, and its text goes into the closing message as typed. The CLI app owns it.
    CLI::Option* turn = nullptr;
    double degrees = 0.0;
    std::vector<double> about;
};

bool Usable(const editor::PlacementRecord& record) {
    return editor::save::Judge(record, 0) == editor::save::Verdict::Taken;
}

std::string Point(const float* values, int count) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + FloatText(values[i]);
    return text + ")";
}

// Checks the options, builds one LayoutMove from them, then streams the records through it to the
// output. A record is written as soon as it is moved, so the result counts only once Finish is
// reached; an earlier return gives the edit up.
int Move(Console& console, const MoveOptions& options) {
    bool turns = options.turn->count() > 0;
    if (options.by.empty() && !turns) {
        return console.Refuse("move needs --by DX DY DZ, --turn DEGREES or both");
    }
    // The edit is in single precision: 1e39 would be an infinity there.
    std::vector<double> numbers = options.by;
    // The point and the angle pass the same test as the shift. Without --turn the angle is 0.0 and
    // passes; a tiny value such as 1e-50 passes too and becomes 0.
    numbers.insert(numbers.end(), options.about.begin(), options.about.end());
    numbers.push_back(options.degrees);
    for (double value : numbers) {
        if (!std::isfinite(static_cast<float>(value))) {
            return console.Refuse("move takes numbers that a single-precision float holds");
        }
    }
    SaveReader save;
    if (!console.OpenSave(options.file, save)) return kFailed;

    LayoutMove move;
    std::string done;
    if (turns) {
        float about[2] = {};
        if (options.about.empty()) {
            // A first reading for the props LOAD takes: their middle.
            SaveReader first;
            SaveTally tally;
            Records taken;
            // A reader of its own, because reading for the centre uses up the records, and the
            // loop below needs save at its first one.
            if (!first.Open(options.file) || !TakenRecords(first, tally, taken)) {
                return console.ReadFailed(options.file);
            }
            LayoutCentre(taken, about[0], about[1]);
        } else {
            about[0] = static_cast<float>(options.about[0]);
            about[1] = static_cast<float>(options.about[1]);
        }
        // The turn goes in before the shift, and the order matters. (1, 0) turned by 90 degrees
        // about (0, 0) is (0, 1), and shifted by 5 along x it is (5, 1); shifted first, it would
        // end at (0, 6).
        move.TurnBy(TurnRadians(options.degrees), about[0], about[1]);
        done +=
            "turned by " + options.turn->as<std::string>() + " degrees about " + Point(about, 2);
    }
    if (!options.by.empty()) {
        float by[3] = {static_cast<float>(options.by[0]), static_cast<float>(options.by[1]),
                       static_cast<float>(options.by[2])};
        move.ShiftBy(by[0], by[1], by[2]);
        done += std::string(done.empty() ? "" : ", then ") + "shifted by " + Point(by, 3);
    }

    std::string target = options.output.empty() ? options.file : options.output;
    std::unique_ptr<Output> output =
        console.OpenOutput(target, {options.file}, true, OutputKind::Save);
    if (!output) return kFailed;
    uint8_t bytes[editor::save::kRecordBytes];
    editor::PlacementRecord record;
    for (uint64_t index = 0; save.Next(record); ++index) {
        editor::PlacementRecord moved = record;
        move.Apply(moved);
        // A record that LOAD skipped before the edit may stay unusable and is written all the
        // same. The refusal is for one that the edit itself spoils, hence the test of both copies.
        if (Usable(record) && !Usable(moved)) {
            return console.Refuse("record " + std::to_string(index) +
                                  " would leave the range of single-precision floats, and LOAD "
                                  "would skip it; nothing was written");
        }
        editor::save::EncodeRecord(moved, bytes);
        if (!output->Write({reinterpret_cast<const char*>(bytes), sizeof bytes})) break;
    }
    // The loop also ends when Next fails, and finishing then would put a shortened layout in place
    // of the file.
    if (save.failed()) return console.ReadFailed(options.file);
    // The bytes after the last whole record are no record; they stay as they were.
    output->Write(save.Tail());
    save.Close();  // it may be the file the output replaces
    return console.Finish(*output, target,
                          Counted(save.records(), "record", "records") + ", " + done);
}

}  // namespace

// The parser fills the shared options through the references given here, and the returned function
// reads them later; its copy of the pointer keeps them alive in between.
Command AddMerge(CLI::App& program) {
    auto options = std::make_shared<MergeOptions>();
    CLI::App* merge =
        program.add_subcommand("merge", "The records of several saves, one after another");
    merge->add_option("FILES", options->inputs, "the saves, in the order their records go")
        ->required();
    merge->add_option("-o,--output", options->output, "the save file to write")->required();
    merge->add_flag("--truncate", options->truncate, "keep the first 100 records, cut the rest");
    merge->footer("Refused when the records are more than 100, unless --truncate.");
    return {merge, [options](Console& console) { return Merge(console, *options); }};
}

Command AddMove(CLI::App& program) {
    auto options = std::make_shared<MoveOptions>();
    CLI::App* move = program.add_subcommand("move", "Shift or turn a whole layout");
    move->add_option("FILE", options->file, "the save file")->required();
    move->add_option("--by", options->by, "shift by DX DY DZ world units")->expected(3);
    options->turn = move->add_option("--turn", options->degrees, "turn by DEGREES");
    // needs takes the pointer stored just above, so --turn has to be added first. --about without
    // --turn is turned down while parsing.
    move->add_option("--about", options->about, "turn about the point X Y")
        ->expected(2)
        ->needs(options->turn);
    move->add_option("-o,--output", options->output, "write here (default: FILE itself)");
    move->footer(
        "A turn goes counter-clockwise seen from above (z up), about the vertical line through "
        "--about X Y or else the middle of the box around the props LOAD takes; each prop's "
        "rotation is composed with the same turn. A shift follows the turn. Every whole record "
        "moves, also those LOAD skips.");
    return {move, [options](Console& console) { return Move(console, *options); }};
}

}  // namespace layout
