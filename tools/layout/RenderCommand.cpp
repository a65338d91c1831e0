// `render`: a 3D PNG picture of the props LOAD builds from a save, drawn by the sandbox's window.
#include <memory>
#include <optional>
#include <vector>

#include "tools/layout/Command.h"
#include "tools/layout/Render.h"
#include "tools/layout/Report.h"

namespace layout {

namespace {

struct Options {
    std::string input;
    std::string output;
    std::vector<double> from, at;  // the viewpoint; empty: the editor's camera
};

std::optional<Viewpoint> PointOf(const std::vector<double>& xyz) {
    if (xyz.size() != 3) return std::nullopt;
    return Viewpoint{xyz[0], xyz[1], xyz[2]};
}

int Render(Console& console, const Options& options) {
    if (kNoRenderReason) {
        console.Say(kNoRenderReason);
        return kNotInThisBuild;
    }
    SaveReader save;
    if (!console.OpenSave(options.input, save)) return kFailed;
    std::unique_ptr<Output> output = console.OpenOutput(options.output, {options.input});
    if (!output) return kFailed;
    // At most a table's worth of props: the file is read only as far as LOAD reads it.
    Records taken;
    SaveTally tally;
    if (!TakenRecords(save, tally, taken)) return console.ReadFailed(options.input);
    std::string png, problem;
    if (!RenderPng(BaseName(options.input), taken, PointOf(options.from), PointOf(options.at), png,
                   problem)) {
        return console.Refuse(problem + "; nothing was written");
    }
    output->Write(png);
    return console.Finish(*output, options.output,
                          "a 3D view of " + Counted(taken.size(), "prop", "props"));
}

}  // namespace

Command AddRender(CLI::App& program) {
    auto options = std::make_shared<Options>();
    CLI::App* render = program.add_subcommand("render", "A 3D PNG picture of the layout");
    render->add_option("FILE", options->input, "the save file")->required();
    render->add_option("-o,--output", options->output, "the PNG file to write")->required();
    CLI::Option* from =
        render->add_option("--from", options->from, "the eye at X Y Z")->expected(3);
    render->add_option("--at", options->at, "looking at X Y Z")->expected(3)->needs(from);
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
