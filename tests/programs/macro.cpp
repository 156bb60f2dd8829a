// The start-up file types `Run Kmac`; the macro computes, prints, writes a
// file and types the commands that follow, down to the exit. The user's
// locale has a decimal comma.
#include <QDir>

#include <sys/stat.h>

#include "tests/programs/program.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kCommaLocale = {{"LC_ALL", "de_DE.utf8"},
                                                                       {"LANG", "de_DE.utf8"}};

// Sums i * 1.5 for i = 0 to 4, writes the sum into a file, reads it back,
// prints both, then types two commands: `Paste Command` and the exit.
const char* const kSumMacro =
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

// Only the run line: the exit the program ends with is the macro's. Printed
// with decimal points whatever the user's locale, and shown even while echo
// is off; the typed commands show on the console only with Echo.
ProgramCase summing(const char* name, const char* options, bool echoed) {
    Launch l{.keldarc = std::string("Run Kmac File \"{home}/sum.km\"") + options + " :\n",
             .env = kCommaLocale,
             .out = {"total 15 x 2.500000 y -1.000000\n", "read sum=15.00\n"},
             .files = {file_is("sum.txt", "sum=15.00\n")}};
    (echoed ? l.out_any_case : l.not_out_any_case) = {"paste command :", "exit quarn :"};
    return {.name = name, .files = {{"sum.km", kSumMacro}}, .launches = {l}};
}

// A macro file that does not load: the error head is printed with the
// catalogue text on the same line and the failed line after it; the
// file-error box shows unless Quiet; nothing of the file ran, and the exit
// after it in keldarc did.
ProgramCase load_error(const char* name, const char* file, const char* options, std::string printed, std::string line,
                       bool box) {
    Launch l{.keldarc = std::string("Run Kmac File \"{home}/bad.km\"") + options + " :\nExit Quarn :\n",
             .env = kCommaLocale,
             .out_any_case = {"exit quarn :"},
             .check = [printed, line](ProgramRun& run, const RunResult& r) {
                 const std::size_t at = r.out.find(run.expand(printed));
                 ASSERT_NE(at, std::string::npos);
                 const std::size_t end = r.out.find('\n', at);
                 EXPECT_GT(end, at + run.expand(printed).size());
                 if (!line.empty()) {
                     const std::string shown = run.expand(line);
                     EXPECT_EQ(r.out.compare(end + 1, shown.size(), shown), 0);
                 }
             }};
    (box ? l.err : l.not_err) = {"quarn-test: message The file {home}/bad.km cannot be read"};
    ProgramCase c{.name = name, .launches = {l}};
    if (file) c.files = {{"bad.km", file}};
    return c;
}

// A macro's fopen of a name that is no regular file is refused at once with
// what it is, in every mode, and the macro goes on: a FIFO is never waited
// on for a writer or a reader.
ProgramCase fopen_refused(const char* name, const char* what, const char* mode, const char* said) {
    const std::string macro = std::string("name = formatt(\"%s/") + what + "\", getenv(\"HOME\"))\n" +
                              "f = fopen(name, \"" + mode + "\")\n" + "print(\"after\", f)\n" + "Exit Quarn :\n";
    Launch l{.keldarc = "Run Kmac File \"{home}/open.km\" :\n",
             .timeout_ms = 20000,
             .out = {std::string("The file {home}/") + what + " " + said + ".", "after 00000000"}};
    return {.name = name,
            .files = {{"open.km", macro}},
            .prepare =
                [](ProgramRun& run) {
                    ASSERT_EQ(::mkfifo(run.at("pipe").c_str(), 0600), 0);
                    ASSERT_TRUE(QDir(run.folder()).mkdir("folder"));
                },
            .launches = {l}};
}

// A command recording taken while a macro or a replay types its commands
// with echo off: the line that ran them is recorded and their picks are
// not, so replaying the recording types every pick once, through the macro
// or the file, and draws the one line again.
ProgramCase recorded_then_replayed(const char* name, const char* typed) {
    return {.name = name,
            .files = {{"line.km", "Draw Line : X 0 Y 0 X 10 Y 0 \n"}, {"first.txt", "\nDRaw LIne :\\\nx0y0 x10y0 |\n"}},
            .launches = {{.keldarc = std::string("Record Commands File {home}/rec.txt :\n") + typed +
                                     "Record Commands Stop :\nExit Quarn :\n",
                          .files = {file_lacks("rec.txt", "x0y0")}},
                         {.keldarc = "Replay Commands File {home}/rec.txt :\nSaveAs Graphic File {home}/out.vzd :\n"
                                     "Exit Quarn :\n",
                          .not_out = {"is not a keyword here"},
                          .drawings = {{"out.vzd", [](const SavedDrawing& s) {
                                            EXPECT_EQ(s.entities(EntityType::LINE).size(), 1u);
                                        }}}}}};
}

