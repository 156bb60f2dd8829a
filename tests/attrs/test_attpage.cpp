// Attribute pages: the page file's reader as a table, filling and storing
// the fields, editap with the page's scripted answers, and the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "objects/attributes.h"
#include "objects/objects.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"
#include "ui/attpage.h"

// LeakSanitizer looks this function up by its unmangled name, hence the C linkage, and leaves out
// of its report leaks whose call stack passes through libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Gives the parser attribute types without a drawing; -1 means the name is no known attribute.
// ROLE and POINT are left out although the table below has rows for them: their (t) and (P)
// modifiers decide the kind, so the page still parses.
int fake_type(const char* name) {
    static const std::map<std::string, int> types = {
        {"SPARE", kAttrFlag}, {"STAGES", kAttrInteger}, {"RATING", kAttrReal}, {"TAG", kAttrText}};
    auto it = types.find(name);
    return it == types.end() ? -1 : it->second;
}

// One line per entry: name, kind, count, selector, label.
std::string describe(const AttpagePage& p) {
    // Indexed by the numeric value of the entry's kind, so the words must stay in the order of
    // that enumeration. A new kind needs a word here, or the index runs past the array.
    static const char* kinds[] = {"flag", "integer", "real", "text", "node", "parameter"};
    std::string out;
    if (p.picture) out += "picture " + p.image + " " + std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
    for (const AttpageEntry& e : p.entries) {
        out += e.name + " " + kinds[int(e.kind)] + " " + std::to_string(e.count);
        if (e.has_selector) out += " [" + e.selector_text + "]";
        out += " |" + e.label + "|\n";
    }
    return out;
}

// Each row is a whole page file, the page asked for and the expected outcome. Together the rows
// fix the limits: counts run from 1 to 256, a 17-letter name is refused, and a label is required
// except for a flag, where the bare second SPARE is accepted and adds no entry.
TEST(AttpageParse, Table) {
    const std::string long_label(400, 'x');
    const std::string long_selector(120, 's');
    struct Row {
        const char* what;
        std::string file;
        const char* page;
        int result;
        std::string want;  // the entries, or the bad line
    } rows[] = {
        {"every entry kind",
         "* comment\n\nPump pump.png 120 80\n"
         "\tTAG\tTag  number \n"
         " STAGES Stages\n"
         " RATING (2) Flow and head\n"
         "* a comment inside the page\n"
         "\n"
         " ROLE [tag] (t) Tag text\n"
         " POINT (P) Point\n"
         " SPARE Spare pump\n"
         " SPARE\n"
         "Other\n TAG Other tag\n",
         "pump", ATTPAGE_OK,
         "picture pump.png 120x80\nTAG text 1 |Tag  number |\nSTAGES integer 1 |Stages|\nRATING real 2 |Flow and head|\n"
         "ROLE node 1 [tag] |Tag text|\nPOINT parameter 1 |Point|\nSPARE flag 1 |Spare pump|\n"},
        {"image alone is 200 by 200", "Pump p.png\n TAG Tag\n", "Pump", ATTPAGE_OK,
         "picture p.png 200x200\nTAG text 1 |Tag|\n"},
        {"image and width is 200 by 200", "Pump p.png 50\n TAG Tag\n", "Pump", ATTPAGE_OK,
         "picture p.png 200x200\nTAG text 1 |Tag|\n"},
        {"no picture", "Pump\n TAG Tag\n", "Pump", ATTPAGE_OK, "TAG text 1 |Tag|\n"},
        {"a header that only begins with the name is another page", "PumpValve\n TAG Valve tag\nPump\n TAG Pump tag\n",
         "Pump", ATTPAGE_OK, "TAG text 1 |Pump tag|\n"},
        {"the first matching page is used", "Pump\n TAG First\npump\n TAG Second\n", "PUMP", ATTPAGE_OK,
         "TAG text 1 |First|\n"},
        {"an empty page is passed for a later one", "Pump\nPump\n TAG Later\n", "Pump", ATTPAGE_OK,
         "TAG text 1 |Later|\n"},
        {"CR line ends", "Pump\r\n TAG Tag\r\n", "Pump", ATTPAGE_OK, "TAG text 1 |Tag|\n"},
        {"labels and selectors of any length", "Pump\n TAG [" + long_selector + "] (t) " + long_label + "\n", "Pump",
         ATTPAGE_OK, "TAG node 1 [" + long_selector + "] |" + long_label + "|\n"},
        {"count 256", "Pump\n RATING (256) Many\n", "Pump", ATTPAGE_OK, "RATING real 256 |Many|\n"},
        {"no page", "Valve\n TAG Tag\n", "Pump", ATTPAGE_NOT_FOUND, ""},
        {"page without entries", "Pump\nValve\n TAG Tag\n", "Pump", ATTPAGE_NO_ENTRIES, ""},
        {"name too long", "Pump\n ABCDEFGHIJKLMNOPQ Label\n", "Pump", ATTPAGE_BAD_LINE, " ABCDEFGHIJKLMNOPQ Label"},
        {"no label", "Pump\n TAG\n", "Pump", ATTPAGE_BAD_LINE, " TAG"},
        {"selector without label", "Pump\n TAG [x]\n", "Pump", ATTPAGE_BAD_LINE, " TAG [x]"},
        {"empty selector", "Pump\n TAG [] Label\n", "Pump", ATTPAGE_BAD_LINE, " TAG [] Label"},
        {"unclosed selector", "Pump\n TAG [x Label\n", "Pump", ATTPAGE_BAD_LINE, " TAG [x Label"},
        {"count 0", "Pump\n RATING (0) Label\n", "Pump", ATTPAGE_BAD_LINE, " RATING (0) Label"},
        {"count 257", "Pump\n RATING (257) Label\n", "Pump", ATTPAGE_BAD_LINE, " RATING (257) Label"},
        {"modifier without label", "Pump\n TAG (t)\n", "Pump", ATTPAGE_BAD_LINE, " TAG (t)"},
    };
    for (const Row& r : rows) {
        AttpagePage page;
        std::string bad;
        const int result = attpage_parse(r.file, r.page, fake_type, &page, &bad);
        EXPECT_EQ(result, r.result) << r.what;
        // Rows that expect ATTPAGE_NOT_FOUND or ATTPAGE_NO_ENTRIES have nothing more to compare,
        // and their want stays empty. For a good page the description is compared as one string,
        // so a missing, extra or reordered entry fails the row.
        if (result == ATTPAGE_OK) {
            EXPECT_EQ(describe(page), r.want) << r.what;
        }
        if (result == ATTPAGE_BAD_LINE) {
            EXPECT_EQ(bad, r.want) << r.what;
        }
    }
}

