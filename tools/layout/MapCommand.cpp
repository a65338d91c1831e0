// `map`: a top-down PNG picture of the props LOAD builds from a save.
#include "tools/layout/Command.h"
#include "tools/layout/Map.h"

namespace layout {

namespace {

// The options' targets: filled while the command line is parsed, read when the command runs.
struct Paths {
    std::string input;
    std::string output;
};

int Map(Console& console, const Paths& paths) {
    return WritePicture(
        console, kNoMapReason, paths.input, paths.output, "a map of",
        [&](const Records& taken, uint64_t entries, std::string& png, std::string& problem) {
            // The difference is what the legend reports as not drawn: 100 entries with 97 taken
            // give 3. It is unsigned, so `taken` must not outnumber `entries`.
            MapContent content{taken, entries - taken.size()};
            return DrawMapPng(BaseName(paths.input), content, png, problem);
        });
}

}  // namespace

Command AddMap(CLI::App& program) {
    // CLI11 keeps references to these strings and writes to them after AddMap has returned. The
    // copy of the pointer in the returned command keeps them alive until it runs.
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
