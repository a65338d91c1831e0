#pragma once
// What a fuzz target does when an invariant breaks: it says which one, with what it saw, and
// aborts, so that the fuzzer keeps the input that did it as a crash file.
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// `format` and its arguments describe what was seen, printf-style.
template <typename... Args>
void Require(bool holds, const char* format, Args... args) {
    if (holds) return;
    std::fputs("invariant broken: ", stderr);
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, stderr);
    } else {
        std::fprintf(stderr, format, args...);
    }
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace fuzz
