#pragma once
// A random play from bytes: each step of the play-script vocabulary has its own code, and the
// bytes after the code give its values. The decoder reads one step at a time and looks at the
// play as it stands, so that every step it gives can play in the sandbox: no `kill` while the
// editor thread is out of the host's table, no `lack` of a native the host lacks already, no
// record appended to a save file that is a folder, no `state` that would leave the thread out of
// a table without a free slot. And a play stays within what a fuzzer can run many times a
// second: no more LOADs once the world holds a thousand props, no more records appended to a
// save file of twice the table's rows. The same bytes therefore give the same play
// here, in the fuzz target and, written as a script, in the sandbox of either build.
//
// A play starts as the host's does: `state 1` and `wait attached`; then, when the first byte is
// odd (or the decoder is told so), the editor is switched on (`tap F12`, `frame`, `wait texture`).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "tools/playgen/InProcessPlay.h"
#include "tools/sandbox/PlayScript.h"

namespace playgen {

// The bytes a play is read from: a fuzz input, or the endless bytes of a seeded generator.
class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteSource(uint64_t seed) : random_(seed), endless_(true) {}
    bool Exhausted() const { return !endless_ && next_ >= size_; }
    // 0 once exhausted.
    uint8_t Byte();
    // Four bytes, little-endian.
    uint32_t Word();

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t next_ = 0;
    std::mt19937_64 random_;  // the same sequence on every platform for a seed
    bool endless_ = false;
};

class PlayDecoder {
public:
    enum class Opening { ByFirstByte, SwitchOn };
    // The play ends when the bytes do, or once its steps have run `frameBudget` frames.
    PlayDecoder(ByteSource& bytes, int frameBudget, Opening opening = Opening::ByFirstByte);
    // The next step for the play as it stands now; none at the end.
    std::optional<sandbox::Action> Next(const InProcessPlay& play);
    int framesLeft() const { return framesLeft_; }
    void AddFrames(int frames) { framesLeft_ += frames; }

private:
    sandbox::Action Decode(const InProcessPlay& play);
    // A step that runs `frames` frames, as far as the budget reaches.
    int Budget(int frames);
    int32_t Int();
    int Key();
    sandbox::Action CursorStep();
    sandbox::Action SaveFile(const InProcessPlay& play);
    sandbox::Action Lack(const InProcessPlay& play);

    ByteSource& bytes_;
    int framesLeft_;
    Opening opening_;
    bool started_ = false;
    std::deque<sandbox::Action> queued_;
};

// The bytes that decode to `steps` (each within the decoder's ranges; a longer `frames`, `drag`,
// `click` or `savefile` count becomes several steps), as long as each step can play where it
// stands; expectations are left out. A play script becomes a fuzz input so: the seeds of
// fuzz_editor_play are the play corpus.
std::vector<uint8_t> EncodePlay(const std::vector<sandbox::Action>& steps);

}  // namespace playgen
