// Every file the program writes, the way a user meets it: a target that is
// no regular file or is read-only is refused and left as it was, long names
// save, a write that fails keeps the old file, and names read or written
// that are not regular files are refused at once instead of waited on.
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/programs/program.h"

namespace {

constexpr int kTimeout = 20000;

Launch starting(std::string keldarc) {
    return {.keldarc = std::move(keldarc), .timeout_ms = kTimeout, .exit = Exit::Any};
}

// A writer: the lines that make it write `file` of the run's folder.
struct Writer {
    const char* name;
    std::string lines;
    std::string file;
};
const Writer kWriters[] = {
    {"Save", "SaveAs Graphic File {home}/t.vzd :\n", "t.vzd"},
    {"Symbol", "Draw Line : X 0 Y 0 X 20 Y 0 \nDefine Symbol Name {home}/t.sym Astyped : X 10 Y 0 : X 0 Y 0 \n",
     "t.sym"},
    {"Dxf", "Output Dxf File {home}/t.dxf :\n", "t.dxf"},
    {"Xml", "Output Xml File {home}/t.xml :\n", "t.xml"},
    {"Report", "Draw Netline : X 0 Y 0 X 100 Y 0 \nDump Network File {home}/t.txt :\n", "t.txt"},
};

// What stands at the target before the writer runs.
enum class Target { Fifo, LinkToFifo, Device, ReadOnly };

std::string file_type(const std::string& path) {
    struct stat sb {};
    if (lstat(path.c_str(), &sb) != 0) return "missing";
    if (S_ISFIFO(sb.st_mode)) return "FIFO";
    if (S_ISCHR(sb.st_mode)) return "character device";
    if (S_ISLNK(sb.st_mode)) return "link";
    if (S_ISREG(sb.st_mode)) return "file";
    return "other";
}

void make_target(ProgramRun& run, Target kind, const std::string& file) {
    const std::string at = run.at(file);
    switch (kind) {
    case Target::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
    case Target::LinkToFifo:
        ASSERT_EQ(::mkfifo(run.at("pipe").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("pipe", at.c_str()), 0);
        break;
    case Target::Device:
        // A node of the harmless null device, made in the run's own folder;
        // where nodes cannot be made (no privilege) a FIFO stands in.
        if (::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        }
        break;
    case Target::ReadOnly:
        run.put(file, "old");
        ASSERT_EQ(::chmod(at.c_str(), 0444), 0);
        break;
    }
}

// The writer refuses the target with what it is, and leaves it as it was:
// no file is renamed over it and no temporary stays beside it.
ProgramCase refused_target(const Writer& w, Target kind, const char* kind_name) {
    Launch l = starting(w.lines + "Exit Quarn :\n");
    l.before = [w, kind](ProgramRun& run) { make_target(run, kind, w.file); };
    l.check = [w, kind](ProgramRun& run, const RunResult& r) {
        const std::string at = run.at(w.file);
        const std::string end = kind == Target::LinkToFifo ? run.at("pipe") : at;
        if (kind == Target::ReadOnly) {
            EXPECT_TRUE(has(r.out, "The file " + at + " cannot be written: it is read-only.")) << r.out;
            EXPECT_EQ(run.get(w.file), "old");
            EXPECT_EQ(QFileInfo(QString::fromStdString(at)).permissions() & QFile::WriteOwner, 0);
        } else {
            const std::string type = file_type(end);
            EXPECT_TRUE(type == "FIFO" || type == "character device") << type;
            EXPECT_TRUE(has(r.out, "The file " + at + " cannot be written: it is a " + type + ".")) << r.out;
            if (kind == Target::LinkToFifo) {
                EXPECT_EQ(file_type(at), "link");
            }
        }
        EXPECT_FALSE(has(r.out, "Saved")) << r.out;
        EXPECT_FALSE(has(r.out, "Symbol written")) << r.out;
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden | QDir::System).size(), 0);
    };
    return {.name = std::string(w.name) + "Over" + kind_name + "IsRefused", .launches = {l}};
}

// Why a write fails, for each way a test can make it fail: the folder is
// missing, the path goes through a regular file, the folder may not be
// written in (not for the superuser, who may write anywhere), the disk is
// full (no file may grow past 64 bytes).
enum class Failure { MissingFolder, ThroughAFile, FolderLocked, FullDisk };

