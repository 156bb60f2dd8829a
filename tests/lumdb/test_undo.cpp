// Undo: each command's step puts the drawing back exactly.
#include <cstring>
#include <functional>

#include "fixture.h"

namespace {

struct UndoTest : ::testing::Test {
    Context d;
    std::vector<int> made;
    void SetUp() override {
        dbSetUndoSize(100);
        dbUndoIgnore(0);
        made = buildRichDrawing(d);
        dbClearUndo(d);
    }
    void TearDown() override {
        dbSetUndoSize(100);
        dbUndoIgnore(0);
    }
    int sym() const { return made[7]; }
    int term1() const { return made[8]; }
    int text() const { return made[11]; }
    int line() const { return made[0]; }
};

struct UndoCase {
    const char* name;
    std::function<void(UndoTest&)> command;
};

// Each command stacks its undo entries the way the program's commands do.
const UndoCase kCommands[] = {
    {"base words changed in place, to their extremes",
     [](UndoTest& t) {
         // Before the rows that delete them (the table also runs cumulatively).
         for (int e : {t.line(), t.sym()}) {
             dbStackUndo(t.d, e, kUndoChanged);
             EntityHeader* h = dbEntityHeader(t.d, e);
             h->base->linked_id = 321;
             h->base->scratch = -5;
             h->base->words[0] = 0x7FFF;
             h->base->words[1] = -32768;
         }
     }},
    {"create line with attribute and link",
     [](UndoTest& t) {
         int e = addLine(t.d, 1, 2, 3, 4, 5);
         dbStackUndo(t.d, e, kUndoCreated);
         int32_t v = 7;
         dbAddAttr(t.d, e, "Count", 1, &v);
         int16_t id = static_cast<int16_t>(e);
         dbConnect(t.d, t.sym(), &id, 1, RecordType::CHILD_LIST, kLinkUserGroup);
     }},
    {"change records in place and by replacement",
     [](UndoTest& t) {
         dbStackUndo(t.d, t.line(), kUndoChanged);
         int length = 0;
         unsigned char* p = dbGetSrecData(t.d, t.line(), RecordType::COORDINATE_LIST, 0, 1, &length);
         ASSERT_EQ(length, 32);
         Point2 q{99, 98};
         CoordinateList::setPoint(p, length, 1, q);
         dbStackUndo(t.d, t.text(), kUndoChanged);
         dbAddSrec(t.d, t.text(), RecordType::TEXT_STRING, 0, 4, "NEW");
         dbDeleteSrec(t.d, t.text(), RecordType::TEXT_STRING, 0, 1);
         double w = 9.5;
         dbAddAttr(t.d, t.line(), "Weight", 1, &w);
     }},
    {"delete a linked symbol part",
     [](UndoTest& t) {
         dbStackUndo(t.d, t.term1(), kUndoDeleted);
         dbUnlink(t.d, t.term1(), 7, 0);
         dbDeleteEntity(t.d, t.term1());
     }},
    {"delete an entity with attributes without unlinking first",
     [](UndoTest& t) {
         dbStackUndo(t.d, t.line(), kUndoDeleted);
         dbDeleteEntity(t.d, t.line());
     }},
    {"layer, depth and blank change",
     [](UndoTest& t) {
         for (int e : {t.line(), t.sym(), t.text()}) {
             dbStackUndo(t.d, e, kUndoLayer);
             dbSetLayer(t.d, e, 200);
             dbSetDepth(t.d, e, -100);
             dbBlank(t.d, e);
         }
     }},
    {"viewport rescale",
     [](UndoTest& t) {
         dbStackUndo(t.d, 3, kUndoViewport);
         dbViewport(t.d, 1)->width = 500.0;
         double s = 4.0;
         dbModifySrec(t.d, 3, RecordType::VIEWPORT_SCALE, 0, 1, &s, sizeof s);
     }},
    {"delete a group member and make a new group",
     [](UndoTest& t) {
         int arc = t.made[2];
         dbStackUndo(t.d, arc, kUndoDeleted);
         dbUnlink(t.d, arc, 7, 0);
         dbDeleteEntity(t.d, arc);
         int16_t g[2] = {static_cast<int16_t>(t.line()), static_cast<int16_t>(t.text())};
         dbConnect(t.d, 0, g, 2, RecordType::EQUAL_LIST, kLinkUserGroup);
     }},
};

TEST_F(UndoTest, EachCommandIsUndoneExactly) {
    for (const UndoCase& c : kCommands) {
        SCOPED_TRACE(c.name);
        std::string before = dumpDrawing(d);
        ASSERT_NE(dbInitUndo(d, c.name), 0);
        c.command(*this);
        ASSERT_NE(dumpDrawing(d), before) << "the command changed nothing";
        ASSERT_EQ(missingInverse(d), "");
        dbDropUnchangedUndo(d);  // the runner's end of the command keeps a step that changed
        EXPECT_GT(dbUndoLast(d), 0);
        EXPECT_EQ(dumpDrawing(d), before);
        EXPECT_EQ(missingInverse(d), "");
        ASSERT_NE(dbViewport(d, 1), nullptr);
        EXPECT_DOUBLE_EQ(dbViewport(d, 1)->width, 20.0);
    }
}

// Commands that end without a change, each as the runner brackets it.
const UndoCase kNoChange[] = {
    {"nothing stacked", [](UndoTest&) {}},
    {"a ghost drawn while a pick ran, then deleted",
     [](UndoTest& t) {
         const int ghost = addLine(t.d, 0, 0, 5, 5);
         dbDeleteEntity(t.d, ghost);
     }},
    {"an entity stacked, then the pick aborted", [](UndoTest& t) { dbStackUndo(t.d, t.line(), kUndoChanged); }},
    {"a layer changed and changed back",
     [](UndoTest& t) {
         dbStackUndo(t.d, t.line(), kUndoLayer);
         const int was = dbEntityLayer(t.d, t.line());
         dbSetLayer(t.d, t.line(), was + 1);
         dbSetLayer(t.d, t.line(), was);
     }},
    {"a viewport stacked and left", [](UndoTest& t) { dbStackUndo(t.d, kFirstViewportEntity + 1, kUndoViewport); }},
};

// A command that ended without a change leaves no step, and no older step
// is let go for it: the undo after it takes back the last change.
TEST_F(UndoTest, ACommandThatChangesNothingLeavesNoStep) {
    dbSetUndoSize(2);
    std::vector<std::string> states{dumpDrawing(d)};
    for (int i = 0; i < 2; ++i) {
        dbInitUndo(d, "draw line");
        dbStackUndo(d, addLine(d, i, 0, i, 1), kUndoCreated);
        dbDropUnchangedUndo(d);
        states.push_back(dumpDrawing(d));
    }
    for (const UndoCase& c : kNoChange) {
        SCOPED_TRACE(c.name);
        dbInitUndo(d, c.name);
        c.command(*this);
        ASSERT_EQ(dumpDrawing(d), states.back());
        dbDropUnchangedUndo(d);
        int steps = 0;
        const UndoStep* root = dbUndoRoot(&steps, nullptr);
        EXPECT_EQ(steps, 2);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->label, "draw line");
    }
    // The undo command's own step: it undid the newest, and the end of it
    // leaves the older one.
    dbInitUndo(d, "undo last");
    ASSERT_GT(dbUndoLast(d), 0);
    dbDropUnchangedUndo(d);
    EXPECT_EQ(dumpDrawing(d), states[1]);
    ASSERT_GT(dbUndoLast(d), 0);
    EXPECT_EQ(dumpDrawing(d), states[0]);
    EXPECT_EQ(dbUndoLast(d), 0);
}

