/*
 * Compares what two builds left for the same plays and tells the first place where each pair of
 * files differs. ComparePlays takes the list of plays from the first build's folder and runs the
 * trace, save, account and log comparisons on each. A comparison answers with a kind, short enough
 * to group by, and with the lines to print; no lines means the two copies are alike. The
 * line-based files go through ReadBoth, which finds the first differing line, while the save file
 * is compared by bytes and explained by record and field. Nothing after a file's first difference
 * is looked at.
 */
#include "tools/sandbox/ComparePlays.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "editor/SaveFormat.h"
#include "tools/sandbox/Outputs.h"
#include "tools/sandbox/ScriptWords.h"
#include "tools/sandbox/Trace.h"

namespace sandbox {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using words::Hex;

// Indexed by the number of a four-byte word within a save record, so the order must stay that of
// the record and of the branches in CompareSaveFiles that decode the word.
constexpr const char* kFieldNames[] = {"model index", "room key",   "position x",
                                       "position y",  "position z", "rotation x",
                                       "rotation y",  "rotation z", "rotation w"};

// An argument or write-back as the trace has it; a float also by its bits.
std::string Shown(const json& value) {
    // The dump keeps JSON's own form, so a string stays in quotes and the text "1" can be told
    // from the number 1.
    std::string text = value.dump();
    if (value.is_object() && value.contains("float") && value["float"].is_number()) {
        // Narrowed to a float first, so the bits are those of the 32-bit value: 1.0 shows as the
        // bits 3f800000. Two numbers that read nearly alike can be told apart this way.
        float number = value["float"].get<float>();
        text += " (" + Hex(__builtin_bit_cast(uint32_t, number), 8) + ")";
    }
    return text;
}

// Pads after the colon, so that values under names of different length start in the same column.
// With width 5, "abc" gets the colon, two spaces and the closing space: 7 characters, the same as
// a five-letter name. The size test keeps the unsigned subtraction from wrapping.
std::string Padded(const std::string& name, size_t width) {
    return name + ":" + std::string(width > name.size() ? width - name.size() : 0, ' ') + " ";
}

// The two values side by side, one line each.
std::vector<std::string> Both(const BuildOutputs& first, const BuildOutputs& second,
                              const std::string& a, const std::string& b) {
    size_t width = std::max(first.name.size(), second.name.size());
    return {"    " + Padded(first.name, width) + a, "    " + Padded(second.name, width) + b};
}

// Both builds' copies of one text file of a play, compared from one line on.
struct BothCopies {
    std::vector<std::string> a, b;
    size_t at;            // the first line where they differ; past both ends when alike
    std::string lacking;  // "demo: win32 has no trace.jsonl"; empty when both builds left it
    bool neither;         // neither build left it
};

// A file that is not there counts as one with no lines, and the lacking text tells it from an
// empty file. Callers must therefore look at that text before they trust the place found.
BothCopies ReadBoth(const BuildOutputs& first, const BuildOutputs& second, const std::string& play,
                    const std::string& file, size_t from) {
    fs::path a = first.folder / play / file, b = second.folder / play / file;
    bool firstHas = fs::is_regular_file(a), secondHas = fs::is_regular_file(b);
    BothCopies both{firstHas ? ReadLines(a) : std::vector<std::string>{},
                    secondHas ? ReadLines(b) : std::vector<std::string>{}, from, "",
                    !firstHas && !secondHas};
    if (!firstHas || !secondHas) {
        std::string who = firstHas    ? second.name + " has"
                          : secondHas ? first.name + " has"
                                      : first.name + " and " + second.name + " have";
        both.lacking = play + ": " + who + " no " + file;
    }
    // Stops at the first unequal line or at the end of the shorter copy. When one copy is the
    // start of the other, the place is the shorter one's length; when both end before the starting
    // line, it stays there, past both ends.
    while (both.at < both.a.size() && both.at < both.b.size() &&
           both.a[both.at] == both.b[both.at]) {
        ++both.at;
    }
    return both;
}

// What differs inside two calls at the same place of their traces; its kind says what, after
// the native's name.
FileDifference CallDifference(const BuildOutputs& first, const BuildOutputs& second, const json& a,
                              const json& b) {
    auto both = [&](const std::string& x, const std::string& y) {
        return Both(first, second, x, y);
    };
    // The native comes first, because arguments of two different natives can't be set against each
    // other; the frame comes next, and the arguments before what was written back.
    if (a.value("native", "") != b.value("native", "")) {
        return {"another native called", both(a.value("native", "?"), b.value("native", "?"))};
    }
    if (a.value("frame", 0) != b.value("frame", 0)) {
        std::vector<std::string> lines = {"  the frame it was made in:"};
        for (std::string& line :
             both(std::to_string(a.value("frame", 0)), std::to_string(b.value("frame", 0)))) {
            lines.push_back(std::move(line));
        }
        return {"the frame", lines};
    }
    for (const char* part : {"args", "wrote"}) {
        // A call without the list is treated as one with an empty list, so a missing list and an
        // empty one are alike here.
        const json none = json::array();
        const json& x = a.contains(part) ? a[part] : none;
        const json& y = b.contains(part) ? b[part] : none;
        bool args = std::strcmp(part, "args") == 0;
        // Runs to the longer list's end, so an extra entry is found too: with two arguments
        // against three, the entry at index 2 shows as "(none)" for the first build.
        for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
            std::string one = i < x.size() ? Shown(x[i]) : "(none)";
            std::string other = i < y.size() ? Shown(y[i]) : "(none)";
            if (one == other) continue;
            std::string what = args ? "argument " + std::to_string(i)
                                    : "what the host wrote back, entry " + std::to_string(i);
            std::vector<std::string> lines = {"  " + what + ":"};
            for (std::string& line : both(one, other)) lines.push_back(std::move(line));
            return {what, lines};
        }
    }
    // Reached when native, frame, arguments and write-backs all agree, so the difference lies
    // elsewhere in the line and the whole of it is shown.
    std::vector<std::string> lines = {"  the call's line:"};
    for (std::string& line : both(a.dump(), b.dump())) lines.push_back(std::move(line));
    return {"the call's line", lines};
}

