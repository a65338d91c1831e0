#pragma once
// The comparison of two builds' outputs of the same plays: for every play folder, its trace,
// save file, account and log (after the log's dated header, its line ends aside) must be the
// same. The first difference of each file is told readably: for the trace the call (its frame,
// its place among that frame's calls, the native) and the argument or write-back that differs,
// with both values; for the save file the record and field; for the account and the log the
// line.
#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {

struct BuildOutputs {
    std::string name;              // "native", "win32"
    std::filesystem::path folder;  // holds one folder of outputs per play
};

struct PlayComparison {
    std::vector<std::string> plays;        // compared, by name
    std::vector<std::string> differences;  // lines to print; empty when every play matched
};

PlayComparison ComparePlays(const BuildOutputs& first, const BuildOutputs& second);

// One file of one play, compared: the lines that tell its first difference, or none.
std::vector<std::string> CompareTraces(const BuildOutputs& first, const BuildOutputs& second,
                                       const std::string& play);
std::vector<std::string> CompareSaveFiles(const BuildOutputs& first, const BuildOutputs& second,
                                          const std::string& play);
std::vector<std::string> CompareTexts(const BuildOutputs& first, const BuildOutputs& second,
                                      const std::string& play, const std::string& file,
                                      size_t skipLines);

}  // namespace sandbox
