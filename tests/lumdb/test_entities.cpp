// Entity numbers, headers, records, viewports and regeneration.
#include <cmath>
#include <cstring>

#include "fixture.h"
#include "platform/lumsys/lumsys.h"

namespace {

// Drawing, viewports, attribute definitions and ordinary entities draw from separate number
// ranges. The ordinary range is filled first, and the other two must still give out numbers
// afterwards.
TEST(Entities, NumberRanges) {
    Context d;
    EXPECT_EQ(dbEntityType(d, kDrawingEntity), EntityType::DRAWING);
    EXPECT_FALSE(dbDeleteEntity(d, kDrawingEntity));

    // Ordinary entities fill 1025 to 32767 and then report full.
    int first = dbNewEntity(d);
    EXPECT_EQ(first, kFirstOrdinaryEntity);
    int last = first;
    // The 0 that reports a full range ends the loop before it can reach last.
    for (int e; (e = dbNewEntity(d)) != 0;) last = e;
    EXPECT_EQ(last, kLastEntity);
    EXPECT_EQ(dbLastEntity(), kLastEntity);
    // A freed number is given again.
    ASSERT_TRUE(dbDeleteEntity(d, 2000));
    // With the range full, 2000 is the only free number, so the next call must fail again.
    EXPECT_EQ(dbNewEntity(d), 2000);
    EXPECT_EQ(dbNewEntity(d), 0);

    // Attribute definitions take 513 to 1024.
    int defs = 0, lowest = 99999, highest = 0;
    for (int i = 0;; ++i) {
        int def = dbNewAttrEntity(d, ("a" + std::to_string(i)).c_str());
        if (!def) break;
        ++defs;
        lowest = std::min(lowest, def);
        highest = std::max(highest, def);
    }
    EXPECT_EQ(defs, 512);
    EXPECT_EQ(lowest, kFirstAttrEntity);
    EXPECT_EQ(highest, kLastAttrEntity);

    // Viewports: the sheet at 2, then 1 to 31 at 3 to 33.
    addViewports(d);
    ViewportData vp{};
    vp.width = vp.height = 1;
    // Starts at 2 for the sheet and the detail that addViewports made. The loop ends when no
    // number is left, and entity 33 then holds viewport 31, two less than its own number.
    int count = 2;
    while (dbNewViewport(d, &vp, 1.0, -1)) ++count;
    EXPECT_EQ(count, kViewportCount);
    EXPECT_EQ(dbEntityType(d, 33), EntityType::VIEWPORT);
    EXPECT_EQ(dbEntityViewport(d, 33), 31);
}

TEST(Entities, HeaderSettersCheckTheirRanges) {
    Context d;
    int e = dbNewEntity(d);
    // Each row pairs a setter with its getter and the ends of its range, so one loop checks all
    // three fields.
    struct Case {
        int (*set)(DrawingContext*, int, int);
        int (*get)(DrawingContext*, int);
        int low, high;
    };
    const Case cases[] = {
        {dbSetLayer, dbEntityLayer, 0, 255},
        {dbSetDepth, dbEntityDepth, -128, 127},
        {dbSetViewport, dbEntityViewport, 0, 31},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set(d, e, c.low));
        EXPECT_EQ(c.get(d, e), c.low);
        EXPECT_TRUE(c.set(d, e, c.high));
        // A refused value must leave the field alone, which the getter confirms after both tries.
        EXPECT_FALSE(c.set(d, e, c.high + 1));
        EXPECT_FALSE(c.set(d, e, c.low - 1));
        EXPECT_EQ(c.get(d, e), c.high);
        // 30000 is a valid ordinary number, but no entity has been made there.
        EXPECT_FALSE(c.set(d, 30000, c.low));
    }
    // The loop left each field at its upper end, which is where 255 and 127 come from.
    int type, layer, viewport, depth;
    EXPECT_TRUE(dbExpandEntityHeader(d, e, &type, &layer, &viewport, &depth));
    EXPECT_EQ(layer, 255);
    EXPECT_EQ(depth, 127);
    EXPECT_FALSE(dbExpandEntityHeader(d, 30000, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(dbEntityHeader(d, 30000), nullptr);

    // Bits, marks, flags and blanking are separate.
    dbSetBit(d, e, 1);
    dbMark(d, e);
    dbFlag(d, e);
    EXPECT_TRUE(dbIsBitSet(d, e, 1));
    EXPECT_FALSE(dbIsBitSet(d, e, 2));
    EXPECT_TRUE(dbEntityHeader(d, e)->status & kStatusMarked);
    EXPECT_FALSE(dbBlanked(d, e));
    // Bit and mark are cleared while the flag is still set, so clearing one must not touch
    // another.
    dbUnsetBit(d, e, 1);
    dbUnmark(d, e);
    EXPECT_TRUE(dbFlagged(d, e));
    dbUnflag(d, e);
    EXPECT_FALSE(dbIsBitSet(d, e, 1) || dbMarked(d, e) || dbFlagged(d, e));
}

// A sub of 0 in a search matches any sub, and the index counts matches from 1. Type 12 is the text
// record, and the lengths given include the closing zero.
TEST(Entities, RecordsAreOrderedAndMatchedByTypeAndSub) {
    Context d;
    int e = dbNewEntity(d);
    const char* a = "first";
    const char* b = "second";
    const char* c = "third";
    dbAddSrec(d, e, RecordType::TEXT_STRING, 0, 6, a);
    dbAddSrec(d, e, RecordType::TEXT_STRING, 2, 7, b);
    // No data is accepted with length 0, but refused with a length above 0, as the second failing
    // call below shows.
    dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, 0, nullptr);
    dbAddSrec(d, e, RecordType::TEXT_STRING, 3, 6, c);
    EXPECT_FALSE(dbAddSrec(d, e, 12, 0, -1, a));
    EXPECT_FALSE(dbAddSrec(d, e, 12, 0, 4, nullptr));

    // Three text records match, with subs 0, 2 and 3, so the third is "third". The coordinate list
    // between them is not counted.
    EXPECT_STREQ(reinterpret_cast<char*>(dbGetSrecData(d, e, 12, 0, 3)), "third");
    EXPECT_STREQ(reinterpret_cast<char*>(dbGetSrecData(d, e, 12, 2, 1)), "second");
    EXPECT_EQ(dbGetSrec(d, e, 0, 0, 3)->type, RecordType::COORDINATE_LIST);
    EXPECT_EQ(dbGetSrec(d, e, 12, 2, 2), nullptr);
    EXPECT_EQ(dbGetSrec(d, e, 12, 0, 0), nullptr);

    // The new data may differ in length: the record shrinks from 6 bytes to 4.
    EXPECT_TRUE(dbModifySrec(d, e, 12, 3, 1, "3rd", 4));
    int length = 0;
    EXPECT_STREQ(reinterpret_cast<char*>(dbGetSrecData(d, e, 12, 3, 1, &length)), "3rd");
    EXPECT_EQ(length, 4);

    // Deleting moves later matches down. Only "second" and "3rd" remain, so a third match no
    // longer exists and the first is now "second".
    EXPECT_TRUE(dbDeleteSrec(d, e, 12, 0, 1));
    EXPECT_FALSE(dbDeleteSrec(d, e, 12, 0, 3));
    EXPECT_STREQ(reinterpret_cast<char*>(dbGetSrecData(d, e, 12, 0, 1)), "second");

    // A copy carries the header fields and every record, not the bits.
    dbSetType(d, e, EntityType::TEXT);
    dbSetLayer(d, e, 4);
    dbSetBit(d, e, 1);
    int f = dbNewEntity(d);
    // This record of the target must be gone after the copy, which replaces the target's records
    // and does not add to them.
    dbAddSrec(d, f, RecordType::ARC_PARAMETERS, 0, 3, "xy");
    ASSERT_TRUE(dbCopyEntity(d, e, f));
    EXPECT_EQ(dbEntityType(d, f), EntityType::TEXT);
    EXPECT_EQ(dbEntityLayer(d, f), 4);
    EXPECT_FALSE(dbIsBitSet(d, f, 1));
    EXPECT_EQ(dbGetSrec(d, f, RecordType::ARC_PARAMETERS, 0, 1), nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(dbGetSrecData(d, f, 12, 0, 2)), "3rd");
    EXPECT_FALSE(dbCopyEntity(d, e, 30000));
}

// The walk goes by entity number, not by age: the attribute definition is made last but comes
// before both lines, since its range lies below theirs.
TEST(Entities, DatabaseOrderAndDeleteDatabase) {
    Context d;
    addViewports(d);
    int a = addLine(d, 0, 0, 1, 1), b = addLine(d, 0, 0, 2, 2);
    int def = dbNewAttrEntity(d, "Tag");
    std::vector<int> order;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) order.push_back(e);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, def, a, b}));
    dbDeleteDatabase(d);
    EXPECT_EQ(dbNextEntity(d, 0), 0);
    EXPECT_EQ(dbViewport(d, 0), nullptr);
    // Deleting removes even the drawing entity, and dbInitDB makes it anew as entity 1.
    dbInitDB(d);
    EXPECT_EQ(dbNextEntity(d, 0), 1);
}

