// A drawing opened, a symbol edited through its attribute page (the test
// mode answers the page: once cancelled, once filled in), linked and
// checked; a damaged drawing checked and repaired. The saved drawings are
// read back.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/lumdb/verify.h"
#include "tests/programs/program.h"

namespace {

// The drawing's symbol and the point after it, the first ordinary entities.
constexpr int kSymbol = kFirstOrdinaryEntity;

// A drawing with the attribute definitions of the Pump page and one symbol
// that names its page.
void make_pump_drawing(ProgramRun& run) {
    // The builder runs inside save_drawing, so an ASSERT that fails here leaves only this lambda,
    // not the calling function. The order of the calls matters: entity numbers are handed out as
    // entities are made, and the cases address the symbol by its number.
    save_drawing(run, "pump.vzd", [](DrawingContext* d) {
        // Three definitions of three kinds: a text, an integer and a flag. AttPage is not among
        // them; storing it on the symbol below brings the count of definitions to the four that a
        // later case expects.
        dbNewAttrEntity(d, "TAG", kAttrText);
        dbNewAttrEntity(d, "STAGES", kAttrInteger);
        dbNewAttrEntity(d, "SPARE", kAttrFlag);
        const int symbol = dbNewEntity(d);
        // The command lines are built from kSymbol. If the first new entity had another number,
        // the commands would pick something else, so the builder stops here.
        ASSERT_EQ(symbol, kSymbol);
        dbSetType(d, symbol, EntityType::SYMBOL);
        // The length 5 is the four letters of PUMP and the closing null byte.
        dbAddSrec(d, symbol, RecordType::TEXT_STRING, 0, 5, "PUMP");
        dbAddAttr(d, symbol, "AttPage", 1, "Pump");
        dbAddAttr(d, symbol, "TAG", 1, "P-1");
        const int other = dbNewEntity(d);
        ASSERT_EQ(other, kSymbol + 1);
        dbSetType(d, other, EntityType::CPOINT);
        // The second entity gets one point. It is the partner in Link Entity and the second target
        // of the attribute commands, and it starts without attributes of its own.
        const Point2 p{50, 50};
        dbAddSrec(d, other, RecordType::COORDINATE_LIST, 0, sizeof p, &p);
    });
}

// Two entities, the first listing the second as its child without the
// second naming it, and an empty record on the second.
constexpr int kParent = kFirstOrdinaryEntity, kChild = kFirstOrdinaryEntity + 1;

// Damages a drawing in two ways by writing raw records with dbAddSrec. A link made with dbConnect
// would not do if the damage is to be a list on one side only.
void make_damaged_drawing(ProgramRun& run) {
    save_drawing(run, "damaged.vzd", [](DrawingContext* d) {
        ASSERT_EQ(dbNewEntity(d), kParent);
        ASSERT_EQ(dbNewEntity(d), kChild);
        // Link records hold entity numbers as 16-bit integers, so one child takes the 2 bytes
        // given as the length below.
        const int16_t child = int16_t(kChild);
        dbAddSrec(d, kParent, RecordType::CHILD_LIST, kLinkUserGroup, 2, &child);  // b does not name a
        // Type 77 and sub id 1 are the numbers the expected message quotes, so they change
        // together with it.
        dbAddSrec(d, kChild, 77, 1, 0, nullptr);                                   // an empty record
    });
}

// A netline linked to a terminal and a string, neither holding a point.
constexpr int kBareNetline = kFirstOrdinaryEntity, kBareString = kFirstOrdinaryEntity + 1,
              kTerminal = kFirstOrdinaryEntity + 2;

// Makes the netline and the string without coordinates, while the terminal gets a point. The
// repair is expected to delete the first two and to keep the third, together with a link list
// cleared of the deleted netline.
void make_pointless_drawing(ProgramRun& run) {
    save_drawing(run, "pointless.vzd", [](DrawingContext* d) {
        // The order of the types fixes the numbers: netline first, then string, then terminal, as
        // kBareNetline, kBareString and kTerminal say. Nothing here asserts it, so a changed order
        // would make the later calls address the wrong entities.
        for (int type : {EntityType::NETLINE, EntityType::STRING, EntityType::TERMINAL}) {
            const int e = dbNewEntity(d);
            dbSetType(d, e, type);
        }
        const Point2 p{50, 50};
        dbAddSrec(d, kTerminal, RecordType::COORDINATE_LIST, 0, sizeof p, &p);
        const int16_t netline = int16_t(kBareNetline);
        // The link starts at the terminal and names the netline as its child. It gives the repair
        // a reference to clean up when the netline goes.
        dbConnect(d, kTerminal, &netline, 1, RecordType::CHILD_LIST, kLinkNetStart);
    });
}

// The closing space separates this pick from the next one, since the cases append a second ID
// directly. The string is defined above kAttributes because objects of one source file are
// initialised in the order they are written, and the table reads it.
const std::string kSymbolId = "ID " + std::to_string(kSymbol) + " ";

// A data folder without the page definitions, or with a FIFO in their
// place: Edit Attribute names the file it cannot read, and why, at once.
ProgramCase attribute_pages_unread(const char* name, bool fifo, const std::string& why) {
    // Builds one case from the kind of obstacle and the reason expected in the message. The lambda
    // takes fifo by value because it runs after this function has returned. The page must not
    // appear at all, hence the field output forbidden in not_err.
    return {.name = name,
            .prepare =
                [fifo](ProgramRun& run) {
                    // The first command of the launch opens pump.vzd, so the drawing has to be
                    // written before the program starts.
                    make_pump_drawing(run);
                    run.link_shipped_data("data", "attpage.def");
                    if (fifo) {
                        // Opening a FIFO for reading normally waits until someone opens it for
                        // writing, and nobody does here. A program that simply opened the file
                        // would hang until the 20 seconds ran out. Mode 0600 lets the owner read
                        // it, so the refusal comes from the kind of file and not from its
                        // permissions.
                        ASSERT_EQ(::mkfifo(run.at("data/attpage.def").c_str(), 0600), 0);
                    }
                },
            .launches = {{.keldarc = "Open Graphic File {home}/pump.vzd :\n"
                                     "Edit Attribute : " +
                                     kSymbolId + "\nExit Quarn :\n",
                          .answers = "cancel",
                          .data = "{home}/data",
                          .timeout_ms = 20000,
                          .out = {"The file {home}/data/attpage.def cannot be read: " + why + "."},
                          .not_err = {"quarn-test: attpage-field"}}}};
}

// In the answers a comma separates one showing of the page from the next and semicolons separate
// the entries. The first showing types P-9 and cancels; the second types P-2, 3 and Feed water and
// is accepted. A launch that opens the page more or fewer times needs its answers changed with it.
const std::vector<ProgramCase> kAttributes = {
    {.name = "PageCancelledThenAcceptedReachesTheSavedDrawing",
     .prepare = make_pump_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/pump.vzd :\n"
                              "Edit Attribute : " +
                              kSymbolId +
                              "\n"
                              "SaveAs Graphic File {home}/cancelled.vzd :\n"
                              "Edit Attribute : " +
                              kSymbolId +
                              "\n"
                              "Link Entity : " +
                              kSymbolId + "ID " + std::to_string(kSymbol + 1) +
                              " \n"
                              "Verify Database : \n"
                              "SaveAs Graphic File {home}/accepted.vzd :\nExit Quarn :\n",
                   .answers = "TAG=P-9;cancel,TAG=P-2;STAGES=3;#2=Feed water",
                   .timeout_ms = 20000,
                   .out = {"0 problems found."},
                   // What the page showed: the symbol's tag, an empty stages field.
                   .err = {"quarn-test: attpage-field Tag number=P-1", "quarn-test: attpage-field Number of stages=\n"},
                   .drawings = {{"cancelled.vzd",
                                 [](const SavedDrawing& c) {
                                     // P-9 had been typed before the page was cancelled, so the
                                     // old value P-1 shows that the typed text was dropped and not
                                     // merely that nothing was entered.
                                     EXPECT_EQ(c.text_attr(kSymbol, "TAG"), "P-1");
                                     EXPECT_EQ(dbHasAttr(c.context(), kSymbol, "STAGES"), nullptr);
                                     EXPECT_EQ(dbHasAttr(c.context(), kSymbol, "SPARE"),
                                               nullptr);  // opening the page set nothing
                                 }},
                                {"accepted.vzd",
                                 [](const SavedDrawing& a) {
                                     EXPECT_EQ(a.text_attr(kSymbol, "TAG"), "P-2");
                                     // STAGES is defined as an integer, so its record is decoded
                                     // with AttributeValue::integer instead of being read as text.
                                     // The assertion comes first because the record is
                                     // dereferenced on the way.
                                     Srec* stages = dbHasAttr(a.context(), kSymbol, "STAGES");
                                     ASSERT_NE(stages, nullptr);
                                     int32_t v = 0;
                                     ASSERT_TRUE(AttributeValue::integer(stages->data, stages->length, 0, &v));
                                     EXPECT_EQ(v, 3);
                                     // No answer names SPARE, so the flag comes from accepting the
                                     // page. The cancelled drawing above must not have it.
                                     EXPECT_NE(dbHasAttr(a.context(), kSymbol, "SPARE"), nullptr);
                                     // not defined before: a text attribute
                                     EXPECT_EQ(a.text_attr(kSymbol, "SERVICE"), "Feed water");
                                     // Link Entity was given the symbol first and the point
                                     // second; the symbol's EQUAL_LIST therefore names the next
                                     // entity number.
                                     EXPECT_EQ(
                                         dbFirstIndex(a.context(), kSymbol, RecordType::EQUAL_LIST, kLinkUserGroup),
                                         kSymbol + 1);
                                     // The console already reported 0 problems before the save.
                                     // This second check runs on the drawing read back, so it also
                                     // covers what saving and loading did to the links and
                                     // attributes.
                                     EXPECT_EQ(dbVerify(a.context(), nullptr, nullptr), 0);
                                 }}}}}},
    attribute_pages_unread("MissingAttributePageFileIsNamedWithWhy", false, "it does not exist"),
    attribute_pages_unread("AttributePageFileThatIsAFifoIsRefusedAtOnce", true, "it is a FIFO"),
    // The drawing defines TAG, STAGES and SPARE; the names are typed in
    // other cases. Each command finds the definition, and the values stored
    // name it: no second definition is made.
    {.name = "AttributeNamesInAnotherCaseFindTheDrawingsDefinitions",
     .prepare = make_pump_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/pump.vzd :\n"
                              "Add Attribute Attributes stages,3;Spare : " +
                              kSymbolId + "ID " + std::to_string(kSymbol + 1) +
                              " \n"
                              "Copy Attribute Attributes tag : " +
                              kSymbolId + "ID " + std::to_string(kSymbol + 1) +
                              " \n"
                              "Delete Attribute Attributes sPaRe : " +
                              kSymbolId +
                              "\n"
                              "Highlight Entity Action 1 Attributes Stages,3 :\n"
                              "SaveAs Graphic File {home}/cased.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"Attribute values deleted: 1.", "2 entities found."},
                   .not_out = {"An attribute name is expected.", "No keyword here begins"},
                   .drawings = {{"cased.vzd", [](const SavedDrawing& s) {
                                     DrawingContext* d = s.context();
                                     char* names = nullptr;
                                     // A name stored as a new definition because its case differs,
                                     // such as stages beside STAGES, would raise this count to 5
                                     // or more.
                                     EXPECT_EQ(dbGetAttrList(d, &names), 4);  // the three and AttPage
                                     // The list is allocated by dbGetAttrList and belongs to the
                                     // caller.
                                     std::free(names);
                                     // Both entities must agree: Add Attribute gave each the value
                                     // 3, and Copy Attribute took P-1 from the symbol to the
                                     // point, which had no TAG before.
                                     for (int e : {kSymbol, kSymbol + 1}) {
                                         Srec* stages = dbHasAttr(d, e, "STAGES");
                                         ASSERT_NE(stages, nullptr) << e;
                                         int32_t v = 0;
                                         ASSERT_TRUE(AttributeValue::integer(stages->data, stages->length, 0, &v));
                                         EXPECT_EQ(v, 3);
                                         EXPECT_EQ(s.text_attr(e, "TAG"), "P-1");
                                     }
                                     // SPARE was added to both entities and deleted with only the
                                     // symbol picked. The flag left on the point shows that the
                                     // deletion kept to the pick, matching the one deleted value
                                     // on the console.
                                     EXPECT_EQ(dbHasAttr(d, kSymbol, "SPARE"), nullptr);
                                     EXPECT_NE(dbHasAttr(d, kSymbol + 1, "SPARE"), nullptr);
                                 }}}}}},
    {.name = "VerdbRepairsADamagedDrawing",
     .prepare = make_damaged_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/damaged.vzd :\nVerify Database :\nVerify Database Repair :\n"
                              "SaveAs Graphic File {home}/repaired.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"Entity " + std::to_string(kParent) + " lists the child " + std::to_string(kChild) +
                               " (kind 100)",
                           "Empty record: type 77, sub id 1.", "1 problems repaired."},
                   .drawings = {{"repaired.vzd",
                                 [](const SavedDrawing& s) {
                                     // The repair completes the half link instead of dropping it:
                                     // the child now names its parent, as the parent already
                                     // listed the child.
                                     EXPECT_EQ(
                                         dbFirstIndex(s.context(), kChild, RecordType::PARENT_LIST, kLinkUserGroup),
                                         kParent);
                                     EXPECT_EQ(dbGetSrec(s.context(), kChild, 77, 0, 1), nullptr);
                                     EXPECT_EQ(dbVerify(s.context(), nullptr, nullptr), 0);
                                 }}}}}},
    {.name = "VerdbFindsStringsAndNetlinesWithoutPoints",
     .prepare = make_pointless_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/pointless.vzd :\nVerify Database Repair :\n"
                              "SaveAs Graphic File {home}/repaired.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"Entity " + std::to_string(kBareNetline) + ", a netline, has no points.",
                           "Entity " + std::to_string(kBareString) + ", a string, has no points.",
                           "2 problems repaired."},
                   .drawings = {{"repaired.vzd",
                                 [](const SavedDrawing& s) {
                                     // A negative type is how the test recognises that the entity
                                     // is gone.
                                     EXPECT_LT(dbEntityType(s.context(), kBareNetline), 0);
                                     EXPECT_LT(dbEntityType(s.context(), kBareString), 0);
                                     EXPECT_EQ(dbEntityType(s.context(), kTerminal), EntityType::TERMINAL);
                                     // Index 0 means that the list names no entity. Had the repair
                                     // deleted the netline alone, the terminal would still point
                                     // to its number.
                                     EXPECT_EQ(
                                         dbFirstIndex(s.context(), kTerminal, RecordType::CHILD_LIST, kLinkNetStart),
                                         0);
                                     EXPECT_EQ(dbVerify(s.context(), nullptr, nullptr), 0);
                                 }}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Attributes, kAttributes);
