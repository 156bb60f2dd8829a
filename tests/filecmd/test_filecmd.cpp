// The drawing-file routines and the general commands, run through the real
// command loop with the shipped menu and modifier files.
#include "tests/filecmd/fixture.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <vector>

using namespace fctest;

namespace {

// The fixture's catalogue text, not the namespace of named entries.
using fctest::msg;

// Any failure of stat counts as absent, and a folder counts as present, so this tells whether the
// path can be reached, not whether it is a regular file.
bool exists(const std::string& p) {
    struct stat sb;
    return stat(p.c_str(), &sb) == 0;
}

// ---------------------------------------------------------------- name rules

struct NameCase {
    // The name as given to the rule functions; it also labels the failures of its row.
    const char* typed;
    const char* save;   // savedraw, saveas
    const char* open;   // opendraw
    const char* close;  // the save before closing
    const char* env;    // saveenv
};

// Calls the four rule functions directly, so no file or drawing is involved. The rows show where
// the rules differ: "d2.SYM" is kept by saving and opening but becomes "d2.SYM.vzd" on closing.
// The drawing extension matches in upper case too ("a.VZD" is kept), while the environment
// extension must be lower case ("e.ENV" becomes "e.ENV.env"). A dot in a folder name, as in
// "/p/q.r/d", does not count as an extension.
TEST(NameRules, EachCommandFamilyAppendsItsExtension) {
    const NameCase cases[] = {
        {"d1", "d1.vzd", "d1.vzd", "d1.vzd", "d1.env"},
        {"d2.SYM", "d2.SYM", "d2.SYM", "d2.SYM.vzd", "d2.SYM.env"},
        {"x.sym", "x.sym", "x.sym", "x.sym.vzd", "x.sym.env"},
        {"a.VZD", "a.VZD", "a.VZD", "a.VZD", "a.VZD.env"},
        {"e.ENV", "e.ENV.vzd", "e.ENV.vzd", "e.ENV.vzd", "e.ENV.env"},
        {"e.env", "e.env.vzd", "e.env.vzd", "e.env.vzd", "e.env"},
        // Four characters are too short for a name with an extension.
        {".vzd", ".vzd.vzd", ".vzd.vzd", ".vzd", ".vzd.env"},
        {"/p/q.r/d", "/p/q.r/d.vzd", "/p/q.r/d.vzd", "/p/q.r/d.vzd", "/p/q.r/d.env"},
    };
    for (const NameCase& c : cases) {
        // Adds the typed name to a failure message, since the four checks are shared by all rows.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(save_name_rule(c.typed), c.save);
        EXPECT_EQ(open_name_rule(c.typed), c.open);
        EXPECT_EQ(close_name_rule(c.typed), c.close);
        EXPECT_EQ(env_name_rule(c.typed), c.env);
    }
}

// The four commands go through one run of the loop, with the close last because it empties the
// drawing that the others save. The relative names land in the fixture's temporary folder, which
// is the working folder, so path() finds them.
TEST_F(FileTest, SaveCommandsWriteTheFilesTheNameRulesGive) {
    std::string out = run(
        "saveas graphic file d1 :\n"
        "saveas graphic file d2.SYM :\n"
        "save environment file e.ENV :\n"
        "close graphic file x.sym :\n");
    EXPECT_TRUE(exists(path("d1.vzd")));
    EXPECT_TRUE(exists(path("d2.SYM")));
    EXPECT_TRUE(exists(path("e.ENV.env")));
    EXPECT_TRUE(exists(path("x.sym.vzd")));
    // The close rule does not accept ".sym" as an extension, so the name as typed must not appear
    // as a file.
    EXPECT_FALSE(exists(path("x.sym")));
    // The messages name the completed file, not the text that was typed.
    EXPECT_TRUE(has(out, msg("app_msg", 20, "d1.vzd"))) << out;
    EXPECT_TRUE(has(out, msg("app_msg", 163, "e.ENV.env"))) << out;
    // The close empties the drawing and its name.
    EXPECT_EQ(drawing_name[0], 0);
}

// Follows the name and the unsaved state through three kinds of save. Each add_line leaves an undo
// entry, after which the drawing counts as changed.
TEST_F(FileTest, SaveAsNamesTheDrawingAndSaveEnvDoesNot) {
    add_line(0, 0, 1, 1);
    run("saveas graphic file d1 :\n");
    EXPECT_STREQ(drawing_name, "d1.vzd");
    EXPECT_FALSE(drawing_has_unsaved_changes());
    // The second line makes the drawing changed again; without it the environment save could not
    // be seen to leave that state alone.
    add_line(0, 0, 2, 2);
    run("save environment file e :\n");
    EXPECT_STREQ(drawing_name, "d1.vzd");
    EXPECT_TRUE(drawing_has_unsaved_changes());
    // savedraw uses the name.
    std::string out = run("save graphic :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 20, "d1.vzd"))) << out;
    EXPECT_FALSE(drawing_has_unsaved_changes());
}

// The new drawing has neither a file name nor a SymName attribute, so both commands have nothing
// to take a name from.
TEST_F(FileTest, SaveOfAnUnnamedDrawingAsksForAName) {
    std::string out = run("save graphic :\nsave model :\n");
    std::string m = msg("app_msg", 133);
    size_t first = out.find(m);
    ASSERT_NE(first, std::string::npos) << out;
    // Searching again from one past the first hit proves that the message was printed twice, once
    // per command.
    EXPECT_NE(out.find(m, first + 1), std::string::npos) << out;
}

// ---------------------------------------------------------------- load and save

TEST_F(FileTest, SaveAndLoadCarryTheProgramsRecords) {
    add_line(1, 2, 3, 4);
    // 11 | 4 is 15, the value expected back after the load.
    part_status = 11 | 4;
    gfxSetDisplayColour(drawing_display(), 5, 0x00123456);
    // The entry is 8, colour 7 + 1 without the 0x8000 bit that a visible layer carries. After the
    // load layer 7 must still read 8, while the untouched layer 8 reads 0x8000 + 9.
    drawing_context->layer_table[7] = 7 + 1;  // layer 7 hidden
    ASSERT_EQ(save_drawing_file(path("a.vzd").c_str()), 1);

    // The saved drawing holds one PartStatus and one colour table record.
    EXPECT_NE(dbGetSrec(drawing_context, kDrawingEntity, RecordType::PART_STATUS, 0, 1), nullptr);
    // The last argument is the occurrence, counted from 1, so a null second one means that saving
    // did not pile up copies.
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::PART_STATUS, 0, 2), nullptr);
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 2), nullptr);
    // Taken after the save, because the save itself stores the status and colour records in the
    // drawing entity; an earlier dump could lack them.
    std::string saved = dump_drawing();

    // The drawing is replaced by an empty one and the status reset, so the line and its records
    // can come back only from the file.
    dbDeleteDatabase(drawing_context);
    init_new_drawing();
    part_status = kPartStatusDefault;
    // The two routines report success differently: saving returns 1, loading returns 0.
    ASSERT_EQ(load_drawing_file(path("a.vzd").c_str()), 0);
    EXPECT_EQ(dump_drawing(), saved);
    EXPECT_EQ(part_status, 15u);
    EXPECT_EQ(display_colour(5), 0x00123456u);
    // Layers keep their visibility and take colour layer + 1.
    EXPECT_EQ(drawing_context->layer_table[7], 8);
    // Layer 8 was left alone before the save, so it shows the visible case: the 0x8000 bit plus
    // colour 8 + 1.
    EXPECT_EQ(drawing_context->layer_table[8], 0x8000 + 9);
    EXPECT_FALSE(drawing_has_unsaved_changes());
    // The size scale follows the sheet (841 x 594) and class 3.
    EXPECT_DOUBLE_EQ(drawing_context->size_scale, 841.0 / 40000.0);
}

