// The map as a player gets it: a PNG whose props stand where the frame puts them, as their
// model's footprint in its colour, with their heading, and only those LOAD builds; a grid named
// by its coordinates.
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "editor/SaveFormat.h"
#include "tests/layout/LayoutTest.h"
#include "tests/layout/PictureTest.h"
#include "tools/layout/Map.h"
#include "tools/layout/Report.h"

namespace layout_test {
namespace {

using layout::Rgb;

constexpr float kSine45 = 0.70710677f;

// The props LOAD builds from the save at `path`, and the frame the map draws them in.
layout::MapFrame FrameOfSave(const std::string& path) {
    layout::SaveReader save;
    layout::SaveTally tally;
    layout::Records taken;
    EXPECT_TRUE(save.Open(path) && layout::TakenRecords(save, tally, taken));
    return layout::FrameOf(taken);
}

class MapTest : public testing::Test {
protected:
    InFolder folder_;
};

TEST_F(MapTest, DrawsEachPropLoadBuildsAsItsFootprintWithItsHeading) {
    // Model 5 is a long thin box (3 wide, 0.3 deep), model 3 a small one (0.4 by 0.4).
    std::vector<Words> records = {
        Record(5, 0, 0, 0, 1),                           // long across x
        Record(5, 0, 10, 0, 1, 0, 0, kSine45, kSine45),  // turned a quarter: long across y
        Record(3, 0, 0, 8, 1),                           // faces north
        Record(3, 0, 10, 8, 1, 0, 0, kSine45, kSine45),  // faces west
        Record(13, 0, 3.3f, 5.7f, 1),                    // no catalogue model: not built
        Record(4, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1),  // not built either
    };
    WriteFile("in.bin", SaveOf(records));
    Outcome run = RunLayout({"map", "in.bin", "-o", "map.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture(ReadFile("map.png"));
    ASSERT_TRUE(picture.ok()) << IMG_GetError();
    EXPECT_EQ(picture.width(), layout::kMapWidth);
    EXPECT_EQ(picture.height(), layout::kMapHeight);

    layout::MapFrame frame = FrameOfSave("in.bin");
    auto at = [&](double x, double y) { return picture.At(frame.PixelX(x), frame.PixelY(y)); };
    Rgb wide = layout::ModelColour(5), small = layout::ModelColour(3);
    // The footprint, 1.3 units out from the middle along its length, and none across it.
    EXPECT_EQ(at(1.3, 0), wide);
    EXPECT_EQ(at(-1.3, 0), wide);
    EXPECT_NE(at(0, 0.5), wide);
    EXPECT_EQ(at(10, 1.3), wide);
    EXPECT_EQ(at(10, -1.3), wide);
    EXPECT_NE(at(11, 0), wide);
    // The small props' heading lines reach past their footprints.
    int reach = layout::kHeadingPixels - 3;
    ASSERT_LT(0.3 * frame.pixelsPerUnit, reach);
    double northX = frame.PixelX(0), northY = frame.PixelY(8);
    EXPECT_EQ(picture.At(northX, northY), small);
    EXPECT_EQ(picture.At(northX, northY - reach), small);
    EXPECT_NE(picture.At(northX, northY + reach), small);
    double westX = frame.PixelX(10), westY = frame.PixelY(8);
    EXPECT_EQ(picture.At(westX - reach, westY), small);
    EXPECT_NE(picture.At(westX + reach, westY), small);
    EXPECT_EQ(at(3.3, 5.7), layout::kGroundColour);

    // The legend right of the ground holds the colours of the models drawn, and no other.
    int legend = frame.left + frame.size + 1;
    EXPECT_TRUE(picture.Holds(wide, legend, 0, layout::kMapWidth, layout::kMapHeight));
    EXPECT_TRUE(picture.Holds(small, legend, 0, layout::kMapWidth, layout::kMapHeight));
    EXPECT_FALSE(
        picture.Holds(layout::ModelColour(4), legend, 0, layout::kMapWidth, layout::kMapHeight));
    // The title's text is there.
    EXPECT_TRUE(picture.Holds({235, 235, 235}, 0, 0, layout::kMapWidth, frame.top));
}

// The grid's lines are named by their coordinates, below the ground and left of it.
TEST_F(MapTest, LabelsTheGridWithItsCoordinates) {
    WriteFile("in.bin", SaveOf({Record(2, 0, -12, 30, 1), Record(2, 0, 12, 10, 1)}));
    ASSERT_EQ(RunLayout({"map", "in.bin", "-o", "map.png"}).status, 0);
    layout::MapFrame frame = FrameOfSave("in.bin");
    EXPECT_EQ(layout::GridStep(frame), 5.0);
    std::vector<std::string> xs, ys;
    for (const layout::GridLine& line : layout::GridLines(frame, 0)) xs.push_back(line.label);
    for (const layout::GridLine& line : layout::GridLines(frame, 1)) ys.push_back(line.label);
    EXPECT_EQ(xs, (std::vector<std::string>{"-15", "-10", "-5", "0", "5", "10", "15"}));
    EXPECT_EQ(ys, (std::vector<std::string>{"5", "10", "15", "20", "25", "30", "35"}));
    EXPECT_NEAR(layout::GridLines(frame, 0)[3].pixel, frame.PixelX(0), 1e-9);

    Picture picture(ReadFile("map.png"));
    ASSERT_TRUE(picture.ok());
    Rgb label{170, 180, 170};
    int bottom = frame.top + frame.size;
    EXPECT_TRUE(
        picture.Holds(label, frame.left, bottom + 1, frame.left + frame.size, layout::kMapHeight));
    EXPECT_TRUE(picture.Holds(label, 0, frame.top, frame.left - 1, bottom));
}

struct LabelCase {
    const char* name;
    float x;
    double zoom;  // on the map's own scale
    std::vector<std::string> labels;
};

class GridLabelTest : public testing::TestWithParam<LabelCase> {};

// Fine steps keep their fractions; far out the labels take an exponent, with the digits that
// tell neighbouring lines apart.
TEST_P(GridLabelTest, TellNeighbouringLinesApart) {
    std::string save = SaveOf({Record(3, 0, GetParam().x, 0, 0)});
    layout::MapFrame frame = layout::FrameOf(
        {editor::save::DecodeRecord(reinterpret_cast<const uint8_t*>(save.data()))});
    frame.pixelsPerUnit *= GetParam().zoom;
    std::vector<std::string> labels;
    for (const layout::GridLine& line : layout::GridLines(frame, 0)) labels.push_back(line.label);
    EXPECT_EQ(labels, GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridLabelTest,
    testing::Values(LabelCase{"AFineStep", 0.0f, 8.0, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
                    LabelCase{"FarOut",
                              12345678.0f,
                              2.0,
                              {"1.2345674e+07", "1.2345676e+07", "1.2345678e+07", "1.2345680e+07",
                               "1.2345682e+07"}}),
    CaseName<LabelCase>);

TEST_F(MapTest, AnEmptySaveGivesAnEmptyGround) {
    WriteFile("in.bin", "");
    ASSERT_EQ(RunLayout({"map", "in.bin", "-o", "map.png"}).status, 0);
    Picture picture(ReadFile("map.png"));
    ASSERT_TRUE(picture.ok());
    layout::MapFrame frame = layout::FrameOf({});
    EXPECT_EQ(picture.At(frame.PixelX(0.5), frame.PixelY(0.5)), layout::kGroundColour);
}

// Props far from the origin, all at one point: the ground's grid lines there lie closer together
// than a double can tell apart.
struct FarCase {
    const char* name;
    float x, y;
};

class FarMapTest : public testing::TestWithParam<FarCase> {
protected:
    InFolder folder_;
};

TEST_P(FarMapTest, IsDrawnAroundThem) {
    const FarCase& far = GetParam();
    WriteFile("in.bin", SaveOf({Record(2, 0, far.x, far.y, 1)}));
    std::optional<int> status =
        RunLayoutWithin({"map", "in.bin", "-o", "map.png"}, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "map was still drawing after a minute";
    ASSERT_EQ(*status, 0);
    Picture picture(ReadFile("map.png"));
    ASSERT_TRUE(picture.ok()) << IMG_GetError();
    layout::MapFrame frame = FrameOfSave("in.bin");
    EXPECT_EQ(picture.At(frame.PixelX(far.x), frame.PixelY(far.y)), layout::ModelColour(2));
}

INSTANTIATE_TEST_SUITE_P(Cases, FarMapTest,
                         testing::Values(FarCase{"FarNorth", 0.0f, 2e16f},
                                         FarCase{"FarEast", 2e16f, 0.0f},
                                         FarCase{"AtTheLargestFloats",
                                                 std::numeric_limits<float>::max(),
                                                 -std::numeric_limits<float>::max()}),
                         CaseName<FarCase>);

TEST_F(MapTest, APictureThatCannotBeWrittenChangesNothing) {
    WriteFile("in.bin", SaveOf({Record(2, 0, 0, 0, 1)}));
    Outcome run = RunLayout({"map", "in.bin", "-o", "no/map.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot write no/map.png"), std::string::npos) << run.err;
    EXPECT_EQ(Listing("."), std::vector<std::string>{"in.bin"});
}

}  // namespace
}  // namespace layout_test