// What an undo did, by kind: an entity the step made is removed, one it
// deleted restored, one it changed changed back; one made and deleted
// again within the step is none of them.
TEST_F(UndoTest, UndoCountsWhatItDidByKind) {
    const int kept = dbNewEntity(d), gone = dbNewEntity(d);
    dbInitUndo(d, "mixed");
    const int made = dbNewEntity(d);
    dbStackUndo(d, made, kUndoCreated);
    const int passing = dbNewEntity(d);
    dbStackUndo(d, passing, kUndoCreated);
    dbDeleteEntity(d, passing);
    dbStackUndo(d, kept, kUndoChanged);
    dbSetLayer(d, kept, 9);
    dbStackUndo(d, gone, kUndoDeleted);
    dbDeleteEntity(d, gone);
    UndoCounts c;
    ASSERT_GT(dbUndoLast(d, &c), 0);
    EXPECT_EQ(c.removed, 1);
    EXPECT_EQ(c.restored, 1);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(dbUndoLast(d, &c), 0);  // nothing left: all counts 0
    EXPECT_EQ(c.removed + c.restored + c.changed, 0);
}

// A record rewritten in place is undone alone: the step puts back its
// bytes and leaves every other record of the entity as it stands; the same
// bytes written again leave no step; a whole entry of the same entity later
// in the step comes back first, so both are undone.
TEST_F(UndoTest, ARecordRewrittenInPlaceIsUndoneAlone) {
    const unsigned char a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    const auto write = [&](int sub, const unsigned char* bytes) {
        std::memcpy(dbGetSrecData(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, 1), bytes, 4);
    };
    const auto bytes_of = [&](int sub, int n = 1) {
        int length = 0;
        const unsigned char* p = dbGetSrecData(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n, &length);
        return p ? std::vector<unsigned char>(p, p + length) : std::vector<unsigned char>{};
    };
    ASSERT_TRUE(dbAddSrec(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 4, a));
    ASSERT_TRUE(dbAddSrec(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 2, 4, a));
    dbClearUndo(d);
    EXPECT_EQ(dbStackUndoRecord(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 2), 0);  // no such record

    dbInitUndo(d, "same again");
    ASSERT_TRUE(dbStackUndoRecord(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 1));
    write(1, a);
    dbDropUnchangedUndo(d);
    EXPECT_EQ(dbUndoRoot(nullptr, nullptr), nullptr);

    dbInitUndo(d, "rewrite");
    ASSERT_TRUE(dbStackUndoRecord(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 1));
    write(1, b);
    ASSERT_TRUE(dbStackUndoRecord(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 1));  // the first wins
    dbDropUnchangedUndo(d);
    write(2, b);  // changed later with no step of its own
    UndoCounts c;
    ASSERT_GT(dbUndoLast(d, &c), 0);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(bytes_of(1), std::vector<unsigned char>(a, a + 4));
    EXPECT_EQ(bytes_of(2), std::vector<unsigned char>(b, b + 4));

    dbInitUndo(d, "rewrite, then add");
    ASSERT_TRUE(dbStackUndoRecord(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 1));
    write(1, b);
    ASSERT_TRUE(dbAddSrec(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, 1, 4, b));
    dbDropUnchangedUndo(d);
    ASSERT_GT(dbUndoLast(d, &c), 0);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(bytes_of(1), std::vector<unsigned char>(a, a + 4));
    EXPECT_TRUE(bytes_of(1, 2).empty());
}

