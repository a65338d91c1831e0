#include "tools/playgen/RandomPlay.h"

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/ObjectTable.h"
#include "tools/playgen/InProcessPlay.h"
#include "tools/playgen/PlayDecoder.h"

namespace playgen {

namespace {

using namespace sandbox;

// Plays and keeps one step; false once a step failed.
class Maker {
public:
    explicit Maker(const std::filesystem::path& folder) : play(folder) {
        play.host.natives.recording = false;
        play.afterFrame = [this] {
            ++made.frames;
            if (play.thread.lastIndex == editor::kTableRows - 1) made.filledTable = true;
        };
    }

    bool Take(const Action& step) {
        made.steps.push_back(step);
        if (std::optional<std::string> failure = play.Play(step)) {
            made.failure = FormatStep(step) + ": " + *failure;
            return false;
        }
        return true;
    }

    // Until the decoder ends or `steps` steps were taken.
    bool Decoded(PlayDecoder& decoder, int steps) {
        for (int taken = 0; taken < steps; ++taken) {
            std::optional<Action> step = decoder.Next(play);
            if (!step) return true;
            if (!Take(*step)) return false;
        }
        return true;
    }

    // Whatever the random steps left, the editor on and clickable, then SPAWN until full.
    bool Fill() {
        std::vector<Action> steps = {Ranked{false},
                                     KeyStep{KeyStep::Action::Up, editor::keys::kRightButton},
                                     SetState{2}, SetState{1}};
        for (const Action& step : steps) {
            if (!Take(step)) return false;
        }
        if (!play.thread.active) {
            for (const Action& step : std::vector<Action>{
                     KeyStep{KeyStep::Action::Tap, editor::keys::kF12}, Frames{1}}) {
                if (!Take(step)) return false;
            }
        }
        if (!Take(WaitTexture{})) return false;
        // One more than the rows missing: a SPAWN on the full table too.
        int missing = editor::kTableRows - 1 - play.thread.lastIndex;
        return Take(Click{editor::kRowSpawn, missing + 1});
    }

    InProcessPlay play;
    MadePlay made;
};

}  // namespace

MadePlay MakeRandomPlay(uint64_t seed, const RandomPlayOptions& options,
                        const std::filesystem::path& folder) {
    Maker maker(folder);
    ByteSource bytes(seed);
    PlayDecoder decoder(bytes, options.frames, PlayDecoder::Opening::SwitchOn);
    if (!maker.Decoded(decoder, options.steps)) return maker.made;
    // A request left from the random steps (a LOAD) may empty the table again: a few tries.
    for (int tries = 0; tries < 3 && !maker.made.filledTable; ++tries) {
        if (!maker.Fill()) return maker.made;
    }
    decoder.AddFrames(options.frames / 4);
    maker.Decoded(decoder, options.steps / 4);
    return maker.made;
}

MadePlay DecodeInput(const std::vector<uint8_t>& input, int frameBudget,
                     const std::filesystem::path& folder) {
    Maker maker(folder);
    ByteSource bytes(input.data(), input.size());
    PlayDecoder decoder(bytes, frameBudget);
    maker.Decoded(decoder, INT32_MAX);
    return maker.made;
}

std::string WriteScript(const std::vector<std::string>& header, const std::vector<Action>& steps) {
    std::string text;
    for (const std::string& line : header) text += "# " + line + "\n";
    for (const Action& step : steps) text += FormatStep(step) + "\n";
    return text;
}

}  // namespace playgen
