#pragma once
// A short readable account of a play, derived from the natives the plug-in called, the play's
// record (the save file as it changed, the plug-in's log, the clicks, the script's steps on the
// host) and the world at the end. It tells what happened and, where a step of the player's came
// to nothing, what did not and why.
//
// The calls come frame by frame as the play makes them, so that none of them has to be kept:
// what the account keeps grows with what it tells, not with the number of frames.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/NativeRegistry.h"
#include "host/World.h"
#include "tools/sandbox/PlayRecord.h"

namespace sandbox {

class Account {
public:
    // The record is read as the calls come, and must hold what happened up to their frame.
    explicit Account(const PlayRecord& record);
    ~Account();
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    // The next calls of the play, in the order the plug-in made them.
    void Add(std::span<const host::NativeCallRecord> calls);
    // After the play: the account, with the world as it stands at its end.
    std::vector<std::string> Finish(const host::World& world);

private:
    class Builder;
    std::unique_ptr<Builder> builder_;
};

}  // namespace sandbox
