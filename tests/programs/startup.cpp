// Starting and ending the program: the banner and title, the start-up file
// typing commands in order, a broken or missing data folder, stored
// environment values and arguments with blanks.
#include <QRect>

#include <cstdio>

#include "tests/programs/program.h"

namespace {

// A headless screen of the given size for the offscreen platform.
std::string screen_file(int width, int height) {
    return "{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
}
std::pair<std::string, std::string> on_screen(const std::string& file) {
    return {"QT_QPA_PLATFORM", "offscreen:configfile={home}/" + file};
}

// The main window's frame and its screen's free area when it was shown, as
// the test mode traces them.
struct WindowPlace {
    QRect frame, screen;
};
WindowPlace window_place(const RunResult& r) {
    WindowPlace p;
    const size_t at = r.err.find("quarn-test: window ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "the window was not shown";
        return p;
    }
    int w, h, x, y, sw, sh, sx, sy;
    if (std::sscanf(r.err.c_str() + at, "quarn-test: window %dx%d+%d+%d on %dx%d+%d+%d", &w, &h, &x, &y, &sw, &sh, &sx,
                    &sy) != 8) {
        ADD_FAILURE() << "unreadable window trace";
        return p;
    }
    return {QRect(x, y, w, h), QRect(sx, sy, sw, sh)};
}
// The place the first launch of the row below left its window at.
QRect first_place;

// A command without modifiers alone on a line of a file runs at its line
// end, before the next line: the recording shows it between the two lines
// drawn. In a replayed file it runs at its line end too, queueing nothing
// that would finish the command left open after it, and at the file's end
// when its line has none.
ProgramCase alone_on_its_line(const char* name, const std::string& command, const std::string& said = {}) {
    Launch l{.keldarc =
                 "SaveAs Graphic File {home}/s.vzd :\n"
                 "Record Commands File {home}/rec.txt :\n"
                 "Draw Line : X 0 Y 0 X 10 Y 0 \n" +
                 command +
                 "\n"
                 "Draw Line : X 0 Y 5 X 10 Y 5 \n"
                 "Replay Commands File {home}/open.cmd Echo :\n"
                 "Replay Commands File {home}/last.cmd Echo :\n"
                 "Record Commands Stop :\n"
                 "Exit Quarn :\n",
             .not_out = {"is not a keyword here"},
             .files = {missing("z.xml")}};
    l.check = [command, said](ProgramRun& run, const RunResult& r) {
        if (!said.empty()) {
            size_t times = 0;  // what it says, once for each time it ran
            for (size_t at = r.out.find(said); at != std::string::npos; at = r.out.find(said, at + 1)) ++times;
            EXPECT_EQ(times, 3u) << r.out;
        }
        const std::string rec = QString::fromStdString(run.get("rec.txt")).toLower().toStdString();
        const std::string ran = QString::fromStdString(command).toLower().toStdString() + " :\\\n";
        const size_t first = rec.find("x0y0"), at = rec.find(ran), second = rec.find("x0y5");
        ASSERT_NE(at, std::string::npos) << rec;
        EXPECT_LT(first, at) << rec;
        EXPECT_LT(at, second) << rec;
        const size_t in_open = rec.find(ran, second), in_last = rec.find(ran, in_open + 1);
        EXPECT_NE(in_open, std::string::npos) << rec;
        EXPECT_NE(in_last, std::string::npos) << rec;
    };
    return {.name = name,
            .files = {{"open.cmd", command + "\nOutput Xml File {home}/z.xml"}, {"last.cmd", command}},
            .launches = {l}};
}

// Numbers with a character they cannot take, each on a line of its own in
// a file: the word is named with its place and nothing of its line runs.
struct BadNumber {
    const char* line;
    const char* word;
};
const std::vector<BadNumber> kBadNumbers = {
    {"Draw Line : X 1.2.3 Y 0 X 10 Y 0 \n", "1.2.3"}, {"Draw Line : X --5 Y 10 X 10 Y 10 \n", "--5"},
    {"Draw Line : X 5- Y 20 X 10 Y 20 \n", "5-"},     {"Draw Line : X 0 Y 30 X 1.5.5 Y 30 \r\n", "1.5.5"},
    {"Draw Line : X 0 Y 40 X 10 Y 4-0\n", "4-0"},     {"Draw Line : 7--1 Y 50 X 10 Y 50 \n", "7--1"},
};
ProgramCase bad_numbers() {
    Launch l{.keldarc = "", .not_out = {"is not a keyword here"}};
    int n = 0;
    for (const BadNumber& b : kBadNumbers) {
        l.keldarc += b.line;
        l.out.push_back("\n{home}/keldarc:" + std::to_string(++n) + ": \"" + b.word +
                        "\" is not a number here; nothing of this line is run.\n");
    }
    l.keldarc += "Draw Line : X 0 Y 90 X 10 Y 90 \nSaveAs Graphic File {home}/n.vzd :\nExit Quarn :\n";
    l.drawings = {{"n.vzd", [](const SavedDrawing& s) {
                       const auto lines = s.lines();
                       ASSERT_EQ(lines.size(), 1u);  // only the last line ran
                       EXPECT_EQ(lines[0].y0, 90);
                   }}};
    return {.name = "ANumberWithACharacterItCannotTakeEndsItsLineInAFile", .launches = {l}};
}

const std::vector<ProgramCase> kStartUp = {
    {.name = "StartsShowsBannerAndTitleAndExitsWithZero",
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .out = {"QUARN 4.0"},
                   .err = {"quarn-test: title QUARN 4.0 - Unnamed"}}}},
    // Commands without handlers are refused one by one; the exit at the end
    // still ends the process normally.
    {.name = "KeldarcTypesCommandsThatRunInOrder",
     .launches = {{.keldarc = "Draw Line :\nZoom Drawing :\nExit Quarn :\n",
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           // The echo completes the words; compare without regard to case.
                           const std::string out = QString::fromStdString(r.out).toLower().toStdString();
                           const size_t line = out.find("command: draw line :");
                           const size_t zoom = out.find("command: zoom drawing :");
                           const size_t exit = out.find("command: exit quarn :");
                           ASSERT_NE(line, std::string::npos);
                           ASSERT_NE(zoom, std::string::npos);
                           ASSERT_NE(exit, std::string::npos);
                           EXPECT_LT(line, zoom);
                           EXPECT_LT(zoom, exit);
                       }}}},
    // A data folder whose menu file cannot be read: the window cannot be
    // built, so the program says why, once, and ends instead of waiting.
    {.name = "BrokenMenuFileEndsWithMessageAndFailure",
     .files = {{"data/kelda_msg", "25 This command is not available.\n"}},
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .data = "{home}/data",
                   .exit = Exit::NonZero,
                   .out = {"The file {home}/data/vn cannot be read: it does not exist."},
                   .not_err = {"menu file"}},
                  {.data = "{home}/data",
                   .exit = Exit::NonZero,
                   .out = {"The file {home}/data/vn cannot be read: command file error at line 2 (check 175): >>item "
                           "name=Open<<."},
                   .not_err = {"Command file error"},
                   .before =
                       [](ProgramRun& run) {
                           // an item without its command
                           run.put("data/vn", "menu name=\"&File\"\nitem name=Open\n");
                       }}}},
    {.name = "MissingDataFolderIsReportedAndStartUpEnds",
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .data = "{home}/no-such-folder",
                   .exit = Exit::NonZero,
                   .err = {"quarn-test: message Environment not set correctly."}}}},
    // The settings store sets HOME to another folder through a second stored
    // value; the start-up file is then read from there.
    {.name = "StoredEnvironmentValuesApplyBeforeTheStartUpFile",
     .files = {{"other/keldarc", "Zoom Drawing :\nExit Quarn :\n"},
               {"config/quarn/quarn.ini", "[environment]\nHOME=$QUARN_E2E_BASE/other\nQUARN_E2E_BASE={home}\n"}},
     .launches = {{.out_any_case = {"command: zoom drawing :"}}}},
    // "-x my plan.vzd" as two arguments: the last one, with its blank, is the
    // file; the start-up goes on to the keldarc replay either way.
    {.name = "ArgumentsAreNotSplitAtBlanks",
     .launches = {{.keldarc = "Exit Quarn :\n", .args = {"-x", "my plan.vzd"}}}},
    // A word the reader refuses in a start-up file, a replay or a macro's
    // command text ends its whole line: "Save As Graphic File c.vzd" does not
    // become Save Graphic over the drawing's own file, and one message names
    // the word, the file and the line.
    {.name = "ARefusedWordInAFileEndsItsWholeLine",
     .files = {{"r.cmd", "Draw Line : X 0 Y 10 X 10 Y 10 \nSave Ax Graphic File r.vzd :\n"},
               {"m.km", "main\nSave As Graphic File m.vzd :\nSaveAs Graphic File {home}/m2.vzd :\nfinish\n"}},
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 0 \n"
                              "SaveAs Graphic File {home}/plan.vzd :\n"
                              "Draw Line : X 0 Y 5 X 10 Y 5 \n"
                              "Save As Graphic File c.vzd :\n"
                              "Replay Commands File \"{home}/r.cmd\" :\n"
                              "Run Kmac File \"{home}/m.km\" :\n"
                              "Exit Quarn :\n",
                   .out = {"\n{home}/keldarc:4: \"As\" is not a keyword here; nothing of this line is run.\n",
                           "\n{home}/r.cmd:2: \"Ax\" is not a keyword here; nothing of this line is run.\n",
                           "\n{home}/m.km:2: \"As\" is not a keyword here; nothing of this line is run.\n"},
                   .not_out = {"\"File\"", "No keyword here begins"},
                   .files = {missing("c.vzd"), missing("r.vzd"), missing("m.vzd"), exists("m2.vzd")},
                   .drawings = {{"plan.vzd",
                                 [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 1u);  // not saved over
                                 }},
                                {"m2.vzd",
                                 [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 3u);  // the lines ran
                                 }}}}}},
    alone_on_its_line("ListImageAloneOnAFileLineRuns", "List Image", "No images are stored."),
    alone_on_its_line("SaveGraphicAloneOnAFileLineRuns", "Save Graphic"),
    alone_on_its_line("NewGraphicAloneOnAFileLineRuns", "New Graphic"),
    alone_on_its_line("ZoomExtentsAloneOnAFileLineRuns", "Zoom Extents"),
    bad_numbers(),
    // A command that ends in an error while its line comes from a file
    // takes the rest of the line with it: the words after a symbol that does
    // not exist are not read as keywords, and the Delete on that line does
    // not run; the next line does.
    {.name = "ACommandThatFailsInAFileDropsTheRestOfItsLine",
     .launches = {{.keldarc = "Draw Line : X 0 Y 5 X 10 Y 5 \n"
                              "Draw Symbol Name nosuch : X 50 Y 50\n"
                              "Draw Symbol Name nosuch : Delete Entity : X 5 Y 5 :\n"
                              "Draw Line : X 0 Y 9 X 10 Y 9 \n"
                              "SaveAs Graphic File {home}/after.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"\n{home}/keldarc:2: The command ended in an error; the rest of its line is not run: X "
                           "50 Y 50\n",
                           "\n{home}/keldarc:3: The command ended in an error; the rest of its line is not run: "
                           "Delete Entity : X 5 Y 5 :\n"},
                   .not_out = {"No keyword here begins", "is not a keyword here"},
                   .drawings = {{"after.vzd", [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 2u);  // nothing deleted
                                 }}}}}},
    // A location typed as "100,200" is taken as the X and Y of one; a lone
    // number is refused with the ways to type a location, and the pick goes
    // on with the next location.
    {.name = "ALocationTypedAsTwoNumbersIsTaken",
     .launches = {{.keldarc = "Draw Line : 100,200 300,50 \n"
                              "Draw Line : 7 0,0 -10.5,20 \n"
                              "SaveAs Graphic File {home}/pairs.vzd :\nExit Quarn :\n",
                   .out = {"\n{home}/keldarc:2: Type a location as 100,200 or as X 100 Y 200.\n"},
                   .drawings = {{"pairs.vzd", [](const SavedDrawing& s) {
                                     std::vector<std::vector<double>> got;
                                     for (const auto& l : s.lines()) got.push_back({l.x0, l.y0, l.x1, l.y1});
                                     EXPECT_EQ(got, (std::vector<std::vector<double>>{{100, 200, 300, 50},
                                                                                      {0, 0, -10.5, 20}}));
                                 }}}}}},
    // On a first start the window takes most of the screen, centred; the
    // place it had at the exit is kept for the next start, on a screen of
    // about the same size, and kept inside a smaller one.
    {.name = "TheWindowOpensOnMostOfTheScreenThenWhereItWasLeft",
     .files = {{"s1000.json", screen_file(1000, 800)},
               {"s1100.json", screen_file(1100, 800)},
               {"s900.json", screen_file(900, 650)}},
     .launches = {{.keldarc = "Exit Quarn :\n",
                   .env = {on_screen("s1000.json")},
                   .files = {file_has("config/quarn/quarn.ini", "main_window=")},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           const WindowPlace p = window_place(r);
                           EXPECT_EQ(p.screen, QRect(0, 0, 1000, 800));
                           EXPECT_TRUE(p.screen.contains(p.frame)) << p.frame.x() << "," << p.frame.y();
                           EXPECT_GE(p.frame.width(), 800);
                           EXPECT_GE(p.frame.height(), 640);
                           EXPECT_LE((p.frame.center() - p.screen.center()).manhattanLength(), 4);
                           first_place = p.frame;
                       }},
                  {.keldarc = "Exit Quarn :\n",
                   .env = {on_screen("s1100.json")},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           EXPECT_EQ(window_place(r).frame, first_place);  // not made over for the wider screen
                       }},
                  {.keldarc = "Exit Quarn :\n",
                   .env = {on_screen("s900.json")},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           const WindowPlace p = window_place(r);
                           EXPECT_TRUE(p.screen.contains(p.frame));
                           EXPECT_EQ(p.frame.size(), QSize(first_place.width(), 650));
                       }},
                  // A kept place that cannot be read counts as none.
                  {.keldarc = "Exit Quarn :\n",
                   .env = {on_screen("s1000.json")},
                   .before = [](ProgramRun& run) { run.put("config/quarn/quarn.ini", "[geometry]\nmain_window=12\n"); },
                   .check = [](ProgramRun&,
                               const RunResult& r) { EXPECT_EQ(window_place(r).frame, first_place); }}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(StartUp, kStartUp);