// With exceptions turned off, a line that is not valid JSON, such as one cut short, comes back as
// discarded. The empty object put in its place lets the callers' lookups fall to their defaults.
json Parsed(const std::string& line) {
    json parsed = json::parse(line, nullptr, false);
    return parsed.is_discarded() ? json::object() : parsed;
}

}  // namespace

// Adds to the running total the number of calls that agree before the first difference, so two
// traces that part at index 40 add 40.
FileDifference CompareTraces(const BuildOutputs& first, const BuildOutputs& second,
                             const std::string& play, size_t& calls) {
    auto [a, b, at, lacking, neither] = ReadBoth(first, second, play, kTraceName, 0);
    std::string file = kTraceName;
    if (!lacking.empty())
        return {file + ": left by one build only", {lacking}};  // every play leaves one
    calls += std::min(at, std::min(a.size(), b.size()));
    if (at >= a.size() && at >= b.size()) return {};

    // The call's place: its frame, and how many calls of that frame came before it.
    const std::vector<std::string>& longer = at < a.size() ? a : b;
    json call = Parsed(longer[at]);
    uint64_t frame = call.value("frame", uint64_t{0});
    // Counts back from the differing call while the frame stays the same. For frames 7, 8, 8, 8
    // and a difference at index 3, it passes indexes 2 and 1, stops at 0 and gives call 3 of that
    // frame. The lines before the place are equal in both traces, so either would do for the
    // count.
    size_t inFrame = 1;
    for (size_t i = at; i-- > 0;) {
        if (Parsed(longer[i]).value("frame", uint64_t{0}) != frame) break;
        ++inFrame;
    }
    std::string where = play + ": " + kTraceName + " differs first at call " +
                        std::to_string(at + 1) + ", frame " + std::to_string(frame) + ", call " +
                        std::to_string(inFrame) + " of that frame, " +
                        call.value("native", std::string("?"));
    // Both ends at once was ruled out above, so exactly one trace has run out here.
    if (at == a.size() || at == b.size()) {
        const BuildOutputs& shorter = at == a.size() ? first : second;
        const BuildOutputs& other = at == a.size() ? second : first;
        return {file + ": one trace ends early",
                {where + ":", "  " + shorter.name + "'s trace ends before it; " + other.name +
                                  " goes on for " + std::to_string(longer.size() - at) +
                                  " more calls"}};
    }
    FileDifference difference = CallDifference(first, second, Parsed(a[at]), Parsed(b[at]));
    // The kind names the file, the native and what differed, but neither the play nor the values,
    // so the same difference in several plays gets the same kind.
    difference.kind = file + ": " + call.value("native", std::string("?")) + " " + difference.kind;
    difference.lines.insert(difference.lines.begin(), where + ":");
    return difference;
}

