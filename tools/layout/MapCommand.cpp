// `map`: a top-down PNG picture of the props LOAD builds from a save.
#include <memory>

#include "tools/layout/Command.h"
#include "tools/layout/Map.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

struct Paths {
    std::string input;
    std::string output;
};

int Map(Console& console, const Paths& paths) {
    if (kNoMapReason) {
        console.Say(kNoMapReason);
        return kNotInThisBuild;
    }
    SaveReader save;
    if (!console.OpenSave(paths.input, save)) return kFailed;
    std::unique_ptr<Output> output = console.OpenOutput(paths.output, {paths.input});
    if (!output) return kFailed;
    // At most a table's worth of props: the file is read only as far as LOAD reads it.
    MapContent content;
    SaveTally tally;
    if (!TakenRecords(save, tally, content.props)) return console.ReadFailed(paths.input);
    content.notDrawn = tally.entries() - content.props.size();
    std::string png, problem;
    if (!DrawMapPng(BaseName(paths.input), content, png, problem)) {
        return console.Refuse(problem + "; nothing was written");
    }
    output->Write(png);
    return console.Finish(*output, paths.output,
                          "a map of " + Counted(content.props.size(), "prop", "props"));
}

}  // namespace

Command AddMap(CLI::App& program) {
    auto paths = std::make_shared<Paths>();
    CLI::App* map = program.add_subcommand("map", "A top-down PNG picture of the layout");
    map->add_option("FILE", paths->input, "the save file")->required();
    map->add_option("-o,--output", paths->output, "the PNG file to write")->required();
    map->footer(
        "Each prop LOAD builds shows as its model's footprint, turned as the prop is and in the "
        "model's colour, with a line towards where it faces; north (+y) is up. With a grid that "
        "names its coordinates, a scale bar and a legend. In the Linux build only.");
    return {map, [paths](Console& console) { return Map(console, *paths); }};
}

}  // namespace layout