TEST(Viewports, ConversionThroughTheSheet) {
    Context d;
    addViewports(d);  // detail: cm on a mm sheet, scale 2, origin (5, 2) at sheet (100, 50)
    // Model units per sheet unit: scale 2 times the unit ratio mm/cm 0.1 = 0.2.
    struct Case {
        double x, y;
        int from, to;
        double ex, ey;
    };
    // On the sheet, x is 100 + (0 + 5) / 0.2 = 125 and y is 50 + (0 + 2) / 0.2 = 60. The third row
    // goes the same way back, and the last stays within one viewport and changes nothing.
    const Case cases[] = {
        {0, 0, 1, 0, 125.0, 60.0},    // model origin of the detail on the sheet
        {-5, -2, 1, 0, 100.0, 50.0},  // the window's lower-left corner
        {125, 60, 0, 1, 0.0, 0.0},
        {3, 4, 0, 0, 3.0, 4.0},
    };
    for (const Case& c : cases) {
        // NAN fails any nearness check, so an output that was never written cannot pass.
        double x = NAN, y = NAN;
        ASSERT_TRUE(dbViewToView(d, c.x, c.y, c.from, c.to, &x, &y));
        EXPECT_NEAR(x, c.ex, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.ey, 1e-9) << c.x << "," << c.y;
    }
    double x = 7, y = 7;
    // Viewport 5 does not exist. The call fails and leaves the outputs at 7.
    EXPECT_FALSE(dbViewToView(d, 1, 1, 1, 5, &x, &y));
    EXPECT_EQ(x, 7);

    // Fields written in place are what the library converts with, and what
    // it saves.
    dbViewport(d, 1)->sheet_x = 0.0;
    ASSERT_TRUE(dbViewToView(d, 0, 0, 1, 0, &x, &y));
    // With sheet_x at 0 only the offset 5 / 0.2 = 25 remains.
    EXPECT_NEAR(x, 25.0, 1e-9);

    // ... and what it stores; a record edited in place is read again.
    ViewportData stored{};
    dbStackUndo(d, 3, kUndoChanged);  // the library brings record and copy together here
    ASSERT_TRUE(recordRead(dbGetSrec(d, 3, RecordType::VIEWPORT_DATA, 0, 1), &stored));
    EXPECT_DOUBLE_EQ(stored.sheet_x, 0.0);
    stored.sheet_y = 70.0;
    recordWrite(stored, dbGetSrecData(d, 3, RecordType::VIEWPORT_DATA, 0, 1));
    EXPECT_DOUBLE_EQ(dbViewport(d, 1)->sheet_y, 70.0);

    // A replaced record is taken over by dbUpdateViewport.
    ViewportData copy = *dbViewport(d, 1);
    copy.sheet_x = 10.0;
    dbDeleteSrec(d, 3, RecordType::VIEWPORT_DATA, 0, 1);
    dbAddSrec(d, 3, RecordType::VIEWPORT_DATA, 0, sizeof copy, &copy);
    EXPECT_TRUE(dbUpdateViewport(d, 1));
    EXPECT_DOUBLE_EQ(dbViewport(d, 1)->sheet_x, 10.0);
    // A record too short to hold a viewport is not taken for one.
    dbModifySrec(d, 3, RecordType::VIEWPORT_DATA, 0, 1, &copy, 50);
    EXPECT_EQ(dbViewport(d, 1), nullptr);
}

