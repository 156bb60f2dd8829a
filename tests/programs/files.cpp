// The drawing-file commands and the start-up step: the name rules of the
// save commands, missing and damaged files, the autosave's recovery,
// recording and replaying, printing, and the start-up picture.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include "tests/programs/program.h"

namespace {

const std::vector<ProgramCase> kFiles = {
    // Messages name the file given: a folder opened is named as typed, not
    // with ".vzd" added; a file that is no drawing and a drawing read as DXF
    // are named.
    {.name = "MessagesNameTheFileGiven",
     .files = {{"fake.vzd", "this is no drawing\n"}},
     .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkdir("home_small")); },
     .launches = {{.keldarc = "Open Graphic File {home}/home_small :\nOpen Graphic File {home}/fake.vzd :\n"
                              "Draw Line : X 0 Y 0 X 10 Y 0 \nSaveAs Graphic File {home}/real.vzd :\n"
                              "Input Dxf File {home}/real.vzd :\nExit Quarn :\n",
                   .exit = Exit::Any,
                   .out = {"The file {home}/home_small cannot be read: it is a folder.",
                           "The file {home}/fake.vzd is not a drawing file.",
                           "The file {home}/real.vzd was not read as DXF: nothing was imported."},
                   .not_out = {"home_small.vzd"}}}},
    // Each undo says what it did to the entities, by kind: an import and a
    // drawing taken back remove what they made, a deletion is restored, a
    // move changed back.
    {.name = "UndoSaysWhatItDidWithTheRightCounts",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 0 X 10 Y 10 \n"
                              "Delete Entity : ID 1025 ID 1026 \nUndo Last Yes :\n"
                              "Move Entity : ID 1025 : X 0 Y 0 X 5 Y 5 \nUndo Last Yes :\n"
                              "Draw Line : X 0 Y 50 X 10 Y 50 \nUndo Last Yes :\n"
                              "Output Dxf File {home}/two.dxf :\nDelete Entity : Viewport \n"
                              "Input Dxf File {home}/two.dxf :\nUndo Last Yes :\n"
                              "Undo Last Steps 3 :\nExit Quarn :\n",
                   .out = {"DXF import: 2 entities read.\nCommand: \nCommand: UNDo last Yes :\n"
                           "Undone: 2 entities removed, 0 restored, 0 changed.\n",
                           "Y 50 \nCommand: UNDo last Yes :\nUndone: 1 entities removed, 0 restored, 0 changed.\n",
                           "ID 1026 \nCommand: UNDo last Yes :\nUndone: 0 entities removed, 2 restored, 0 changed.\n",
                           "Y 5 :Ent \nCommand: UNDo last Yes :\nUndone: 0 entities removed, 0 restored, 1 changed.\n",
                           // the deletion of the first lines, then the lines themselves
                           "STeps 3 :\nUndone: 0 entities removed, 2 restored, 0 changed.\n"
                           "Undone: 2 entities removed, 0 restored, 0 changed.\nNothing left to undo.\n"}}}},
    // A command that ends without a change leaves no step: the text whose
    // position pick was aborted (its ghost made and deleted again) is
    // passed over, and the undo takes back the line before it.
    {.name = "AnAbortedCommandLeavesNoStepToUndo",
     .launches = {{.keldarc = "Draw Line : X 10 Y 10 X 50 Y 50 \nDraw Text String x : \x02\n"
                              "Undo Last Yes :\nUndo Last Yes :\nExit Quarn :\n",
                   .answers = "yes",
                   .out = {"UNDo last Yes :\nUndone: 1 entities removed, 0 restored, 0 changed.\nCommand: \n"
                           "Command: UNDo last Yes :\nNothing left to undo.\n"},
                   .not_out = {"Undone: 0 entities removed, 0 restored, 0 changed."}}}},
    // A save that fails leaves nothing of its own to undo: the undo after it
    // takes back the last edit, here a reversed flow.
    {.name = "AFailedSaveLeavesTheLastEditToUndo",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 0 Y 0 X 100 Y 0 \n"
                              "Change Network Reverse : X 50 Y 0 \n"
                              "SaveAs Graphic File {home}/nowhere/flow.vzd :\nUndo Last Yes :\n"
                              "SaveAs Graphic File {home}/flow.vzd :\nExit Quarn :\n",
                   .answers = "yes,yes",
                   .out = {"The file {home}/nowhere/flow.vzd cannot be written",
                           "UNDo last Yes :\nUndone: 0 entities removed, 0 restored, 3 changed.\n"},
                   .drawings = {{"flow.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> netlines = s.entities(EntityType::NETLINE);
                                     ASSERT_EQ(netlines.size(), 1u);
                                     const std::vector<Point2> at = s.points(netlines[0]);
                                     ASSERT_EQ(at.size(), 2u);
                                     EXPECT_EQ(at[0].x, 0) << "the flow runs from the first point again";
                                     EXPECT_EQ(at[1].x, 100);
                                 }}}}}},
    {.name = "NameRulesOfTheSaveCommands",
     .launches = {{.keldarc = "saveas graphic file d1 :\n"
                              "saveas graphic file d2.SYM :\n"
                              "save environment file e.ENV :\n"
                              "close graphic file x.sym :\n"
                              "exit quarn :\n",
                   .err = {"quarn-test: title QUARN 4.0 - d1.vzd"},
                   .files = {exists("d1.vzd"), exists("d2.SYM"), exists("e.ENV.env"), exists("x.sym.vzd"),
                             missing("x.sym")}}}},
    {.name = "MissingAndDamagedFilesLeaveTheDrawingAndItsName",
     .launches = {{.keldarc = "saveas graphic file keep :\nexit quarn :\n",
                   .check = [](ProgramRun& run, const RunResult&) { ASSERT_FALSE(run.get("keep.vzd").empty()); }},
                  {.keldarc = "open graphic file keep :\n"
                              "open graphic file nothere :\n"
                              "open graphic file bad :\n"
                              "save graphic :\n"
                              "exit quarn :\n",
                   .out = {"The file nothere.vzd cannot be read: it does not exist.", "the open drawing is unchanged",
                           "Saved keep.vzd."},
                   .not_err = {"title QUARN 4.0 - bad"},
                   .before =
                       [](ProgramRun& run) {
                           // One byte of a good drawing changed; kept aside
                           // to show the damaged file is left as it was.
                           std::string bad = run.get("keep.vzd");
                           bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x33);
                           run.put("bad.vzd", bad);
                           run.put("bad.copy", bad);
                       },
                   .check = [](ProgramRun& run,
                               const RunResult&) { EXPECT_EQ(run.get("bad.vzd"), run.get("bad.copy")); }}}},
    // A file of another kind is named as the user gave it, not with ".vzd"
    // added, and the open drawing keeps its name.
    {.name = "AFileOfAnotherKindIsNamedAsGivenAndNotOpened",
     .files = {{"notes.txt", "P-101 overhaul in week 12\n"}},
     .launches = {{.keldarc = "saveas graphic file keep :\n"
                              "open graphic file notes.txt :\n"
                              "save graphic :\n"
                              "exit quarn :\n",
                   .out = {"The file notes.txt is not a drawing: drawings end in .vzd and symbol files in .sym.",
                           "Saved keep.vzd."},
                   .not_out = {"notes.txt.vzd"},
                   .not_err = {"notes.txt.vzd"}}}},
    {.name = "DeclinedRecoveryDeletesTheAutosaveAndRunsKeldarc",
     .launches = {{.keldarc = "saveas graphic file first :\nexit quarn :\n", .exit = Exit::Any},
                  {.keldarc = "saveas graphic file second :\nexit quarn :\n",
                   .answers = "no",
                   .err = {"An autosaved drawing was found."},
                   .files = {missing("#asave.vzd"), exists("second.vzd")},
                   .before = [](ProgramRun& run) { run.put("#asave.vzd", run.get("first.vzd")); }}}},
    // What stands at the autosave name and holds no drawing is looked at
    // before anything is asked: no question, said once, and kept.
    {.name = "AReadOnlyAutosaveThatHoldsNoDrawingIsSaidOnceAndNotAskedAbout",
     .files = {{"#asave.vzd", "my notes\n"}},
     .prepare = [](ProgramRun& run) { ASSERT_EQ(::chmod(run.at("#asave.vzd").c_str(), 0444), 0); },
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .answers = "no",
                   .out = {"The file {home}/#asave.vzd is not an autosaved drawing and is left as it is."},
                   .not_err = {"An autosaved drawing was found."},
                   .files = {file_is("#asave.vzd", "my notes\n")},
                   .check =
                       [](ProgramRun& run, const RunResult& r) {
                           const std::string said = run.expand("{home}/#asave.vzd is not an autosaved drawing");
                           EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
                       }}}},
    {.name = "RecordAndReplayInTheProgram",
     .launches = {{.keldarc = "record commands file s.rec :\n"
                              "saveas graphic file one :\n"
                              "record commands stop :\n"
                              "replay commands file s.rec :\n"
                              "output xml file out.xml :\n"
                              "exit quarn :\n",
                   .files = {file_has("out.xml", "<drawing")},
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           const std::string rec = run.get("s.rec");
                           EXPECT_TRUE(has(QString::fromStdString(rec).toLower().toStdString(), "file one :")) << rec;
                       }}}},
    {.name = "PrintWritesTheDrawingToAPdfWithoutAPrinter",
     .launches = {{.keldarc = "saveas graphic file plan :\nprint drawing :\nexit quarn :\n",
                   .files = {file_starts("plan.pdf", "%PDF-")}}}},
    // Without a printer the page set-up is that of the PDF output: the page
    // chosen there (A3 portrait) is the page printed, though the sheet
    // lies landscape.
    {.name = "PageSetUpWithoutAPrinterSetsThePdfPage",
     .launches = {{.keldarc = "saveas graphic file plan :\nsetup page :\nprint drawing :\nexit quarn :\n",
                   .answers = "a3 Portrait",
                   .err = {"quarn-test: pagesetup a3 Portrait"},
                   .files = {file_starts("plan.pdf", "%PDF-")},
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           const QString pdf = QString::fromLatin1(QByteArray::fromStdString(run.get("plan.pdf")));
                           const QRegularExpressionMatch box =
                               QRegularExpression("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]").match(pdf);
                           ASSERT_TRUE(box.hasMatch());
                           EXPECT_NEAR(box.captured(1).toDouble(), 842, 1);   // 297 mm
                           EXPECT_NEAR(box.captured(2).toDouble(), 1191, 1);  // 420 mm
                       }}}},
    // A data folder like the shipped one, with a start-up picture that holds
    // more than a new drawing does: the picture is shown and then replaced
    // by an empty new drawing.
    {.name = "StartupPictureGivesWayToANewDrawing",
     .launches = {{.keldarc = "load background file back.png fit 1 :\nsaveas graphic file pic :\n"
                              "output xml file picture.xml :\nexit quarn :\n",
                   .exit = Exit::Any},
                  {.keldarc = "output xml file before.xml :\nexit quarn :\n",
                   .exit = Exit::Any,
                   .before = [](ProgramRun& run) { run.link_shipped_data("data", "ravona.vzd"); },
                   .check =
                       [](ProgramRun& run, const RunResult&) {
                           ASSERT_TRUE(has(run.get("picture.xml"), "type=\"27\"")) << run.get("picture.xml");
                           ASSERT_FALSE(has(run.get("before.xml"), "type=\"27\""));
                       }},
                  {.keldarc = "output xml file after.xml :\nexit quarn :\n",
                   .data = "{home}/data",
                   .files = {file_has("after.xml", "<drawing")},
                   .before =
                       [](ProgramRun& run) {
                           ASSERT_TRUE(QFile::copy(QString::fromStdString(run.at("pic.vzd")),
                                                   QString::fromStdString(run.at("data/ravona.vzd"))));
                       },
                   .check = [](ProgramRun& run,
                               const RunResult&) { EXPECT_EQ(run.get("after.xml"), run.get("before.xml")); }}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Files, kFiles);
