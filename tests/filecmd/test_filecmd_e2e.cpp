// Whole-program runs of build/bin/quarn under the offscreen platform for the
// drawing-file commands and the start-up step, with HOME and
// XDG_CONFIG_HOME in a fresh temporary folder holding keldarc.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/quarn_run.h"

#include <string>

namespace {

// Adds nothing to the base, which supplies the folder, the file helpers and the program run; it
// gives these tests their own suite name.
class QuarnFiles : public QuarnRun {};

TEST_F(QuarnFiles, NameRulesOfTheSaveCommands) {
    // The program replays keldarc at start-up, so the script stands in for typed input. It must
    // end with exit, or the run would not finish.
    write("keldarc",
          "save_as graphic file d1 :\n"
          "save_as graphic file d2.SYM :\n"
          "save environment file e.ENV :\n"
          "close graphic file x.sym :\n"
          "exit quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("d1.vzd"));
    EXPECT_TRUE(exists("d2.SYM"));
    EXPECT_TRUE(exists("e.ENV.env"));
    EXPECT_TRUE(exists("x.sym.vzd"));
    EXPECT_FALSE(exists("x.sym"));
    EXPECT_TRUE(has(r.err, "quarn-test: title QUARN 4.0 - d1.vzd")) << r.err;
}

// The first run produces a good file; the second opens it and then tries a missing and a damaged
// one.
TEST_F(QuarnFiles, MissingAndDamagedFilesLeaveTheDrawingAndItsName) {
    write("keldarc", "save_as graphic file keep :\nexit quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished && r.status == 0) << r.err;
    std::string good = read("keep.vzd");
    ASSERT_FALSE(good.empty());
    std::string bad = good;
    // Flips bits in the middle byte, so the content is damaged while the length stays the same.
    bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x33);
    write("bad.vzd", bad);

    write("keldarc",
          "open graphic file keep :\n"
          "open graphic file nothere :\n"
          "open graphic file bad :\n"
          "save graphic :\n"
          "exit quarn :\n");
    r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "The file nothere.vzd does not exist.")) << r.out;
    EXPECT_TRUE(has(r.out, "the open drawing is unchanged")) << r.out;
    // The save after both failed opens still goes to keep.vzd.
    EXPECT_TRUE(has(r.out, "Saved keep.vzd.")) << r.out;
    EXPECT_EQ(read("bad.vzd"), bad);
    EXPECT_FALSE(has(r.err, "title QUARN 4.0 - bad")) << r.err;
}

TEST_F(QuarnFiles, DeclinedRecoveryDeletesTheAutosaveAndRunsKeldarc) {
    write("keldarc", "save_as graphic file first :\nexit quarn :\n");
    ASSERT_TRUE(run().finished);
    // The autosave is a copy of a real drawing from the first run, so it could be recovered if the
    // answer were yes.
    write("#asave.vzd", read("first.vzd"));
    write("keldarc", "save_as graphic file second :\nexit quarn :\n");
    // The second argument is the answer given to the recovery question.
    RunResult r = run({}, "no");
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "An autosaved drawing was found.")) << r.err;
    EXPECT_FALSE(exists("#asave.vzd"));
    // Declining with no named file leaves nothing loaded, so keldarc runs and writes this file.
    EXPECT_TRUE(exists("second.vzd"));
}

TEST_F(QuarnFiles, RecordAndReplayInTheProgram) {
    write("keldarc",
          "record commands file s.rec :\n"
          "save_as graphic file one :\n"
          "record commands stop :\n"
          "replay commands file s.rec :\n"
          "output xml file out.xml :\n"
          "exit quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    std::string rec = read("s.rec");
    // Compared in lower case, so the check does not depend on the case in which commands are
    // recorded.
    EXPECT_TRUE(has(QString::fromStdString(rec).toLower().toStdString(), "file one :")) << rec;
    // The export comes after the replay in keldarc, so this file also shows that the outer script
    // goes on once the inner one ends.
    EXPECT_TRUE(has(read("out.xml"), "<drawing")) << read("out.xml");
}

// The drawing is saved first because the PDF takes its name: plan.vzd prints to plan.pdf.
TEST_F(QuarnFiles, PrintWritesTheDrawingToAPdfWithoutAPrinter) {
    write("keldarc", "saveas graphic file plan :\nprint drawing :\nexit quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("plan.pdf").substr(0, 5), "%PDF-") << r.err;
}

// Compares the export of a start with a picture against one without. The background image is the
// mark that tells them apart, as a new drawing has none.
TEST_F(QuarnFiles, StartupPictureGivesWayToANewDrawing) {
    // A data folder like the shipped one, with a start-up picture that holds
    // more than a new drawing does.
    write("keldarc",
          "load background file back.png fit 1 :\nsaveas graphic file pic :\n"
          "output xml file picture.xml :\nexit quarn :\n");
    ASSERT_TRUE(run().finished);

    QDir data(home.filePath("data"));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    QDir shipped(QString(QUARN_TEST_DATA_DIR));
    for (const QString& n : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (n != "ravona.vzd") {
            // Links every shipped entry except the picture. That name must stay free, because
            // QFile::copy refuses to replace an existing file.
            ASSERT_TRUE(QFile::link(shipped.filePath(n), data.filePath(n)));
        }
    write("keldarc", "output xml file before.xml :\nexit quarn :\n");
    ASSERT_TRUE(run().finished);
    // These two checks give the final comparison its meaning: the picture holds the record and a
    // normal start does not.
    ASSERT_TRUE(has(read("picture.xml"), "type=\"27\"")) << read("picture.xml");
    ASSERT_FALSE(has(read("before.xml"), "type=\"27\""));
    ASSERT_TRUE(QFile::copy(home.filePath("pic.vzd"), data.filePath("ravona.vzd")));
    write("keldarc", "output xml file after.xml :\nexit quarn :\n");
    // The third argument points the program at the data folder built above.
    RunResult r = run({}, QString(), data.path());
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // The picture is shown and then replaced by an empty new drawing.
    std::string after = read("after.xml");
    EXPECT_TRUE(has(after, "<drawing")) << after;
    // Equal text means that nothing of the picture stayed behind, not just that the background is
    // gone.
    EXPECT_EQ(after, read("before.xml"));
}

}  // namespace
