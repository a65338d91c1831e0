#pragma once
// Symbolic links for tests of files that lead elsewhere (POSIX only: Wine cannot make one, and
// starting the host system's ln from a test under Wine hangs the test).
#include <filesystem>
#include <string>

// Makes a symbolic link at `link` that leads to `target`, as written (relative to the link's
// folder). False when none was made.
inline bool MakeLink(const std::string& target, const std::string& link) {
    std::error_code failure;
    std::filesystem::create_symlink(target, link, failure);
    return !failure;
}
