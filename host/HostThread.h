#pragma once
// The host's own script-thread objects, the ones the plug-in's threads displace.
#include "bridge/GameTypes.h"

namespace host {

class HostThread final : public GameTypes::KorvathThread {
public:
    HostThread() = default;
    ~HostThread() = default;

    void* DeletingDestructor(uint32_t flags) override;
    uint32_t Reset(uint32_t scriptHash, uint32_t, uint32_t) override;
    int32_t Run(uint32_t) override;
    int32_t Update(uint32_t) override;
    void Kill() override;

    int runs = 0;
    int updates = 0;
};

// Calls a slot of a thread object's class, as the host's own code does: through the raw class
// pointer, with the thread as `this`.
int32_t CallRunSlot(GameTypes::scrThread* thread, uint32_t argument);
int32_t CallUpdateSlot(GameTypes::scrThread* thread, uint32_t argument);
void CallKillSlot(GameTypes::scrThread* thread);

}  // namespace host