FileDifference CompareSaveFiles(const BuildOutputs& first, const BuildOutputs& second,
                                const std::string& play) {
    SaveFileContent a = ReadSaveFile(first.folder / play / kSaveName);
    SaveFileContent b = ReadSaveFile(second.folder / play / kSaveName);
    if (a == b) return {};
    // Says what stands at the save file's place; a regular file leaves the switch and is described
    // by its size.
    auto kind = [](const SaveFileContent& content) -> std::string {
        switch (content.kind) {
            case SaveFileContent::Kind::None: return "no file";
            case SaveFileContent::Kind::Folder: return "a folder";
            case SaveFileContent::Kind::Other:
            case SaveFileContent::Kind::Unreadable: return content.what;
            case SaveFileContent::Kind::File: break;
        }
        return std::to_string(content.bytes.size()) + " bytes";
    };
    std::string where = play + ": " + kSaveName + " differs";
    // Files of different length are reported by their sizes alone, without looking for the first
    // differing byte.
    if (a.kind != b.kind || a.bytes.size() != b.bytes.size()) {
        std::vector<std::string> lines = {where + " in what it is:"};
        for (std::string& line : Both(first, second, kind(a), kind(b))) lines.push_back(line);
        return {std::string(kSaveName) + ": what it is", lines};
    }
    size_t at = 0;
    while (a.bytes[at] == b.bytes[at]) ++at;
    size_t record = at / editor::save::kRecordBytes;
    // Decoding needs a whole record, so a byte in an incomplete tail is shown raw. With records of
    // 36 bytes in an 80-byte file, byte 75 falls in record 2, which would need 108 bytes.
    if ((record + 1) * editor::save::kRecordBytes > a.bytes.size()) {
        std::vector<std::string> lines = {where + " at byte " + std::to_string(at) +
                                          ", past its last whole record:"};
        for (std::string& line : Both(first, second, Hex(a.bytes[at], 2), Hex(b.bytes[at], 2))) {
            lines.push_back(line);
        }
        return {std::string(kSaveName) + ": past its last whole record", lines};
    }
    // The differing word, by the record codec's field order.
    size_t field = (at % editor::save::kRecordBytes) / 4;
    // Decodes the same record from either build's bytes and picks out the differing word: words 2
    // to 4 are the position, 5 to 8 the rotation. Floats also show their bits, since 0 and -0
    // differ in the file yet compare equal as numbers.
    auto value = [&](const std::vector<uint8_t>& bytes) {
        editor::PlacementRecord decoded =
            editor::save::DecodeRecord(bytes.data() + record * editor::save::kRecordBytes);
        if (field == 0) return std::to_string(decoded.placement.modelIndex);
        if (field == 1) return Hex(static_cast<uint32_t>(decoded.placement.roomKey), 1);
        const float* floats = field < 5 ? decoded.transform.position + (field - 2)
                                        : decoded.transform.rotation + (field - 5);
        uint32_t bits = __builtin_bit_cast(uint32_t, *floats);
        return EncodeFloat(bits) + " (" + Hex(bits, 8) + ")";
    };
    std::vector<std::string> lines = {where + " first in record " + std::to_string(record) + ", " +
                                      kFieldNames[field] + ":"};
    for (std::string& line : Both(first, second, value(a.bytes), value(b.bytes))) {
        lines.push_back(line);
    }
    return {std::string(kSaveName) + ": " + kFieldNames[field], lines};
}

// The skipped lines are left out of the comparison but still counted, so the line number told is
// the one in the file itself.
FileDifference CompareTexts(const BuildOutputs& first, const BuildOutputs& second,
                            const std::string& play, const std::string& file, size_t skipLines) {
    auto [a, b, at, lacking, neither] = ReadBoth(first, second, play, file, skipLines);
    // Must come before the next test, because the lacking text is also filled when both builds
    // left no file, which is no difference here.
    if (neither) return {};
    if (!lacking.empty()) return {file + ": left by one build only", {lacking}};
    if (at >= a.size() && at >= b.size()) return {};
    auto line = [](const std::vector<std::string>& lines, size_t index) {
        return index < lines.size() ? lines[index] : std::string("(the file ends before it)");
    };
    std::vector<std::string> lines = {play + ": " + file + " differs first at line " +
                                      std::to_string(at + 1) + ":"};
    for (std::string& text : Both(first, second, line(a, at), line(b, at))) lines.push_back(text);
    return {file + ": a line", lines};
}

PlayComparison ComparePlays(const BuildOutputs& first, const BuildOutputs& second) {
    PlayComparison comparison;
    std::error_code error;
    // Given an error code, the iterator starts out at its end when the folder can't be opened, so
    // the loop is passed over and the check below reports it.
    for (const fs::directory_entry& entry : fs::directory_iterator(first.folder, error)) {
        if (entry.is_directory()) comparison.plays.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting gives the report the same order on each run.
    std::sort(comparison.plays.begin(), comparison.plays.end());
    if (error || comparison.plays.empty()) {
        comparison.differences.push_back(first.name + " has no plays in " + first.folder.string());
        return comparison;
    }
    for (const std::string& play : comparison.plays) {
        if (!fs::is_directory(second.folder / play)) {
            comparison.differences.push_back(play + ": " + second.name +
                                             " has no outputs of this play in " +
                                             second.folder.string());
            comparison.kinds.push_back({"the play left by one build only", play});
            continue;
        }
        // The braces evaluate in order and all four comparisons are done before the loop starts. A
        // difference in the trace therefore does not keep the save file, account or log from being
        // compared.
        for (const FileDifference& difference :
             {CompareTraces(first, second, play, comparison.calls),
              CompareSaveFiles(first, second, play),
              CompareTexts(first, second, play, kAccountName, 0),
              CompareTexts(first, second, play, kLogName, kLogHeaderLines)}) {
            if (difference.lines.empty()) continue;
            // One kind is added for each differing file of a play, while its lines, often several,
            // go into one flat list.
            comparison.kinds.push_back({difference.kind, play});
            comparison.differences.insert(comparison.differences.end(), difference.lines.begin(),
                                          difference.lines.end());
        }
    }
    return comparison;
}

}  // namespace sandbox
