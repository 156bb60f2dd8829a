// The TDC importer run by the whole program: the sample picture, written in
// both record modes, imported with the shared symbols the data folder ships
// and saved; the saved drawing and the filed symbols are read back. Without
// the symbol folder nothing is imported.
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumtrend/lumtrend.h"
#include "tests/programs/program.h"
#include "tests/support/dbcheck.h"
#include "tests/tdc/tdc_source.h"

namespace {

using namespace tdc_test;

struct Saved {
    int id = 0, type = 0, layer = 0;
    std::string text;  // text or symbol name
    std::vector<std::string> mmi;
    std::vector<int> parts;               // symbol parts (child list of kind 3)
    std::string actions;                  // "ActionList"
    std::vector<std::string> conditions;  // of its animation rows
    std::string variable, format;         // of its variable animation
    bool rectangle = false;               // it has a rectangle animation
};

struct Drawing {
    std::string problems;
    double sheet_width = 0;
    std::vector<std::string> mmi;  // of the drawing entity
    std::vector<Saved> entities;
    std::vector<const Saved*> of_type(int type) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == type) out.push_back(&s);
        return out;
    }
    std::vector<const Saved*> symbols(const std::string& name) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == EntityType::SYMBOL && s.text == name) out.push_back(&s);
        return out;
    }
    // Type, layer and text of every entity in order (a conditional's symbol
    // without the source offset in its name): two imports of one picture
    // give the same.
    std::string outline() const {
        std::string out;
        for (const Saved& s : entities) {
            const bool conditional = s.text.rfind("$TDC_SYM_DIR/cond_", 0) == 0;
            out += std::to_string(s.type) + "/" + std::to_string(s.layer) + " " +
                   (conditional ? std::string("a conditional") : s.text) + "\n";
        }
        return out;
    }
};

std::vector<std::string> mmi_of(DrawingContext* d, int e) {
    std::vector<std::string> out;
    int len = 0;
    for (int n = 1; unsigned char* p = dbGetSrecData(d, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &len); ++n)
        out.emplace_back(reinterpret_cast<char*>(p), TextString::length(p, len));
    return out;
}

Drawing read(const SavedDrawing& saved) {
    Drawing out;
    DrawingContext* d = saved.context();
    out.problems = db_problems(d);
    if (const ViewportData* v = dbViewport(d, 0)) out.sheet_width = v->width;
    out.mmi = mmi_of(d, kDrawingEntity);
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        Saved s;
        s.id = e;
        s.type = dbEntityType(d, e);
        s.layer = dbEntityLayer(d, e);
        s.text = saved.text(e);
        s.mmi = mmi_of(d, e);
        if (const char* a = dbHasTextAttr(d, e, "ActionList")) s.actions = a;
        if (AniData* a = rvReadAniData(d, e, ANI_STORED)) {
            for (int i = 0; i < a->row_count; ++i)
                s.conditions.push_back(a->rows[i].condition ? a->rows[i].condition : "");
            if (a->variable && a->variable->variable) s.variable = a->variable->variable;
            if (a->variable && a->variable->format) s.format = a->variable->format;
            s.rectangle = a->rectangle != nullptr;
            rvFreeAniData(a);
        }
        int len = 0;
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::CHILD_LIST, kLinkSymbolParts, 1, &len))
            for (int i = 0; i + 1 < len; i += 2) {
                int16_t id;
                std::memcpy(&id, p + i, 2);
                s.parts.push_back(id);
            }
        out.entities.push_back(s);
    }
    return out;
}

