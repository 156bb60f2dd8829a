// The whole program opens a drawing, edits a symbol through its attribute
// page (the test mode answers the page: once cancelled, once filled in),
// links and checks, and the saved drawings are read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "tests/support/quarn_run.h"

namespace {

// Both tests go the same way: build a drawing file with the database library, write a command
// script as "keldarc", run the whole program on it, and load what it saved. Nothing is shared with
// the running program but these files and its output, so the drawing is judged after a full save
// and load.
class AttributeProgram : public QuarnRun {
protected:
    // A drawing with the attribute definitions of the Pump page and one
    // symbol that names its page; returns the symbol's number.
    int make_drawing(const std::string& file) {
        // The context is allocated zero-filled. It has to go through dbReleaseDatabase before
        // free, which by itself would give back only the outer block.
        DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        EXPECT_TRUE(dbInitDB(d));
        for (int i = 0; i < 256; ++i) d->layer_table[i] = uint16_t(0x8000 | (i + 1));  // every layer shown
        // Three attributes are defined in advance, but only TAG gets a value below. "SERVICE" is
        // left undefined so that the page has to create it.
        dbNewAttrEntity(d, "TAG", kAttrText);
        dbNewAttrEntity(d, "STAGES", kAttrInteger);
        dbNewAttrEntity(d, "SPARE", kAttrFlag);
        const int symbol = dbNewEntity(d, 0);
        dbSetType(d, symbol, EntityType::SYMBOL);
        // The length 5 is the four letters and the closing zero.
        dbAddSrec(d, symbol, RecordType::TEXT_STRING, 0, 5, "PUMP");
        // This value selects the attribute page that Edit Attribute opens for the symbol.
        dbAddAttr(d, symbol, "AttPage", 1, "Pump");
        dbAddAttr(d, symbol, "TAG", 1, "P-1");
        // Created right after the symbol, because the test addresses it as symbol + 1 when
        // linking.
        const int other = dbNewEntity(d, 0);
        dbSetType(d, other, EntityType::CPOINT);
        const Point2 p{50, 50};
        dbAddSrec(d, other, RecordType::COORDINATE_LIST, 0, sizeof p, &p);
        EXPECT_EQ(dbSavePart(d, file.c_str(), nullptr), DB_SAVE_OK);
        dbReleaseDatabase(d);
        std::free(d);
        return symbol;
    }
    // Owns one loaded drawing and releases it at the end of the scope. It must not be copied,
    // since both copies would free the same context.
    struct Loaded {
        DrawingContext* d;
        explicit Loaded(const std::string& file)
            : d(static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)))) {
            dbInitDB(d);
            loaded = dbLoadPart(d, file.c_str(), nullptr, nullptr, 0) == DB_LOAD_OK;
        }
        ~Loaded() {
            dbReleaseDatabase(d);
            std::free(d);
        }
        // The default is set before the constructor body runs, so it does not overwrite the result
        // of dbLoadPart.
        bool loaded = false;
        // Gives "(none)" for a missing attribute, so that it can be told from one with an empty
        // text.
        std::string text(int e, const char* name) const {
            const char* t = dbHasTextAttr(d, e, name);
            return t ? t : "(none)";
        }
    };
};

