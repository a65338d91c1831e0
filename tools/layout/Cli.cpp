#include "tools/layout/Cli.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "tools/layout/Command.h"

namespace layout {

namespace {

constexpr const char* kAbout =
    "Reads, checks, converts, merges, moves and pictures (from above or in 3D) a prop layout, "
    "the editor's save file ObjectSave.bin (36 bytes a record, no header), and lists, restores "
    "and compares the layouts SAVE kept. An output named - is standard output. Exit status: 0 "
    "done; 1 check found records LOAD does not take, diff found the saves differ, map or render "
    "is not in this build, or an output could not be written whole (a file it replaces is then "
    "as it was); 2 a file could not be read or was refused: nothing was written then.";

constexpr const char* kVersion =
    "layout " TESSAL_VERSION ", the layout tool of Tessal " TESSAL_VERSION;

// Every command, in the order the help lists them.
constexpr AddCommand kCommands[] = {
    AddShow, AddCheck,  AddToJson,  AddFromJson, AddMerge, AddMove,
    AddMap,  AddRender, AddHistory, AddRestore,  AddDiff,
};

// What `layout` alone says: the commands, one a line, and how to begin.
void PrintShortHelp(const std::vector<Command>& commands, std::ostream& out) {
    out << "layout " TESSAL_VERSION
           " reads, checks and edits ObjectSave.bin, the editor's save file.\n"
        << "Type a command after layout in a command prompt in the game's folder, for example\n"
        << "    layout show ObjectSave.bin\n\n";
    for (const Command& command : commands) {
        std::string name = command.app->get_name();
        out << "  " << name << std::string(12 - std::min<size_t>(name.size(), 11), ' ')
            << command.app->get_description() << "\n";
    }
    out << "\n\"layout --help\" says more, \"layout show --help\" explains one command. A save\n"
        << "file dropped on layout.exe is shown.\n";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The least count of letters to put in, take out, change or swap with their neighbour to make
// one word the other, in any case.
size_t Distance(const std::string& typed, const std::string& name) {
    std::string a = Lower(typed), b = Lower(name);
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The commands nearest to a word that is none, when it is near enough to be a slip of one (two
// slips at most, and no more than one in every two letters): "\"show\"", "\"map\" or \"move\"".
std::string Nearest(const std::string& word, const std::vector<Command>& commands) {
    size_t best = std::min<size_t>(2, word.size() / 2);
    std::vector<std::string> nearest;
    for (const Command& command : commands) {
        size_t distance = Distance(word, command.app->get_name());
        if (distance > best) continue;
        if (distance < best) nearest.clear();
        best = distance;
        nearest.push_back("\"" + command.app->get_name() + "\"");
    }
    std::string text;
    for (size_t i = 0; i < nearest.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
    }
    return text;
}

bool IsCommand(const std::string& word, const std::vector<Command>& commands) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const Command& command) { return command.app->get_name() == word; });
}

// The command line as CLI11 is to read it: a save file alone is shown, as Explorer hands over a
// file dropped on the program. Empty, and the status to end with, when the first word is no
// command: the nearest commands are named.
std::vector<std::string> CommandLine(int argc, const char* const* argv,
                                     const std::vector<Command>& commands, Console& console,
                                     int& status) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0].starts_with("-") || IsCommand(words[0], commands)) return words;
    bool alone = words.size() == 1;
    if (alone && platform::Files().Exists(words[0].c_str())) return {"show", words[0]};
    std::string nearest = Nearest(words[0], commands);
    if (nearest.empty() && alone) return {"show", words[0]};  // show says what is not there
    status = console.Refuse("there is no command \"" + words[0] + "\"" +
                            (nearest.empty() ? "" : "; did you mean " + nearest + "?") +
                            " (layout --help lists them)");
    return {};
}

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kAbout, "layout"};
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", kVersion);
    std::vector<Command> commands;
    for (AddCommand add : kCommands) commands.push_back(add(app));

    Console console(out, err);
    if (argc <= 1) {
        PrintShortHelp(commands, out);
        return kDone;
    }
    int status = kFailed;
    std::vector<std::string> words = CommandLine(argc, argv, commands, console, status);
    if (words.empty()) return status;
    try {
        std::reverse(words.begin(), words.end());  // CLI11 takes them last first
        app.parse(words);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? kDone : kFailed;
    }

    // What the libraries throw (memory running out) ends the run; an output not finished is
    // abandoned on the way out, and a file it would have replaced stays as it was.
    try {
        for (const Command& command : commands) {
            if (*command.app) status = command.run(console);
        }
    } catch (const std::exception& error) {
        return console.Refuse(error.what());
    }
    // Standard output is an output too: a table that did not reach it whole is no success.
    if (!out.flush() && status != kFailed && !console.saidNotWritten) {
        console.Say("cannot write standard output whole");
        return kNotWritten;
    }
    return status;
}

}  // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Launch& launch) {
    int status = RunCommandLine(argc, argv, out, err);
    if (launch.ownWindow) {
        // The window closes with the program: what it said stays until a key is pressed.
        out << "\nPress a key to close this window.\n";
        out.flush();
        err.flush();
        if (launch.waitForKey) launch.waitForKey();
    }
    return status;
}

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    return Run(argc, argv, out, err, ThisLaunch());
}

}  // namespace layout