ProgramCase failed_write(const Writer& w, Failure f, const char* failure_name) {
    const char* folder = f == Failure::MissingFolder  ? "nofolder/"
                         : f == Failure::ThroughAFile ? "plain/"
                         : f == Failure::FolderLocked ? "locked/"
                                                      : "";
    std::string lines = w.lines;
    const std::string given = "{home}/" + w.file;
    lines.replace(lines.find(given), given.size(), "{home}/" + std::string(folder) + w.file);
    Launch l = starting(lines + "Exit Quarn :\n");
    const std::string file = "{home}/" + std::string(folder) + w.file;
    switch (f) {
    case Failure::MissingFolder:
        l.out = {"The file " + file + " cannot be written: the folder {home}/nofolder does not exist."};
        break;
    case Failure::ThroughAFile:
        l.out = {"The file " + file + " cannot be written: {home}/plain is not a folder."};
        break;
    case Failure::FolderLocked:
        l.out = {"The file " + file + " cannot be written: you may not write in the folder {home}/locked."};
        break;
    case Failure::FullDisk:
        l.file_size_limit = 64;
        l.out = {"The file " + file + " cannot be written: the file would be larger than the system allows."};
        l.files = {file_is(w.file, "old")};
        break;
    }
    l.not_out = {"Saved", "Symbol written", "is written to"};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
    };
    return {.name = std::string(w.name) + "Where" + failure_name + "SaysWhy",
            .prepare =
                [f, w](ProgramRun& run) {
                    if (f == Failure::ThroughAFile) run.put("plain", "a file");
                    if (f == Failure::FullDisk) run.put(w.file, "old");
                    if (f == Failure::FolderLocked) {
                        if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into any folder";
                        ASSERT_TRUE(QDir(run.folder()).mkdir("locked"));
                        ASSERT_EQ(::chmod(run.at("locked").c_str(), 0555), 0);
                    }
                },
            .launches = {l}};
}

// A name as long as the file system allows saves: the temporary beside it
// gets a name that fits, and goes.
ProgramCase longest_name(const char* name, const std::string& command, const std::string& ext) {
    const std::string file = std::string(255 - ext.size(), 'n') + ext;
    Launch l = starting(command + " {home}/" + file + " :\nExit Quarn :\n");
    l.files = {exists(file)};
    l.not_out = {"cannot be written"};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
    };
    return {.name = name, .launches = {l}};
}

// ---- the autosave name

// What stands at the autosave name when Save As, New and Open each remove
// the autosave: none of it is the program's autosave, and all of it stays.
enum class AtAutosave { Fifo, Device, Folder, LinkToADrawing, UsersFile };

ProgramCase autosave_name_kept(AtAutosave kind, const char* kind_name) {
    Launch l = starting(
        "Draw Line : X 0 Y 0 X 100 Y 0 \nSaveAs Graphic File {home}/d.vzd :\nNew Graphic :\n"
        "Open Graphic File {home}/d.vzd :\nExit Quarn :\n");
    l.answers = "no,no,no";  // an autosave found at the start is not recovered
    l.out = {"Saved {home}/d.vzd.", "The file {home}/#asave.vzd is not an autosaved drawing and is left as it is."};
    l.before = [kind](ProgramRun& run) {
        const std::string at = run.at("#asave.vzd");
        switch (kind) {
        case AtAutosave::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
        case AtAutosave::Device:
            if (::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            }
            break;
        case AtAutosave::Folder: ASSERT_TRUE(QDir(run.folder()).mkdir("#asave.vzd")); break;
        case AtAutosave::LinkToADrawing:
            save_drawing(run, "kept.vzd", [](DrawingContext*) {});
            ASSERT_EQ(::symlink("kept.vzd", at.c_str()), 0);
            break;
        case AtAutosave::UsersFile: run.put("#asave.vzd", "notes of mine\n"); break;
        }
    };
    l.check = [kind](ProgramRun& run, const RunResult&) {
        const std::string type = file_type(run.at("#asave.vzd"));
        switch (kind) {
        case AtAutosave::Fifo: EXPECT_EQ(type, "FIFO"); break;
        case AtAutosave::Device: EXPECT_TRUE(type == "FIFO" || type == "character device") << type; break;
        case AtAutosave::Folder: EXPECT_EQ(type, "other"); break;
        case AtAutosave::LinkToADrawing:
            EXPECT_EQ(type, "link");
            EXPECT_EQ(file_type(run.at("kept.vzd")), "file");
            break;
        case AtAutosave::UsersFile: EXPECT_EQ(run.get("#asave.vzd"), "notes of mine\n"); break;
        }
    };
    return {.name = std::string("AutosaveNameHolding") + kind_name + "IsLeftAlone", .launches = {l}};
}

