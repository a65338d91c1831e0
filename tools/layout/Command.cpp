/*
 * Gives the commands shared ways to open inputs, open and complete outputs, and report on both, so
 * that exit statuses and wording agree. An input is opened first and then judged by its leading
 * bytes, so a save and a JSON text are not mistaken for each other. An output is compared with the
 * inputs before it is opened, then takes its bytes, and Finish alone decides between kDone and
 * kNotWritten. WritePicture runs through that whole sequence for a command that draws. Refusals go
 * through Refuse, which prints the reason and yields kFailed.
 */
#include "tools/layout/Command.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/InputFiles.h"
#include "tools/layout/Report.h"

namespace layout {

void Console::Say(const std::string& message) { err << "layout: " << message << "\n"; }

int Console::Refuse(const std::string& message) {
    Say(message);
    return kFailed;
}

namespace {

namespace fs = std::filesystem;

// The files beside `path` whose names are its own and an extension, when nothing is at `path`:
// Explorer hides the extension of a name it knows, so "ObjectSave" is what a person sees of
// ObjectSave.bin. "" when there are none.
std::string NamedWithAnExtension(const std::string& path) {
    // Something that exists but cannot be read failed for another reason, so no other name is
    // suggested for it.
    if (platform::Files().Exists(path.c_str())) return "";
    fs::path typed(path);
    std::string stem = typed.filename().string();
    // A bare name has an empty parent path, which cannot be listed, so the current folder stands
    // in. The names found are joined to the parent as typed, so "ObjectSave" suggests
    // "ObjectSave.bin" without a "./" before it.
    fs::path folder = typed.has_parent_path() ? typed.parent_path() : fs::path(".");
    std::vector<std::string> found;
    std::error_code error;
    // With an error_code, a folder that cannot be opened gives an empty range and not an
    // exception, and the caller falls back to its general message.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // The dot is part of the match, so "ObjectSave" finds "ObjectSave.bin" but not
        // "ObjectSave2.bin". A path ending in a slash has an empty stem, which would otherwise
        // match names that begin with a dot.
        if (stem.empty() || !name.starts_with(stem + ".")) continue;
        std::string extension = name.substr(stem.size() + 1);
        // Just one extension may follow: "ObjectSave.bin.old" and "ObjectSave." are both passed
        // over.
        if (extension.empty() || extension.find('.') != std::string::npos) continue;
        found.push_back((typed.parent_path() / name).string());
    }
    // Directory order is unspecified; sorting keeps the message the same from run to run. Three
    // names read "a, b or c".
    std::sort(found.begin(), found.end());
    std::string text;
    for (size_t i = 0; i < found.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == found.size() ? " or " : ", ") + found[i];
    }
    return text;
}

// Why the file at `path` cannot be read, naming the file a person most likely meant.
std::string CannotRead(const std::string& path) {
    std::string meant = NamedWithAnExtension(path);
    if (meant.empty())
        return "cannot read " + path + " (missing, not a regular file, or not readable)";
    return "cannot read " + path + ": there is no such file, but there is " + meant +
           " (Windows hides the extension of a name it knows): name it whole";
}

}  // namespace

bool Console::OpenSave(const std::string& path, SaveReader& save) {
    if (!save.Open(path)) {
        Refuse(CannotRead(path));
        return false;
    }
    // The kind is taken from the content, not the name, and can be asked for only once Open has
    // succeeded.
    if (KindOf(save.Head()) == FileKind::Json) {
        Refuse(tools::JsonIsNoSave(path));
        return false;
    }
    return true;
}

bool Console::ReadJson(const std::string& path, std::string& text) {
    // The text is filled before its kind is judged, so a caller must go by the result and not by
    // whether the text is empty.
    if (!ReadWholeFile(path, text)) {
        Refuse(CannotRead(path));
        return false;
    }
    if (KindOf(text) == FileKind::Save && !NamedAsJson(path)) {
        Refuse(path + " is no JSON text (it does not begin with \"{\"); if it is a save, " +
               "`layout show " + path + "` shows it and `layout to-json " + path +
               "` turns it into JSON");
        return false;
    }
    return true;
}

