// Hostile or unlucky input the way a user meets it: start-up command files,
// macros, saved drawings and the files they name. Each case checks what the
// user sees or keeps.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tests/programs/program.h"

namespace {

constexpr int kRobustTimeout = 20000;

// Every entity of a saved drawing: header fields, selection word, base
// words and records; two drawings with the same dump hold the same.
std::string dump(ProgramRun& run, const char* name) {
    const SavedDrawing s(run.at(name));
    if (!s.loaded()) return "(cannot load " + std::string(name) + ")";
    DrawingContext* d = s.context();
    std::string out;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const EntityHeader* h = dbEntityHeader(d, e);
        // Bit 1 of the selection word is the identification's memory of its
        // last choice (the keyword Last), not drawing content.
        out += "e" + std::to_string(e) + " t" + std::to_string(h->type) + " l" + std::to_string(h->layer) + " s" +
               std::to_string(h->selection & ~1);
        if (h->base)
            out += " b" + std::to_string(h->base->linked_id) + "," + std::to_string(h->base->scratch) + "," +
                   std::to_string(h->base->words[0]) + "," + std::to_string(h->base->words[1]);
        out += "\n";
        for (int n = 1; Srec* r = dbGetSrec(d, e, 0, 0, n); ++n) {
            if (e == 1 && (r->type == 24 || r->type == 216)) continue;  // added by every save
            out += "  r" + std::to_string(r->type) + "/" + std::to_string(r->sub) + ":" +
                   std::string(reinterpret_cast<const char*>(r->data), size_t(r->length)) + "\n";
        }
    }
    return out;
}

// A launch of the start-up lines with the robustness cases' time limit.
Launch starting(std::string keldarc) { return {.keldarc = std::move(keldarc), .timeout_ms = kRobustTimeout}; }