// ---- the Fisher side files

// A DSR object of a Fisher picture: a pick box for the tag (field 8).
std::string dsr(int n, const std::string& tag) {
    return "DISPLAY_PDF," + std::to_string(n) + ",DSR,0,0,\"\t10\t10\t20\t8\t\t\t\t" + tag + "\",0,\n";
}
std::string picture(const std::string& objects) {
    return "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n" + objects + "END\n";
}

Launch importing(const std::string& file) {
    Launch l = starting("Input Fisher File \"{home}/" + file + "\" :\nExit Quarn :\n");
    l.env = {{"FISHER_HOME", "{home}/fisher"}, {"KD_SYMDIR", ""}};
    return l;
}

// The cross-reference stays a count and whole pairs through imports in a
// row: an object without a tag adds no pair, and a tag or picture name
// holding white space (which would shift every pair after it) is left out
// and named.
ProgramCase fisher_imports_in_a_row() {
    Launch first = importing("p1.grf");  // B_1, no tag, a tag holding a line feed
    first.out = {
        "The tag \"A\nB\" of the picture \"p1\" holds white space and is left out of {home}/fisher/tag_graphic.txt."};
    first.files = {file_is("fisher/tag_graphic.txt", "1\nB_1 p1\n"), file_is("fisher/tag_list.txt", "B_1\n")};
    Launch second = importing("p 2.grf");  // a picture name with a blank
    second.out = {"The tag \"C_1\" of the picture \"p 2\" holds white space and is left out of"};
    second.files = {file_is("fisher/tag_graphic.txt", "1\nB_1 p1\n"), file_is("fisher/tag_list.txt", "B_1\n")};
    Launch third = importing("p3.grf");  // a new tag, and one already listed
    third.not_out = {"left out"};
    third.files = {file_is("fisher/tag_graphic.txt", "2\nB_1 p1\nD_1 p3\n"),
                   file_is("fisher/tag_list.txt", "B_1\nD_1\n")};
    return {.name = "FisherCrossReferenceStaysWholeThroughThreeImports",
            .files = {{"p1.grf", picture(dsr(1, "B-1") + dsr(2, "") + dsr(3, "A\\nB"))},
                      {"p 2.grf", picture(dsr(1, "C-1"))},
                      {"p3.grf", picture(dsr(1, "D-1") + dsr(2, "B-1"))},
                      {"fisher/dsr.txt", ""}},
            .launches = {first, second, third}};
}

// On a full disk the import names the side file that cannot be written and
// keeps both old files whole.
ProgramCase fisher_on_a_full_disk() {
    std::string pairs, tags;
    for (int i = 0; i < 400; ++i) {
        pairs += "T_" + std::to_string(1000 + i) + " old\n";
        tags += "T_" + std::to_string(1000 + i) + "\n";
    }
    const std::string graphic = "400\n" + pairs;
    Launch l = importing("p1.grf");
    l.file_size_limit = 4096;
    l.out = {
        "The file {home}/fisher/tag_graphic.txt cannot be written: the file would be larger than the system allows."};
    l.files = {file_is("fisher/tag_graphic.txt", graphic), file_is("fisher/tag_list.txt", tags)};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder() + "/fisher").entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
    };
    return {.name = "FisherSideFilesOnAFullDiskAreKeptWhole",
            .files = {{"p1.grf", picture(dsr(1, "B-1"))},
                      {"fisher/tag_graphic.txt", graphic},
                      {"fisher/tag_list.txt", tags}},
            .launches = {l}};
}

// The environment that kills the program at the moment it would rename a
// file over one whose name ends in `end` (tests/support/kill_at_rename.cpp).
std::vector<std::pair<std::string, std::string>> killed_at_rename(const std::string& end) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", KILL_AT_RENAME},
            {"QUARN_KILL_AT_RENAME", end},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

// The temporaries and commit markers of files whose names begin with `head`.
size_t temporaries_in(ProgramRun& run, const std::string& folder, const std::string& head = "") {
    const QString h = QString::fromStdString(head);
    return static_cast<size_t>(
        QDir(run.folder() + "/" + QString::fromStdString(folder))
            .entryList({h + "*.saving.*", h + "*.commit"}, QDir::Files | QDir::Hidden | QDir::System)
            .size());
}

