// The link and check commands through the real command loop: linkent,
// unlink, connent, verfam and verdb, the family walk, and the database
// check on drawings damaged on purpose through the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "objects/attributes.h"
#include "objects/objects.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"

namespace {

// The tests build entities straight in drawing_context, feed command text to run(), then read the
// member lists back from the database, so each command is judged by what it stored as well as by
// what it printed. db_problems() returning an empty string is the sign that the links of both
// sides agree.
class LinkCommands : public CommandTest {
protected:
    void register_commands() override { objects_register_attributes(); }

    // Draws a horizontal line from x = 100 to x = 300 and returns its entity number. The tests
    // pass a different y for each line, so no two of them coincide.
    static int line(double y) {
        const Point2 p[2] = {{100, y}, {300, y}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // Reads only the first record of this type and kind; MemberList turns the byte length into a
    // number of entries. length starts at 0 because the tests rely on a missing record giving an
    // empty vector.
    static std::vector<int16_t> list(int e, int type, int kind) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, type, kind, 1, &length);
        std::vector<int16_t> out;
        for (int i = 0; i < MemberList::count(length); ++i) out.push_back(MemberList::entry(data, length, i));
        return out;
    }
    // Counts link entries over the child (13), equal (14) and parent (15) lists. Unlike list() it
    // is not tied to one kind: it passes 0 there and steps the record index k from 1 until no
    // record comes back.
    static int links(int e) {
        int n = 0;
        for (int type : {13, 14, 15})
            for (int k = 1; Srec* r = dbGetSrec(drawing_context, e, type, 0, k); ++k) n += MemberList::count(r->length);
        return n;
    }
    static std::string console() { return console_text(); }
    // Goes on one character after each hit, not after its end, so overlapping hits count too: "aa"
    // occurs twice in "aaa".
    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(LinkCommands, LinkentMakesOneEqualGroupAndUnlinkRemovesIt) {
    const int a = line(100), b = line(200), c = line(300);
    run("Link Entity : ID " + std::to_string(a) + " ID " + std::to_string(b) + " ID " + std::to_string(c) + " \n");
    // Each member of an equal group lists the others but not itself: a holds b and c, c holds a
    // and b.
    EXPECT_EQ(list(a, 14, kLinkUserGroup), (std::vector<int16_t>{int16_t(b), int16_t(c)}));
    EXPECT_EQ(list(c, 14, kLinkUserGroup), (std::vector<int16_t>{int16_t(a), int16_t(b)}));
    EXPECT_EQ(db_problems(), "");
    run("Unlink Entity : ID " + std::to_string(b) + " \n");
    EXPECT_EQ(links(b), 0);
    EXPECT_EQ(list(a, 14, kLinkUserGroup), (std::vector<int16_t>{int16_t(c)}));
    EXPECT_EQ(db_problems(), "");
    // With b gone, the group is just a and c. Taking a out must clear c's list as well, since c
    // has no partner left; hence the sum over all three is 0.
    run("Unlink Entity : ID " + std::to_string(a) + " \n");
    EXPECT_EQ(links(a) + links(b) + links(c), 0);
    EXPECT_EQ(db_problems(), "");
}

TEST_F(LinkCommands, LinkentParentsThenChildren) {
    const int p = line(100), c1 = line(200), c2 = line(300);
    // The IDs before the second colon become parents, those after it children. The parent then
    // stores a child list (13) and each child a parent list (15).
    run("Link Entity Parents : ID " + std::to_string(p) + " : ID " + std::to_string(c1) + " ID " + std::to_string(c2) +
        " \n");
    EXPECT_EQ(list(p, 13, kLinkUserGroup), (std::vector<int16_t>{int16_t(c1), int16_t(c2)}));
    EXPECT_EQ(list(c2, 15, kLinkUserGroup), (std::vector<int16_t>{int16_t(p)}));
    EXPECT_EQ(db_problems(), "");
    // The family of the parent holds all three; the parents' list of a child one entry.
    run("Verify Family : ID " + std::to_string(p) + " \n");
    EXPECT_NE(console().find("The family holds 3 entities."), std::string::npos) << console();
    run("Verify Family Lists 0 : ID " + std::to_string(c1) + " \n");
    // The two are c1 itself and its one parent p. The sibling c2 is not reached through p,
    // otherwise the count would be 3.
    EXPECT_NE(console().find("The family holds 2 entities."), std::string::npos) << console();
    // Removing only the child links of the parent leaves no link at all.
    run("Unlink Entity Which 2 : ID " + std::to_string(p) + " \n");
    EXPECT_EQ(links(p) + links(c1) + links(c2), 0);
    EXPECT_EQ(db_problems(), "");
}

TEST_F(LinkCommands, UnlinkFamilyFollowsChildrenAndEquals) {
    // p has the child c, c is equal to e, and p is also equal to other under a different kind. The
    // family walk from p therefore has a step down and a step sideways to take.
    const int p = line(100), c = line(200), e = line(300), other = line(400);
    const int16_t child = int16_t(c), pair[2] = {int16_t(c), int16_t(e)}, keep[2] = {int16_t(p), int16_t(other)};
    ASSERT_TRUE(dbConnect(drawing_context, p, &child, 1, 13, kLinkUserGroup));
    // For an equal group the owner argument is 0: the listed entities are linked with one another.
    // For the child list above it is the parent p.
    ASSERT_TRUE(dbConnect(drawing_context, 0, pair, 2, 14, kLinkUserGroup));
    ASSERT_TRUE(dbConnect(drawing_context, 0, keep, 2, 14, kLinkSymbolParts));  // another kind stays
    run("Unlink Entity Family : ID " + std::to_string(p) + " \n");
    EXPECT_TRUE(list(p, 13, kLinkUserGroup).empty());
    EXPECT_TRUE(list(c, 14, kLinkUserGroup).empty());
    // Only the user group links are cut along the family; p's symbol parts link to other has to
    // survive.
    EXPECT_EQ(list(p, 14, kLinkSymbolParts), (std::vector<int16_t>{int16_t(other)}));
    EXPECT_EQ(db_problems(), "");
}

TEST_F(LinkCommands, LinkentRefusesOneEntity) {
    const int a = line(100);
    run("Link Entity : ID " + std::to_string(a) + " \n");
    // A group needs at least two members, so the command must leave the single entity without any
    // list, not with an empty one.
    EXPECT_EQ(links(a), 0);
}

// One text is carried through a chain of targets: first a terminal, then a text node, and at last
// the node itself goes under the terminal. The steps build on each other, so their order matters:
// the terminal must have a text for the refusal, and lose it before the node takes its place.
TEST_F(LinkCommands, ConnentTextToTerminalAndNode) {
    const int text = new_text_entity("P-101", 50, 50, 0, default_text_font(), nullptr, -1, -200, 0, 1, -1, 1);
    const int terminal = new_point_entity(EntityType::TERMINAL, Point2{400, 400}, 0, -1, -200, -1, 1);
    ASSERT_GT(text, 0);
    ASSERT_GT(terminal, 0);
    // The first selection ends at the line break and the ID after it is the target. The target
    // becomes the parent, so the text appears in its child list (13) and the target in the text's
    // parent list (15).
    run("Connect Entity : ID " + std::to_string(text) + " \n ID " + std::to_string(terminal) + " \n");
    EXPECT_EQ(list(terminal, 13, kLinkLabelText), (std::vector<int16_t>{int16_t(text)}));
    EXPECT_EQ(list(text, 15, kLinkLabelText), (std::vector<int16_t>{int16_t(terminal)}));
    EXPECT_EQ(db_problems(), "");

    // A second text for the same terminal is refused; the first stays.
    const int second = new_text_entity("P-102", 60, 60, 0, default_text_font(), nullptr, -1, -200, 0, 1, -1, 1);
    run("Connect Entity : ID " + std::to_string(second) + " \n ID " + std::to_string(terminal) + " \n");
    EXPECT_NE(console().find("The target already has a text."), std::string::npos);
    EXPECT_EQ(list(terminal, 13, kLinkLabelText), (std::vector<int16_t>{int16_t(text)}));

    // Onto a text node: the text moves to the node's point, and its earlier
    // parent lets it go.
    const int node = new_point_entity(EntityType::TNODE, Point2{700, 500}, 0, -1, -200, -1, 1);
    TextParameters tp{};
    // The node gets its own text height so that the check further down can tell whether the text
    // took over the node's parameters. 7.5 is exact in a float, so comparing with == is sound
    // there.
    tp.height = 7.5f;
    ASSERT_TRUE(dbAddSrec(drawing_context, node, RecordType::TEXT_PARAMETERS, 0, sizeof tp, &tp));
    run("Connect Entity : ID " + std::to_string(text) + " \n ID " + std::to_string(node) + " \n");
    EXPECT_EQ(list(node, 13, kLinkLabelText), (std::vector<int16_t>{int16_t(text)}));
    EXPECT_TRUE(list(terminal, 13, kLinkLabelText).empty());
    const auto at = points(text);
    // Must stop the test on failure, because at[0] is read next.
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].x, 700);
    EXPECT_EQ(at[0].y, 500);
    TextParameters got{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, text, RecordType::TEXT_PARAMETERS, 0, 1), &got));
    EXPECT_EQ(got.height, 7.5f);
    EXPECT_EQ(db_problems(), "");

    // Node under a terminal: kind 4; mixed member types are refused.
    run("Connect Entity : ID " + std::to_string(node) + " \n ID " + std::to_string(terminal) + " \n");
    EXPECT_EQ(list(terminal, 13, kLinkTextNode), (std::vector<int16_t>{int16_t(node)}));
    // Here both IDs stand in the first selection, with no line break between them, so a node and a
    // text are offered together as members and no target is reached.
    run("Connect Entity : ID " + std::to_string(node) + " ID " + std::to_string(second) + " \n");
    EXPECT_NE(console().find("must all be of one type"), std::string::npos);
    EXPECT_EQ(db_problems(), "");
}