TEST_F(AttributeProgram, PageCancelledThenAcceptedReachesTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string in = path("pump.vzd"), cancelled = path("cancelled.vzd"), accepted = path("accepted.vzd");
    const int symbol = make_drawing(in);
    const std::string id = "ID " + std::to_string(symbol) + " ";
    std::string rc;
    // The same edit is run twice with a save after each, so the cancelled and the accepted state
    // end up in separate files and can be compared.
    rc += "Open Graphic File " + in + " :\n";
    rc += "Edit Attribute : " + id + "\n";
    rc += "SaveAs Graphic File " + cancelled + " :\n";
    rc += "Edit Attribute : " + id + "\n";
    rc += "Link Entity : " + id + "ID " + std::to_string(symbol + 1) + " \n";
    rc += "Verify Database : \n";
    rc += "SaveAs Graphic File " + accepted + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunOptions o;
    // The comma separates the answers of the two page openings, the semicolon the steps within
    // one. "#2" addresses a field without using its name; its text arrives in "SERVICE".
    o.answers = "TAG=P-9;cancel,TAG=P-2;STAGES=3;#2=Feed water";
    o.timeout_ms = 20000;
    RunResult r = run(o);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // What the page showed: the symbol's tag, an empty stages field.
    EXPECT_TRUE(has(r.err, "quarn-test: attpage-field Tag number=P-1")) << r.err;
    // The line break straight after the equals sign proves that the field was empty and not merely
    // cut off in the search.
    EXPECT_TRUE(has(r.err, "quarn-test: attpage-field Number of stages=\n")) << r.err;
    EXPECT_TRUE(has(r.out, "0 problems found.")) << r.out;

    Loaded c(cancelled);
    ASSERT_TRUE(c.loaded);
    // The first answer typed P-9 before cancelling, so the old tag shows that cancel discards what
    // was typed.
    EXPECT_EQ(c.text(symbol, "TAG"), "P-1");
    EXPECT_EQ(dbHasAttr(c.d, symbol, "STAGES"), nullptr);
    EXPECT_EQ(dbHasAttr(c.d, symbol, "SPARE"), nullptr);  // opening the page set nothing

    Loaded a(accepted);
    ASSERT_TRUE(a.loaded);
    EXPECT_EQ(a.text(symbol, "TAG"), "P-2");
    Srec* stages = dbHasAttr(a.d, symbol, "STAGES");
    ASSERT_NE(stages, nullptr);
    int32_t v = 0;
    ASSERT_TRUE(AttributeValue::integer(stages->data, stages->length, 0, &v));
    EXPECT_EQ(v, 3);
    // The answers do not mention SPARE, yet accepting the page leaves it on the symbol, while the
    // cancelled drawing has none.
    EXPECT_NE(dbHasAttr(a.d, symbol, "SPARE"), nullptr);
    EXPECT_EQ(a.text(symbol, "SERVICE"), "Feed water");  // not defined before: a text attribute
    // The link was made after the second edit and before the last save, so it is expected only in
    // this file.
    EXPECT_EQ(dbFirstIndex(a.d, symbol, RecordType::EQUAL_LIST, kLinkUserGroup), symbol + 1);
    EXPECT_EQ(dbVerify(a.d, nullptr, nullptr), 0);
}

TEST_F(AttributeProgram, VerdbRepairsADamagedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string in = path("damaged.vzd"), out = path("repaired.vzd");
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    const int a = dbNewEntity(d, 0), b = dbNewEntity(d, 0);
    const int16_t child = int16_t(b);
    dbAddSrec(d, a, RecordType::CHILD_LIST, kLinkUserGroup, 2, &child);  // b does not name a
    dbAddSrec(d, b, 77, 1, 0, nullptr);                                  // an empty record
    // The damage has to get through saving and loading, or the program would have nothing to find.
    ASSERT_EQ(dbSavePart(d, in.c_str(), nullptr), DB_SAVE_OK);
    dbReleaseDatabase(d);
    std::free(d);

    // The first check only reports and the second also repairs. Both happen before SaveAs, so the
    // saved file holds the repaired state.
    write("keldarc", "Open Graphic File " + in + " :\nVerify Database :\nVerify Database Repair :\n" +
                         "SaveAs Graphic File " + out + " :\nExit Quarn :\n");
    RunOptions o;
    o.timeout_ms = 20000;
    RunResult r = run(o);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // Built from the real numbers, so the report must name the right pair in the right direction.
    // The kind is printed as a number.
    const std::string line = "Entity " + std::to_string(a) + " lists the child " + std::to_string(b) + " (kind 100)";
    EXPECT_TRUE(has(r.out, line)) << r.out;
    EXPECT_TRUE(has(r.out, "Empty record: type 77, sub id 1.")) << r.out;
    EXPECT_TRUE(has(r.out, "1 problems repaired.")) << r.out;

    Loaded saved(out);
    ASSERT_TRUE(saved.loaded);
    // The two damages are mended in opposite ways: the missing parent entry is added to b, while
    // the empty record is removed.
    EXPECT_EQ(dbFirstIndex(saved.d, b, RecordType::PARENT_LIST, kLinkUserGroup), a);
    EXPECT_EQ(dbGetSrec(saved.d, b, 77, 0, 1), nullptr);
    EXPECT_EQ(dbVerify(saved.d, nullptr, nullptr), 0);
}

}  // namespace
