/*
 * Drives the simulated host the way a script would, by invoking natives by name, and then checks
 * what they answer or what they leave in the fixture's world. Draw calls append to world.drawList,
 * which lasts until the next host.RunFrame(), so the drawing tests read it before they run a
 * frame. Texture loading works the other way round: a request shows its result only after enough
 * frames have run. Mouse values go in through host.input and come back through pointer arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/WorldFixture.h"

namespace {

using Kind = host::DrawItem::Kind;

class WorldScreenTest : public WorldFixture {
protected:
    // The default arguments name the one dictionary these tests expect to load, so a bare Loaded()
    // or Texture() asks about the cursor.
    bool Loaded(const char* dictionary = "network") {
        return Bool(InvokeNative("HAS_STREAMED_TXD_LOADED", dictionary));
    }
    // Answers 0 as long as the dictionary is not loaded or has no texture of that name, so 0 can't
    // be a valid handle.
    int32_t Texture(const char* dictionary = "network", const char* name = "MOUSECURSOR") {
        return Int(InvokeNative("GET_TEXTURE_FROM_STREAMED_TXD", dictionary, name));
    }
};

TEST_F(WorldScreenTest, CursorDictionaryLoadsSomeFramesAfterItsRequest) {
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(Texture(), 0);
    host.RunFrame();
    EXPECT_FALSE(Loaded());  // nothing streams before it is asked for

    InvokeNative("REQUEST_STREAMED_TXD", "network", false);
    // Runs kStreamFrames - 1 frames, all of them too early. If the constant were 3, frames 1 and 2
    // would still answer false and the single RunFrame after the loop would be the third, which
    // completes the load.
    for (int frame = 1; frame < host::World::kStreamFrames; ++frame) {
        host.RunFrame();
        EXPECT_FALSE(Loaded()) << "frame " << frame;
        EXPECT_EQ(Texture(), 0);
        InvokeNative("REQUEST_STREAMED_TXD", "network", false);  // asking again does not restart
    }
    host.RunFrame();
    ASSERT_TRUE(Loaded());
    // The handle is kept to compare later; its value is not fixed here, only that it is not 0.
    int32_t cursor = Texture();
    EXPECT_NE(cursor, 0);

    // Once loaded it stays, with the same texture, whatever is requested later.
    InvokeNative("REQUEST_STREAMED_TXD", "network", false);
    host.RunFrame();
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(Texture(), cursor);

    // What the host does not have answers false or 0, even while "network" is loaded.
    EXPECT_FALSE(Loaded("netwrk"));
    EXPECT_EQ(Texture("netwrk"), 0);
    // Texture names are matched with their case: "MOUSECURSOR" exists, "mousecursor" does not.
    EXPECT_EQ(Texture("network", "mousecursor"), 0);
}

TEST_F(WorldScreenTest, OtherDictionaryNeverLoads) {
    InvokeNative("REQUEST_STREAMED_TXD", "hud", false);
    // The <= runs one frame more than a load takes, so a dictionary that is merely slow by a frame
    // can't pass for one that never loads.
    for (int frame = 0; frame <= host::World::kStreamFrames; ++frame) host.RunFrame();
    EXPECT_FALSE(Loaded("hud"));
    // A request for another name must not load the cursor's dictionary as a side effect.
    EXPECT_FALSE(Loaded());
}

// The menu's sequence: shadow, centre and scale apply to the next text only.
TEST_F(WorldScreenTest, TextTakesThePendingSettingsWhichThenReset) {
    InvokeNative("SET_TEXT_DROPSHADOW", int32_t{1}, int32_t{0}, int32_t{0}, int32_t{0}, int32_t{0});
    InvokeNative("SET_TEXT_CENTRE", true);
    InvokeNative("SET_TEXT_SCALE", 0.2f, 0.3f);
    InvokeNative("DISPLAY_TEXT_WITH_LITERAL_STRING", 0.95f, 0.0125f, "STRING", "SPAWN");
    // Drawn with no settings of its own, so anything left over from the first text would show up
    // in this one.
    InvokeNative("DISPLAY_TEXT_WITH_LITERAL_STRING", 0.5f, 0.5f, "STRING", "SPAWN");
    InvokeNative("SET_TEXT_SCALE", 0.2f, 0.2f);
    InvokeNative("DISPLAY_TEXT_WITH_NUMBER", 0.3f, 0.1f, "NUMBER", int32_t{-1});

    // An assertion rather than an expectation, because the indexing below needs all three items to
    // exist.
    ASSERT_EQ(world.drawList.size(), 3u);
    const host::DrawItem& label = world.drawList[0];
    EXPECT_EQ(label.kind, Kind::Text);
    EXPECT_EQ(label.text, "SPAWN");
    EXPECT_EQ(label.textKey, "STRING");
    // Exact float comparison works because the host stores the arguments without computing on
    // them.
    EXPECT_EQ(label.x, 0.95f);
    EXPECT_EQ(label.y, 0.0125f);
    EXPECT_EQ(label.style.scaleX, 0.2f);
    EXPECT_EQ(label.style.scaleY, 0.3f);
    EXPECT_TRUE(label.style.centred);
    EXPECT_TRUE(label.style.dropShadow);

    const host::DrawItem& flash = world.drawList[1];
    // 1.0 is the scale a text gets when none was set since the last one.
    EXPECT_EQ(flash.style.scaleX, 1.0f);
    EXPECT_FALSE(flash.style.centred);
    EXPECT_FALSE(flash.style.dropShadow);

    const host::DrawItem& number = world.drawList[2];
    // The number arrives as an integer and is stored as its decimal text, sign included.
    EXPECT_EQ(number.text, "-1");
    EXPECT_EQ(number.textKey, "NUMBER");
    EXPECT_EQ(number.style.scaleY, 0.2f);
    EXPECT_FALSE(number.style.centred);
}

TEST_F(WorldScreenTest, RectAndSpriteLandInThisFramesDrawList) {
    InvokeNative("DRAW_RECT", 0.95f, 0.075f, 0.1f, 0.05f, int32_t{100}, int32_t{20}, int32_t{20},
                 int32_t{100});
    // The four colour values differ from each other, so two swapped channels can't go unnoticed.
    InvokeNative("DRAW_SPRITE", int32_t{42}, 0.51f, 0.52f, 0.025f, 0.03f, 12.5f, int32_t{255},
                 int32_t{254}, int32_t{253}, int32_t{252});
    ASSERT_EQ(world.drawList.size(), 2u);
    const host::DrawItem& rect = world.drawList[0];
    EXPECT_EQ(rect.kind, Kind::Rect);
    EXPECT_EQ(rect.x, 0.95f);
    EXPECT_EQ(rect.y, 0.075f);
    EXPECT_EQ(rect.width, 0.1f);
    EXPECT_EQ(rect.height, 0.05f);
    EXPECT_EQ(rect.red, 100);
    EXPECT_EQ(rect.green, 20);
    EXPECT_EQ(rect.alpha, 100);
    const host::DrawItem& sprite = world.drawList[1];
    EXPECT_EQ(sprite.kind, Kind::Sprite);
    EXPECT_EQ(sprite.texture, 42);
    EXPECT_EQ(sprite.x, 0.51f);
    EXPECT_EQ(sprite.y, 0.52f);
    EXPECT_EQ(sprite.width, 0.025f);
    EXPECT_EQ(sprite.height, 0.03f);
    EXPECT_EQ(sprite.rotation, 12.5f);
    EXPECT_EQ(sprite.green, 254);
    EXPECT_EQ(sprite.blue, 253);
    EXPECT_EQ(sprite.alpha, 252);

    // The next frame starts with an empty list. The references rect and sprite point into the old
    // one and must not be used from here on.
    host.RunFrame();
    EXPECT_TRUE(world.drawList.empty());
}

TEST_F(WorldScreenTest, MouseReportsCursorMotionAndWheel) {
    host.input.cursorX = 0.25f;
    host.input.cursorY = 0.75f;
    // Different sizes and signs for the two axes and the wheel show up a swapped pair or a lost
    // sign.
    host.input.mouseDx = -12;
    host.input.mouseDy = 125;
    host.input.wheel = -3;
    // All outputs start at 0, a value no check below expects, so a native that writes nothing
    // fails.
    float x = 0, y = 0;
    int32_t dx = 0, dy = 0, wheel = 0;
    InvokeNative("GET_MOUSE_POSITION", &x, &y);
    InvokeNative("GET_MOUSE_INPUT", &dx, &dy);
    InvokeNative("GET_MOUSE_WHEEL", &wheel);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    EXPECT_EQ(dx, -12);
    EXPECT_EQ(dy, 125);
    EXPECT_EQ(wheel, -3);
}

TEST_F(WorldScreenTest, HudRadarFadeAndSounds) {
    InvokeNative("DISPLAY_RADAR", false);
    InvokeNative("DISPLAY_HUD", false);
    InvokeNative("DO_SCREEN_FADE_IN", int32_t{500});
    InvokeNative("PLAY_SOUND_FRONTEND", int32_t{-1}, "VEHICLES_EXTRAS_HEAT_TICK_2");
    EXPECT_FALSE(world.radarShown);
    EXPECT_FALSE(world.hudShown);
    EXPECT_EQ(world.fadeInRequests, 1);
    EXPECT_EQ(world.lastFadeInDuration, 500);
    // Compares the whole list, so a sound recorded twice fails as well.
    EXPECT_EQ(world.sounds, std::vector<std::string>{"VEHICLES_EXTRAS_HEAT_TICK_2"});

    // Both flags are driven each way, so neither can pass just by keeping its initial value.
    InvokeNative("DISPLAY_RADAR", true);
    InvokeNative("DISPLAY_HUD", true);
    InvokeNative("DO_SCREEN_FADE_IN", int32_t{250});
    EXPECT_TRUE(world.radarShown);
    EXPECT_TRUE(world.hudShown);
    // The request count adds up over the test, while the duration is that of the latest request.
    EXPECT_EQ(world.fadeInRequests, 2);
    EXPECT_EQ(world.lastFadeInDuration, 250);
}

}  // namespace
