#pragma once
// `history`, `restore` and `diff`: the layouts that SAVE kept of the files it replaced
// (editor/SaveCopies.h), one of them put back, and what changed between two saves.
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/layout/Compare.h"

namespace CLI {
class App;
}

namespace layout {

class HistoryCommands {
public:
    // Adds the three commands to the program's command line.
    explicit HistoryCommands(CLI::App& app);

    // Whether the command line chose one of them.
    bool Chosen() const;
    // Runs the one it chose; returns the exit status.
    int Run(std::ostream& out, std::ostream& err);

private:
    int History(std::ostream& out, std::ostream& err);
    int Restore(std::ostream& out, std::ostream& err);
    int Diff(std::ostream& out, std::ostream& err);

    CLI::App* history_;
    CLI::App* restore_;
    CLI::App* diff_;
    std::string folder_ = ".";
    uint32_t number_ = 0;
    std::string before_, after_;
    float tolerance_ = kDefaultTolerance;
};

}  // namespace layout
