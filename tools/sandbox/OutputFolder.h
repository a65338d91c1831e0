#pragma once
// The folder a run writes its outputs into, and which of its files are the sandbox's own.
//
// A run replaces only what an earlier run of the sandbox left there, and only while it is as that
// run left it: every run ends by listing its files in "sandbox-outputs.txt", each with its size
// and the time of its last change. A folder that holds anything else under the names a run
// writes (a player's save in the game's folder or a copy the game kept of it, the game's log, an
// installed plug-in, or what a run that did not finish left) is refused before anything in it is
// touched.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sandbox {

inline constexpr const char* kOutputListName = "sandbox-outputs.txt";

class OutputFolder {
public:
    // `names`: the files a run writes into the folder; `copiesOf`, where not empty, the save file
    // among them whose kept copies ("<name>.<number>", editor/SaveCopies.h; whatever stands at
    // such a name) and their record are the run's too.
    OutputFolder(std::filesystem::path folder, std::vector<std::string> names,
                 std::string copiesOf = {});

    // What stands under the run's names, other than `spared`, that the sandbox did not leave
    // there: a line each ("ObjectSave.bin, a file of 108 bytes that no run of the sandbox
    // wrote"). Empty when the folder may be used.
    std::vector<std::string> Strangers(const std::set<std::string>& spared = {}) const;
    // Whether the last run into the folder was stopped before it could list its files.
    bool LeftUnfinished() const;
    // Marks the folder as being written, so that a run that stops half-way leaves nothing the
    // next one takes for its own, and removes the earlier run's files but `kept`. On failure,
    // why.
    std::optional<std::string> Clear(const std::set<std::string>& kept);
    // After the run: lists the run's files as they stand now, but `spared`. On failure, why.
    std::optional<std::string> List(const std::set<std::string>& spared = {}) const;

    // The names, and the copies of the save file that stand in the folder now.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path folder_;
    std::vector<std::string> names_;
    std::string copiesOf_;
};

}  // namespace sandbox
