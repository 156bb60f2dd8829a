// The importers run by the whole program: Fisher pictures imported from the
// start-up file and saved with their action lists, and pictures converted
// through the test converter plug-in (a batch over a folder tree into
// drawing files, a single picture into the open drawing, and the refusals
// of a missing or mismatched plug-in).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/programs/program.h"
#include "tests/tdc/tdc_source.h"

namespace {

// ---- Fisher

const char* const kFisherPicture =
    "INFORMATION,a,b,c,d,e,\nEND\n"
    "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n"
    "DISPLAY_PDF,1,LINE,0,0,\"\t3\t0\t0\t100\t50\",0,\n"
    "DISPLAY_PDF,2,BOX,0,0,\"\t4\t5\t1\t10\t10\t60\t40\",0,\n"
    "END\n";

// Making the folder counts as success when it is already there, so a case may also list files
// under fisher/ and still use this as its prepare step. The launches then hand the same folder
// over as FISHER_HOME.
void fisher_home(ProgramRun& run) { std::filesystem::create_directories(run.at("fisher")); }

// Checks a saved drawing made from kFisherPicture: one LINE and one BOX record, whose data fields
// begin with 3 and 4, must come out as one line on layer 3 and one polygon on layer 4. The list
// ends in plant01, the imported file's name without .grf, so a case that uses this check must name
// its picture plant01.grf.
void expect_imported_with_action_list(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    // The list is read from the drawing itself, not from an entity in it. When there is none, the
    // null becomes an empty text, which cannot equal the expected one, so the check fails and the
    // walk below still runs.
    const char* script = dbHasTextAttr(d, kDrawingEntity, "ActionList");
    EXPECT_STREQ(script ? script : "", "Action=SetField,menuandscrollers:12,plant01;");
    int lines = 0, polygons = 0;
    // The walk starts behind kLastAttrEntity, so what is numbered up to there is not counted, and
    // it ends when dbNextEntity gives 0. Type and layer are tested together: a line that lands on
    // another layer leaves its count at 0.
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) == EntityType::LINE && dbEntityLayer(d, e) == 3) ++lines;
        if (dbEntityType(d, e) == EntityType::POLYGON && dbEntityLayer(d, e) == 4) ++polygons;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(polygons, 1);
    // The mask drops the top bit, which holds the layer's visibility, so that just the colour is
    // compared: layer 3 must have colour 2 whether it is shown or hidden.
    EXPECT_EQ(d->layer_table[3] & 0x7FFF, 2);
}

// Counts entities of every type behind kLastAttrEntity, so that a leftover of the refused import
// shows up whatever it is. The drawing must have no action list either, since a picture that was
// not imported may not leave its list behind.
void expect_only_the_line(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int count = 0;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) ++count;
    EXPECT_EQ(count, 1) << "only the line drawn before";
    EXPECT_EQ(dbHasTextAttr(d, kDrawingEntity, "ActionList"), nullptr);
}

// Checks the drawing made from one DSR and one ALARM record, both for the tag FIC-7. Each record
// must give a symbol, so two are expected, and entities of other types are passed over without
// failing the check.
void expect_pick_symbols(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int symbols = 0;
    std::string script;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::SYMBOL) continue;
        ++symbols;
        // A symbol without an action list leaves script alone. If both symbols had one, the later
        // in the drawing's order would be the one compared.
        if (const char* a = dbHasTextAttr(d, e, "ActionList")) script = a;
    }
    EXPECT_EQ(symbols, 2) << "the pick symbol and the alarm host";
    // The tag FIC-7 of the picture appears here as FIC_7, and panel_a is the panel that the line
    // "FIC* panel_a" of fisher/dsr.txt gives for tags of that pattern. A change to either input of
    // the case changes this text.
    EXPECT_EQ(script, "Action=Popdown,faceplate; Action=Panel,panel_a;Action=SetField,menuandscrollers:13,FIC_7;");
}

// ---- Layer colours

