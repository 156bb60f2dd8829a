// Symbols of the library shipped in the data folder placed by their plain
// names and listed, a symbol of the user's own filed; and a small flowsheet
// from the shipped symbols: two vessels and a pump joined by netlines, a
// valve dropped into a netline and a crossing with a gap. The saved
// drawing, the console and the report files are checked as a user would.
#include <QDir>
#include <QString>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/lumdb/nets.h"
#include "platform/lumdb/verify.h"
#include "tests/programs/program.h"

namespace {

void expect_placed(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int symbols = 0, parts = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) == EntityType::SYMBOL) ++symbols;
        if (dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkSymbolParts)) ++parts;
    }
    EXPECT_EQ(symbols, 3);
    EXPECT_GE(parts, 3 * 4) << "every symbol brings its parts";
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void expect_reports(ProgramRun& run, const RunResult&) {
    const std::vector<std::string> printed = lines_of(run.at("plant.txt"));
    ASSERT_GE(printed.size(), 4u);
    EXPECT_EQ(printed[0], "NETWORK REPORT");
    EXPECT_EQ(printed[1], "1 network, 13 terminals, 4 netlines, 4 components");
    const std::vector<std::string> rows = lines_of(run.at("plant.csv"));
    ASSERT_EQ(rows.size(), 5u);
    // from_symbol is field 5, to_direction 7, to_symbol 9, label 12.
    int feed = 0, into_valve = 0;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        std::vector<std::string> f(1);
        for (char ch : row) {
            if (ch == ',') f.emplace_back();
            else f.back().push_back(ch);
        }
        ASSERT_EQ(f.size(), 13u) << row;
        if (f[5] == "vessel" && f[9] == "pump" && f[12] == "Feed") ++feed;
        if (f[5] == "pump" && f[7] == "inlet" && f[9] == "valve") ++into_valve;
    }
    EXPECT_EQ(feed, 1) << "vessel to pump, labelled";
    EXPECT_EQ(into_valve, 1) << "the pump's netline ends at the valve's inlet";
}

void expect_network(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    EXPECT_EQ(dbVerify(d, nullptr, nullptr), 0);
    int netlines = 0, gapped = 0, linked = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::NETLINE) continue;
        ++netlines;
        if (dbGetSrec(d, e, RecordType::HIDE_LIST, 0, 1)) ++gapped;
        if (dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetStart) &&
            dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetEnd))
            ++linked;
    }
    EXPECT_EQ(netlines, 4);
    EXPECT_EQ(linked, 4) << "every netline runs between two terminals";
    EXPECT_EQ(gapped, 1);
}

// A symbol "box" whose inlet terminal at (100, 0) carries the CbType "IN-".
void make_box_drawing(ProgramRun& run) {
    save_drawing(run, "box.vzd", [](DrawingContext* d) {
        dbNewAttrEntity(d, "CbType", kAttrText);
        const int box = dbNewEntity(d), inlet = dbNewEntity(d);
        dbSetType(d, box, EntityType::SYMBOL);
        dbAddSrec(d, box, RecordType::TEXT_STRING, 0, 4, "box");
        dbSetType(d, inlet, EntityType::TERMINAL);
        const Point2 at{100, 0};
        dbAddSrec(d, inlet, RecordType::COORDINATE_LIST, 0, sizeof at, &at);
        const TerminalType one{1};
        dbAddSrec(d, inlet, RecordType::TERMINAL_TYPE, kTerminalInlet, sizeof one, &one);
        dbAddAttr(d, inlet, "CbType", 1, "IN-");
        const int16_t part = int16_t(inlet);
        dbConnect(d, box, &part, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    });
}

// A family to file as a symbol: a placing point whose own SymName is left
// empty, and a point of the family whose SymName leads out of the symbol
// folder.
void make_escaping_family(ProgramRun& run) {
    save_drawing(run, "family.vzd", [](DrawingContext* d) {
        dbNewAttrEntity(d, "SymPlacement", kAttrFlag);
        dbNewAttrEntity(d, "SymName", kAttrText);
        const int anchor = dbNewEntity(d), named = dbNewEntity(d);
        for (const auto& [e, at] : {std::pair{anchor, Point2{0, 0}}, std::pair{named, Point2{5, 5}}}) {
            dbSetType(d, e, EntityType::CPOINT);
            dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof at, &at);
        }
        dbAddAttr(d, anchor, "SymPlacement", 0, nullptr);
        dbAddAttr(d, anchor, "SymName", 1, "");
        dbAddAttr(d, named, "SymName", 1, "../escaped");
        const int16_t member = int16_t(named);
        dbConnect(d, anchor, &member, 1, RecordType::CHILD_LIST, kLinkUserGroup);
    });
}