// The symbol folder holds the shared symbols the data folder ships; the
// enumerations and QUE_KEY files lie beside the picture.
void tdc_home(ProgramRun& run) {
    ASSERT_TRUE(QDir(run.folder()).mkpath("sym"));
    const QDir shipped(QString(QUARN_BINARY_DIR) + "/bin/data/tdc");
    ASSERT_TRUE(shipped.exists());
    for (const QString& f : shipped.entryList({"*.sym"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(f), run.folder() + "/sym/" + f));
    run.put("enum.txt", kEnumerations);
    run.put("keys.txt", kQueKeys);
}

// Imports PLANT.DX and saves the drawing as `saved`.
Launch importing(const std::string& saved) {
    return {.keldarc =
                "Input Tdc File {home}/PLANT.DX Enumerations {home}/enum.txt Quekeys {home}/keys.txt :\n"
                "SaveAs Graphic File {home}/" +
                saved + " :\nExit Quarn :\n",
            .env = {{"TDC_SYM_DIR", "{home}/sym"}, {"TDC_GRAPHIC_DIR", "{home}/pictures"}}};
}

void expect_sample_picture(const SavedDrawing& saved) {
    const Drawing d = read(saved);
    EXPECT_EQ(d.problems, "");
    EXPECT_DOUBLE_EQ(d.sheet_width, 640.0);

    // Lines, solids and texts of the picture itself.
    EXPECT_GE(d.of_type(EntityType::STRING).size(), 1u);
    EXPECT_GE(d.of_type(EntityType::POLYGON).size(), 1u);
    EXPECT_GE(d.of_type(EntityType::TEXT).size(), 2u);

    // Two references to VALVE and the variant's: each expanded, the first
    // with its parameters.
    const auto valves = d.symbols("$TDC_SYM_DIR/PLANT-VALVE");
    ASSERT_EQ(valves.size(), 3u) << d.outline();
    for (const Saved* v : valves) EXPECT_EQ(v->parts.size(), 2u) << "the valve's line and solid";
    EXPECT_EQ(valves[0]->mmi, (std::vector<std::string>{"TDC_A=5", "TDC_B={X:PV}"}));
    EXPECT_EQ(valves[1]->mmi, (std::vector<std::string>{"TDC_A=6"}));
    // Relative layers: the parts show the reference's colour.
    for (int part : valves[0]->parts)
        for (const Saved& s : d.entities)
            if (s.id == part) {
                EXPECT_EQ(s.layer, valves[0]->layer);
            }

    // The shared symbols have their parts.
    for (const char* shared : {"$TDC_SYM_DIR/bar", "$TDC_SYM_DIR/target-INVISIBLE"}) {
        const auto s = d.symbols(shared);
        ASSERT_EQ(s.size(), 1u) << shared << "\n" << d.outline();
        EXPECT_FALSE(s[0]->parts.empty()) << shared;
    }

    // The dynamics: the pick area's script, the bar's rectangle, the value
    // field's variable and the conditional's colour states, which its
    // members take over.
    const auto pick = d.symbols("$TDC_SYM_DIR/target-INVISIBLE");
    EXPECT_TRUE(has(pick[0]->actions, "Action=Load,\"$TDC_GRAPHIC_DIR/OVERVIEW.vzd\"; ")) << pick[0]->actions;
    EXPECT_TRUE(d.symbols("$TDC_SYM_DIR/bar")[0]->rectangle);
    bool value = false;
    for (const Saved* f : d.of_type(EntityType::TNODE))
        if (f->variable == "LOOP:PV") {
            value = true;
            EXPECT_EQ(f->format, "%6.2f");
        }
    EXPECT_TRUE(value) << d.outline();
    const Saved* conditional = nullptr;
    for (const Saved* s : d.of_type(EntityType::SYMBOL))
        if (s->text.rfind("$TDC_SYM_DIR/cond_PLANT-", 0) == 0) conditional = s;
    ASSERT_NE(conditional, nullptr);
    EXPECT_EQ(conditional->parts.size(), 3u) << "the tank, its label's field and text";
    for (const Saved* t : d.of_type(EntityType::TEXT))
        if (t->text == "TANK 1") {
            EXPECT_EQ(t->conditions.size(), 2u) << "the tank's colour states on its label";
        }

    // The drawing's own parameters.
    for (const char* p : {"_CHANGEZONE_UP=FALSE", "_CURRENTTYPE=MIMIC", "_DRAWINGTYPE=MIMIC", "_SELECT=0",
                          "_TARGET_SELECTED=0", "_CURRENT=$TDC_GRAPHIC_DIR/PLANT.vzd"})
        EXPECT_NE(std::find(d.mmi.begin(), d.mmi.end(), p), d.mmi.end()) << p;
}

// The subpicture and the conditional were filed beside the shared symbols.
void expect_filed_symbols(ProgramRun& run, const RunResult&) {
    EXPECT_TRUE(run.holds("sym/PLANT-VALVE.sym"));
    EXPECT_FALSE(QDir(run.folder() + "/sym").entryList({"cond_PLANT-*.sym"}, QDir::Files).isEmpty());
}

// The picture as counted records gives the drawing the text records gave.
void expect_same_as_text_mode(ProgramRun& run, const RunResult&) {
    const SavedDrawing text(run.at("out.vzd")), counted(run.at("counted.vzd"));
    ASSERT_TRUE(text.loaded());
    ASSERT_TRUE(counted.loaded());
    EXPECT_EQ(read(counted).outline(), read(text).outline());
}

// The picture with bare line feeds for line ends.
std::string as_bare_lines(const Records& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\n";
    return out;
}

// A picture of two texts, the first `first`, written by `lines`: both
// texts come in whole, in order, and the console says `says` (nothing of
// line ends, cuts or guesses when it is empty).
Records text_picture(const std::string& first) {
    return variables() +
           object("PICTURE", Records{attr("PICTURE NAME", "LINES")} +
                                 object("TEXT", {attr("STRING", "   " + first), attr("POSITION (X, Y)", "(4, 2)"),
                                                 attr("COLOR", "WHITE")}) +
                                 object("TEXT", {attr("STRING", "   AFTER"), attr("POSITION (X, Y)", "(4, 6)"),
                                                 attr("COLOR", "WHITE")}));
}

ProgramCase texts_with_line_ends(const char* name, std::string (*lines)(const Records&), const std::string& first,
                                 const std::string& says = "") {
    const Records picture = text_picture(first);
    Launch l = importing("out.vzd");
    l.not_out = {"not processed", "holds nothing"};
    if (says.empty()) l.not_out.insert(l.not_out.end(), {"line ends", "cut short", "line feed"});
    else l.out = {says};
    l.drawings = {{"out.vzd", [first](const SavedDrawing& s) {
                       const Drawing d = read(s);
                       std::vector<std::string> texts;
                       for (const Saved* t : d.of_type(EntityType::TEXT)) texts.push_back(t->text);
                       EXPECT_EQ(texts, (std::vector<std::string>{first, "AFTER"}));
                   }}};
    return {.name = name, .files = {{"PLANT.DX", lines(picture)}}, .prepare = tdc_home, .launches = {l}};
}

// A picture `source` that holds more after the END that closed its
// PICTURE: the console says so once, `where` naming the lines, and the
// drawing holds the `texts` texts read before it.
ProgramCase more_after_picture(const char* name, const std::string& source, const std::string& where, size_t texts) {
    Launch l = importing("out.vzd");
    l.out = {"The TDC picture {home}/PLANT.DX holds more after the END of its PICTURE " + where +
             " it was not imported."};
    l.drawings = {
        {"out.vzd", [texts](const SavedDrawing& s) { EXPECT_EQ(read(s).of_type(EntityType::TEXT).size(), texts); }}};
    return {.name = name, .files = {{"PLANT.DX", source}}, .prepare = tdc_home, .launches = {l}};
}

// The sample picture with a page break (form feed, carriage return) and
// its two header records after its first `at` records.
Records with_page_break(size_t at) {
    Records r = sample_picture();
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), {"\f\r", "PAGE 2", "TDC PICTURE SOURCE"});
    return r;
}