// A picture imported and saved as out.vzd, then opened and saved as
// again.vzd: both hold the same layer table, in which the picture's palette
// gives some layer colour 0.
ProgramCase layers_kept_on_opening(const char* name, std::pair<std::string, std::string> picture,
                                   const std::string& import, int layer_of_colour_0) {
    // The import text is put straight in front of the save command, so it must end with its own
    // line break; otherwise the two commands would run together on one line.
    Launch first{.keldarc = import + "SaveAs Graphic File {home}/out.vzd :\nExit Quarn :\n",
                 .env = {{"FISHER_HOME", "{home}/fisher"}}};
    // This launch depends on the one before it: it opens the out.vzd which the first has saved in
    // the same home folder, so the two cannot change places.
    Launch second{
        .keldarc = "Open Graphic File {home}/out.vzd :\nSaveAs Graphic File {home}/again.vzd :\nExit Quarn :\n"};
    // The layer number is captured by value, because the check runs long after this function has
    // returned. It sits on the second launch since both drawings exist only then.
    second.check = [layer_of_colour_0](ProgramRun& run, const RunResult&) {
        const SavedDrawing out(run.at("out.vzd")), again(run.at("again.vzd"));
        ASSERT_TRUE(out.loaded());
        ASSERT_TRUE(again.loaded());
        // The whole entry is compared: 0x8000 is the visibility bit with colour 0 below it, a
        // visible layer whose colour is 0. This makes sure the picture really produces the special
        // case; without it the comparison below could pass on a table that has no colour 0 at all.
        EXPECT_EQ(out.context()->layer_table[layer_of_colour_0], 0x8000) << "the picture's colour 0";
        for (int j = 0; j < 256; ++j)
            EXPECT_EQ(again.context()->layer_table[j], out.context()->layer_table[j]) << "layer " << j;
    };
    return {.name = name, .files = {std::move(picture)}, .prepare = fisher_home, .launches = {first, second}};
}

// ---- The entity limit

constexpr int kMostEntities = 31743;  // the most the drawing holds
// The place stands for the object's number, and objects_in_order turns it back: object 1234 lies
// at (234, 2), and 2 * 500 + 234 is 1234 again. The three picture writers and the reader must all
// use this one length, or the numbers no longer agree.
constexpr int kRowLength = 500;       // object i lies at (i % 500, i / 500)

// The pictures of n objects, each one line (one entity) from the object's
// place one unit up.
std::string fisher_lines(int n) {
    // The records are numbered from 1 while the places count from 0, so record 501 is object 500
    // and starts at (0, 1). Each line's end point is written out in full, with the same x and a y
    // one higher.
    std::string out = "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n";
    for (int i = 0; i < n; ++i)
        out += "DISPLAY_PDF," + std::to_string(i + 1) + ",LINE,0,0,\"\t3\t" + std::to_string(i % kRowLength) + "\t" +
               std::to_string(i / kRowLength) + "\t" + std::to_string(i % kRowLength) + "\t" +
               std::to_string(i / kRowLength + 1) + "\",0,\n";
    return out + "END\n";
}

// The last pair of each pl is a step from the first point, not an end point: 0,1 goes one unit up,
// where fisher_lines has to write the end's own coordinates.
std::string bailey_lines(int n) {
    std::string out = "bm 0,0,0\nlc 3\n";
    for (int i = 0; i < n; ++i)
        out += "pl " + std::to_string(i % kRowLength) + "," + std::to_string(i / kRowLength) + ",0,1\n";
    return out;
}

// Builds the same lines as the other two writers, but as TDC records: each object's records are
// appended to one flat list, which is then wrapped in a single PICTURE object behind the
// variables.
std::string tdc_lines(int n) {
    using namespace tdc_test;
    Records body{attr("PICTURE NAME", "BIG")};
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(i % kRowLength), y = std::to_string(i / kRowLength),
                          up = std::to_string(i / kRowLength + 1);
        // The stated number of vertices has to match the two VERTICES records that follow. The
        // lower end comes first, because objects_in_order works out the object's number from the
        // first point.
        const Records line = object("LINE", {attr("COLOR", "WHITE"), attr("NUMBER OF VERTICES", "2"),
                                             attr("VERTICES (X, Y)", "(" + x + ", " + y + ")"),
                                             attr("VERTICES (X, Y)", "(" + x + ", " + up + ")")});
        body.insert(body.end(), line.begin(), line.end());
    }
    return as_text(variables() + object("PICTURE", body));
}