TEST(AttpageParse, TheShippedFileReadsEveryPage) {
    std::FILE* f = std::fopen(QUARN_TEST_DATA_DIR "/attpage.def", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    for (const char* page : {"Pump", "PumpValve", "Instrument"}) {
        AttpagePage p;
        EXPECT_EQ(attpage_parse(text, page, fake_type, &p, nullptr), ATTPAGE_OK) << page;
        EXPECT_FALSE(p.entries.empty()) << page;
    }
}

// Fixture for the page code on a real drawing: one symbol to edit, helpers that add nodes and
// parameters to it, and readers that take results straight from the records. Reading past
// attpage_fill matters, since a mistake shared by fill and store would otherwise cancel itself
// out.
class Pages : public CommandTest {
protected:
    int symbol = 0;
    // Names must be defined before a page is parsed, because parse() takes each attribute's type
    // from the drawing. AttPage is an ordinary text attribute that holds the name of the page
    // editap opens when the command line names none.
    void register_commands() override {
        objects_register_attributes();
        for (const auto& [name, type] : std::vector<std::pair<const char*, int>>{{"TAG", kAttrText},
                                                                                 {"SERVICE", kAttrText},
                                                                                 {"STAGES", kAttrInteger},
                                                                                 {"RATING", kAttrReal},
                                                                                 {"SPEED", kAttrReal},
                                                                                 {"NOZZLES", kAttrInteger},
                                                                                 {"ROLE", kAttrText},
                                                                                 {"SPARE", kAttrFlag},
                                                                                 {"AttPage", kAttrText}})
            ASSERT_TRUE(dbNewAttrEntity(drawing_context, name, type));
        symbol = new_entity(EntityType::SYMBOL, -1, -1, -200);
        ASSERT_GT(symbol, 0);
        // In test mode a page takes its input from the queued answers and shows no window. The
        // queue is emptied first, as an answer left by an earlier test would be taken by the first
        // page opened here.
        gfxSetTestMode(1);
        gfxClearTestAnswers();
    }
    void TearDown() override {
        gfxClearTestAnswers();
        CommandTest::TearDown();
    }
    // A text node under the symbol with ROLE = role, and its text when given.
    int node(const char* role, const char* text, Point2 at) {
        const int n = new_point_entity(EntityType::TNODE, at, 0, -1, -200, -1, 1);
        // Child lists take 16-bit entity ids, so the id is narrowed into a variable of its own,
        // whose address goes to dbConnect with a count of 1. Ids in these tests have to fit in 16
        // bits.
        const int16_t id = int16_t(n);
        dbConnect(drawing_context, symbol, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        dbAddAttr(drawing_context, n, "ROLE", 1, role);
        // Null text leaves the node without a linked text entity, the case in which storing a
        // value has to create one. Otherwise the text is an entity of its own at the node's point,
        // reached through the kLinkLabelText list.
        if (text) {
            const int t = new_text_entity(text, at.x, at.y, 0, default_text_font(), nullptr, -1, -200, 0, 1, -1, 1);
            const int16_t tid = int16_t(t);
            dbConnect(drawing_context, n, &tid, 1, RecordType::CHILD_LIST, kLinkLabelText);
        }
        return n;
    }
    static void parameter(int e, const char* text) {
        dbAddSrec(drawing_context, e, RecordType::RAVONA_MMI_PARAMETER, 0, RavonaMmiParameter::bodyLength(text), text);
    }
    static std::vector<std::string> parameters(int e) {
        std::vector<std::string> out;
        for (int n = 1; Srec* r = dbGetSrec(drawing_context, e, RecordType::RAVONA_MMI_PARAMETER, 0, n); ++n)
            out.emplace_back(reinterpret_cast<const char*>(r->data));
        return out;
    }
    static std::string text_of(int e) {
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::TEXT_STRING, 0, 1);
        return d ? reinterpret_cast<const char*>(d) : "(none)";
    }
    // Puts a value in the form a page field uses: numbers separated by one blank, reals through
    // %g, so 1000.0 reads "1000". A missing attribute gives "(none)", which differs from an empty
    // text.
    static std::string value(int e, const char* name) {
        Srec* r = dbHasAttr(drawing_context, e, name);
        if (!r) return "(none)";
        if (r->sub == kAttrText) return AttributeValue::text(r->data, r->length);
        std::string out;
        for (int i = 0; i < AttributeValue::valueCount(r->sub, r->data, r->length); ++i) {
            char buf[32];
            if (r->sub == kAttrInteger) {
                int32_t v = 0;
                AttributeValue::integer(r->data, r->length, i, &v);
                std::snprintf(buf, sizeof buf, "%s%d", i ? " " : "", v);
            } else {
                double v = 0;
                AttributeValue::real(r->data, r->length, i, &v);
                std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", v);
            }
            out += buf;
        }
        return out;
    }
    static AttpagePage parse(const std::string& file) {
        AttpagePage p;
        EXPECT_EQ(attpage_parse(
                      file, "Pump", [](const char* n) { return dbAttrType(drawing_context, n); }, &p, nullptr),
                  ATTPAGE_OK);
        return p;
    }
    // Every record of every entity, as bytes: a drawing left exactly as it was compares equal.
    static std::string snapshot() {
        std::string s;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            s += "#" + std::to_string(e) + ":" + std::to_string(dbEntityType(drawing_context, e));
            // Type 0 and sub id 0 ask for a record of any kind. The length is passed to
            // std::string because bodies are binary and may hold zero bytes, at which a plain C
            // string would stop.
            for (int n = 1; Srec* r = dbGetSrec(drawing_context, e, 0, 0, n); ++n)
                s += "/" + std::to_string(r->type) + "." + std::to_string(r->sub) + "=" +
                     std::string(reinterpret_cast<const char*>(r->data), size_t(r->length));
        }
        return s;
    }
};