// An import killed while it puts the cross-reference pair in place: the
// next start, or the next import, finds both files old or both new, never
// one of each, and nothing is left beside them.
ProgramCase fisher_killed_at(const char* name, const std::string& rename_end, bool both_new, bool then_import) {
    const std::string old_graphic = "1\nOLD_1 p0\n", old_list = "OLD_1\n";
    Launch killed = importing("p1.grf");
    for (auto& e : killed_at_rename(rename_end)) killed.env.push_back(e);
    Launch next = then_import ? importing("p2.grf") : importing("none.grf");
    if (then_import) {
        next.files = both_new
                         ? std::vector<FileCheck>{file_is("fisher/tag_graphic.txt", "3\nB_1 p1\nC_1 p2\nOLD_1 p0\n"),
                                                  file_is("fisher/tag_list.txt", "B_1\nC_1\nOLD_1\n")}
                         : std::vector<FileCheck>{file_is("fisher/tag_graphic.txt", "2\nC_1 p2\nOLD_1 p0\n"),
                                                  file_is("fisher/tag_list.txt", "C_1\nOLD_1\n")};
    } else {
        next.keldarc = "Exit Quarn :\n";  // a start alone
        next.files = both_new ? std::vector<FileCheck>{file_is("fisher/tag_graphic.txt", "2\nB_1 p1\nOLD_1 p0\n"),
                                                       file_is("fisher/tag_list.txt", "B_1\nOLD_1\n")}
                              : std::vector<FileCheck>{file_is("fisher/tag_graphic.txt", old_graphic),
                                                       file_is("fisher/tag_list.txt", old_list)};
    }
    next.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(temporaries_in(run, "fisher"), 0u);
        EXPECT_FALSE(run.holds("fisher/tag_lists.commit"));
    };
    return {.name = name,
            .files = {{"p1.grf", picture(dsr(1, "B-1"))},
                      {"p2.grf", picture(dsr(1, "C-1"))},
                      {"fisher/tag_graphic.txt", old_graphic},
                      {"fisher/tag_list.txt", old_list}},
            .launches = {killed, next}};
}

// ---- reports and recordings on a full disk

std::string lines_of(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "Draw Line : X 0 Y " + std::to_string(i) + " X 100 Y " + std::to_string(i) + " \n";
    return out;
}

const std::string kOld = "the old file, kept whole\n";

// A report that cannot be written leaves the old report as it was.
ProgramCase report_on_a_full_disk() {
    Launch l = starting(
        "Draw Netline : X 0 Y 0 X 100 Y 0 \nDraw Netline : X 0 Y 50 X 100 Y 50 \n"
        "Dump Network File {home}/r.txt :\nExit Quarn :\n");
    l.file_size_limit = 64;
    l.out = {"The file {home}/r.txt cannot be written: the file would be larger than the system allows."};
    l.files = {file_is("r.txt", kOld)};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
    };
    Launch again = starting("Draw Netline : X 0 Y 0 X 100 Y 0 \nDump Network File {home}/r.txt :\nExit Quarn :\n");
    again.files = {file_has("r.txt", "NETWORK REPORT"), file_lacks("r.txt", kOld)};
    return {.name = "ReportOnAFullDiskKeepsTheOldReport", .files = {{"r.txt", kOld}}, .launches = {l, again}};
}

// How line i of lines_of is kept: in a recording its picks as typed input,
// in a console log as echoed.
std::string line_kept(const std::string& command, int i) {
    const std::string n = std::to_string(i);
    return command == "Record Commands" ? "x0y" + n + " x100y" + n : "X 0 Y " + n + " X 100 Y " + n;
}

