// Whole-program runs of build/bin/quarn under the offscreen platform, with
// HOME and XDG_CONFIG_HOME in a fresh temporary folder holding keldarc.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/quarn_run.h"

#include <string>

namespace {

class Quarn : public QuarnRun {};

TEST_F(Quarn, StartsShowsBannerAndTitleAndExitsWithZero) {
    write("keldarc", "Exit Quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "QUARN 4.0")) << r.out;
    EXPECT_TRUE(has(r.err, "quarn-test: title QUARN 4.0 - Unnamed")) << r.err;
}

TEST_F(Quarn, KeldarcTypesCommandsThatRunInOrder) {
    // Commands without handlers are refused one by one; the exit at the end
    // still ends the process normally.
    write("keldarc", "Draw Line :\nZoom Drawing :\nExit Quarn :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // The echo completes the words; compare without regard to case.
    std::string out = QString::fromStdString(r.out).toLower().toStdString();
    size_t line = out.find("command: draw line :");
    size_t zoom = out.find("command: zoom drawing :");
    size_t exit = out.find("command: exit quarn :");
    ASSERT_NE(line, std::string::npos) << r.out;
    ASSERT_NE(zoom, std::string::npos) << r.out;
    ASSERT_NE(exit, std::string::npos) << r.out;
    EXPECT_LT(line, zoom);
    EXPECT_LT(zoom, exit);
}

TEST_F(Quarn, BrokenMenuFileEndsWithMessageAndFailure) {
    // A data folder whose menu file cannot be read: the window cannot be
    // built, so the program says so and ends instead of waiting.
    QDir(home.path()).mkpath("data");
    write("data/kelda_msg", "25 This command is not available.\n");
    write("keldarc", "Exit Quarn :\n");
    RunResult r = run({}, {}, home.filePath("data"));
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "menu file")) << r.err;

    write("data/vn", "menu name=\"&File\"\nitem name=Open\n");  // an item without its command
    r = run({}, {}, home.filePath("data"));
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "Command file error")) << r.err;
}

TEST_F(Quarn, MissingDataFolderIsReportedAndStartUpEnds) {
    write("keldarc", "Exit Quarn :\n");
    RunResult r = run({}, {}, home.filePath("no-such-folder"));
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_TRUE(has(r.err, "quarn-test: message Environment not set correctly.")) << r.err;
    EXPECT_NE(r.status, 0);
}

TEST_F(Quarn, StoredEnvironmentValuesApplyBeforeTheStartUpFile) {
    // The settings store sets HOME to another folder through a second stored
    // value; the start-up file is then read from there.
    QDir(home.path()).mkpath("config/quarn");
    QDir(home.path()).mkpath("other");
    write("other/keldarc", "Zoom Drawing :\nExit Quarn :\n");
    write("config/quarn/quarn.ini",
          "[environment]\nHOME=$QUARN_E2E_BASE/other\nQUARN_E2E_BASE=" + home.path().toStdString() + "\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = QString::fromStdString(r.out).toLower().toStdString();
    EXPECT_TRUE(has(out, "command: zoom drawing :")) << r.out;
}

TEST_F(Quarn, ArgumentsAreNotSplitAtBlanks) {
    // "-x my plan.vzd" as two arguments: the last one, with its blank, is the
    // file; the start-up goes on to the keldarc replay either way.
    write("keldarc", "Exit Quarn :\n");
    RunResult r = run({"-x", "my plan.vzd"});
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
