// Every entry point of the drawing database that takes an entity or
// viewport number is safe for any int: numbers come from macros, typed IDs
// and files, and a number out of range is refused, never used as an index.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Builds a small drawing, calls the database's functions on it with entity and viewport numbers
// out of range, and checks that each gives its refusal value and leaves the drawing as it was. The
// fixture supplies a fresh context with one line and one attribute definition. The test wraps
// every function in a lambda returning 0 for refused, runs them all on that same context, then
// reads the line back. A separate test needs no drawing: it gives the line reader a folder, then a
// temporary file.
class HostileNumbers : public ::testing::Test {
protected:
    DrawingContext* d = nullptr;
    // Valid partners for the calls that take two numbers, so that only the number under test is
    // out of range.
    int line = 0, definition = 0;
    void SetUp() override {
        d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        ASSERT_TRUE(dbInitDB(d));
        line = dbNewEntity(d);
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_GT(line, 0);
        dbSetType(d, line, EntityType::LINE);
        const double xy[4] = {0, 0, 10, 0};
        // Four doubles make a record of 32 bytes, the length the test expects to find again at its
        // end.
        dbAddSrec(d, line, RecordType::COORDINATE_LIST, 0, sizeof xy, xy);
        definition = dbNewAttrEntity(d, "flag", 1);
        ASSERT_GT(definition, 0);
    }
    void TearDown() override {
        // The database is released first, while the context that leads to it still exists; the
        // struct came from calloc, so it goes back with free.
        dbReleaseDatabase(d);
        std::free(d);
    }
};

TEST_F(HostileNumbers, EveryEntryPointRefusesNumbersOutOfRange) {
    // Both ends of int, plus the edges of 16 bits, where a number cut to int16_t would turn into
    // another: 65536 becomes 0, 65535 becomes -1 and 32768 becomes -32768. 32767 fits, but no
    // entity here has that number.
    const int numbers[] = {INT_MIN, INT_MIN + 1, -65536, -32768, -1,          0,
                           32767,   32768,       65535,  65536,  INT_MAX - 1, INT_MAX};
    struct Call {
        const char* name;
        std::function<int(int)> call;  // returns what the entry point gave, 0 for refused
        bool removal = false;          // removing what is not there may report success
    };
    Transform t{};
    makemat(&t);
    const int16_t ids[1] = {0};
    Point2 p{1, 2}, out{};
    // The lambdas turn each function's own refusal value into 0: a pointer is compared with
    // nullptr, a type, layer or viewport of -1 gets 1 added, a depth of -200 gets 200 added, and a
    // scale of 1.0 counts as refused. dbNextEntity is not called for 0, since a walk starting
    // there rightly finds entity 1. Captures are by reference, so the locals above must outlive
    // the list.
    const std::vector<Call> calls = {
        {"dbSetType", [&](int e) { return dbSetType(d, e, EntityType::LINE); }},
        {"dbSetLayer", [&](int e) { return dbSetLayer(d, e, 1); }},
        {"dbSetViewport", [&](int e) { return dbSetViewport(d, e, 0); }},
        {"dbSetDepth", [&](int e) { return dbSetDepth(d, e, 0); }},
        {"dbCopyEntity from", [&](int e) { return dbCopyEntity(d, e, line); }},
        {"dbCopyEntity to", [&](int e) { return dbCopyEntity(d, line, e); }},
        {"dbDeleteEntity", [&](int e) { return dbDeleteEntity(d, e); }},
        {"dbEntityHeader", [&](int e) { return dbEntityHeader(d, e) != nullptr; }},
        {"dbExpandEntityHeader", [&](int e) { return dbExpandEntityHeader(d, e, nullptr, nullptr, nullptr, nullptr); }},
        {"dbEntityType", [&](int e) { return dbEntityType(d, e) + 1; }},
        {"dbEntityLayer", [&](int e) { return dbEntityLayer(d, e) + 1; }},
        {"dbEntityDepth", [&](int e) { return dbEntityDepth(d, e) + 200; }},
        {"dbEntityViewport", [&](int e) { return dbEntityViewport(d, e) + 1; }},
        {"dbNextEntity", [&](int e) { return e < 0 || e >= line ? dbNextEntity(d, e) : 0; }},
        {"dbSetBit", [&](int e) { return dbSetBit(d, e, 1); }},
        {"dbUnsetBit", [&](int e) { return dbUnsetBit(d, e, 1); }},
        {"dbIsBitSet", [&](int e) { return dbIsBitSet(d, e, 1); }},
        {"dbMark", [&](int e) { return dbMark(d, e); }},
        {"dbUnmark", [&](int e) { return dbUnmark(d, e); }},
        {"dbMarked", [&](int e) { return dbMarked(d, e); }},
        {"dbFlag", [&](int e) { return dbFlag(d, e); }},
        {"dbUnflag", [&](int e) { return dbUnflag(d, e); }},
        {"dbFlagged", [&](int e) { return dbFlagged(d, e); }},
        {"dbBlank", [&](int e) { return dbBlank(d, e); }},
        {"dbUnblank", [&](int e) { return dbUnblank(d, e); }},
        {"dbBlanked", [&](int e) { return dbBlanked(d, e); }},
        {"dbAddSrec", [&](int e) { return dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, 0, nullptr); }},
        {"dbGetSrec", [&](int e) { return dbGetSrec(d, e, 0, 0, 1) != nullptr; }},
        {"dbGetSrecData", [&](int e) { return dbGetSrecData(d, e, 0, 0, 1) != nullptr; }},
        {"dbDeleteSrec", [&](int e) { return dbDeleteSrec(d, e, 0, 0, 1); }},
        {"dbModifySrec", [&](int e) { return dbModifySrec(d, e, 0, 0, 1, "", 0); }},
        {"dbConnect", [&](int e) { return dbConnect(d, e, ids, 1, 13, 1); }},
        {"dbDisconnect", [&](int e) { return dbDisconnect(d, e, ids, 1, 13, 1); }, true},
        {"dbUnlink", [&](int e) { return dbUnlink(d, e, 7, 0); }},
        {"dbFirstIndex", [&](int e) { return dbFirstIndex(d, e, 13, 0); }},
        {"dbGenerateFamily",
         [&](int e) {
             // Starts as null so that free is harmless when a refused call allocates nothing;
             // otherwise the caller owns the list.
             int16_t* l = nullptr;
             int n = dbGenerateFamily(d, e, &l, 0);
             std::free(l);
             return n;
         }},
        {"dbGenerateChild",
         [&](int e) {
             int16_t* l = nullptr;
             int n = dbGenerateChild(d, e, &l, 0);
             std::free(l);
             return n;
         }},
        {"dbAddAttrMember definition", [&](int e) { return dbAddAttrMember(d, e, line); }},
        {"dbAddAttrMember member", [&](int e) { return dbAddAttrMember(d, definition, e); }},
        {"dbRemoveAttrMember definition", [&](int e) { return dbRemoveAttrMember(d, e, line); }},
        {"dbRemoveAttrMember member", [&](int e) { return dbRemoveAttrMember(d, definition, e); }, true},
        {"dbAddAttr", [&](int e) { return dbAddAttr(d, e, "flag", 0, nullptr); }},
        {"dbHasAttr", [&](int e) { return dbHasAttr(d, e, "flag") != nullptr; }},
        {"dbHasTextAttr", [&](int e) { return dbHasTextAttr(d, e, "flag") != nullptr; }},
        {"dbDeleteAttr", [&](int e) { return dbDeleteAttr(d, e, "flag"); }},
        {"dbViewport", [&](int v) { return dbViewport(d, v) != nullptr; }},
        {"dbUpdateViewport", [&](int v) { return dbUpdateViewport(d, v); }},
        {"dbViewportScale", [&](int v) { return dbViewportScale(d, v) == 1.0 ? 0 : 1; }},
        {"dbViewToView from",
         [&](int v) {
             // Left unset because only the return value is looked at.
             double x, y;
             return dbViewToView(d, 0, 0, v, 0, &x, &y);
         }},
        {"dbViewToView to",
         [&](int v) {
             double x, y;
             return dbViewToView(d, 0, 0, 0, v, &x, &y);
         }},
        {"dbTransformPoint", [&](int e) { return dbTransformPoint(d, e, &p, &out); }},
        {"dbTranslate", [&](int e) { return dbTranslate(d, e, &t); }},
        {"dbSetOrientation", [&](int e) { return dbSetOrientation(d, e, &p, 1); }},
        {"dbRegen", [&](int e) { return dbRegen(d, e); }},
        {"dbStackUndo", [&](int e) { return dbStackUndo(d, e, kUndoChanged); }},
    };
    dbInitUndo(d, "hostile");
    // All calls share one drawing, so damage done by one can surface in a later one or in the
    // checks after the loop.
    for (const Call& c : calls)
        for (int n : numbers) {
            // Numbers outside 1-32767 name no entity (and no viewport but 0-31).
            int got = c.call(n);
            // Removals are still called with every number; only their result goes unchecked.
            if (!c.removal) {
                EXPECT_EQ(got, 0) << c.name << "(" << n << ")";
            }
        }
    // The drawing is as it was.
    EXPECT_EQ(dbNextEntity(d, 0), 1);
    // The line was the target of "dbCopyEntity from", so a copy from a bad source must not have
    // overwritten it.
    EXPECT_EQ(dbEntityType(d, line), EntityType::LINE);
    int length = 0;
    EXPECT_NE(dbGetSrecData(d, line, RecordType::COORDINATE_LIST, 0, 1, &length), nullptr);
    EXPECT_EQ(length, 32);
}

}  // namespace

