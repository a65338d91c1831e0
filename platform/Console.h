#pragma once
// A command-line program's text, as UTF-8 on every system. On Windows the arguments come from the
// system's UTF-16 command line (the ANSI one has '?' for every character outside the ANSI code
// page), and what the program writes to a console through std::cout or std::cerr is shown as
// UTF-16 (a console in its own code page would show UTF-8 bytes as other characters); a file or
// a pipe gets the UTF-8 bytes as they are. Elsewhere both pass as they come.
#include <memory>

namespace platform {

class Utf8Console {
public:
    // From main's own arguments; for as long as it lives, std::cout and std::cerr are set up.
    Utf8Console(int argc, char** argv);
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

    int argc() const { return argc_; }
    const char* const* argv() const { return argv_; }

private:
    struct System;
    std::unique_ptr<System> system_;
    int argc_;
    const char* const* argv_;
};

}  // namespace platform