TEST_F(Pages, ParametersMatchTheirWholeName) {
    parameter(symbol, "TAG=P-1");
    parameter(symbol, "TAG2=P-2");
    parameter(symbol, "TAGX");
    const AttpagePage p = parse("Pump\n TAG (p) Tag\n TAG2 (p) Second\n");
    parameter(symbol, "TAG=P-1b");  // a second one of the same name
    // TAG must not pick up TAG2=P-2 or the bare TAGX. With two TAG records the field shows the
    // first, P-1.
    EXPECT_EQ(attpage_fill(symbol, p), (std::vector<std::string>{"P-1", "P-2"}));
    // Storing P-9 removes both TAG records and appends one, so TAG=P-9 ends up last; the empty
    // second field leaves TAG2=P-2 where it was.
    attpage_store(symbol, p, {"P-9", ""}, 0);
    EXPECT_EQ(parameters(symbol), (std::vector<std::string>{"TAG2=P-2", "TAGX", "TAG=P-9"}));
}

TEST_F(Pages, NumbersCountsAndEmptyFields) {
    const AttpagePage p = parse("Pump\n NOZZLES (3) Nozzles\n RATING (2) Rating\n TAG Tag\n STAGES Stages\n");
    const int32_t st = 4;
    dbAddAttr(drawing_context, symbol, "STAGES", 1, &st);
    dbAddAttr(drawing_context, symbol, "TAG", 1, "P-1");
    EXPECT_EQ(attpage_fill(symbol, p), (std::vector<std::string>{"", "", "P-1", "4"}));
    // NOZZLES holds three values, so "1 , 2 3 4" becomes 1 2 3 and the 4 is dropped; a comma with
    // blanks round it counts as one separator. RATING holds two: 1e3 is read as 1000 and the 7 is
    // dropped.
    attpage_store(symbol, p, {"1 , 2 3 4", "2.5 1e3 7", "", "5"}, 0);
    EXPECT_EQ(value(symbol, "NOZZLES"), "1 2 3");
    EXPECT_EQ(value(symbol, "RATING"), "2.5 1000");
    EXPECT_EQ(value(symbol, "TAG"), "P-1");  // an empty field leaves the value
    EXPECT_EQ(value(symbol, "STAGES"), "5");
    EXPECT_EQ(attpage_fill(symbol, p), (std::vector<std::string>{"1 2 3", "2.5 1000", "P-1", "5"}));
    EXPECT_EQ(db_problems(), "");
}

