// The players' README says what the editor does where a play of the corpus proves it: each play
// that quotes the README ("The players' README says so ...", then the quote) must find the
// quote in packaging/README.txt word for word, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

// The text with every run of white space, line ends and a comment's "#" at a line's start
// among it, made one space.
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    return words;
}

// The quotes a play makes of the README: the comment lines after the marker, from the one that
// opens a quote to the one that closes it.
std::vector<std::string> QuotesOf(const fs::path& play) {
    std::istringstream in(ReadBytes(play));
    std::vector<std::string> quotes;
    bool marked = false;
    std::string quote;
    for (std::string line; std::getline(in, line);) {
        if (line.find("The players' README says so") != std::string::npos) {
            marked = true;
            continue;
        }
        if (!marked) continue;
        std::string text = line.substr(std::min(line.size(), line.find_first_not_of("# ")));
        if (quote.empty() && text.rfind('"', 0) != 0) {
            marked = false;  // no quote follows the marker
            continue;
        }
        quote += " " + text;
        if (text.size() > 1 && text.back() == '"') {
            quotes.push_back(Words(quote.substr(2, quote.size() - 3)));
            quote.clear();
            marked = false;
        }
    }
    return quotes;
}

TEST(PlayersReadme, SaysWhatThePlaysProveWordForWord) {
    std::string readme = Words(ReadBytes(fs::path(TESSAL_SOURCE_DIR) / "packaging/README.txt"));
    ASSERT_FALSE(readme.empty());
    std::vector<std::string> quoted;
    for (const auto& entry : fs::directory_iterator(fs::path(TESSAL_SOURCE_DIR) / "tests/plays")) {
        for (const std::string& quote : QuotesOf(entry.path())) {
            quoted.push_back(entry.path().filename().string());
            EXPECT_NE(readme.find(quote), std::string::npos)
                << entry.path().filename() << " quotes what the README does not say:\n"
                << quote;
        }
    }
    // The CLEAR play and the zoom of the camera play quote it.
    EXPECT_NE(std::find(quoted.begin(), quoted.end(), "clear.play"), quoted.end());
    EXPECT_NE(std::find(quoted.begin(), quoted.end(), "camera.play"), quoted.end());
}

}  // namespace