int Console::ReadFailed(const std::string& path) {
    return Refuse("cannot read " + path + " to its end (it shrank, or the disk failed)");
}

void Console::WarnOfTail(const std::string& path, const SaveReader& save, const char* fate) {
    // A warning only: it leaves the exit status alone. With records of 36 bytes, a file of 100
    // bytes has two whole records and a tail of 28.
    if (save.trailingBytes() == 0) return;
    Say("the last " + std::to_string(save.trailingBytes()) + " bytes of " + path +
        " are no whole record (LOAD never reads them) and are " + fate);
}

std::unique_ptr<Output> Console::OpenOutput(const std::string& path,
                                            const std::vector<std::string>& inputs, bool inPlace,
                                            OutputKind kind) {
    // This has to come before Output::Open, while a clash can still be refused with the input
    // untouched. An edit in place skips the check for all its inputs, not just the one it edits.
    if (!inPlace) {
        for (const std::string& input : inputs) {
            if (SameFile(path, input)) {
                Refuse("the output " + path + " is the input " + input +
                       (path == input ? "" : " (the same file)") +
                       ": write to another file; nothing was written");
                return nullptr;
            }
        }
    }
    std::string problem;
    std::unique_ptr<Output> output = Output::Open(path, out, problem, kind);
    if (!output) Refuse(problem);
    return output;
}

int Console::Finish(Output& output, const std::string& path, const std::string& what) {
    if (!output.Finish()) {
        // RunCommandLine reads this flag so that a failed flush of standard output is not reported
        // a second time.
        saidNotWritten = true;
        Say("cannot write " + path + " whole" +
            (output.ReplacesFile() ? " (a full disk?); it is as it was" : ""));
        return kNotWritten;
    }
    // The report goes to the same stream that Output::Open was given, so it is left out unless a
    // file is replaced; it could otherwise land among the output's own bytes.
    if (output.ReplacesFile()) {
        out << "wrote " << path << ": " << what << output.Afterwards() << "\n";
    }
    return kDone;
}

int Console::WriteOutput(const std::string& path, const std::vector<std::string>& inputs,
                         std::string_view bytes, const std::string& what, bool inPlace,
                         OutputKind kind) {
    std::unique_ptr<Output> output = OpenOutput(path, inputs, inPlace, kind);
    if (!output) return kFailed;
    output->Write(bytes);
    return Finish(*output, path, what);
}

int WritePicture(Console& console, const char* notInThisBuild, const std::string& input,
                 const std::string& output, const std::string& what, const DrawPicture& draw) {
    // A build that cannot draw says so before any file is touched.
    if (notInThisBuild) {
        console.Say(notInThisBuild);
        return kNotInThisBuild;
    }
    SaveReader save;
    if (!console.OpenSave(input, save)) return kFailed;
    // The output is opened before the records are read and drawn, so a bad output path is refused
    // before that work. A return between here and Finish drops the output unfinished.
    std::unique_ptr<Output> picture = console.OpenOutput(output, {input});
    if (!picture) return kFailed;
    Records taken;
    SaveTally tally;
    if (!TakenRecords(save, tally, taken)) return console.ReadFailed(input);
    std::string png, problem;
    if (!draw(taken, tally.entries(), png, problem)) {
        return console.Refuse(problem + "; nothing was written");
    }
    picture->Write(png);
    return console.Finish(*picture, output, what + " " + Counted(taken.size(), "prop", "props"));
}

std::string BaseName(const std::string& path) {
    // Both separators count, whichever comes last: "saves\old/a.bin" gives "a.bin". A path that
    // ends in a separator gives an empty name.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace layout