TEST_F(FileTest, LoadAddsTheDefaultGridWhenTheSheetHasNone) {
    // The grid goes before the save, so the file has none and the grid read back below must have
    // been added by the load.
    dbDeleteSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1);
    ASSERT_EQ(save_drawing_file(path("g.vzd").c_str()), 1);
    ASSERT_EQ(load_drawing_file(path("g.vzd").c_str()), 0);
    ViewportGrid g;
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1), &g));
    EXPECT_EQ(g.flags, 19);
    EXPECT_EQ(g.dx, 2.0);
    EXPECT_EQ(g.dy, 2.0);
    EXPECT_EQ(g.origin_x, 0.0);
}

// Runs three failing opens against a named drawing with an unsaved change and an autosave file on
// disk, then checks after each that contents, name, autosave and changed state have all survived.
TEST_F(FileTest, OpenOfAMissingOrDamagedFileLeavesEverythingAsItWas) {
    add_line(0, 0, 5, 5);
    ASSERT_EQ(save_and_name(path("keep.vzd").c_str()), 1);
    // This line is not in keep.vzd. It makes the drawing changed, and it would be missing from the
    // dump if an open had fallen back to the file on disk.
    add_line(0, 0, 6, 6);
    // A good file spoiled in its middle, and a file of another kind.
    std::string good = read_file(path("keep.vzd"));
    std::string bad = good;
    // XOR with a non-zero value is sure to change the byte while the file keeps its length, so the
    // damage cannot be noticed by size alone.
    bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x5a);
    write_file(path("bad.vzd"), bad);
    write_file(path("text.vzd"), "this is no drawing at all, only text\n");
    // A successful open deletes the autosave, so one has to exist here for its survival to mean
    // anything.
    write_file(autosave_path(), good);
    std::string before = dump_drawing();
    // A copy is needed because drawing_name is a global buffer that the opens below could
    // overwrite.
    const std::string name = drawing_name;

    struct Case {
        const char* file;
        std::string expect;
    } cases[] = {
        {"nothere", "The file nothere.vzd cannot be read: it does not exist."},
        {"bad.vzd", msg("app_msg", 183)},
        {"text.vzd", msg("app_msg", 182)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Queued anew in each round, as the drawing stays changed and every open asks again.
        gfxQueueTestAnswer("yes");  // discard the unsaved change
        std::string out = run(std::string("open graphic file ") + c.file + " :\n");
        EXPECT_TRUE(has(out, c.expect)) << out;
        EXPECT_EQ(dump_drawing(), before);
        EXPECT_EQ(drawing_name, name);
        EXPECT_TRUE(exists(autosave_path()));
        EXPECT_TRUE(drawing_has_unsaved_changes());
    }
    // No later save overwrites the damaged file.
    run("save graphic :\n");
    // The save goes to keep.vzd. Had the failed open taken over the name bad.vzd, this save would
    // have replaced the damaged file with the open drawing.
    EXPECT_EQ(read_file(path("bad.vzd")), bad);
}

