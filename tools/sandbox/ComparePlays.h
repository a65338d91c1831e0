#pragma once
// The comparison of two builds' outputs of the same plays: for every play folder, its trace,
// save file, account and log (after the log's dated header, its line ends aside) must be the
// same. The first difference of each file is told readably: for the trace the call (its frame,
// its place among that frame's calls, the native) and the argument or write-back that differs,
// with both values; for the save file the record and field; for the account and the log the
// line.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

struct BuildOutputs {
    std::string name;              // "native", "win32"
    std::filesystem::path folder;  // holds one folder of outputs per play
};

// The first difference of one file of one play: the lines that tell it, and its kind, which
// names the file and where it differs without the play's values ("trace.jsonl:
// SET_OBJECT_QUATERNION argument 3", "ObjectSave.bin: rotation z"), so that many plays' differences
// can be counted by kind. No lines: the file is alike.
struct FileDifference {
    std::string kind;
    std::vector<std::string> lines;
};

struct PlayComparison {
    std::vector<std::string> plays;        // compared, by name
    std::vector<std::string> differences;  // lines to print; empty when every play matched
    // The kind of each difference, with its play, in the order of `differences`.
    std::vector<std::pair<std::string, std::string>> kinds;
    size_t calls = 0;  // trace lines compared, up to each trace's first difference
};

PlayComparison ComparePlays(const BuildOutputs& first, const BuildOutputs& second);

// One file of one play, compared. CompareTraces also adds the calls it compared to `calls`.
FileDifference CompareTraces(const BuildOutputs& first, const BuildOutputs& second,
                             const std::string& play, size_t& calls);
FileDifference CompareSaveFiles(const BuildOutputs& first, const BuildOutputs& second,
                                const std::string& play);
FileDifference CompareTexts(const BuildOutputs& first, const BuildOutputs& second,
                            const std::string& play, const std::string& file, size_t skipLines);

}  // namespace sandbox
