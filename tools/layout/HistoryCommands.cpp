// `history`, `restore` and `diff`: the layouts that SAVE kept of the files it replaced
// (editor/SaveCopies.h), one of them put back, and what changed between two saves.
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

// The save file of a folder, where it leads through links: its copies lie beside that file.
struct SaveInFolder {
    bool Find(const std::string& folder) {
        std::string path = Utf8(FsPath(folder) / editor::save::kFileName);
        return path.size() < sizeof target && platform::Files().FinalPath(path.c_str(), target);
    }
    std::string Copy(uint32_t number) const {
        char path[platform::kMaxPathSize];
        return editor::save::CopyPath(target, number, path) ? path : "";
    }
    char target[platform::kMaxPathSize] = {};
};

std::string Name(const std::string& path) { return Utf8(FsPath(path).filename()); }

// When a file was last written, in local time: for a copy, when its layout was saved.
std::string WrittenAt(const std::string& path) {
    std::error_code error;
    fs::file_time_type written = fs::last_write_time(FsPath(path), error);
    if (error) return "at an unknown time";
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
    SaveReader save;
    if (!save.Open(path) || KindOf(save.Head()) == FileKind::Json) return false;
    if (!ReadProps(save, layout.props)) return false;
    layout.text = PropsText(save, layout.props);
    return true;
}

// Whether the regular file at `path` holds exactly `bytes`.
bool HoldsExactly(const std::string& path, const std::string& bytes) {
    platform::FileSystem& files = platform::Files();
    platform::FileSystem::Handle file = files.OpenForReading(path.c_str());
    if (!file) return false;
    uint64_t size = 0;
    bool same = files.Size(file, size) && size == bytes.size();
    if (same) {
        std::string held(bytes.size(), '\0');
        same = files.Read(file, held.data(), held.size()) == held.size() && held == bytes;
    }
    files.Close(file);
    return same;
}

int History(Console& console, const std::string& folder) {
    SaveInFolder save;
    std::vector<uint32_t> numbers;
    if (!save.Find(folder) || !editor::save::ListCopies(save.target, numbers)) {
        return console.Refuse("cannot list " + folder);
    }
    Layout now;
    bool hasCurrent = ReadLayout(save.target, now);
    console.out << Name(save.target) << ": "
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
        console.out << WrittenAt(path) << "  " << kept.text
                    << "; the save file since: " << Summary(Compare(kept.props, now.props)) << "\n";
    }
    return kDone;
}

struct RestoreOptions {
    uint32_t number = 0;
    std::string folder = ".";
};

int Restore(Console& console, const RestoreOptions& options) {
    SaveInFolder save;
    std::vector<uint32_t> before;
    if (!save.Find(options.folder) || !editor::save::ListCopies(save.target, before)) {
        return console.Refuse("cannot list " + options.folder);
    }
    std::string copy = save.Copy(options.number);
    std::string bytes;
    if (!ReadWholeFile(copy, bytes)) {
        return console.Refuse("there is no readable " + Name(copy) +
                              " (layout history lists the kept layouts)");
    }
    if (HoldsExactly(save.target, bytes)) {
        console.out << Name(save.target) << " holds the layout of " << Name(copy)
                    << " already; nothing was written\n";
        return kDone;
    }
    editor::save::SaveOutcome outcome =
        editor::save::SaveKeepingCopies(save.target, bytes.data(), bytes.size());
    if (outcome == editor::save::SaveOutcome::Failed) {
        return console.Refuse("cannot write " + std::string(save.target) +
                              "; it and its copies are as they were");
    }
    Layout restored;
    ReadLayout(save.target, restored);
    console.out << "restored " << Name(copy) << " as " << Name(save.target) << ": " << restored.text
                << "\n";
    std::vector<uint32_t> after;
    editor::save::ListCopies(save.target, after);
    if (outcome == editor::save::SaveOutcome::SavedWithoutCopy) {
        console.Say("kept no copy of the layout it replaced");
    } else if (!after.empty() && (before.empty() || after.back() > before.back())) {
        console.out << "the layout it replaced is " << Name(save.Copy(after.back()))
                    << " (layout restore " << after.back() << " puts it back)\n";
    }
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
        if (change.kind != PropChange::Kind::Unchanged) console.out << Describe(change) << "\n";
    }
    console.out << options.after << " against " << options.before << ": " << Summary(changes)
                << "; " << Counted(changes.Count(PropChange::Kind::Unchanged), "prop", "props")
                << " unchanged\n";
    return changes.Same() ? kDone : kDiffers;
}

}  // namespace

Command AddHistory(CLI::App& program) {
    auto folder = std::make_shared<std::string>(".");
    CLI::App* history =
        program.add_subcommand("history", "The layouts SAVE kept, and how the save differs");
    history->add_option("FOLDER", *folder, "the folder of ObjectSave.bin (default: this one)");
    history->footer(
        "Each SAVE keeps the file it replaces as ObjectSave.bin.<number> beside it, the highest "
        "number the newest, and the last " +
        std::to_string(editor::save::kKeptCopies) +
        " of them. Per copy: when its layout was saved, its props, and what the save file has "
        "added, removed, moved or turned since (props matched by model and position).");
    return {history, [folder](Console& console) { return History(console, *folder); }};
}

Command AddRestore(CLI::App& program) {
    auto options = std::make_shared<RestoreOptions>();
    CLI::App* restore =
        program.add_subcommand("restore", "Put a kept layout back as ObjectSave.bin");
    restore->add_option("NUMBER", options->number, "the copy's number, as history lists it")
        ->required()
        ->check(CLI::Range(1u, editor::save::kLastCopyNumber));
    restore->add_option("FOLDER", options->folder,
                        "the folder of ObjectSave.bin (default: this one)");
    restore->footer(
        "The save file is replaced as SAVE replaces it, and the layout it held is kept as the "
        "next copy, so that `layout restore` with that number undoes the restore. LOAD in the "
        "game then builds the restored layout.");
    return {restore, [options](Console& console) { return Restore(console, *options); }};
}

Command AddDiff(CLI::App& program) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App* diff = program.add_subcommand("diff", "What changed between two saves, prop by prop");
    diff->add_option("BEFORE", options->before, "the earlier save")->required();
    diff->add_option("AFTER", options->after, "the later save")->required();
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
