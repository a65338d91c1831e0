// compare-plays FIRST SECOND: compares two builds' outputs of the same plays (each folder holds
// one folder per play, as each build's ctest leaves them in plays/ of its build tree) and tells
// the first difference of every file that differs. Exits with 0 when all are the same.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/sandbox/ComparePlays.h"

int main(int argc, char** argv) {
    CLI::App app{"Compares two builds' outputs of the same plays: trace, save file, account, log."};
    sandbox::BuildOutputs first{"native", {}}, second{"win32", {}};
    app.add_option("first", first.folder, "the first build's plays")->required();
    app.add_option("second", second.folder, "the second build's plays")->required();
    app.add_option("--first-name", first.name, "what to call the first build")
        ->capture_default_str();
    app.add_option("--second-name", second.name, "what to call the second build")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    sandbox::PlayComparison comparison = sandbox::ComparePlays(first, second);
    for (const std::string& line : comparison.differences) std::cout << line << '\n';
    if (!comparison.differences.empty()) {
        std::cout << "the " << first.name << " and " << second.name
                  << " builds played differently; a difference is a fault in one of them\n";
        return 1;
    }
    std::cout << comparison.plays.size() << " plays alike in " << first.name << " and "
              << second.name << ":";
    for (const std::string& play : comparison.plays) std::cout << ' ' << play;
    std::cout << '\n';
    return 0;
}
