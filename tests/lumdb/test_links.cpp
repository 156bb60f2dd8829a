// Member lists and their inverses, families, attributes.
#include <cstdlib>
#include <cstring>
#include <set>

#include "fixture.h"

namespace {

std::vector<int> entries(DrawingContext* d, int e, int list, int kind) {
    std::vector<int> out;
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(d, e, list, kind, n);
        if (!r) break;
        for (int i = 0; i < MemberList::count(r->length); ++i) out.push_back(MemberList::entry(r->data, r->length, i));
    }
    return out;
}

std::vector<int> family(DrawingContext* d, int e, bool children_only = false) {
    int16_t* ids = nullptr;
    int n = children_only ? dbGenerateChild(d, e, &ids, 0) : dbGenerateFamily(d, e, &ids, 0);
    std::vector<int> out(ids, ids + n);
    std::free(ids);
    return out;
}

struct LinkTest : ::testing::Test {
    Context d;
    int a = 0, b = 0, c = 0, x = 0;
    void SetUp() override {
        a = addLine(d, 0, 0, 1, 0);
        b = addLine(d, 0, 0, 2, 0);
        c = addLine(d, 0, 0, 3, 0);
        x = addLine(d, 0, 0, 4, 0);
    }
    int16_t id(int e) const { return static_cast<int16_t>(e); }
};

TEST_F(LinkTest, ConnectWritesBothSidesOnce) {
    int16_t kids[2] = {id(b), id(c)};
    ASSERT_TRUE(dbConnect(d, a, kids, 2, RecordType::CHILD_LIST, kLinkSymbolParts));
    ASSERT_TRUE(dbConnect(d, a, kids, 2, RecordType::CHILD_LIST, kLinkSymbolParts));  // not doubled
    EXPECT_EQ(entries(d, a, 13, kLinkSymbolParts), (std::vector<int>{b, c}));
    EXPECT_EQ(entries(d, b, 15, kLinkSymbolParts), (std::vector<int>{a}));
    EXPECT_EQ(entries(d, c, 15, kLinkSymbolParts), (std::vector<int>{a}));

    // A parent list written from the child's side gives the same pair.
    int16_t parent = id(x);
    ASSERT_TRUE(dbConnect(d, a, &parent, 1, RecordType::PARENT_LIST, kLinkUserGroup));
    EXPECT_EQ(entries(d, x, 13, kLinkUserGroup), (std::vector<int>{a}));

    // A group without a parent: everybody lists everybody else.
    int16_t group[3] = {id(a), id(b), id(c)};
    ASSERT_TRUE(dbConnect(d, 0, group, 3, RecordType::EQUAL_LIST, kLinkUserGroup));
    EXPECT_EQ(entries(d, b, 14, kLinkUserGroup), (std::vector<int>{a, c}));
    EXPECT_EQ(missingInverse(d), "");
    EXPECT_EQ(dbFirstIndex(d, a, 13, 0), b);
    EXPECT_EQ(dbFirstIndex(d, a, 13, kLinkNetStart), 0);
    EXPECT_EQ(dbFirstIndex(d, b, 15, kLinkSymbolParts), a);
}

TEST_F(LinkTest, RefusedConnectionsChangeNothing) {
    std::string before = dumpDrawing(d);
    int16_t self = id(a), freeOne = 30000, some[2] = {id(b), id(a)};
    EXPECT_FALSE(dbConnect(d, a, &self, 1, RecordType::CHILD_LIST, 1));
    EXPECT_FALSE(dbConnect(d, a, &freeOne, 1, RecordType::CHILD_LIST, 1));
    EXPECT_FALSE(dbConnect(d, a, some, 2, RecordType::CHILD_LIST, 1));
    EXPECT_FALSE(dbConnect(d, 0, some, 2, RecordType::CHILD_LIST, 1));
    EXPECT_FALSE(dbConnect(d, a, some, 1, RecordType::TEXT_STRING, 1));
    EXPECT_FALSE(dbConnect(d, 30000, some, 1, RecordType::CHILD_LIST, 1));
    EXPECT_EQ(dumpDrawing(d), before);
}

