// What the canvas repaints while the program works: progress reports show in
// the status bar only, a few times a second, and the canvas is painted once
// when the work ends; after each command only what it changed is painted,
// and the back buffer then holds the same picture as a full render.
//
// With QUARN_SHOT_DIR set, the canvas of each step is saved there as a PNG;
// with QUARN_SHOT_REF set too, each is compared with the picture of the same
// name in that folder (pictures of another build), pixel for pixel.
// QUARN_SHOT_DRAWING names a drawing file the steps start from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>

#include <QDir>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <string>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "edit/edit.h"
#include "filecmd/filecmd.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "network/network.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumview/lumview_qt.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "tests/support/headless_window.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class Repaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        headless_window_environment(home);
        ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, exit_request), 0);
        ui_install_hooks();
        ui_register_commands();
        draw_register_commands();
        edit_register_commands();
        objects_register_commands();
        network_register_commands();
        regen_install();
        filecmd_register();
        cmd_hooks().wait_for_event = nullptr;
        ASSERT_NE(main_window_create(), nullptr);
        gfxQWidget(gfxToplevel())->resize(1000, 800);
        gfxMapToplevel(0);
        // Pictures of two builds compare only at one canvas size.
        // The canvas leaves the window's layout so that no other widget
        // changes its size.
        if (std::getenv("QUARN_SHOT_DIR")) {
            QWidget* cv = gfxQWidget(canvas);
            cv->setParent(nullptr);
            cv->resize(960, 480);
            cv->show();
        }
        for (int i = 0; i < 3; ++i) gfxFlushInput();
    }
    GfxDisplay display() { return drawing_display(); }
    void settle() {
        for (int i = 0; i < 5; ++i) gfxFlushInput();
    }
    void type(const std::string& line) {
        queue_string(line.c_str());
        command_loop();
        settle();
    }
    // Differing pixels between the back buffer as the commands left it and
    // a full render of the same view.
    long buffer_differs_from_full_render(const std::string& step) {
        GfxDisplay d = display();
        QImage back = lumview_back_buffer(d, 0);
        QImage full(back.size(), back.format());
        {
            QPainter p(&full);
            lumview_render(d, 0, p, full.width(), full.height());
        }
        long differ = pixels_differing(back, full);
        if (differ > 0) {
            int x0 = back.width(), y0 = back.height(), x1 = -1, y1 = -1;
            for (int y = 0; y < back.height(); ++y)
                for (int x = 0; x < back.width(); ++x)
                    if ((back.pixel(x, y) & 0xFFFFFF) != (full.pixel(x, y) & 0xFFFFFF)) {
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                    }
            ADD_FAILURE() << step << ": " << differ << " pixels differ within (" << x0 << "," << y0 << ")-(" << x1
                          << "," << y1 << ")";
            back.save(QString::fromStdString("repaint-" + step + "-incremental.png"));
            full.save(QString::fromStdString("repaint-" + step + "-full.png"));
        }
        return differ;
    }
    static long pixels_differing(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return -1;
        long n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++n;
        return n;
    }
    // Saves (and compares) the canvas as shown when screenshots are asked for.
    void screenshot(const std::string& step) {
        const char* dir = std::getenv("QUARN_SHOT_DIR");
        if (!dir) return;
        QImage shot = gfxQWidget(canvas)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QString name = QString::fromStdString(step) + ".png";
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
        if (const char* ref = std::getenv("QUARN_SHOT_REF")) {
            QImage want(QDir(ref).filePath(name));
            ASSERT_FALSE(want.isNull()) << "no reference picture " << name.toStdString();
            EXPECT_EQ(pixels_differing(shot, want.convertToFormat(QImage::Format_RGB32)), 0) << step;
        }
    }
};