// Files named by the user that are not regular files are refused at once
// with what they are, never waited on: a FIFO blocks an open for reading
// until a writer comes, /dev/zero never ends, a folder is not missing.
void pipe_and_folder(ProgramRun& run) {
    ASSERT_EQ(::mkfifo(run.at("pipe.vzd").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(run.folder()).mkdir("folder.vzd"));
}

ProgramCase refused(const char* name, const std::string& command, const std::string& said) {
    Launch l = starting(command + " :\nExit Quarn :\n");
    l.out = {said};
    return {.name = name, .prepare = pipe_and_folder, .launches = {l}};
}

// What a copy of the data folder holds at one of its files.
enum class Put { Fifo, LinkToFifo, Folder, Empty, Cut, Random, BadLine, BadLines, Text };

std::string shipped_bytes(const std::string& file) {
    QFile f(QString(QUARN_TEST_DATA_DIR) + "/" + QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Checks that `said` is on the console once, however many readers pass its
// file by.
std::function<void(ProgramRun&, const RunResult&)> said_once(const std::string& said) {
    return [said](ProgramRun& run, const RunResult& r) {
        const std::string at = run.expand(said);
        EXPECT_EQ(r.out.find(at), r.out.rfind(at)) << r.out;
    };
}

// A file the program reads from its data folder that cannot be used whole
// is said once, on the console, in the one form with the reason, and never
// waited on: without a menu file the start-up ends; without the others it
// goes on within the time limit, and a command whose modifier file is
// refused runs without its modifiers. "{line}" in the reason is the line
// the (first) bad line is added as.
ProgramCase data_file(const char* name, const std::string& file, Put put, const std::string& reason,
                      const std::string& keldarc = "Exit Quarn :\n", Exit exit = Exit::Zero,
                      std::vector<std::string> out = {}, const std::string& text = {}) {
    const std::string bytes = shipped_bytes(file);
    std::string why = reason;
    if (const size_t at = why.find("{line}"); at != std::string::npos)
        why.replace(at, 6, std::to_string(std::count(bytes.begin(), bytes.end(), '\n') + 1));
    Launch l = starting(keldarc);
    l.data = "{home}/data";
    l.exit = exit;
    l.out = std::move(out);
    const std::string said = "The file {home}/data/" + file + " cannot be read: " + why + ".";
    l.out.push_back(said);
    l.not_out = {"The drawing holds the most"};
    l.check = said_once(said);
    return {.name = name,
            .prepare =
                [file, put, bytes, text](ProgramRun& run) {
                    run.link_shipped_data("data", file);
                    const std::string at = run.at("data/" + file);
                    switch (put) {
                    case Put::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
                    case Put::LinkToFifo:
                        ASSERT_EQ(::mkfifo(run.at("pipe").c_str(), 0600), 0);
                        ASSERT_TRUE(QFile::link(run.folder() + "/pipe", QString::fromStdString(at)));
                        break;
                    case Put::Folder: ASSERT_TRUE(QDir().mkpath(QString::fromStdString(at))); break;
                    case Put::Empty: run.put("data/" + file, ""); break;
                    case Put::Cut:
                        // An image cut in its middle.
                        ASSERT_GT(bytes.size(), 16u);
                        run.put("data/" + file, bytes.substr(0, bytes.size() / 2));
                        break;
                    case Put::Random: {
                        std::string noise(600, '\0');
                        unsigned x = 12345;
                        for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
                        run.put("data/" + file, noise);
                        break;
                    }
                    case Put::BadLine: run.put("data/" + file, bytes + "no number on this line\n"); break;
                    case Put::BadLines:
                        run.put("data/" + file, bytes + "no number on this line\nnor on this one\n");
                        break;
                    case Put::Text: run.put("data/" + file, text); break;
                    }
                },
            .launches = {l}};
}

// The shipped file with `line` put in as its line number `at`.
std::string shipped_with_line(const std::string& file, int at, const std::string& line) {
    std::string bytes = shipped_bytes(file);
    size_t pos = 0;
    for (int n = 1; n < at && pos != std::string::npos; ++n) pos = bytes.find('\n', pos) + 1;
    return bytes.insert(pos, line + "\n");
}

ProgramCase data_file_is_fifo(const char* name, const std::string& file, const std::string& keldarc, Exit exit,
                              std::vector<std::string> out) {
    return data_file(name, file, Put::Fifo, "it is a FIFO", keldarc, exit, std::move(out));
}

// A text file of the data folder as shipped but for its final line end, as
// many editors write it: its last line is said once, as having no line end,
// and is read as it stands, so its entry is there (a cut file is said the
// same way). `fifo` (a file of the data folder made a FIFO) shows an entry
// that is used by its file being read: its refusal is said.
ProgramCase data_file_unended(const char* name, const std::string& file, const std::string& fifo,
                              const std::string& keldarc, std::vector<std::string> out) {
    std::string bytes = shipped_bytes(file);
    const std::string said = "The last line of the file {home}/data/" + file + ", line " +
                             std::to_string(std::count(bytes.begin(), bytes.end(), '\n')) +
                             ", has no line end and is read as it stands.";
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    Launch l = starting(keldarc);
    l.data = "{home}/data";
    l.out = std::move(out);
    l.out.push_back(said);
    l.check = said_once(said);
    if (!fifo.empty()) l.out.push_back("The file {home}/data/" + fifo + " cannot be read: it is a FIFO.");
    return {.name = name,
            .prepare =
                [file, fifo, bytes](ProgramRun& run) {
                    run.link_shipped_data("data", fifo.empty() ? file : fifo);
                    if (!fifo.empty()) {
                        ASSERT_TRUE(QFile::remove(QString::fromStdString(run.at("data/" + file))));
                        ASSERT_EQ(::mkfifo(run.at("data/" + fifo).c_str(), 0600), 0);
                    }
                    run.put("data/" + file, bytes);
                },
            .launches = {l}};
}

// A file of the data folder that is missing is said at start in the one
// form, in English when the words of the form are in the missing file; the
// start-up goes on without it, and a file problem after it is said too.
ProgramCase data_file_is_missing(const char* name, const std::string& file, const std::string& keldarc,
                                 std::vector<std::string> out) {
    Launch l = starting(keldarc);
    l.data = "{home}/data";
    l.out = std::move(out);
    l.out.push_back("The file {home}/data/" + file + " cannot be read: it does not exist.");
    return {.name = name, .prepare = [file](ProgramRun& run) { run.link_shipped_data("data", file); }, .launches = {l}};
}

// Echoing costs in proportion to what is printed: each replays in well under
// a second in an optimised build (they took minutes when every echoed
// character laid the console's line out again). The bound leaves room for
// the sanitizer build. Everything was echoed, in one piece.
// A long line replays in time proportional to its length. The bound is
// 8 s, or four times a plain start and exit measured just before on the same
// machine, whichever is more: a loaded machine or a sanitizer build slows
// both alike, while a replay that grows with the square of the line takes
// minutes.
ProgramCase replayed_in_time(const char* name, const std::string& line) {
    auto plain_ms = std::make_shared<qint64>(0);
    Launch plain = starting("Exit Quarn :\n");
    plain.check = [plain_ms](ProgramRun& run, const RunResult&) { *plain_ms = run.last_ms; };
    Launch l = starting(line + "Exit Quarn :\n");
    l.out = {line.substr(line.size() - 200, 199)};
    l.check = [plain_ms](ProgramRun& run, const RunResult&) {
        EXPECT_LT(run.last_ms, std::max<qint64>(8000, 4 * *plain_ms));
    };
    l.print_output_on_failure = false;
    return {.name = name, .launches = {plain, l}};
}

std::string many_points(int n, int modulo) {
    std::string points = "Draw String :";
    for (int i = 0; i < n; ++i) points += " X " + std::to_string(i) + " Y " + std::to_string(i % modulo);
    return points;
}

const QString kDeepPath = QString(200, 'p') + "/" + QString(200, 'q');
const std::string kDeepFile = (kDeepPath + "/" + QString(150, 'r') + ".vzd").toStdString();
const std::string kHugeNumber = "1" + std::string(60, '0');

QString twelve_long_folders() {
    QString deep;
    for (int i = 0; i < 12; ++i) deep += (i ? "/" : "") + QString(200, QChar('a' + i));
    return deep;
}
const std::string kLongRecordedFile = (twelve_long_folders() + "/plan.vzd").toStdString();

// How often `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Names a command cannot find, each followed on its line by words that are
// no keywords: every one is named once, with its place, and the rest of its
// line goes with it; the next line runs.
const std::string kNotFoundLines =
    "Draw Line : X 0 Y 300 X 10 Y 300 \n"
    "Select Layer Name nosuch : ID 1025 \n"
    "Change Layer Name Absent : ID 1025 ID 1025 \n"
    "Add Attribute Attributes Missing,1 : ID 1025 \n"
    "Change Symbol Name Newname nosuchvalve Rebuild : ID 1025 \n"
    "Draw Line Layer 7 : X 0 Y 320 X 10 Y 320 \n"
    // A symbol of two terminals and no label holder, dropped into a netline.
    "Draw Line : X -10 Y -6 X -10 Y 6 X 10 Y -6 X 10 Y 6 X -10 Y -6 \n"
    "Draw Terminal Allowed 1 Direction Inlet : X -10 Y 0 \n"
    "Draw Terminal Allowed 1 Direction Outlet : X 10 Y 0 \n"
    "Define Symbol Name {home}/plain Astyped : Window X -11 Y -7 X 11 Y 7 : X 0 Y 0 \n"
    "Delete Entity : Window X -11 Y -7 X 11 Y 7 \n"
    "Draw Netline : X 0 Y 100 X 200 Y 100 \n"
    "Draw Component Name {home}/plain Astyped Label V1 Mode 0 : X 50 Y 100 X 50 Y 100 \n"
    "Draw Line Layer 9 : X 0 Y 340 X 10 Y 340 \n"
    "SaveAs Graphic File {home}/after.vzd :\nExit Quarn :\n";

void expect_each_said_once(ProgramRun& run, const RunResult& r) {
    const std::string rc = run.expand("{home}/keldarc:");
    for (const std::string& said :
         {rc + "2: Layer nosuch is not defined.\n", rc + "3: Layer Absent is not defined.\n",
          rc + "4: Attribute Missing is not defined in this drawing. Nothing of this line is run.\n",
          rc + "5: The symbol nosuchvalve does not exist.\n",
          run.expand("Symbol {home}/plain has no label holder: the label V1 cannot be shown.")})
        EXPECT_EQ(occurrences(r.out, said), 1) << said;
    EXPECT_EQ(occurrences(r.out, "No keyword here begins"), 0);
    EXPECT_EQ(occurrences(r.out, "An attribute name is expected."), 0);
    EXPECT_EQ(occurrences(r.out, "symbols changed."), 0);
}

const std::vector<ProgramCase> kRobust = {
    // Messages printed without a line end: what follows them (a report, a
    // CSV header, the next pick's prompt) starts on a line of its own, and so
    // does a message after the echo of a pick.
    {.name = "WhatFollowsAMessageStartsOnALineOfItsOwn",
     .launches = {{.keldarc = "Draw TextNode : X 50 Y 50 \n"
                              "Draw Text String A Nodes : ID 1025 \nDraw Text String B Nodes : ID 1025 \n"
                              "Draw Symbol Name vessel Mode 0 : X 100 Y 300 \n"
                              "Draw Symbol Name pump Mode 0 : X 200 Y 200 \n"
                              "Draw Netline Square 0 : X 100 Y 275 X 100 Y 200 X 190 Y 200 \n"
                              "Dump Network :\nExtract Attribute :\n"
                              "Verify Family : ID 1025 ID 1025 \nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"ID 1025 \nTnode (1025) already has associated text.\n",
                           "Network list built.\nNETWORK REPORT\n",
                           "Network list built.\nnetwork,netline,from_terminal,",
                           "The family holds 2 entities.\nEnt (1) ID 1025 :\nThe family holds 2 entities.\nEnt (1) "}}}},
    {.name = "NamesNotFoundAreSaidOnceAndTheRestOfTheirLineIsDropped",
     .launches = {{.keldarc = kNotFoundLines,
                   .timeout_ms = kRobustTimeout,
                   .drawings = {{"after.vzd",
                                 [](const SavedDrawing& s) {
                                     std::vector<int> layers;
                                     for (int e : s.entities(EntityType::LINE))
                                         if (!dbFirstIndex(s.context(), e, RecordType::PARENT_LIST, kLinkSymbolParts))
                                             layers.push_back(dbEntityLayer(s.context(), e));
                                     EXPECT_EQ(layers, (std::vector<int>{0, 7, 9}));  // not the symbol's parts
                                     EXPECT_EQ(s.entities(EntityType::SYMBOL).size(), 1u);
                                 }}},
                   .check = expect_each_said_once}}},
    // A macro walking the drawing with numbers at the ends of the int range.
    {.name = "MacroEntityNumbersAtTheEndsOfTheRange",
     .files = {{"walk.km",
                "print(\"next\", next_ent(2147483647), next_ent(-2147483648), next_ent(2147483646))\n"
                "print(\"type\", ent_type(2147483647), ent_layer(-2147483648), marked(2147483647))\n"
                "mark(2147483647)\n"
                "print(\"first\", next_ent(0))\n"
                "Exit Quarn :\n"}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/walk.km\" :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"next 0 0 0\n", "type -1 -1 0\n", "first 1\n"}}}},
    refused("OpenOfAFifoIsRefused", "Open Graphic File {home}/pipe.vzd",
            "The file {home}/pipe.vzd cannot be read: it is a FIFO."),
    refused("OpenOfAFolderIsRefused", "Open Graphic File {home}/folder.vzd", "The file {home}/folder.vzd cannot be read: it is a folder."),
    refused("MacroFromAFifoIsRefused", "Run Kmac File {home}/pipe.vzd",
            "The file {home}/pipe.vzd cannot be read: it is a FIFO."),
    refused("MacroFromDevZeroIsRefused", "Run Kmac File /dev/zero",
            "The file /dev/zero cannot be read: it is a character device."),
    refused("MacroFromAFolderIsRefused", "Run Kmac File {home}/folder.vzd",
            "The file {home}/folder.vzd cannot be read: it is a folder."),
    refused("BackgroundFromAFifoIsRefused", "Load Background File {home}/pipe.vzd",
            "The file {home}/pipe.vzd cannot be read: it is a FIFO."),
    refused("ReplayOfAFifoIsRefused", "Replay Commands File {home}/pipe.vzd",
            "The file {home}/pipe.vzd cannot be read: it is a FIFO."),
    refused("ReplayOfAFolderIsRefused", "Replay Commands File {home}/folder.vzd",
            "The file {home}/folder.vzd cannot be read: it is a folder."),
    data_file_is_fifo("AMenuFileThatIsAFifoEndsTheStartUp", "vn", "Exit Quarn :\n", Exit::NonZero, {}),
    // Each kind of file of the data folder, and each way it can be unusable.
    data_file("AToolbarIconThatIsAFifoIsSaidAndTheStartUpGoesOn", "images/grid.ico", Put::Fifo, "it is a FIFO"),
    data_file("ASideMenuIconThatIsALinkToAFifoIsSaid", "images/redraw.ico", Put::LinkToFifo, "it is a FIFO"),
    data_file("AnIdentificationBarIconThatIsAFolderIsSaid", "images/near.ico", Put::Folder, "it is a folder"),
    data_file("AWeightPickerImageThatIsAFifoIsSaid", "images/weight1.bmp", Put::Fifo, "it is a FIFO"),
    data_file("AnEmptyIconIsSaid", "images/zoom_in.ico", Put::Empty, "it is empty"),
    data_file("ACutIconIsSaid", "images/zoom_out.ico", Put::Cut, "it holds no image that can be shown"),
    data_file("ARandomFontPickerImageIsSaid", "images/font0.bmp", Put::Random, "it holds no image that can be shown"),
    data_file("AnEmptyCatalogueIsSaid", "kelda_msg", Put::Empty, "it is empty"),
    // Its last message ends a refused value's text from a file.
    data_file_unended("ACatalogueWithoutAFinalLineEndIsSaidAndItsLastMessageShown", "kelda_msg", "",
                      "Draw Line Layer 300 : X 0 Y 10 X 10 Y 10 \nExit Quarn :\n",
                      {"Allowed: from 0 to 255. Nothing of this line is run."}),
    data_file("ACatalogueLineWithoutANumberIsSaidOnce", "dxf_msg", Put::BadLine,
              "line {line} cannot be read and is left out"),
    data_file("TwoCatalogueLinesWithoutANumberAreSaidOnce", "dxf_msg", Put::BadLines,
              "2 of its lines cannot be read (the first is line {line}) and are left out"),
    data_file("AnEmptyModifierCacheIsSaid", "modcache", Put::Empty, "it is empty"),
    // Its last name is loaded at start.
    data_file_unended("AModifierCacheWithoutAFinalLineEndIsSaidAndItsLastNameLoaded", "modcache", "mods/savedraw",
                      "Exit Quarn :\n", {}),
    data_file("AModifierCacheWithABadCountIsSaid", "modcache", Put::Text, "its first line is no count of 1 to 64",
              "Exit Quarn :\n", Exit::Zero, {}, "0\ndrawline\n"),
    data_file("AnEmptyToolbarFileIsSaid", "toolbar.dat", Put::Empty, "it is empty"),
    // Its last button is built: its icon is read.
    data_file_unended("AToolbarFileWithoutAFinalLineEndIsSaidAndItsLastButtonBuilt", "toolbar.dat",
                      "images/grid.ico", "Exit Quarn :\n", {}),
    // A file cut inside its last line is said the same way; that line's
    // button is built as it stands (its icon is read, here an empty file).
    {.name = "ACutToolbarFileInHomeIsSaidAndItsLastLineReadAsItStands",
     .files = {{"toolbar.dat", "line \"Draw a line\" \"Draw Line @\"\n{home}/last.ico \"Zoom\" \"Zoom Dra"},
               {"last.ico", ""}},
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"The last line of the file {home}/toolbar.dat, line 2, has no line end and is read as it "
                           "stands.",
                           "The file {home}/last.ico cannot be read: it is empty."},
                   .not_out = {"The file {home}/data"}}}},
    data_file("AMenuFileThatIsAFolderEndsTheStartUp", "vn", Put::Folder, "it is a folder", "Exit Quarn :\n",
              Exit::NonZero),
    data_file("AnEmptyMenuFileIsSaidAndEndsTheStartUp", "vn", Put::Empty, "it is empty", "Exit Quarn :\n",
              Exit::NonZero),
    data_file("AMenuFileWithGarbageAtItsFirstLineNamesThatLine", "vn", Put::Text,
              "command file error at line 1 (check 109): >>garbage here<<", "Exit Quarn :\n", Exit::NonZero, {},
              shipped_with_line("vn", 1, "garbage here")),
    data_file("AMenuFileWithGarbageAtLine200NamesThatLine", "vn", Put::Text,
              "command file error at line 200 (check 159): >>garbage here<<", "Exit Quarn :\n", Exit::NonZero, {},
              shipped_with_line("vn", 200, "garbage here")),
    data_file_is_fifo("AMessageCatalogueThatIsAFifoIsRefusedAndTheStartUpGoesOn", "kelda_msg", "Exit Quarn :\n",
                      Exit::Zero, {"QUARN 4.0"}),
    // Its words are those of the report: it is said in English.
    data_file_is_fifo("TheCatalogueOfTheFileMessagesThatIsAFifoIsRefusedAndTheStartUpGoesOn", "app_msg",
                      "Open Graphic File {home}/none.vzd :\nExit Quarn :\n", Exit::Zero, {"QUARN 4.0"}),
    data_file_is_fifo("AModifierCacheThatIsAFifoIsRefusedAndTheStartUpGoesOn", "modcache", "Exit Quarn :\n",
                      Exit::Zero, {"QUARN 4.0"}),
    // Refused at start-up, it is not read again when its command is chosen.
    data_file_is_fifo("AModifierFileOfTheCacheThatIsAFifoIsRefusedAtStartUp", "mods/drawline",
                      "Draw Line : X 0 Y 0 X 1 Y 1 \nExit Quarn :\n", Exit::Zero, {"QUARN 4.0"}),
    data_file_is_fifo("AModifierFileThatIsAFifoIsRefusedWhenItsCommandIsChosen", "mods/listlay",
                      "List Layer :\nExit Quarn :\n", Exit::Zero, {"LISt Layer"}),
    data_file_is_fifo("AToolbarFileThatIsAFifoIsRefusedAndTheStartUpGoesOn", "toolbar.dat", "Exit Quarn :\n",
                      Exit::Zero, {"QUARN 4.0"}),
    data_file_is_missing("AMissingCatalogueOfTheFileMessagesIsSaidAndSoIsAFailedSave", "app_msg",
                         "SaveAs Graphic File {home}/nofolder/x.vzd :\nExit Quarn :\n",
                         {"The file {home}/nofolder/x.vzd cannot be written: the folder {home}/nofolder does not "
                          "exist."}),
    data_file_is_missing("AMissingMessageCatalogueIsSaidAtStart", "kelda_msg", "Exit Quarn :\n", {"QUARN 4.0"}),
    data_file_is_missing("AMissingModifierCacheIsSaidAtStart", "modcache", "Exit Quarn :\n", {"QUARN 4.0"}),
    // A drawing named at start-up that is a FIFO does not block either.
    {.name = "DrawingNamedAtStartUpThatIsAFifoDoesNotBlock",
     .prepare = pipe_and_folder,
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .args = {"{home}/pipe.vzd"},
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any,
                   .out = {"The file {home}/pipe.vzd cannot be read: it is a FIFO."}}}},
    replayed_in_time("LongCommentReplaysInTimeProportionalToItsLength", "*" + std::string(20000, 'c') + "\n"),
    replayed_in_time("LineOfAThousandPointsReplaysInTimeProportionalToItsLength", many_points(1000, 7) + " :\n"),
    // Saving a drawing opened through a symbolic link replaces the file the
    // link leads to and keeps the link; the temporary is made beside the
    // real file (a rename cannot cross into another folder's file system).
    {.name = "SaveThroughASymbolicLinkReplacesTheRealFile",
     .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkdir("real")); },
     .launches =
         {{.keldarc = "SaveAs Graphic File \"{home}/real/plan.vzd\" :\nExit Quarn :\n",
           .timeout_ms = kRobustTimeout,
           .exit = Exit::Any,
           .check = [](ProgramRun& run, const RunResult&) { ASSERT_FALSE(run.get("real/plan.vzd").empty()); }},
          {.keldarc = "Open Graphic File \"{home}/again.vzd\" :\n"
                      "Draw Line : X 0 Y 0 X 100 Y 50 \n"
                      "Save Graphic :\nExit Quarn :\n",
           .timeout_ms = kRobustTimeout,
           .before =
               [](ProgramRun& run) {
                   run.put("plan.before", run.get("real/plan.vzd"));
                   ASSERT_EQ(::symlink("real/plan.vzd", run.at("plan.vzd").c_str()), 0);  // relative, as users make them
                   ASSERT_EQ(::symlink(run.at("plan.vzd").c_str(), run.at("again.vzd").c_str()), 0);  // a link to the link
               },
           .check =
               [](ProgramRun& run, const RunResult&) {
                   EXPECT_TRUE(QFileInfo(QString::fromStdString(run.at("plan.vzd"))).isSymLink());
                   EXPECT_TRUE(QFileInfo(QString::fromStdString(run.at("again.vzd"))).isSymLink());
                   // the line is in the real file
                   EXPECT_GT(run.get("real/plan.vzd").size(), run.get("plan.before").size());
                   EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
                   EXPECT_EQ(QDir(run.folder() + "/real").entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(),
                             0);
               }}}},
    // Temporaries of saves killed mid-write are removed when the file is next
    // saved, and those of the autosave at start-up; a temporary another
    // running program holds locked, and a user's own file with a similar
    // name, stay.
    {.name = "StaleTemporariesOfKilledSavesAreRemoved",
     .files = {{"d.vzd.saving.Busy01", ""},       // being written right now
               {"d.vzd.backup", "mine"},          // the user's
               {"e.vzd.saving.Ab3xY9", "other"}},  // another drawing's
     .prepare =
         [](ProgramRun& run) {
             const std::string junk(2 << 20, 'j');
             run.put("d.vzd.saving.Ab3xY9", junk);       // a killed save
             run.put("#asave.vzd.saving.q1W2e3", junk);  // a killed autosave
             run.hold_locked("d.vzd.saving.Busy01");
         },
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any,
                   .files = {missing("#asave.vzd.saving.q1W2e3"),  // at start-up
                             exists("d.vzd.saving.Ab3xY9")}},      // not yet: d.vzd was not saved
                  {.keldarc = "SaveAs Graphic File \"{home}/d.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any,
                   .files = {exists("d.vzd"), missing("d.vzd.saving.Ab3xY9"), exists("d.vzd.saving.Busy01"),
                             file_is("d.vzd.backup", "mine"), file_is("e.vzd.saving.Ab3xY9", "other")}}}},
    // Copying and then undoing puts every entity back exactly: the copy
    // goes, and the source loses the linked-copy word that named it.
    {.name = "CopyThenUndoRestoresTheSourceExactly",
     .launches = {{.keldarc = "Draw Line : X 100 Y 100 X 300 Y 100 \n"
                              "Draw Line : X 100 Y 200 X 300 Y 200 \n"
                              "SaveAs Graphic File \"{home}/before.vzd\" :\n"
                              "Move Entity Copy : X 200 Y 100 X 200 Y 200 : X 0 Y 0 X 0 Y 300 \n"
                              "Output Xml File \"{home}/copied.xml\" :\n"
                              "Undo Last Yes :\n"
                              "SaveAs Graphic File \"{home}/after.vzd\" :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .files = {file_has("copied.xml", "1029")},  // the copies were made
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           const std::string before = dump(run, "before.vzd");
                           ASSERT_TRUE(has(before, "r3/0")) << before;
                           EXPECT_EQ(dump(run, "after.vzd"), before);
                       }}}},
    // The modifier cache names files of mods/ only: a name with a path in it
    // (here leading to FIFOs, which would block the start for ever) is left
    // out; the cache still serves the plain names.
    {.name = "ModifierCacheNamesCannotLeaveTheModsFolder",
     .files = {{"data/modcache", "3\n../trap\n{home}/abs\ndelent\n"}},
     .prepare =
         [](ProgramRun& run) {
             run.link_shipped_data("data", "modcache");
             ASSERT_EQ(::mkfifo(run.at("data/trap").c_str(), 0600), 0);
             ASSERT_EQ(::mkfifo(run.at("abs").c_str(), 0600), 0);
         },
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 0 \nDelete Entity : X 5 Y 0 \nExit Quarn :\n",
                   .data = "{home}/data",
                   .timeout_ms = kRobustTimeout,
                   .out = {"DELete Entity :Ent X 5 Y 0"},
                   .err = {"modcache: ../trap is not a modifier file name",
                           "modcache: {home}/abs is not a modifier file name"}}}},
    // Refusals nobody would see: during a replay or a macro the prompt label
    // is not shown, so every refused value, and every macro error, is
    // printed on the console with the file and line it came from, whatever
    // the echo setting (the replay runs with echo off, and so does the
    // macro).
    {.name = "RefusalsInReplaysAndMacrosNameTheirFileAndLine",
     .files = {{"r.cmd",
                "* a replayed file\n"
                "Draw Line Layer 300 : X 0 Y 0 X 10 Y 0 \n"
                "Draw Bspline Degree 101 : X 0 Y 0 X 10 Y 0 X 20 Y 5 \n"
                "Draw Qline : X 0 Y 0 X 10 Y 0 \n"
                "Draw Hatch :\n"},
               {"m.km",
                "main\n"
                "Draw Line Layer 256 : X 0 Y 0 X 10 Y 0\n"
                "call p(1)\n"
                "finish\n"
                "proc p(a)\n"
                "call p(a)\n"
                "finish\n"}},
     .launches = {{.keldarc = "Replay Commands File \"{home}/r.cmd\" :\n"
                              "Run Kmac File \"{home}/m.km\" :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"\n{home}/r.cmd:2: The value is outside the allowed limits. Allowed: from 0 to 255. Nothing of this "
                           "line is run.\n",
                           "\n{home}/r.cmd:3: The value is outside the allowed limits. Allowed: from 1 to 100. Nothing of this "
                           "line is run.\n",
                           "\n{home}/r.cmd:4: \"Qline\" is not a keyword here; nothing of this line is run.\n",
                           "\n{home}/r.cmd:5: ",  // the spacing a hatch needs
                           ":5: Modifier Spacing is required.",
                           "\n{home}/m.km:2: The value is outside the allowed limits. Allowed: from 0 to 255. Nothing of this "
                           "line is run.\n",
                           "\n{home}/m.km:6: error (90): "}}}},
    // The drawing entity and the viewports are no entities to change: given
    // as IDs in a file they are refused with a message naming the place and
    // passed over, and the next number of the line is read; the sheet
    // survives, and both lines go.
    {.name = "DrawingAndViewportEntitiesAreRefusedByTheirNumbers",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 100 Y 0 \n"
                              "Draw Line : X 0 Y 50 X 100 Y 50 \n"
                              "Delete Entity : ID 2 1 1026 :\n"
                              "Move Entity : ID 1 1026 : X 0 Y 0 X 0 Y 10 \n"
                              "Delete Entity : ID 1025 :\n"
                              "SaveAs Graphic File \"{home}/d.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {":3: Entity 2 is the drawing, a viewport or an attribute definition",
                           ":3: Entity 1 is the drawing", ":4: Entity 1 is the drawing",
                           ":4: There is no entity 1026 that may be picked here; it is passed over."},
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           const std::string saved = dump(run, "d.vzd");
                           EXPECT_TRUE(has(saved, "e2 t1 ")) << saved;   // the sheet
                           EXPECT_FALSE(has(saved, "e1025 ")) << saved;  // the lines went
                           EXPECT_FALSE(has(saved, "e1026 ")) << saved;
                       }}}},
    // In a replayed file a line end inside a value ends the value, and the
    // line end then abandons the command line (only ':' runs a command): the
    // next line is no part of the value. A CR LF line end counts as one.
    {.name = "LineEndInsideAValueEndsItInAReplayedFile",
     .launches = {{.keldarc = "SaveAs Graphic File {home}/a\n"
                              "SaveAs Graphic File {home}/b :\n"
                              "SaveAs Graphic File {home}/c\r\n"
                              "SaveAs Graphic File {home}/d :\r\n"
                              "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .files = {missing("a.vzd"), missing("aSaveAs.vzd"), exists("b.vzd"), missing("c.vzd"),
                             missing("c\r.vzd"), exists("d.vzd")},
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           EXPECT_EQ(QDir(run.folder()).entryList({"*.vzd"}, QDir::Files).size(), 2);
                       }}}},
    // An integer value, a list and a range take a leading '+' as a real
    // does: the line is drawn on layer 12 at depth 5, and the echoed list
    // shows layers 3 to 5 and 9 beside the active layer.
    {.name = "IntegerValuesListsAndRangesTakeALeadingPlus",
     .launches = {{.keldarc = "Draw Line Layer +12 Depth +5 : X 0 Y 0 X 10 Y 0 \n"
                              "Draw Line Layer 7 Depth -3 : X 0 Y 5 X 10 Y 5 \n"
                              "Echo Layer List +3~+5,+9 :\n"
                              "SaveAs Graphic File \"{home}/p.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     DrawingContext* d = s.context();
                                     std::vector<std::pair<int, int>> placed;
                                     for (int e : s.entities(EntityType::LINE))
                                         placed.emplace_back(dbEntityHeader(d, e)->layer, dbEntityHeader(d, e)->depth);
                                     EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{{12, 5}, {7, -3}}));
                                     std::vector<int> shown;
                                     for (int layer = 0; layer < 16; ++layer)
                                         if (d->layer_table[layer] & 0x8000) shown.push_back(layer);
                                     EXPECT_EQ(shown, (std::vector<int>{0, 3, 4, 5, 9}));  // 0 is the active layer
                                 }}}}}},
    // A value refused in a file ends its line with one message and its
    // place: the words after it are not read as the value, nor as further
    // modifiers, and the command does not run; the next line does. In a
    // replayed file and a macro's command text alike.
    {.name = "ARefusedValueInAFileEndsItsLine",
     .files = {{"r.cmd", "* a replayed file\nDraw Line Depth 200 Layer 4 : X 0 Y 40 X 10 Y 40 \n"},
               {"m.km", "main\nDraw Line Layer 1.5 Layer 6 : X 0 Y 60 X 10 Y 60\nfinish\n"}},
     .prepare =
         [](ProgramRun& run) {
             save_drawing(run, "a.vzd", [](DrawingContext* d) { dbNewAttrEntity(d, "STAGES", kAttrInteger); });
         },
     .launches = {{.keldarc = "Open Graphic File {home}/a.vzd :\n"
                              "Draw Line Layer 256 Depth 2 : X 0 Y 0 X 10 Y 0 \n"
                              "Draw Line Layer 300 Layer 5 : X 0 Y 10 X 10 Y 10 \n"
                              "Draw Line Depth x Layer 8 : X 0 Y 20 X 10 Y 20 \n"
                              "Draw Line Attributes Stages,abc Layer 9 : X 0 Y 30 X 10 Y 30 \n"
                              "Replay Commands File \"{home}/r.cmd\" :\n"
                              "Run Kmac File \"{home}/m.km\" :\n"
                              "Draw Line Layer 3 : X 0 Y 90 X 10 Y 90 \n"
                              "SaveAs Graphic File \"{home}/v.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"\n{home}/keldarc:2: The value is outside the allowed limits. Allowed: from 0 to 255. "
                           "Nothing of this line is run.\n",
                           "\n{home}/keldarc:3: The value is outside the allowed limits. Allowed: from 0 to 255. "
                           "Nothing of this line is run.\n",
                           "\n{home}/keldarc:4: An integer value is expected. Nothing of this line is run.\n",
                           "\n{home}/keldarc:5: Attribute STAGES takes integer values. Nothing of this line is run.\n",
                           "\n{home}/r.cmd:2: The value is outside the allowed limits. Allowed: from -128 to 127. "
                           "Nothing of this line is run.\n",
                           "\n{home}/m.km:2: An integer value is expected. Nothing of this line is run.\n"},
                   .not_out = {"Modifier Layer is selected", "Only one value", "keldarc:2: An integer",
                               "keldarc:3: The value is outside the allowed limits. Allowed: from 0 to 255.\n"},
                   .drawings = {{"v.vzd", [](const SavedDrawing& s) {
                                     std::vector<int> layers;
                                     for (int e : s.entities(EntityType::LINE))
                                         layers.push_back(dbEntityLayer(s.context(), e));
                                     EXPECT_EQ(layers, (std::vector<int>{3}));  // only the last line ran
                                 }}}}}},
    // Typed text is kept whatever its length (a path of more than 512
    // characters saves under that path); a number longer than 50 characters
    // is refused with a message instead of being cut to another number.
    {.name = "LongTextIsKeptAndOverlongNumbersAreRefused",
     .prepare =
         [](ProgramRun& run) {
             ASSERT_TRUE(QDir(run.folder()).mkpath(kDeepPath));
             ASSERT_GT(run.at(kDeepFile).size(), 512u);
         },
     .launches = {{.keldarc = "SaveAs Graphic File {home}/" + kDeepFile +
                              " :\n"
                              "Draw Line Layer " +
                              kHugeNumber +
                              " : X 0 Y 0 X 10 Y 0 \n"
                              "Draw Line : X " +
                              kHugeNumber +
                              " Y 0 X 10 Y 0 \n"
                              "SaveAs Graphic File \"{home}/n.vzd\" :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"keldarc:2: The value is outside the allowed limits.",
                           "keldarc:3: The value is outside the allowed limits."},
                   .files = {exists(kDeepFile)},
                   // No coordinate of the huge number reached the drawing.
                   .drawings = {{"n.vzd", [](const SavedDrawing& s) {
                                     DrawingContext* d = s.context();
                                     ASSERT_NE(dbNextEntity(d, 0), 0);
                                     for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
                                         int length = 0;
                                         const unsigned char* data =
                                             dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
                                         for (int i = 0; data && i + 8 <= length; i += 8) {
                                             double v = 0;
                                             std::memcpy(&v, data + i, 8);
                                             EXPECT_LT(std::abs(v), 1e6) << "entity " << e;
                                         }
                                     }
                                 }}}}}},
    // Messages that say what is wrong: a drawing of a newer version is not
    // "damaged"; a folder given as a macro is no empty macro; a macro line
    // longer than the loader's buffer runs whole instead of cut.
    {.name = "NewerDrawingsFoldersAndLongMacroLinesAreToldApart",
     .launches = {{.keldarc = "SaveAs Graphic File \"{home}/new.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any},
                  {.keldarc = "Open Graphic File \"{home}/new.vzd\" :\n"
                              "Run Kmac File \"{home}/macros.km\" :\n"
                              "Run Kmac File \"{home}/long.km\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"The drawing {home}/new.vzd was written by a newer version of Quarn",
                           "The file {home}/macros.km cannot be read: it is a folder.", "points 500\n"},
                   .not_out = {"damaged"},
                   .before =
                       [](ProgramRun& run) {
                           std::string bytes = run.get("new.vzd");
                           ASSERT_GT(bytes.size(), 10u);
                           bytes[8] = static_cast<char>(bytes[8] + 1);  // the format version, one ahead of this program
                           run.put("new.vzd", bytes);
                           ASSERT_TRUE(QDir(run.folder()).mkdir("macros.km"));
                           // A command line of 500 points, longer than the loader's 4096-byte buffer.
                           const std::string points = many_points(500, 2);
                           ASSERT_GT(points.size(), 4096u);
                           run.put("long.km",
                                   points + " :\nprint(\"points\", srec_coords(next_ent(1024), p))\nExit Quarn :\n");
                       }}}},
    // A hatch that would need more than 200,000 lines is not drawn, and the
    // user is told so (here from the start-up file, with its place).
    {.name = "HatchTooDenseToDrawIsReported",
     .launches = {{.keldarc = "Draw Hatch Spacing 0.001 : X 0 Y 0 X 500 Y 0 X 500 Y 500 X 0 Y 500 \n"
                              "Draw Hatch Spacing 50 : X 0 Y 0 X 500 Y 0 X 500 Y 500 X 0 Y 500 \n"
                              "Exit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .out = {"keldarc:1: Hatch 1025 would need more than 200000 lines and is not drawn"},
                   .not_out = {"Hatch 1026"}}}},
    // Boundary with the location exactly on an entity gives no points (the
    // bell), not the region beyond it; inside the box it gives the box.
    {.name = "BoundaryFromALocationOnAnEntityGivesNoPoints",
     .launches = {{.keldarc = "Draw String : X 100 Y 100 X 200 Y 100 X 200 Y 200 X 100 Y 200 X 100 Y 100 \n"
                              "Draw String : X 300 Y 120 X 400 Y 120 X 400 Y 180 X 300 Y 180 X 300 Y 120 \n"
                              "Draw String : Boundary X 100 Y 150 \n"  // on the left side of the first box
                              "SaveAs Graphic File \"{home}/on.vzd\" :\n"
                              "Draw String : Boundary X 150 Y 150 \n"  // inside it
                              "SaveAs Graphic File \"{home}/in.vzd\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           auto strings = [&](const char* name) {
                               const std::string d = dump(run, name);
                               size_t n = 0;
                               for (size_t at = d.find(" t3 "); at != std::string::npos; at = d.find(" t3 ", at + 1))
                                   ++n;
                               return n;
                           };
                           EXPECT_EQ(strings("on.vzd"), 2u);  // nothing made from the pick on the side
                           EXPECT_EQ(strings("in.vzd"), 3u);  // the box's outline from inside
                       }}}},
    // A recording keeps a command line of any length, so replaying it runs
    // the same command (the echo line it is made from once stopped at 2048).
    {.name = "RecordingKeepsLongCommandLinesWhole",
     .prepare =
         [](ProgramRun& run) {
             ASSERT_TRUE(QDir(run.folder()).mkpath(twelve_long_folders()));
             ASSERT_GT(run.at(kLongRecordedFile).size(), 2048u);
         },
     .launches = {{.keldarc = "Record Commands File \"{home}/s.rec\" :\n"
                              "SaveAs Graphic File {home}/" +
                              kLongRecordedFile +
                              " :\n"
                              "Record Commands Stop :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any,
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           ASSERT_TRUE(QFile::remove(QString::fromStdString(run.at(kLongRecordedFile))));
                       }},
                  {.keldarc = "Replay Commands File \"{home}/s.rec\" :\nExit Quarn :\n",
                   .timeout_ms = kRobustTimeout,
                   .exit = Exit::Any,
                   .files = {exists(kLongRecordedFile)}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Robust, kRobust);
