// Starting and ending the program: the banner and title, the start-up file
// typing commands in order, a broken or missing data folder, stored
// environment values and arguments with blanks.
#include "tests/programs/program.h"

namespace {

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
    // built, so the program says so and ends instead of waiting.
    {.name = "BrokenMenuFileEndsWithMessageAndFailure",
     .files = {{"data/kelda_msg", "25 This command is not available.\n"}},
     .launches = {{.keldarc = "Exit Quarn :\n", .data = "{home}/data", .exit = Exit::NonZero, .err = {"menu file"}},
                  {.data = "{home}/data",
                   .exit = Exit::NonZero,
                   .err = {"Command file error"},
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
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(StartUp, kStartUp);
