// The whole program names layers and layer sets, sets colours and the
// visible layers and depths, lists them and moves lines to other layers and
// depths; the console and the saved drawing show the outcome.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects_layers/saved_drawing.h"
#include "tests/support/quarn_run.h"

namespace {

class LayersProgram : public QuarnRun {
protected:
    // Runs the start-up lines, saves the drawing as `saved` and exits.
    RunResult run_lines(const std::string& lines, const std::string& saved) {
        write("keldarc", lines + "SaveAs Graphic File " + path(QString::fromStdString(saved)) + " :\nExit Quarn :\n");
        RunResult r = run();
        EXPECT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    // The layer and depth of each line, in the order they were drawn.
    static std::vector<std::pair<int, int>> line_places(const SavedDrawing& s) {
        std::vector<std::pair<int, int>> out;
        for (int e : s.entities(EntityType::LINE)) out.emplace_back(dbEntityLayer(s.d, e), dbEntityDepth(s.d, e));
        return out;
    }
};

TEST_F(LayersProgram, ListingsFollowTheVisibleLayersAndDepths) {
    std::string rc;
    rc += "Echo Layer List 0~3,7 :\nList Layer :\n";
    rc += "Echo Layer Remove 2,9 :\nList Layer :\n";  // 9 was hidden and stays hidden
    rc += "Echo Layer None :\nList Layer :\n";        // only the current layer is left
    rc += "Select Layer Number 5 :\nList Layer :\n";  // a hidden layer made current is shown
    rc += "Echo Depth List -3~2 :\nSelect Depth Step 200 :\nList Depth :\n";
    rc += "Select Depth Step -300 :\nList Depth :\n";
    RunResult r = run_lines(rc, "listed.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, " Active layer: 0\n Visible layers: 0~3,7\n")) << out;
    EXPECT_TRUE(has(out, " Visible layers: 0~1,3,7\n")) << out;
    EXPECT_TRUE(has(out, " Active layer: 0\n Visible layers: 0\n")) << out;
    EXPECT_TRUE(has(out, " Active layer: 5\n Visible layers: 0,5\n")) << out;
    EXPECT_TRUE(has(out, " Active depth: 127\n Visible depths: -3~2,127\n")) << out;
    EXPECT_TRUE(has(out, " Active depth: -128\n Visible depths: -128,-3~2,127\n")) << out;

    SavedDrawing s(path("listed.vzd"));
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.d->layer_table[0] & 0x8000);
    EXPECT_TRUE(s.d->layer_table[5] & 0x8000);
    EXPECT_FALSE(s.d->layer_table[7] & 0x8000);
}

TEST_F(LayersProgram, LinesMoveToOtherLayersAndDepths) {
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 400 Y 100 \n";
    rc += "Draw Line : X 0 Y 200 X 400 Y 200 \n";
    rc += "Draw Line : X 0 Y 300 X 400 Y 300 \n";
    rc += "Draw Line : X 0 Y 400 X 400 Y 400 \n";
    // Relative layer moves wrap round the 256 layers.
    rc += "Change Layer Layer 250 : X 200 Y 100 \nChange Layer Offset 10 : X 200 Y 100 \n";
    rc += "Change Layer Layer 3 : X 200 Y 200 \nChange Layer Offset -10 : X 200 Y 200 \n";
    // Relative depth moves stop at the ends of the depth range.
    rc += "Change Depth Depth 100 : X 200 Y 300 \nChange Depth Offset 50 : X 200 Y 300 \n";
    rc += "Change Depth Offset -300 : X 200 Y 400 \n";
    // A layer name: sellay finds it in any case, chglay only in its own.
    rc += "Define Layer Name Pipes Layer 12 :\n";
    rc += "Change Layer Name PIPES : X 200 Y 400 \n";
    rc += "Change Layer Name Pipes : X 200 Y 400 \n";
    RunResult r = run_lines(rc, "moved.vzd");
    SavedDrawing s(path("moved.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    const std::vector<std::pair<int, int>> want = {{4, 0}, {249, 0}, {0, 127}, {12, -128}};
    EXPECT_EQ(line_places(s), want) << r.out;
}

TEST_F(LayersProgram, UndoPutsMovedLinesBack) {
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 400 Y 100 \n";
    rc += "Change Layer Layer 20 : X 200 Y 100 \nChange Depth Depth -5 : X 200 Y 100 \n";
    rc += "Undo Last Yes :\n";
    RunResult r = run_lines(rc, "undone.vzd");
    SavedDrawing s(path("undone.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    const std::vector<std::pair<int, int>> want = {{20, 0}};
    EXPECT_EQ(line_places(s), want) << r.out;
}

TEST_F(LayersProgram, ColoursByCycleAndByList) {
    std::string rc;
    rc += "Select Colour Cycle :\nList Layer Colours :\n";
    rc += "Echo Layer List 40~50 :\n";
    rc += "Select Colour Colour 7 Layers 40,42~43 :\n";
    RunResult r = run_lines(rc, "coloured.vzd");
    EXPECT_TRUE(has(r.out, " Colour 31\n Layers: 30,61,92,123,154,185,216,247\n")) << r.out;
    SavedDrawing s(path("coloured.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    const uint16_t* t = s.d->layer_table;
    EXPECT_EQ(t[30] & 0x7FFF, 31);
    EXPECT_EQ(t[31] & 0x7FFF, 1);
    EXPECT_EQ(t[0] & 0x7FFF, 1);
    EXPECT_EQ(t[40], 0x8000 | 7);
    EXPECT_EQ(t[41], 0x8000 | (41 % 31 + 1));
    EXPECT_EQ(t[42], 0x8000 | 7);
    EXPECT_EQ(t[43], 0x8000 | 7);
    EXPECT_EQ(t[39], 39 % 31 + 1) << "hidden layers keep their visibility bit clear";
}

TEST_F(LayersProgram, PickedEntitiesChooseTheVisibleLayersAndDepths) {
    std::string rc;
    rc += "Draw Line Layer 4 Depth 3 : X 0 Y 100 X 400 Y 100 \n";
    rc += "Draw Line Layer 6 Depth -2 : X 0 Y 200 X 400 Y 200 \n";
    rc += "Echo Layer Pick 0 : X 200 Y 100 \nList Layer :\n";  // only the picked layer (and the current)
    rc += "Echo Layer All :\nEcho Layer Pick 1 : X 200 Y 200 \nList Layer :\n";  // the picked layer hidden
    rc += "Echo Depth Pick 0 : X 200 Y 100 \nList Depth :\n";
    rc += "Echo Layer All :\nSelect Colour Used :\nList Layer Colours :\n";
    rc += "Select Layer Pick : X 200 Y 100 \nSelect Depth Pick : X 200 Y 100 \n";
    rc += "List Layer :\nList Depth :\n";
    RunResult r = run_lines(rc, "picked.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, " Visible layers: 0,4\n")) << out;
    EXPECT_TRUE(has(out, " Visible layers: 0~5,7~255\n")) << out;
    EXPECT_TRUE(has(out, " Active depth: 0\n Visible depths: 0,3\n")) << out;
    // Used layers 4 and 6 get 1 and 2; the others the colour of the next used one.
    EXPECT_TRUE(has(out, " Colour 1\n Layers: 0~4\n Colour 2\n Layers: 5~6\n Colour 3\n Layers: 7~255\n")) << out;
    EXPECT_TRUE(has(out, " Active layer: 4\n")) << out;
    EXPECT_TRUE(has(out, " Active depth: 3\n")) << out;
}

TEST_F(LayersProgram, NamesAndSetsAreStoredOnceAndLongNamesRefused) {
    std::string rc;
    rc += "Define Layer Name Pipes Layer 12 :\n";
    rc += "Define Layer Name PIPES Layer 13 :\n";            // the same name: modified
    rc += "Define Layer Name abcdefghijklmnop Layer 3 :\n";  // 16 characters: refused
    rc += "Define Layer Name abcdefghijklmno Layer 3 :\n";   // 15 fit
    rc += "Define Layer Name Tanks List 1~3 :\n";
    rc += "Define Layer Name TANKS List 5 :\n";  // the whole set replaced
    rc += "Define Layer Name abcdefghijklmnopqrst Visible :\n";
    rc += "Select Layer Name pipes :\nList Layer :\n";
    rc += "Echo Layer Set tanks :\n";  // sets are named in their own case
    rc += "Echo Layer Set Tanks :\nList Layer :\n";
    RunResult r = run_lines(rc, "named.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "Existing layer name definition modified.")) << out;
    EXPECT_TRUE(has(out, "Existing layer list definition modified.")) << out;
    EXPECT_TRUE(has(out, "\"abcdefghijklmnop\" is too long: at most 15 characters.")) << out;
    EXPECT_TRUE(has(out, "\"abcdefghijklmnopqrst\" is too long")) << out;
    EXPECT_TRUE(has(out, " Active layer: 13\n")) << out;
    EXPECT_TRUE(has(out, "Layer List not found.")) << out;
    EXPECT_TRUE(has(out, " Visible layers: 5,13\n")) << out;

    SavedDrawing s(path("named.vzd"));
    ASSERT_TRUE(s.ok) << out;
    std::vector<LayerName> names = s.params<LayerName>(kDrawingParamsLayerName);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].name, "Pipes");
    EXPECT_EQ(names[0].layer, 13);
    EXPECT_STREQ(names[1].name, "abcdefghijklmno");
    std::vector<LayerSet> sets = s.params<LayerSet>(kDrawingParamsLayerSet);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_STREQ(sets[0].name, "Tanks");
    EXPECT_EQ(sets[0].bits[0], 1u << 5);
    for (int w = 1; w < 16; ++w) EXPECT_EQ(sets[0].bits[w], 0u);
}

}  // namespace