TEST_F(LinkTest, UnlinkDisconnectAndDeleteKeepInversesConsistent) {
    int16_t kids[2] = {id(b), id(c)};
    dbConnect(d, a, kids, 2, RecordType::CHILD_LIST, kLinkSymbolParts);
    dbConnect(d, a, kids, 1, RecordType::CHILD_LIST, kLinkUserGroup);
    int16_t group[3] = {id(a), id(b), id(x)};
    dbConnect(d, 0, group, 3, RecordType::EQUAL_LIST, kLinkUserGroup);

    // Only the children of one kind go.
    dbUnlink(d, a, 1, kLinkUserGroup);
    EXPECT_EQ(entries(d, a, 13, kLinkUserGroup), (std::vector<int>{}));
    EXPECT_EQ(entries(d, b, 15, kLinkUserGroup), (std::vector<int>{}));
    EXPECT_EQ(entries(d, a, 13, kLinkSymbolParts), (std::vector<int>{b, c}));
    EXPECT_EQ(missingInverse(d), "");

    // Parent lists only.
    dbUnlink(d, c, 4, 0);
    EXPECT_EQ(entries(d, a, 13, kLinkSymbolParts), (std::vector<int>{b}));
    EXPECT_EQ(missingInverse(d), "");

    // Disconnect removes both sides; an empty list leaves no empty record.
    dbDisconnect(d, a, kids, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    EXPECT_EQ(dbGetSrec(d, a, 13, 0, 1), nullptr);
    EXPECT_EQ(dbGetSrec(d, b, 15, 0, 1), nullptr);

    // Deleting a group member takes it out of the others' lists.
    ASSERT_TRUE(dbDeleteEntity(d, b));
    EXPECT_EQ(entries(d, a, 14, kLinkUserGroup), (std::vector<int>{x}));
    EXPECT_EQ(entries(d, x, 14, kLinkUserGroup), (std::vector<int>{a}));
    EXPECT_EQ(missingInverse(d), "");

    // A one-sided entry naming a deleted entity can still be disconnected.
    int16_t gone = id(b);
    dbAddSrec(d, x, RecordType::CHILD_LIST, 1, 2, &gone);
    dbDisconnect(d, x, &gone, 1, RecordType::CHILD_LIST, 1);
    EXPECT_EQ(dbGetSrec(d, x, 13, 1, 1), nullptr);
}

// A group given with repeats, over members that already list some of the
// others: each member lists every other once, in the order given; taking
// the group apart again leaves no list behind.
TEST_F(LinkTest, GroupsAreJoinedAndTakenApartWhole) {
    int16_t pair[2] = {id(a), id(c)};
    dbConnect(d, 0, pair, 2, RecordType::EQUAL_LIST, kLinkUserGroup);
    int16_t group[6] = {id(a), id(b), 0, id(c), id(b), id(x)};
    ASSERT_TRUE(dbConnect(d, 0, group, 6, RecordType::EQUAL_LIST, kLinkUserGroup));
    EXPECT_EQ(entries(d, a, 14, kLinkUserGroup), (std::vector<int>{c, b, x}));
    EXPECT_EQ(entries(d, b, 14, kLinkUserGroup), (std::vector<int>{a, c, x}));
    EXPECT_EQ(entries(d, c, 14, kLinkUserGroup), (std::vector<int>{a, b, x}));
    EXPECT_EQ(entries(d, x, 14, kLinkUserGroup), (std::vector<int>{a, b, c}));
    EXPECT_EQ(missingInverse(d), "");
    int16_t kids[3] = {id(b), id(b), id(c)};
    ASSERT_TRUE(dbConnect(d, x, kids, 3, RecordType::CHILD_LIST, kLinkSymbolParts));
    EXPECT_EQ(entries(d, x, 13, kLinkSymbolParts), (std::vector<int>{b, c}));
    EXPECT_EQ(entries(d, b, 15, kLinkSymbolParts), (std::vector<int>{x}));

    int16_t three[3] = {id(a), id(b), id(c)};
    ASSERT_TRUE(dbDisconnect(d, 0, three, 3, RecordType::EQUAL_LIST, kLinkUserGroup));
    EXPECT_EQ(entries(d, a, 14, kLinkUserGroup), (std::vector<int>{x}));
    EXPECT_EQ(entries(d, x, 14, kLinkUserGroup), (std::vector<int>{a, b, c}));
    ASSERT_TRUE(dbDisconnect(d, 0, group, 6, RecordType::EQUAL_LIST, kLinkUserGroup));
    for (int e : {a, b, c, x}) EXPECT_EQ(dbGetSrec(d, e, 14, kLinkUserGroup, 1), nullptr) << e;
    EXPECT_EQ(missingInverse(d), "");
}

// Deleting several entities at once leaves the drawing exactly as deleting
// them one by one does, for every link kind, and one undo step brings it
// all back.
TEST(DeleteEntities, AtOnceEqualsOneByOneAndUndoes) {
    dbSetUndoSize(100);
    Context one, all;
    const std::vector<int> made = buildRichDrawing(one);
    ASSERT_EQ(buildRichDrawing(all), made);
    ASSERT_EQ(dumpDrawing(one), dumpDrawing(all));
    const std::string before = dumpDrawing(all);
    // Every other entity made, a repeat, a free number and the drawing entity.
    std::vector<int16_t> doomed;
    for (size_t i = 0; i < made.size(); i += 2) doomed.push_back(static_cast<int16_t>(made[i]));
    ASSERT_GE(doomed.size(), 3u);
    doomed.push_back(doomed[1]);
    doomed.push_back(static_cast<int16_t>(dbLastEntity() + 100));
    doomed.push_back(static_cast<int16_t>(kDrawingEntity));

    dbInitUndo(all, "delete");
    for (int16_t e : doomed) dbDeleteEntity(one, e);
    EXPECT_EQ(dbDeleteEntities(all, doomed.data(), static_cast<int>(doomed.size())), int(doomed.size()) - 3);
    EXPECT_EQ(dumpDrawing(all), dumpDrawing(one));
    EXPECT_EQ(missingInverse(all), "");
    ASSERT_GT(dbUndoLast(all), 0);
    EXPECT_EQ(dumpDrawing(all), before);
    EXPECT_EQ(dbDeleteEntities(all, nullptr, 3), 0);
}

TEST_F(LinkTest, FamiliesFollowChildAndEqualListsOnce) {
    int16_t kid = id(b), grandkids[2] = {id(c), id(x)};
    dbConnect(d, a, &kid, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    dbConnect(d, b, grandkids, 2, RecordType::CHILD_LIST, kLinkSymbolParts);
    int16_t loop[2] = {id(x), id(a)};
    dbConnect(d, 0, loop, 2, RecordType::EQUAL_LIST, kLinkUserGroup);  // back to the start

    EXPECT_EQ(family(d, a), (std::vector<int>{a, b, x, c}));
    EXPECT_EQ(family(d, a, true), (std::vector<int>{b, c, x}));
    // Parent lists are not followed: from c only c itself.
    EXPECT_EQ(family(d, c), (std::vector<int>{c}));
    EXPECT_EQ(family(d, c, true), (std::vector<int>{}));
    int16_t* none = reinterpret_cast<int16_t*>(1);
    EXPECT_EQ(dbGenerateFamily(d, 30000, &none, 0), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LinkTest, AttributeDefinitionsAndValues) {
    EXPECT_EQ(dbAttrType(d, "Tag"), -1);
    EXPECT_EQ(dbFindAttrIndex(d, "Tag"), 0);
    EXPECT_EQ(dbNewAttrEntity(d, "seventeen-chars-x"), 0);
    EXPECT_EQ(dbNewAttrEntity(d, ""), 0);

    int def = dbNewAttrEntity(d, "Tag");
    EXPECT_GE(def, kFirstAttrEntity);
    EXPECT_LE(def, kLastAttrEntity);
    EXPECT_EQ(dbEntityType(d, def), EntityType::ATTRIBUTE);
    EXPECT_EQ(dbNewAttrEntity(d, "Tag"), def);
    EXPECT_EQ(dbAttrType(d, "Tag"), 0);  // known once a value names it
    EXPECT_EQ(dbAttrType(d, "tag"), -1);
    // Without regard to case, with the drawing's own spelling; an exact
    // match wins over one in another case.
    EXPECT_EQ(dbFindAttrAnyCase(d, "TAG"), def);
    EXPECT_STREQ(dbAttrName(d, dbFindAttrAnyCase(d, "tAg")), "Tag");
    const int upper = dbNewAttrEntity(d, "TAG");
    EXPECT_EQ(dbFindAttrAnyCase(d, "TAG"), upper);
    EXPECT_EQ(dbFindAttrAnyCase(d, "Tags"), 0);
    EXPECT_EQ(dbAttrName(d, a), nullptr);  // not a definition
    dbDeleteEntity(d, upper);

    // A value written by hand, the way the constructors attach them.
    unsigned char body[11] = {static_cast<unsigned char>(def), static_cast<unsigned char>(def >> 8)};
    std::memcpy(body + 2, "FIC-101", 8);
    ASSERT_TRUE(dbAddAttrMember(d, def, a));
    ASSERT_TRUE(dbAddSrec(d, a, RecordType::ATTRIBUTE_VALUE, kAttrText, 10, body));
    EXPECT_EQ(dbAttrType(d, "Tag"), kAttrText);
    EXPECT_STREQ(dbHasTextAttr(d, a, "Tag"), "FIC-101");

    // dbAddAttr replaces the value and keeps one membership.
    ASSERT_TRUE(dbAddAttr(d, a, "Tag", 1, "LIC-7"));
    ASSERT_TRUE(dbAddAttr(d, b, "Tag", 1, "LIC-8"));
    EXPECT_STREQ(dbHasTextAttr(d, a, "Tag"), "LIC-7");
    EXPECT_EQ(dbGetSrec(d, a, RecordType::ATTRIBUTE_VALUE, 0, 2), nullptr);
    EXPECT_EQ(entries(d, def, 13, 0), (std::vector<int>{a, b}));

    // Value layouts by type.
    struct Layout {
        const char* name;
        int type;
        int count;
        std::vector<unsigned char> values;
        int length;
    };
    int32_t ints[3] = {1, -2, 300000};
    double reals[1] = {2.5};
    const Layout layouts[] = {
        {"Snap", kAttrFlag, 0, {}, 2},
        {"Rows", kAttrInteger, 3, std::vector<unsigned char>((unsigned char*)ints, (unsigned char*)ints + 12), 16},
        {"Gain", kAttrReal, 1, std::vector<unsigned char>((unsigned char*)reals, (unsigned char*)reals + 8), 16},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        int ldef = dbNewAttrEntity(d, l.name, l.type);
        ASSERT_TRUE(dbAddAttr(d, c, l.name, l.count, l.values.empty() ? nullptr : l.values.data()));
        Srec* r = dbHasAttr(d, c, l.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sub, l.type);
        ASSERT_EQ(r->length, l.length);
        int16_t named;
        std::memcpy(&named, r->data, 2);
        EXPECT_EQ(named, ldef);
        int offset = l.type == kAttrInteger ? 4 : 8;
        if (!l.values.empty()) {
            EXPECT_EQ(std::memcmp(r->data + offset, l.values.data(), l.values.size()), 0);
        }
        EXPECT_EQ(AttributeValue::valueCount(r->sub, r->data, r->length), l.count);
    }
    // An unknown name given without values becomes a flag.
    ASSERT_TRUE(dbAddAttr(d, c, "AnimGraphic", 0, nullptr));
    EXPECT_EQ(dbAttrType(d, "AnimGraphic"), kAttrFlag);

    char* names = nullptr;
    int n = dbGetAttrList(d, &names);
    ASSERT_EQ(n, 5);
    std::set<std::string> got;
    for (int i = 0; i < n; ++i) got.insert(std::string(names + i * 18));
    std::free(names);
    EXPECT_EQ(got, (std::set<std::string>{"Tag", "Snap", "Rows", "Gain", "AnimGraphic"}));

    // Deleting a value, and deleting a member entity, end the membership.
    EXPECT_TRUE(dbDeleteAttr(d, a, "Tag"));
    EXPECT_FALSE(dbDeleteAttr(d, a, "Tag"));
    EXPECT_EQ(dbHasAttr(d, a, "Tag"), nullptr);
    dbDeleteEntity(d, b);
    EXPECT_EQ(dbGetSrec(d, def, 13, 0, 1), nullptr);
}

}  // namespace
