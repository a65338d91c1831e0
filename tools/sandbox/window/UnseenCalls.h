#pragma once
// The calls a follower of the host's record has not read yet. The record may have been let go
// since it last read (a run drops each frame's calls once it has traced them, a benchmark
// between its rounds): then it holds only new calls, and its call at the place of the last one
// read, if it has one, is of a later frame.
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/NativeRegistry.h"

namespace sandbox::window {

class UnseenCalls {
public:
    // The calls of `calls` after those read last time (all of them when it was let go since),
    // which count as read from now on.
    std::span<const host::NativeCallRecord> Take(std::span<const host::NativeCallRecord> calls) {
        if (calls.size() < read_ || (read_ > 0 && calls[read_ - 1].frame != lastFrame_)) read_ = 0;
        std::span<const host::NativeCallRecord> unseen = calls.subspan(read_);
        read_ = calls.size();
        if (read_ > 0) lastFrame_ = calls[read_ - 1].frame;
        return unseen;
    }

private:
    size_t read_ = 0;
    uint64_t lastFrame_ = 0;  // the frame of the last call read
};

}  // namespace sandbox::window
