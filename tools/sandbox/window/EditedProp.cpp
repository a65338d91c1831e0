#include "tools/sandbox/window/EditedProp.h"

#include <algorithm>
#include <string_view>

namespace sandbox::window {

namespace {

constexpr int kCreatedHandleArg = 4;  // CREATE_OBJECT's out-handle
constexpr int kPlacedFlagArg = 5;     // CREATE_OBJECT's last argument

// The handle CREATE_OBJECT wrote for a placed prop; 0 for any other call.
int32_t PlacedByCall(const host::NativeCallRecord& call) {
    if (call.name != "CREATE_OBJECT" || call.args.size() <= kPlacedFlagArg) return 0;
    if (!native_word::ToBool(call.args[kPlacedFlagArg].word)) return 0;
    for (const host::NativeWrite& write : call.writes) {
        if (write.argIndex == kCreatedHandleArg) return static_cast<int32_t>(write.bits);
    }
    return 0;
}

// The placed prop a call moved or turned; 0 for any other call.
int32_t EditedByCall(const host::NativeCallRecord& call, const host::World& world) {
    std::string_view name = call.name;
    if (name != "SET_OBJECT_COORDINATES" && name != "SET_OBJECT_QUATERNION") return 0;
    if (call.args.empty()) return 0;
    int32_t handle = native_word::ToInt(call.args[0].word);
    const host::Prop* prop = world.FindProp(handle);
    return prop && host::IsPlacedProp(*prop) ? handle : 0;
}

}  // namespace

void EditedPropTracker::Update(std::span<const host::NativeCallRecord> calls,
                               const host::World& world) {
    for (const host::NativeCallRecord& call : unseen_.Take(calls)) {
        // A call the host lacked or refused changed nothing.
        if (!call.handled || !call.violations.empty()) continue;
        if (int32_t handle = PlacedByCall(call)) Mark(handle);
        if (int32_t handle = EditedByCall(call, world)) Mark(handle);
    }
    // Handles are never reused: a prop gone now is gone for good.
    std::erase_if(marks_, [&](int32_t handle) { return !world.FindProp(handle); });
    editing_ = world.scriptedCamerasActive;
}

void EditedPropTracker::Mark(int32_t handle) {
    std::erase(marks_, handle);
    marks_.push_back(handle);
}

}  // namespace sandbox::window