// The autosave written here holds an empty drawing and one.vzd holds a line, so the dump shows
// which of the two files was opened.
TEST_F(FileTest, OpenLoadsNamesAndDropsTheAutosave) {
    add_line(0, 0, 5, 5);
    ASSERT_EQ(save_drawing_file(path("one.vzd").c_str()), 1);
    std::string saved = dump_drawing();
    dbDeleteDatabase(drawing_context);
    init_new_drawing();
    // With the undo list cleared the drawing has no unsaved changes, so no answer has to be queued
    // for the open below.
    dbClearUndo(drawing_context);
    ASSERT_EQ(save_drawing_file(autosave_path().c_str()), 1);
    dbDeleteDatabase(drawing_context);
    init_new_drawing();
    dbClearUndo(drawing_context);
    run("open graphic file one :\n");
    EXPECT_EQ(dump_drawing(), saved);
    // The name is the completed one but stays relative, as it was typed.
    EXPECT_STREQ(drawing_name, "one.vzd");
    EXPECT_FALSE(exists(autosave_path()));
    // The second option names the drawing differently.
    run("open graphic file one.vzd name shown :\n");
    // The given name is taken literally: no extension is added to it.
    EXPECT_STREQ(drawing_name, "shown");
}

// Each declined command gets its own queued "no". The last part accepts the question once, to show
// that the same command does act when allowed.
TEST_F(FileTest, DeclinedQuestionsChangeNothing) {
    add_line(0, 0, 5, 5);
    std::string before = dump_drawing();
    gfxQueueTestAnswer("no");
    run("new graphic :\n");
    gfxQueueTestAnswer("no");
    // The discard option skips the save but not the question.
    run("close graphic discard :\n");
    EXPECT_EQ(dump_drawing(), before);
    // "taken" is completed to "taken.vzd", so this file is what triggers the overwrite question.
    write_file(path("taken.vzd"), "old");
    gfxQueueTestAnswer("no");
    run("saveas graphic file taken :\n");
    EXPECT_EQ(read_file(path("taken.vzd")), "old");
    EXPECT_EQ(drawing_name[0], 0);
    gfxQueueTestAnswer("yes");
    run("new graphic :\n");
    EXPECT_EQ(entity_count(), 2);  // drawing and sheet, nothing else
}

