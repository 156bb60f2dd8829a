// The whole program converts pictures through the test converter plug-in:
// a batch over a folder tree into drawing files, a single picture into the
// open drawing, and the refusals of a missing or mismatched plug-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// Runs the program on a command script with a chosen converter plug-in, then judges it by the text
// it printed and the drawings it saved. Each test makes small picture files, hands its commands to
// run_with, and checks that the run finished before looking at results. Saved drawings are loaded
// back through the drawing database and their lines counted, so the conversion tests cover the
// written files as well as the messages.
class AdvantProgram : public QuarnRun {
protected:
    void touch(const std::string& p) {
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p) << "picture\n";
    }
    // Returns -1 when the file cannot be loaded, which keeps a missing drawing apart from a loaded
    // one with 0 lines.
    static int lines_in(const std::string& file) {
        DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        dbInitDB(d);
        int n = -1;
        if (dbLoadPart(d, file.c_str(), nullptr, nullptr, 0) == DB_LOAD_OK) {
            n = 0;
            for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) n += dbEntityType(d, e) == EntityType::LINE;
        }
        dbReleaseDatabase(d);
        std::free(d);
        return n;
    }
    RunResult run_with(const std::string& rc, const char* plugin) {
        // The closing exit command lets the program end by itself once the test's commands are
        // done.
        write("keldarc", rc + "Exit Quarn :\n");
        RunOptions o;
        // With a null plugin the variable is not added to the run's environment.
        if (plugin) o.env.push_back({"QUARN_ADVANT_PLUGIN", plugin});
        return run(o);
    }
};

TEST_F(AdvantProgram, BatchKeepsSubFoldersAndCarriesOnPastAFailure) {
    const std::string src = path("pictures"), out = path("out");
    touch(src + "/a.g");
    touch(src + "/sub/a.g");
    touch(src + "/sub/fail.g");
    // This file is not a picture; the expected totals of 2 converted and 1 failed show that the
    // batch leaves it out.
    touch(src + "/notes.txt");
    RunResult r = run_with("Input Advant Source " + src + " Target " + out + " :\n", ADVANT_PLUGIN);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(lines_in(out + "/a.vzd"), 1) << r.out;
    EXPECT_EQ(lines_in(out + "/sub/a.vzd"), 1) << "a picture of the same name in a sub-folder keeps its own file";
    EXPECT_FALSE(std::filesystem::exists(out + "/sub/fail.vzd"));
    EXPECT_NE(r.out.find("could not be converted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 pictures converted, 1 failed."), std::string::npos) << r.out;
}

TEST_F(AdvantProgram, SinglePictureIsOneUndoStep) {
    const std::string pic = path("one.g");
    touch(pic);
    const std::string kept = path("kept.vzd"), undone = path("undone.vzd");
    RunResult r = run_with("Input Advant Picture " + pic + " :\nSaveAs Graphic File " + kept + " :\n", ADVANT_PLUGIN);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(lines_in(kept), 1) << r.out;
    // The line is drawn first, so a count of 1 after the undo has meaning: 2 would mean the
    // picture stayed, and 0 that the undo took the line too.
    r = run_with("Draw Line : X 0 Y 0 X 5 Y 5 \nInput Advant Picture " + pic + " :\nUndo Last :\nSaveAs Graphic File " +
                     undone + " :\n",
                 ADVANT_PLUGIN);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(lines_in(undone), 1) << "undo takes the converted picture and leaves the line drawn before\n" << r.out;
}

TEST_F(AdvantProgram, MissingRelativeOrMismatchedPluginsAreRefused) {
    const std::string pic = path("one.g");
    touch(pic);
    const struct {
        const char* plugin;
        const char* says;
    } cases[] = {
        {nullptr, "Failed to load"},
        {"/nonexistent/Advant.so", "Failed to load /nonexistent/Advant.so"},
        {"Advant.so", "Failed to load Advant.so"},
        {ADVANT_OLD_PLUGIN, "built for another version of Quarn"},
    };
    // Each case is a run of its own, and the program must still finish normally after the refusal.
    for (const auto& c : cases) {
        RunResult r = run_with("Input Advant Picture " + pic + " :\n", c.plugin);
        ASSERT_TRUE(r.finished) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << (c.plugin ? c.plugin : "none") << "\n" << r.out;
    }
}

}  // namespace