// A recording or a console log that cannot be written says so, with why, at
// the first failed write, and again at the stop, and its file keeps what was recorded before;
// one that ends well holds it all.
ProgramCase record_on_a_full_disk(const char* name, const char* command, const char* kind, const char* made) {
    const std::string file = std::string("{home}/r.txt");
    Launch full = starting(std::string(command) + " File " + file + " :\n" + lines_of(400) + command +
                           " Stop :\nExit Quarn :\n");
    full.file_size_limit = 4096;
    full.out = {"The " + std::string(kind) + " " + file +
                    " cannot be written: the file would be larger than the system allows; nothing more goes into it",
                "The " + std::string(kind) + " " + file +
                    " is not whole: it holds only what was recorded before the failed write."};
    full.files = {file_has("r.txt", line_kept(command, 1)), file_lacks("r.txt", line_kept(command, 399)),
                  file_lacks("r.txt", kOld)};
    full.check = [](ProgramRun& run, const RunResult& r) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 0);
        // Said once at the failed write, not at every write after it.
        const std::string said = "cannot be written: the file would";
        EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
    };
    Launch well = starting(std::string(command) + " File " + file + " :\n" + lines_of(3) + command +
                           " Stop :\nExit Quarn :\n");
    well.not_out = {"cannot be written"};
    well.files = {file_has("r.txt", made), file_lacks("r.txt", kOld)};
    return {.name = name, .files = {{"r.txt", kOld}}, .launches = {full, well}};
}

// A console log that fails in the middle of an echoed line says so on a
// line of its own, and the echo goes on after it on a new line.
ProgramCase console_log_failure_on_a_line_of_its_own() {
    Launch full = starting("Record Console File {home}/r.txt :\n" + lines_of(400) + "Exit Quarn :\n");
    full.file_size_limit = 4096;
    full.check = [](ProgramRun& run, const RunResult& r) {
        const std::string said = "The console log " + run.expand("{home}/r.txt") +
                                 " cannot be written: the file would be larger than the system allows; nothing "
                                 "more goes into it, and it keeps what was recorded before.";
        const size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_TRUE(at > 0 && r.out[at - 1] == '\n') << r.out.substr(at > 80 ? at - 80 : 0, 300);
        EXPECT_EQ(r.out.substr(at + said.size(), 1), "\n") << r.out.substr(at, 300);
    };
    return {.name = "ConsoleLogFailureStandsOnALineOfItsOwn", .launches = {full}};
}

// A recording or a console log of a program killed mid-way keeps, in the
// file the user named and was told of, every line recorded before the kill;
// no temporary holds any of it, so the next recording to the name has none
// to delete.
ProgramCase record_killed(const char* name, const char* command, const char* started) {
    const std::string file = std::string("{home}/r.txt");
    Launch killed = starting(std::string(command) + " File " + file + " :\n" + lines_of(50) +
                             "SaveAs Graphic File {home}/d.vzd :\nExit Quarn :\n");
    killed.env = killed_at_rename("/d.vzd");  // killed while the drawing is saved
    killed.files = {file_has("r.txt", line_kept(command, 0)), file_has("r.txt", line_kept(command, 49)),
                    file_has("r.txt", "d.vzd"), file_lacks("r.txt", kOld), missing("d.vzd")};
    killed.check = [](ProgramRun& run, const RunResult&) { EXPECT_EQ(temporaries_in(run, ".", "r.txt"), 0u); };
    Launch again = starting(std::string(command) + " File " + file + " :\n" + lines_of(2) + command +
                            " Stop :\nExit Quarn :\n");
    again.out = {std::string(started) + " into " + file + "."};
    again.files = {file_has("r.txt", line_kept(command, 1)), file_lacks("r.txt", line_kept(command, 49))};
    again.check = killed.check;
    return {.name = name, .files = {{"r.txt", kOld}}, .launches = {killed, again}};
}

// A console log is UTF-8 whatever the bytes of what it logs: a letter
// held as its Latin-1 byte and one read in UTF-8 are both logged as their
// UTF-8 letters, a sequence echoed a byte at a time whole, and a lone byte
// at the end of a line as its Latin-1 character.
ProgramCase console_log_in_utf8() {
    Launch l = starting(
        "Record Console File {home}/log.txt :\n* caf\xE9 sch\xC3\xB6n\nDraw Text String \xE9t\xC3\xA9 : X 1 Y 1 \n"
        "* \xC3\nRecord Console Stop :\nExit Quarn :\n");
    l.files = {file_has("log.txt", "* caf\xC3\xA9 sch\xC3\xB6n\n"), file_has("log.txt", "STRing \xC3\xA9t\xC3\xA9 :"),
               file_has("log.txt", "* \xC3\x83\n")};
    l.check = [](ProgramRun& run, const RunResult&) {
        const QByteArray log = QByteArray::fromStdString(run.get("log.txt"));
        EXPECT_EQ(QString::fromUtf8(log).toUtf8(), log) << "not UTF-8: " << log.toStdString();
    };
    return {.name = "ConsoleLogIsWrittenInUtf8", .launches = {l}};
}