TEST(Viewports, UnitsAndAngles) {
    // Millimetres per unit, indexed by the unit code; codes outside 0 to 6 count as 1. The detail
    // viewport's code 1 gives 10.
    const double mm[] = {1, 10, 1000, 1e6, 25.4, 304.8, 1609344};
    for (int u = 0; u < 7; ++u) EXPECT_DOUBLE_EQ(dbUnits(u), mm[u]);
    EXPECT_DOUBLE_EQ(dbUnits(-1), 1.0);
    EXPECT_DOUBLE_EQ(dbUnits(7), 1.0);
    // Angles lie from 0 up to but not including a full turn, so straight down is three quarters of
    // a turn and not minus one quarter.
    EXPECT_DOUBLE_EQ(dbAtan2(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(dbAtan2(1, 0), M_PI / 2);
    EXPECT_DOUBLE_EQ(dbAtan2(-1, 0), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(dbAtan2(-0.0, -1), M_PI);
    // Adding a full turn to so small a negative angle rounds to exactly 2 * M_PI, which is already
    // outside the range.
    double small = dbAtan2(-1e-300, 1);
    EXPECT_GE(small, 0.0);
    EXPECT_LT(small, 2 * M_PI);
}

// Counters at namespace level can be reached by the plain function and by the lambda without
// captures.
int g_built = 0;
int g_released = 0;
// The element is set even when the result reports failure, so an even entity still has something
// to release.
int buildElement(DrawingContext*, int e, EntityHeader* h, int) {
    ++g_built;
    h->element = e;
    return e % 2;  // odd entities succeed
}

TEST(Regeneration, RegisteredPerTypeAndReleasedOnDelete) {
    Context d;
    // The counters outlive a test, so they start from zero here.
    g_built = g_released = 0;
    dbSetRegenerator(EntityType::LINE, buildElement);
    dbSetElementRelease([](DrawingContext*, GfxElement) { ++g_released; });
    int odd = addLine(d, 0, 0, 1, 1);   // 1025
    int even = addLine(d, 0, 0, 1, 2);  // 1026
    int text = dbNewEntity(d);
    dbSetType(d, text, EntityType::TEXT);
    EXPECT_TRUE(dbRegen(d, odd));
    EXPECT_FALSE(dbRegen(d, even));
    EXPECT_TRUE(dbRegen(d, text));  // nothing registered: success, no element
    EXPECT_EQ(dbEntityHeader(d, text)->element, 0);
    EXPECT_FALSE(dbRegen(d, 30000));
    EXPECT_FALSE(dbRegenPart(d, nullptr));
    // The two dbRegen calls on lines make 2, and dbRegenPart builds both lines again for 4. It
    // returns false because the even line fails. The text and the missing entity never reach
    // buildElement.
    EXPECT_EQ(g_built, 4);
    dbDeleteEntity(d, odd);
    // Just one release, so building an element again over the old one released nothing.
    EXPECT_EQ(g_released, 1);
    dbDeleteDatabase(d);
    // The second release is that of the even line, whose element stayed although its build failed.
    EXPECT_EQ(g_released, 2);
    // The registrations take no drawing and so outlast this one. They are cleared so that later
    // tests do not run these callbacks.
    dbSetRegenerator(EntityType::LINE, nullptr);
    dbSetElementRelease(nullptr);
}

TEST(DataFolder, FollowsTheEnvironment) {
    const char* env = std::getenv("QUARN_DATA");
    // Copied at once, because setenv may make the pointer from getenv invalid.
    std::string saved = env ? env : "";
    auto dir = freshFolder("data");
    setenv("QUARN_DATA", dir.c_str(), 1);
    ASSERT_NE(get_kddata(), nullptr);
    EXPECT_EQ(std::string(get_kddata()), dir.string());
    // A setting that names a missing folder is reported as missing, as the
    // rest of the program sees it, not passed over for the installed one.
    setenv("QUARN_DATA", (dir / "gone").c_str(), 1);
    EXPECT_EQ(get_kddata(), nullptr);
    EXPECT_EQ(get_gfxdata(), nullptr);
    // Unset and empty are different states, so a variable that was not there is removed instead of
    // being set to an empty string.
    if (env) setenv("QUARN_DATA", saved.c_str(), 1);
    else unsetenv("QUARN_DATA");
    std::filesystem::remove_all(dir);
}

}  // namespace