TEST_F(LinkCommands, VerdbOnAConsistentDrawingFindsNothing) {
    const int a = line(100), b = line(200);
    const int16_t ids[2] = {int16_t(a), int16_t(b)};
    ASSERT_TRUE(dbConnect(drawing_context, 0, ids, 2, 14, kLinkUserGroup));
    const int32_t v = 5;
    // Gives the attribute side of the check something to look at as well; the link above covers
    // the member lists.
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "COUNT", 1, &v));
    run("Verify Database Repair : \n");
    // One run prints this line three times, so the test counts the lines instead of looking for
    // one. A problem in a single part would leave only two.
    EXPECT_EQ(occurrences(console(), "0 problems found."), 3) << console();
    EXPECT_EQ(occurrences(console(), "0 problems repaired."), 3) << console();
}

// Damage made through the database on purpose, one kind per row: verdb
// reports it, verdb with repair mends it, and the check is clean after.
struct Damage {
    // Names the row in failure messages; the test logic does not use it.
    const char* what;
    // Gets two fresh lines and must leave exactly one problem behind, since the test expects a
    // count of 1 from the check and again from the repair.
    void (*make)(int a, int b);
    // A part of the line verdb prints for this damage, without entity numbers, so that it holds
    // whichever numbers a and b get.
    const char* report;
};

