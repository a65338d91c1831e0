// `show` and `check`: what LOAD makes of a save, printed while it is read.
#include <memory>

#include "tools/layout/Command.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

// Shown by the parser below the option list, so a change in PrintTable's columns or notes has to
// be repeated here.
constexpr const char* kShowHelp =
    "Per record: its index, model index and model hash, room key, position, rotation as a\n"
    "quaternion and as the editor's editing angles X, Y, Z in degrees (the rotation the editor\n"
    "builds is qY * qZ * qX; angleZ lies within -90..90, the others within -180..180, and the\n"
    "editor's own may differ by whole turns), and whether LOAD takes it or why not: a bad model\n"
    "index, a non-finite number, past the 100th prop, or a partial record at the end. Notes say\n"
    "when a quaternion is not unit length or its angles are ambiguous (gimbal lock).";

using Print = bool (*)(const std::string&, SaveReader&, SaveTally&, std::ostream&);

// Reads the save at `file` and prints it; the status says what became of it.
int Report(Console& console, const std::string& file, Print print, bool checks) {
    SaveReader save;
    if (!console.OpenSave(file, save)) return kFailed;
    SaveTally tally;
    // The print function fills the tally while it reads, so a status can be drawn from it only
    // afterwards. A read that breaks off leaves through ReadFailed before a half-filled tally is
    // judged.
    if (!print(file, save, tally, console.out)) return console.ReadFailed(file);
    return checks ? CheckStatus(tally) : kDone;
}

}  // namespace

// The parser writes FILE through a reference after this function has returned, so the string lives
// on the heap. The command's lambda holds the pointer that keeps it alive, and the command must
// therefore outlast the parsing.
Command AddShow(CLI::App& program) {
    auto file = std::make_shared<std::string>();
    CLI::App* show =
        program.add_subcommand("show", "A table of the records and what LOAD makes of each");
    show->add_option("FILE", *file, "the save file")->required();
    show->footer(kShowHelp);
    return {show, [file](Console& console) { return Report(console, *file, PrintTable, false); }};
}

Command AddCheck(CLI::App& program) {
    auto file = std::make_shared<std::string>();
    CLI::App* check = program.add_subcommand("check", "The records LOAD does not take, and why");
    check->add_option("FILE", *file, "the save file")->required();
    check->footer(
        "Exit status 0 when LOAD takes every record, 1 when it would leave some, 2 when the file "
        "cannot be read.");
    // Here the tally becomes the exit status: three good records and 5 stray bytes are four
    // entries, one of them not taken.
    return {check,
            [file](Console& console) { return Report(console, *file, PrintVerdicts, true); }};
}

}  // namespace layout
