// Whole-program cases as rows of tables. A case names itself, writes the
// files it needs into a fresh folder, and launches the built program one or
// more times through tests/support/quarn_run.h, each launch with its
// start-up file, scripted answers and environment, followed by what the
// user would see or keep: console text present or absent, files made or
// left alone, saved drawings read back through tests/support/saved_drawing.h.
// A check that needs code of its own (a custom parse of a saved drawing) is
// a function on the row.
//
// Every text of a case may name the run's folder as {home}: the start-up
// file, the console texts, the environment values and the arguments are
// expanded before use.
//
// One source per subject holds its table and instantiates the one driver:
//     INSTANTIATE_PROGRAM_CASES(Draw, kDrawCases);
// so a failing row shows as Draw/ProgramRun.Case/<row name>.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/quarn_run.h"
#include "tests/support/saved_drawing.h"

class ProgramRun;

// What a launch's exit must be.
enum class Exit { Zero, NonZero, Any };

// A file in the run's folder after a launch.
struct FileCheck {
    enum Kind { Exists, Missing, Equals, Contains, Lacks, StartsWith } kind;
    std::string name;  // relative to the run's folder, or absolute
    std::string text;
};
inline FileCheck exists(std::string name) { return {FileCheck::Exists, std::move(name), {}}; }
inline FileCheck missing(std::string name) { return {FileCheck::Missing, std::move(name), {}}; }
inline FileCheck file_is(std::string name, std::string text) {
    return {FileCheck::Equals, std::move(name), std::move(text)};
}
inline FileCheck file_has(std::string name, std::string text) {
    return {FileCheck::Contains, std::move(name), std::move(text)};
}
inline FileCheck file_lacks(std::string name, std::string text) {
    return {FileCheck::Lacks, std::move(name), std::move(text)};
}
inline FileCheck file_starts(std::string name, std::string text) {
    return {FileCheck::StartsWith, std::move(name), std::move(text)};
}

// A saved drawing read back after a launch; the check runs only when the
// drawing loads (a drawing that does not load fails the row).
struct DrawingCheck {
    std::string name;  // relative to the run's folder
    std::function<void(const SavedDrawing&)> check{};
};

// One launch of the program and what it must leave.
struct Launch {
    std::string keldarc{};  // the start-up file (written when not empty)
    std::string answers{};  // the test mode's scripted answers
    std::vector<std::pair<std::string, std::string>> env{};
    std::vector<std::string> args{};
    std::string data{};  // another data folder
    int timeout_ms = 60000;
    long file_size_limit = 0;  // a full disk: no file grows past this many bytes (0: no limit)
    Exit exit = Exit::Zero;
    std::vector<std::string> out{}, not_out{};                    // standard output holds / lacks
    std::vector<std::string> out_any_case{}, not_out_any_case{};  // the same, without regard to case
    std::vector<std::string> err{}, not_err{};                    // standard error holds / lacks
    std::vector<FileCheck> files{};
    std::vector<DrawingCheck> drawings{};
    // Code of the row's own: before the launch (files made from earlier
    // launches) and after it, with what it printed.
    std::function<void(ProgramRun&)> before{};
    std::function<void(ProgramRun&, const RunResult&)> check{};
    bool print_output_on_failure = true;
};

struct ProgramCase {
    std::string name{};                                        // letters, digits and underscores: the test's name
    std::vector<std::pair<std::string, std::string>> files{};  // written into the folder first
    std::function<void(ProgramRun&)> prepare{};                // further set-up of the folder
    std::vector<Launch> launches{};
};

// The fixture of every row: the run's folder, and what the row functions
// may do in it.
class ProgramRun : public QuarnRun, public ::testing::WithParamInterface<ProgramCase> {
public:
    std::string at(const std::string& name) const { return path(QString::fromStdString(name)); }
    QString folder() const { return home.path(); }
    std::string expand(const std::string& text) const;
    void put(const std::string& name, const std::string& text) { write(QString::fromStdString(name), text); }
    std::string get(const std::string& name) const { return read(QString::fromStdString(name)); }
    bool holds(const std::string& name) const { return exists(QString::fromStdString(name)); }
    RunResult launch(const Launch& l);
    // Makes the folder `name` a data folder like the shipped one: links to
    // each of its files but `except`. An `except` inside a folder of it
    // ("mods/delent") makes that folder of links to its other files.
    void link_shipped_data(const std::string& name, const std::string& except);
    // Opens a file of the folder and holds an exclusive lock on it until
    // the row ends, as another running program would.
    void hold_locked(const std::string& name);
    qint64 last_ms = 0;  // how long the last launch took
    ~ProgramRun() override;

protected:
    std::vector<int> held_;
    void run_case(const ProgramCase& c);
    void check_launch(const Launch& l, const RunResult& r);
};

// Makes a drawing in memory with every layer shown, lets `fill` add to it
// and saves it into the run's folder as `name`.
void save_drawing(ProgramRun& run, const std::string& name, const std::function<void(DrawingContext*)>& fill);

// A row shows as its name in gtest's messages.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// Test names are the rows' names.
std::string program_case_name(const ::testing::TestParamInfo<ProgramCase>& info);

#define INSTANTIATE_PROGRAM_CASES(subject, table) \
    INSTANTIATE_TEST_SUITE_P(subject, ProgramRun, ::testing::ValuesIn(table), program_case_name)
