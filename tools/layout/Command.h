#pragma once
// How a command of `layout` is made, and what it reads and writes through. Each command adds
// itself, its options and its help to the program and hands back what runs it once the command
// line is read; Cli.cpp lists every command once. Every command opens its files through the
// Console, so that each tells a save from a JSON text, keeps its inputs from being overwritten
// and writes its outputs (Output.h) alike, and says so in the same words.
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/layout/Cli.h"
#include "tools/layout/Input.h"
#include "tools/layout/Output.h"

namespace layout {

class Console {
public:
    Console(std::ostream& out, std::ostream& err) : out(out), err(err) {}

    std::ostream& out;
    std::ostream& err;
    bool saidNotWritten = false;  // that an output could not be written whole

    // "layout: MESSAGE" on standard error.
    void Say(const std::string& message);
    // Says so, and gives the status of a refusal.
    int Refuse(const std::string& message);

    // Opens the save at `path`; refuses (false, and says why) what cannot be read, and a JSON
    // text.
    bool OpenSave(const std::string& path, SaveReader& save);
    // The JSON text at `path`; refuses what cannot be read, and what begins as no JSON text does
    // unless its name says JSON (then the JSON reader says what is wrong with it).
    bool ReadJson(const std::string& path, std::string& text);
    // Says that the save at `path` could not be read as far as it was long.
    int ReadFailed(const std::string& path);
    // Says what becomes of the bytes after the save's last whole record, if there are any.
    void WarnOfTail(const std::string& path, const SaveReader& save, const char* fate);

    // Opens the output `path` of a command that reads `inputs`; refuses (null, and says why) an
    // output that cannot be written, and one that is one of the inputs, by any name, unless the
    // command edits that input in place.
    std::unique_ptr<Output> OpenOutput(const std::string& path,
                                       const std::vector<std::string>& inputs, bool inPlace = false,
                                       OutputKind kind = OutputKind::Other);
    // Completes `output`: "wrote PATH: WHAT" where it replaced a file (and what became of the
    // layout a save replaced), and kDone; or says it could not be written whole, and kNotWritten.
    int Finish(Output& output, const std::string& path, const std::string& what);
    // Both, for an output made whole in memory.
    int WriteOutput(const std::string& path, const std::vector<std::string>& inputs,
                    std::string_view bytes, const std::string& what, bool inPlace = false,
                    OutputKind kind = OutputKind::Other);
};

// A command of the program, and what runs it: its exit status.
struct Command {
    CLI::App* app;
    std::function<int(Console&)> run;
};
using AddCommand = Command (*)(CLI::App& program);

Command AddShow(CLI::App& program);      // ReportCommands.cpp
Command AddCheck(CLI::App& program);     // ReportCommands.cpp
Command AddToJson(CLI::App& program);    // JsonCommands.cpp
Command AddFromJson(CLI::App& program);  // JsonCommands.cpp
Command AddMerge(CLI::App& program);     // EditCommands.cpp
Command AddMove(CLI::App& program);      // EditCommands.cpp
Command AddMap(CLI::App& program);       // MapCommand.cpp
Command AddRender(CLI::App& program);    // RenderCommand.cpp
Command AddHistory(CLI::App& program);   // HistoryCommands.cpp
Command AddRestore(CLI::App& program);   // HistoryCommands.cpp
Command AddDiff(CLI::App& program);      // HistoryCommands.cpp

// The file's name without its folders, for titles.
std::string BaseName(const std::string& path);

// Makes the PNG of a picture of the records LOAD takes from a save of `entries` entries; false
// with `problem` set when it cannot be made.
using DrawPicture = std::function<bool(const Records& taken, uint64_t entries, std::string& png,
                                       std::string& problem)>;
// What `map` and `render` do: a picture of the props LOAD builds from the save at `input`,
// written to `output` as "WHAT N props". The save is read only as far as LOAD reads it, so at
// most a table's worth. `notInThisBuild`: why this build makes no such picture, or null.
int WritePicture(Console& console, const char* notInThisBuild, const std::string& input,
                 const std::string& output, const std::string& what, const DrawPicture& draw);

}  // namespace layout