// The objects a saved picture holds, by their numbers in the file, in the
// drawing's order.
std::vector<int> objects_in_order(const SavedDrawing& s) {
    // The result has one number for each entity with a usable coordinate list. Entities without
    // one are left out, so a picture that lost an object gives a shorter list and fails the size
    // check in at_the_limit.
    std::vector<int> out;
    DrawingContext* d = s.context();
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        Point2 p{};
        // Data shorter than one point is skipped, since the copy below reads the full size of a
        // Point2.
        if (!data || length < int(sizeof p)) continue;
        // The record comes as plain bytes, so the point is copied out instead of being read
        // through a cast pointer, which would rely on the bytes being aligned for a Point2.
        std::memcpy(&p, data, sizeof p);
        // Rounding takes up small errors of coordinates that were scaled on import; cutting off
        // would turn 62.9999 into 62 and the number into one 500 too low. The last object that
        // fits, 31742, lies at (242, 63): 63 * 500 + 242.
        out.push_back(int(std::lround(p.y)) * kRowLength + int(std::lround(p.x)));
    }
    return out;
}

// An importer given a picture of `objects` lines: the first objects of the
// file, as many as the drawing holds, are imported and stacked as any
// picture is (`reversed`: the file's first object on top); those left out
// are said once, never an entity at a time.
ProgramCase at_the_limit(const char* name, const char* file, std::string (*picture)(int), int objects,
                         const std::string& import, bool reversed, const std::string& source) {
    // With 32,043 objects 31,743 are kept and 300 left out; with exactly 31,743 all are kept and
    // the number left out is 0.
    const int kept = std::min(objects, kMostEntities);
    // Both folder variables are set for every importer, so one launch serves all three kinds. The
    // text in not_out begins with a capital T and so differs from the summary built below, which
    // has "the drawing" in mid-sentence: it catches the message for a single entity without
    // forbidding the summary.
    Launch l{.keldarc = import + "SaveAs Graphic File {home}/big.vzd :\nExit Quarn :\n",
             .env = {{"FISHER_HOME", "{home}/fisher"}, {"TDC_SYM_DIR", "{home}/fisher"}},
             .not_out = {"The drawing holds the most entities it can"}};
    // For 300 objects too many this reads "300 objects of the picture {home}/big.grf could not be
    // imported: ...". The 31,743 at its end is written by hand, with a comma, and has to be
    // changed together with kMostEntities.
    const std::string said = std::to_string(objects - kept) + " objects of " + source + " {home}/" + file +
                             " could not be imported: the drawing holds the most entities it can, 31,743.";
    // A picture that just fits must not complain at all, so there the general wording is forbidden
    // instead of a summary with the count 0.
    if (objects > kept) l.out = {said};
    else l.not_out.push_back("could not be imported");
    // The expected order depends on the importer. When reversed, the list runs from 31742 down to
    // 0, as the file's first object is stored last and so lies on top; otherwise it runs from 0
    // up. In both cases the numbers are below kept, which shows that the end of the file was
    // dropped and not its beginning.
    l.drawings = {{"big.vzd", [kept, reversed](const SavedDrawing& s) {
                       std::vector<int> want(static_cast<size_t>(kept));
                       for (int i = 0; i < kept; ++i) want[size_t(i)] = reversed ? kept - 1 - i : i;
                       const std::vector<int> got = objects_in_order(s);
                       // The sizes must agree before anything else is looked at: the message below
                       // takes the first and last element, which an empty list does not have.
                       ASSERT_EQ(got.size(), want.size());
                       EXPECT_TRUE(got == want)
                           << "first in the drawing: object " << got.front() << ", last: object " << got.back();
                   }}};
    // The first and the last place found are the same when the text occurs once. When nothing was
    // left out the text is absent, both searches give npos, and the check holds too.
    l.check = [said](ProgramRun& run, const RunResult& r) {
        const std::string at = run.expand(said);
        EXPECT_EQ(r.out.find(at), r.out.rfind(at));
    };
    // The prepare step keeps the writer function and the count, not the finished text, so the
    // picture of some 30,000 records is built when the case runs and not while the table is set
    // up. The two TDC side files are written for each case, though only kTdcImport names them.
    return {.name = name,
            .prepare =
                [file, picture, objects](ProgramRun& run) {
                    fisher_home(run);
                    run.put(file, picture(objects));
                    run.put("enum.txt", tdc_test::kEnumerations);
                    run.put("keys.txt", tdc_test::kQueKeys);
                },
            .launches = {l}};
}