// The end points of a line as the XML export writes them.
std::string xml_line(int x0, int y0, int x1, int y1) {
    return "<point x=\"" + std::to_string(x0) + "\" y=\"" + std::to_string(y0) + "\"/>\n            <point x=\"" +
           std::to_string(x1) + "\" y=\"" + std::to_string(y1) + "\"/>";
}

// A macro whose line holds a NUL byte, its lines ended by `eol`: the NUL is
// said with its place, the line ends where the file's line ends, and the
// drawing exported after it holds the lines `kept` and none of `lost`.
ProgramCase nul_in_macro(const std::string& name, std::string macro, const std::string& eol,
                         std::vector<std::string> said, const std::vector<std::string>& kept,
                         const std::vector<std::string>& lost) {
    for (std::size_t at = 0; (at = macro.find('\n', at)) != std::string::npos; at += eol.size())
        macro.replace(at, 1, eol);
    Launch l{.keldarc = "Run Kmac File {home}/m.km :\nOutput Xml File {home}/o.xml :\nExit Quarn :\n",
             .out = std::move(said),
             .not_out = {"is not a keyword here", "keldarc:1:"}};
    for (const std::string& k : kept) l.files.push_back(file_has("o.xml", k));
    for (const std::string& k : lost) l.files.push_back(file_lacks("o.xml", k));
    return {.name = name, .files = {{"m.km", macro}}, .launches = {l}};
}

const char* const kNulSaid = ": A NUL byte stands in this line; nothing of this line is run.\n";

// Each place of the NUL, with LF and with CR LF line ends.
std::vector<ProgramCase> nul_cases() {
    using namespace std::string_literals;
    std::vector<ProgramCase> cases;
    for (const auto& [ends, eol] : {std::pair{"Lf"s, "\n"s}, std::pair{"CrLf"s, "\r\n"s}}) {
        // After the picks: that command is not finished, the next one runs.
        cases.push_back(nul_in_macro("ANulEndingAMacrosCommandLineIsSaid" + ends,
                                     "Draw Line : x0y0 x10y0\0\nDraw Line : x0y10 x10y10\n"s, eol,
                                     {"\n{home}/m.km:1"s + kNulSaid}, {xml_line(0, 10, 10, 10)}, {"y=\"0\""}));
        // Inside the picks: the pick reads no further than the line.
        cases.push_back(nul_in_macro("ANulInsideAMacrosPicksIsSaid" + ends,
                                     "Draw Line : x0y0\0 x10y0\nDraw Line : x0y10 x10y10\n"
                                     "Draw Line : x0y20 \0x10y20\nDraw Line : x0y30 x10y30\n"s,
                                     eol, {"\n{home}/m.km:1"s + kNulSaid, "\n{home}/m.km:3"s + kNulSaid},
                                     {xml_line(0, 10, 10, 10), xml_line(0, 30, 10, 30)}, {"y=\"0\"", "y=\"20\""}));
        // In a statement: the macro does not load, and its line is shown
        // with its place and the NUL.
        cases.push_back(nul_in_macro("ANulInAMacrosStatementStopsItsLoad" + ends,
                                     "y = 2\0 3\nDraw Line : x0y{y} x10y{y}\n"s, eol,
                                     {"error (70): ", "\n{home}/m.km:1: y = 2\\0 3\n"}, {}, {"<point"}));
    }
    return cases;
}

// A macro run from a macro, whose statement on line 2 does not load: the
// error and the line as it was read are shown, no later message names the
// inner file, and the outer macro goes on.
ProgramCase nested_refusal(std::string name, std::string inner, int error, std::string shown) {
    return {.name = std::move(name),
            .files = {{"m.km", "Run Kmac File {home}/inner.km :\nprint(\"after\")\n"}, {"inner.km", std::move(inner)}},
            .launches = {{.keldarc = "Run Kmac File {home}/m.km :\nExit Quarn :\n",
                          .out = {"\nerror (" + std::to_string(error) + "): ", "\n" + shown + "\nafter\n"},
                          .not_out = {"inner.km:"}}}};
}