// The first save gives the drawing a name, so that the failed one has something it could wrongly
// replace.
TEST_F(FileTest, FailedSaveKeepsTheNameAndReportsTheError) {
    run("saveas graphic file d1 :\n");
    ASSERT_STREQ(drawing_name, "d1.vzd");
    const std::string target = path("nofolder/d2.vzd");
    std::string out = run("saveas graphic file " + target + " :\n");
    EXPECT_STREQ(drawing_name, "d1.vzd");
    EXPECT_TRUE(
        has(out, "The file " + target + " cannot be written: the folder " + path("nofolder") + " does not exist."))
        << out;
    // An error must not be followed by the message of a successful save.
    EXPECT_FALSE(has(out, msg("app_msg", 20, target))) << out;
}

// The drawing has no file name; the SymName attribute of its CPOINT entity supplies one, and
// ".vzd" is appended to it. The target already exists, so the command has to ask before writing.
TEST_F(FileTest, SaveModelTakesTheNameFromSymNameThroughTheOverwriteQuestion) {
    int e = dbNewEntity(drawing_context);
    dbSetType(drawing_context, e, EntityType::CPOINT);
    const std::string target = path("pump");
    dbAddAttr(drawing_context, e, "SymName", 1, target.c_str());
    write_file(target + ".vzd", "old");
    gfxQueueTestAnswer("no");
    run("save model :\n");
    // The old text is still there, so the question came before the file was opened for writing.
    EXPECT_EQ(read_file(target + ".vzd"), "old");
    gfxQueueTestAnswer("yes");
    std::string out = run("save model :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 20, target + ".vzd"))) << out;
    EXPECT_NE(read_file(target + ".vzd"), "old");
    // As with saveas, an accepted save also names the drawing.
    EXPECT_EQ(drawing_name, target + ".vzd");
}

// Runs without the fixture, so the status and the environment variable are put back by hand at the
// end; other tests in the process share them.
TEST(SymbolFileName, RelativeAbsoluteAndKeptNames) {
    setenv("KD_SYMDIR", "/lib/sym;/other", 1);
    unsigned old = part_status;
    part_status = kPartStatusDefault;
    // The extension is dropped, but a name that is nothing except the extension is kept, as it
    // would otherwise become empty.
    EXPECT_EQ(symbol_file_name("pump.sym", 0), "pump");
    EXPECT_EQ(symbol_file_name(".sym", 0), ".sym");
    // The part of the path that equals the first listed folder is replaced by the variable's name,
    // and the extension goes whatever its case.
    EXPECT_EQ(symbol_file_name("/lib/sym/valves/v1.SYM", 1), "$KD_SYMDIR/valves/v1");
    // The folder is compared without regard to case.
    EXPECT_EQ(symbol_file_name("/LIB/SYM/v2", 1), "$KD_SYMDIR/v2");
    // "/lib/symbols" begins with the characters of "/lib/sym" but is another folder, so the match
    // has to end at a path separator.
    EXPECT_EQ(symbol_file_name("/lib/symbols/v3", 1), "/lib/symbols/v3");
    // With bit 4 of the status set, the full path is kept although the folder matches.
    part_status |= 4;
    EXPECT_EQ(symbol_file_name("/lib/sym/v1", 1), "/lib/sym/v1");
    part_status = old;
    unsetenv("KD_SYMDIR");
}

// ---------------------------------------------------------------- autosave

TEST_F(FileTest, AutosaveEveryNCommandsAndNeverWithIntervalZero) {
    // With an interval of 3 the first two calls write nothing and the third one writes. After that
    // write the count starts over, which the loop further down checks with another two calls and a
    // third.
    set_autosave_interval(3);
    add_line(0, 0, 1, 1);
    std::string asave = autosave_path();
    EXPECT_EQ(asave, path("#asave.vzd"));
    autosave_after_command();
    autosave_after_command();
    EXPECT_FALSE(exists(asave));
    autosave_after_command();  // the third command after the reset
    ASSERT_TRUE(exists(asave));
    // No name change, the undo list kept.
    EXPECT_EQ(drawing_name[0], 0);
    EXPECT_TRUE(drawing_has_unsaved_changes());
    // Removed directly and not through delete_autosave, which would also set the counter and so
    // hide whether the write had restarted it.
    std::filesystem::remove(asave);
    for (int i = 0; i < 2; ++i) autosave_after_command();
    EXPECT_FALSE(exists(asave));
    autosave_after_command();
    EXPECT_TRUE(exists(asave));

    delete_autosave();
    EXPECT_FALSE(exists(asave));
    // Deleting the autosave puts the counter back to its start value of 1.
    EXPECT_EQ(autosave_counter, 1);
    set_autosave_interval(0);
    // Twelve calls are more than the interval of 10 set by the fixture, and the counter does not
    // even move.
    for (int i = 0; i < 12; ++i) autosave_after_command();
    EXPECT_FALSE(exists(asave));
    EXPECT_EQ(autosave_counter, 1);
}

// Here the count is driven by the command loop and not by direct calls. The count carries over
// from one run to the next: the second line command reaches the interval of 2.
TEST_F(FileTest, AutosaveRunsAfterCommandsTypedByTheUser) {
    // The runner counts commands typed outside replays and macros.
    set_autosave_interval(2);
    run("draw line x 1 y 1 :\n");
    EXPECT_FALSE(exists(autosave_path()));
    run("draw line x 2 y 2 :\n");
    ASSERT_TRUE(exists(autosave_path()));
    // Compared after loading the autosave into an emptied drawing, which shows that it was written
    // after the second line was added, not before.
    std::string now = dump_drawing();
    dbDeleteDatabase(drawing_context);
    init_new_drawing();
    ASSERT_EQ(load_drawing_file(autosave_path().c_str()), 0);
    EXPECT_EQ(dump_drawing(), now);
}

// ---------------------------------------------------------------- undo

TEST_F(FileTest, UndoLastListsAndUndoes) {
    std::string out = run("undo last list :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 86))) << out;
    EXPECT_TRUE(has(out, msg("app_msg", 88, 0, 0))) << out;

    run("draw line x 1 y 1 :\ndraw line x 2 y 2 :\n");
    // Four entities: the drawing, its sheet and the two lines.
    ASSERT_EQ(entity_count(), 4);
    out = run("undo last list :\n");
    EXPECT_TRUE(has(out, "   1: ")) << out;
    EXPECT_TRUE(has(out, "   2: ")) << out;
    // The third number must be missing, so the list has exactly two steps.
    EXPECT_FALSE(has(out, "   3: ")) << out;
    EXPECT_TRUE(has(out, msg("app_msg", 88, 2, 2))) << out;

    gfxQueueTestAnswer("no");
    run("undo last :\n");
    EXPECT_EQ(entity_count(), 4);
    gfxQueueTestAnswer("yes");
    out = run("undo last :\n");
    EXPECT_EQ(entity_count(), 3);
    EXPECT_TRUE(has(out, msg("app_msg", 87, 1, 0, 0))) << out;  // one line removed

    // n undos stop at the first step that cannot be undone.
    out = run("undo last steps 5 :\n");
    EXPECT_EQ(entity_count(), 2);
    size_t one = out.find(msg("app_msg", 87, 1, 0, 0));
    ASSERT_NE(one, std::string::npos) << out;
    // Five steps were asked for but one line was left. One removal is reported, then the
    // empty-list message, and the remaining steps do nothing.
    EXPECT_EQ(out.find(msg("app_msg", 87, 1, 0, 0), one + 1), std::string::npos) << out;
    EXPECT_TRUE(has(out, msg("app_msg", 86))) << out;
}

// ---------------------------------------------------------------- recording and replay

TEST_F(FileTest, RecordedSessionReplaysIntoAnIdenticalDrawing) {
    const std::string rec = path("session.rec");
    std::string out = run("record commands file " + rec +
                          " :\n"
                          "draw line x 1.5 y 2 :\n"
                          "draw line x -3 y 4.25 :\n"
                          "undo last yes :\n"
                          "draw line x 7 y 8 :\n"
                          "record commands stop :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 1))) << out;
    EXPECT_TRUE(has(out, msg("app_msg", 2))) << out;
    EXPECT_EQ(command_recording(), nullptr);
    std::string first = dump_drawing();
    // The drawing, its sheet, and the first and third lines; the second was undone.
    ASSERT_EQ(entity_count(), 4);

    run("new graphic :\n");
    ASSERT_EQ(entity_count(), 2);
    run("replay commands file " + rec + " :\n");
    // The dump covers entity headers and record order, so this asks for more than the same lines
    // being present.
    EXPECT_EQ(dump_drawing(), first);
    // The end of the replay switches echo back on.
    EXPECT_EQ(echo_on(), 1);
}

// A replay changes the echo and, with "quiet", the interactive state. When the file cannot be
// opened no end of replay comes to restore them, so they must be left as they were.
TEST_F(FileTest, ReplayOfAMissingFileLeavesEchoOn) {
    std::string out = run("replay commands file nothere.rec :\n");
    EXPECT_TRUE(has(out, "The file nothere.rec cannot be read: it does not exist.")) << out;
    EXPECT_EQ(echo_on(), 1);
    EXPECT_EQ(is_interactive(), 1);
    run("replay commands file nothere.rec quiet :\n");
    EXPECT_EQ(is_interactive(), 1);
}

// First come stops with nothing running, then a second recording started while one is active, then
// a recording into a folder that does not exist.
TEST_F(FileTest, RecordingAndLogStateMessages) {
    struct Case {
        const char* line;
        int message;
    } cases[] = {
        {"record commands stop :\n", 4},
        {"record console stop :\n", 11},
    };
    for (const Case& c : cases) {
        std::string out = run(c.line);
        EXPECT_TRUE(has(out, msg("app_msg", c.message))) << out;
    }
    run("record commands file r1 :\n");
    std::string out = run("record commands file r2 :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 7))) << out;
    // The refused recording must not have created its file.
    EXPECT_FALSE(exists(path("r2")));
    // Without this stop the next command would meet the running recording and print message 7
    // instead of the folder error.
    run("record commands stop :\n");
    out = run("record commands file " + path("nofolder/r") + " :\n");
    EXPECT_TRUE(has(out, "The file " + path("nofolder/r") + " cannot be written: the folder " + path("nofolder") +
                             " does not exist."))
        << out;
    EXPECT_EQ(command_recording(), nullptr);
}

// The same command is run before and after the stop, so its message can be counted in the log
// file.
TEST_F(FileTest, ConsoleLogCopiesTheConsoleUntilStopped) {
    const std::string log = path("console.log");
    std::string out = run("record console file " + log + " :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 9))) << out;
    out = run("record console file other.log :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 8))) << out;
    run("save graphic :\n");
    out = run("record console stop :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 10))) << out;
    run("save graphic :\n");
    std::string text = read_file(log);
    // One "no name" message went into the log: the one before the stop.
    size_t at = text.find(msg("app_msg", 133));
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(msg("app_msg", 133), at + 1), std::string::npos) << text;
    // The log ends before the message about its stop is printed; that text reaches the console but
    // not the file.
    EXPECT_FALSE(has(text, msg("app_msg", 10))) << text;
    out = run("record console file " + path("nofolder/x.log") + " :\n");
    EXPECT_TRUE(has(out, "The file " + path("nofolder/x.log") + " cannot be written: the folder " + path("nofolder") +
                             " does not exist."))
        << out;
}

// ---------------------------------------------------------------- XML, background, regen

TEST_F(FileTest, XmlExportParsesBackWithEveryEntity) {
    add_line(0, 0, 1, 1);
    add_line(2, 2, 3, 3);
    const std::string file = path("out.xml");
    run("output xml file " + file + " :\n");
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    int entities = 0, lines = 0;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"entity") {
            ++entities;
            if (x.attributes().value("type") == u"LINE") ++lines;
        }
    }
    // atEnd is also true after a parse error, so the loop alone cannot tell a complete document
    // from a broken one.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    // The count includes the drawing and its sheet, so four elements are expected, two of them
    // lines.
    EXPECT_EQ(entities, entity_count());
    EXPECT_EQ(lines, 2);
}

TEST_F(FileTest, BackgroundRecordIsReplacedAndRemoved) {
    // The content is no image on purpose: the record stores the path and the fit, and is made even
    // so.
    write_file(path("back.png"), "not a picture");
    std::string out = run("load background file " + path("back.png") + " fit 1 :\n");
    Srec* r = dbGetSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1);
    ASSERT_NE(r, nullptr);
    // The sub number of the record holds the fit option.
    EXPECT_EQ(r->sub, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data)), path("back.png"));
    run("load background file " + path("back.png") + " fit 2 :\n");
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 2), nullptr);
    // Fetched again and not read through r, because the second load replaced the record that r
    // pointed to.
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1)->sub, 2);
    // A picture that cannot be shown is reported with the display's code.
    out = run("load background file " + path("missing.png") + " :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 221, path("missing.png"), 2))) << out;
    run("load background remove :\n");
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1), nullptr);
}

