// The window's renderer drawn into a software surface: the HUD's rects by their centre with
// their alpha, the cursor sprite with its tip on the cursor point, texts placed and centred as
// the draw list says. No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/KeyCodes.h"
#include "host/Input.h"
#include "host/World.h"
#include "tools/sandbox/window/Pictures.h"
#include "tools/sandbox/window/Renderer.h"
#include "tools/sandbox/window/Status.h"

namespace {

using host::DrawItem;
using sandbox::window::Renderer;

constexpr int kSize = 400;
constexpr SDL_Color kBackground{200, 200, 200, 255};

// A software renderer on a surface of its own.
class Canvas {
public:
    Canvas() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~Canvas() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }

    void Clear(SDL_Color colour) {
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderClear(renderer_);
    }
    SDL_Color At(int x, int y) const {
        SDL_RenderFlush(renderer_);
        auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
        SDL_Color colour;
        SDL_GetRGBA(pixel, surface_->format, &colour.r, &colour.g, &colour.b, &colour.a);
        return colour;
    }
    // The box around every pixel brighter than `threshold` in red.
    SDL_Rect Ink(Uint8 threshold = 128) const {
        int left = kSize, top = kSize, right = -1, bottom = -1;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (At(x, y).r <= threshold) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return {left, top, right - left + 1, bottom - top + 1};
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

DrawItem Item(DrawItem::Kind kind) {
    DrawItem item;
    item.kind = kind;
    return item;
}

DrawItem Rect(float x, float y, float width, float height, int r, int g, int b, int alpha) {
    DrawItem item = Item(DrawItem::Kind::Rect);
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.red = r;
    item.green = g;
    item.blue = b;
    item.alpha = alpha;
    return item;
}

DrawItem Text(float x, float y, const char* text, bool centred) {
    DrawItem item = Item(DrawItem::Kind::Text);
    item.x = x;
    item.y = y;
    item.text = text;
    item.style.scaleX = item.style.scaleY = 0.2f;
    item.style.centred = centred;
    return item;
}

void ExpectColour(SDL_Color actual, SDL_Color expected) {
    constexpr int kTolerance = 2;  // the software blender rounds its own way
    EXPECT_NEAR(actual.r, expected.r, kTolerance);
    EXPECT_NEAR(actual.g, expected.g, kTolerance);
    EXPECT_NEAR(actual.b, expected.b, kTolerance);
}

const SDL_Rect kScreen{0, 0, kSize, kSize};

TEST(WindowRenderer, MenuRowsAreBlendedByTheirCentreAndTheCursorTipIsItsPoint) {
    Canvas canvas;
    ASSERT_NE(canvas.renderer(), nullptr) << SDL_GetError();
    Renderer renderer(canvas.renderer(), nullptr);
    canvas.Clear(kBackground);

    // Two menu rows as the editor draws them: row 0 plain, row 1 with the X lock's highlight
    // over its black box; then the cursor sprite with its top-left at (0.5, 0.5).
    DrawItem sprite = Item(DrawItem::Kind::Sprite);
    sprite.x = sprite.y = 0.5125f;
    sprite.width = sprite.height = 0.025f;
    sprite.red = sprite.green = sprite.blue = sprite.alpha = 255;
    renderer.DrawHud({Rect(0.95f, 0.025f, 0.1f, 0.05f, 0, 0, 0, 100),
                      Rect(0.95f, 0.075f, 0.1f, 0.05f, 0, 0, 0, 100),
                      Rect(0.95f, 0.075f, 0.1f, 0.05f, 100, 20, 20, 100), sprite},
                     kScreen);

    // Black at alpha 100 over 200 leaves 200 * 155 / 255; the highlight blends over that.
    const SDL_Color row{122, 122, 122, 255};
    const SDL_Color highlighted{113, 82, 82, 255};
    struct Probe {
        const char* where;
        int x, y;
        SDL_Color expected;
    } probes[] = {
        {"row 0, middle", 380, 10, row},
        {"row 0, just inside its left edge", 362, 10, row},
        {"row 0, just left of the column", 357, 10, kBackground},
        {"row 1, highlighted", 380, 30, highlighted},
        {"row 1, at the right edge of the screen", 399, 39, highlighted},
        {"below the two rows", 380, 45, kBackground},
        {"the cursor, just below its tip", 201, 204, {255, 255, 255, 255}},
        {"the cursor box's empty top-right corner", 209, 201, kBackground},
        {"left of the cursor point", 197, 204, kBackground},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        ExpectColour(canvas.At(probe.x, probe.y), probe.expected);
    }
}

TEST(WindowRenderer, TextsStandBelowTheirPointCentredOrFromItsLeft) {
    if (!std::filesystem::exists(sandbox::window::kSystemFont)) {
        GTEST_SKIP() << "no font at " << sandbox::window::kSystemFont;
    }
    Canvas canvas;
    ASSERT_NE(canvas.renderer(), nullptr) << SDL_GetError();
    Renderer renderer(canvas.renderer(), sandbox::window::kSystemFont);
    ASSERT_TRUE(renderer.drawsText());

    // At the editor's scale 0.2 a text is 0.025 of the screen high: 10 pixels here.
    const int textHeight = 10;
    struct Case {
        const char* name;
        DrawItem text;
    } cases[] = {
        {"centred label", Text(0.5f, 0.5f, "SNAP", true)},
        {"counter label", Text(0.1f, 0.1f, "Total:", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Clear({0, 0, 0, 255});
        renderer.DrawHud({c.text}, kScreen);
        SDL_Rect ink = canvas.Ink();
        ASSERT_GT(ink.w, 0) << "nothing drawn";
        int x = static_cast<int>(c.text.x * kSize), y = static_cast<int>(c.text.y * kSize);
        if (c.text.style.centred) {
            EXPECT_NEAR(ink.x + ink.w / 2.0, x, 2.0);
        } else {
            EXPECT_GE(ink.x, x);
            EXPECT_LE(ink.x, x + 3);
        }
        EXPECT_GE(ink.y, y);
        EXPECT_LE(ink.y + ink.h, y + textHeight + 3);
        EXPECT_GE(ink.h, textHeight / 2);
    }
}

// The status band's text: how many of its pixels are ink and how far right the ink reaches.
// The band is the rows whose left margin has the band's colour.
struct StatusInk {
    int pixels = 0, right = -1, rows = 0;
};

StatusInk InkOfStatus(const sandbox::window::Canvas& canvas) {
    StatusInk ink;
    const SDL_Color band{14, 18, 16, 255};
    for (int y = 0; y < canvas.surface()->h; ++y) {
        SDL_Color margin = canvas.At(2, y);
        if (margin.r != band.r || margin.g != band.g || margin.b != band.b) continue;
        ++ink.rows;
        for (int x = 0; x < canvas.surface()->w; ++x) {
            if (canvas.At(x, y).g < 90) continue;
            ++ink.pixels;
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// The controls line while the right button is held is the longest the window shows.
TEST(WindowRenderer, TheStatusLinesWrapToTheScreenAndShowAllTheirText) {
    if (!std::filesystem::exists(sandbox::window::kSystemFont)) {
        GTEST_SKIP() << "no font at " << sandbox::window::kSystemFont;
    }
    host::Input input;
    input.SetKey(editor::keys::kRightButton, true);
    host::World world(input);
    sandbox::window::Overlay overlay;
    overlay.map = false;
    overlay.status = {sandbox::window::PlayStatus(world, 123456, 0, -12.5f),
                      sandbox::window::ControlsStatus(input, true)};
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        sandbox::window::Canvas canvas(width, height);
        ASSERT_TRUE(canvas.works()) << SDL_GetError();
        canvas.Draw(world, overlay);
        StatusInk ink = InkOfStatus(canvas);
        EXPECT_LT(ink.right, width - 6) << "the text runs to the screen's edge";

        // All of it: as much ink as on a screen wide enough for each line whole.
        sandbox::window::Canvas wide(4000, height);
        ASSERT_TRUE(wide.works()) << SDL_GetError();
        wide.Draw(world, overlay);
        StatusInk whole = InkOfStatus(wide);
        EXPECT_GT(ink.pixels, whole.pixels * 0.9) << "some of the text is cut off";
        EXPECT_GT(ink.rows, whole.rows) << "no line was wrapped";
    }
}

}  // namespace
