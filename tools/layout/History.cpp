/*
 * Registers three subcommands and runs the one that was chosen. The constructor only binds options
 * to members, so Run makes sense only after the command line has been parsed; history and restore
 * share folder_. Both of those first resolve the save through SaveInFolder, because the paths of
 * the copies are built from its target, then list the copies. Saves are read whole into memory and
 * turned into props, and Compare takes the earlier layout first. Errors go to `err` and results to
 * `out`, and each command returns its exit status.
 */
#include "tools/layout/History.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "platform/Files.h"
#include "tools/layout/Cli.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

namespace fs = std::filesystem;

// The save file of a folder, where it leads through links: its copies lie beside that file.
struct SaveInFolder {
    // Fills target, and has to succeed before target or Copy is used. The length test is strict,
    // which keeps room for the terminating zero.
    bool Find(const std::string& folder) {
        std::string path = (fs::path(folder) / editor::save::kFileName).string();
        return path.size() < sizeof target && platform::Files().FinalPath(path.c_str(), target);
    }
    std::string Copy(uint32_t number) const {
        char path[platform::kMaxPathSize];
        // An empty string means that no path could be made for this number.
        return editor::save::CopyPath(target, number, path) ? path : "";
    }
    char target[platform::kMaxPathSize] = {};
};

std::string Name(const std::string& path) { return fs::path(path).filename().string(); }

// When a file was last written, in local time: for a copy, when its layout was saved.
std::string WrittenAt(const std::string& path) {
    // With an error code the call does not throw, so a copy that vanishes after it was listed
    // costs only its time, not the whole listing.
    std::error_code error;
    fs::file_time_type written = fs::last_write_time(path, error);
    if (error) return "at an unknown time";
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it becomes a time_t.
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    char text[32];
    const std::tm* local = std::localtime(&seconds);
    if (!local || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local)) {
        return "at an unknown time";
    }
    return text;
}

// Returns the failure status along with printing, so that a caller can report and leave in one
// statement.
int Fail(std::ostream& err, const std::string& message) {
    err << "layout: " << message << "\n";
    return kFailed;
}

bool Read(const std::string& path, Bytes& bytes, std::ostream& err) {
    if (ReadWholeFile(path, bytes)) return true;
    Fail(err, "cannot read " + path + " (missing, not a regular file, or not readable)");
    return false;
}

// "12 props", and what LOAD leaves of the file's records.
std::string PropsText(const Bytes& bytes) {
    SaveReport report = Inspect(bytes);
    std::string text = Counted(static_cast<size_t>(report.taken), "prop", "props");
    // For example, 14 records of which LOAD takes 12 leave 2, and the text then names both counts.
    // Nothing is added when every record is taken.
    size_t left = report.records - static_cast<size_t>(report.taken);
    if (left > 0) text += " (" + Counted(left, "record", "records") + " LOAD leaves)";
    return text;
}

}  // namespace

HistoryCommands::HistoryCommands(CLI::App& app) {
    history_ = app.add_subcommand("history", "The layouts SAVE kept, and how the save differs");
    history_->add_option("FOLDER", folder_, "the folder of ObjectSave.bin (default: this one)");
    history_->footer(
        "Each SAVE keeps the file it replaces as ObjectSave.bin.<number> beside it, the highest "
        "number the newest, and the last " +
        std::to_string(editor::save::kKeptCopies) +
        " of them. Per copy: when its layout was saved, its props, and what the save file has "
        "added, removed, moved or turned since (props matched by model and position).");

    restore_ = app.add_subcommand("restore", "Put a kept layout back as ObjectSave.bin");
    restore_->add_option("NUMBER", number_, "the copy's number, as history lists it")
        ->required()
        ->check(CLI::Range(1u, editor::save::kLastCopyNumber));
    restore_->add_option("FOLDER", folder_, "the folder of ObjectSave.bin (default: this one)");
    restore_->footer(
        "The save file is replaced as SAVE replaces it, and the layout it held is kept as the "
        "next copy, so that `layout restore` with that number undoes the restore. LOAD in the "
        "game then builds the restored layout.");

    diff_ = app.add_subcommand("diff", "What changed between two saves, prop by prop");
    diff_->add_option("BEFORE", before_, "the earlier save")->required();
    diff_->add_option("AFTER", after_, "the later save")->required();
    diff_
        ->add_option("--tolerance", tolerance_,
                     "how far apart two positions of one prop may be, in world units")
        ->check(CLI::PositiveNumber);
    diff_->footer(
        "The props are what LOAD builds of each save. A prop of the same model within the "
        "tolerance of one before is that prop (perhaps turned, or in another room); the props "
        "of a model left over on both sides are paired nearest first as moved; the rest were "
        "added or removed. Exit status 0 when the props are the same, 1 when they differ, 2 "
        "when a save cannot be read.");
}

// A CLI11 subcommand converts to true once the command line has named it.
bool HistoryCommands::Chosen() const { return *history_ || *restore_ || *diff_; }