// Selectors match a node's ROLE without regard to case: [Tag] finds "tag" and [service] finds
// "SERVICE". Both rows are named ROLE, so the selector is what tells them apart.
TEST_F(Pages, NodeTextsBySelector) {
    const int tag = node("tag", "P-101", {100, 100});
    const int service = node("SERVICE", nullptr, {300, 200});
    const AttpagePage p = parse("Pump\n ROLE [Tag] (t) Tag\n ROLE [service] (t) Service\n");
    EXPECT_EQ(attpage_fill(symbol, p), (std::vector<std::string>{"P-101", ""}));
    attpage_store(symbol, p, {"P-202", "Feed pump"}, 0);
    const int tag_text = dbFirstIndex(drawing_context, tag, RecordType::CHILD_LIST, kLinkLabelText);
    EXPECT_EQ(text_of(tag_text), "P-202");
    EXPECT_EQ(dbGetSrec(drawing_context, tag_text, RecordType::TEXT_STRING, 0, 2), nullptr);  // the old text went
    // The node without a text gets one at its point.
    const int made = dbFirstIndex(drawing_context, service, RecordType::CHILD_LIST, kLinkLabelText);
    ASSERT_GT(made, 0);
    EXPECT_EQ(dbEntityType(drawing_context, made), EntityType::TEXT);
    EXPECT_EQ(text_of(made), "Feed pump");
    const auto at = points(made);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at[0].x, 300);
    EXPECT_EQ(at[0].y, 200);
    EXPECT_EQ(attpage_fill(symbol, p), (std::vector<std::string>{"P-202", "Feed pump"}));
    EXPECT_EQ(db_problems(), "");
}