// The sample picture cut before the END of its PICTURE.
Records sample_without_its_end() {
    Records r = sample_picture();
    r.pop_back();
    return r;
}

// The records of a source whose first `first` records end with `head` and
// the rest with `tail`.
std::string with_line_ends(const Records& records, size_t first, const char* head, const char* tail) {
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) out += records[i] + (i < first ? head : tail);
    return out;
}

// The sample picture imports whole from `source`; the console says `says`
// (nothing about line ends when it is empty).
ProgramCase sample_from(const char* name, const std::string& source, const std::string& says) {
    Launch l = importing("out.vzd");
    l.not_out = {"not processed", "holds nothing", "VARIABLES", "holds more"};
    if (says.empty()) l.not_out.push_back("line ends");
    else l.out = {says};
    l.drawings = {{"out.vzd", expect_sample_picture}};
    return {.name = name, .files = {{"PLANT.DX", source}}, .prepare = tdc_home, .launches = {l}};
}

Launch dumping() {
    return {.keldarc =
                "Input Tdc File {home}/PLANT.DX Dump Enumerations {home}/enum.txt Quekeys {home}/keys.txt :\n"
                "Exit Quarn :\n",
            .env = {{"TDC_SYM_DIR", "{home}/sym"}}};
}

// A source that yields no record (empty, or one line without its end) says
// so, imports nothing and leaves an old dump as it was.
ProgramCase nothing_in(const char* name, const std::string& source) {
    Launch dump = dumping();
    dump.out = {"The TDC picture {home}/PLANT.DX holds nothing: no record was read from it, and no dump is written."};
    dump.files = {file_is("PLANT.txt", "the old dump\n")};
    Launch import = importing("out.vzd");
    import.out = {"The TDC picture {home}/PLANT.DX holds nothing: no record was read from it. Nothing was imported."};
    import.drawings = {{ "out.vzd", [](const SavedDrawing& s) { EXPECT_TRUE(read(s).entities.empty());
}
}  // namespace
}
;
return {.name = name,
        .files = {{"PLANT.DX", source}, {"PLANT.txt", "the old dump\n"}},
        .prepare = tdc_home,
        .launches = {dump, import}};
}