// The comparison covers the second regenerate, run with a line in the drawing.
TEST_F(FileTest, RegenOfADrawingKeepsItAndMissingMenuIsReported) {
    run("regenerate drawing :\n");
    add_line(0, 0, 1, 1);
    std::string before = dump_drawing();
    run("regenerate drawing :\n");
    EXPECT_EQ(dump_drawing(), before);
    std::string out = run("load menu name nomenu :\n");
    EXPECT_TRUE(has(out, msg("app_msg", 91, "nomenu"))) << out;
}

TEST_F(FileTest, NewDrawingSheetIsNamedAndPendingHighlightsAreKept) {
    ViewportData* sheet = dbViewport(drawing_context, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->name, "SHEET");
    EXPECT_EQ(active_viewport, 0);
    // Static because the hook below is a lambda without captures, which could not reach a local
    // list. It is cleared first since it outlives one run of the test.
    static std::vector<int> drawn;
    drawn.clear();
    // Packs entity and mode into one number: entity 3 in mode 2 becomes 32.
    cmd_hooks().redraw_entity = [](int e, int mode) { drawn.push_back(e * 10 + mode); };
    int e = add_line(0, 0, 1, 1);
    int before = pending_highlight_count;
    add_highlight(e);
    EXPECT_EQ(pending_highlight_count, before + 1);
    EXPECT_EQ(pending_highlights[pending_highlight_count - 1], e);
    // Adding a highlight draws the entity at once, in mode 2.
    EXPECT_EQ(drawn, std::vector<int>{e * 10 + 2});
    // The runner draws the list plainly before the next command.
    run("regenerate drawing :\n");
    EXPECT_EQ(pending_highlight_count, 0);
    // Mode 1 is the plain drawing. at() throws if the second draw did not happen, so the test
    // fails and does not read past the end.
    EXPECT_EQ(drawn.at(1), e * 10 + 1);
}

