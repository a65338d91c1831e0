// `render`: a 3D PNG picture of the props LOAD builds from a save, drawn by the sandbox's window.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tools/layout/Command.h"
#include "tools/layout/Render.h"

namespace layout {

namespace {

struct Options {
    std::string input;
    std::string output;
    std::vector<double> from, at;  // the viewpoint; empty: the editor's camera
};

// An option that was not given leaves its vector empty, which becomes nullopt here and so selects
// the editor's camera in RenderPng. Only exactly three numbers make a point.
std::optional<Viewpoint> PointOf(const std::vector<double>& xyz) {
    if (xyz.size() != 3) return std::nullopt;
    return Viewpoint{xyz[0], xyz[1], xyz[2]};
}

int Render(Console& console, const Options& options) {
    return WritePicture(
        console, kNoRenderReason, options.input, options.output, "a 3D view of",
        [&](const Records& taken, uint64_t, std::string& png, std::string& problem) {
            return RenderPng(BaseName(options.input), taken, PointOf(options.from),
                             PointOf(options.at), png, problem);
        });
}

// A viewpoint's coordinate: a finite number that a float holds, as the world's are.
const CLI::Validator kCoordinate(
    [](std::string& text) -> std::string {
        double value = 0;
        // An empty string means accepted to CLI11, so a word such as "abc" passes here and is
        // refused when the option converts it.
        if (!CLI::detail::lexical_cast(text, value)) return {};  // the option says it is no number
        // RenderPng narrows the coordinates to float, and that conversion is undefined for a value
        // beyond float's range. "1e39" is a finite double but larger than the greatest float, so
        // it is refused here, as are "inf" and "nan".
        if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max())
            return {};
        return text + " is no coordinate: a point of the world is a finite number, at most " +
               "3.4e38 across";
    },
    "COORDINATE");

}  // namespace

Command AddRender(CLI::App& program) {
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The copy of the pointer in the returned lambda keeps them alive until the
    // command runs.
    auto options = std::make_shared<Options>();
    CLI::App* render = program.add_subcommand("render", "A 3D PNG picture of the layout");
    render->add_option("FILE", options->input, "the save file")->required();
    render->add_option("-o,--output", options->output, "the PNG file to write")->required();
    CLI::Option* from = render->add_option("--from", options->from, "the eye at X Y Z")
                            ->expected(3)
                            ->check(kCoordinate);
    render->add_option("--at", options->at, "looking at X Y Z")
        ->expected(3)
        ->check(kCoordinate)
        ->needs(from);
    // Looked up by name, so `--at` must already be added. With the `needs(from)` above it makes
    // the two options come together or not at all.
    from->needs("--at");
    render->footer(
        "The props LOAD builds, drawn as the sandbox's window draws them (sandbox --view shows "
        "the same view with the editor's menu over it): by default from the editor's camera "
        "over the middle of the layout, as far out as it sees all of it; with --from and --at "
        "from any point. 1280 by 720, with the map inset and its legend. In the Linux build "
        "only.");
    return {render, [options](Console& console) { return Render(console, *options); }};
}

}  // namespace layout
