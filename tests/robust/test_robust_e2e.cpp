// Whole-program runs that feed the program hostile or unlucky input the way
// a user meets it: start-up command files, macros, saved drawings and the
// files they name. Each case checks what the user sees or keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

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

}  // namespace
