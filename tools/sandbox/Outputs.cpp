#include "tools/sandbox/Outputs.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace sandbox {

SaveFileContent ReadSaveFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return {SaveFileContent::Kind::Folder, {}};
    if (!std::filesystem::is_regular_file(status)) return {};
    std::ifstream in(path, std::ios::binary);
    return {SaveFileContent::Kind::File,
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace sandbox
