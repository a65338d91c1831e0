#pragma once
// The protections of the host module's pages that hold build 1.0.1's fixed addresses, as the
// system reports them: what the process may do there (platform::PageAccess bits). A page's
// protection covers every fixed address on it. Natively the host's port answers the plug-in's
// build check from it; the win32 test host protects its image's pages so and answers the
// plug-in's VirtualQuery from it, as Windows would (Wine reports every page of an image
// copy-on-write, whatever it was set to).
#include <array>
#include <atomic>
#include <cstdint>

#include "bridge/HostAddresses.h"
#include "platform/HostPort.h"

namespace host {

inline constexpr uint8_t kNoAccess = 0;
inline constexpr uint8_t kReadOnly = platform::kPageRead;
inline constexpr uint8_t kReadWrite = platform::kPageRead | platform::kPageWrite;
inline constexpr uint8_t kReadExecute = platform::kPageRead | platform::kPageExecute;
inline constexpr uint8_t kReadWriteExecute = kReadWrite | platform::kPageExecute;

inline constexpr uint32_t kPageSize = 0x1000;
constexpr uint32_t PageOf(uint32_t address) { return address & ~(kPageSize - 1); }

class HostPages {
public:
    // As a game's image has them once it runs: its code read-execute, the cells it writes
    // read-write, its constants read-only.
    HostPages() {
        for (size_t i = 0; i < host101::kAll.size(); ++i) access_[i] = Ordinary(host101::kAll[i]);
    }
    HostPages(const HostPages&) = delete;
    HostPages& operator=(const HostPages&) = delete;

    uint8_t Access(const host101::FixedAddress& fixed) const {
        return access_[host101::IndexOf(fixed.address)].load();
    }
    // What the page of a host address allows when it holds a fixed address, else kNoAccess.
    uint8_t AccessAt(uint32_t hostAddress) const {
        for (const host101::FixedAddress& fixed : host101::kAll) {
            if (PageOf(fixed.address) == PageOf(hostAddress)) return Access(fixed);
        }
        return kNoAccess;
    }
    // Protects the page that holds `fixed`, and so every fixed address on it.
    void Set(const host101::FixedAddress& fixed, uint8_t access) {
        for (size_t i = 0; i < host101::kAll.size(); ++i) {
            if (PageOf(host101::kAll[i].address) == PageOf(fixed.address)) access_[i] = access;
        }
    }

    // Build 1.0.1's values that nothing of the system writes, which a game keeps as constants.
    static bool IsConstant(const host101::FixedAddress& fixed) {
        for (const host101::FixedAddress& constant :
             {host101::kFloatA, host101::kFloatB, host101::kValueA, host101::kValueB}) {
            if (constant.address == fixed.address) return true;
        }
        return false;
    }
    static uint8_t Ordinary(const host101::FixedAddress& fixed) {
        if (fixed.isRoutine) return kReadExecute;
        return IsConstant(fixed) ? kReadOnly : kReadWrite;
    }

private:
    std::array<std::atomic<uint8_t>, host101::kAll.size()> access_;
};

}  // namespace host
