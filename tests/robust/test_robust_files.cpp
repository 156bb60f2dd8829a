// The drawing-file paths where work could be lost: recovery from the
// autosave, saves through symbolic links, temporaries left by killed saves.
// Run through the start-up step and the command loop as the user meets them.
#include "tests/filecmd/fixture.h"

#include <filesystem>
#include <string>

using namespace fctest;

namespace {

class RecoveryTest : public FileTest {
protected:
    std::string autosaved;
    void SetUp() override {
        FileTest::SetUp();
        canvas_exposed = 1;
        add_line(0, 0, 1, 1);
        ASSERT_EQ(save_drawing_file(autosave_path().c_str()), 1);
        autosaved = dump_drawing();
        dbDeleteDatabase(drawing_context);
        init_new_drawing();
        dbClearUndo(drawing_context);
    }
};

// A recovered drawing holds work nobody saved: the commands that would drop
// it ask first, and declining keeps the drawing and the autosave.
TEST_F(RecoveryTest, RecoveredDrawingCountsAsUnsavedUntilSaved) {
    gfxQueueTestAnswer("yes");  // recover
    startup_open(nullptr);
    ASSERT_EQ(dump_drawing(), autosaved);
    EXPECT_TRUE(drawing_has_unsaved_changes());
    struct Case {
        const char* command;
    };
    const Case cases[] = {{"new graphic :\n"}, {"open graphic file other :\n"}, {"close graphic discard :\n"}};
    write_file(path("other.vzd"), "");
    for (const Case& c : cases) {
        gfxQueueTestAnswer("no");  // keep the recovered work
        run(c.command);
        EXPECT_EQ(dump_drawing(), autosaved) << c.command;
        EXPECT_TRUE(std::filesystem::exists(autosave_path())) << c.command;
    }
    // Once saved under a name it is an ordinary drawing.
    run("saveas graphic file kept :\n");
    EXPECT_FALSE(drawing_has_unsaved_changes());
    EXPECT_FALSE(std::filesystem::exists(autosave_path()));
    run("new graphic :\n");
    EXPECT_EQ(entity_count(), 2);  // drawing and sheet
}

}  // namespace