// Writes the record directly instead of calling dbConnect, which would also fill in b's parent
// list. The length 2 is one 16-bit member.
void one_sided_child(int a, int b) {
    const int16_t v = int16_t(b);
    dbAddSrec(drawing_context, a, RecordType::CHILD_LIST, kLinkUserGroup, 2, &v);
}
void dead_partner(int a, int b) {
    const int16_t ids[2] = {int16_t(a), int16_t(b)};
    dbConnect(drawing_context, 0, ids, 2, 14, kLinkUserGroup);
    // Cut b's side and remove b behind the library's back: a keeps naming it.
    dbDeleteSrec(drawing_context, b, RecordType::EQUAL_LIST, kLinkUserGroup, 1);
    dbDeleteSrec(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup, 1);
    // b goes only after both lists are cut, and its number is written into a only after that.
    // Written earlier, the entry could be cleaned up along with b.
    dbDeleteEntity(drawing_context, b);
    const int16_t gone = int16_t(b);
    dbAddSrec(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup, 2, &gone);
}
// The mirror of one_sided_child, under another kind, so the check is not exercised on user groups
// alone.
void one_sided_parent(int a, int b) {
    const int16_t v = int16_t(b);
    dbAddSrec(drawing_context, a, RecordType::PARENT_LIST, kLinkSymbolParts, 2, &v);
}
void empty_record(int a, int) { dbAddSrec(drawing_context, a, 77, 3, 0, nullptr); }
// The value is added the regular way, which also enters a in the definition's member list; then
// only that entry is taken out, while the value stays on a.
void value_without_member(int a, int) {
    const int32_t v = 1;
    dbAddAttr(drawing_context, a, "COUNT", 1, &v);
    dbRemoveAttrMember(drawing_context, dbFindAttrIndex(drawing_context, "COUNT"), a);
}
// The reverse of value_without_member: COUNT lists both a and b, but only a carries a value.
void stale_member(int a, int b) {
    const int32_t v = 1;
    dbAddAttr(drawing_context, a, "COUNT", 1, &v);
    dbAddAttrMember(drawing_context, dbFindAttrIndex(drawing_context, "COUNT"), b);
}
// Goes round dbAddAttr, which would tie the value to a real definition.
void value_of_no_definition(int a, int) {
    const unsigned char body[6] = {0x10, 0x04, 0, 0, 1, 0};  // names entity 1040
    dbAddSrec(drawing_context, a, RecordType::ATTRIBUTE_VALUE, kAttrInteger, sizeof body, body);
}

