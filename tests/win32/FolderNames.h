#pragma once
// Folders a player may have: named outside the ANSI code page (Cyrillic, Japanese) or deep, with
// a path of 250 characters, which leaves no room for a file's name within 260. Each test makes
// them in a temporary folder of its own and removes them again, through the "\\?\" form of their
// paths, which the system takes however long they are.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace folder_names {

enum class Name { Cyrillic, Japanese, Deep };

inline std::string NameOf(Name name) {
    switch (name) {
        case Name::Cyrillic: return "Cyrillic";
        case Name::Japanese: return "Japanese";
        case Name::Deep: return "Deep";
    }
    return "";
}

// A path of this length, as the deep folders have: 10 below a plain path's 260, so that a file
// name such as "ObjectSave.bin" does not fit behind it.
inline constexpr size_t kDeepLength = 250;

// The "\\?\" form of an absolute path.
inline std::wstring LongForm(const std::filesystem::path& path) {
    return L"\\\\?\\" + std::filesystem::absolute(path).wstring();
}

// Removes a folder and all in it, as long as their paths may be.
inline void RemoveAll(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring inside = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveAll(inside);
            } else {
                SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(inside.c_str());
            }
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryW(path.c_str());
}

// Folders of one kind of name in a temporary folder, made on request.
class Folders {
public:
    explicit Folders(Name name) : name_(name) {}
    ~Folders() { RemoveAll(LongForm(base_.path)); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    // A new folder of this kind, named after `role` ("game", "plugin"), made.
    std::filesystem::path Make(const std::string& role) {
        std::filesystem::path folder = base_.path;
        switch (name_) {
            case Name::Cyrillic:
                folder /= L"Корват " + std::wstring(role.begin(), role.end());
                break;
            case Name::Japanese:
                folder /= L"日本のゲーム " + std::wstring(role.begin(), role.end());
                break;
            case Name::Deep: {
                std::wstring start = std::filesystem::absolute(base_.path / role).wstring() + L" ";
                folder = start +
                         std::wstring(kDeepLength - std::min(start.size(), kDeepLength - 1), L'd');
                break;
            }
        }
        CreateDirectoryW(LongForm(folder).c_str(), nullptr);
        return std::filesystem::absolute(folder);
    }

private:
    TempDir base_;
    Name name_;
};

// The folder of this test program, where the programs it runs lie.
inline std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return std::filesystem::path(path).parent_path();
}

// The bytes of a file, read through the long form; empty when there is none.
inline std::string ReadBytes(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char piece[4096];
    DWORD got = 0;
    while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes.append(piece, got);
    CloseHandle(file);
    return bytes;
}

inline bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                   put == bytes.size();
    return CloseHandle(file) && written;
}

// The names in a folder, sorted.
inline std::vector<std::wstring> Listing(const std::filesystem::path& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace folder_names
