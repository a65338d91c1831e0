// `history`, `restore` and `diff`: the layouts that SAVE kept of the files it replaced
// (editor/SaveCopies.h), one of them put back, and what changed between two saves.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/SaveCopies.h"
#include "editor/SaveFormat.h"
#include "platform/Files.h"
#include "tools/layout/Command.h"
#include "tools/layout/Compare.h"
#include "tools/layout/Report.h"
#include "tools/layout/Utf8Path.h"

namespace layout {

namespace {

namespace fs = std::filesystem;
using editor::save::CopyPlan;

// The save file of a folder, where it leads through links: its copies lie beside that file.
struct SaveInFolder {
    // Fills target, which the other methods read, so it has to succeed first. The path is looked
    // up only when the folder is a directory; an error in that test counts as no.
    bool Find(const std::string& folder) {
        std::error_code error;
        std::string path = Utf8(FsPath(folder) / editor::save::kFileName);
        return fs::is_directory(FsPath(folder), error) &&
               platform::Files().FinalPath(path.c_str(), target.text());
    }
    // An empty string when CopyPath cannot form the path. The result is a string of its own, as
    // the room it was written in ends with the call.
    std::string Copy(uint32_t number) const {
        platform::PathRoom path;
        return editor::save::CopyPath(Target(), number, path.text()) ? path.c_str() : "";
    }
    std::string Record() const {
        platform::PathRoom path;
        return editor::save::RecordPath(Target(), path.text()) ? path.c_str() : "";
    }
    // The folder the save file lies in, whole, for a person to find it.
    std::string Folder() const {
        // weakly_canonical also takes a path whose last parts do not exist, so the folder can be
        // named while it holds no save file. On an error the parent of the target as it stands is
        // given.
        std::error_code error;
        fs::path whole = fs::weakly_canonical(fs::absolute(FsPath(Target()), error), error);
        return Utf8((error ? FsPath(Target()) : whole).parent_path());
    }
    const char* Target() const { return target.c_str(); }
    platform::PathRoom target;
};

std::string Name(const std::string& path) { return Utf8(FsPath(path).filename()); }

// When a file was last written, in local time: for a copy, when its layout was saved.
std::string WrittenAt(const std::string& path) {
    std::error_code error;
    fs::file_time_type written = fs::last_write_time(FsPath(path), error);
    if (error) return "at an unknown time";
    // file_time_type counts from an epoch of the library's choosing, so it goes through the system
    // clock before the C time functions can take it.
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    char text[32];
    const std::tm* local = std::localtime(&seconds);
    if (!local || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local)) {
        return "at an unknown time";
    }
    return text;
}

// "12 props", and what LOAD leaves of the file's records.
std::string PropsText(const SaveReader& save, const std::vector<Prop>& props) {
    std::string text = Counted(props.size(), "prop", "props");
    // Unsigned, so it relies on there being no more props than records. 15 records of which 12
    // became props give "12 props (3 records LOAD leaves)".
    uint64_t left = save.records() - props.size();
    if (left > 0) text += " (" + Counted(left, "record", "records") + " LOAD leaves)";
    return text;
}

// A save's props as LOAD builds them, and what to say of them.
struct Layout {
    std::vector<Prop> props;
    std::string text;
};

// Reads the layout of the save at `path`; false when it cannot be read or holds a JSON text.
bool ReadLayout(const std::string& path, Layout& layout) {
    // text is set only after the props were read, so a failure leaves it as it was. A JSON text is
    // turned away by what Head() shows, before its contents could be taken for records.
    SaveReader save;
    if (!save.Open(path) || KindOf(save.Head()) == FileKind::Json) return false;
    if (!ReadProps(save, layout.props)) return false;
    layout.text = PropsText(save, layout.props);
    return true;
}

// Says that something at the record's name keeps the copies from being known.
std::string RecordInTheWay(const SaveInFolder& save) {
    return Name(save.Record()) + " is no record of the layouts SAVE kept (a file of someone " +
           "else's, a folder or a link): no layout is kept while it is in the way";
}

// Lists and changes nothing: a blocked record, a missing save or an unreadable copy is reported
// and the listing goes on, ending in kDone. Only a folder that Find cannot use is refused.
int History(Console& console, const std::string& folder) {
    SaveInFolder save;
    if (!save.Find(folder)) return console.Refuse("cannot look in " + folder);
    std::vector<uint32_t> numbers, numbered;
    if (!editor::save::ListCopies(save.Target(), numbers)) console.Say(RecordInTheWay(save));
    // When there is no save file, now.props stays empty, and the copies below are compared with an
    // empty layout, so their props count as removed.
    Layout now;
    bool hasCurrent = ReadLayout(save.Target(), now);
    console.out << Name(save.Target()) << " in " << save.Folder() << ": "
                << (hasCurrent ? now.text : std::string("none (no file, or not readable)")) << "\n";
    if (numbers.empty()) console.out << "no layouts kept\n";
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
        std::string path = save.Copy(*number);
        Layout kept;
        console.out << Name(path) << "  ";
        if (!ReadLayout(path, kept)) {
            console.out << "cannot be read\n";
            continue;
        }
        // The copy is the earlier side and the save file the later one, so a prop that is in the
        // save file alone counts as added.
        console.out << WrittenAt(path) << "  " << kept.text
                    << "; the save file since: " << Summary(Compare(kept.props, now.props)) << "\n";
    }
    // Files named as copies that no save kept: a player's own, or an earlier version's.
    std::string others;
    // ListNumbered goes by the file names, ListCopies by what SAVE kept. With 1, 2 and 3 named and
    // 2 and 3 kept, the line below names copy 1.
    editor::save::ListNumbered(save.Target(), numbered);
    for (uint32_t number : numbered) {
        if (std::count(numbers.begin(), numbers.end(), number)) continue;
        others += (others.empty() ? "" : ", ") + Name(save.Copy(number));
    }
    if (!others.empty()) console.out << "not kept by SAVE, left as they are: " << others << "\n";
    return kDone;
}