// A net of three terminals and two netlines between them: the first netline
// labelled in Latin-1 (as older files hold it) and long, the second in UTF-8 (as
// imported) over two lines; the middle terminal is a part of the component
// "Pümpe", named in UTF-8. The first label as typed and as shown in UTF-8:
const std::string kLongTail(600, 'x');
const std::string kTyped = std::string("K\xFChler 20\xB0") + "C " + kLongTail;
const std::string kShown = std::string("K\xC3\xBChler 20\xC2\xB0") + "C " + kLongTail;
void make_lettered_net(ProgramRun& run) {
    save_drawing(run, "net.vzd", [](DrawingContext* d) {
        const auto text = [d](const char* s) {
            const int t = dbNewEntity(d);
            dbSetType(d, t, EntityType::TEXT);
            dbAddSrec(d, t, RecordType::TEXT_STRING, 0, static_cast<int>(std::strlen(s)) + 1, s);
            return int16_t(t);
        };
        int16_t terminals[3];
        for (int i = 0; i < 3; ++i) {
            terminals[i] = int16_t(dbNewEntity(d));
            dbSetType(d, terminals[i], EntityType::TERMINAL);
            const Point2 at{100.0 * i, 0};
            dbAddSrec(d, terminals[i], RecordType::COORDINATE_LIST, 0, sizeof at, &at);
            const TerminalType any{kTerminalAnyCount};
            dbAddSrec(d, terminals[i], RecordType::TERMINAL_TYPE, 0, sizeof any, &any);
        }
        const std::string labels[2] = {kTyped, "\xC3\x96l\r\nZulauf"};
        for (int i = 0; i < 2; ++i) {
            const int16_t n = int16_t(dbNewEntity(d));
            dbSetType(d, n, EntityType::NETLINE);
            const Point2 ends[2] = {{100.0 * i, 0}, {100.0 * (i + 1), 0}};
            dbAddSrec(d, n, RecordType::COORDINATE_LIST, 0, sizeof ends, ends);
            dbConnect(d, terminals[i], &n, 1, RecordType::CHILD_LIST, kLinkNetStart);
            dbConnect(d, terminals[i + 1], &n, 1, RecordType::CHILD_LIST, kLinkNetEnd);
            const int16_t label = text(labels[i].c_str());
            dbConnect(d, n, &label, 1, RecordType::CHILD_LIST, kLinkLabelText);
        }
        const int pump = dbNewEntity(d);
        dbSetType(d, pump, EntityType::SYMBOL);
        dbAddSrec(d, pump, RecordType::TEXT_STRING, 0, 7, "P\xC3\xBCmpe");
        dbConnect(d, pump, &terminals[1], 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    });
}

// The lines of a report file between the line `header` and the next empty
// one, each as its characters (the file must be UTF-8).
std::vector<QString> table_rows(const std::string& file, const std::string& header) {
    std::vector<QString> rows;
    bool in = false;
    for (const std::string& line : lines_of(file)) {
        if (in && line.empty()) break;
        if (in) rows.push_back(QString::fromStdString(line));
        in = in || line == header;
    }
    return rows;
}

// The whole file reads as UTF-8: no byte of it is refused.
void expect_utf8(ProgramRun& run, const std::string& name) {
    const std::string bytes = run.get(name);
    EXPECT_EQ(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString(), bytes) << name;
}

void expect_lettered_reports(ProgramRun& run, const RunResult&) {
    for (const char* name : {"net.txt", "paths.txt", "net.csv"}) expect_utf8(run, name);
    // The rows of a table are equally wide, in characters: the component
    // named outside ASCII takes no more room than "-".
    const std::string terminals = "  Terminal  Direction  Allowed  In  Out  Component             X           Y";
    const std::vector<QString> rows = table_rows(run.at("net.txt"), terminals);
    ASSERT_EQ(rows.size(), 3u);
    for (const QString& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << row.toStdString();
    EXPECT_TRUE(rows[1].contains(QString::fromUtf8("P\xC3\xBCmpe"))) << rows[1].toStdString();
    const std::string netlines = "  Netline   From      To            Length  Label";
    const std::vector<QString> labelled = table_rows(run.at("net.txt"), netlines);
    ASSERT_EQ(labelled.size(), 2u);
    // A long label is written whole.
    EXPECT_TRUE(labelled[0].endsWith(QString::fromStdString(kShown))) << labelled[0].toStdString();
    EXPECT_TRUE(labelled[1].endsWith(QString::fromUtf8("\xC3\x96l Zulauf"))) << labelled[1].toStdString();
    // A flow path stays on one line.
    const std::vector<std::string> paths = lines_of(run.at("paths.txt"));
    int path_lines = 0;
    for (const std::string& l : paths)
        if (l.rfind("  ", 0) == 0) {
            ++path_lines;
            EXPECT_NE(l.find("\xC3\x96l Zulauf (100.000)--> "), std::string::npos) << l;
            EXPECT_NE(l.find(kShown + " (100.000)--> "), std::string::npos) << l;
        }
    EXPECT_EQ(path_lines, 1);
    // The CSV keeps the label's line break inside its quotes.
    const std::string csv = run.get("net.csv");
    EXPECT_NE(csv.find(",no," + kShown + "\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",no,\"\xC3\x96l\r\nZulauf\"\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",P\xC3\xBCmpe,"), std::string::npos) << csv;
}

// An empty drawing that defines the text attribute "Label".
void make_label_drawing(ProgramRun& run) {
    save_drawing(run, "labels.vzd", [](DrawingContext* d) { dbNewAttrEntity(d, "Label", kAttrText); });
}

// The drawing holds one symbol, whose text node "TAG" shows `label` through
// its text, the one text of the drawing.
std::function<void(const SavedDrawing&)> labelled(std::string label) {
    return [label](const SavedDrawing& s) {
        DrawingContext* d = s.context();
        EXPECT_EQ(dbVerify(d, nullptr, nullptr), 0);
        const std::vector<int> symbols = s.entities(EntityType::SYMBOL), texts = s.entities(EntityType::TEXT);
        ASSERT_EQ(symbols.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(dbGetSrecData(d, texts[0], RecordType::TEXT_STRING, 0, 1, nullptr)),
                     label.c_str());
        const int node = dbFirstIndex(d, texts[0], RecordType::PARENT_LIST, kLinkLabelText);
        ASSERT_EQ(dbEntityType(d, node), EntityType::TNODE);
        EXPECT_STREQ(dbHasTextAttr(d, node, "Label"), "TAG");
        EXPECT_EQ(dbFirstIndex(d, node, RecordType::PARENT_LIST, kLinkSymbolParts), symbols[0]);
    };
}

// Each symbol of the drawing, in database order, shows the label through the
// text of one of its text nodes.
std::function<void(const SavedDrawing&)> labels_on_nodes(std::vector<std::string> want) {
    return [want](const SavedDrawing& s) {
        DrawingContext* d = s.context();
        const std::vector<int> symbols = s.entities(EntityType::SYMBOL);
        ASSERT_EQ(symbols.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            std::vector<std::string> shown;
            for (int16_t part : dbListIds(d, symbols[i], RecordType::CHILD_LIST, kLinkSymbolParts)) {
                if (dbEntityType(d, part) != EntityType::TNODE) continue;
                const int text = dbFirstIndex(d, part, RecordType::CHILD_LIST, kLinkLabelText);
                if (const unsigned char* t = dbGetSrecData(d, text, RecordType::TEXT_STRING, 0, 1, nullptr))
                    shown.emplace_back(reinterpret_cast<const char*>(t));
            }
            EXPECT_EQ(shown, std::vector<std::string>{want[i]}) << "symbol " << i;
        }
    };
}

// Each row of the report's component tables as its symbol and its label.
std::vector<std::string> component_labels(const std::string& report) {
    std::vector<std::string> out;
    bool in_table = false;
    for (const std::string& line : lines_of(report)) {
        if (line.find("Component  Symbol") != std::string::npos) in_table = true;
        else if (line.empty()) in_table = false;
        else if (in_table) {
            std::istringstream fields(line);
            std::string id, symbol, terminals, label;
            fields >> id >> symbol >> terminals >> label;
            out.push_back(symbol + " " + label);
        }
    }
    return out;
}

// The drawing keeps every unfilled label holder as stored, "#LABEL" and
// all, so that a label given later still finds it.
void keeps_holders(const SavedDrawing& s) {
    int holders = 0;
    for (int e : s.entities(EntityType::TEXT)) holders += s.text(e) == "#LABEL";
    EXPECT_EQ(holders, 3) << "pump, instrument and valve";
}

// Two shipped instruments, 4 times their size, side by side: the first at
// (100, 100), its label running out over the second at (170, 100). A
// netline end picked at (140, 75) has both in reach, the second's circle
// (radius 24) nearer than the first's label.
const std::string kTwoInstruments =
    "Draw Symbol Name instrument Label FI-1 Mode 0 Transform Scale 4 : X 100 Y 100 \n"
    "Draw Symbol Name instrument Label FI-2 Mode 0 Transform Scale 4 : X 170 Y 100 \n";
const std::string kEndBetweenThem = "Draw Netline Square 0 : X 140 Y 75 X 140 Y -100 \n";

// The one netline starts on a new terminal of the second symbol, on its
// circle where it is nearest the pick.
void starts_on_second_instrument(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    const std::vector<int> symbols = s.entities(EntityType::SYMBOL), netlines = s.entities(EntityType::NETLINE);
    ASSERT_EQ(symbols.size(), 2u);
    ASSERT_EQ(netlines.size(), 1u);
    const int start = dbFirstIndex(d, netlines[0], RecordType::PARENT_LIST, kLinkNetStart);
    ASSERT_EQ(dbEntityType(d, start), EntityType::TERMINAL);
    EXPECT_EQ(dbFirstIndex(d, start, RecordType::PARENT_LIST, kLinkSymbolParts), symbols[1]);
    const std::vector<Point2> at = s.points(start);
    ASSERT_EQ(at.size(), 1u);
    // The circle is drawn as a polygon of short chords: on it within a tenth.
    EXPECT_NEAR(std::hypot(at[0].x - 170, at[0].y - 100), 24, 0.1);
    EXPECT_LT(at[0].x, 170 - 12) << "on the side facing the pick";
    EXPECT_LT(at[0].y, 100);
    const std::vector<Point2> line = s.points(netlines[0]);
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line[0].x, at[0].x, 1e-9);
    EXPECT_NEAR(line[0].y, at[0].y, 1e-9);
}

const std::vector<ProgramCase> kSymbols = {
    // A netline end takes the nearest symbol in reach, by the point of the
    // symbol's drawing it moves to; placed in this run or read from a file.
    {.name = "ANetlineEndTakesTheNearestSymbolInReach",
     .launches = {{.keldarc = kTwoInstruments + kEndBetweenThem +
                              "Dump Network File {home}/report.txt :\n"
                              "SaveAs Graphic File {home}/ends.vzd :\nExit Quarn :\n",
                   .files = {file_has("report.txt", "\n2 networks, 4 terminals, 1 netline, 2 components\n")},
                   .drawings = {{"ends.vzd", starts_on_second_instrument}}}}},
    {.name = "ANetlineEndTakesTheNearestSymbolOfAReadDrawing",
     .launches = {{.keldarc = kTwoInstruments + "SaveAs Graphic File {home}/two.vzd :\nExit Quarn :\n"},
                  {.keldarc = "Open Graphic File {home}/two.vzd :\n" + kEndBetweenThem +
                              "SaveAs Graphic File {home}/ends.vzd :\nExit Quarn :\n",
                   .drawings = {{"ends.vzd", starts_on_second_instrument}}}}},
    {.name = "ShippedSymbolsArePlacedListedAndSaved",
     .launches = {{.keldarc = "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n"
                              "Draw Symbol Name valve Transform Angle 90 Mode 0 : X 200 Y 100 X 300 Y 100 \n"
                              "List Symbol Used :\n"
                              "Draw Line : X 0 Y 0 X 20 Y 0 \n"
                              "Define Symbol Name {home}/mine Astyped : X 10 Y 0 : X 0 Y 0 \n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .out = {"3 symbols placed:", "     2  "},  // the two valves count as one symbol
                   .files = {exists("mine.sym")},
                   .drawings = {{"plant.vzd", expect_placed}}}}},
    {.name = "ShippedSymbolsShowTheirLabelsOnTheirTextNodes",
     .launches = {{.keldarc = "Draw Symbol Name pump Label P-1 Mode 0 : X 100 Y 100 \n"
                              "Draw Symbol Name vessel Label T-1 Mode 0 : X 200 Y 100 \n"
                              "Draw Symbol Name instrument Label FI-1 Mode 0 : X 300 Y 100 \n"
                              "Draw Netline Square 0 : X 400 Y 100 X 500 Y 100 \n"
                              "Draw Component Name valve Label V-1 Mode 0 : X 450 Y 100 X 450 Y 100 \n"
                              "SaveAs Graphic File {home}/labels.vzd :\nExit Quarn :\n",
                   .not_out = {"cannot be shown", "Cannot fit"},
                   .drawings = {{"labels.vzd", labels_on_nodes({"P-1", "T-1", "FI-1", "V-1"})}}}}},
    {.name = "AFlowsheetFromTheShippedSymbols",
     .launches = {{.keldarc = "Draw Symbol Name vessel Mode 0 : X 100 Y 300 X 400 Y 300 \n"
                              "Draw Symbol Name pump Mode 0 : X 200 Y 200 \n"
                              // From the first vessel's bottom outlet to the pump's inlet.
                              "Draw Netline Square 0 Labels Feed : X 100 Y 275 X 100 Y 200 X 190 Y 200 \n"
                              // From the pump's outlet to the second vessel's inlet.
                              "Draw Netline Square 0 : X 210 Y 200 X 300 Y 200 X 300 Y 300 X 390 Y 300 \n"
                              "Draw Component Name valve Label V1 Mode 0 : X 300 Y 260 X 300 Y 260 \n"
                              // From the second vessel's top outlet across the pump's netline.
                              "Draw Netline Square 0 : X 400 Y 325 X 400 Y 350 X 250 Y 350 X 250 Y 230 X 350 Y 230 \n"
                              "Hide Crossing Width 6 : Netline Window X 0 Y 0 X 999 Y 799 \n"
                              "Dump Network File {home}/plant.txt :\n"
                              "Extract Attribute File {home}/plant.csv :\n"
                              "Verify Database :\n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .out = {"Gaps cut at crossings: 1."},
                   .not_out = {"Cannot fit", "does not exist", "\n1 problems found", "\n2 problems found",
                               "\n3 problems found"},
                   .drawings = {{"plant.vzd", expect_network}},
                   .check = expect_reports}}},
    {.name = "AnEndLabelJoinsTheTerminalTypeAndTheSymbolName",
     .prepare = make_box_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/box.vzd :\n"
                              "Draw Netline Square 0 Endlabel : X 0 Y 0 X 100 Y 0 \n"
                              "Dump Network File {home}/report.txt :\nExit Quarn :\n",
                   .files = {file_has("report.txt", "  IN-box\n"), file_lacks("report.txt", "IN- box")}}}},
    {.name = "ARebuiltSymbolKeepsTheLabelOfItsTextNode",
     .prepare = make_label_drawing,
     .launches = {{.keldarc = "Open Graphic File {home}/labels.vzd :\n"
                              "Draw Line : X 0 Y 0 X 20 Y 0 \n"
                              "Draw TextNode Attributes Label,TAG : X 0 Y 10 \n"
                              "Draw Text String #LABEL Nodes : X 0 Y 10 \n"
                              "Define Symbol Name {home}/tagged Astyped : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Symbol Name {home}/tagged Astyped Label P-7 Mode 0 : X 100 Y 100 \n"
                              "SaveAs Graphic File {home}/placed.vzd :\n"
                              "Change Symbol Rebuild : Viewport \n"
                              "Undo Last :\nSaveAs Graphic File {home}/undone.vzd :\n"  // a save ends the undo list
                              "Change Symbol Rebuild : Viewport \n"
                              "SaveAs Graphic File {home}/rebuilt.vzd :\nExit Quarn :\n",
                   .out = {"1 symbols changed.", "Undone: "},
                   .not_out = {"Nothing left to undo"},
                   .drawings = {{"placed.vzd", labelled("P-7")},
                                {"rebuilt.vzd", labelled("P-7")},
                                {"undone.vzd", labelled("P-7")}}}}},
    // A symbol placed through the symbol folder is stored as
    // "$KD_SYMDIR/pump": found and highlighted by its plain name, and moved
    // to another folder and back with either slash typed, the stored names
    // keeping their own.
    {.name = "SymbolNamesResolveThroughTheFolderWhicheverSlash",
     .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkpath("lib") && QDir(run.folder()).mkpath("other")); },
     .launches = {{.keldarc = "Draw Line : X -5 Y 0 X 5 Y 0 \nDefine Symbol Name pump : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Line : X 0 Y -5 X 0 Y 5 \n"
                              "Define Symbol Name {home}/other/pump Astyped : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n"
                              "Find Block Name pump :\nHighlight Entity Action 1 Symbol pump :\n"
                              "Highlight Entity Action 1 Symbol PU* :\n"
                              "Change Symbol Folder Oldfolder $KD_SYMDIR Newfolder {home}/other Allfolder Rebuild :\n"
                              "SaveAs Graphic File {home}/moved.vzd :\n"
                              "Change Symbol Folder Oldfolder {home}/other/ Newfolder $KD_SYMDIR\\ Allfolder :\n"
                              "SaveAs Graphic File {home}/back.vzd :\nExit Quarn :\n",
                   .env = {{"KD_SYMDIR", "{home}/lib"}},
                   .out = {"name pump :\nOne instance found.", "Symbol pump :\n1 entities found.",
                           "Symbol PU* :\n1 entities found.", "Allfolder Rebuild :\n1 symbols changed.",
                           "Allfolder :\n1 symbols changed."},
                   .drawings = {{"moved.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> symbols = s.entities(EntityType::SYMBOL);
                                     ASSERT_EQ(symbols.size(), 1u);
                                     EXPECT_EQ(s.text(symbols[0]).substr(s.text(symbols[0]).find("/other")),
                                               "/other/pump");
                                     // Rebuilt from the other folder's file: its line stands upright.
                                     int upright = 0;
                                     for (const auto& l : s.lines()) upright += l.x0 == l.x1;
                                     EXPECT_EQ(upright, 1);
                                 }},
                                {"back.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> symbols = s.entities(EntityType::SYMBOL);
                                     ASSERT_EQ(symbols.size(), 1u);
                                     // The folder typed with its own separator joins with it.
                                     EXPECT_EQ(s.text(symbols[0]), "$KD_SYMDIR\\pump");
                                 }}}}}},
    // A bare new name is looked up through the symbol folder, as placing
    // looks it up: rebuilt at once from that file, or stored so that a later
    // rebuild finds it.
    {.name = "RepointingByABareNameFindsTheFilePlacingFinds",
     .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkpath("lib")); },
     .launches = {{.keldarc = "Draw Line : X -5 Y 0 X 5 Y 0 \nDefine Symbol Name pump : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Line : X 0 Y -5 X 0 Y 5 \nDefine Symbol Name valve : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n"
                              "Change Symbol Name Newname valve Rebuild : Viewport \n"
                              "SaveAs Graphic File {home}/rebuilt.vzd :\n"
                              "Change Symbol Name Newname pump : Viewport \n"
                              "Change Symbol Rebuild : Viewport \n"
                              "SaveAs Graphic File {home}/later.vzd :\n"
                              "Change Symbol Name Newname nosuch Rebuild : Viewport \nExit Quarn :\n",
                   .env = {{"KD_SYMDIR", "{home}/lib"}},
                   .out = {"The symbol nosuch does not exist."},
                   .not_out = {"The symbol valve does not exist", "0 symbols changed"},
                   .drawings = {{"rebuilt.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> symbols = s.entities(EntityType::SYMBOL);
                                     ASSERT_EQ(symbols.size(), 1u);
                                     EXPECT_EQ(s.text(symbols[0]), "$KD_SYMDIR/valve");
                                     int upright = 0;
                                     for (const auto& l : s.lines()) upright += l.x0 == l.x1;
                                     EXPECT_EQ(upright, 1) << "the valve's line";
                                 }},
                                {"later.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> symbols = s.entities(EntityType::SYMBOL);
                                     ASSERT_EQ(symbols.size(), 1u);
                                     EXPECT_EQ(s.text(symbols[0]), "$KD_SYMDIR/pump");
                                     int level = 0;
                                     for (const auto& l : s.lines()) level += l.y0 == l.y1;
                                     EXPECT_EQ(level, 1) << "rebuilt from the pump's file";
                                 }}}}}},
    // A new folder typed with a separator at its end joins the names with
    // that separator, whatever the stored name used; typed without one, the
    // stored name's separator is kept.
    {.name = "ANewFolderJoinsWithTheSeparatorItIsTypedWith",
     .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkpath("lib")); },
     .launches = {{.keldarc = "Draw Line : X -5 Y 0 X 5 Y 0 \nDefine Symbol Name tank : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Symbol Name tank Mode 0 : X 100 Y 100 \n"
                              "Change Symbol Folder Newfolder C:\\old\\ Allfolder :\n"
                              "SaveAs Graphic File {home}/old.vzd :\n"
                              "Change Symbol Folder Newfolder F:/lib/ Allfolder :\n"
                              "SaveAs Graphic File {home}/lib.vzd :\n"
                              "Change Symbol Folder Newfolder G:/plant Allfolder :\n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .env = {{"KD_SYMDIR", "{home}/lib"}},
                   .drawings = {{"old.vzd", [](const SavedDrawing& s) { EXPECT_EQ(s.text(s.entities(EntityType::SYMBOL).at(0)), "C:\\old\\tank"); }},
                                {"lib.vzd", [](const SavedDrawing& s) { EXPECT_EQ(s.text(s.entities(EntityType::SYMBOL).at(0)), "F:/lib/tank"); }},
                                {"plant.vzd", [](const SavedDrawing& s) { EXPECT_EQ(s.text(s.entities(EntityType::SYMBOL).at(0)), "G:/plant/tank"); }}}}}},
    // Placed without a label (Draw Symbol, Draw Component without Label),
    // a shipped symbol shows no "#LABEL": the report reads "-" (empty in
    // the CSV) and the DXF export holds no holder text.
    {.name = "AnUnlabelledSymbolShowsAndReportsNoHolder",
     .launches = {{.keldarc = "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n"
                              "Draw Symbol Name instrument Mode 0 : X 300 Y 100 \n"
                              "Draw Netline Square 0 : X 400 Y 100 X 500 Y 100 \n"
                              "Draw Component Name valve Mode 0 : X 450 Y 100 X 450 Y 100 \n"
                              "Dump Network File {home}/report.txt :\n"
                              "Extract Attribute File {home}/report.csv :\n"
                              "Output Dxf File {home}/plant.dxf :\n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .not_out = {"Cannot fit"},
                   .files = {file_lacks("report.txt", "#LABEL"), file_lacks("report.csv", "LABEL"),
                             file_has("report.csv", ",40.000,no,\n"), file_lacks("plant.dxf", "LABEL"),
                             exists("plant.dxf")},
                   .drawings = {{"plant.vzd", keeps_holders}},
                   .check = [](ProgramRun& run, const RunResult&) {
                       EXPECT_EQ(component_labels(run.at("report.txt")),
                                 (std::vector<std::string>{"pump -", "instrument -", "valve -"}));
                   }}}},
    // Labels in Latin-1 (an older file) and UTF-8, one over two lines: the
    // reports are UTF-8, the printed tables pad by characters and a line
    // break shows as a blank.
    {.name = "NetworkReportsReadAsUtf8AndKeepTheirColumns",
     .prepare = make_lettered_net,
     .launches = {{.keldarc = "Open Graphic File {home}/net.vzd :\n"
                              "Dump Network File {home}/net.txt :\n"
                              "Dump Network File {home}/paths.txt Form 0 :\n"
                              "Extract Attribute File {home}/net.csv :\nExit Quarn :\n",
                   .check = expect_lettered_reports}}},
    // A label given later (here the holder's text edited by its number)
    // fills it: it shows and is reported.
    {.name = "ALabelGivenLaterFindsTheHolder",
     .launches = {{.keldarc = "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n"},
                  {.files = {file_has("report.txt", "         P-9\n"), file_lacks("report.txt", "         -\n")},
                   .before = [](ProgramRun& run) {
                       const SavedDrawing s(run.at("plant.vzd"));
                       int holder = 0;
                       for (int e : s.entities(EntityType::TEXT))
                           if (s.text(e) == "#LABEL") holder = e;
                       ASSERT_NE(holder, 0);
                       run.put("keldarc", run.expand("Open Graphic File {home}/plant.vzd :\n"
                                                     "Edit Text Find #LABEL Replace P-9 : ID " +
                                                     std::to_string(holder) +
                                                     " \nDump Network File {home}/report.txt :\nExit Quarn :\n"));
                   }}}},
    // Every shipped symbol meant for a netline fits a straight one, along it
    // whichever way it runs; the netline is cut at its inlet and outlet.
    {.name = "ShippedPumpsAndValvesFitStraightNetlines",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 100 Y 100 X 300 Y 100 \n"
                              "Draw Component Name pump Label P-1 Mode 0 : X 200 Y 100 X 200 Y 100 \n"
                              "Draw Netline Square 0 : X 100 Y 200 X 300 Y 300 \n"
                              "Draw Component Name pump Label P-2 Mode 0 : X 200 Y 250 X 200 Y 250 \n"
                              "Draw Netline Square 0 : X 400 Y 100 X 400 Y 300 \n"
                              "Draw Component Name valve Label V-1 Mode 0 : X 400 Y 200 X 400 Y 200 \n"
                              "Draw Netline Square 0 : X 700 Y 100 X 500 Y 100 \n"
                              "Draw Component Name valve Label V-2 Mode 0 : X 600 Y 100 X 600 Y 100 \n"
                              "Dump Network File {home}/report.txt :\nExit Quarn :\n",
                   .not_out = {"Cannot fit", "lie on the netline"},
                   .files = {file_has("report.txt", "\n4 networks, 16 terminals, 8 netlines, 4 components\n")},
                   .check = [](ProgramRun& run, const RunResult&) {
                       EXPECT_EQ(component_labels(run.at("report.txt")),
                                 (std::vector<std::string>{"pump P-1", "pump P-2", "valve V-1", "valve V-2"}));
                   }}}},
    // The name a family is filed under is the one checked: a first SymName
    // left empty lets no later one lead out of the symbol folder.
    {.name = "AFamilyNameThatLeavesTheSymbolFolderIsRefusedAfterAnEmptyOne",
     .prepare = make_escaping_family,
     .launches = {{.keldarc = "Open Graphic File {home}/family.vzd :\n"
                              "Select Symbol Folder {home}/lib :\n"
                              "Define Symbol Families :\nExit Quarn :\n",
                   .out = {"The symbol name ../escaped leaves the symbol folder; nothing was written."},
                   .not_out = {"Symbol written to"},
                   .files = {missing("escaped.sym"), missing("lib/escaped.sym")},
                   .before = [](ProgramRun& run) { std::filesystem::create_directories(run.at("lib")); }}}},
    // A symbol that cannot fit says why.
    {.name = "ASymbolThatCannotFitANetlineSaysWhy",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 0 \n"
                              "Define Symbol Name {home}/plain Astyped : Viewport : X 0 Y 0 \n"
                              "Delete Entity : Viewport \n"
                              "Draw Netline Square 0 : X 100 Y 100 X 300 Y 100 \n"
                              "Draw Component Name instrument Mode 0 : X 200 Y 100 X 200 Y 100 \n"
                              "Draw Component Name {home}/plain Astyped Mode 0 : X 150 Y 100 X 150 Y 100 \n"
                              "Dump Network File {home}/report.txt :\nExit Quarn :\n",
                   .out = {" Cannot fit component into netline.\n",
                           "0 of the 1 free terminals of $KD_SYMDIR/instrument lie on the netline: its inlet and "
                           "outlet must both lie",
                           "has no free terminal that the netline could join."},
                   .files = {file_has("report.txt", "\n1 network, 2 terminals, 1 netline, 0 components\n")}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Symbols, kSymbols);
