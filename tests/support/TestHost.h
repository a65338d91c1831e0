#pragma once
// The simulated host for the unit suites. Natively the plug-in's code finds it through the host
// port. In the 32-bit Windows suite it lies where build 1.0.1 keeps things, inside this image,
// with jump stubs at the routine addresses, and this executable's key-state import reads its
// input; that image has its own base, so a host placed elsewhere exists only natively.
#include "host/SimHost.h"

#if defined(_WIN32)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/testhost/HostImage.h"
#include "tools/testhost/KorvathHost.h"
#endif

class TestHost {
public:
#if defined(_WIN32)
    static constexpr bool kCanRelocate = false;
    explicit TestHost(const host::HostOptions& options = {})
        : korvath_((RequireImageCoverage(), options)) {
        korvath_.RouteOwnKeyState();
    }
    host::SimHost& sim() { return korvath_.sim(); }

private:
    // Stubs written outside the image's zero-filled area would land on this executable's code.
    static void RequireImageCoverage() {
        static const std::string problem = testhost::CheckImageCoversFixedAddresses();
        if (problem.empty()) return;
        std::fprintf(stderr, "this test executable is no host image: %s\n", problem.c_str());
        std::abort();
    }
    testhost::KorvathHost korvath_;
#else
    static constexpr bool kCanRelocate = true;
    explicit TestHost(const host::HostOptions& options = {}) : sim_(options) {}
    host::SimHost& sim() { return sim_; }

private:
    host::SimHost sim_;
#endif
};