// The scale is the sheet width of 841 over the divisor of the class: class 1 gives 841 / 2000 =
// 0.4205, class 5 gives 841 / 400000.
TEST_F(FileTest, SizeClassSetsTheScaleAndRefusesOthers) {
    const double divisors[] = {2000, 20000, 40000, 80000, 400000};
    for (int c = 1; c <= 5; ++c) {
        set_size_class(c);
        EXPECT_DOUBLE_EQ(drawing_context->size_scale, 841.0 / divisors[c - 1]);
    }
    set_size_class(0);
    set_size_class(6);
    // Still 5, the last class set by the loop; 0 and 6 lie outside the range from 1 to 5 and are
    // ignored.
    EXPECT_EQ(size_class, 5);
    set_size_class(3);
}

TEST_F(FileTest, ExitEndsTheLoopUnlessDeclined) {
    add_line(0, 0, 1, 1);
    gfxQueueTestAnswer("no");
    run("exit quarn :\ndraw line x 1 y 1 :\n");
    // Drawing, sheet, the first line and the one drawn after the declined exit.
    EXPECT_EQ(entity_count(), 4);
    gfxQueueTestAnswer("yes");
    run("exit quarn :\ndraw line x 1 y 1 :\n");
    EXPECT_EQ(entity_count(), 4);  // the line after exit never ran (the drawing goes with the process)
}

}  // namespace