// Names read or written that are no regular files are refused at once with
// what they are, never waited on.
ProgramCase not_waited_on(const char* name, const std::string& command, const std::string& said) {
    Launch l = starting(command + " :\nExit Quarn :\n");
    l.out = {said};
    return {.name = name,
            .prepare = [](ProgramRun& run) { ASSERT_EQ(::mkfifo(run.at("pipe").c_str(), 0600), 0); },
            .launches = {l}};
}

// Readers that name the file and why it cannot be read: a missing one, one
// behind a missing folder, one under a regular file, a folder. A Bailey
// display stands beside them for the side files read after it.
ProgramCase reader_says_why(const char* name, const std::string& command, const std::string& said) {
    Launch l = starting(command + " :\nExit Quarn :\n");
    l.out = {said};
    return {.name = name,
            .files = {{"plain", "not a folder\n"}, {"display.dt", "bp 1,PAGE1\n"}},
            .prepare = [](ProgramRun& run) { ASSERT_TRUE(QDir(run.folder()).mkdir("folder")); },
            .launches = {l}};
}

// ---- names

// A path of 19 folders of 200 characters and a drawing in the last.
std::string deep_folder() {
    std::string deep;
    for (int i = 0; i < 19; ++i) deep += (i ? "/" : "") + std::string(200, char('a' + i));
    return deep;
}

// The drawing's whole name is kept: a later Save writes the file saved
// before, not one named after the first part of the path.
ProgramCase long_path_kept() {
    const std::string file = deep_folder() + "/x.vzd";
    Launch l = starting("SaveAs Graphic File {home}/" + file +
                        " :\nDraw Line : X 0 Y 0 X 100 Y 0 \n"
                        "Save Graphic :\nExit Quarn :\n");
    l.not_out = {"cannot be written"};
    l.drawings = {{file, [](const SavedDrawing& s) { EXPECT_EQ(s.entities(EntityType::LINE).size(), 1u); }}};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.vzd"}, QDir::Files).size(), 0);  // nothing beside the path
    };
    return {.name = "LongPathIsKeptWholeForTheNextSave",
            .prepare =
                [file](ProgramRun& run) {
                    ASSERT_TRUE(QDir(run.folder()).mkpath(QString::fromStdString(deep_folder())));
                    ASSERT_GT(run.at(file).size(), 3800u);
                },
            .launches = {l}};
}

// A symbol name no file can have is refused with why, and the rest of its
// line is not read as new words.
ProgramCase symbol_name_too_long() {
    Launch l = starting("Draw Line : X 0 Y 0 X 20 Y 0 \nDefine Symbol Name {home}/" + std::string(2000, 's') +
                        " Astyped : X 10 Y 0 : X 0 Y 0 \nExit Quarn :\n");
    l.out = {"is too long for a file: a file name may have at most 255 bytes"};
    l.not_out = {"No keyword here begins"};
    return {.name = "SymbolNameTooLongForAFileIsRefusedWithWhy", .launches = {l}};
}

// ---- minor messages

// A PNG whose header claims 60,000 by 60,000 pixels.
const std::string kHugePng(
    "\x89PNG\r\n\x1a\n"
    "\x00\x00\x00\x0dIHDR\x00\x00\xea\x60\x00\x00\xea\x60\x08\x02\x00\x00\x00\x0f\xb0\xe2\x15"
    "\x00\x00\x00\x09IDAT\x78\x9c\x63\x00\x00\x00\x01\x00\x01\x5e\xff\x7d\xf9"
    "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
    66);

ProgramCase background_too_large() {
    Launch l = starting("Load Background File {home}/huge.png :\nExit Quarn :\n");
    l.out = {"The background image {home}/huge.png is too large to show."};
    return {.name = "BackgroundImageTooLargeToShowIsSaid", .files = {{"huge.png", kHugePng}}, .launches = {l}};
}

ProgramCase symbol_from_a_fifo() {
    Launch l = starting("Draw Symbol Name {home}/pipe Astyped Mode 0 : X 0 Y 0 \nExit Quarn :\n");
    l.out = {"The file {home}/pipe.sym cannot be read: it is a FIFO."};
    l.not_out = {"does not exist"};
    return {.name = "SymbolFromAFifoIsNoRegularFile",
            .prepare = [](ProgramRun& run) { ASSERT_EQ(::mkfifo(run.at("pipe.sym").c_str(), 0600), 0); },
            .launches = {l}};
}

