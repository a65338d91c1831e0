#include "tools/playgen/RandomPlay.h"

#include "editor/KeyCodes.h"
#include "editor/Menu.h"
#include "editor/ObjectTable.h"
#include "tools/playgen/InProcessPlay.h"
#include "tools/playgen/PlayDecoder.h"

namespace playgen {

namespace {

using namespace sandbox;

// A play whose random steps took the menu away (the host lacks a native it needs) cannot fill
// the table: the seed's play is the first of a few attempts, each from a stream of its own,
// that does.
constexpr uint64_t kAttempts = 8;
constexpr uint64_t kOtherStream = 0x9E3779B97F4A7C15;

// Plays and keeps one step; false once a step failed.
class Maker {
public:
    explicit Maker(const std::filesystem::path& folder) : play(folder) {
        // The sandbox plays what is made here with every call recorded and checked.
        play.host.natives.recording = false;
        play.host.natives.checking = false;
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

    // Whatever the random steps left, the editor on and clickable, then SPAWN until full; each
    // step only where it can play.
    bool Fill() {
        // A killed thread is restarted at 2, put back into the table at 1.
        std::vector<Action> steps = {
            Ranked{false}, KeyStep{KeyStep::Action::Up, editor::keys::kRightButton}, SetState{2}};
        if (!play.StateLeavesThreadOut(1)) steps.push_back(SetState{1});
        for (const Action& step : steps) {
            if (!Take(step)) return false;
        }
        if (!play.thread.active) {
            if (!Take(KeyStep{KeyStep::Action::Tap, editor::keys::kF12}) || !Take(Frames{1})) {
                return false;
            }
        }
        if (play.host.world.textureRequested && !Take(WaitTexture{})) return false;
        // One more than the rows missing: a SPAWN on the full table too.
        int missing = editor::kTableRows - 1 - play.thread.lastIndex;
        return Take(Click{editor::kRowSpawn, missing + 1});
    }

    InProcessPlay play;
    MadePlay made;
};

}  // namespace

namespace {

// One attempt at the seed's play, from its own stream of bytes.
MadePlay Attempt(uint64_t stream, const RandomPlayOptions& options,
                 const std::filesystem::path& folder) {
    Maker maker(folder);
    ByteSource bytes(stream);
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

}  // namespace

MadePlay MakeRandomPlay(uint64_t seed, const RandomPlayOptions& options,
                        const std::filesystem::path& folder) {
    MadePlay made;
    for (uint64_t attempt = 0; attempt < kAttempts; ++attempt) {
        made = Attempt(seed + attempt * kOtherStream, options, folder);
        if (made.filledTable || !made.failure.empty()) break;
    }
    return made;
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
