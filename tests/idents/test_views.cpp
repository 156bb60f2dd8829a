// View identification: picks inside viewports and on the sheet, numbers
// typed after ID, the sheet left out, aborts and the recording.
#include "fixture.h"

using namespace idtest;

namespace {

class ViewTest : public IdentsTest {
protected:
    void SetUp() override {
        IdentsTest::SetUp();
        ViewportData vp{};
        std::strcpy(vp.name, "Detail");
        vp.width = 200;
        vp.height = 100;
        vp.shown = 1;
        vp.sheet_x = 100;
        vp.sheet_y = 100;
        ASSERT_EQ(dbNewViewport(drawing_context, &vp, 1.0, -1), 3);
    }
};

TEST_F(ViewTest, PicksChooseTheViewportUnderThem) {
    struct Case {
        Point2 pick;
        int flags;
        int expected;  // -1: the bell
    } cases[] = {
        {{150, 150}, 0, 1},     {{100, 150}, 0, 0},  // on the viewport's border: not inside it, so the sheet
        {{0, 0}, 0, 0},                              // on the sheet's border: the sheet
        {{500, 500}, 0x80, -1},                      // the sheet left out
        {{150, 150}, 0x80, 1},
    };
    for (const auto& c : cases) {
        input_reset();
        bells() = 0;
        click(c.pick.x, c.pick.y);
        type(":");
        IdentsResult* r = identify_views(5, c.flags, 0);
        ASSERT_NE(r, nullptr);
        if (c.expected < 0) {
            EXPECT_EQ(r->count, 0);
            EXPECT_EQ(bells(), 1);
        } else {
            EXPECT_EQ(ids_of(r), (std::vector<int>{c.expected})) << c.pick.x << "," << c.pick.y;
        }
    }
    EXPECT_NE(console_text().find(" Detail "), std::string::npos);
}

TEST_F(ViewTest, TypedNumbersBackAndAbort) {
    type("id1 id7 id0 ");
    queue_key_code(KEY_BACK);
    type("id0 \n");
    IdentsResult* r = identify_views(5, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ids_of(r), (std::vector<int>{1, 0}));
    EXPECT_EQ(r->end, '\n');
    EXPECT_EQ(bells(), 1);  // no viewport 7

    input_reset();
    type("id1 ");
    queue_key_code(KEY_ABORT);
    EXPECT_EQ(identify_views(5, 0, 0), nullptr);
    EXPECT_EQ(idents_mode, 0);
}

TEST_F(ViewTest, Recording) {
    start_recording();
    click(150, 150);
    IdentsResult* r = identify_views(1, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->end, ':');
    EXPECT_EQ(recorded(), "id1 ");

    input_reset();
    std::fclose(recording);
    start_recording();
    click(150, 150);
    click(500, 500);
    type(":");
    identify_views(5, 0, 0);
    EXPECT_EQ(recorded(), "id1 id0 :");
}

}  // namespace