struct RestoreOptions {
    // Text, not a number, so that ParseCopyNumber decides what is valid and the refusal can quote
    // what was typed.
    std::string number;
    std::string folder = ".";
    bool letGo = false;
};

// Whether the save file holds exactly what the kept copy at `copy` (at most kCopyMaxBytes) holds.
bool HoldsTheCopy(const char* save, const std::string& copy) {
    platform::FileSystem& files = platform::Files();
    std::string bytes[2];
    // The answer is also false when either file is missing, too large or cut short; Restore then
    // goes on to the full write, which reports its own failures.
    const char* paths[2] = {save, copy.c_str()};
    for (int i = 0; i < 2; ++i) {
        platform::FileSystem::Handle file = files.OpenForReading(paths[i]);
        if (!file) return false;
        uint64_t size = 0;
        // The size is tested before the buffer grows to it. A save larger than a copy may be
        // cannot equal one, so false is the right answer there too.
        bool read = files.Size(file, size) && size <= editor::save::kCopyMaxBytes;
        if (read) {
            bytes[i].resize(static_cast<size_t>(size));
            read = files.Read(file, bytes[i].data(), bytes[i].size()) == size;
        }
        // Closed before the result is looked at, so a failed read leaves no handle open.
        files.Close(file);
        if (!read) return false;
    }
    return bytes[0] == bytes[1];
}

// Hands the file at `path` (where it stands: no link followed) to `writer` a piece at a time.
bool CopyInto(const std::string& path, editor::save::SaveWriter& writer) {
    platform::FileSystem& files = platform::Files();
    platform::FileSystem::Handle file = files.OpenHere(path.c_str());
    if (!file) return false;
    uint64_t size = 0;
    bool copied = files.Size(file, size);
    char piece[4096];
    for (uint64_t at = 0; copied && at < size;) {
        // The last piece is the rest: 10000 bytes go as 4096, 4096 and 1808. An empty file takes
        // no turn of the loop and counts as copied.
        size_t asked = static_cast<size_t>(std::min<uint64_t>(sizeof piece, size - at));
        // A short read fails the copy, so a file that shrank meanwhile is not passed on as whole.
        copied = files.Read(file, piece, asked) == asked && writer.Write(piece, asked);
        at += asked;
    }
    files.Close(file);
    return copied;
}

