#pragma once
// Files a window test reads back: what a program it ran wrote, a trace, a record.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace window_test {

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace window_test
