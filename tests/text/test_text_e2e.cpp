// The whole program lists and sets the text defaults, places texts from
// typed strings and from a file, edits and explodes them; the console and
// the saved drawing show the outcome.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects_layers/saved_drawing.h"
#include "tests/support/quarn_run.h"

namespace {

class TextProgram : public QuarnRun {};

std::string text_of(const SavedDrawing& s, int e) {
    Srec* r = dbGetSrec(s.d, e, RecordType::TEXT_STRING, 0, 1);
    return r ? std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length)) : "";
}

TEST_F(TextProgram, TextsFromTheKeyboardAndFromAFile) {
    write("lines.txt", "title\n$HOME/plant\nsecond line\nlast\n");
    const std::string saved = path("texts.vzd");
    std::string rc;
    rc += "List Text :\n";
    rc += "Select Text Text Height 5 Typeface Standard :\n";
    rc += "Draw Text String P1,Q1 Step 0 : X 10 Y 10 X 40 Y 10 X 70 Y 10 \n";
    rc += "Draw TextFile File " + path("lines.txt") + " First 2 Last 3 : X 100 Y 200 \n";
    rc += "Edit Text Find Q Replace R : X 42 Y 12 \n";
    rc += "Draw Text String GONE : X 300 Y 300 \n";
    rc += "Explode Text : X 302 Y 302 \n";
    rc += "Draw TextFile File " + path("none.txt") + " : X 1 Y 1 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Text defaults of viewport SHEET:\n Height 2.000000, width from the height")) << r.out;
    EXPECT_TRUE(has(r.out, " Aligned left, on the bottom line.\n Font Arial.")) << r.out;
    EXPECT_TRUE(has(r.out, "Cannot open " + path("none.txt") + ".")) << r.out;

    SavedDrawing s(saved);
    ASSERT_TRUE(s.ok);
    std::vector<std::string> texts;
    for (int e : s.entities(EntityType::TEXT)) texts.push_back(text_of(s, e));
    // The file's lines stand as they are: $HOME is not replaced.
    EXPECT_EQ(texts, (std::vector<std::string>{"P1", "R1", "P2", "$HOME/plant", "second line"})) << r.out;
    const auto ids = s.entities(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 5u);
    TextParameters t{};
    ASSERT_TRUE(recordRead(dbGetSrec(s.d, ids[3], RecordType::TEXT_PARAMETERS, 0, 1), &t));
    EXPECT_FLOAT_EQ(t.height, 5.0f);
    EXPECT_STREQ(t.font, "Standard");
    // The exploded text became the strings and lines of its strokes.
    EXPECT_GE(s.entities(EntityType::STRING).size() + s.entities(EntityType::LINE).size(), 4u) << r.out;
}

}  // namespace
