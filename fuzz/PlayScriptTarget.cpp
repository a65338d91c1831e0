// Any text through the play-script parser. It gives either steps and no errors, or errors and
// no steps; every step and error carries the number of a line of the text, in ascending order,
// and each line is judged by itself alone, whatever stands around it; every step holds values
// the player can play (a key code, a menu row, a frame count in range, finite cursor numbers);
// and the steps, written back as text in the format's own words, parse again to the same steps.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Menu.h"
#include "fuzz/Check.h"
#include "tools/sandbox/PlayScript.h"
#include "tools/sandbox/Visit.h"

namespace {

using fuzz::Require;
using namespace sandbox;

// The text's lines as the format counts them: split at '\n', a last line without one counts.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    do {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    } while (!text.empty());
    return lines;
}

// The step in the format's own words: the one writer of steps, which also tells two steps apart
// (a NaN an expectation holds is no value equal to itself, its text is).
std::string Written(const Action& action) { return FormatStep(action); }

void CheckPlayable(const Step& step) {
    std::visit(Overloaded{
                   [&](const KeyStep& key) {
                       Require(key.virtualKey >= 0x01 && key.virtualKey <= 0xFE,
                               "line %d: key code %d", step.line, key.virtualKey);
                   },
                   [&](const Cursor& cursor) {
                       Require(std::isfinite(cursor.x) && std::isfinite(cursor.y),
                               "line %d: a cursor position that is no finite number", step.line);
                   },
                   [&](const Frames& frames) {
                       Require(frames.count >= 1 && frames.count <= 1000000, "line %d: %d frames",
                               step.line, frames.count);
                   },
                   [&](const Drag& drag) {
                       Require(drag.frames >= 1 && drag.frames <= 1000000,
                               "line %d: a drag of %d frames", step.line, drag.frames);
                   },
                   [&](const Click& click) {
                       Require(click.row >= 0 && click.row < editor::kMenuRowCount,
                               "line %d: row %d", step.line, click.row);
                   },
                   [&](const Lack& lack) {
                       Require(!lack.native.empty(), "line %d: lacks a native without a name",
                               step.line);
                   },
                   [](const auto&) {},
               },
               step.action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlayScript script = ParsePlayScript(text);
    std::vector<std::string_view> lines = Lines(text);
    int lineCount = static_cast<int>(lines.size());

    Require(script.steps.empty() || script.errors.empty(), "%zu steps beside %zu errors",
            script.steps.size(), script.errors.size());
    int previous = 0;
    for (const ScriptError& error : script.errors) {
        Require(error.line > previous && error.line <= lineCount,
                "an error on line %d after line %d, in a text of %d lines", error.line, previous,
                lineCount);
        Require(!error.message.empty(), "line %d: an error without a message", error.line);
        previous = error.line;
    }
    previous = 0;
    for (const Step& step : script.steps) {
        Require(step.line > previous && step.line <= lineCount,
                "a step on line %d after line %d, in a text of %d lines", step.line, previous,
                lineCount);
        CheckPlayable(step);
        previous = step.line;
    }

    // Each line alone gives what it gave among the others.
    size_t nextStep = 0, nextError = 0;
    for (int line = 1; line <= lineCount; ++line) {
        PlayScript alone = ParsePlayScript(lines[line - 1]);
        Require(alone.steps.size() + alone.errors.size() <= 1, "line %d alone gives %zu results",
                line, alone.steps.size() + alone.errors.size());
        for (const Step& step : alone.steps) CheckPlayable(step);
        if (!alone.errors.empty()) {
            Require(nextError < script.errors.size() && script.errors[nextError].line == line &&
                        script.errors[nextError].message == alone.errors[0].message,
                    "line %d alone is wrong ('%s'), but not so in its text", line,
                    alone.errors[0].message.c_str());
            ++nextError;
        } else if (!alone.steps.empty() && script.errors.empty()) {
            Require(nextStep < script.steps.size() && script.steps[nextStep].line == line &&
                        Written(script.steps[nextStep].action) == Written(alone.steps[0].action),
                    "line %d alone is another step than in its text", line);
            ++nextStep;
        }
    }
    Require(nextError == script.errors.size() && nextStep == script.steps.size(),
            "the text gives results that none of its lines gives alone");

    // Written back and read again, the steps stay the same.
    std::string written;
    for (const Step& step : script.steps) written += Written(step.action) + "\n";
    PlayScript again = ParsePlayScript(written);
    Require(again.errors.empty(), "a step written back reads as an error: '%s'",
            again.errors.empty() ? "" : again.errors[0].message.c_str());
    Require(again.steps.size() == script.steps.size(), "%zu steps written back read as %zu",
            script.steps.size(), again.steps.size());
    for (size_t i = 0; i < again.steps.size(); ++i) {
        Require(Written(again.steps[i].action) == Written(script.steps[i].action),
                "the step of line %d, written back as '%s', reads otherwise", script.steps[i].line,
                Written(script.steps[i].action).c_str());
    }
    return 0;
}