// What a save by `plan` would lose: the layouts that no file would hold afterwards.
std::vector<std::string> Lost(const CopyPlan& plan, const SaveInFolder& save) {
    std::vector<std::string> lost;
    if (plan.replacedLost) {
        lost.push_back("the layout " + Name(save.Target()) +
                       " holds now (it cannot be kept: larger than " +
                       std::to_string(editor::save::kCopyMaxBytes) +
                       " bytes, not readable, or no number is free)");
    }
    // plan.taken does not count as lost, since the save file holds those layouts after the
    // restore.
    for (uint32_t number : plan.older) lost.push_back(Name(save.Copy(number)));
    return lost;
}

// Works in stages that leave the save as it is until Commit: Begin, the copy's bytes and Finish
// prepare the new file, Plan tells what the change would cost, and a return before Commit gives it
// up.
int Restore(Console& console, const RestoreOptions& options) {
    uint32_t number = 0;
    if (!editor::save::ParseCopyNumber(options.number, number)) {
        return console.Refuse("restore takes a copy's number as layout history lists it (1 to " +
                              std::to_string(editor::save::kLastCopyNumber) + "), not \"" +
                              options.number + "\"");
    }
    SaveInFolder save;
    if (!save.Find(options.folder)) return console.Refuse("cannot look in " + options.folder);
    std::vector<uint32_t> kept;
    // History goes on without a list of copies; here it is needed, as a file with the right name
    // alone does not show that SAVE kept it.
    if (!editor::save::ListCopies(save.Target(), kept)) return console.Refuse(RecordInTheWay(save));
    std::string copy = save.Copy(number);
    if (!std::count(kept.begin(), kept.end(), number)) {
        return console.Refuse(Name(copy) + " is no layout kept here (layout history lists them; " +
                              "a file of your own comes back by renaming it to " +
                              Name(save.Target()) + ")");
    }
    // Repeating a restore ends here with success. Without this test the save would be replaced by
    // its own contents and the copies changed for nothing.
    if (HoldsTheCopy(save.Target(), copy)) {
        console.out << Name(save.Target()) << " holds the layout of " << Name(copy)
                    << " already; nothing was written\n";
        return kDone;
    }
    editor::save::SaveWriter writer;
    std::string unwritten =
        "cannot write " + std::string(save.Target()) + "; it and its copies are as they were";
    if (!writer.Begin(save.Target())) return console.Refuse(unwritten);
    if (!CopyInto(copy, writer)) return console.Refuse("cannot read " + Name(copy) + " whole");
    if (!writer.Finish()) return console.Refuse(unwritten);
    // The plan is read after Finish and before Commit, the last point at which the restore can
    // still be refused.
    std::vector<std::string> lost = Lost(writer.Plan(), save);
    if (!lost.empty() && !options.letGo) {
        std::string which;
        for (const std::string& layout : lost) which += (which.empty() ? "" : " and ") + layout;
        return console.Refuse("restoring " + Name(copy) + " would let go of " + which +
                              "; nothing was written (--let-go restores it all the same)");
    }
    // Commit fills in what was in fact kept and removed, and the messages below go by that, not by
    // the plan asked for earlier.
    CopyPlan done;
    editor::save::SaveOutcome outcome = writer.Commit(&done);
    if (outcome == editor::save::SaveOutcome::Failed) return console.Refuse(unwritten);
    Layout restored;
    ReadLayout(save.Target(), restored);
    console.out << "restored " << Name(copy) << " as " << Name(save.Target()) << ": "
                << restored.text << "\n";
    // Copy numbers start at 1, so a keptAs of 0 means that no copy was made; whether that calls
    // for a warning depends on the outcome.
    if (done.keptAs) {
        console.out << "the layout it replaced is " << Name(save.Copy(done.keptAs))
                    << " (layout restore " << done.keptAs << " puts it back)\n";
    } else if (outcome == editor::save::SaveOutcome::SavedWithoutCopy) {
        console.Say("kept no copy of the layout it replaced");
    }
    // The copies in taken went because the save file now has their layout, those in older went
    // without that, hence the two wordings.
    for (uint32_t gone : done.taken) {
        console.out << Name(save.Copy(gone)) << " went: " << Name(save.Target())
                    << " holds its layout now\n";
    }
    for (uint32_t gone : done.older) console.out << Name(save.Copy(gone)) << " went\n";
    return kDone;
}