namespace {

// ---------------------------------------------------------------- start-up

class StartupTest : public FileTest {
protected:
    std::string autosaved, named;
    void SetUp() override {
        // Must come first: it creates the folder and the drawing that the rest writes to.
        FileTest::SetUp();
        canvas_exposed = 1;
        add_line(0, 0, 1, 1);
        ASSERT_EQ(save_drawing_file(autosave_path().c_str()), 1);
        autosaved = dump_drawing();
        add_line(0, 0, 2, 2);
        ASSERT_EQ(save_drawing_file(path("named.vzd").c_str()), 1);
        named = dump_drawing();
        write_file(path("keldarc"), "saveas graphic file fromrc :\n");
        // Leaves an empty, unchanged drawing, so whatever a test finds afterwards was loaded by
        // startup_open.
        dbDeleteDatabase(drawing_context);
        init_new_drawing();
        dbClearUndo(drawing_context);
    }
};

// The recovered drawing wins over the named file passed in, and keeps no name, so a later plain
// save has to ask for one.
TEST_F(StartupTest, AcceptedRecoveryLoadsTheAutosaveUnnamed) {
    gfxQueueTestAnswer("yes");
    startup_open(path("named.vzd").c_str());
    EXPECT_EQ(dump_drawing(), autosaved);
    EXPECT_EQ(drawing_name[0], 0);
    EXPECT_EQ(replay_depth(), 0);  // keldarc is not run
    // Accepting does not delete the autosave file.
    EXPECT_TRUE(std::filesystem::exists(autosave_path()));
}

TEST_F(StartupTest, DeclinedRecoveryDeletesTheAutosaveAndOpensTheNamedFile) {
    gfxQueueTestAnswer("no");
    startup_open(path("named.vzd").c_str());
    EXPECT_FALSE(std::filesystem::exists(autosave_path()));
    EXPECT_EQ(dump_drawing(), named);
    // The name is the path as it was passed, not shortened to the file name.
    EXPECT_EQ(drawing_name, path("named.vzd"));
    EXPECT_EQ(replay_depth(), 0);
}

TEST_F(StartupTest, WithNothingLoadedKeldarcIsReplayed) {
    gfxQueueTestAnswer("no");
    startup_open(nullptr);
    EXPECT_EQ(entity_count(), 2);
    // startup_open opens the script but runs nothing from it; the lines are executed by the
    // command loop below.
    EXPECT_EQ(replay_depth(), 1);
    command_loop();
    EXPECT_TRUE(std::filesystem::exists(path("fromrc.vzd")));
}

TEST_F(StartupTest, AnUnreadableNamedFileLeavesANewDrawing) {
    // Without an autosave there is no recovery question, so no answer is queued.
    std::filesystem::remove(autosave_path());
    write_file(path("broken.vzd"), "junk");
    startup_open(path("broken.vzd").c_str());
    EXPECT_EQ(entity_count(), 2);
    // The name of the file that failed to load must not stick to the new drawing.
    EXPECT_EQ(drawing_name[0], 0);
    EXPECT_EQ(replay_depth(), 1);  // nothing loaded: keldarc runs
}

}  // namespace
