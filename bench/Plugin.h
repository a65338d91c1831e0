#pragma once
// How the benchmark reaches the plug-in, the one thing its two builds do differently: natively
// the editor's code is linked into this program, under Wine the real library is loaded into this
// program's host image (LinkedPlugin.cpp, LibraryPlugin.cpp). Either way the host's frames run
// the plug-in's thread through its raw class pointer, and the bridge linked into this program
// points at the same host, so the floor hashes, looks up and polls the way the plug-in does.
#include <memory>
#include <string>

#include "host/SimHost.h"

namespace bench {

class AttachedPlugin {
public:
    virtual ~AttachedPlugin() = default;
    // The host that runs the game, with the plug-in's thread in a slot of its table.
    virtual host::SimHost& sim() = 0;
};

// A fresh host on `options` with the plug-in attached to it, or null with `error` saying why.
// One at a time.
std::unique_ptr<AttachedPlugin> AttachPlugin(const host::HostOptions& options, std::string& error);

}  // namespace bench