struct DiffOptions {
    std::string before, after;
    float tolerance = kDefaultTolerance;
};

int Diff(Console& console, const DiffOptions& options) {
    SaveReader before, after;
    if (!console.OpenSave(options.before, before) || !console.OpenSave(options.after, after)) {
        return kFailed;
    }
    std::vector<Prop> earlier, later;
    if (!ReadProps(before, earlier)) return console.ReadFailed(options.before);
    if (!ReadProps(after, later)) return console.ReadFailed(options.after);
    LayoutChanges changes = Compare(earlier, later, options.tolerance);
    console.out << options.before << ": " << PropsText(before, earlier) << "; " << options.after
                << ": " << PropsText(after, later) << "\n";
    for (const PropChange& change : changes.changes) {
        if (!change.Unchanged()) console.out << Describe(change) << "\n";
    }
    console.out << options.after << " against " << options.before << ": " << Summary(changes)
                << "; " << Counted(changes.Unchanged(), "prop", "props") << " unchanged\n";
    // Differences are a result of their own, not a failure: a script can tell kDiffers from kDone
    // and from the kFailed of a save that did not open.
    return changes.Same() ? kDone : kDiffers;
}

}  // namespace

// The string is shared with the returned function, because the parser writes to it after this
// function has returned.
Command AddHistory(CLI::App& program) {
    auto folder = std::make_shared<std::string>(".");
    CLI::App* history =
        program.add_subcommand("history", "The layouts SAVE kept, and how the save differs");
    history->add_option("FOLDER", *folder, "the folder of ObjectSave.bin (default: this one)");
    history->footer(
        "Each SAVE (and each command of this tool that writes a save) keeps the file it replaces "
        "as ObjectSave.bin.<number> beside it, the highest number the newest, and the last " +
        std::to_string(editor::save::kKeptCopies) +
        " of them; ObjectSave.bin.copies beside them says which files they are. Per copy: when "
        "its layout was saved, its props, and what the save file has added, removed, moved or "
        "turned since (props matched by model and position). Files named as copies that no save "
        "kept are named last and never touched.");
    return {history, [folder](Console& console) { return History(console, *folder); }};
}

Command AddRestore(CLI::App& program) {
    auto options = std::make_shared<RestoreOptions>();
    CLI::App* restore =
        program.add_subcommand("restore", "Put a kept layout back as ObjectSave.bin");
    restore->add_option("NUMBER", options->number, "the copy's number, as history lists it")
        ->required();
    restore->add_option("FOLDER", options->folder,
                        "the folder of ObjectSave.bin (default: this one)");
    // The flag matters only when Lost names something; otherwise the restore runs the same with or
    // without it.
    restore->add_flag("--let-go", options->letGo,
                      "restore even when a layout there now would be lost");
    restore->footer(
        "The save file is replaced as SAVE replaces it: the layout it held is kept as the next "
        "copy, and the copy put back goes, since the save holds its layout now. So a restore "
        "loses no layout, and `layout restore` with the number it names undoes it. When the "
        "layout the save holds cannot be kept (a file larger than a copy may be), the restore "
        "says so and writes nothing, unless --let-go. LOAD in the game then builds the restored "
        "layout.");
    return {restore, [options](Console& console) { return Restore(console, *options); }};
}

Command AddDiff(CLI::App& program) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App* diff = program.add_subcommand("diff", "What changed between two saves, prop by prop");
    diff->add_option("BEFORE", options->before, "the earlier save")->required();
    diff->add_option("AFTER", options->after, "the later save")->required();
    // PositiveNumber turns down 0 and negative values while parsing, so a tolerance given by hand
    // reaches Compare above 0.
    diff->add_option("--tolerance", options->tolerance,
                     "how far apart two positions of one prop may be, in world units")
        ->check(CLI::PositiveNumber);
    diff->footer(
        "The props are what LOAD builds of each save. A prop of the same model within the "
        "tolerance of one before is that prop (perhaps turned, or in another room); the props "
        "of a model left over on both sides are paired nearest first as moved; the rest were "
        "added or removed. Exit status 0 when the props are the same, 1 when they differ, 2 "
        "when a save cannot be read.");
    return {diff, [options](Console& console) { return Diff(console, *options); }};
}

}  // namespace layout
