// The menu column, the prop counter and the cursor, and what a click on each row does.
#include "editor/Menu.h"
#include "tests/editor/EditorFixture.h"

namespace editor_test {
namespace {

using host::DrawItem;
using testing::ElementsAre;

class MenuTest : public EditorFixture {
protected:
    std::vector<DrawItem> Drawn(DrawItem::Kind kind) const {
        std::vector<DrawItem> items;
        for (const DrawItem& item : host.world.drawList) {
            if (item.kind == kind) items.push_back(item);
        }
        return items;
    }
    // The texts drawn this frame, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const DrawItem& item : Drawn(DrawItem::Kind::Text)) texts.push_back(item.text);
        return texts;
    }
    const DrawItem* TextAt(float x, float y) const {
        for (const DrawItem& item : host.world.drawList) {
            if (item.kind == DrawItem::Kind::Text && item.x == x && item.y == y) return &item;
        }
        return nullptr;
    }
};

TEST_F(MenuTest, DrawsTheCounterTheTwelveRowsAndTheCursor) {
    SwitchOnWithMenu();
    PointAt(0.4f, 0.3f);
    Tick();
    EXPECT_THAT(Texts(), ElementsAre("Total:", "0", "X", "Y", "Z", "SNAP", "MOVE", "SPAWN", "CLONE",
                                     "0", "OBJECT", "DELETE", "LOAD", "SAVE", "CLEAR"));

    const DrawItem* label = TextAt(0.1f, 0.1f);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textKey, "STRING");
    EXPECT_EQ(label->style.scaleX, 0.2f);
    EXPECT_EQ(label->style.scaleY, 0.2f);
    const DrawItem* total = TextAt(0.3f, 0.1f);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->textKey, "NUMBER");
    EXPECT_EQ(total->style.scaleX, 0.2f);

    std::vector<DrawItem> boxes = Drawn(DrawItem::Kind::Rect);
    ASSERT_EQ(boxes.size(), 13u);  // twelve rows and SNAP's highlight, on at the start
    std::vector<DrawItem> texts = Drawn(DrawItem::Kind::Text);
    for (int row = 0, box = 0; row < 12; ++row, ++box) {
        SCOPED_TRACE(row);
        float centre = RowCentreY(row);
        EXPECT_EQ(boxes[box].x, 0.95f);
        EXPECT_EQ(boxes[box].y, centre);
        EXPECT_EQ(boxes[box].width, 0.1f);
        EXPECT_EQ(boxes[box].height, 0.05f);
        EXPECT_EQ(boxes[box].red + boxes[box].green + boxes[box].blue, 0);
        EXPECT_EQ(boxes[box].alpha, 100);
        if (row == kSnap) ++box;

        const DrawItem* text = TextAt(0.95f, centre - 0.0125f);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->style.centred);
        EXPECT_TRUE(text->style.dropShadow);
        EXPECT_EQ(text->style.scaleX, 0.2f);
    }
    const DrawItem* number = TextAt(0.98f, RowCentreY(kObject) - 0.0125f);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->textKey, "NUMBER");
    EXPECT_EQ(number->style.scaleY, 0.2f);
    EXPECT_FALSE(number->style.centred);

    std::vector<DrawItem> sprites = Drawn(DrawItem::Kind::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].texture, host.world.cursorTextureHandle);
    EXPECT_EQ(editor.cursorTexture, host.world.cursorTextureHandle);
    EXPECT_EQ(sprites[0].x, (0.4f - 0.010625f) + 0.010625f + 0.0125f);
    EXPECT_EQ(sprites[0].y, (0.3f - 0.01275f) + 0.01275f + 0.0125f);
    EXPECT_EQ(sprites[0].width, 0.025f);
    EXPECT_EQ(sprites[0].height, 0.025f);
    EXPECT_EQ(sprites[0].rotation, 0.0f);
    EXPECT_EQ(sprites[0].red + sprites[0].green + sprites[0].blue + sprites[0].alpha, 4 * 255);
}

TEST_F(MenuTest, TheCounterShowsTheNumberOfTrackedProps) {
    SwitchOnWithMenu();
    Spawn();
    Spawn();
    Tick();
    const DrawItem* total = TextAt(0.3f, 0.1f);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text, "2");
}

// Toggles: their highlight shows from the tick after the click, drawn over the row's box.
struct ToggleCase {
    int row;
    bool CustomThread::*flag;
    int32_t red, green, blue;
};

