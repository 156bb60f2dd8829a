// Whole-program runs of bin/quarn under the offscreen platform: the start-up
// file keldarc types `Run Kmac`, the macro computes, prints, writes a file and
// types the commands that follow, down to the exit. HOME and XDG_CONFIG_HOME
// point at a fresh temporary folder; the user's locale has a decimal comma.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/quarn_run.h"

#include <string>

namespace {

class MacroRun : public QuarnRun {
protected:
    // The user's locale has a decimal comma.
    RunResult run() {
        RunOptions o;
        o.env = {{"LC_ALL", "de_DE.utf8"}, {"LANG", "de_DE.utf8"}};
        return QuarnRun::run(o);
    }
    std::string read(const char* name) const {
        return QFile::exists(home.filePath(name)) ? QuarnRun::read(name) : std::string("(missing)");
    }
};

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

}  // namespace

TEST_F(MacroRun, MacroComputesWritesAFileAndTypesTheExit) {
    // Sums i * 1.5 for i = 0 to 4, writes the sum into a file, reads it back,
    // prints both, then types two commands: `Paste Command` and the exit.
    const std::string macro =
        "total = 0\n"
        "for (5, i)\n"
        "  total = total + i * 1.5\n"
        "end\n"
        "print(\"total\", total, 2.5:-1)\n"
        "name = formatt(\"%s/sum.txt\", getenv(\"HOME\"))\n"
        "f = fopen(name, \"w\")\n"
        "fputs(formatr(\"sum=%.2f\", total), f)\n"
        "fputc(10, f)\n"
        "fclose(f)\n"
        "f = fopen(name, \"r\")\n"
        "line = alloc(40)\n"
        "fgets(line, 40, f)\n"
        "fclose(f)\n"
        "print(\"read\", line)\n"
        "Paste Command :\n"
        "Exit Quarn :\n";
    write("sum.km", macro);
    struct Case {
        const char* options;  // the runkmac options after the file
        bool echoed;          // the typed commands show on the console
    };
    const Case cases[] = {{"", false}, {" Echo", true}};
    for (const Case& c : cases) {
        QFile::remove(home.filePath("sum.txt"));
        // Only the run line: the exit the program ends with is the macro's.
        write("keldarc", "Run Kmac File \"" + path("sum.km") + "\"" + c.options + " :\n");
        RunResult r = run();
        ASSERT_TRUE(r.finished) << c.options << r.out << r.err;
        EXPECT_EQ(r.status, 0) << c.options << r.err;
        // Printed with decimal points whatever the user's locale, and shown
        // even while echo is off.
        EXPECT_TRUE(has(r.out, "total 15 x 2.500000 y -1.000000\n")) << c.options << r.out;
        EXPECT_TRUE(has(r.out, "read sum=15.00\n")) << c.options << r.out;
        EXPECT_EQ(read("sum.txt"), "sum=15.00\n") << c.options;
        std::string out = lower(r.out);
        EXPECT_EQ(has(out, "paste command :"), c.echoed) << c.options << r.out;
        EXPECT_EQ(has(out, "exit quarn :"), c.echoed) << c.options << r.out;
    }
}

TEST_F(MacroRun, LoadErrorsAreReportedAndTheStartUpFileGoesOn) {
    struct Case {
        const char* file;  // macro text, or null for a missing file
        const char* options;
        const char* printed;  // the error head
        const char* line;     // the failed line printed after it, or ""
        bool box;             // the file-error box is shown
    };
    const Case cases[] = {
        {nullptr, "", "error (60): ", "", true},
        {nullptr, " Quiet", "error (60): ", "", false},  // quiet: no questions, no box
        {"x = 1\nfor (3\nend\n", "", "error (2): ", "for (3", false},
        {"main\nline\n", " Quiet", "error (85): ", "", false},
    };
    for (const Case& c : cases) {
        if (c.file) write("bad.km", c.file);
        else QFile::remove(home.filePath("bad.km"));
        write("keldarc", "Run Kmac File \"" + path("bad.km") + "\"" + c.options + " :\nExit Quarn :\n");
        RunResult r = run();
        ASSERT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        std::size_t at = r.out.find(c.printed);
        ASSERT_NE(at, std::string::npos) << r.out;
        // The catalogue text follows on the same line; the failed line after it.
        std::size_t end = r.out.find('\n', at);
        EXPECT_GT(end, at + std::string(c.printed).size()) << r.out;
        if (*c.line) {
            EXPECT_EQ(r.out.compare(end + 1, std::string(c.line).size(), c.line), 0) << r.out;
        }
        EXPECT_EQ(has(r.err, "quarn-test: message Cannot read the file " + path("bad.km")), c.box)
            << c.options << r.err;
        // Nothing of the file ran, and the exit after it in keldarc did.
        EXPECT_TRUE(has(lower(r.out), "exit quarn :")) << r.out;
    }
}

TEST_F(MacroRun, MacroSavesTheDrawingThroughTheCommandItTypes) {
    // The statements after a command line run once that command has ended,
    // so the second print sees the saved, named drawing.
    const std::string plan = path("plan.vzd");
    write("save.km", "print(\"before\", draw_name() == \"\", exists(\"" + plan +
                         "\"))\n"
                         "Save_as Graphic File \"" +
                         plan +
                         "\" :\n"
                         "print(\"after\", draw_name(), exists(\"" +
                         plan +
                         "\"))\n"
                         "Exit Quarn :\n");
    write("keldarc", "Run Kmac File \"" + path("save.km") + "\" :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "before 1 1\n")) << r.out;
    EXPECT_TRUE(has(r.out, "after " + plan + " 0\n")) << r.out;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(plan)));
    EXPECT_TRUE(has(r.err, "quarn-test: title QUARN 4.0 - " + plan)) << r.err;
}

TEST_F(MacroRun, MacroDrawsLinesAndFindsThemInTheDrawing) {
    // The points follow the command on its line, as a user would type them;
    // the newline ends the pick. The macro then walks the drawing.
    write("lines.km",
          "Draw Line : x0y0 x10y0 x{2 * 5}y{5 / 2}\n"
          "n = 0\n"
          "e = next_ent(0)\n"
          "while e\n"
          "  if ent_type(e) == 8\n"
          "    print(\"line\", srec_coords(e, p), p[0], p[1])\n"
          "    n += 1\n"
          "  end\n"
          "  e = next_ent(e)\n"
          "end\n"
          "print(\"lines\", n)\n"
          "Exit Quarn :\n");
    write("keldarc", "Run Kmac File \"" + path("lines.km") + "\" Quiet :\n");
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out,
                    "line 2 x 0.000000 y 0.000000 x 10.000000 y 0.000000\n"
                    "line 2 x 10.000000 y 0.000000 x 10.000000 y 2.500000\n"
                    "lines 2\n"))
        << r.out;
    // Quiet: the exit took its question as answered, without asking.
    EXPECT_FALSE(has(r.err, "quarn-test: ask")) << r.err;
}
