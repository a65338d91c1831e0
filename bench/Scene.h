#pragma once
// The game the benchmark plays, the same in both builds: a host that runs no threads of its own,
// so that a host frame is the plug-in's tick; the editor switched on with its menu and cursor
// drawn; and the frames to measure: an active tick, or the frame that clicks LOAD and the tick
// that LOADs a save file of 100 records. The set-up records the measured frames as the real
// world serves them (the floor repeats their lookups and key polls) and proves that a host of
// stand-ins leads the editor through the very same frames, call for call and poll for poll.
#include <memory>
#include <string>
#include <vector>

#include "bench/PluginGame.h"

namespace bench {

enum class TickKind { Active, Load };

// Who answers the natives: the simulated world, or stand-ins that only write out-values.
enum class Answers { World, StandIns };

// What the host does with each call besides carrying it out: nothing more (as for the plays a
// generator makes), a check against its contract (as the fuzz targets have it), or the check
// and a record with its decoded arguments and writes (as the tests and the sandbox have it).
enum class HostWork { None, Checking, Recording };

// What one tick asks of the host, in order.
struct TickTrace {
    std::vector<std::string> natives;
    std::vector<int> keys;
};

class Scene {
public:
    static constexpr int kLoadRecords = 100;
    // The host every scene plays on: none of its own threads run.
    static host::HostOptions HostOptions();

    Scene(TickKind kind, Answers answers);

    // Empty when the scene stands ready; otherwise why it does not.
    const std::string& error() const { return error_; }
    // The measured frames, as the real world serves them.
    const TickTrace& trace() const { return trace_; }

    void Serve(HostWork work);
    // The measured frames: the active tick; or the frame that clicks LOAD and the tick that
    // loads, with the props of the last load taken out of the world first. (Nothing is left out
    // of the timing: under Wine, pausing a benchmark's timer costs a round trip to Wine's server.)
    // While recording, the frames' records are let go too.
    void Tick();

private:
    host::SimHost& sim() { return game_->sim(); }
    bool SwitchOnWithMenu();
    void Play();  // the measured frames
    TickTrace RecordTick();
    std::string Check(const TickTrace& trace) const;

    TickKind kind_;
    std::unique_ptr<PluginGame> game_;
    std::string error_;
    TickTrace trace_;
    int32_t lastSetUpProp_ = 0;  // props with higher handles were made by a load
};

}  // namespace bench
