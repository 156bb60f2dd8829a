// The one driver of the whole-program cases: writes a row's files, runs
// its launches in order and checks what each left.
#include "tests/programs/program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Runs one table row as a test: run_case writes the row's files, lets it prepare more, then starts
// the program once per launch and passes each result to check_launch. All launches of a row share
// one folder, so a later one finds what an earlier one saved; expand puts that folder's path into
// names, scripts and expected texts. An ASSERT leaves only the function it stands in, so run_case
// looks at the failure state between steps. Rows can use save_drawing to build a drawing file
// directly.
void save_drawing(ProgramRun& run, const std::string& name, const std::function<void(DrawingContext*)>& fill) {
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(d && dbInitDB(d));
    for (int i = 0; i < 256; ++i) d->layer_table[i] = uint16_t(0x8000 | (i + 1));
    fill(d);
    EXPECT_EQ(dbSavePart(d, run.at(name).c_str(), nullptr), DB_SAVE_OK);
    dbReleaseDatabase(d);
    std::free(d);
}

// Copies the text in one pass, with `from` at the first character not yet copied. For "a{home}/b"
// the marker is found at 1, "a" and the folder are appended, `from` becomes 7 and the tail "/b"
// follows. The inserted path is not searched again.
std::string ProgramRun::expand(const std::string& text) const {
    static const std::string kHome = "{home}";
    const std::string folder = home.path().toStdString();
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(kHome); at != std::string::npos; at = text.find(kHome, from)) {
        out.append(text, from, at - from);
        out += folder;
        from = at + kHome.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

RunResult ProgramRun::launch(const Launch& l) {
    // With an empty script nothing is written here, so a keldarc that an earlier launch or the row
    // itself put there stays in use.
    if (!l.keldarc.empty()) put("keldarc", expand(l.keldarc));
    RunOptions o;
    for (const std::string& a : l.args) o.args << QString::fromStdString(expand(a));
    o.answers = QString::fromStdString(expand(l.answers));
    o.data = QString::fromStdString(expand(l.data));
    for (const auto& [name, value] : l.env)
        o.env.push_back({QString::fromStdString(name), QString::fromStdString(expand(value))});
    o.timeout_ms = l.timeout_ms;
    o.file_size_limit = l.file_size_limit;
    QElapsedTimer clock;
    clock.start();
    RunResult r = run(o);
    last_ms = clock.elapsed();
    return r;
}

void ProgramRun::hold_locked(const std::string& name) {
    const int fd = ::open(at(name).c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << name;
    // Stored before locking, so the destructor closes it even if flock fails. The lock lasts as
    // long as the descriptor is open, which spans all launches of the row.
    held_.push_back(fd);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0) << name;
}

ProgramRun::~ProgramRun() {
    for (int fd : held_) ::close(fd);
}

// Builds a data folder that lacks just `except`. For "sub/x.dat" the first round makes the top
// folder and links everything but "sub"; the second makes "sub" and links everything in it but
// "x.dat". An empty `except` links the whole top level in one round.
void ProgramRun::link_shipped_data(const std::string& name, const std::string& except) {
    QDir data(home.filePath(QString::fromStdString(name)));
    QDir shipped(QString(QUARN_TEST_DATA_DIR));
    // The folders down to the one that holds `except` are made; the rest are links.
    QStringList steps = QString::fromStdString(except).split('/', Qt::SkipEmptyParts);
    for (;;) {
        ASSERT_TRUE(QDir().mkpath(data.path()));
        const QString step = steps.isEmpty() ? QString() : steps.takeFirst();
        for (const QString& n : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (n != step) {
                ASSERT_TRUE(QFile::link(shipped.filePath(n), data.filePath(n)));
            }
        // Returning before the descent keeps the last step, the left-out entry itself, from being
        // made as a folder.
        if (steps.isEmpty()) return;
        data.setPath(data.filePath(step));
        shipped.setPath(shipped.filePath(step));
    }
}

namespace {

// A name as the row gives it: relative to the run's folder, or absolute.
std::string file_in(const ProgramRun& run, const std::string& name) {
    const std::string n = run.expand(name);
    return !n.empty() && n[0] == '/' ? n : run.at(n);
}

std::string contents(const std::string& path) {
    // A file that cannot be opened reads as empty, so for a missing file a Contains check fails
    // but a Lacks check passes.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace

// Uses EXPECT throughout, so one run reports every mismatch of a launch. The row's own check comes
// last.
void ProgramRun::check_launch(const Launch& l, const RunResult& r) {
    switch (l.exit) {
    case Exit::Zero: EXPECT_EQ(r.status, 0) << "exit status"; break;
    case Exit::NonZero: EXPECT_NE(r.status, 0) << "exit status"; break;
    case Exit::Any: break;
    }
    for (const std::string& t : l.out) EXPECT_TRUE(has(r.out, expand(t))) << "not on the console: " << expand(t);
    for (const std::string& t : l.not_out) EXPECT_FALSE(has(r.out, expand(t))) << "on the console: " << expand(t);
    const std::string lower = QString::fromStdString(r.out).toLower().toStdString();
    for (const std::string& t : l.out_any_case)
        EXPECT_TRUE(has(lower, QString::fromStdString(expand(t)).toLower().toStdString()))
            << "not on the console: " << t;
    for (const std::string& t : l.not_out_any_case)
        EXPECT_FALSE(has(lower, QString::fromStdString(expand(t)).toLower().toStdString())) << "on the console: " << t;
    for (const std::string& t : l.err) EXPECT_TRUE(has(r.err, expand(t))) << "not on stderr: " << expand(t);
    for (const std::string& t : l.not_err) EXPECT_FALSE(has(r.err, expand(t))) << "on stderr: " << expand(t);
    for (const FileCheck& f : l.files) {
        const std::string p = file_in(*this, f.name);
        const std::string want = expand(f.text);
        const bool there = QFileInfo::exists(QString::fromStdString(p));
        switch (f.kind) {
        case FileCheck::Exists: EXPECT_TRUE(there) << "missing: " << p; break;
        case FileCheck::Missing: EXPECT_FALSE(there) << "made: " << p; break;
        case FileCheck::Equals: EXPECT_EQ(contents(p), want) << p; break;
        case FileCheck::Contains: EXPECT_TRUE(has(contents(p), want)) << p << " lacks " << want; break;
        case FileCheck::Lacks: EXPECT_FALSE(has(contents(p), want)) << p << " holds " << want; break;
        // For a file shorter than the wanted text, substr gives what there is and the comparison
        // fails normally.
        case FileCheck::StartsWith: EXPECT_EQ(contents(p).substr(0, want.size()), want) << p; break;
        }
    }
    for (const DrawingCheck& d : l.drawings) {
        SCOPED_TRACE("saved drawing " + d.name);
        const SavedDrawing s(file_in(*this, d.name));
        EXPECT_TRUE(s.loaded()) << "cannot load " << d.name;
        if (s.loaded() && d.check) d.check(s);
    }
    if (l.check) l.check(*this, r);
}

void ProgramRun::run_case(const ProgramCase& c) {
    ASSERT_TRUE(home.isValid());
    for (const auto& [name, text] : c.files) {
        const std::string n = expand(name);  // relative to the run's folder
        std::filesystem::create_directories(std::filesystem::path(at(n)).parent_path());
        put(n, expand(text));
    }
    if (c.prepare) c.prepare(*this);
    if (HasFatalFailure() || IsSkipped()) return;  // a row may skip where it cannot show its case
    for (size_t i = 0; i < c.launches.size(); ++i) {
        const Launch& l = c.launches[i];
        SCOPED_TRACE("launch " + std::to_string(i + 1) + " of " + std::to_string(c.launches.size()));
        if (l.before) l.before(*this);
        if (HasFatalFailure()) return;
        // Remembered so that the output is printed only for the launch where the first failure
        // appeared, not again for later ones.
        const bool failed_before = HasFailure();
        const RunResult r = launch(l);
        ASSERT_TRUE(r.finished) << "the program did not end\n" << r.out << r.err;
        check_launch(l, r);
        // Later launches may build on files this one should have left, so a fatal failure ends the
        // row.
        if (HasFatalFailure()) return;
        if (l.print_output_on_failure && HasFailure() && !failed_before)
            ADD_FAILURE() << "program output:\n" << r.out << "\nstderr:\n" << r.err;
    }
}

std::string program_case_name(const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

TEST_P(ProgramRun, Case) { run_case(GetParam()); }