const std::vector<ProgramCase> kMacro = {
    fopen_refused("FopenOfAFifoForReadingIsRefused", "pipe", "r", "cannot be read: it is a FIFO"),
    fopen_refused("FopenOfAFifoForWritingIsRefused", "pipe", "w", "cannot be written: it is a FIFO"),
    fopen_refused("FopenOfAFifoForAppendingIsRefused", "pipe", "a", "cannot be written: it is a FIFO"),
    fopen_refused("FopenOfAFolderForReadingIsRefused", "folder", "r", "cannot be read: it is a folder"),
    summing("MacroComputesWritesAFileAndTypesTheExit", "", false),
    summing("MacroComputesWritesAFileAndTypesTheExitWithEcho", " Echo", true),
    load_error("LoadErrorOfAMissingFileShowsTheBox", nullptr, "", "The file {home}/bad.km cannot be read: ", "", true),
    // quiet: no questions, no box
    load_error("LoadErrorOfAMissingFileQuietShowsNoBox", nullptr, " Quiet",
               "The file {home}/bad.km cannot be read: ", "", false),
    load_error("LoadErrorOfAnIncompleteConditionPrintsTheLine", "x = 1\nfor (3\nend\n", "", "error (2): ", "for (3",
               false),
    load_error("LoadErrorOfAMainWithoutFinish", "main\nline\n", " Quiet", "error (85): ", "", false),
    // The statements after a command line run once that command has ended,
    // so the second print sees the saved, named drawing.
    {.name = "MacroSavesTheDrawingThroughTheCommandItTypes",
     .files = {{"save.km",
                "print(\"before\", draw_name() == \"\", exists(\"{home}/plan.vzd\"))\n"
                "SaveAs Graphic File \"{home}/plan.vzd\" :\n"
                "print(\"after\", draw_name(), exists(\"{home}/plan.vzd\"))\n"
                "Exit Quarn :\n"}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/save.km\" :\n",
                   .env = kCommaLocale,
                   .out = {"before 1 1\n", "after {home}/plan.vzd 0\n"},
                   .err = {"quarn-test: title QUARN 4.0 - {home}/plan.vzd"},
                   .files = {exists("plan.vzd")}}}},
    // The points follow the command on its line, as a user would type them;
    // the newline ends the pick. The macro then walks the drawing. Quiet:
    // the exit took its question as answered, without asking.
    {.name = "MacroDrawsLinesAndFindsThemInTheDrawing",
     .files = {{"lines.km",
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
                "Exit Quarn :\n"}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/lines.km\" Quiet :\n",
                   .env = kCommaLocale,
                   .out = {"line 2 x 0.000000 y 0.000000 x 10.000000 y 0.000000\n"
                           "line 2 x 10.000000 y 0.000000 x 10.000000 y 2.500000\n"
                           "lines 2\n"},
                   .not_err = {"quarn-test: ask"}}}},
    // A macro whose first line is a "!" title runs from a start-up file, a
    // replayed file and another macro as it does typed: its title names no
    // modifier file (or none at all), so the input command it types runs at
    // once, before the next line of the file that ran it.
    {.name = "ATitledMacroRunsFromAFileAReplayAndAMacro",
     .files = {{"t1.km", "!nosuchmodifiers\nprint(\"ran t1\")\n"},
               {"t2.km", "!\r\nprint(\"ran t2\")\r\n"},
               {"t3.km", "!nosuchmodifiers\nprint(\"ran t3\")\n"},
               {"r.cmd", "Run Kmac File \"{home}/t2.km\" :\nDraw Line : X 0 Y 2 X 10 Y 2 \n"},
               {"outer.km", "print(\"before t3\")\nRun Kmac File \"{home}/t3.km\" :\n"}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/t1.km\" :\n"
                              "List Image :\n"
                              "Replay Commands File \"{home}/r.cmd\" :\n"
                              "Run Kmac File \"{home}/outer.km\" :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"ran t1\n", "ran t2\n", "before t3\n", "ran t3\n"},
                   .not_out = {"is not a keyword here", "the rest of its line is not run"},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           // Each macro ran before the next line of what ran it.
                           const size_t next = r.out.find("No images are stored.");
                           EXPECT_LT(r.out.find("ran t1"), next);
                           EXPECT_LT(next, r.out.find("ran t2"));
                           EXPECT_LT(r.out.find("before t3"), r.out.find("ran t3"));
                       }}}},
    recorded_then_replayed("RecordingOfAMacroRunReplaysItsPicksOnce", "Run Kmac File \"{home}/line.km\" :\n"),
    recorded_then_replayed("RecordingOfAReplayReplaysItsPicksOnce", "Replay Commands File {home}/first.txt :\n"),
    // A macro that replays a file suspends the start-up file while the
    // macro's echo is off and, with Quiet, its questions too: the start-up
    // file goes on with its own, so the line after the macro is echoed and
    // recorded, and the netline after a quiet one asks about its free ends.
    // The replayed file runs with its replay's own echo, off: its line is
    // not recorded besides the run line that replays it.
    {.name = "AMacroThatReplaysAFileGivesTheStartUpFileBackItsEchoAndQuestions",
     .files = {{"m.km", "Replay Commands File {home}/a.cmd :\n"}, {"a.cmd", "Draw Line : X 0 Y 0 X 10 Y 0 \n"}},
     .launches = {{.keldarc = "Record Commands File {home}/rec.txt :\n"
                              "Run Kmac File {home}/m.km :\n"
                              "Draw Line : X 500 Y 500 X 600 Y 500 \n"
                              "Record Commands Stop :\n"
                              "Run Kmac File {home}/m.km Quiet :\n"
                              "Draw Netline : X 500 Y 600 X 600 Y 600 \n"
                              "Exit Quarn :\n",
                   .out_any_case = {"draw line :loc x 500 y 500 x 600 y 500", "record commands stop :"},
                   .not_out_any_case = {"draw line :loc x 0 y 0 x 10 y 0"},
                   .err = {"quarn-test: ask-yes No terminal at the start of the netline.",
                           "quarn-test: ask-yes No terminal at the end of the netline.",
                           "quarn-test: ask-yes The drawing has unsaved changes. Exit anyway?"},
                   .files = {file_has("rec.txt", "x500y500 x600y500"), file_lacks("rec.txt", "x0y0 x10y0"),
                             file_has("rec.txt", "RECord COMmands Stop :")}}}},
    // A macro that runs one that does not load goes on with its own lines,
    // which are said at its own places; its run line dropped nothing, so no
    // word of it is said to be left unrun.
    {.name = "AMacroGoesOnAtItsOwnPlacesAfterANestedOneFailsToLoad",
     .files = {{"m.km", "Run Kmac File {home}/bad.km :\nprint(\"after\")\nDraw Line : x0y0 x10\n"},
               {"bad.km", "d = (\n"}},
     .launches = {{.keldarc = "Run Kmac File {home}/m.km :\nExit Quarn :\n",
                   .out = {"error (40): ", "\nd = (\nafter\n",
                           "\n{home}/m.km:3: The point pick was finished before this command had the points it needs"},
                   .not_out = {"bad.km:", "the rest of its line is not run"}}}},
    // Refused by the reader of words and numbers, by the compiler, and in
    // the statement a one-line "if" splits off; with CR LF line ends the
    // line is shown without its line end.
    nested_refusal("ANestedMacrosBadNumberIsShownAndTheOuterMacroGoesOn", "x = 1\nx = 1.2.3\n", 51, "x = 1.2.3"),
    nested_refusal("ANestedMacrosUnfinishedStatementIsShownAndTheOuterMacroGoesOn", "x = 1\nd = (\n", 40, "d = ("),
    nested_refusal("ANestedMacrosCrLfStatementIsShownAndTheOuterMacroGoesOn", "x = 1\r\nd = (\r\n", 40, "d = ("),
    nested_refusal("ANestedMacrosSplitOffStatementIsShownAndTheOuterMacroGoesOn", "x = 1\nif (1) stop 2\n", 4,
                   "if (1) stop 2"),
};

const std::vector<ProgramCase> kMacroNuls = nul_cases();

}  // namespace

INSTANTIATE_PROGRAM_CASES(Macro, kMacro);
INSTANTIATE_PROGRAM_CASES(MacroNul, kMacroNuls);
