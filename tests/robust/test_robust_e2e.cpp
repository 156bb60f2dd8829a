// Whole-program runs that feed the program hostile or unlucky input the way
// a user meets it: start-up command files, macros, saved drawings and the
// files they name. Each case checks what the user sees or keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

#include <string>

#include "tests/support/quarn_run.h"

namespace {

class Robust : public QuarnRun {
protected:
    RunResult start(const std::string& keldarc, const QString& answers = QString()) {
        write("keldarc", keldarc);
        RunOptions o;
        o.answers = answers;
        o.timeout_ms = 20000;
        return run(o);
    }
    std::string q(const char* name) const { return "\"" + path(name) + "\""; }
};

// A macro walking the drawing with numbers at the ends of the int range.
TEST_F(Robust, MacroEntityNumbersAtTheEndsOfTheRange) {
    write("walk.km",
          "print(\"next\", next_ent(2147483647), next_ent(-2147483648), next_ent(2147483646))\n"
          "print(\"type\", ent_type(2147483647), ent_layer(-2147483648), marked(2147483647))\n"
          "mark(2147483647)\n"
          "print(\"first\", next_ent(0))\n"
          "Exit Quarn :\n");
    RunResult r = start("Run Kmac File " + q("walk.km") + " :\n");
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "next 0 0 0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "type -1 -1 0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "first 1\n")) << r.out;
}

// Files named by the user that are not regular files are refused at once
// with what they are, never waited on: a FIFO blocks an open for reading
// until a writer comes, /dev/zero never ends, a folder is not missing.
TEST_F(Robust, FilesThatAreNotRegularAreRefusedWithWhatTheyAre) {
    ASSERT_EQ(::mkfifo(path("pipe.vzd").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir("folder.vzd"));
    struct Case {
        std::string command;  // typed in keldarc
        std::string said;     // on the console
    };
    const std::string pipe = path("pipe.vzd"), folder = path("folder.vzd");
    const Case cases[] = {
        {"Open Graphic File " + pipe, "The file " + pipe + " is not a regular file."},
        {"Open Graphic File " + folder, "The file " + folder + " is a folder."},
        {"Run Kmac File " + pipe, "error (60): The macro file cannot be opened.\n" + pipe + " is not a regular file\n"},
        {"Run Kmac File /dev/zero", "/dev/zero is not a regular file\n"},
        {"Run Kmac File " + folder, "error (60): The macro file cannot be opened.\n" + folder + " is a folder\n"},
        {"Load Background File " + pipe, "The file " + pipe + " is not a regular file."},
        {"Replay Commands File " + pipe, "The file " + pipe + " is not a regular file."},
        {"Replay Commands File " + folder, "The file " + folder + " is a folder."},
    };
    for (const Case& c : cases) {
        RunResult r = start(c.command + " :\nExit Quarn :\n");
        ASSERT_TRUE(r.finished) << c.command << " blocked\n" << r.out;
        EXPECT_EQ(r.status, 0) << c.command << r.err;
        EXPECT_TRUE(has(r.out, c.said)) << c.command << "\n" << r.out;
    }
    // A drawing named at start-up that is a FIFO does not block either.
    RunResult r = [&] {
        write("keldarc", "Exit Quarn :\n");
        RunOptions o;
        o.args = {QString::fromStdString(pipe)};
        o.timeout_ms = 20000;
        return run(o);
    }();
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_TRUE(has(r.out, "The file " + pipe + " is not a regular file.")) << r.out;
}

// Echoing costs in proportion to what is printed: a 20,000-character comment
// and a line of 1,000 typed points each replay in well under a second in an
// optimised build (they took minutes when every echoed character laid the
// console's line out again). The bound leaves room for the sanitizer build.
TEST_F(Robust, LongLinesReplayInTimeProportionalToTheirLength) {
    std::string comment = "*" + std::string(20000, 'c') + "\n";
    std::string points = "Draw String :";
    for (int i = 0; i < 1000; ++i) points += " X " + std::to_string(i) + " Y " + std::to_string(i % 7);
    points += " :\n";
    for (const std::string& line : {comment, points}) {
        QElapsedTimer clock;
        clock.start();
        RunResult r = start(line + "Exit Quarn :\n");
        const qint64 ms = clock.elapsed();
        ASSERT_TRUE(r.finished) << line.substr(0, 40);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_LT(ms, 8000) << line.substr(0, 40);
        // Everything was echoed, in one piece.
        EXPECT_TRUE(has(r.out, line.substr(line.size() - 200, 199))) << line.substr(0, 40);
    }
}

}  // namespace
