// Entity identification over a small drawing: picks, windows, polygon
// windows, ID, Last, Marked, type filters, exclusions, aborts, and the
// selection routines.
#include "fixture.h"

#include <algorithm>

using namespace idtest;

namespace {

class EntityTest : public IdentsTest {
protected:
    int a = 0, b = 0, c = 0, t = 0;
    void SetUp() override {
        IdentsTest::SetUp();
        a = line(10, 10, 20, 10);
        b = line(30, 30, 40, 30);
        c = line(100, 100, 110, 110);
        t = line(200, 200, 220, 200, EntityType::TEXT);
    }
    IdentsResult* entities(int maximum = 100, int flags = 0, const EntityTypeMask* mask = nullptr) {
        return identify_entities(0, maximum, flags, -1, mask, "Pick entities");
    }
    std::vector<int> highlighted() {
        std::vector<int> v;
        for (int e : {a, b, c, t})
            if (is_highlighted(e)) v.push_back(e);
        return v;
    }
};

TEST_F(EntityTest, PicksChooseEachEntityOnceAndKeepTheLast) {
    click(15, 10);
    click(15, 11);  // the same entity again: passed over (the bell)
    click(35, 30);
    click(500, 500);  // nothing there: the bell
    type(":");
    IdentsResult* r = entities();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ids_of(r), (std::vector<int>{a, b}));
    EXPECT_EQ(r->end, ':');
    EXPECT_EQ(bells(), 2);
    EXPECT_TRUE(highlighted().empty());  // highlights end with the identification
    // The chosen entities become the Last set.
    EXPECT_TRUE(dbIsBitSet(drawing_context, a, 1));
    EXPECT_FALSE(dbIsBitSet(drawing_context, c, 1));

    input_reset();
    type("last :");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a, b}));

    // Flag 0x10 leaves the highlight for the caller.
    input_reset();
    click(105, 105);
    type(":");
    EXPECT_EQ(ids_of(entities(100, 0x10)), (std::vector<int>{c}));
    EXPECT_EQ(highlighted(), (std::vector<int>{c}));
    EXPECT_EQ(clear_all_highlights(), 1);
    EXPECT_EQ(clear_all_highlights(), 0);
}

TEST_F(EntityTest, WindowsChooseByMode) {
    struct Case {
        const char* words;
        Point2 from, to;
        std::vector<int> expected;
    } cases[] = {
        {"window ", {0, 0}, {50, 50}, {a, b}},  // no mode word: inside
        {"window inside ", {0, 0}, {35, 50}, {a}},
        {"window cross ", {0, 0}, {35, 50}, {b}},
        {"window inside cross ", {0, 0}, {35, 50}, {a, b}},
        {"window outside ", {0, 0}, {50, 50}, {c, t}},
    };
    for (const auto& k : cases) {
        input_reset();
        type(k.words);
        click(k.from.x, k.from.y);
        click(k.to.x, k.to.y);
        type(":");
        IdentsResult* r = entities();
        EXPECT_EQ(ids_of(r), k.expected) << k.words;
    }
}

TEST_F(EntityTest, PolygonWindows) {
    // Closed by ':' with three vertices: chooses and ends with ':'.
    type("pwindow ");
    click(0, 0);
    click(60, 0);
    click(0, 60);
    type(":");
    IdentsResult* r = entities();
    EXPECT_EQ(ids_of(r), (std::vector<int>{a}));  // b lies across the slanted edge
    EXPECT_EQ(r->end, ':');

    // With two vertices the polygon is dropped and identification goes on.
    input_reset();
    type("pwindow ");
    click(0, 0);
    click(60, 0);
    type(":");
    click(105, 105);
    type("\n");
    r = entities();
    EXPECT_EQ(ids_of(r), (std::vector<int>{c}));
    EXPECT_EQ(r->end, '\n');

    // Close by keyword, then more picks; back drops the last vertex.
    input_reset();
    type("pwindow inside cross ");
    click(0, 0);
    click(60, 0);
    click(500, 500);
    queue_key_code(KEY_BACK);
    click(60, 60);
    click(0, 60);
    type("close ");
    click(105, 105);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a, b, c}));
}

