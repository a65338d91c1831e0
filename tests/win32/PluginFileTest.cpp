// The library file that players install: a 32-bit PE DLL that needs nothing but the system's
// own libraries (its C++ runtime is linked in), and that takes the services it uses, key state
// included, from the real system APIs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/testhost/HostImage.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Just enough of a PE file reader for the headers and the import table.
class PeFile {
public:
    explicit PeFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Has(size_t offset, size_t width) const {
        return offset <= bytes_.size() && width <= bytes_.size() - offset;
    }
    uint32_t U16(size_t offset) const { return Has(offset, 2) ? Read<uint16_t>(offset) : 0; }
    uint32_t U32(size_t offset) const { return Has(offset, 4) ? Read<uint32_t>(offset) : 0; }
    std::string Text(size_t offset) const {
        std::string text;
        while (offset < bytes_.size() && bytes_[offset])
            text += static_cast<char>(bytes_[offset++]);
        return text;
    }
    size_t size() const { return bytes_.size(); }

    size_t Header() const { return U32(0x3C); }      // "PE\0\0"
    size_t Coff() const { return Header() + 4; }     // the COFF file header
    size_t Optional() const { return Coff() + 20; }  // the optional header
    uint32_t Machine() const { return U16(Coff()); }
    uint32_t Characteristics() const { return U16(Coff() + 18); }
    uint32_t Magic() const { return U16(Optional()); }
    uint32_t EntryPoint() const { return U32(Optional() + 16); }

    // File offset of a relative virtual address, through the section table; 0 if none holds it.
    size_t Offset(uint32_t rva) const {
        size_t sections = Optional() + U16(Coff() + 16);
        for (uint32_t i = 0; i < U16(Coff() + 2); ++i) {
            size_t section = sections + 40 * i;
            uint32_t address = U32(section + 12), rawSize = U32(section + 16);
            if (rva >= address && rva < address + rawSize)
                return U32(section + 20) + (rva - address);
        }
        return 0;
    }

    // Imported functions by library name (lower case).
    std::map<std::string, std::set<std::string>> Imports() const {
        std::map<std::string, std::set<std::string>> imports;
        size_t descriptor = Offset(U32(Optional() + 96 + 8));  // data directory 1
        for (; descriptor && Has(descriptor, 20) && U32(descriptor + 12); descriptor += 20) {
            std::string dll = Lower(Text(Offset(U32(descriptor + 12))));
            std::set<std::string>& functions = imports[dll];
            uint32_t names = U32(descriptor) ? U32(descriptor) : U32(descriptor + 16);
            for (size_t thunk = Offset(names); thunk && U32(thunk); thunk += 4) {
                if (U32(thunk) & 0x80000000u) continue;  // by ordinal
                functions.insert(Text(Offset(U32(thunk)) + 2));
            }
        }
        return imports;
    }

private:
    template <typename T>
    T Read(size_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    std::vector<uint8_t> bytes_;
};

class PluginFileTest : public testing::Test {
protected:
    PeFile dll{testhost::ExecutableDirectory() / "Tessal.dll"};
};

TEST_F(PluginFileTest, IsA32BitWindowsDll) {
    ASSERT_GT(dll.size(), 0x400u);
    EXPECT_EQ(dll.U16(0), 0x5A4Du);                 // "MZ"
    EXPECT_EQ(dll.U32(dll.Header()), 0x00004550u);  // "PE\0\0"
    EXPECT_EQ(dll.Machine(), 0x14Cu);               // i386
    EXPECT_EQ(dll.Magic(), 0x10Bu);                 // PE32, not PE32+
    EXPECT_TRUE(dll.Characteristics() & 0x2000u) << "not a DLL";
    EXPECT_TRUE(dll.Characteristics() & 0x0100u) << "not marked for a 32-bit machine";
    EXPECT_NE(dll.EntryPoint(), 0u) << "no entry point: the load notification would not run";
}

TEST_F(PluginFileTest, ImportsOnlyTheSystemsOwnLibraries) {
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                                          "advapi32.dll", "ntdll.dll"};
    std::map<std::string, std::set<std::string>> imports = dll.Imports();
    ASSERT_FALSE(imports.empty());
    for (const auto& [library, functions] : imports) {
        EXPECT_TRUE(system.count(library)) << "needs " << library << " beside it";
    }
}

TEST_F(PluginFileTest, TakesItsPlatformServicesFromTheSystem) {
    // The test host replaces the two starred ones through this very import table.
    const std::pair<const char*, const char*> services[] = {
        {"user32.dll", "GetAsyncKeyState"},  // *
        {"kernel32.dll", "Sleep"},           // *
        {"kernel32.dll", "CreateThread"},
        {"kernel32.dll", "TerminateThread"},
        {"kernel32.dll", "CloseHandle"},
        {"kernel32.dll", "GetModuleHandleW"},
        {"kernel32.dll", "GetModuleHandleExW"},
        {"kernel32.dll", "GetModuleFileNameW"},
        {"kernel32.dll", "OutputDebugStringA"},
    };
    std::map<std::string, std::set<std::string>> imports = dll.Imports();
    for (const auto& [library, function] : services) {
        EXPECT_TRUE(imports[library].count(function)) << library << "!" << function;
    }
}

}  // namespace
