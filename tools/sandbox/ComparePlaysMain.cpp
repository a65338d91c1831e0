// compare-plays FIRST SECOND: compares two builds' outputs of the same plays (each folder holds
// one folder per play, as each build's ctest leaves them in plays/ of its build tree) and tells
// the first difference of every file that differs, and how many calls it compared. Exits with 0
// when all are the same. --kinds FILE appends each difference's kind and play to FILE, a line
// each ("KIND<tab>PLAY"), for a long run that counts them over many comparisons.
#include <CLI/CLI.hpp>
#include <fstream>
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
    std::string kinds;
    app.add_option("--kinds", kinds, "append each difference's kind and play to this file");
    CLI11_PARSE(app, argc, argv);

    sandbox::PlayComparison comparison = sandbox::ComparePlays(first, second);
    for (const std::string& line : comparison.differences) std::cout << line << '\n';
    if (!kinds.empty()) {
        std::ofstream out(kinds, std::ios::app);
        for (const auto& [kind, play] : comparison.kinds) out << kind << '\t' << play << '\n';
        if (!out) {
            std::cerr << "compare-plays: cannot write " << kinds << '\n';
            return 2;
        }
    }
    if (!comparison.differences.empty()) {
        std::cout << "the " << first.name << " and " << second.name << " builds played "
                  << comparison.plays.size() << " plays (" << comparison.calls
                  << " calls compared) differently; a difference is a fault in one of them\n";
        return 1;
    }
    std::cout << comparison.plays.size() << " plays (" << comparison.calls << " calls) alike in "
              << first.name << " and " << second.name << ":";
    for (const std::string& play : comparison.plays) std::cout << ' ' << play;
    std::cout << '\n';
    return 0;
}