// editap on the shipped Pump page, answered as the test mode scripts it.
TEST_F(Pages, EditapAcceptedAndCancelled) {
    node("tag", "P-101", {100, 100});
    dbAddAttr(drawing_context, symbol, "AttPage", 1, "pump");
    parameter(symbol, "POINT=FIC101");
    const std::string before = snapshot();

    // Cancel (after typing into fields): nothing changes, not even the flag.
    gfxQueueTestAnswer("TAG=P-1;cancel");
    run("Edit Attribute : ID " + std::to_string(symbol) + " \n");
    EXPECT_EQ(snapshot(), before);

    // A part may name a field by number instead, as #7 does; RATING takes its two numbers in one
    // part. POINT is a parameter, and the check below expects FIC102 to replace FIC101, not to
    // join it.
    gfxQueueTestAnswer("TAG=P-101;STAGES=2;RATING=12.5 40;#7=P-101A;POINT=FIC102;#12=yes");
    run("Edit Attribute : ID " + std::to_string(symbol) + " \n");
    EXPECT_EQ(value(symbol, "TAG"), "P-101");
    EXPECT_EQ(value(symbol, "STAGES"), "2");
    EXPECT_EQ(value(symbol, "RATING"), "12.5 40");
    EXPECT_NE(dbHasAttr(drawing_context, symbol, "SPARE"), nullptr);  // the flag, on OK
    EXPECT_EQ(parameters(symbol), (std::vector<std::string>{"POINT=FIC102"}));
    EXPECT_EQ(db_problems(), "");

    // A page named on the command line; a page that does not exist.
    gfxQueueTestAnswer("SERVICE=Feed");
    run("Edit Attribute Page PumpValve : ID " + std::to_string(symbol) + " \n");
    EXPECT_EQ(value(symbol, "SERVICE"), "(none)");  // PumpValve has no SERVICE row
    // Pum is the beginning of Pump but not a whole page name, so nothing is opened.
    run("Edit Attribute Page Pum : ID " + std::to_string(symbol) + " \n");
    EXPECT_NE(console_text().find("There is no attribute page Pum."), std::string::npos) << console_text();
    const int plain = new_entity(EntityType::LINE, -1, -1, -200);
    run("Edit Attribute : ID " + std::to_string(plain) + " \n");
    EXPECT_NE(console_text().find("The entity has no attribute page"), std::string::npos) << console_text();
}