ProgramCase missing_data_folder_named() {
    Launch l = starting("Exit Quarn :\n");
    l.data = "{home}/nowhere";
    l.exit = Exit::NonZero;
    l.err = {"QUARN_DATA is {home}/nowhere, which is no folder"};
    return {.name = "MissingDataFolderNamesQuarnData", .launches = {l}};
}

// Temporaries of DXF exports killed mid-write are removed at the next export
// to that name; one another running program holds locked, and a file of the
// user's with a similar name, stay.
ProgramCase dxf_temporaries_cleaned() {
    Launch l = starting("Output Dxf File {home}/plan.dxf :\nExit Quarn :\n");
    l.files = {exists("plan.dxf"), missing("plan.dxf.saving.Ab3xY9"), exists("plan.dxf.saving.Busy01"),
               file_is("plan.dxf.old", "mine")};
    l.check = [](ProgramRun& run, const RunResult&) {
        EXPECT_EQ(QDir(run.folder()).entryList({"*.saving.*"}, QDir::Files | QDir::Hidden).size(), 1);
    };
    return {.name = "TemporariesOfKilledDxfExportsAreRemoved",
            .files = {{"plan.dxf.saving.Busy01", ""}, {"plan.dxf.old", "mine"}},
            .prepare =
                [](ProgramRun& run) {
                    run.put("plan.dxf.saving.Ab3xY9", std::string(3 << 20, 'j'));  // a killed export
                    run.hold_locked("plan.dxf.saving.Busy01");
                },
            .launches = {l}};
}

// A DXF export and a network report end with a line naming the file they
// wrote, as a saved drawing does.
ProgramCase writers_say_what_they_wrote() {
    Launch l = starting(
        "Draw Netline : X 0 Y 0 X 100 Y 0 \nOutput Dxf File {home}/plan.dxf :\nDump Network File {home}/net.txt :\n"
        "Exit Quarn :\n");
    l.out = {"The drawing is exported to {home}/plan.dxf.", "The report is written to {home}/net.txt."};
    l.files = {exists("plan.dxf"), file_has("net.txt", "NETWORK REPORT")};
    return {.name = "DxfExportAndReportSayWhatTheyWrote", .launches = {l}};
}