// The selection word holds marks of the moment (highlight and pick marks):
// undoing a change leaves a live entity's word as it is, and an entity the
// step deleted comes back with the word it had.
TEST_F(UndoTest, TheSelectionWordComesBackOnlyWithADeletedEntity) {
    dbEntityHeader(d, line())->selection = 0x0003;
    dbEntityHeader(d, text())->selection = 0x0005;
    dbInitUndo(d, "mark and delete");
    dbStackUndo(d, line(), kUndoChanged);
    dbEntityHeader(d, line())->selection = 0xA5A5;
    dbStackUndo(d, text(), kUndoDeleted);
    dbDeleteEntity(d, text());
    ASSERT_GT(dbUndoLast(d), 0);
    EXPECT_EQ(dbEntityHeader(d, line())->selection, 0xA5A5);
    ASSERT_NE(dbEntityHeader(d, text()), nullptr);
    EXPECT_EQ(dbEntityHeader(d, text())->selection, 0x0005);
}

TEST_F(UndoTest, StepsUndoNewestFirstAcrossCommands) {
    std::vector<std::string> states{dumpDrawing(d)};
    for (const UndoCase& c : kCommands) {
        dbInitUndo(d, c.name);
        c.command(*this);
        states.push_back(dumpDrawing(d));
    }
    // The undo command opens a step of its own before undoing.
    dbInitUndo(d, "edit undolast");
    int steps = 0, changes = 0;
    const UndoStep* root = dbUndoRoot(&steps, &changes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(steps, static_cast<int>(std::size(kCommands)));
    EXPECT_GT(changes, 0);
    EXPECT_STREQ(root->label, kCommands[std::size(kCommands) - 1].name);
    int listed = 0;
    for (const UndoStep* s = root; s; s = s->next) ++listed;
    EXPECT_EQ(listed, steps);

    for (size_t i = std::size(kCommands); i > 0; --i) {
        ASSERT_GT(dbUndoLast(d), 0);
        EXPECT_EQ(dumpDrawing(d), states[i - 1]) << "after undoing " << kCommands[i - 1].name;
    }
    EXPECT_EQ(dbUndoLast(d), 0);
    EXPECT_EQ(dbUndoRoot(&steps, nullptr), nullptr);
    EXPECT_EQ(steps, 0);
}

TEST_F(UndoTest, SwitchesCountsAndLimits) {
    // A macro runs without undo steps, but its changes are still unsaved.
    dbUndoIgnore(1);
    dbInitUndo(d, "macro");
    int e = addLine(d, 0, 0, 1, 1);
    dbStackUndo(d, e, kUndoCreated);
    dbUndoIgnore(0);
    int steps = -1, changes = -1;
    dbUndoRoot(&steps, &changes);
    EXPECT_EQ(steps, 0);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(dbUndoLast(d), 0);
    EXPECT_NE(dbEntityHeader(d, e), nullptr);

    // Only the newest steps are kept.
    dbSetUndoSize(2);
    for (int i = 0; i < 4; ++i) {
        dbInitUndo(d, "draw line");
        int l = addLine(d, i, 0, i, 1);
        dbStackUndo(d, l, kUndoCreated);
    }
    dbUndoRoot(&steps, nullptr);
    EXPECT_EQ(steps, 2);

    // Clearing (after a save under a name) leaves no step and no changes.
    dbClearUndo(d);
    const UndoStep* root = dbUndoRoot(&steps, &changes);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(changes, 0);

    // A change stacked with no step open opens one without a label.
    dbStackUndo(d, line(), kUndoLayer);
    dbSetLayer(d, line(), 9);
    root = dbUndoRoot(&steps, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->label, "");
    EXPECT_GT(dbUndoLast(d), 0);
    EXPECT_EQ(dbEntityLayer(d, line()), 7);
}

TEST_F(UndoTest, UndoGivesADeletedEntityBackItsNumberAndRegeneratesIt) {
    static int regenerated = 0;
    regenerated = 0;
    dbSetRegenerator(EntityType::LINE, [](DrawingContext*, int, EntityHeader*, int) { return ++regenerated, 1; });
    dbInitUndo(d, "delete");
    dbStackUndo(d, line(), kUndoDeleted);
    dbDeleteEntity(d, line());
    int reused = addLine(d, 0, 0, 2, 2);  // a new entity in the same command
    dbStackUndo(d, reused, kUndoCreated);
    ASSERT_GT(dbUndoLast(d), 0);
    dbSetRegenerator(EntityType::LINE, nullptr);
    EXPECT_EQ(dbEntityType(d, line()), EntityType::LINE);
    EXPECT_EQ(dbEntityHeader(d, reused), nullptr);
    EXPECT_EQ(regenerated, 1);
    int32_t want[2] = {10, -20};
    Srec* r = dbHasAttr(d, line(), "Count");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->length, 12);
    EXPECT_EQ(std::memcmp(r->data + 4, want, 8), 0);
}

}  // namespace

