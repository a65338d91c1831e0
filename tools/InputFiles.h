#pragma once
// What the tools know of the files a person gives them, in one place for the sandbox and the
// layout tool: whether two paths name one file (so that no output is written over an input),
// and whether a file holds a save or a JSON text (so that neither is read as the other).
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tools {

// Whether two paths name one file, through links and other spellings alike: one device and one
// file number. False when either names nothing.
inline bool SameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}

// Where a file written at `path` lands: the path with every link on the way followed, the last
// one too (even while what it leads to is not there yet), as an absolute path.
inline std::filesystem::path Landing(std::filesystem::path path) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;  // as the system's own limit before a path counts as a loop
    std::error_code error;
    path = fs::absolute(path, error);
    for (int links = 0; links < kMaxLinks && fs::is_symlink(fs::symlink_status(path, error));
         ++links) {
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fs::path landing = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : landing;
}

// Whether a file written at `output` would land on `other`: they are one file, or, while either
// is not there yet, the same name in the same folder.
inline bool SamePlace(const std::filesystem::path& output, const std::filesystem::path& other) {
    return SameFile(output, other) || Landing(output) == Landing(other);
}

// Whether a file's first bytes begin a JSON text: its first byte that is no JSON blank (after a
// UTF-8 byte order mark) is "{" or "[". No save whose first record LOAD takes begins so: the
// record's first word is a model index 0 to 12, little-endian.
inline bool BeginsAsJson(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (head[first] == '{' || head[first] == '[');
}

// Whether they begin a text in UTF-16, as editors on Windows save "Unicode": a UTF-16 byte order
// mark, or "{" or "[" in either byte order. No save whose first record LOAD takes begins so
// either (its model index would be above 12).
inline bool BeginsAsUtf16(std::string_view head) {
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
    if (head.size() < 2) return false;
    auto bracket = [](char c) { return c == '{' || c == '['; };
    return (bracket(head[0]) && head[1] == '\0') || (head[0] == '\0' && bracket(head[1]));
}

// What to tell a person who gave a JSON text where a save belongs.
inline std::string JsonIsNoSave(const std::string& path) {
    return path + " holds a JSON text, not a save: `layout from-json " + path +
           " -o ObjectSave.bin` makes a save of it";
}
inline std::string Utf16IsNoSave(const std::string& path) {
    return path +
           " holds a text in UTF-16, not a save: if it is a layout's JSON, save it as UTF-8 "
           "(the layout tool reads no other), and `layout from-json " +
           path + " -o ObjectSave.bin` makes a save of it";
}

}  // namespace tools