std::vector<ProgramCase> cases() {
    std::vector<ProgramCase> out;
    for (const Writer& w : kWriters) {
        out.push_back(refused_target(w, Target::Fifo, "AFifo"));
        out.push_back(refused_target(w, Target::LinkToFifo, "ALinkToAFifo"));
        out.push_back(refused_target(w, Target::Device, "ADeviceNode"));
        out.push_back(refused_target(w, Target::ReadOnly, "AReadOnlyFile"));
        out.push_back(failed_write(w, Failure::MissingFolder, "TheFolderIsMissing"));
        out.push_back(failed_write(w, Failure::ThroughAFile, "ThePathGoesThroughAFile"));
        out.push_back(failed_write(w, Failure::FolderLocked, "TheFolderIsLocked"));
        out.push_back(failed_write(w, Failure::FullDisk, "TheDiskIsFull"));
    }
    out.push_back(longest_name("SaveUnderALongestName", "SaveAs Graphic File", ".vzd"));
    out.push_back(longest_name("DxfExportUnderALongestName", "Output Dxf File", ".dxf"));
    out.push_back(dxf_temporaries_cleaned());
    out.push_back(writers_say_what_they_wrote());
    out.push_back(autosave_name_kept(AtAutosave::Fifo, "AFifo"));
    out.push_back(autosave_name_kept(AtAutosave::Device, "ADeviceNode"));
    out.push_back(autosave_name_kept(AtAutosave::Folder, "AFolder"));
    out.push_back(autosave_name_kept(AtAutosave::LinkToADrawing, "ALinkToADrawing"));
    out.push_back(autosave_name_kept(AtAutosave::UsersFile, "AFileOfTheUsers"));
    out.push_back(fisher_imports_in_a_row());
    out.push_back(fisher_on_a_full_disk());
    out.push_back(report_on_a_full_disk());
    out.push_back(long_path_kept());
    out.push_back(symbol_name_too_long());
    out.push_back(background_too_large());
    out.push_back(symbol_from_a_fifo());
    out.push_back(missing_data_folder_named());
    out.push_back(record_on_a_full_disk("RecordingOnAFullDiskIsSaidAndKeepsWhatCameBefore", "Record Commands",
                                        "command recording", "DRaw LINE"));
    out.push_back(record_on_a_full_disk("ConsoleLogOnAFullDiskIsSaidAndKeepsWhatCameBefore", "Record Console",
                                        "console log", "DRaw LINE"));
    out.push_back(console_log_failure_on_a_line_of_its_own());
    out.push_back(console_log_in_utf8());
    out.push_back(record_killed("KilledRecordingKeepsEveryLineInItsFile", "Record Commands", "Recording commands"));
    out.push_back(record_killed("KilledConsoleLogKeepsEveryLineInItsFile", "Record Console", "Logging the console"));
    out.push_back(
        fisher_killed_at("FisherKilledBetweenTheRenamesIsFinishedAtTheNextStart", "/tag_list.txt", true, false));
    out.push_back(
        fisher_killed_at("FisherKilledAtTheFirstRenameIsFinishedAtTheNextStart", "/tag_graphic.txt", true, false));
    // What a kill before the commit leaves beside the files goes at the
    // next import.
    out.push_back(fisher_killed_at("FisherKilledBeforeItsCommitKeepsBothOldFiles", "/tag_lists.commit", false, true));
    out.push_back(not_waited_on("DxfImportOfAFifoIsRefused", "Input Dxf File {home}/pipe",
                                "The file {home}/pipe cannot be read: it is a FIFO."));
    out.push_back(not_waited_on("DxfImportOfDevZeroIsRefused", "Input Dxf File /dev/zero",
                                "The file /dev/zero cannot be read: it is a character device."));
    out.push_back(not_waited_on("ReportToAFifoIsRefused", "Dump Network File {home}/pipe",
                                "The file {home}/pipe cannot be written: it is a FIFO."));
    out.push_back(not_waited_on("RecordingToAFifoIsRefused", "Record Commands File {home}/pipe",
                                "The file {home}/pipe cannot be written: it is a FIFO."));
    out.push_back(not_waited_on("ConsoleLogToAFifoIsRefused", "Record Console File {home}/pipe",
                                "The file {home}/pipe cannot be written: it is a FIFO."));
    out.push_back(reader_says_why("TextFileBehindAMissingFolderSaysWhy",
                                  "Draw TextFile File {home}/nofolder/a.txt : X 1 Y 1 ",
                                  "The file {home}/nofolder/a.txt cannot be read: the folder {home}/nofolder does "
                                  "not exist."));
    out.push_back(reader_says_why("TextFileUnderAPlainFileSaysWhy", "Draw TextFile File {home}/plain/a.txt : X 1 Y 1 ",
                                  "The file {home}/plain/a.txt cannot be read: {home}/plain is not a folder."));
    out.push_back(reader_says_why("TextFileThatIsAFolderSaysWhy", "Draw TextFile File {home}/folder : X 1 Y 1 ",
                                  "The file {home}/folder cannot be read: it is a folder."));
    out.push_back(reader_says_why("MacroBehindAMissingFolderSaysWhy", "Run Kmac File {home}/nofolder/a.km",
                                  "The file {home}/nofolder/a.km cannot be read: the folder {home}/nofolder does "
                                  "not exist."));
    out.push_back(reader_says_why("ReplayOfAMissingFileSaysWhy", "Replay Commands File {home}/none.txt",
                                  "The file {home}/none.txt cannot be read: it does not exist."));
    out.push_back(reader_says_why("MissingSymbolFileSaysWhy", "Draw Symbol Name {home}/none Astyped Mode 0 : X 0 Y 0 ",
                                  "The file {home}/none.sym cannot be read: it does not exist."));
    out.push_back(reader_says_why("BaileyTagsBehindAMissingFolderSayWhy",
                                  "Input Bailey File {home}/display.dt Tags {home}/nofolder/tags.txt",
                                  "The file {home}/nofolder/tags.txt cannot be read: the folder {home}/nofolder does "
                                  "not exist."));
    out.push_back(reader_says_why("MacroUnderAPlainFileSaysWhy", "Run Kmac File {home}/plain/a.km",
                                  "The file {home}/plain/a.km cannot be read: {home}/plain is not a folder."));
    return out;
}

const std::vector<ProgramCase> kWriterCases = cases();

}  // namespace

INSTANTIATE_PROGRAM_CASES(Writers, kWriterCases);