TEST_F(LinkCommands, VerdbFindsAndRepairsDamage) {
    const Damage rows[] = {
        {"one-sided child", one_sided_child, "lists the child"},
        {"entry naming a deleted entity", dead_partner, "lists the equal"},
        {"one-sided parent", one_sided_parent, "lists the parent"},
        {"empty record", empty_record, "Empty record: type 77, sub id 3."},
        {"value its definition does not list", value_without_member, "whose definition does not list it"},
        {"member without a value", stale_member, "which holds no value of it"},
        {"value of no definition", value_of_no_definition, "which is no attribute definition"},
    };
    for (const Damage& row : rows) {
        // Each row starts from an empty database; leftovers of the row before would break the
        // exact counts of 1.
        dbDeleteDatabase(drawing_context);
        ASSERT_TRUE(dbInitDB(drawing_context));
        const int a = line(100), b = line(200);
        row.make(a, b);
        // Makes sure the damage is really there before verdb runs, as seen by a check other than
        // the command under test.
        ASSERT_NE(db_problems(), "") << row.what;
        // The console text keeps growing over the runs, so without this a report from an earlier
        // row could satisfy the search.
        console_text().clear();
        run("Verify Database : \n");
        EXPECT_NE(console().find(row.report), std::string::npos) << row.what << "\n" << console();
        // The leading line break pins the whole number; without it "11 problems found." would
        // match too.
        EXPECT_NE(console().find("\n1 problems found."), std::string::npos) << row.what << "\n" << console();
        EXPECT_NE(db_problems(), "") << row.what << ": the check alone changed the drawing";
        run("Verify Database Repair : \n");
        EXPECT_NE(console().find("1 problems repaired."), std::string::npos) << row.what << "\n" << console();
        EXPECT_EQ(db_problems(), "") << row.what;
    }
}

TEST_F(LinkCommands, RepairMakesAOneSidedChildTwoSided) {
    const int a = line(100), b = line(200);
    one_sided_child(a, b);
    // Undo is started after the damage is made, so undoing the repair leads back to the damaged
    // drawing and not to the empty one.
    ASSERT_TRUE(dbInitUndo(drawing_context, "verdb"));
    run("Verify Database Repair : \n");
    // Repair completes the link by adding a to b's parent list; it does not drop a's entry.
    EXPECT_EQ(list(a, 13, kLinkUserGroup), (std::vector<int16_t>{int16_t(b)}));
    EXPECT_EQ(list(b, 15, kLinkUserGroup), (std::vector<int16_t>{int16_t(a)}));
    // The repair is one undo step that puts the damage back.
    EXPECT_GT(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(list(b, 15, kLinkUserGroup).empty());
}

TEST(Family, CollectsDownAndSidewaysEachOnce) {
    DrawingContext d{};
    ASSERT_TRUE(dbInitDB(&d));
    // collect_family takes no context argument, so the global has to point at this test's own
    // database.
    drawing_context = &d;
    int e[6];
    for (int& x : e) x = dbNewEntity(&d);
    const int16_t kids[2] = {int16_t(e[1]), int16_t(e[2])}, grandchild = int16_t(e[3]),
                  eq[2] = {int16_t(e[2]), int16_t(e[4])};
    ASSERT_TRUE(dbConnect(&d, e[0], kids, 2, 13, kLinkUserGroup));
    ASSERT_TRUE(dbConnect(&d, e[1], &grandchild, 1, 13, kLinkSymbolParts));
    ASSERT_TRUE(dbConnect(&d, 0, eq, 2, 14, kLinkUserGroup));
    const int16_t up = int16_t(e[0]);
    // e5 is made a parent of e0. The walk only goes to children and equals, so e5 must stay out of
    // the result.
    ASSERT_TRUE(dbConnect(&d, e[5], &up, 1, 13, kLinkUserGroup));  // a parent is not followed
    // The same start entity is given twice on purpose: the walk has to reduce the first level's
    // count from 2 to 1.
    int16_t start[2] = {int16_t(e[0]), int16_t(e[0])};
    FamilyLevel first{nullptr, start, 2};
    ASSERT_TRUE(collect_family(&first));
    EXPECT_EQ(first.count, 1);
    // Reached are e0, its children e1 and e2, e1's child e3 and e2's equal e4, which makes 5 of
    // the 6. The two link kinds are followed alike.
    EXPECT_EQ(family_size(&first), 5);
    int levels = 0;
    for (const FamilyLevel* l = &first; l; l = l->next) ++levels;
    EXPECT_EQ(levels, 3);
    // No flag may be left on any entity once the walk is over, including e5, which it did not
    // collect.
    for (int x : e) EXPECT_FALSE(dbFlagged(&d, x));
    // The first level lives on the stack with the caller's array, so only the levels chained
    // behind it are released and next is reset to null.
    free_family(&first);
    EXPECT_EQ(first.next, nullptr);
    gfxClearSys(1);
    // Cleared before the local database is released, so the global does not go on pointing at a
    // dead object.
    drawing_context = nullptr;
    dbReleaseDatabase(&d);
}

}  // namespace