// Accepted with undo: one undo step puts the entity, the changed node text
// and the node given a new text back as they were.
TEST_F(Pages, AcceptedPageIsUndoneExactly) {
    node("tag", "P-101", {100, 100});
    node("service", nullptr, {200, 100});
    const std::string before = snapshot();
    // The undo step must be open before the page stores anything, and the snapshot comes before
    // that, so it is the state the undo has to bring back.
    ASSERT_TRUE(dbInitUndo(drawing_context, "editap"));
    // #7 and #8 are the fields of the tag and service nodes. The first changes an existing text,
    // the second makes a new entity, so undo has to remove an entity as well as restore records.
    gfxQueueTestAnswer("#7=P-102;#8=Cooling;STAGES=2;POINT=FIC1");
    EXPECT_EQ(attribute_page(symbol, "Pump", 1), 1);
    // Without this check a page that stored nothing would pass the comparison after the undo.
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(db_problems(), "");
    EXPECT_GT(dbUndoLast(drawing_context), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(db_problems(), "");
}

// Page files that cannot be used: each is reported, nothing is shown and
// nothing changes.
TEST_F(Pages, BadPageFilesAreReported) {
    namespace fs = std::filesystem;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (const char* catalogue : {"app_msg", "kelda_msg"})
        fs::copy_file(fs::path(QUARN_TEST_DATA_DIR) / catalogue, data / catalogue);
    const char* old = std::getenv("QUARN_DATA");
    // setenv may invalidate the pointer from getenv, so the value is copied first. Afterwards old
    // serves just as a sign that the variable was set, which decides at the end between restoring
    // and unsetting it.
    const std::string saved = old ? old : "";
    setenv("QUARN_DATA", data.c_str(), 1);
    struct Row {
        const char* file;  // null: no page file
        const char* page;
        std::vector<std::string> messages;
    } rows[] = {
        {nullptr, "Pump", {"attpage.def cannot be read: it does not exist."}},
        {"Pump\n TAG\n", "Pump", {"Bad entry on the attribute page:  TAG"}},
        {"Pump\nValve\n TAG Tag\n", "Pump", {"The attribute page Pump has no entries."}},
        {"Valve\n TAG Tag\n", "Pump", {"There is no attribute page Pump.", "The attribute pages are read from"}},
    };
    const std::string before = snapshot();
    for (const Row& r : rows) {
        fs::remove(data / "attpage.def");
        if (r.file) {
            std::FILE* f = std::fopen((data / "attpage.def").c_str(), "wb");
            std::fputs(r.file, f);
            std::fclose(f);
        }
        console_text().clear();
        // Nothing should take this answer. If a page were opened after all, TAG would change and
        // the snapshot would differ; the clear at the end of the round keeps it from the next row.
        gfxQueueTestAnswer("TAG=changed");
        EXPECT_EQ(attribute_page(symbol, r.page, 1), 0) << r.page;
        for (const std::string& m : r.messages) EXPECT_NE(console_text().find(m), std::string::npos) << console_text();
        gfxClearTestAnswers();
    }
    EXPECT_EQ(snapshot(), before);
    if (old) setenv("QUARN_DATA", saved.c_str(), 1);
    else unsetenv("QUARN_DATA");
}

// The real window: filled from the entity, scrolled past ten rows, the
// picture beside the form, OK storing what was typed.
class PageWindow : public Pages {
protected:
    // Qt reads QT_QPA_PLATFORM when its application object is created, so the variable is set
    // before gfxInitialize; "offscreen" needs no display. The check allows for a process in which
    // the toolkit is already running, as Qt permits one application object.
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!gfxInitialized()) {
            ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, nullptr), 0);
        }
    }
    // The base version turns the test mode on, so it runs first and the mode is turned off after
    // it; the other way round no window would appear.
    void register_commands() override {
        Pages::register_commands();
        gfxSetTestMode(0);
    }
    static QWidget* page() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "attpage_popup" && w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(PageWindow, ShowsFillsAndStores) {
    dbAddAttr(drawing_context, symbol, "TAG", 1, "P-7");
    bool seen = false;
    // attribute_page does not return until the window is closed, so the checks are queued
    // beforehand and run from the event loop while it is open. A failed ASSERT in here leaves the
    // lambda, not the test; seen records that the window was reached.
    QTimer::singleShot(0, [&] {
        QWidget* d = page();
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Attribute Page: Pump");
        auto* tag = d->findChild<QLineEdit*>("TAG");
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->text(), "P-7");
        EXPECT_EQ(tag->width(), 200);
        auto* image = d->findChild<QWidget*>("image");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), QSize(160, 160));
        d->findChild<QLineEdit*>("SERVICE")->setText("Cooling water");
        if (const char* dir = std::getenv("QUARN_GRAB_DIR")) d->grab().save(QString(dir) + "/attpage_pump.png");
        d->findChild<QPushButton*>("OK")->click();
    });
    EXPECT_EQ(attribute_page(symbol, "Pump", 1), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(value(symbol, "SERVICE"), "Cooling water");
    EXPECT_NE(dbHasAttr(drawing_context, symbol, "SPARE"), nullptr);
}

TEST_F(PageWindow, ElevenRowsScrollTenInView) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* d = page();
        ASSERT_NE(d, nullptr);
        seen = true;
        // The scroll bars are shown on a later turn of the event loop.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        auto* area = d->findChild<QScrollArea*>("form");
        ASSERT_NE(area, nullptr);
        auto rows = area->widget()->findChildren<QLineEdit*>();
        ASSERT_EQ(rows.size(), 12);
        // Distance between the tops of two neighbouring rows, so the spacing counts as part of a
        // row. If it were 30 pixels, the view would have to be from 300 to 359 high: ten full
        // rows, but not all twelve fields.
        const int row = rows[1]->parentWidget()->y() - rows[0]->parentWidget()->y();
        EXPECT_GT(row, 0);
        EXPECT_LT(area->viewport()->height(), 12 * row);
        EXPECT_GE(area->viewport()->height(), 10 * row);
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());
        EXPECT_GE(area->viewport()->width(), rows[0]->parentWidget()->width());
        if (const char* dir = std::getenv("QUARN_GRAB_DIR")) d->grab().save(QString(dir) + "/attpage_instrument.png");
        d->close();  // closing the window cancels
    });
    const std::string before = snapshot();
    // A cancelled page returns 1 as well, so 1 means that the page was shown, and 0, as in
    // BadPageFilesAreReported, that it could not be.
    EXPECT_EQ(attribute_page(symbol, "Instrument", 1), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
