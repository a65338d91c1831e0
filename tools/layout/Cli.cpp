#include "tools/layout/Cli.h"

#include <exception>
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

// Every command, in the order the help lists them.
constexpr AddCommand kCommands[] = {
    AddShow, AddCheck,  AddToJson,  AddFromJson, AddMerge, AddMove,
    AddMap,  AddRender, AddHistory, AddRestore,  AddDiff,
};

}  // namespace

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kAbout, "layout"};
    app.require_subcommand(1, 1);
    std::vector<Command> commands;
    for (AddCommand add : kCommands) commands.push_back(add(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? kDone : kFailed;
    }

    Console console(out, err);
    int status = kFailed;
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

}  // namespace layout