int HistoryCommands::Run(std::ostream& out, std::ostream& err) {
    if (*history_) return History(out, err);
    if (*restore_) return Restore(out, err);
    // Diff is the fallback and is not tested for, so Run is to be called only when Chosen returns
    // true.
    return Diff(out, err);
}

int HistoryCommands::History(std::ostream& out, std::ostream& err) {
    SaveInFolder save;
    std::vector<uint32_t> numbers;
    if (!save.Find(folder_) || !editor::save::ListCopies(save.target, numbers)) {
        return Fail(err, "cannot list " + folder_);
    }
    Bytes current;
    // An unreadable or missing save does not end the command: its copies are still worth listing,
    // for that is when one may want to restore.
    bool hasCurrent = ReadWholeFile(save.target, current);
    std::vector<Prop> now = PropsOf(current);
    out << Name(save.target) << ": "
        << (hasCurrent ? PropsText(current) : std::string("none (no file, or not readable)"))
        << "\n";
    if (numbers.empty()) out << "no layouts kept\n";
    // Walks from the back, where the highest number is expected, so the newest copy is printed
    // first.
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
        std::string path = save.Copy(*number);
        Bytes copy;
        out << Name(path) << "  ";
        if (!ReadWholeFile(path, copy)) {
            out << "cannot be read\n";
            // One bad copy ends only its own line; the older ones still follow.
            continue;
        }
        std::vector<Prop> kept = PropsOf(copy);
        // The kept layout goes first, so a prop found only in the present save counts as added,
        // not as removed.
        out << WrittenAt(path) << "  " << PropsText(copy)
            << "; the save file since: " << Summary(Compare(kept, now)) << "\n";
    }
    return kDone;
}

int HistoryCommands::Restore(std::ostream& out, std::ostream& err) {
    SaveInFolder save;
    std::vector<uint32_t> before;
    // The list from before the save is kept to tell afterwards whether a new copy appeared.
    if (!save.Find(folder_) || !editor::save::ListCopies(save.target, before)) {
        return Fail(err, "cannot list " + folder_);
    }
    std::string copy = save.Copy(number_);
    Bytes bytes;
    // The copy is held in memory before anything is written, so the restore does not depend on
    // that file surviving the save, which keeps only the latest copies.
    if (!ReadWholeFile(copy, bytes)) {
        return Fail(err, "there is no readable " + Name(copy) +
                             " (layout history lists the "
                             "kept layouts)");
    }
    Bytes current;
    // Equal bytes are not written again, so repeating a restore does not push an older layout out
    // of the kept copies.
    if (ReadWholeFile(save.target, current) && current == bytes) {
        out << Name(save.target) << " holds the layout of " << Name(copy)
            << " already; nothing was written\n";
        return kDone;
    }
    editor::save::SaveOutcome outcome =
        editor::save::SaveKeepingCopies(save.target, bytes.data(), bytes.size());
    if (outcome == editor::save::SaveOutcome::Failed) {
        return Fail(err, "cannot write " + std::string(save.target) +
                             "; it and its copies are as they were");
    }
    out << "restored " << Name(copy) << " as " << Name(save.target) << ": " << PropsText(bytes)
        << "\n";
    std::vector<uint32_t> after;
    editor::save::ListCopies(save.target, after);
    // A lost copy is a warning only, since the restore itself succeeded. Otherwise the highest
    // number is compared: if it went from 7 to 8, copy 8 holds the replaced layout. If it did not
    // rise, no undo is offered.
    if (outcome == editor::save::SaveOutcome::SavedWithoutCopy) {
        err << "layout: kept no copy of the layout it replaced\n";
    } else if (!after.empty() && (before.empty() || after.back() > before.back())) {
        out << "the layout it replaced is " << Name(save.Copy(after.back())) << " (layout restore "
            << after.back() << " puts it back)\n";
    }
    return kDone;
}

int HistoryCommands::Diff(std::ostream& out, std::ostream& err) {
    Bytes before, after;
    // The second save is not read when the first one fails, so one message at most is printed.
    if (!Read(before_, before, err) || !Read(after_, after, err)) return kFailed;
    std::vector<Prop> earlier = PropsOf(before), later = PropsOf(after);
    LayoutChanges changes = Compare(earlier, later, tolerance_);
    out << before_ << ": " << PropsText(before) << "; " << after_ << ": " << PropsText(after)
        << "\n";
    for (const PropChange& change : changes.changes) {
        // Unchanged props are left out here and appear only as a count in the last line.
        if (change.kind != PropChange::Kind::Unchanged) out << Describe(change) << "\n";
    }
    out << after_ << " against " << before_ << ": " << Summary(changes) << "; "
        << Counted(changes.Count(PropChange::Kind::Unchanged), "prop", "props") << " unchanged\n";
    // The status carries the answer, so a script can tell equal saves from different ones without
    // reading the text.
    return changes.Same() ? kDone : kDiffers;
}

}  // namespace layout
