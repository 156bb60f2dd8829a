// Runs the built program headless, as a user would start it: the offscreen
// platform, the widget layer's test mode, and HOME and XDG_CONFIG_HOME in a
// fresh temporary folder that holds the start-up file keldarc. Whole-program
// tests derive their fixture from QuarnRun.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

struct RunResult {
    int status = -1;
    bool finished = false;
    std::string out, err;
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct RunOptions {
    QStringList args;
    QString answers;                               // scripted answers of the test mode
    QString data;                                  // another data folder
    std::vector<std::pair<QString, QString>> env;  // further variables
    int timeout_ms = 60000;
    long file_size_limit = 0;  // bytes a file may grow to, as on a full disk (0: no limit)
};

class QuarnRun : public ::testing::Test {
protected:
    QTemporaryDir home;

    void write(const QString& name, const std::string& text) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    std::string read(const QString& name) const {
        QFile f(home.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    bool exists(const QString& name) const { return QFile::exists(home.filePath(name)); }
    std::string path(const QString& name) const { return home.filePath(name).toStdString(); }

    RunResult run(const RunOptions& o) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUARN_TEST_MODE", "1");
        if (!o.answers.isEmpty()) env.insert("QUARN_TEST_ANSWERS", o.answers);
        if (!o.data.isEmpty()) env.insert("QUARN_DATA", o.data);
        // Under the leak checker: the font library keeps its caches until the
        // process ends, which is no leak of ours; every other leak still fails.
        write("lsan.supp", "leak:libfontconfig\n");
        env.insert("LSAN_OPTIONS", "suppressions=" + home.filePath("lsan.supp"));
        for (const auto& [name, value] : o.env) env.insert(name, value);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        if (o.file_size_limit > 0) {
            // Every write past the limit fails as it would on a full disk.
            const rlim_t limit = static_cast<rlim_t>(o.file_size_limit);
            p.setChildProcessModifier([limit] {
                struct rlimit r {};
                getrlimit(RLIMIT_FSIZE, &r);
                r.rlim_cur = limit;
                setrlimit(RLIMIT_FSIZE, &r);
            });
        }
        p.start(QString(QUARN_BINARY_DIR) + "/bin/quarn", o.args);
        RunResult r;
        if (!p.waitForStarted(10000)) return r;
        r.finished = p.waitForFinished(o.timeout_ms);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    RunResult run(const QStringList& args = {}, const QString& answers = QString(), const QString& data = QString()) {
        RunOptions o;
        o.args = args;
        o.answers = answers;
        o.data = data;
        return run(o);
    }
};
