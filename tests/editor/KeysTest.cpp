// The three tests the editor applies to a key's state word.
#include <gtest/gtest.h>

#include "editor/Keys.h"

namespace {

// The word is unsigned because 0x8000 and above do not fit an int16_t in a braced initialiser.
struct WordCase {
    uint16_t word;
    bool pressed, held, nonzero;
};

class KeyWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(KeyWordTest, ReadsTheWordAsTheEditorNeeds) {
    const WordCase& key = GetParam();
    // The top bit becomes the sign, so 0x8000 arrives as -32768 and must still count as held.
    int16_t word = static_cast<int16_t>(key.word);
    EXPECT_EQ(editor::keys::PressedWord(word), key.pressed);
    EXPECT_EQ(editor::keys::HeldWord(word), key.held);
    EXPECT_EQ(editor::keys::NonzeroWord(word), key.nonzero);
}

// The expected values fit bit 0 for pressed and the mask 0x800F for held. 0xFFFE has bit 0 clear,
// so it is held but not pressed; 0x7FF0 misses both and is merely nonzero.
INSTANTIATE_TEST_SUITE_P(
    Words, KeyWordTest,
    testing::Values(WordCase{0x0000, false, false, false},
                    WordCase{0x8000, false, true, true},  // down now
                    WordCase{0x8001, true, true, true},
                    WordCase{0x0001, true, true, true},  // tapped
                    WordCase{0x0002, false, true, true}, WordCase{0x0008, false, true, true},
                    WordCase{0x0010, false, false, true}, WordCase{0x4000, false, false, true},
                    WordCase{0x7FF0, false, false, true}, WordCase{0xFFFE, false, true, true}));

}  // namespace