class MenuToggleTest : public MenuTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(MenuToggleTest, AClickFlipsTheFlagAndItsHighlight) {
    const ToggleCase& toggle = GetParam();
    SwitchOnWithMenu();
    bool before = editor.*toggle.flag;
    ClickRow(toggle.row);
    EXPECT_EQ(editor.*toggle.flag, !before);
    Tick();
    std::vector<DrawItem> boxes;
    for (const DrawItem& item : Drawn(DrawItem::Kind::Rect)) {
        if (item.y == RowCentreY(toggle.row)) boxes.push_back(item);
    }
    ASSERT_EQ(boxes.size(), before ? 1u : 2u);
    if (!before) {
        EXPECT_EQ(boxes[1].red, toggle.red);
        EXPECT_EQ(boxes[1].green, toggle.green);
        EXPECT_EQ(boxes[1].blue, toggle.blue);
        EXPECT_EQ(boxes[1].alpha, 100);
        EXPECT_EQ(boxes[1].width, 0.1f);
        EXPECT_EQ(boxes[1].height, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MenuToggleTest,
                         testing::Values(ToggleCase{kX, &CustomThread::lockX, 100, 20, 20},
                                         ToggleCase{kY, &CustomThread::lockY, 20, 100, 20},
                                         ToggleCase{kZ, &CustomThread::lockZ, 20, 20, 100},
                                         ToggleCase{kSnap, &CustomThread::snap, 100, 20, 100}));

TEST_F(MenuTest, AClickFlashesTheRowsLabelAtTheCentreAndClicks) {
    SwitchOnWithMenu();
    ClickRow(kX);
    const DrawItem* flash = TextAt(0.5f, 0.5f);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->text, "X");
    EXPECT_EQ(flash->textKey, "STRING");
    // No text setting is issued for it: the row's own label used them up.
    EXPECT_EQ(flash->style.scaleX, 1.0f);
    EXPECT_FALSE(flash->style.centred);
    EXPECT_THAT(host.world.sounds, ElementsAre("VEHICLES_EXTRAS_HEAT_TICK_2"));
    Tick();
    EXPECT_EQ(TextAt(0.5f, 0.5f), nullptr);  // only in the tick of the click
}

TEST_F(MenuTest, LoadAndSaveRowsRaiseTheirRequests) {
    SwitchOnWithMenu();
    ClickRow(kLoad);
    EXPECT_TRUE(editor.loadRequested);
    EXPECT_FALSE(editor.saveRequested);
    editor.loadRequested = false;
    ClickRow(kSave);
    EXPECT_TRUE(editor.saveRequested);
    EXPECT_FALSE(editor.loadRequested);
    editor.saveRequested = false;  // no file is written by this test
}

TEST_F(MenuTest, TheObjectRowStepsTheModelAndWrapsFromTwelveToZero) {
    SwitchOnWithMenu();
    for (int step = 1; step <= 13; ++step) {
        ClickRow(kObject);
        EXPECT_EQ(editor.modelIndex, step % 13);
    }
    editor.modelIndex = 12;
    ClickRow(kObject);
    EXPECT_EQ(editor.modelIndex, 0);
    // The number beside the row was drawn before the click took effect.
    EXPECT_EQ(TextAt(0.98f, RowCentreY(kObject) - 0.0125f)->text, "12");
    Tick();
    EXPECT_EQ(TextAt(0.98f, RowCentreY(kObject) - 0.0125f)->text, "0");
}

TEST_F(MenuTest, TheModeRowReadsRotateWhileCtrlIsHeldButFlashesMove) {
    SwitchOnWithMenu();
    host.input.SetKey(kVkControl, true);
    Tick();
    ASSERT_FALSE(editor.moveMode);
    ClickRow(kMove);
    EXPECT_EQ(TextAt(0.95f, RowCentreY(kMove) - 0.0125f)->text, "ROTATE");
    EXPECT_EQ(TextAt(0.5f, 0.5f)->text, "MOVE");
    // The click flipped the mode, and the CTRL poll at the end of the tick set it back.
    EXPECT_FALSE(editor.moveMode);
    host.input.SetKey(kVkControl, false);
    ClickRow(kMove);
    EXPECT_TRUE(editor.moveMode);
    Tick();
    EXPECT_EQ(TextAt(0.95f, RowCentreY(kMove) - 0.0125f)->text, "MOVE");
}

// Hit boxes: the middle half of a row's box in both directions, bounds excluded.
struct HitCase {
    float x;
    float dy;  // from the row's centre
    bool hits;
};

class MenuHitBoxTest : public MenuTest, public testing::WithParamInterface<HitCase> {};

TEST_P(MenuHitBoxTest, OnlyTheMiddleOfARowTakesTheClick) {
    const HitCase& hit = GetParam();
    SwitchOnWithMenu();
    PointAt(hit.x, RowCentreY(kX) + hit.dy);
    host.input.TapKey(kVkLeftButton);
    Tick();
    EXPECT_TRUE(editor.clicked);
    EXPECT_EQ(editor.lockX, hit.hits);
    EXPECT_EQ(host.world.sounds.size(), hit.hits ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Points, MenuHitBoxTest,
                         testing::Values(HitCase{0.95f, 0.0f, true}, HitCase{0.9255f, 0.0f, true},
                                         HitCase{0.9745f, 0.0f, true}, HitCase{0.95f, 0.012f, true},
                                         HitCase{0.95f, -0.012f, true},
                                         HitCase{0.91f, 0.0f, false},  // in the box, not the middle
                                         HitCase{0.9245f, 0.0f, false},
                                         HitCase{0.9755f, 0.0f, false},
                                         HitCase{0.95f, 0.0135f, false},
                                         HitCase{0.95f, -0.0135f, false}));

// Each bound of the hit box itself, where the cursor point lies exactly on it, and the float
// just inside it. The probes above stay 0.0005 away; these pin every comparison as strict.
enum class Bound { Left, Right, Top, Bottom };
using editor::hud::kCursorShiftX;
using editor::hud::kCursorShiftY;
// The bounds written out rather than taken from the menu's constants, so that a changed
// constant shows too; the right one is the float just below 0.975.
constexpr float kHitLeft = 0.925f;
constexpr float kHitRight = 0.97499996f;
constexpr float kHitHalfHeight = 0.0125f;

struct ExactBoundCase {
    const char* name;
    Bound bound;
    bool justInside;  // one float towards the middle, else on the bound
};

class MenuHitBoundTest : public MenuTest, public testing::WithParamInterface<ExactBoundCase> {
protected:
    // The mouse coordinate whose cursor point, `mouse + shift` added in single precision as the
    // editor adds it, is exactly `point`.
    static float MouseFor(float point, float shift) {
        float mouse = point - shift;
        for (int step = 0; step < 16 && mouse + shift != point; ++step) {
            mouse = std::nextafter(mouse, mouse + shift < point ? 1.0f : -1.0f);
        }
        return mouse;
    }
};

TEST_P(MenuHitBoundTest, TheBoundMissesAndTheFloatInsideHits) {
    const ExactBoundCase& probe = GetParam();
    const float centreY = RowCentreY(kX);
    float x = 0.95f, y = centreY;
    float inwardX = 0.0f, inwardY = 0.0f;  // towards the middle of the box
    switch (probe.bound) {
        case Bound::Left: x = kHitLeft, inwardX = 1.0f; break;
        case Bound::Right: x = kHitRight, inwardX = -1.0f; break;
        case Bound::Top: y = centreY - kHitHalfHeight, inwardY = 1.0f; break;
        case Bound::Bottom: y = centreY + kHitHalfHeight, inwardY = -1.0f; break;
    }
    if (probe.justInside) {
        if (inwardX != 0.0f) x = std::nextafter(x, x + inwardX);
        if (inwardY != 0.0f) y = std::nextafter(y, y + inwardY);
    }
    const float mouseX = MouseFor(x, kCursorShiftX), mouseY = MouseFor(y, kCursorShiftY);
    ASSERT_EQ(mouseX + kCursorShiftX, x) << "no mouse position puts the cursor there";
    ASSERT_EQ(mouseY + kCursorShiftY, y) << "no mouse position puts the cursor there";

    SwitchOnWithMenu();
    host.input.cursorX = mouseX;
    host.input.cursorY = mouseY;
    host.input.TapKey(kVkLeftButton);
    Tick();
    EXPECT_TRUE(editor.clicked);
    EXPECT_EQ(editor.lockX, probe.justInside);
}

INSTANTIATE_TEST_SUITE_P(Bounds, MenuHitBoundTest,
                         testing::Values(ExactBoundCase{"OnTheLeft", Bound::Left, false},
                                         ExactBoundCase{"InsideTheLeft", Bound::Left, true},
                                         ExactBoundCase{"OnTheRight", Bound::Right, false},
                                         ExactBoundCase{"InsideTheRight", Bound::Right, true},
                                         ExactBoundCase{"OnTheTop", Bound::Top, false},
                                         ExactBoundCase{"InsideTheTop", Bound::Top, true},
                                         ExactBoundCase{"OnTheBottom", Bound::Bottom, false},
                                         ExactBoundCase{"InsideTheBottom", Bound::Bottom, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, AHeldRightButtonHidesTheMenuAndTheCursor) {
    SwitchOnWithMenu();
    host.input.SetKey(kVkRightButton, true);
    Tick();
    EXPECT_TRUE(host.world.drawList.empty());
    host.input.SetKey(kVkRightButton, false);
    Tick();
    EXPECT_FALSE(host.world.drawList.empty());
}

TEST_F(MenuTest, WhileTheTextureStreamsNothingIsDrawnAndNoClickIsTaken) {
    SwitchOn();
    ASSERT_FALSE(host.world.textureLoaded);
    PointAtRow(kX);
    host.input.TapKey(kVkLeftButton);
    Tick();
    EXPECT_TRUE(host.world.drawList.empty());
    EXPECT_FALSE(editor.lockX);
    EXPECT_FALSE(editor.clicked);
}

TEST_F(MenuTest, WhileTheTextureStreamsTheRightButtonIsLeftToTheOrbit) {
    SwitchOn();
    host.input.TapKey(kVkRightButton);  // down and up before the tick
    host.input.mouseDx = 500;
    Tick();
    EXPECT_FLOAT_EQ(editor.orbitYaw, 1.0f);
}

}  // namespace
}  // namespace editor_test