TEST_F(EntityTest, TypedIdsMarkedAndTypeFilters) {
    char text[64];
    std::snprintf(text, sizeof text, "id9999 %d id%d :", b, a);
    type(text);
    IdentsResult* r = entities();
    EXPECT_EQ(ids_of(r), (std::vector<int>{b, a}));
    EXPECT_EQ(bells(), 1);  // 9999 is no entity: asked again

    input_reset();
    dbMark(drawing_context, c);
    dbMark(drawing_context, t);
    type("marked :");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{c, t}));

    // A type word narrows the choice to its type.
    input_reset();
    bells() = 0;
    type("text ");
    click(15, 10);
    click(210, 200);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{t}));
    EXPECT_EQ(bells(), 1);

    // The caller's mask: only lines; All does not bring the others back.
    input_reset();
    bells() = 0;
    EntityTypeMask lines{};
    entityTypeAllow(&lines, EntityType::LINE);
    type("all ");
    click(210, 200);
    type("window ");
    click(0, 0);
    click(300, 300);
    type(":");
    EXPECT_EQ(ids_of(entities(100, 0, &lines)), (std::vector<int>{a, b, c}));
    EXPECT_EQ(bells(), 1);
}

TEST_F(EntityTest, LayersDepthsAndBlankedEntitiesAreNotSelectable) {
    dbSetLayer(drawing_context, b, 7);
    drawing_context->layer_table[7] = 1;  // hidden
    dbSetDepth(drawing_context, c, 5);
    depth_visible[5 + 128] = 0;
    dbBlank(drawing_context, t);
    type("viewport :");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a}));
    input_reset();
    type("viewport :");
    EXPECT_EQ(ids_of(entities(100, 0x40000)), (std::vector<int>{a, t}));
}

TEST_F(EntityTest, AbortUnhighlightsAndEmptiesTheLastSet) {
    start_recording();
    click(15, 10);
    click(35, 30);
    queue_key_code(KEY_ABORT);
    IdentsResult* r = entities(100, 0x10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->end, 0);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(recorded(), "");

    input_reset();
    bells() = 0;
    type("last :");
    EXPECT_EQ(entities()->count, 0);
    EXPECT_EQ(bells(), 1);
}

TEST_F(EntityTest, BackDropsTheLastChoice) {
    click(15, 10);
    click(35, 30);
    queue_key_code(KEY_BACK);
    type(":");
    EXPECT_EQ(ids_of(entities(100, 0x10)), (std::vector<int>{a}));
    EXPECT_EQ(highlighted(), (std::vector<int>{a}));
}

TEST_F(EntityTest, ExcludeKeepsEntitiesOutUntilReleased) {
    // Exclude a, then start a new exclusion list: a is released with its
    // highlight and may be picked again.
    type("exclude ");
    click(15, 10);
    type("exclude ");
    click(35, 30);
    type("include ");
    click(15, 10);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a}));

    // While excluded an entity is passed over by windows too.
    input_reset();
    type("exclude ");
    click(15, 10);
    type("freedig window ");
    click(0, 0);
    click(50, 50);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{b}));
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(EntityTest, KeptPointsAndRefusedKeywords) {
    click(15, 10);
    click(16, 10);    // chosen already: its point stays
    type("window ");  // refused under 0x100
    click(35, 30);
    type(":");
    IdentsResult* r = entities(100, 0x100);
    ASSERT_EQ(ids_of(r), (std::vector<int>{a, b}));
    EXPECT_EQ(r->points[0].x, 15);
    EXPECT_EQ(r->points[1].x, 35);
    EXPECT_EQ(bells(), 2);
}

TEST_F(EntityTest, RecordingOfIds) {
    start_recording();
    click(15, 10);
    entities(1);
    char expected[32];
    std::snprintf(expected, sizeof expected, "id%d ", a);
    EXPECT_EQ(recorded(), expected);  // the maximum reached: no end character

    // Seventeen ids: a continuation after the 17th, then the end.
    input_reset();
    std::fclose(recording);
    start_recording();
    std::vector<int> all;
    for (int i = 0; i < 17; ++i) all.push_back(line(300 + 20 * i, 300, 310 + 20 * i, 300));
    type("window ");
    click(290, 290);
    click(700, 310);
    type("\n");
    IdentsResult* r = entities();
    ASSERT_EQ(ids_of(r), all);
    std::string want;
    for (int i = 0; i < 17; ++i) {
        want += "id" + std::to_string(all[size_t(i)]) + " ";
        if (i == 16) want += "\\\n";
    }
    want += "|";
    EXPECT_EQ(recorded(), want);

    // Points under 0x100, in exact form.
    input_reset();
    std::fclose(recording);
    start_recording();
    click(105, 105);
    type(":");
    entities(100, 0x100);
    EXPECT_EQ(recorded(), "x105y105 :");
}