namespace {

// Many random commands over links, attributes, records and deletions: the
// inverses stay whole after each, and undoing them all walks back through
// every state exactly.
TEST(UndoRandom, LongHistoryWalksBackExactly) {
    Context d;
    dbSetUndoSize(1000);
    dbNewAttrEntity(d, "Rows", kAttrInteger);
    std::vector<int> alive;
    for (int i = 0; i < 20; ++i) alive.push_back(addLine(d, i, 0, i, 1));
    dbClearUndo(d);
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto pick = [&]() { return alive[next(static_cast<uint32_t>(alive.size()))]; };
    std::vector<std::string> states{dumpDrawing(d)};
    const int kinds[] = {kLinkSymbolParts, kLinkUserGroup, kLinkNetStart};
    for (int step = 0; step < 300; ++step) {
        dbInitUndo(d, "random");
        int a = pick(), b = pick();
        int16_t ids[2] = {static_cast<int16_t>(b), static_cast<int16_t>(pick())};
        int kind = kinds[next(3)];
        switch (next(8)) {
        case 0: dbConnect(d, a, ids, 2, RecordType::CHILD_LIST, kind); break;
        case 1: dbConnect(d, 0, ids, 2, RecordType::EQUAL_LIST, kind); break;
        case 2: dbConnect(d, a, ids, 1, RecordType::PARENT_LIST, kind); break;
        case 3: dbUnlink(d, a, 1 + static_cast<int>(next(7)), next(2) ? kind : 0); break;
        case 4: dbDisconnect(d, a, ids, 2, RecordType::CHILD_LIST, kind); break;
        case 5: {
            int32_t v = static_cast<int32_t>(next(100));
            if (next(2)) dbAddAttr(d, a, "Rows", 1, &v);
            else dbDeleteAttr(d, a, "Rows");
            break;
        }
        case 6:
            if (alive.size() > 5) {
                dbStackUndo(d, a, kUndoDeleted);
                if (next(2)) dbUnlink(d, a, 7, 0);
                dbDeleteEntity(d, a);
                std::erase(alive, a);
            }
            break;
        default: {
            int e = addLine(d, step, step, 0, 0, static_cast<int>(next(256)));
            dbStackUndo(d, e, kUndoCreated);
            alive.push_back(e);
            break;
        }
        }
        ASSERT_EQ(missingInverse(d), "") << "step " << step;
        // A command that changed nothing leaves no step.
        int steps = 0;
        dbUndoRoot(&steps, nullptr);
        if (steps == static_cast<int>(states.size())) states.push_back(dumpDrawing(d));
        else ASSERT_EQ(dumpDrawing(d), states.back()) << "step " << step << " changed the drawing without a step";
    }
    ASSERT_GT(states.size(), 200u);
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_GT(dbUndoLast(d), 0) << "step " << i;
        ASSERT_EQ(dumpDrawing(d), states[i - 1]) << "undoing step " << i - 1;
        ASSERT_EQ(missingInverse(d), "");
    }
    dbSetUndoSize(100);
}

}  // namespace
