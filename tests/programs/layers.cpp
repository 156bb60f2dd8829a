// Layers and layer sets named, colours and the visible layers and depths
// set, listed, and lines moved to other layers and depths; the console and
// the saved drawing show the outcome.
#include "tests/programs/program.h"

namespace {

// The start-up lines, then the drawing saved as `saved` and the exit.
std::string saving(const std::string& lines, const std::string& saved) {
    // The given lines must end with a line break, as the save command follows directly. Since the
    // save comes last, the drawing that is checked shows the state after all of the case's
    // commands.
    return lines + "SaveAs Graphic File {home}/" + saved + " :\nExit Quarn :\n";
}

// The layer and depth of each line, in the order they were drawn.
std::function<void(const SavedDrawing&)> line_places_are(std::vector<std::pair<int, int>> want) {
    // The list is captured by value, because the returned check runs after this call has ended.
    // For the moving case it is worked out so: 250 + 10 wraps round to layer 4 and 3 - 10 to 249,
    // while depth 100 + 50 stops at 127 and 0 - 300 at -128.
    return [want](const SavedDrawing& s) {
        std::vector<std::pair<int, int>> got;
        for (int e : s.entities(EntityType::LINE))
            got.emplace_back(dbEntityLayer(s.context(), e), dbEntityDepth(s.context(), e));
        // The whole lists are compared, so a line too many or too few fails as well as one in the
        // wrong place, and the message shows every pair.
        EXPECT_EQ(got, want);
    };
}

// Many expected texts run up to the line break on purpose: " Visible layers: 0\n" is then not
// found inside " Visible layers: 0~1,3,7\n", so each listing has to show exactly the layers meant
// and no more.
const std::vector<ProgramCase> kLayers = {
    {.name = "ListingsFollowTheVisibleLayersAndDepths",
     .launches = {{.keldarc = saving("Echo Layer List 0~3,7 :\nList Layer :\n"
                                     "Echo Layer Remove 2,9 :\nList Layer :\n"  // 9 was hidden and stays hidden
                                     "Echo Layer None :\nList Layer :\n"        // only the current layer is left
                                     "Select Layer Number 5 :\nList Layer :\n"  // a hidden layer made current is shown
                                     "Echo Depth List -3~2 :\nSelect Depth Step 200 :\nList Depth :\n"
                                     "Select Depth Step -300 :\nList Depth :\n",
                                     "listed.vzd"),
                   .out = {" Active layer: 0\n Visible layers: 0~3,7\n", " Visible layers: 0~1,3,7\n",
                           " Active layer: 0\n Visible layers: 0\n", " Active layer: 5\n Visible layers: 0,5\n",
                           " Active depth: 127\n Visible depths: -3~2,127\n",
                           " Active depth: -128\n Visible depths: -128,-3~2,127\n"},
                   .drawings = {{"listed.vzd", [](const SavedDrawing& s) {
                                     // The top bit of a table entry says that the layer is
                                     // visible. Layer 0 was current when all others were hidden
                                     // and so stayed shown.
                                     EXPECT_TRUE(s.context()->layer_table[0] & 0x8000);
                                     // Layer 5 became visible by being made current, after Echo
                                     // Layer None had hidden it.
                                     EXPECT_TRUE(s.context()->layer_table[5] & 0x8000);
                                     // Layer 7 was in the first list but was hidden by Echo Layer
                                     // None, and nothing has shown it since.
                                     EXPECT_FALSE(s.context()->layer_table[7] & 0x8000);
                                 }}}}}},
    {.name = "LinesMoveToOtherLayersAndDepths",
     .launches = {{.keldarc = saving("Draw Line : X 0 Y 100 X 400 Y 100 \n"
                                     "Draw Line : X 0 Y 200 X 400 Y 200 \n"
                                     "Draw Line : X 0 Y 300 X 400 Y 300 \n"
                                     "Draw Line : X 0 Y 400 X 400 Y 400 \n"
                                     // Relative layer moves wrap round the 256 layers.
                                     "Change Layer Layer 250 : X 200 Y 100 \nChange Layer Offset 10 : X 200 Y 100 \n"
                                     "Change Layer Layer 3 : X 200 Y 200 \nChange Layer Offset -10 : X 200 Y 200 \n"
                                     // Relative depth moves stop at the ends of the depth range.
                                     "Change Depth Depth 100 : X 200 Y 300 \nChange Depth Offset 50 : X 200 Y 300 \n"
                                     "Change Depth Offset -300 : X 200 Y 400 \n"
                                     // A layer name: sellay finds it in any case, chglay only in its own.
                                     "Define Layer Name Pipes Layer 12 :\n"
                                     "Change Layer Name PIPES : X 200 Y 400 \n"
                                     "Change Layer Name Pipes : X 200 Y 400 \n",
                                     "moved.vzd"),
                   .drawings = {{"moved.vzd", line_places_are({{4, 0}, {249, 0}, {0, 127}, {12, -128}})}}}}},
    {.name = "UndoPutsMovedLinesBack",
     .launches = {{.keldarc = saving("Draw Line : X 0 Y 100 X 400 Y 100 \n"
                                     "Change Layer Layer 20 : X 200 Y 100 \nChange Depth Depth -5 : X 200 Y 100 \n"
                                     "Undo Last Yes :\n",
                                     "undone.vzd"),
                   .drawings = {{"undone.vzd", line_places_are({{20, 0}})}}}}},
    // A name, a list or an image defined again is one undo step of its own:
    // Undo puts the old record back, and nothing else.
    {.name = "RedefinedNamesListsAndImagesAreUndoneAlone",
     .launches = {{.keldarc = saving("Define Layer Name PIPES Layer 13 :\n"
                                     "Define Layer Name TANKS List 1~3 :\n"
                                     "Set Image Name PLANT :\nSet Image Name FIRST :\n"
                                     "Draw Line : X 10 Y 10 X 50 Y 10 \n"
                                     "Zoom Window : X 0 Y 0 X 100 Y 100 \n"
                                     "Set Image Name LATER :\nSet Image Name plant :\n"
                                     "Define Layer Name PIPES Layer 14 :\n"
                                     "Define Layer Name TANKS List 5 :\n"
                                     "Define Layer Name pipes Layer 14 :\n"  // the same again: no step
                                     "Undo Last Yes :\nUndo Last Yes :\nUndo Last Yes :\n",
                                     "redefined.vzd"),
                   .out = {"Image plant replaced.", "Existing layer name definition modified.",
                           "Existing layer list definition modified.",
                           "Undone: 0 entities removed, 0 restored, 1 changed.\n"},
                   .not_out = {"entities removed, 0 restored, 0 changed"},
                   .drawings = {{"redefined.vzd", [](const SavedDrawing& s) {
                                     // The three undos must take back the sets, the layer name and
                                     // the image, in that order. The line was drawn before those
                                     // three, so it would go only if an undo took back more than
                                     // its own step.
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 1u);
                                     std::vector<LayerName> names = s.params<LayerName>(kDrawingParamsLayerName);
                                     // PIPES was defined again twice, once in small letters, and
                                     // there must still be a single record.
                                     ASSERT_EQ(names.size(), 1u);
                                     // Layer 13 is the first definition, back in place of 14. The
                                     // repeated definition with layer 14 made no step; had it made
                                     // one, the three undos would have ended before the image was
                                     // put back.
                                     EXPECT_EQ(names[0].layer, 13);
                                     std::vector<LayerSet> sets = s.params<LayerSet>(kDrawingParamsLayerSet);
                                     ASSERT_EQ(sets.size(), 1u);
                                     // The bits stand for the layers by number: 1~3 gives 2 + 4 +
                                     // 8 = 0xE. The undone list with only layer 5 would give 0x20.
                                     EXPECT_EQ(sets[0].bits[0], 0xEu);
                                     std::vector<Image> images = s.params<Image>(kDrawingParamsImage);
                                     // Four Set Image commands leave three images, since "plant"
                                     // replaced PLANT and was not added. The records keep the
                                     // order in which they were first set: PLANT, FIRST, LATER.
                                     ASSERT_EQ(images.size(), 3u);
                                     EXPECT_STREQ(images[0].name, "PLANT");
                                     EXPECT_STREQ(images[2].name, "LATER");
                                     // Puts the four corner values into one vector so that a
                                     // single comparison covers the whole window.
                                     auto corners = [](const Image& i) {
                                         return std::vector<double>{i.x0, i.y0, i.x1, i.y1};
                                     };
                                     // PLANT and FIRST were set from the same view, before the
                                     // zoom. Their corners agree only if the undo has brought back
                                     // the old window along with the name.
                                     EXPECT_EQ(corners(images[0]), corners(images[1]));  // PLANT as FIRST
                                     // LATER was set after the zoom, so its window must differ.
                                     // This shows that the zoom had an effect; otherwise the
                                     // comparison above would hold even without an undo.
                                     EXPECT_NE(corners(images[0]), corners(images[2]));
                                 }}}}}},
    {.name = "ColoursByCycleAndByList",
     .launches = {{.keldarc = saving("Select Colour Cycle :\nList Layer Colours :\n"
                                     "Echo Layer List 40~50 :\n"
                                     "Select Colour Colour 7 Layers 40,42~43 :\n",
                                     "coloured.vzd"),
                   .out = {" Colour 31\n Layers: 30,61,92,123,154,185,216,247\n"},
                   .drawings = {{"coloured.vzd", [](const SavedDrawing& s) {
                                     const uint16_t* t = s.context()->layer_table;
                                     // The cycle gives layer n the colour n % 31 + 1, so layer 30
                                     // gets 31, the highest, and layer 31 starts again at 1. The
                                     // mask leaves out the visibility bit, as only the colour
                                     // counts here.
                                     EXPECT_EQ(t[30] & 0x7FFF, 31);
                                     EXPECT_EQ(t[31] & 0x7FFF, 1);
                                     EXPECT_EQ(t[0] & 0x7FFF, 1);
                                     // From here the full entry is compared: layers 40 to 50 were
                                     // made visible, and setting a colour must not disturb that
                                     // bit.
                                     EXPECT_EQ(t[40], 0x8000 | 7);
                                     // Layer 41 lies between the listed 40 and 42~43 and must keep
                                     // its cycle colour, 41 % 31 + 1 = 11. A list read as one
                                     // range from 40 to 43 would give it 7.
                                     EXPECT_EQ(t[41], 0x8000 | (41 % 31 + 1));
                                     EXPECT_EQ(t[42], 0x8000 | 7);
                                     EXPECT_EQ(t[43], 0x8000 | 7);
                                     EXPECT_EQ(t[39], 39 % 31 + 1) << "hidden layers keep their visibility bit clear";
                                 }}}}}},
    // The colours and the visibility of the layers come back as they were
    // saved when the drawing is opened again (and saved once more here).
    {.name = "LayerColoursAndVisibilityComeBackOnOpening",
     .launches = {{.keldarc = saving("Select Colour Colour 7 Layers 4 :\n"
                                     "Echo Layer Remove 9 :\nSelect Colour Colour 12 Layers 9 :\n",
                                     "coloured.vzd")},
                  {.keldarc = saving("Open Graphic File {home}/coloured.vzd :\nList Layer Colours :\n", "again.vzd"),
                   .out = {" Colour 7\n Layers: 4,6\n"},
                   .drawings = {{"again.vzd", [](const SavedDrawing& s) {
                                     const uint16_t* t = s.context()->layer_table;
                                     // The listing of this launch shows colour 7 for layers 4 and
                                     // 6: layer 4 was given it, and layer 6 has it from the start
                                     // as layer + 1.
                                     EXPECT_EQ(t[4], 0x8000 | 7);
                                     // The entry is the bare 12, without 0x8000: giving a hidden
                                     // layer a colour does not show it, and neither does saving
                                     // and opening.
                                     EXPECT_EQ(t[9], 12) << "a hidden layer stays hidden";
                                     EXPECT_EQ(t[5], 0x8000 | 6) << "the others keep layer + 1";
                                     // Colour 256 is the highest that layer + 1 gives and does not
                                     // fit into one byte. If the colours were stored as bytes it
                                     // would come back as 0, which the lower layers would not
                                     // reveal.
                                     EXPECT_EQ(t[255], 0x8000 | 256);
                                 }}}}}},
    {.name = "PickedEntitiesChooseTheVisibleLayersAndDepths",
     .launches = {{.keldarc = saving(
                       "Draw Line Layer 4 Depth 3 : X 0 Y 100 X 400 Y 100 \n"
                       "Draw Line Layer 6 Depth -2 : X 0 Y 200 X 400 Y 200 \n"
                       "Echo Layer Pick 0 : X 200 Y 100 \nList Layer :\n"  // only the picked layer (and the current)
                       "Echo Layer All :\nEcho Layer Pick 1 : X 200 Y 200 \nList Layer :\n"  // the picked layer hidden
                       "Echo Depth Pick 0 : X 200 Y 100 \nList Depth :\n"
                       "Echo Layer All :\nSelect Colour Used :\nList Layer Colours :\n"
                       "Select Layer Pick : X 200 Y 100 \nSelect Depth Pick : X 200 Y 100 \n"
                       "List Layer :\nList Depth :\n",
                       "picked.vzd"),
                   .out = {" Visible layers: 0,4\n", " Visible layers: 0~5,7~255\n",
                           " Active depth: 0\n Visible depths: 0,3\n",
                           // Used layers 4 and 6 get 1 and 2; the others the colour of the next used one.
                           " Colour 1\n Layers: 0~4\n Colour 2\n Layers: 5~6\n Colour 3\n Layers: 7~255\n",
                           " Active layer: 4\n", " Active depth: 3\n"},
                   .files = {exists("picked.vzd")}}}},
    {.name = "NamesAndSetsAreStoredOnceAndLongNamesRefused",
     .launches = {{.keldarc = saving("Define Layer Name Pipes Layer 12 :\n"
                                     "Define Layer Name PIPES Layer 13 :\n"            // the same name: modified
                                     "Define Layer Name abcdefghijklmnop Layer 3 :\n"  // 16 characters: refused
                                     "Define Layer Name abcdefghijklmno Layer 3 :\n"   // 15 fit
                                     "Define Layer Name \u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9 Layer 4 :\n"  // 16 bytes
                                     "Define Layer Name Tanks List 1~3 :\n"
                                     "Define Layer Name TANKS List 5 :\n"  // the whole set replaced
                                     "Define Layer Name abcdefghijklmnopqrst Visible :\n"
                                     "Select Layer Name pipes :\nList Layer :\n"
                                     "Echo Layer Set tanks :\n"  // sets are named in their own case
                                     "Echo Layer Set Tanks :\nList Layer :\n",
                                     "named.vzd"),
                   .out = {"Existing layer name definition modified.", "Existing layer list definition modified.",
                           "\"abcdefghijklmnop\" is too long: 16 bytes, at most 15 fit",
                           "\"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\" is too long: 16 bytes, at most 15 fit",
                           "\"abcdefghijklmnopqrst\" is too long", " Active layer: 13\n", "Layer List not found.",
                           " Visible layers: 5,13\n"},
                   .drawings = {{"named.vzd", [](const SavedDrawing& s) {
                                     std::vector<LayerName> names = s.params<LayerName>(kDrawingParamsLayerName);
                                     // Of five definitions two records remain: Pipes and PIPES
                                     // share one, and both names of 16 bytes are refused. The
                                     // second of these has only eight letters, but each takes two
                                     // bytes in UTF-8, so the limit is on bytes and not on
                                     // letters.
                                     ASSERT_EQ(names.size(), 2u);
                                     // Defining PIPES changed the layer to 13 but kept the
                                     // spelling given first.
                                     EXPECT_STREQ(names[0].name, "Pipes");
                                     EXPECT_EQ(names[0].layer, 13);
                                     // The longest name that is accepted must come back whole,
                                     // with none of its 15 letters cut off.
                                     EXPECT_STREQ(names[1].name, "abcdefghijklmno");
                                     std::vector<LayerSet> sets = s.params<LayerSet>(kDrawingParamsLayerSet);
                                     // The set with the 20-letter name was refused, so only Tanks
                                     // is left, and TANKS has changed it instead of adding a
                                     // second one.
                                     ASSERT_EQ(sets.size(), 1u);
                                     EXPECT_STREQ(sets[0].name, "Tanks");
                                     // Only bit 5 may be set. If the new list had been added to
                                     // the old 1~3, the value would be 0x2E.
                                     EXPECT_EQ(sets[0].bits[0], 1u << 5);
                                     // The remaining words must be empty too, as a stray bit there
                                     // would stand for a further layer in the set that the first
                                     // word does not show.
                                     for (int w = 1; w < 16; ++w) EXPECT_EQ(sets[0].bits[w], 0u);
                                 }}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Layers, kLayers);