// What stands where a subpicture is filed is refused for what it is, not
// taken for a symbol of another picture.
enum class SymbolTarget { Fifo, Folder, ReadOnly };
ProgramCase symbol_target(const char* name, SymbolTarget kind, const char* says) {
    Launch l = importing("out.vzd");
    l.before = [kind](ProgramRun& run) {
        run.put("PLANT.DX", as_text(sample_picture()));
        const std::string at = run.at("sym/PLANT-VALVE.sym");
        switch (kind) {
        case SymbolTarget::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
        case SymbolTarget::Folder: ASSERT_TRUE(QDir(run.folder()).mkpath("sym/PLANT-VALVE.sym")); break;
        case SymbolTarget::ReadOnly:
            run.put("sym/PLANT-VALVE.sym", "old");
            ASSERT_EQ(::chmod(at.c_str(), 0444), 0);
            break;
        }
    };
    l.out = {std::string("The file {home}/sym/PLANT-VALVE.sym cannot be written: ") + says + ".",
             "symbol file could not be written"};
    l.not_out = {"belongs to"};
    return {.name = name, .prepare = tdc_home, .launches = {l}};
}

// A subpicture reference finds its definition whatever the case of the
// name it uses, as symbol names are found; one that names no subpicture is
// said.
ProgramCase subpicture_used_by_case() {
    const Records valve = object(
        "SUBPICTURE Valve", object("LINE", {attr("COLOR", "GREEN"), attr("NUMBER OF VERTICES", "2"),
                                            attr("VERTICES (X, Y)", "(0, 0)"), attr("VERTICES (X, Y)", "(40, 40)")}));
    const auto reference = [](const std::string& used) {
        return object("SUBPICTURE REFERENCE", Records{attr("SUBPICTURE USED", used), attr("SCALE (X, Y)", "(1, 1)")} +
                                                  dimensions("(100, 100)", "(140, 140)"));
    };
    const Records picture = variables() + object("PICTURE", Records{attr("PICTURE NAME", "PLANT")} + valve +
                                                                reference("VALVE") + reference("NOSUCH"));
    Launch l = importing("out.vzd");
    l.out = {"Warning: SUBPICTURE REFERENCE NOSUCH: no subpicture of that name is found; nothing placed"};
    l.not_out = {"REFERENCE VALVE"};
    l.drawings = {{"out.vzd", [](const SavedDrawing& s) {
                       const Drawing d = read(s);
                       const auto valves = d.symbols("$TDC_SYM_DIR/PLANT-Valve");
                       ASSERT_EQ(valves.size(), 1u) << d.outline();
                       EXPECT_EQ(valves[0]->parts.size(), 1u) << "the valve's line";
                       EXPECT_EQ(d.of_type(EntityType::SYMBOL).size(), 1u) << d.outline();
                   }}};
    return {.name = "ASubpictureIsFoundWhateverTheCaseOfItsNameAndOneNotFoundIsSaid",
            .files = {{"PLANT.DX", as_text(picture)}},
            .prepare = tdc_home,
            .launches = {l}};
}