TEST_F(EntityTest, SelectionRoutines) {
    const int16_t ab[2] = {int16_t(a), int16_t(b)};
    highlight_entities(ab, 2, 0);
    EXPECT_EQ(highlighted(), (std::vector<int>{a, b}));
    highlight_entities(ab, 1, 1);  // already highlighted: no mark added
    EXPECT_EQ(dbEntityHeader(drawing_context, a)->status & 0x20, 0);
    unhighlight_entities(ab, 2);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(clear_all_highlights(), 0);

    int16_t ids[8];
    EXPECT_EQ(entities_in_window(8, ids, 0, 1, {0, 0}, {50, 50}, nullptr), 2);
    EXPECT_EQ(ids[0], a);
    // Flag 8: a square of 6 pixels half side around the point.
    EXPECT_EQ(entities_in_window(8, ids, 0, 8, {105, 103}, {6, 0}, nullptr), 1);
    EXPECT_EQ(ids[0], c);
    uint8_t only_text[64] = {};
    only_text[EntityType::TEXT] = 1;
    EXPECT_EQ(entities_in_window(8, ids, -1, 4, {0, 0}, {50, 50}, only_text), 1);
    EXPECT_EQ(ids[0], t);
    const Point2 tri[3] = {{0, 0}, {60, 0}, {0, 60}};
    EXPECT_EQ(entities_in_polygon(8, ids, 0, 1 | 2, tri, 3, nullptr), 2);
    EXPECT_EQ(entities_in_window(1, ids, -2, 1, {0, 0}, {50, 50}, nullptr), 1);  // the maximum holds
}

}  // namespace

namespace {

TEST_F(EntityTest, FamiliesAndRoots) {
    // a is the parent of b, and b of c.
    const int16_t kb[1] = {int16_t(b)}, kc[1] = {int16_t(c)};
    ASSERT_TRUE(dbConnect(drawing_context, a, kb, 1, 13, 1));
    ASSERT_TRUE(dbConnect(drawing_context, b, kc, 1, 13, 1));

    click(105, 105);
    type(":");
    EXPECT_EQ(ids_of(entities(100, 0x4000)), (std::vector<int>{c}));  // c has no children

    input_reset();
    click(35, 30);
    type(":");
    EXPECT_EQ(ids_of(entities(100, 0x4000)), (std::vector<int>{b, c}));

    input_reset();
    type("propogate ");
    click(15, 10);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a, b, c}));

    // Root climbs the parent links to the top; an entity without parents is itself.
    input_reset();
    type("root ");
    click(105, 105);
    click(210, 200);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{a, t}));

    // The maximum cuts a family short.
    input_reset();
    click(15, 10);
    EXPECT_EQ(ids_of(entities(2, 0x4000)), (std::vector<int>{a, b}));
}

TEST_F(EntityTest, NetworksLeaveOutNetlinesThatLeaveTheChosenSet) {
    // A symbol s with two terminals; a netline from terminal 1 to a foreign
    // terminal leaves the set, one between the two terminals stays.
    const int s = line(500, 500, 520, 500, EntityType::SYMBOL);
    const int t1 = line(500, 510, 501, 510, EntityType::TERMINAL);
    const int t2 = line(520, 510, 521, 510, EntityType::TERMINAL);
    const int foreign = line(700, 700, 701, 700, EntityType::TERMINAL);
    const int inner = line(501, 510, 520, 510, EntityType::NETLINE);
    const int outer = line(501, 510, 700, 700, EntityType::NETLINE);
    const int16_t children[4] = {int16_t(t1), int16_t(t2), int16_t(inner), int16_t(outer)};
    ASSERT_TRUE(dbConnect(drawing_context, s, children, 4, 13, 1));
    const int16_t start1[1] = {int16_t(t1)}, end2[1] = {int16_t(t2)}, end_foreign[1] = {int16_t(foreign)};
    ASSERT_TRUE(dbConnect(drawing_context, inner, start1, 1, 15, 11));
    ASSERT_TRUE(dbConnect(drawing_context, inner, end2, 1, 15, 12));
    ASSERT_TRUE(dbConnect(drawing_context, outer, start1, 1, 15, 11));
    ASSERT_TRUE(dbConnect(drawing_context, outer, end_foreign, 1, 15, 12));
    click(510, 500);
    type(":");
    const std::vector<int> got = ids_of(entities(100, 0x8000));
    EXPECT_EQ(got.front(), s);
    EXPECT_NE(std::find(got.begin(), got.end(), inner), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), outer), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), t2), got.end());
}

}  // namespace

namespace {

// Network picks trace the net through the picked entity: a line is in no net.
TEST_F(EntityTest, NetworkPickOutsideANetGivesTheBell) {
    type("network ");
    click(15, 10);
    type(":");
    EXPECT_EQ(ids_of(entities()), (std::vector<int>{}));
    EXPECT_EQ(bells(), 1);
}

}  // namespace
