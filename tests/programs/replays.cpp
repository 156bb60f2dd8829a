// Command files read through the whole program: the start-up file and the
// files it replays. The place a message gives (file and line) follows
// nested, joined and CR LF lines and a file resumed after another; a file
// that replays itself, or a chain of replays too deep, is refused; a
// replayed file that ends inside a command ends that command instead of
// reading on into the next file's line.
#include <string>

#include "tests/programs/program.h"

namespace {

using namespace std::string_literals;

const char* const kRefused = "\" is not a keyword here; nothing of this line is run.\n";

// "\n<file>:<line>: "<word>" is not a keyword here; ..." as the reader prints it.
std::string refused_at(const std::string& file, int line, const std::string& word) {
    return "\n{home}/" + file + ":" + std::to_string(line) + ": \"" + word + kRefused;
}

// f0.cmd replays f1.cmd, ... each first, and then draws a line of its own.
std::string chain_file(int i, int last) {
    std::string text;
    if (i < last) text += "Replay Commands File {home}/f" + std::to_string(i + 1) + ".cmd :\n";
    const std::string x = std::to_string(i);
    return text + "Draw Line : X " + x + " Y 0 X " + x + " Y 1 \n";
}

const std::vector<ProgramCase> kReplays = {
    // Every refused word names the line it stood on: in the start-up file
    // before and after a nested replay, in a CR LF file after a line joined
    // by a backslash and after the file it replays has ended, and in that
    // innermost file.
    {.name = "APlaceFollowsNestedJoinedAndCrLfLines",
     .files = {{"a.cmd",
                "Draw Line : \\\r\nX 0 Y 0 X 2 Y 2 \r\n"
                "Qb\r\n"
                "Replay Commands File \"{home}/b.cmd\" :\r\n"
                "Qc\r\n"
                "Draw Line : X 0 Y 5 \\\r\nX 2 Qj\r\n"},
               {"b.cmd", "\n* a comment\nQd\n"}},
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 1 Y 1 \n"
                              "Qk\n"
                              "Replay Commands File \"{home}/a.cmd\" :\n"
                              "Qr\n"
                              "SaveAs Graphic File {home}/p.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {refused_at("keldarc", 2, "Qk"), refused_at("a.cmd", 3, "Qb"),
                           refused_at("b.cmd", 3, "Qd"), refused_at("a.cmd", 5, "Qc"),
                           refused_at("a.cmd", 7, "Qj"), refused_at("keldarc", 4, "Qr")},
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 2u);  // the joined line ran
                                 }}}}}},
    // A file that replays itself, directly or through another, is refused
    // with its name; nothing else of that line runs, and the rest of the
    // file does, once.
    {.name = "AFileThatReplaysItselfIsRefused",
     .files = {{"self.cmd", "Replay Commands File {home}/self.cmd : Draw Line : X 9 Y 9 X 8 Y 8 \n"
                            "Draw Line : X 0 Y 0 X 1 Y 0 \n"},
               {"a.cmd", "Replay Commands File {home}/b.cmd :\nDraw Line : X 0 Y 2 X 1 Y 2 \n"},
               {"b.cmd", "Replay Commands File {home}/./a.cmd :\nDraw Line : X 0 Y 3 X 1 Y 3 \n"}},
     .launches = {{.keldarc = "Replay Commands File {home}/self.cmd :\n"
                              "Replay Commands File {home}/a.cmd :\n"
                              "SaveAs Graphic File {home}/p.vzd :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/self.cmd:1: {home}/self.cmd is being replayed already: it is not replayed again",
                           "\n{home}/b.cmd:1: {home}/./a.cmd is being replayed already"},
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     std::vector<double> ys;
                                     for (const auto& l : s.lines()) ys.push_back(l.y0);
                                     EXPECT_EQ(ys, (std::vector<double>{0, 3, 2}));
                                 }}}}}},
    // Replays nest 32 deep at most, the start-up file counting as one: the
    // 32nd file's replay of another is refused with the limit, and every
    // file of the chain goes on to its own line.
    {.name = "ReplaysNestAtMostThirtyTwoDeep",
     .prepare =
         [](ProgramRun& run) {
             for (int i = 0; i < 40; ++i) run.put("f" + std::to_string(i) + ".cmd", run.expand(chain_file(i, 39)));
         },
     .launches = {{.keldarc = "Replay Commands File {home}/f0.cmd :\n"
                              "SaveAs Graphic File {home}/p.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"\n{home}/f30.cmd:1: Replays nest 32 deep at most: {home}/f31.cmd is not replayed.\n"},
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 31u);  // f0 to f30
                                 }}}}}},
    // A replayed file that ends inside a command ends the command there,
    // with one message, and the start-up file goes on with its next line:
    // the circle is drawn, not a line through its numbers, and an Exit
    // after it is not swallowed.
    {.name = "AFileEndingInsideACommandEndsItThere",
     .files = {{"r.cmd", "Draw Line : X 6 Y"}, {"s.cmd", "Draw Circle Radius 1 : X 1 Y 1 \nDraw Line : X 6 Y 6 "}},
     .launches = {{.keldarc = "Replay Commands File {home}/r.cmd :\n"
                              "Draw Circle Radius 5 : X 50 Y 50 \n"
                              "SaveAs Graphic File {home}/p.vzd :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/r.cmd:1: The file ended inside a command: the command was not finished"},
                   .drawings = {{"p.vzd",
                                 [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 0u);
                                     EXPECT_EQ(s.entities(EntityType::ARC).size(), 1u);
                                 }}}},
                  {.keldarc = "Replay Commands File {home}/s.cmd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/s.cmd:2: The file ended inside a command"}}}},
    // The command a nested file leaves unfinished belongs to the replay,
    // though the file has ended before the start-up file is reopened: it
    // is not counted for autosave as a typed command would be.
    {.name = "ACommandANestedFileLeavesUnfinishedIsNotCountedAsTyped",
     .files = {{"r.cmd", "Draw Line : X 6 Y"}},
     .launches = {{.keldarc = "Set Environment Autosave 1 :\n"
                              "Replay Commands File {home}/r.cmd :\n"
                              "Verify Database :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/r.cmd:1: The file ended inside a command"},
                   .files = {missing("#asave.vzd")}},
                  // The same from a start-up file of CR LF lines, through a
                  // name outside ASCII; the start-up file then goes on with
                  // its own echo.
                  {.keldarc = "Set Environment Autosave 1 :\r\n"
                              "Replay Commands File {home}/pl\u00e4n.cmd :\r\n"
                              "Verify Database :\r\n"
                              "Exit Quarn :\r\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/pl\u00e4n.cmd:1: The file ended inside a command", "0 problems found."},
                   .files = {missing("#asave.vzd")},
                   .before = [](ProgramRun& run) { run.put("pl\u00e4n.cmd", "Draw Line : X 6 Y"); }}}},
    // A file replayed without its echo runs silenced; the file that goes on
    // after it, deeper ones included, gets back its own echo and console:
    // the failed save and the counts are said, and the commands echoed.
    {.name = "AFileGoesOnWithItsOwnEchoAfterAQuietNestedReplay",
     .files = {{"q.cmd", "Draw Line : X 0 Y 0 X 1 Y 1 \n"},
               {"o.cmd", "Replay Commands File {home}/q.cmd Echo :\n"
                         "Replay Commands File {home}/q.cmd :\n"
                         "Draw Line : X 0 Y 2 X 1 Y 2 \n"
                         "Replay Commands File {home}/q.cmd Echo :\n"
                         "Draw Line : X 0 Y 3 X 1 Y 3 \n"},
               {"e.cmd", "Replay Commands File {home}/q.cmd :\nDraw Line : X 0 Y 4 X 1 Y 4 \n"}},
     .launches = {{.keldarc = "Replay Commands File {home}/q.cmd :\n"
                              "SaveAs Graphic File {home}/nofolder/x.vzd :\n"
                              "Verify Database :\n"
                              "Replay Commands File {home}/o.cmd :\n"
                              "Replay Commands File {home}/e.cmd Echo :\n"
                              "Exit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"The file {home}/nofolder/x.vzd cannot be written: the folder {home}/nofolder does not "
                           "exist.",
                           "0 problems found.", "X 0 Y 4 X 1 Y 4"},
                   .not_out = {"X 0 Y 2 X 1 Y 2", "X 0 Y 3 X 1 Y 3"}}}},
    // A quiet nested replay asks nothing, but the file that goes on after it
    // asks again as it did before: the scripted "no" keeps the drawing
    // already saved from being overwritten.
    {.name = "AFileGoesOnAskingAfterAQuietNestedReplay",
     .files = {{"q.cmd", "* a note\n"}},
     .launches = {{.keldarc = "SaveAs Graphic File {home}/x.vzd :\n"
                              "Draw Line : X 0 Y 0 X 1 Y 1 \n"
                              "Replay Commands File {home}/q.cmd Quiet :\n"
                              "SaveAs Graphic File {home}/x.vzd :\n"
                              "Undo Last Yes :\nExit Quarn :\n",
                   .answers = "no",
                   .err = {"The file {home}/x.vzd exists. Overwrite it?"},
                   .drawings = {{"x.vzd", [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 0u);
                                 }}}}}},
    // A file that ends between commands, or inside a comment line without
    // its line end, says nothing; nor does the start-up file, after which
    // the user may finish what it began.
    {.name = "AFileEndingBetweenCommandsSaysNothing",
     .files = {{"r.cmd", "Draw Line : X 0 Y 0 X 1 Y 1 \n  "}, {"c.cmd", "Draw Line : X 0 Y 2 X 1 Y 2 \n* note"}},
     .launches = {{.keldarc = "Replay Commands File {home}/r.cmd :\n"
                              "Replay Commands File {home}/c.cmd :\n"
                              "Draw Line : X 0 Y 3 X 1 Y 3 \n"
                              "SaveAs Graphic File {home}/p.vzd :\n"
                              "Exit Quarn :\n",
                   .not_out = {"ended inside a command"},
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 3u);
                                 }}}}}},
    // A NUL byte in a replayed file (CR LF lines, in a pick and in a
    // comment) or in the start-up file ends its line there, said with its
    // place; the next line runs as it stands.
    {.name = "ANulByteInAFileEndsItsLineAndIsSaid",
     .files = {{"r.cmd", "Draw Line : x0y20\0 x10y20\r\nDraw Line : x0y30 x10y30\r\n"
                         "* a note \0 here\r\nDraw Line : x0y40 x10y40\r\n"s}},
     .launches = {{.keldarc = "Replay Commands File {home}/r.cmd :\n"
                              "Draw Line : x0y0 x10y0\0\nDraw Line : x0y10 x10y10\n"
                              "SaveAs Graphic File {home}/p.vzd :\nExit Quarn :\n"s,
                   .out = {"\n{home}/r.cmd:1: A NUL byte stands in this line", "\n{home}/r.cmd:3: A NUL byte",
                           "\n{home}/keldarc:2: A NUL byte stands in this line"},
                   .drawings = {{"p.vzd", [](const SavedDrawing& s) {
                                     std::vector<double> ys;
                                     for (const auto& l : s.lines()) ys.push_back(l.y0);
                                     EXPECT_EQ(ys, (std::vector<double>{30, 40, 10}));
                                 }}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Replays, kReplays);