// The whole-line reader of the macro loader tells a read error from the end
// of the file and keeps a line of any length.
TEST(WholeLines, ReadErrorsAndLongLines) {
    char folder[] = "/tmp/quarn_lines_XXXXXX";
    // mkdtemp writes the final name over the X's, which is why folder is a writable array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string line;
    int number = 0;
    if (std::FILE* f = std::fopen(folder, "r")) {  // a folder opens, but cannot be read
        // 0 means a read error, as distinct from -1 at the end of the file.
        EXPECT_EQ(gfxReadNextLineWhole(f, line, '*', &number), 0);
        std::fclose(f);
    }
    const std::string path = std::string(folder) + "/m.km";
    std::FILE* w = std::fopen(path.c_str(), "w");
    ASSERT_NE(w, nullptr);
    const std::string longest(100000, 'x');
    std::fprintf(w, "* note\n\n%s\nlast", longest.c_str());
    std::fclose(w);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The reader counts on from the value it is given, so a new file needs a fresh start.
    number = 0;
    EXPECT_EQ(gfxReadNextLineWhole(f, line, '*', &number), 1);
    EXPECT_EQ(line, longest);
    // Skipped lines count too, which keeps the number equal to the line's place in the file.
    EXPECT_EQ(number, 3);
    EXPECT_EQ(gfxReadNextLineWhole(f, line, '*', &number), 1);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(number, 4);
    // The unterminated last line was delivered as a line of its own; only the read after it
    // reports the end.
    EXPECT_EQ(gfxReadNextLineWhole(f, line, '*', &number), -1);
    std::fclose(f);
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}
