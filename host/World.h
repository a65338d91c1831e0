#pragma once
// The simulated world behind the natives.
#include "host/Input.h"
#include "host/NativeRegistry.h"

namespace host {

class World {
public:
    explicit World(Input& input) : input_(input) {}
    void RegisterNatives(NativeRegistry& natives);
    void BeginFrame();

private:
    Input& input_;
};

}  // namespace host