const std::vector<ProgramCase> kTdc = {
    subpicture_used_by_case(),
    {.name = "APictureWithBareLineFeedsImportsAndDumps",
     .prepare = tdc_home,
     .launches = {[] {
                      Launch l = importing("out.vzd");
                      l.before = [](ProgramRun& run) { run.put("PLANT.DX", as_bare_lines(sample_picture())); };
                      l.not_out = {"not processed", "holds nothing"};
                      l.drawings = {{"out.vzd", expect_sample_picture}};
                      l.check = expect_filed_symbols;
                      return l;
                  }(),
                  [] {
                      Launch l = dumping();
                      l.files = {file_starts("PLANT.txt", sample_picture()[0] + "\n" + sample_picture()[1] + "\n")};
                      return l;
                  }()}},
    // A line feed inside a record of a CR LF source is a character of the
    // record, whatever the piece after it looks like: the line ends after
    // it are CR LF, so the file's line ends do not change there. A source
    // without any CR LF ends its lines at the line feed; there a line of
    // a string's text after its line feed is read as the rest of it.
    texts_with_line_ends("ALineFeedInATextOfACrLfPictureIsKeptInTheText", as_text, "AB\nCD"),
    texts_with_line_ends("ALineFeedBeforeEndInATextOfACrLfPictureIsKeptInTheText", as_text, "AB\nEND"),
    texts_with_line_ends("ALineFeedBeforeASmallEndInATextOfACrLfPictureIsKeptInTheText", as_text, "HIGH\nend"),
    texts_with_line_ends("ALineFeedBeforeBeginInATextOfACrLfPictureIsKeptInTheText", as_text, "AB\nBEGIN"),
    texts_with_line_ends("ALineFeedPast255CharactersOfACrLfPictureIsKeptInTheText", as_text,
                         std::string(260, 'x') + "\nEND"),
    texts_with_line_ends("APictureWithBareLineFeedsReadsItsTexts", as_bare_lines, "AB CD"),
    texts_with_line_ends("ALineFeedInATextOfABareLineFeedPictureIsKeptAndSaid", as_bare_lines, "AB\nCD",
                         "The STRING before line 11 of the TDC picture {home}/PLANT.DX goes on past a line feed: "
                         "that line was read as the rest of its text."),
    // A picture cut short imports what it holds and says where it was cut.
    sample_from("APictureCutInALineImportsWhatItHoldsAndSaysSo",
                with_line_ends(sample_without_its_end(), 0, "", "\r\n") +
                    "TEXT\r\nBEGIN\r\n" + attr("STRING", "   LOST"),
                "The TDC picture {home}/PLANT.DX is cut short: its last line, line " +
                    std::to_string(sample_picture().size() + 2) + ", has no line end and was not read."),
    sample_from("APictureCutBeforeItsEndImportsWhatItHoldsAndSaysSo",
                with_line_ends(sample_without_its_end(), 0, "", "\r\n"),
                "The TDC picture {home}/PLANT.DX is cut short: it ends inside an object that has no END. What it "
                "holds was imported."),
    // Lines ended by a lone carriage return end no record: the rest of the
    // picture is not read, and the console says from which line.
    {.name = "APictureWhoseLineFeedsTurnIntoCarriageReturnsSaysWhereItStops",
     .files = {{"PLANT.DX", with_line_ends(sample_picture(), 12, "\n", "\r")}},
     .prepare = tdc_home,
     .launches = {[] {
         Launch l = importing("out.vzd");
         l.out = {"The lines of the TDC picture {home}/PLANT.DX end from line 13 at a bare carriage return, which "
                  "ends no record: the rest of the picture was not read."};
         return l;
     }()}},
    {.name = "ATextWithoutAPositionIsSaid",
     .files = {{"PLANT.DX", as_text(variables() + object("PICTURE", Records{attr("PICTURE NAME", "LINES")} +
                                                                      object("TEXT", {attr("STRING", "   NOWHERE")})))}},
     .prepare = tdc_home,
     .launches = {[] {
         Launch l = importing("out.vzd");
         l.out = {"Warning: TEXT object STRING \"NOWHERE\" has no POSITION; not processed"};
         return l;
     }()}},
    // What follows the END that closed the PICTURE is not imported, and the
    // console says from which line: an END in a text's string of a bare
    // line feed picture closes its text early (and the PICTURE with the
    // text's own END), and a TEXT after the PICTURE's END; a subpicture
    // definition after it is filed by its own pass and is no loss.
    sample_from("AnEndOfFileMarkAfterThePictureIsNoMore", as_text(sample_picture()) + "\x1A\r\n", ""),
    more_after_picture("AnEndInATextOfABareLineFeedPictureSaysWhatItLeftUnread",
                       as_bare_lines(text_picture("AB\nEND")), "at line 14: from line 15 on", 0),
    more_after_picture("ATextAfterThePictureEndIsSaidButADefinitionThereIsNot",
                       as_text(text_picture("AB") + object("SUBPICTURE LATER", object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(0, 0)"), attr("VERTICES (X, Y)", "(9, 9)")})) +
                               object("TEXT", {attr("STRING", "   LOST"), attr("POSITION (X, Y)", "(4, 9)")})),
                       "at line 20: from line 30 on", 2),
    // A CR LF source whose line ends were converted to line feeds keeps its
    // page break as FF CR LF: the first line end makes it a source of line
    // feeds, and the page break still hides its header.
    sample_from("ACrLfPictureConvertedToLineFeedsImportsWithItsPageBreak",
                with_line_ends(with_page_break(9), 0, "", "\n"), ""),
    sample_from("APictureWithPageBreakAndCrLfImports", with_line_ends(with_page_break(9), 0, "", "\r\n"), ""),
    // Line ends that change midway: the picture comes in whole and the
    // console says at which line.
    sample_from("APictureWhoseCrLfTurnsIntoLineFeedsSaysWhere", with_line_ends(with_page_break(9), 40, "\r\n", "\n"),
                "The line ends of the TDC picture {home}/PLANT.DX change at line 41 from CR LF to a bare line feed"),
    sample_from("APictureWhoseLineFeedsTurnIntoCrLfSaysWhere", with_line_ends(with_page_break(9), 40, "\n", "\r\n"),
                "The line ends of the TDC picture {home}/PLANT.DX change at line 41 from a bare line feed to CR LF"),
    nothing_in("AnEmptyPictureSaysSoAndKeepsTheOldDump", ""),
    nothing_in("APictureOfOneUnendedLineSaysSoAndKeepsTheOldDump", "PICTURE"),
    symbol_target("ASubpictureOverAFifoSaysItIsAFifo", SymbolTarget::Fifo, "it is a FIFO"),
    symbol_target("ASubpictureOverAFolderSaysItIsAFolder", SymbolTarget::Folder, "it is a folder"),
    symbol_target("ASubpictureOverAReadOnlyFileSaysItIsReadOnly", SymbolTarget::ReadOnly, "it is read-only"),
    {.name = "TheSamplePictureImportsInBothRecordModes",
     .prepare = tdc_home,
     .launches = {[] {
                      Launch l = importing("out.vzd");
                      l.before = [](ProgramRun& run) { run.put("PLANT.DX", as_text(sample_picture())); };
                      l.not_out = {"not processed"};
                      l.drawings = {{"out.vzd", expect_sample_picture}};
                      l.check = expect_filed_symbols;
                      return l;
                  }(),
                  [] {
                      Launch l = importing("counted.vzd");
                      l.before = [](ProgramRun& run) { run.put("PLANT.DX", as_counted(sample_picture())); };
                      l.drawings = {{"counted.vzd"}};
                      l.check = expect_same_as_text_mode;
                      return l;
                  }()}},
    // The picture's palette on the layers (layer j on colour j mod 16) comes
    // back when the saved picture is opened, colour 0 as well.
    {.name = "AnImportedPictureKeepsItsLayerColoursWhenOpenedAgain",
     .files = {{"PLANT.DX", as_text(sample_picture())}},
     .prepare = tdc_home,
     .launches = {importing("out.vzd"),
                  {.keldarc =
                       "Open Graphic File {home}/out.vzd :\nSaveAs Graphic File {home}/again.vzd :\nExit Quarn :\n",
                   .drawings = {{"again.vzd",
                                 [](const SavedDrawing& s) {
                                     const uint16_t* t = s.context()->layer_table;
                                     for (int j = 0; j < 256; ++j) EXPECT_EQ(t[j], 0x8000 | j % 16) << "layer " << j;
                                 }}}}}},
    {.name = "WithoutTheSymbolFolderNothingIsImported",
     .prepare =
         [](ProgramRun& run) {
             tdc_home(run);
             run.put("PLANT.DX", as_text(sample_picture()));
         },
     .launches = {[] {
         Launch l = importing("out.vzd");
         l.env = {{"TDC_SYM_DIR", ""}};
         l.out = {"TDC_SYM_DIR is not set"};
         l.drawings = {{"out.vzd", [](const SavedDrawing& s) { EXPECT_TRUE(read(s).entities.empty()); }}};
         return l;
     }()}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Tdc, kTdc);
