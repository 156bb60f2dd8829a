// The simulator-data commands through the real command loop, and the byte
// form of the animation records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "network/network.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumwin/lumwin.h"

namespace {

// The tests type simulator-data commands into the command loop and then look at the records left
// in the drawing database and at the console text. Entities are made directly and named in the
// command lines by the text from id, while mmi reads parameters back in stored order, so the
// expectations check order as well as content. The animation record test uses neither the fixture
// nor the commands: it builds records in a database of its own, compares their bytes after a
// second write, and feeds damaged copies to the decoder.
class SimData : public CommandTest {
protected:
    void register_commands() override { network_register_simdata(); }
    static int make_line(double y) {
        const Point2 p[2] = {{0, y}, {10, y}};
        return new_line_entity(p, -1, nullptr, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    }
    // Records are numbered from 1 and the loop ends at the first number that gives null, so an
    // entity without parameters yields an empty list. The stored length is passed on as a bound
    // for finding the end of the text.
    static std::vector<std::string> mmi(int e) {
        std::vector<std::string> out;
        for (int n = 1;; ++n) {
            int length = 0;
            const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &length);
            if (!d) break;
            out.emplace_back(reinterpret_cast<const char*>(d), TextString::length(d, length));
        }
        return out;
    }
    // The length is one more than the text because the closing zero byte is stored with it.
    static void add_mmi(int e, const std::string& t) {
        dbAddSrec(drawing_context, e, RecordType::RAVONA_MMI_PARAMETER, 0, int(t.size() + 1), t.c_str());
    }
    // The trailing blank lets several of these be joined in one command line, as the copy tests
    // do.
    static std::string id(int e) { return "ID " + std::to_string(e) + " "; }
};

TEST_F(SimData, AddingReplacesOnlyTheParameterOfThatName) {
    const int e = make_line(0);
    add_mmi(e, "TAGNAME=old");
    add_mmi(e, "TAG=first");
    // The typed name "tag" is stored as TAG, and the match covers the whole name: TAG=first is
    // replaced while TAGNAME=old, which merely starts the same, stays.
    run("Add Mmi Name tag Value FIC101 : " + id(e) + "\n");
    EXPECT_EQ(mmi(e), (std::vector<std::string>{"TAGNAME=old", "TAG=FIC101"})) << console_text();
    // With the Drawing option no entity is picked and the parameter lands on the drawing entity.
    // The name is put in capitals, the value keeps its case.
    run("Add Mmi Name unit Value kg Drawing :\n");
    EXPECT_EQ(mmi(kDrawingEntity), (std::vector<std::string>{"UNIT=kg"}));
}

TEST_F(SimData, DeletingTakesWholeNamesCaseAsideOrAStem) {
    const int a = make_line(0), b = make_line(5);
    for (int e : {a, b})
        for (const char* t : {"TAG=1", "TAGNAME=2", "tag=3", "RANGE=4"}) add_mmi(e, t);
    // "Tag" matches TAG=1 and tag=3, which gives the count of 2 checked below; TAGNAME=2 is a
    // different name.
    run("Delete Mmi Names Tag : " + id(a) + "\n");
    EXPECT_EQ(mmi(a), (std::vector<std::string>{"TAGNAME=2", "RANGE=4"}));
    EXPECT_NE(console_text().find("2 MMI parameters deleted."), std::string::npos) << console_text();
    // The star makes TAG a stem, so TAGNAME=2 goes as well and only RANGE=4 is left.
    run("Delete Mmi Names TAG* : " + id(b) + "\n");
    EXPECT_EQ(mmi(b), (std::vector<std::string>{"RANGE=4"}));
    run("Delete Mmi All : " + id(b) + "\n");
    EXPECT_TRUE(mmi(b).empty());
}

TEST_F(SimData, CopyingMmiReplacesTheFirstOfEachName) {
    const int from = make_line(0), to = make_line(5);
    add_mmi(from, "TAG=new");
    add_mmi(from, "NOVALUE");
    add_mmi(to, "TAG=a");
    add_mmi(to, "X=1");
    add_mmi(to, "TAG=b");
    // The first entity is the source. TAG=new removes TAG=a, the first of that name, and is added
    // at the end, so the later TAG=b survives. NOVALUE has no equals sign and is not copied.
    run("Copy Mmi : " + id(from) + id(to) + "\n");
    EXPECT_EQ(mmi(to), (std::vector<std::string>{"X=1", "TAG=b", "TAG=new"})) << console_text();
}

TEST_F(SimData, BlockParametersNeedTheSameModuleAndNeverCopyOntoTheSource) {
    const unsigned char block[] = {1, 2, 3};
    const int p1 = new_point_entity(EntityType::CPOINT, {0, 0}, 0, kActiveLayer, kActiveDepth, kActiveViewport, 1);
    const int p2 = new_point_entity(EntityType::CPOINT, {5, 5}, 0, kActiveLayer, kActiveDepth, kActiveViewport, 1);
    const int p3 = new_point_entity(EntityType::CPOINT, {9, 9}, 0, kActiveLayer, kActiveDepth, kActiveViewport, 1);
    dbAddAttr(drawing_context, p1, "Module", 1, "PID");
    dbAddAttr(drawing_context, p2, "Module", 1, "PID");
    // Module names are compared with case: "pid" is another module than "PID", so p3 must get no
    // block.
    dbAddAttr(drawing_context, p3, "Module", 1, "pid");
    dbAddSrec(drawing_context, p1, RecordType::RAVONA_BLOCK_PARAMETERS, 0, 3, block);
    run("Copy Block : " + id(p1) + id(p2) + id(p3) + "\n");
    // Record 1 is the block stored above; a record 2 would mean that the source had received a
    // copy of itself.
    EXPECT_EQ(dbGetSrec(drawing_context, p1, RecordType::RAVONA_BLOCK_PARAMETERS, 0, 2), nullptr)
        << "the source is not doubled";
    EXPECT_NE(dbGetSrec(drawing_context, p2, RecordType::RAVONA_BLOCK_PARAMETERS, 0, 1), nullptr) << console_text();
    EXPECT_EQ(dbGetSrec(drawing_context, p3, RecordType::RAVONA_BLOCK_PARAMETERS, 0, 1), nullptr);
    EXPECT_NE(console_text().find("belongs to another module"), std::string::npos) << console_text();
}

// Names of one file count alike: either slash, case aside; another name
// does not.
TEST_F(SimData, FindBlockCountsTheInstancesOfOneFile) {
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    const Point2 at{0, 0};
    for (const char* n : {"lib/fic", "lib\\fic", "lib/FIC", "lib/fic2"})
        new_symbol_entity(&at, 0, 1, &p, n, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    run("Find Block Name lib/fic :\n");
    EXPECT_NE(console_text().find("3 instances found."), std::string::npos) << console_text();
    // A name without instances still reports a count, instead of ending silently.
    run("Find Block Name lib/none :\n");
    EXPECT_NE(console_text().find("0 instances found."), std::string::npos) << console_text();
}

TEST(AnimationRecords, WrittenAndReadBackAlikeAndDamagedOnesRefused) {
    DrawingContext d{};
    ASSERT_TRUE(dbInitDB(&d));
    const int e = dbNewEntity(&d);
    dbSetType(&d, e, EntityType::SYMBOL);
    // Asking for ANI_RECTANGLE gives a structure with a rectangle to fill even though this new
    // entity has nothing stored. ANI_STORED, used further down, returns null in that case.
    AniData* a = rvReadAniData(&d, e, ANI_RECTANGLE);
    ASSERT_NE(a, nullptr);
    a->rectangle->expression = rvCopyText("LIC101.PV");
    a->rectangle->corners1[2] = 12.5;
    a->rectangle->has_third = 1;
    a->state = new AniState{3, 1};
    // The count has to agree with the length of the array allocated next, as the array itself does
    // not carry its size.
    a->row_count = 2;
    a->rows = new AniItem[2]();
    a->rows[0].condition = rvCopyText("> 50");
    a->rows[1].shown = rvCopyText("HIGH");
    a->rows[1].colour2 = -1001;
    a->variable = new AniVariable();
    a->variable->format = rvCopyText("%5.1f");
    a->trend = new AniTrendLink();
    a->trend->dataset = rvCopyText("D4");
    ASSERT_TRUE(rvWriteAniData(&d, e, a));
    rvFreeAniData(a);
    TrendBase base;
    base.name = rvCopyText("T1");
    base.box[3] = 40;
    ASSERT_TRUE(rvWriteTrendBase(&d, e, &base));
    // The TrendBase is on the stack, so only its copied name is released here, not the structure.
    std::free(base.name);

    // Read back, written again: the bytes are the same.
    auto bytes = [&](int type) {
        int length = 0;
        const unsigned char* p = dbGetSrecData(&d, e, type, 0, 1, &length);
        // A missing record leaves p null; the length then counts as 0 and the result is an empty
        // vector.
        return std::vector<unsigned char>(p, p + (p ? length : 0));
    };
    std::vector<std::vector<unsigned char>> first;
    // Types 202 to 207 are kept at index type minus 202, so record 205 is at index 3.
    for (int t = 202; t <= 207; ++t) first.push_back(bytes(t));
    AniData* back = rvReadAniData(&d, e, ANI_STORED);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->rectangle->expression, "LIC101.PV");
    EXPECT_EQ(back->rectangle->corners1[2], 12.5);
    EXPECT_EQ(back->row_count, 2);
    EXPECT_STREQ(back->rows[1].shown, "HIGH");
    EXPECT_EQ(back->rows[1].colour2, -1001);
    EXPECT_STREQ(back->variable->format, "%5.1f");
    EXPECT_STREQ(back->trend->dataset, "D4");
    ASSERT_TRUE(rvWriteAniData(&d, e, back));
    rvFreeAniData(back);
    TrendBase* tb = rvReadTrendBase(&d, e);
    ASSERT_NE(tb, nullptr);
    EXPECT_STREQ(tb->name, "T1");
    // The test did not set a span, so 60 is a default and not a value given above.
    EXPECT_EQ(tb->span, 60.0);
    rvFreeTrendBase(tb);
    for (int t = 202; t <= 207; ++t) EXPECT_EQ(bytes(t), first[size_t(t - 202)]) << "record " << t;

    // Damaged: cut short, a length running past the end, a wrong version.
    for (int t = 202; t <= 207; ++t) {
        std::vector<unsigned char> b = first[size_t(t - 202)];
        AniData into;
        TrendBase tb2;
        EXPECT_TRUE(rvDecodeRecord(t, b.data(), int(b.size()), &into, &tb2)) << t;
        // One byte less must already be refused: a decoder that read past the end would miss this.
        EXPECT_FALSE(rvDecodeRecord(t, b.data(), int(b.size()) - 1, &into, &tb2)) << t;
        // A surplus byte is refused too, so a record has to be used up exactly.
        b.push_back(0);
        EXPECT_FALSE(rvDecodeRecord(t, b.data(), int(b.size()), &into, &tb2)) << t << " trailing byte";
        // The extra byte is taken off again so that the next check differs from the good record in
        // the version byte alone.
        b.pop_back();
        b[0] = 2;
        EXPECT_FALSE(rvDecodeRecord(t, b.data(), int(b.size()), &into, &tb2)) << t << " version";
        // rvFreeAniData is given a heap object, and into is on the stack. The heap copy takes over
        // its pointers, so into must not be used afterwards.
        rvFreeAniData(new AniData(into));
        // The texts of the stack TrendBase are freed singly; free accepts null for those the
        // record did not fill.
        std::free(tb2.name);
        std::free(tb2.low);
        std::free(tb2.high);
    }
    // A text holding a zero byte cannot be written back as read: refused.
    const unsigned char zero_text[] = {1, 5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AniData into;
    EXPECT_FALSE(rvDecodeRecord(205, zero_text, sizeof zero_text, &into, nullptr));
    dbReleaseDatabase(&d);
}

TEST_F(SimData, RemovingAnimationAndASkippedRectanglePick) {
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    p.flags = kSymbolTwoCorners;
    const Point2 at[2] = {{100, 100}, {120, 140}};
    const int s = new_symbol_entity(at, 0, 2, &p, "lib/tank", kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    AniData* a = rvReadAniData(drawing_context, s, ANI_RECTANGLE);
    // The value 7 marks the stored rectangle, so corners computed afresh by the command would show
    // up as a difference.
    a->rectangle->corners1[0] = 7;
    rvWriteAniData(drawing_context, s, a);
    rvFreeAniData(a);
    // Both corner picks skipped with ':': the stored corners stay.
    gfxSetTestMode(1);
    run("Configure Animation Rectangle : " + id(s) + ": : \n");
    AniData* b = rvReadAniData(drawing_context, s, ANI_STORED);
    ASSERT_NE(b, nullptr) << console_text();
    EXPECT_EQ(b->rectangle->corners1[0], 7) << console_text();
    rvFreeAniData(b);
    // Removal has to take this attribute along with the animation records; both are checked below.
    dbAddAttr(drawing_context, s, "AnimGraphic", 0, nullptr);
    run("Configure Animation Remove : " + id(s) + "\n");
    EXPECT_EQ(rvReadAniData(drawing_context, s, ANI_STORED), nullptr);
    EXPECT_EQ(dbHasAttr(drawing_context, s, "AnimGraphic"), nullptr);
}

}  // namespace