TEST_F(Repaint, ProgressShowsInTheStatusBarOnlyAndTheCanvasPaintsOnceAtTheEnd) {
    ASSERT_TRUE(init_new_drawing());
    settle();
    GfxDisplay d = display();
    auto* bar = gfxQWidget(status_bar)->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const long before = lumview_full_rebuilds(d, 0);

    status_progress(-1, "Regenerating graphics:");
    EXPECT_TRUE(bar->isVisible());
    int shown_changes = 0, last = bar->value();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) {
        // Work that changes the whole picture, as a regeneration does.
        if (i % 1000 == 0) redraw_all();
        progress_callback(i / 200);
        if (bar->value() != last) {
            last = bar->value();
            ++shown_changes;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At most a few positions a second reach the screen.
    EXPECT_LE(shown_changes, 1 + static_cast<int>(seconds * 5));
    EXPECT_EQ(lumview_full_rebuilds(d, 0), before) << "the canvas was painted during the progress";
    status_progress(-2, nullptr);
    EXPECT_FALSE(bar->isVisible());
    settle();
    EXPECT_EQ(lumview_full_rebuilds(d, 0), before + 1);
}

// A drawing of mixed entities over the sheet; the commands below work on it.
void make_mixed_drawing() {
    TextParameters t{};
    t.height = 3.0f;
    t.alignment = 9;
    t.flags = 0x40;
    t.line_spacing = 1.5f;
    for (int i = 0; i < 600; ++i) {
        double x = 20 + (i % 30) * 27.0, y = 20 + (i / 30) * 27.0;
        Point2 pts[4] = {{x, y}, {x + 8, y + 5}, {x + 16, y - 2}, {x + 20, y + 6}};
        Point2 outer[4] = {{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}};
        PointLoop loop = {outer, 3};
        int layer = i % 16;
        switch (i % 6) {
        case 0: new_line_entity(pts, -1, nullptr, layer, 0, 0, 1, 0, 1); break;
        case 1: new_line_entity(pts, 3, nullptr, layer, 0, 2, 2, 0, 1); break;
        case 2: new_arc_entity(7, x + 8, y + 8, 0, 4.5, 0, nullptr, layer, 0, 0, 1, 0, 1); break;
        case 3: new_text_entity("P-101", x, y, 0, &t, nullptr, layer, 0, 0, 1, 0, 1); break;
        case 4: new_polygon_entity(&loop, 1, nullptr, layer, 0, 0, 1); break;
        default: new_point_entity(EntityType::CPOINT, pts[0], 0, layer, 0, 0, 1); break;
        }
    }
}

TEST_F(Repaint, AfterEachCommandTheBackBufferEqualsAFullRender) {
    set_interactive(0);
    if (const char* file = std::getenv("QUARN_SHOT_DRAWING")) {
        ASSERT_EQ(load_drawing_file(file), 0);
    } else {
        ASSERT_TRUE(init_new_drawing());
        make_mixed_drawing();
        zoom_drawing();
    }
    settle();
    screenshot("00-opened");
    EXPECT_EQ(buffer_differs_from_full_render("opened"), 0);
    const long rebuilds = lumview_full_rebuilds(display(), 0);

    struct Step {
        const char* name;
        const char* line;  // typed, or null: highlight the last entity
    };
    const Step steps[] = {
        {"01-draw", "Draw Line : X 100 Y 100 X 300 Y 200 \n"},
        {"02-draw-across", "Draw Line Layer 3 : X 150 Y 60 X 150 Y 330 X 400 Y 330 :\n"},
        {"03-move", "Move Entity : X 200 Y 150 : X 0 Y 0 X 40 Y 25 \n"},
        {"04-highlight", nullptr},
        {"05-delete", "Delete Entity : X 150 Y 200 \n"},
        {"06-undo", "Undo Last Yes :\n"},
        {"07-draw-after-highlight", "Draw Line : X 500 Y 400 X 700 Y 500 \n"},
        {"08-undo", "Undo Last Yes :\n"},
    };
    for (const Step& s : steps) {
        if (s.line) {
            type(s.line);
        } else {
            int last = 0;
            for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) last = e;
            add_highlight(last);
            settle();
        }
        screenshot(s.name);
        EXPECT_EQ(buffer_differs_from_full_render(s.name), 0) << s.name;
    }
    // None of the commands above changes the view, the masks or most of the
    // scene: no full render.
    EXPECT_EQ(lumview_full_rebuilds(display(), 0), rebuilds);
    // Regenerating the drawing renders it once.
    type("Regenerate Drawing :\n");
    screenshot("09-regenerate");
    EXPECT_EQ(buffer_differs_from_full_render("regenerate"), 0);
    EXPECT_EQ(lumview_full_rebuilds(display(), 0), rebuilds + 1);
    set_interactive(1);
}

