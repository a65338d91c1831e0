#pragma once
// The tool's paths are UTF-8 texts on every system, as the platform's file operations take them.
// std::filesystem on Windows reads a plain narrow text in the C runtime's code page, not as
// UTF-8, so a path goes to it and comes back through these.
#include <filesystem>
#include <string>
#include <string_view>

namespace layout {

inline std::filesystem::path FsPath(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace layout
