// drawtfil and edittext through the command loop: the lines of a file
// placed as texts, and texts and text attributes edited by find and replace
// or in the text-edit dialog (its scripted answers).
#include <gtest/gtest.h>

#include "tests/text/text_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/lumwin/lumwin.h"

namespace {

class TextFile : public TextCommandTest {
public:
    static void write(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }
};

TEST_F(TextFile, LinesOfTheRangeArePlacedOnePitchApartAsTheyStand) {
    setenv("HOME", "/home/somebody", 1);
    write("lines.txt", "one\ntwo\n$HOME/three\r\nfour\nfive\n");
    run("Draw TextFile File lines.txt First 3 Last 4 : X 10 Y 100 \n");
    const auto ids = of_type(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 2u);
    // A reference in a file line is text, not an environment reference.
    EXPECT_EQ(string_of(ids[0]), "$HOME/three");
    EXPECT_EQ(string_of(ids[1]), "four");
    const double pitch = 2.0 * 1.5;  // default height times line spacing
    EXPECT_NEAR(at(ids[0]).x, 10, 1e-9);
    EXPECT_NEAR(at(ids[0]).y, 100, 1e-9);
    EXPECT_NEAR(at(ids[1]).y, 100 - pitch, 1e-9);

    // Turned texts step across their own lines; an empty line leaves a gap.
    write("gap.txt", "a\n\nc\n");
    run("Draw TextFile File gap.txt Text Angle 90 Height 4 Leading 2 : X 50 Y 50 \n");
    const auto more = of_type(EntityType::TEXT);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(string_of(more[3]), "c");
    EXPECT_NEAR(at(more[3]).x, 50 + 2 * 8, 1e-6);
    EXPECT_NEAR(at(more[3]).y, 50, 1e-6);
}

TEST_F(TextFile, ALongLineIsKeptWhole) {
    const std::string longline(3000, 'x');
    write("long.txt", longline + "\nend\n");
    run("Draw TextFile File long.txt : X 10 Y 700 X 10 Y 500 \n");
    const auto ids = of_type(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 4u);  // the file read again for the second point
    EXPECT_EQ(string_of(ids[0]), longline);
    EXPECT_EQ(string_of(ids[1]), "end");
    EXPECT_NEAR(at(ids[1]).y, 700 - 3, 1e-9);
    EXPECT_NEAR(at(ids[3]).y, 500 - 3, 1e-9);
}

TEST_F(TextFile, AFileThatCannotBeOpenedIsReported) {
    run("Draw TextFile File missing.txt : X 10 Y 100 \n");
    EXPECT_NE(console_text().find("The file missing.txt cannot be read: it does not exist."), std::string::npos)
        << console_text();
    run("Draw TextFile : X 10 Y 100 \n");
    EXPECT_NE(console_text().find("A filename must be entered."), std::string::npos) << console_text();
    EXPECT_TRUE(of_type(EntityType::TEXT).empty());
}

TEST_F(TextFile, FindAndReplaceChangesTheStringsOfPickedTexts) {
    const int a = text("PUMP 1", 100, 100, 3);
    const int b = text("pump 2", 100, 200, 3);
    const int c = text("VALVE", 100, 300, 3);
    run("Edit Text Find pump Replace Motor : X 101 Y 101 X 101 Y 201 X 101 Y 301 \n");
    EXPECT_EQ(string_of(a), "Motor 1");
    EXPECT_EQ(string_of(b), "Motor 2");
    EXPECT_EQ(string_of(c), "VALVE");
    EXPECT_EQ(dbGetSrec(drawing_context, a, RecordType::TEXT_STRING, 0, 2), nullptr);  // the old string went
    run("Edit Text Find Motor Replace pump Case 1 : X 101 Y 101 \n");
    EXPECT_EQ(string_of(a), "pump 1");
    // A replacement that empties the text leaves it as it was.
    run("Edit Text Find VALVE : X 101 Y 301 \n");
    EXPECT_EQ(string_of(c), "VALVE");
    EXPECT_FALSE(is_highlighted(c));
    // Undo brings back the strings as they were.
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(string_of(a), "PUMP 1");
    EXPECT_EQ(string_of(b), "pump 2");
}

// Texts and names an older drawing holds in Latin-1 are found by the letters
// now typed in UTF-8: Find and Replace (which leaves the text changed in
// UTF-8 throughout), Find Strings, and a layer name.
TEST_F(TextFile, AnOlderDrawingsLatin1TextsAndNamesAreFoundAsTyped) {
    const int a = text(
        "Gr\xFCn \xB0"
        "C",
        100, 100, 3);
    const int b = text("K\xDChler", 100, 200, 3);
    run("Find Strings Text \u00b0C : \n");
    EXPECT_NE(console_text().find("\nRecords holding the text: 1."), std::string::npos) << console_text();
    run("Edit Text Find \u00fc Replace ue : X 101 Y 101 X 101 Y 201 \n");
    EXPECT_EQ(string_of(a), "Gruen \u00b0C");
    EXPECT_EQ(string_of(b), "K\xDChler");  // no such letter: as it was
    run("Define Layer Name Kl\xE4ranlage Layer 7 :\n");
    run("Select Layer Name KL\u00e4RANLAGE :\n");
    EXPECT_EQ(active_layer, 7) << console_text();
}

TEST_F(TextFile, TheDialogShowsLineBreaksAsBackslashN) {
    const int a = text("first\nsecond", 100, 100, 3);
    // The dialog's line holds "first\nsecond" as one line; typing a
    // backslash and n makes a line break.
    gfxQueueTestAnswer("select=0;edit=top\\nmiddle\\nbottom;Apply");
    run("Edit Text : X 101 Y 101 \n");
    EXPECT_EQ(string_of(a), "top\nmiddle\nbottom");
    gfxQueueTestAnswer("cancel");
    run("Edit Text : X 101 Y 101 \n");
    EXPECT_EQ(string_of(a), "top\nmiddle\nbottom");
    EXPECT_FALSE(is_highlighted(a));
}

TEST_F(TextFile, TextAttributesAreEditedByName) {
    const int a = text("T", 100, 100, 3);
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "Tag", 1, "FIC-101"));
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "Unit", 1, "FIC area"));
    const int32_t number = 5;
    ASSERT_TRUE(dbNewAttrEntity(drawing_context, "Count", kAttrInteger));
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "Count", 1, &number));
    run("Edit Text Attribute Find FIC Replace TIC : X 101 Y 101 \n");
    EXPECT_STREQ(dbHasTextAttr(drawing_context, a, "Tag"), "TIC-101");
    EXPECT_STREQ(dbHasTextAttr(drawing_context, a, "Unit"), "TIC area");
    EXPECT_EQ(string_of(a), "T");
}

}  // namespace
