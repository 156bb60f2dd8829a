// What the bar buttons, menu entries and the coordinate dialog type: each
// is read back through the identification reader.
#include "fixture.h"

using namespace idtest;

namespace {

// Queues words, clicks and button or menu choices first, then lets one identify_locations or
// identify_entities call consume them, and asserts on the points, ids and end character it
// returns. The order matters: nothing is read until that call, and input_reset separates one round
// from the next. The cursor test instead collects the shapes passed to a hook in a static list,
// which has to be cleared before each run.
class BarTest : public IdentsTest {};

TEST_F(BarTest, CoordinateGroupsTypeWhatTheReaderAccepts) {
    struct Case {
        int group;
        const char* first;
        const char* second;
        const char* text;
        std::vector<Point2> expected;  // after a first location (1, 1)
    } cases[] = {
        {0, "10", "20", "x 10 y 20 ", {{1, 1}, {10, 20}}}, {0, "10", "", "x 10 ,", {{1, 1}, {10, 1}}},
        {1, "2", "3", "ix 2 iy 3 ", {{1, 1}, {3, 4}}},     {2, "90", "2.5", "iv 90 rad 2.5 ", {{1, 1}, {1, 3.5}}},
        {3, "90", "", "ia 90 ", {{1, 1}, {-1, 1}}},
    };
    for (const auto& c : cases) {
        char text[128];
        ASSERT_TRUE(coordinate_group_text(c.group, c.first, c.second, text, sizeof text));
        EXPECT_STREQ(text, c.text);
        input_reset();
        // lorg takes x0 y0 as the local origin, so (1, 1) is the first location counted. The
        // relative groups build on it: ix 2 iy 3 gives (1+2, 1+3) = (3, 4), and ia 90 turns (1, 1)
        // about the origin to (-1, 1).
        type("lorg x0 y0 x1 y1 ");
        type(text);
        // The maximum of 2 ends the identification at the second location, so no end character is
        // queued.
        IdentsResult* r = identify_locations(0, 2, 0, -1, nullptr, nullptr);
        ASSERT_NE(r, nullptr) << c.text;
        ASSERT_EQ(r->count, c.expected.size()) << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(r->points[i].x, c.expected[i].x, 1e-9) << c.text;
            EXPECT_NEAR(r->points[i].y, c.expected[i].y, 1e-9) << c.text;
        }
    }
    char text[64];
    EXPECT_FALSE(coordinate_group_text(2, "", "", text, sizeof text));     // IV/Rad both empty: the bell
    EXPECT_FALSE(coordinate_group_text(0, "12a", "", text, sizeof text));  // no number: not typed as 0
    ASSERT_TRUE(coordinate_group_text(1, " 1e3 ", "-0.5", text, sizeof text));
    EXPECT_STREQ(text, "ix 1000 iy -0.5 ");
    // The array count is cut to a whole number, not rounded: 3.7 gives 3.
    ASSERT_TRUE(coordinate_group_text(4, "3.7", "", text, sizeof text));
    EXPECT_STREQ(text, "array 3 ");
    // Unlike group 2, group 3 accepts empty fields and succeeds with an empty text.
    ASSERT_TRUE(coordinate_group_text(3, "", "", text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST_F(BarTest, ButtonsAndMenuEntriesDriveTheIdentification) {
    // x0y0, then a window chosen from the menu, the box corners, Next.
    idents_button(121);
    // The lock keeps the larger step from (0, 0): 5 across beats 4 up, so x5 y4 lands on (5, 0).
    idents_button(KW_ORTHLOCK);
    type("x5 y4 ");
    idents_button(IDENTS_NEXT);
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(points_of(r).size(), 2u);
    EXPECT_EQ(r->points[1].x, 5);
    EXPECT_EQ(r->points[1].y, 0);
    EXPECT_EQ(r->end, ':');

    input_reset();
    const int a = line(10, 10, 20, 10);
    const int b = line(30, 30, 40, 30);
    // The box edge at x 35 cuts b, which runs from 30 to 40; a lies wholly inside and so is not
    // chosen.
    idents_menu_choice(nullptr, 114);  // Window Cross
    click(0, 0);
    click(35, 50);
    idents_menu_choice(nullptr, IDENTS_FINISH);
    r = identify_entities(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_EQ(ids_of(r), (std::vector<int>{b}));
    EXPECT_EQ(r->end, '\n');

    input_reset();
    click(15, 10);
    idents_button(IDENTS_BACK);
    idents_button(IDENTS_ABORT);
    r = identify_entities(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->end, 0);
    EXPECT_FALSE(is_highlighted(a));
}

TEST_F(BarTest, SnapFieldAndHelpTexts) {
    console_reset();
    type("x1 y1 exclude ");
    identify_locations(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_NE(std::string(prompt_field_text()).find("[Exclude]"), std::string::npos);
    const char* help = idents_help_text(0, 450);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(std::string(help).find('&'), std::string::npos);
    const char* long_help = idents_help_text(1, 450);
    ASSERT_NE(long_help, nullptr);
    EXPECT_GT(std::strlen(long_help), 0u);
}

}  // namespace

namespace {

std::vector<int>& shapes() {
    static std::vector<int> v;
    return v;
}

TEST_F(BarTest, CursorFollowsTheKindAndPickBox) {
    shapes().clear();
    cmd_hooks().set_cursor = [](int shape, int) { shapes().push_back(shape); };
    type("small large :");
    identify_entities(0, 100, 0, -1, nullptr, nullptr);
    // Entities: the medium pick box, then small, large; normal at the end.
    EXPECT_EQ(shapes(), (std::vector<int>{5, 4, 6, 1}));

    shapes().clear();
    input_reset();
    // After x1 y1 has supplied the origin, the Exclude box returns, which is the second 6; freedig
    // then brings back the crosshair.
    type("exclude lorg x1 y1 freedig :");
    identify_locations(0, 100, 0, -1, nullptr, nullptr);
    // Locations: crosshair; Exclude the large box (kept from before); a
    // pending local origin the crosshair again.
    EXPECT_EQ(shapes(), (std::vector<int>{3, 6, 3, 6, 3, 1}));
    idents_state().pick_box = 10;
}

}  // namespace