// It must stand above kImporters, which copies it while being initialised; objects in one source
// file are initialised from top to bottom. The three file names have to match those that
// at_the_limit writes.
const std::string kTdcImport = "Input Tdc File {home}/BIG.DX Enumerations {home}/enum.txt Quekeys {home}/keys.txt :\n";

// ---- Advant

void touch(ProgramRun& run, const std::string& name) {
    // The parent folders are made first because opening an output stream does not create them. The
    // stream is a temporary, so the file is written and closed when the statement ends.
    const std::filesystem::path p = run.at(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "picture\n";
}

// The LINE entities of a saved drawing, or -1 when it does not load.
int lines_in(const std::string& file) {
    // The -1 keeps a file that is missing or unreadable apart from a drawing that loads and holds
    // no lines, so a failed comparison tells which of the two happened.
    const SavedDrawing s(file);
    return s.loaded() ? int(s.entities(EntityType::LINE).size()) : -1;
}

// A null plugin leaves QUARN_ADVANT_PLUGIN out of the launch's settings, which is how the case
// without a plug-in is made. The exit command is added here, so callers give only their own lines,
// each ended by a line break.
Launch converting(std::string keldarc, const char* plugin) {
    Launch l{.keldarc = std::move(keldarc) + "Exit Quarn :\n", .exit = Exit::Any};
    if (plugin) l.env = {{"QUARN_ADVANT_PLUGIN", plugin}};
    return l;
}

// The picture is created even though it is never converted: with one.g in place, the message
// expected can only be about the plug-in and not about a missing picture.
ProgramCase plugin_refused(const char* name, const char* plugin, const char* says) {
    Launch l = converting("Input Advant Picture {home}/one.g :\n", plugin);
    l.out = {says};
    return {.name = name, .prepare = [](ProgramRun& run) { touch(run, "one.g"); }, .launches = {l}};
}

const std::vector<ProgramCase> kImporters = {
    // An empty picture or display says it holds nothing; a symbol folder
    // that is not there is said, and set all the same.
    {.name = "EmptyInputsSayTheyHoldNothing",
     .files = {{"empty.grf", "\n"}, {"empty.bai", ""}},
     .launches = {{.keldarc = "Input Fisher File {home}/empty.grf :\nInput Bailey File {home}/empty.bai :\n"
                              "Select Symbol Folder {home}/nosuch :\nList Symbol Folder :\nExit Quarn :\n",
                   .env = {{"FISHER_HOME", "{home}"}},
                   .exit = Exit::Any,
                   .out = {"The file {home}/empty.grf holds nothing: there is nothing to import.",
                           "The file {home}/empty.bai holds nothing: there is nothing to import.",
                           "The folder {home}/nosuch does not exist; it is set as the symbol folder all the same.",
                           "{home}/nosuch"}}}},
    {.name = "FisherImportedPictureIsSavedWithItsActionList",
     .files = {{"plant01.grf", kFisherPicture}},
     .prepare = fisher_home,
     .launches = {{.keldarc = "Input Fisher File {home}/plant01.grf :\n"
                              "SaveAs Graphic File {home}/plant01.vzd :\nExit Quarn :\n",
                   .env = {{"FISHER_HOME", "{home}/fisher"}},
                   .files = {file_is("fisher/tag_graphic.txt", "0\n")},
                   .drawings = {{"plant01.vzd", expect_imported_with_action_list}}}}},
    {.name = "FisherWithoutFisherHomeNothingIsImported",
     .files = {{"plant01.grf", kFisherPicture}},
     .prepare = fisher_home,
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 5 Y 5 \nInput Fisher File {home}/plant01.grf :\n"
                              "Input Fisher File {home}/missing.grf :\n"
                              "SaveAs Graphic File {home}/out.vzd :\nExit Quarn :\n",
                   .env = {{"FISHER_HOME", ""}},
                   .exit = Exit::Any,
                   .out = {"missing.grf cannot be read: it does not exist"},
                   .drawings = {{"out.vzd", expect_only_the_line}},
                   .check = [](ProgramRun&,
                               const RunResult& r) { EXPECT_TRUE(has(r.out + r.err, "FISHER_HOME is not set")); }}}},
    {.name = "FisherPickSymbolsAndAlarmHostsComeFromTheShippedLibrary",
     .files = {{"fisher/dsr.txt", "FIC* panel_a\r\n"},
               {"pic.grf",
                "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n"
                "DISPLAY_PDF,1,DSR,0,0,\"\t10\t10\t20\t8\t\t\t\tFIC-7\",0,\n"
                "DISPLAY_PDF,2,ALARM,0,0,\"\t\t\t30\t40\t\t\t\tFIC-7\",0,\n"
                "END\n"}},
     .launches = {{.keldarc =
                       "Input Fisher File {home}/pic.grf :\nSaveAs Graphic File {home}/pic.vzd :\nExit Quarn :\n",
                   .env = {{"FISHER_HOME", "{home}/fisher"}, {"KD_SYMDIR", ""}},
                   .exit = Exit::Any,
                   .not_out = {"cannot be placed"},
                   .files = {file_is("fisher/tag_list.txt", "FIC_7\n")},
                   .drawings = {{"pic.vzd", expect_pick_symbols}}}}},
    {.name = "AdvantBatchKeepsSubFoldersAndCarriesOnPastAFailure",
     .prepare =
         [](ProgramRun& run) {
             // The four files each have a part: a.g twice, so that one output could overwrite the
             // other if the folders were flattened, fail.g for the failure, and notes.txt, which
             // is no picture and appears in neither count.
             for (const char* p : {"pictures/a.g", "pictures/sub/a.g", "pictures/sub/fail.g", "pictures/notes.txt"})
                 touch(run, p);
         },
     .launches = {[] {
         Launch l = converting("Input Advant Source {home}/pictures Target {home}/out :\n", ADVANT_PLUGIN);
         // Two converted and one failed make three of the four files, so notes.txt was passed over
         // and not counted as a failure.
         l.out = {"could not be converted", "2 pictures converted, 1 failed."};
         l.files = {missing("out/sub/fail.vzd")};
         l.check = [](ProgramRun& run, const RunResult&) {
             EXPECT_EQ(lines_in(run.at("out/a.vzd")), 1);
             EXPECT_EQ(lines_in(run.at("out/sub/a.vzd")), 1)
                 << "a picture of the same name in a sub-folder keeps its own file";
         };
         return l;
     }()}},
    // A target under a regular file: each picture's file is named with why,
    // and the batch counts it failed.
    {.name = "AdvantBatchIntoAPathThroughAFileSaysWhy",
     .files = {{"plain", "not a folder\n"}},
     .prepare = [](ProgramRun& run) { touch(run, "pictures/a.g"); },
     .launches = {[] {
         Launch l = converting("Input Advant Source {home}/pictures Target {home}/plain/out :\n", ADVANT_PLUGIN);
         // The message has to name the picture's target file as well as the part of the path that
         // is in the way, {home}/plain, and not the folder out that could not be made below it.
         l.out = {"The file {home}/plain/out/a.vzd cannot be written: {home}/plain is not a folder.",
                  "0 pictures converted, 1 failed."};
         return l;
     }()}},
    {.name = "AdvantSinglePictureIsOneUndoStep",
     .prepare = [](ProgramRun& run) { touch(run, "one.g"); },
     .launches = {[] {
                      // This launch shows that the picture gives exactly one line. Without it the
                      // undo launch below would also pass if the import had added nothing.
                      Launch l = converting(
                          "Input Advant Picture {home}/one.g :\nSaveAs Graphic File {home}/kept.vzd :\n",
                          ADVANT_PLUGIN);
                      l.check = [](ProgramRun& run, const RunResult&) { EXPECT_EQ(lines_in(run.at("kept.vzd")), 1); };
                      return l;
                  }(),
                  [] {
                      Launch l = converting(
                          "Draw Line : X 0 Y 0 X 5 Y 5 \nInput Advant Picture {home}/one.g :\n"
                          "Undo Last :\nSaveAs Graphic File {home}/undone.vzd :\n",
                          ADVANT_PLUGIN);
                      // The drawn line and the converted one make two, and the single undo must
                      // leave one. A result of 2 would mean that part of the import was still
                      // there, 0 that the undo had reached back to the drawn line.
                      l.check = [](ProgramRun& run, const RunResult&) {
                          EXPECT_EQ(lines_in(run.at("undone.vzd")), 1)
                              << "undo takes the converted picture and leaves the line drawn before";
                      };
                      return l;
                  }()}},
    layers_kept_on_opening("FisherLayerColoursComeBackOnOpening", {"plant01.grf", kFisherPicture},
                           "Input Fisher File {home}/plant01.grf :\n", 1),
    layers_kept_on_opening("BaileyLayerColoursComeBackOnOpening", {"display.dt", "bm 0,0,0\nlc 3\npl 0,0,10,10\n"},
                           "Input Bailey File {home}/display.dt :\n", 0),
    at_the_limit("FisherPictureThatFillsTheDrawingIsStackedAsAnyOther", "big.grf", fisher_lines, kMostEntities,
                 "Input Fisher File {home}/big.grf :\n", true, "the picture"),
    at_the_limit("FisherPicturePastTheLimitKeepsItsFirstObjectsAndSaysOnce", "big.grf", fisher_lines,
                 kMostEntities + 300, "Input Fisher File {home}/big.grf :\n", true, "the picture"),
    at_the_limit("BaileyDisplayThatFillsTheDrawingIsStackedAsAnyOther", "big.dt", bailey_lines, kMostEntities,
                 "Input Bailey File {home}/big.dt :\n", true, "the display"),
    at_the_limit("BaileyDisplayPastTheLimitKeepsItsFirstObjectsAndSaysOnce", "big.dt", bailey_lines,
                 kMostEntities + 300, "Input Bailey File {home}/big.dt :\n", true, "the display"),
    at_the_limit("TdcPictureThatFillsTheDrawingImportsWhole", "BIG.DX", tdc_lines, kMostEntities, kTdcImport, false,
                 "the TDC picture"),
    at_the_limit("TdcPicturePastTheLimitKeepsItsFirstObjectsAndSaysOnce", "BIG.DX", tdc_lines, kMostEntities + 300,
                 kTdcImport, false, "the TDC picture"),
    plugin_refused("AdvantWithoutAPluginIsRefused", nullptr, "Failed to load"),
    plugin_refused("AdvantMissingPluginIsRefused", "/nonexistent/Advant.so", "Failed to load /nonexistent/Advant.so"),
    plugin_refused("AdvantRelativePluginIsRefused", "Advant.so", "Failed to load Advant.so"),
    plugin_refused("AdvantPluginOfAnotherVersionIsRefused", ADVANT_OLD_PLUGIN, "built for another version of Quarn"),
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Importers, kImporters);
