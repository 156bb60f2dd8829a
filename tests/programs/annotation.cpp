// Dimensions, labels and arrowheads drawn, listed and exploded; the text
// defaults listed and set, texts placed from typed strings and from a file,
// edited and exploded. The console and the saved drawing show the outcome.
#include "geometry/construct_records.h"
#include "tests/programs/program.h"

namespace {

void expect_dimensions(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    const auto dims = s.entities(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 2u);
    DimensionStructure first{}, second{};
    ASSERT_TRUE(recordRead(dbGetSrec(d, dims[0], RecordType::DIMENSION_STRUCTURE, 0, 1), &first));
    ASSERT_TRUE(recordRead(dbGetSrec(d, dims[1], RecordType::DIMENSION_STRUCTURE, 0, 1), &second));
    EXPECT_DOUBLE_EQ(first.points[1].x, 100);
    EXPECT_DOUBLE_EQ(second.points[0].x, 100);  // continued from the first one's second point
    EXPECT_DOUBLE_EQ(second.points[1].x, 160);
    EXPECT_DOUBLE_EQ(second.points[2].y, 20);
    // The vertical one became lines, arrowheads and its text with the suffix.
    const auto texts = s.entities(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_NE(dbGetSrec(d, texts[0], RecordType::TEXT_STRING, 0, 1), nullptr);
    EXPECT_EQ(s.text(texts[0]), "80.00mm");
    // The label: its filled arrowhead beside the dimension's two, its leader
    // and the loose closed arrowhead as strings.
    EXPECT_EQ(s.entities(EntityType::POLYGON).size(), 3u);
    EXPECT_EQ(s.entities(EntityType::STRING).size(), 2u);
    ASSERT_NE(dbGetSrec(d, texts[1], RecordType::TEXT_STRING, 0, 1), nullptr);
    EXPECT_EQ(s.text(texts[1]), "P-101");
}

void expect_texts(const SavedDrawing& s) {
    std::vector<std::string> texts;
    for (int e : s.entities(EntityType::TEXT)) texts.push_back(s.text(e));
    // The file's lines stand as they are: $HOME is not replaced.
    EXPECT_EQ(texts, (std::vector<std::string>{"P1", "R1", "P2", "$HOME/plant", "second line"}));
    const auto ids = s.entities(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 5u);
    TextParameters t{};
    ASSERT_TRUE(recordRead(dbGetSrec(s.context(), ids[3], RecordType::TEXT_PARAMETERS, 0, 1), &t));
    EXPECT_FLOAT_EQ(t.height, 5.0f);
    EXPECT_STREQ(t.font, "Standard");
    // The exploded text became the strings and lines of its strokes.
    EXPECT_GE(s.entities(EntityType::STRING).size() + s.entities(EntityType::LINE).size(), 4u);
}

const std::vector<ProgramCase> kAnnotation = {
    {.name = "DimensionsLabelsAndArrowheadsAreDrawnListedAndExploded",
     .launches = {{.keldarc = "Select Dimension Arrow 5 :\n"
                              "List Dimension :\n"
                              "Select Dimension Arrow 1 :\n"
                              "Draw LinearDim Horizontal : X 0 Y 0 X 0 Y 50 X 20 Y 20 \n"
                              "Draw LinearDim Horizontal Precision 2 : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n"
                              "Draw LinearDim Horizontal Continue : X 100 Y 10 X 160 Y 0 \n"
                              "Draw LinearDim Vertical Suffix mm : X 300 Y 0 X 300 Y 80 X 330 Y 40 \n"
                              "Explode Dimension : X 330 Y 2 \n"
                              "Draw Label String P-101 : X 500 Y 500 X 520 Y 520 \n"
                              "Draw Arrow Style 1 : X 600 Y 500 X 650 Y 500 \n"
                              "SaveAs Graphic File {home}/dims.vzd :\nExit Quarn :\n",
                   .out = {" No arrowhead.\n", "\nNull value dimension ignored.\n"},
                   .drawings = {{"dims.vzd", expect_dimensions}}}}},
    {.name = "TextsFromTheKeyboardAndFromAFile",
     .files = {{"lines.txt", "title\n$HOME/plant\nsecond line\nlast\n"}},
     .launches = {{.keldarc = "List Text :\n"
                              "Select Text Text Height 5 Typeface Standard :\n"
                              "Draw Text String P1,Q1 Step 0 : X 10 Y 10 X 40 Y 10 X 70 Y 10 \n"
                              "Draw TextFile File {home}/lines.txt First 2 Last 3 : X 100 Y 200 \n"
                              "Edit Text Find Q Replace R : X 42 Y 12 \n"
                              "Draw Text String GONE : X 300 Y 300 \n"
                              "Explode Text : X 302 Y 302 \n"
                              "Draw TextFile File {home}/none.txt : X 1 Y 1 \n"
                              "SaveAs Graphic File {home}/texts.vzd :\nExit Quarn :\n",
                   .out = {"Text defaults of viewport SHEET:\n Height 2.000000, width from the height",
                           " Aligned left, on the bottom line.\n Font Arial.",
                           "The file {home}/none.txt cannot be read: it does not exist."},
                   .drawings = {{"texts.vzd", expect_texts}}}}},
    // The diameter sign the program writes is UTF-8 like the typed prefix:
    // the XML export holds it as text, Find Strings finds it typed, and a
    // typeface name too long for its 35 bytes is refused, not cut.
    {.name = "SignsOfDimensionsAreUtf8AndALongTypefaceIsRefused",
     .launches = {{.keldarc = "Draw Arc Radius 30 Start 0 End 90 : X 200 Y 200 \n"
                              "Draw DiameterDim Explode Prefix \u2248 : X 230 Y 200 X 215 Y 200 \n"
                              "Find Strings Text \u00d8\u224860 :\n"
                              "Select Text Text Typeface \u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9"
                              "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\u00c4\u00d6 :\n"
                              "List Text :\n"
                              "Output Xml File {home}/dims.xml :\nExit Quarn :\n",
                   .out = {"\nRecords holding the text: 1.", "is too long: 36 bytes, at most 35 fit",
                           " Aligned left, on the bottom line.\n Font Arial."},
                   .files = {file_has("dims.xml", "<text>\u00d8\u224860.00</text>")}}}},
    // Dimensions drawn on the sheet and tied to a viewport read the model's
    // size whatever the viewport's scale: a circle of radius 100 in a
    // viewport of scale 2 and one of radius 25 in a viewport of scale 0.5
    // (both of radius 50 on the sheet), each with a radial, a diameter and
    // a linear dimension across it.
    {.name = "TiedDimensionsReadTheModelsSizeInEveryViewport",
     .launches = {{.keldarc = "Define Viewport Name VP1 Scale 2 : X 100 Y 100 X 300 Y 300 X 100 Y 100 \n"
                              "Define Viewport Name VP2 Scale 0.5 : X 400 Y 100 X 600 Y 300 X 400 Y 100 \n"
                              "Select Viewport Name VP1 :\nDraw Circle : X 100 Y 200 X 300 Y 200 X 200 Y 300 \n"
                              "Select Viewport Name VP2 :\nDraw Circle : X 25 Y 50 X 75 Y 50 X 50 Y 75 \n"
                              "Select Viewport Sheet :\n"
                              "Draw RadialDim : X 150 Y 150 X 300 Y 200 X 220 Y 160 \n"
                              "Draw DiameterDim : X 150 Y 150 X 300 Y 200 X 220 Y 140 \n"
                              "Draw LinearDim Horizontal : X 150 Y 150 X 100 Y 150 X 200 Y 150 X 150 Y 250 \n"
                              "Draw RadialDim : X 500 Y 200 X 75 Y 50 X 570 Y 210 \n"
                              "Draw DiameterDim : X 500 Y 200 X 75 Y 50 X 570 Y 190 \n"
                              "Draw LinearDim Horizontal : X 500 Y 200 X 450 Y 200 X 550 Y 200 X 500 Y 300 \n"
                              "Output Dxf File {home}/tied.dxf :\nExit Quarn :\n",
                   .files = {file_has("tied.dxf", "\nR100.00\n"), file_has("tied.dxf", "\n200.00\n"),
                             file_has("tied.dxf", "\nR25.00\n"), file_has("tied.dxf", "\n50.00\n"),
                             file_lacks("tied.dxf", "R50.00")},
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           // The diameter sign, in the code page or escaped as \U+00D8.
                           const std::string dxf = run.get("tied.dxf");
                           for (const char* value : {"200.00\n", "50.00\n"}) {
                               const bool raw = dxf.find(std::string("\n\xd8") + value) != std::string::npos;
                               const bool escaped = dxf.find(std::string("\n\\U+00D8") + value) != std::string::npos;
                               EXPECT_TRUE(raw || escaped) << "a diameter of " << value;
                           }
                       }}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Annotation, kAnnotation);
