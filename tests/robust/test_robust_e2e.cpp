// Whole-program runs that feed the program hostile or unlucky input the way
// a user meets it: start-up command files, macros, saved drawings and the
// files they name. Each case checks what the user sees or keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/lumdb/lumdb.h"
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

    // Every entity of a saved drawing: header fields, selection word, base
    // words and records; two drawings with the same dump hold the same.
    std::string dump(const char* name) const {
        DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        std::string out;
        int version = 0;
        if (dbInitDB(d) && dbLoadPart(d, path(name).c_str(), &version, nullptr, 0) == DB_LOAD_OK) {
            for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
                const EntityHeader* h = dbEntityHeader(d, e);
                // Bit 1 of the selection word is the identification's memory
                // of its last choice (the keyword Last), not drawing content.
                out += "e" + std::to_string(e) + " t" + std::to_string(h->type) + " l" + std::to_string(h->layer) +
                       " s" + std::to_string(h->selection & ~1);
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
        } else {
            out = "(cannot load " + std::string(name) + ")";
        }
        dbReleaseDatabase(d);
        std::free(d);
        return out;
    }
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

// Saving a drawing opened through a symbolic link replaces the file the
// link leads to and keeps the link; the temporary is made beside the real
// file (a rename cannot cross into another folder's file system).
TEST_F(Robust, SaveThroughASymbolicLinkReplacesTheRealFile) {
    ASSERT_TRUE(QDir(home.path()).mkdir("real"));
    RunResult first = start("Save_as Graphic File " + q("real/plan.vzd") + " :\nExit Quarn :\n");
    ASSERT_TRUE(first.finished);
    const std::string before = read("real/plan.vzd");
    ASSERT_FALSE(before.empty()) << first.out;
    ASSERT_EQ(::symlink("real/plan.vzd", path("plan.vzd").c_str()), 0);            // relative, as users make them
    ASSERT_EQ(::symlink(path("plan.vzd").c_str(), path("again.vzd").c_str()), 0);  // a link to the link
    RunResult r = start("Open Graphic File " + q("again.vzd") +
                        " :\n"
                        "Draw Line : X 0 Y 0 X 100 Y 50 \n"
                        "Save Graphic :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(QFileInfo(home.filePath("plan.vzd")).isSymLink());
    EXPECT_TRUE(QFileInfo(home.filePath("again.vzd")).isSymLink());
    const std::string after = read("real/plan.vzd");
    EXPECT_GT(after.size(), before.size()) << r.out;  // the line is in the real file
    EXPECT_EQ(QDir(home.path()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(QDir(home.filePath("real")).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Temporaries of saves killed mid-write are removed when the file is next
// saved, and those of the autosave at start-up; a temporary another running
// program holds locked, and a user's own file with a similar name, stay.
TEST_F(Robust, StaleTemporariesOfKilledSavesAreRemoved) {
    const std::string junk(2 << 20, 'j');
    write("d.vzd.saving.Ab3xY9", junk);       // a killed save
    write("#asave.vzd.saving.q1W2e3", junk);  // a killed autosave
    write("d.vzd.saving.Busy01", "");         // being written right now
    write("d.vzd.backup", "mine");            // the user's
    write("e.vzd.saving.Ab3xY9", "other");    // another drawing's
    const int busy = ::open(path("d.vzd.saving.Busy01").c_str(), O_RDWR);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    RunResult r = start("Exit Quarn :\n");
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(exists("#asave.vzd.saving.q1W2e3"));  // at start-up
    EXPECT_TRUE(exists("d.vzd.saving.Ab3xY9"));        // not yet: d.vzd was not saved
    r = start("Save_as Graphic File " + q("d.vzd") + " :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(exists("d.vzd")) << r.out;
    EXPECT_FALSE(exists("d.vzd.saving.Ab3xY9"));
    EXPECT_TRUE(exists("d.vzd.saving.Busy01"));
    EXPECT_EQ(read("d.vzd.backup"), "mine");
    EXPECT_EQ(read("e.vzd.saving.Ab3xY9"), "other");
    ::close(busy);
}

// Copying and then undoing puts every entity back exactly: the copy goes,
// and the source loses the linked-copy word that named it.
TEST_F(Robust, CopyThenUndoRestoresTheSourceExactly) {
    RunResult r = start(
        "Draw Line : X 100 Y 100 X 300 Y 100 \n"
        "Draw Line : X 100 Y 200 X 300 Y 200 \n"
        "Save_as Graphic File " +
        q("before.vzd") +
        " :\n"
        "Move Entity Copy : X 200 Y 100 X 200 Y 200 : X 0 Y 0 X 0 Y 300 \n"
        "Output Xml File " +
        q("copied.xml") +
        " :\n"
        "Undo Last Yes :\n"
        "Save_as Graphic File " +
        q("after.vzd") +
        " :\n"
        "Exit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string before = dump("before.vzd");
    ASSERT_TRUE(has(before, "r3/0")) << before;
    EXPECT_TRUE(has(read("copied.xml"), "1029")) << "the copies were made";
    EXPECT_EQ(dump("after.vzd"), before) << r.out;
}

// The modifier cache names files of mods/ only: a name with a path in it
// (here leading to FIFOs, which would block the start for ever) is left out.
TEST_F(Robust, ModifierCacheNamesCannotLeaveTheModsFolder) {
    QDir data(home.filePath("data"));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    QDir shipped(QString(QUARN_TEST_DATA_DIR));
    for (const QString& n : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (n != "modcache") {
            ASSERT_TRUE(QFile::link(shipped.filePath(n), data.filePath(n)));
        }
    ASSERT_EQ(::mkfifo(data.filePath("trap").toStdString().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("abs").c_str(), 0600), 0);
    write("data/modcache", "3\n../trap\n" + path("abs") + "\ndelent\n");
    write("keldarc", "Draw Line : X 0 Y 0 X 10 Y 0 \nDelete Entity : X 5 Y 0 \nExit Quarn :\n");
    RunOptions o;
    o.data = data.path();
    o.timeout_ms = 20000;
    RunResult r = run(o);
    ASSERT_TRUE(r.finished) << "start-up blocked on a FIFO";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "modcache: ../trap is not a modifier file name")) << r.err;
    EXPECT_TRUE(has(r.err, "modcache: " + path("abs") + " is not a modifier file name")) << r.err;
    EXPECT_TRUE(has(r.out, "DELete Entity :Ent X 5 Y 0")) << r.out;  // the cache still serves the plain names
}

// Refusals nobody would see: during a replay or a macro the prompt label is
// not shown, so every refused value, and every macro error, is printed on
// the console with the file and line it came from, whatever the echo
// setting (the replay runs with echo off, and so does the macro).
TEST_F(Robust, RefusalsInReplaysAndMacrosNameTheirFileAndLine) {
    write("r.cmd",
          "* a replayed file\n"
          "Draw Line Layer 300 : X 0 Y 0 X 10 Y 0 \n"
          "Draw Bspline Degree 101 : X 0 Y 0 X 10 Y 0 X 20 Y 5 \n"
          "Draw Qline : X 0 Y 0 X 10 Y 0 \n"
          "Draw Hatch :\n");
    write("m.km",
          "main\n"
          "Draw Line Layer 256 : X 0 Y 0 X 10 Y 0\n"
          "call p(1)\n"
          "finish\n"
          "proc p(a)\n"
          "call p(a)\n"
          "finish\n");
    RunResult r = start("Replay Commands File " + q("r.cmd") +
                        " :\n"
                        "Run Kmac File " +
                        q("m.km") +
                        " :\n"
                        "Exit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string limits = "The value is outside the allowed limits.";
    EXPECT_TRUE(has(r.out, "\n" + path("r.cmd") + ":2: " + limits + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\n" + path("r.cmd") + ":3: " + limits + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\n" + path("r.cmd") + ":4: No keyword here begins with Q;")) << r.out;
    EXPECT_TRUE(has(r.out, "\n" + path("r.cmd") + ":5: ")) << r.out;  // the spacing a hatch needs
    EXPECT_TRUE(has(r.out, ":5: Modifier Spacing is required.")) << r.out;
    EXPECT_TRUE(has(r.out, "\n" + path("m.km") + ":2: " + limits + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\n" + path("m.km") + ":6: error (90): ")) << r.out;
}

// The drawing entity and the viewports are no entities to change: typed as
// IDs they are refused with a message (on the console during a replay) and
// the next number is asked; the sheet survives and the line is deleted.
TEST_F(Robust, DrawingAndViewportEntitiesAreRefusedByTheirNumbers) {
    RunResult r = start(
        "Draw Line : X 0 Y 0 X 100 Y 0 \n"
        "Draw Line : X 0 Y 50 X 100 Y 50 \n"
        "Delete Entity : ID 2 1 1025 :\n"
        "Move Entity : ID 2 1026 : X 0 Y 0 X 0 Y 10 \n"
        "Save_as Graphic File " +
        q("d.vzd") + " :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, ":3: Entity 2 is the drawing, a viewport or an attribute definition")) << r.out;
    EXPECT_TRUE(has(r.out, ":3: Entity 1 is the drawing")) << r.out;
    EXPECT_TRUE(has(r.out, ":4: Entity 2 is the drawing")) << r.out;
    const std::string saved = dump("d.vzd");
    EXPECT_TRUE(has(saved, "e2 t1 ")) << saved;   // the sheet
    EXPECT_FALSE(has(saved, "e1025 ")) << saved;  // the line went
    EXPECT_TRUE(has(saved, "e1026 ")) << saved;   // and the other moved
}

// In a replayed file a line end inside a value ends the value, and the
// line end then abandons the command line (only ':' runs a command): the
// next line is no part of the value. A CR LF line end counts as one.
TEST_F(Robust, LineEndInsideAValueEndsItInAReplayedFile) {
    RunResult r = start("Save_as Graphic File " + path("a") +
                        "\n"
                        "Save_as Graphic File " +
                        path("b") +
                        " :\n"
                        "Save_as Graphic File " +
                        path("c") +
                        "\r\n"
                        "Save_as Graphic File " +
                        path("d") +
                        " :\r\n"
                        "Exit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists("a.vzd"));
    EXPECT_FALSE(exists("aSave_as.vzd"));
    EXPECT_TRUE(exists("b.vzd")) << r.out;
    EXPECT_FALSE(exists("c.vzd"));
    EXPECT_FALSE(exists("c\r.vzd"));
    EXPECT_TRUE(exists("d.vzd")) << r.out;
    EXPECT_EQ(QDir(home.path()).entryList({"*.vzd"}, QDir::Files).size(), 2) << r.out;
}

// Typed text is kept whatever its length (a path of more than 512
// characters saves under that path); a number longer than 50 characters is
// refused with a message instead of being cut to another number.
TEST_F(Robust, LongTextIsKeptAndOverlongNumbersAreRefused) {
    const QString deep = QString(200, 'p') + "/" + QString(200, 'q');
    ASSERT_TRUE(QDir(home.path()).mkpath(deep));
    const std::string file = path(deep + "/" + QString(150, 'r') + ".vzd");
    ASSERT_GT(file.size(), 512u);
    const std::string huge = "1" + std::string(60, '0');
    RunResult r = start("Save_as Graphic File " + file +
                        " :\n"
                        "Draw Line Layer " +
                        huge +
                        " : X 0 Y 0 X 10 Y 0 \n"
                        "Draw Line : X " +
                        huge +
                        " Y 0 X 10 Y 0 \n"
                        "Save_as Graphic File " +
                        q("n.vzd") +
                        " :\n"
                        "Exit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << r.out;
    const std::string refused = "The value is outside the allowed limits.";
    EXPECT_TRUE(has(r.out, "keldarc:2: " + refused)) << r.out;
    EXPECT_TRUE(has(r.out, "keldarc:3: " + refused)) << r.out;
    // No coordinate of the huge number reached the drawing.
    const std::string saved = dump("n.vzd");
    ASSERT_FALSE(saved.empty());
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    int version = 0;
    ASSERT_TRUE(dbInitDB(d));
    ASSERT_EQ(dbLoadPart(d, path("n.vzd").c_str(), &version, nullptr, 0), DB_LOAD_OK);
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        for (int i = 0; data && i + 8 <= length; i += 8) {
            double v = 0;
            std::memcpy(&v, data + i, 8);
            EXPECT_LT(std::abs(v), 1e6) << "entity " << e;
        }
    }
    dbReleaseDatabase(d);
    std::free(d);
}

// Messages that say what is wrong: a drawing of a newer version is not
// "damaged"; a folder given as a macro is no empty macro; a macro line longer
// than the loader's buffer runs whole instead of cut.
TEST_F(Robust, NewerDrawingsFoldersAndLongMacroLinesAreToldApart) {
    RunResult first = start("Save_as Graphic File " + q("new.vzd") + " :\nExit Quarn :\n");
    ASSERT_TRUE(first.finished);
    std::string bytes = read("new.vzd");
    ASSERT_GT(bytes.size(), 10u);
    bytes[8] = static_cast<char>(bytes[8] + 1);  // the format version, one ahead of this program
    write("new.vzd", bytes);
    ASSERT_TRUE(QDir(home.path()).mkdir("macros.km"));
    // A command line of 500 points, longer than the loader's 4096-byte buffer.
    std::string points = "Draw String :";
    for (int i = 0; i < 500; ++i) points += " X " + std::to_string(i) + " Y " + std::to_string(i % 2 ? 5 : 0);
    ASSERT_GT(points.size(), 4096u);
    write("long.km", points + " :\nprint(\"points\", srec_coords(next_ent(1024), p))\nExit Quarn :\n");
    RunResult r = start("Open Graphic File " + q("new.vzd") +
                        " :\n"
                        "Run Kmac File " +
                        q("macros.km") +
                        " :\n"
                        "Run Kmac File " +
                        q("long.km") + " :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "The drawing " + path("new.vzd") + " was written by a newer version of Quarn")) << r.out;
    EXPECT_FALSE(has(r.out, "damaged")) << r.out;
    EXPECT_TRUE(has(r.out, path("macros.km") + " is a folder")) << r.out;
    EXPECT_TRUE(has(r.out, "points 500\n")) << r.out;
}

// A hatch that would need more than 200,000 lines is not drawn, and the
// user is told so (here from the start-up file, with its place).
TEST_F(Robust, HatchTooDenseToDrawIsReported) {
    RunResult r = start(
        "Draw Hatch Spacing 0.001 : X 0 Y 0 X 500 Y 0 X 500 Y 500 X 0 Y 500 \n"
        "Draw Hatch Spacing 50 : X 0 Y 0 X 500 Y 0 X 500 Y 500 X 0 Y 500 \n"
        "Exit Quarn :\n");
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "keldarc:1: Hatch 1025 would need more than 200000 lines and is not drawn")) << r.out;
    EXPECT_FALSE(has(r.out, "Hatch 1026")) << r.out;
}

// Boundary with the location exactly on an entity gives no points (the bell),
// not the region beyond it; inside the box it gives the box.
TEST_F(Robust, BoundaryFromALocationOnAnEntityGivesNoPoints) {
    std::string rc;
    for (const char* box : {"X 100 Y 100 X 200 Y 100 X 200 Y 200 X 100 Y 200 X 100 Y 100",
                            "X 300 Y 120 X 400 Y 120 X 400 Y 180 X 300 Y 180 X 300 Y 120"})
        rc += std::string("Draw String : ") + box + " \n";
    rc += "Draw String : Boundary X 100 Y 150 \n";  // on the left side of the first box
    rc += "Save_as Graphic File " + q("on.vzd") + " :\n";
    rc += "Draw String : Boundary X 150 Y 150 \n";  // inside it
    rc += "Save_as Graphic File " + q("in.vzd") + " :\nExit Quarn :\n";
    RunResult r = start(rc);
    ASSERT_TRUE(r.finished) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    auto strings = [&](const char* name) {
        const std::string d = dump(name);
        size_t n = 0;
        for (size_t at = d.find(" t3 "); at != std::string::npos; at = d.find(" t3 ", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(strings("on.vzd"), 2u) << r.out;  // nothing made from the pick on the side
    EXPECT_EQ(strings("in.vzd"), 3u) << r.out;  // the box's outline from inside
}

// A recording keeps a command line of any length, so replaying it runs the
// same command (the echo line it is made from once stopped at 2048).
TEST_F(Robust, RecordingKeepsLongCommandLinesWhole) {
    QString deep;
    for (int i = 0; i < 12; ++i) deep += (i ? "/" : "") + QString(200, QChar('a' + i));
    ASSERT_TRUE(QDir(home.path()).mkpath(deep));
    const std::string file = path(deep + "/plan.vzd");
    ASSERT_GT(file.size(), 2048u);
    RunResult r = start("Record Commands File " + q("s.rec") +
                        " :\n"
                        "Save_as Graphic File " +
                        file +
                        " :\n"
                        "Record Commands Stop :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file))) << r.out;
    r = start("Replay Commands File " + q("s.rec") + " :\nExit Quarn :\n");
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << read("s.rec").substr(0, 200);
}

}  // namespace