// Input typed ahead: the change of a command that more input follows is not
// painted on its own; the canvas is painted once, when the input runs dry,
// with the final picture.
TEST_F(Repaint, InputTypedAheadIsPaintedOnceWhenItRunsDry) {
    set_interactive(0);
    ASSERT_TRUE(init_new_drawing());
    make_mixed_drawing();
    zoom_drawing();
    settle();
    GfxDisplay d = display();
    const long rebuilds = lumview_full_rebuilds(d, 0), patches = lumview_patches(d, 0);
    type("Draw Line : X 100 Y 100 X 300 Y 200 \n");
    EXPECT_EQ(lumview_patches(d, 0), patches + 1) << "a command on its own is painted";
    type("Draw Line : X 120 Y 100 X 320 Y 200 \nDraw Line : X 140 Y 100 X 340 Y 200 \nRegenerate Drawing :\n");
    EXPECT_EQ(lumview_patches(d, 0), patches + 1) << "the lines were painted before the regeneration";
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds + 1);
    EXPECT_EQ(buffer_differs_from_full_render("typed-ahead"), 0);
    set_interactive(1);
}

// Symbols and components of the shipped library: a label given at placement
// replaces the holder on screen at once, and moving one part of a symbol
// leaves nothing of its old place behind.
TEST_F(Repaint, SymbolsAndTheirPartsPaintAsTheyAre) {
    setenv("KD_SYMDIR", QUARN_TEST_DATA_DIR "/symbols", 1);
    set_interactive(0);
    ASSERT_TRUE(init_new_drawing());
    make_mixed_drawing();
    zoom_drawing();
    settle();
    const struct {
        const char* name;
        const char* line;
        bool as_regenerated;  // the canvas is what a regeneration shows
    } steps[] = {
        {"symbol-labelled", "Draw Symbol Name pump Label P-2 Mode 0 : X 400 Y 300 \n", true},
        {"symbol-unlabelled", "Draw Symbol Name vessel Mode 0 : X 500 Y 300 \n", true},
        // The new netline's end terminals stay marked until the next command.
        {"netline", "Draw Netline Square 0 : X 300 Y 420 X 600 Y 420 \n", false},
        {"component-labelled", "Draw Component Name valve Label V-1 Mode 0 : X 450 Y 420 X 450 Y 420 \n", true},
        {"move-part", "Move Entity : X 400 Y 310 : X 0 Y 0 X 30 Y 40 \n", true},
        {"undo-move", "Undo Last Yes :\n", true},
    };
    for (const auto& s : steps) {
        type(s.line);
        screenshot(s.name);
        EXPECT_EQ(buffer_differs_from_full_render(s.name), 0) << s.name;
        // The scene holds the drawing as it is: regenerating it from the
        // database changes no pixel.
        const QImage shown = lumview_back_buffer(display(), 0);
        type("Regenerate Drawing :\n");
        if (!s.as_regenerated) continue;
        const QImage regenerated = lumview_back_buffer(display(), 0);
        if (pixels_differing(shown, regenerated) != 0) {
            ADD_FAILURE() << s.name << ": the canvas differs from a regeneration";
            shown.save(QString("repaint-%1-shown.png").arg(s.name));
            regenerated.save(QString("repaint-%1-regenerated.png").arg(s.name));
        }
    }
    set_interactive(1);
}

}  // namespace
