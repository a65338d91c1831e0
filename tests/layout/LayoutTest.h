#pragma once
// What the layout tool's tests share: saves written word by word (independently of the codec
// under test), the command run in this process with its output captured, and a folder of its own
// as the current directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/layout/Cli.h"

namespace layout_test {

namespace fs = std::filesystem;

// One record as nine words: model index, room key, position x, y, z, rotation x, y, z, w.
struct Words {
    int32_t model;
    int32_t room;
    uint32_t values[7];
};

inline uint32_t Bits(float value) { return __builtin_bit_cast(uint32_t, value); }
inline float FromBits(uint32_t bits) { return __builtin_bit_cast(float, bits); }

// A record of floats; its rotation is the identity unless given.
inline Words Record(int32_t model, int32_t room, float x, float y, float z, float qx = 0.0f,
                    float qy = 0.0f, float qz = 0.0f, float qw = 1.0f) {
    return {model, room, {Bits(x), Bits(y), Bits(z), Bits(qx), Bits(qy), Bits(qz), Bits(qw)}};
}

inline void PutWord(std::string& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
}

inline std::string SaveOf(const std::vector<Words>& records) {
    std::string bytes;
    for (const Words& record : records) {
        PutWord(bytes, static_cast<uint32_t>(record.model));
        PutWord(bytes, static_cast<uint32_t>(record.room));
        for (uint32_t value : record.values) PutWord(bytes, value);
    }
    return bytes;
}

// A small save and a small JSON text, for the tests of what the tool does with files.
inline std::string SmallSave() { return SaveOf({Record(2, 7, 1, 2, 3), Record(5, 7, 4, 5, 6)}); }
inline constexpr const char* kSmallJson =
    "{\n  \"version\": 1,\n  \"records\": [\n    {\"model\": 3, \"room\": -12, \"position\": "
    "{\"x\": 10, \"y\": -4, \"z\": 3.25}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0, \"w\": "
    "1}}\n  ]\n}\n";

inline uint32_t WordAt(const std::string& bytes, size_t offset) {
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(bytes.at(offset + i));
    return word;
}
inline float FloatAt(const std::string& bytes, size_t record, int value) {
    return FromBits(WordAt(bytes, 36 * record + 8 + 4 * value));
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of a folder, by name.
inline std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// `layout ARGS...` as the command line would run it, from a terminal unless `launch` says else.
inline Outcome RunLayout(std::vector<std::string> args, const layout::Launch& launch = {}) {
    args.insert(args.begin(), "layout");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    int status = layout::Run(static_cast<int>(argv.size()), argv.data(), out, err, launch);
    return {status, out.str(), err.str()};
}

// A test in a fresh folder of its own, as the current directory.
class InFolder {
public:
    InFolder() : saved_(fs::current_path()) { fs::current_path(dir_.path); }
    ~InFolder() { fs::current_path(saved_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    TempDir dir_;
    fs::path saved_;
};

// Names table cases by their `name`.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The same unnamed namespace as the test file's, where its table cases live, so that gtest
// finds this and prints a case by its name rather than as bytes.
namespace {
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
}  // namespace

}  // namespace layout_test
