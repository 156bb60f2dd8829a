// The main window with the command spine: what the canvas callbacks queue,
// the main window's widgets and status fields, the title, and with the
// display layer the state of a new drawing and its grid markers.
#include <gtest/gtest.h>

#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QToolButton>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/runner.h"
#include "platform/lumwin/lumwin_qt.h"
#include "cmdproc/input.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "tests/support/headless_window.h"

#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

// The system font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Everything queued, as text (key codes as "<k n>", locations as "<loc ...>").
std::string drain() {
    std::string out;
    InputRecord r;
    while (queued_event_count() > 0 && read_input(&r, false)) {
        if (r.kind == 2)
            out += "<loc " + std::to_string(r.x) + "," + std::to_string(r.y) + " b" + std::to_string(r.button_class) +
                   ">";
        else if (r.key_code) out += "<k " + std::to_string(r.key_code) + ">";
        else out += r.character;
    }
    return out;
}

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        // The tests run headless whatever the environment says.
        headless_window_environment(home);
        ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, exit_request), 0);
        ui_install_hooks();
        // The reader must not wait for window events in these tests.
        cmd_hooks().wait_for_event = nullptr;
        ASSERT_NE(main_window_create(), nullptr);
        gfxQWidget(gfxToplevel())->resize(1280, 960);
        gfxMapToplevel(0);
        for (int i = 0; i < 3; ++i) gfxFlushInput();
    }
    void SetUp() override {
        input_reset();
        cmd_hooks().kmac_is_running = nullptr;
        gfxClearTestAnswers();
    }
};

TEST_F(MainWindow, WidgetsStatusFieldsAndTitle) {
    for (const char* name : {"main_area", "menu_bar", "canvas", "console", "prompt_msg", "status_bar", "side_menu",
                             "button_area", "toolbar_rows"})
        EXPECT_NE(gfxFindWidget(nullptr, name), nullptr) << name;
    EXPECT_EQ(gfxIsMapped(prompt_msg), 0);
    EXPECT_STREQ(gfxGetStatusString(status_bar), "Command ?");
    status_update();
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 0), "Lay 0");
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 1), "Dep 0");
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 2), "Grid 2 on");
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 6), "841x594 mm");
    EXPECT_STREQ(gfxGetTitle(), "QUARN 4.0 - Unnamed");
    std::strcpy(drawing_name, "/plant/a.vzd");
    status_update();
    EXPECT_STREQ(gfxGetTitle(), "QUARN 4.0 - /plant/a.vzd");
    drawing_name[0] = 0;
    std::string longname(400, 'x');
    set_window_title(longname.c_str());
    EXPECT_EQ(std::strlen(gfxGetTitle()), 256u);
}

TEST_F(MainWindow, ToolbarButtonsQueueTheirCommands) {
    // The data folder's toolbar.dat gives the button "line" the command
    // text "Draw Line @"; a missing icon would have left it out.
    ToolbarEntry* line = nullptr;
    int buttons = 0;
    for (ToolbarEntry* e = toolbar_list; e; e = e->next) {
        if (e->widget) ++buttons;
        if (e->icon && std::strcmp(e->icon, "line") == 0) line = e;
    }
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->widget, nullptr);
    EXPECT_GT(buttons, 10);
    auto* b = qobject_cast<QToolButton*>(gfxQWidget(static_cast<GfxWidget>(line->widget)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->toolTip().toStdString(), "Draw lines");
    b->click();
    EXPECT_EQ(drain(), "<k 2>Draw Line @");  // the open line is abandoned first
}

TEST_F(MainWindow, DroppedFileQueuesTheOpenCommand) {
    const char* one[] = {"/home/u/my plant.vzd"};
    canvas_drop(one, 1);
    EXPECT_EQ(drain(), "Open Graphic Name \"/home/u/my plant.vzd\" :");
    // Two files: a message box, nothing queued.
    const char* two[] = {"/a.vzd", "/b.vzd"};
    ::testing::internal::CaptureStderr();
    canvas_drop(two, 2);
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("quarn-test: message Drop one file at a time."), std::string::npos) << shown;
    EXPECT_EQ(queued_event_count(), 0);
    // Names that could end the quoted text are refused.
    for (const char* bad : {"/a\" : Exit Quarn :.vzd", "/a\\b.vzd", "/a\n.vzd"}) {
        const char* f[] = {bad};
        canvas_drop(f, 1);
        EXPECT_EQ(queued_event_count(), 0) << bad;
    }
}

TEST_F(MainWindow, KeysQueueCharactersAndCodes) {
    struct Case {
        int code;
        const char* queued;
    } cases[] = {
        {301, "<k 1>"},
        {302, "\n"},
        {'a', "a"},
        {':', ":"},
        {300, "<k 2>"},  // Escape cancels
        // A letter outside ASCII in UTF-8, as a dialog's field stores it.
        {0xE9, "\u00e9"},
        {0xD7, "\u00d7"},
        {GFX_KEY_CHARACTER + 0x20AC, "\u20ac"},
        {GFX_KEY_CHARACTER + 0x1F600, "\U0001F600"},
    };
    for (const Case& c : cases) {
        canvas_key(c.code);
        EXPECT_EQ(drain(), c.queued) << c.code;
    }
    // View keys queue nothing.
    for (int code : {256, 257, 258, 259, 260, 262, 263}) canvas_key(code);
    EXPECT_EQ(queued_event_count(), 0);
}

TEST_F(MainWindow, WindowEventsReachTheCallbacks) {
    // A key pressed anywhere in the main window, and a file dropped on the
    // canvas, arrive as queued input.
    QWidget* cv = gfxQWidget(canvas);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    QApplication::sendEvent(cv, &press);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    QApplication::sendEvent(gfxQWidget(status_bar), &back);
    EXPECT_EQ(drain(), "z<k 1>");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/srv/plant/unit 1.vzd")});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cv, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cv, &drop);
    EXPECT_EQ(drain(), "Open Graphic Name \"/srv/plant/unit 1.vzd\" :");
}

TEST_F(MainWindow, KeysWhileAMacroRunsOnlyStopIt) {
    static int stops;
    stops = 0;
    cmd_hooks().kmac_is_running = [] { return true; };
    ui_hooks().kmac_stop = [] { ++stops; };
    canvas_key(301);
    canvas_key('x');
    EXPECT_EQ(queued_event_count(), 0);
    EXPECT_EQ(stops, 0);
    canvas_key(300);
    EXPECT_EQ(stops, 1);
    ui_hooks().kmac_stop = nullptr;
}

TEST_F(MainWindow, HomeToolbarFileComesFirst) {
    std::string data_file = toolbar_file() ? toolbar_file() : "";
    EXPECT_NE(data_file.find(data_folder()), std::string::npos) << data_file;
    std::string home = std::string(std::getenv("HOME")) + "/toolbar.dat";
    FILE* f = std::fopen(home.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("open \"Open\" \"Open Graphic @\"\n", f);
    std::fclose(f);
    EXPECT_EQ(std::string(toolbar_file()), home);
    std::remove(home.c_str());
}

TEST_F(MainWindow, AboutBoxHidesOnOkAndIsMadeAgainAfterClose) {
    about_box();
    GfxWidget box = gfxFindWidget(nullptr, "about_box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(gfxIsMapped(box));
    auto* ok = gfxQWidget(box)->findChild<QPushButton*>("about_ok");
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_FALSE(gfxIsMapped(box));
    about_box();
    EXPECT_EQ(gfxFindWidget(nullptr, "about_box"), box);  // the same popup again
    gfxQWidget(box)->close();
    gfxFlushInput();
    EXPECT_EQ(gfxFindWidget(nullptr, "about_box"), nullptr);
}

// The about box opens centred over the main window, wherever that stands,
// and Escape pressed in it closes it.
TEST_F(MainWindow, AboutBoxOpensOverTheWindowAndEscapeClosesIt) {
    QWidget* top = gfxQWidget(gfxToplevel());
    for (QPoint at : {QPoint(0, 0), QPoint(150, 90)}) {
        top->move(at);
        gfxFlushInput();
        about_box();
        GfxWidget box = gfxFindWidget(nullptr, "about_box");
        ASSERT_NE(box, nullptr);
        QWidget* popup = gfxQWidget(box);
        ASSERT_TRUE(popup->isVisible());
        const QPoint off = popup->frameGeometry().center() - top->frameGeometry().center();
        EXPECT_TRUE(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2)
            << "at " << at.x() << "," << at.y() << ": off by " << off.x() << "," << off.y();
        QWidget* focus = popup->focusWidget() ? popup->focusWidget() : popup;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &escape);
        gfxFlushInput();
        EXPECT_EQ(gfxFindWidget(nullptr, "about_box"), nullptr) << "after Escape";
    }
}

TEST_F(MainWindow, ImagePathIsInTheDataFolder) {
    std::string p = image_path("redraw.ico");
    EXPECT_EQ(p, std::string(data_folder()) + "/images/redraw.ico");
}

TEST_F(MainWindow, CommandWithoutHandlerShowsItsMessageInThePromptLabel) {
    register_command_handler("exitkelda", [](ValueNode*, char) { abort_command(ABORT_EXIT); });
    queue_string("Draw Line :");
    command_loop();  // ends with the input
    EXPECT_STREQ(gfxGetLabelText(prompt_msg), "This command is not available.");
    std::string console = gfxREConsoleText(console_widget);
    EXPECT_NE(console.find("Command: "), std::string::npos) << console;
    // The exit command ends the loop with input still waiting.
    queue_string("Exit Quarn :Draw Line :");
    command_loop();
    EXPECT_GT(queued_event_count(), 0);
}

TEST_F(MainWindow, NewDrawingState) {
    ASSERT_TRUE(init_new_drawing());
    ASSERT_TRUE(have_display());
    ViewportData* sheet = dbViewport(drawing_context, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_DOUBLE_EQ(sheet->width, 841.0);
    EXPECT_DOUBLE_EQ(sheet->height, 594.0);
    EXPECT_EQ(sheet->units, 0);
    EXPECT_STREQ(sheet->name, "SHEET");
    int len = 0;
    unsigned char* g = dbGetSrecData(drawing_context, 2, RecordType::VIEWPORT_GRID, 0, 1, &len);
    ViewportGrid grid;
    ASSERT_TRUE(recordRead(g, static_cast<size_t>(len), &grid));
    EXPECT_EQ(grid.flags, 19);
    EXPECT_DOUBLE_EQ(grid.dx, 2.0);
    EXPECT_DOUBLE_EQ(grid.dy, 2.0);
    EXPECT_EQ(dbGetSrec(drawing_context, 2, RecordType::VIEWPORT_GRID, 0, 2), nullptr);  // one grid record
    ASSERT_NE(dbGetSrecData(drawing_context, 1, RecordType::DISPLAY_COLOUR_TABLE, 0, 1, &len), nullptr);
    EXPECT_EQ(DisplayColourTable::count(len), 260);
    EXPECT_EQ(drawing_context->layer_table[0], 0x8001);
    EXPECT_EQ(drawing_context->layer_table[255], 0x8000 + 256);
    EXPECT_EQ(active_layer, 0);
    EXPECT_EQ(active_depth, 0);
    EXPECT_EQ(active_viewport, 0);
    for (unsigned char v : depth_visible) ASSERT_EQ(v, 1);
    // A second new drawing keeps one colour table.
    ASSERT_TRUE(init_new_drawing());
    EXPECT_EQ(dbGetSrec(drawing_context, 1, RecordType::DISPLAY_COLOUR_TABLE, 0, 2), nullptr);
}

// An import that sizes the sheet to its picture shows the new size in the
// status bar at once.
TEST_F(MainWindow, ImportedSheetSizeReachesTheStatusBar) {
    ASSERT_TRUE(init_new_drawing());
    status_update();
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 6), "841x594 mm");
    size_import_sheet(640.0, 480.0);
    EXPECT_STREQ(gfxGetStatusValue(status_bar, 6), "640x480 mm");
    ASSERT_TRUE(init_new_drawing());
}

TEST_F(MainWindow, GridMarkersMatchTheVisibleGrid) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    zoom_drawing();
    gfxRedraw(d, 0);
    gfxFlushInput();
    double x0, y0, x1, y1;
    ASSERT_TRUE(gfxGetViewWindow(d, 0, 0, &x0, &y0, &x1, &y1));
    double ppu = gfxDistanceToScreen(d, 0, 0, 1.0);
    ASSERT_GT(ppu, 0.0);
    // The 2 mm grid of a new drawing is denser than 7 pixels at this zoom.
    ASSERT_LE(2.0 * ppu, 7.0);
    EXPECT_EQ(gfxXorCount(d, 0), 0);
    // A 50 mm grid is drawn: one marker per grid point in the shown window.
    ViewportGrid g{};
    g.flags = 19;
    g.dx = g.dy = 50.0;
    dbModifySrec(drawing_context, 2, RecordType::VIEWPORT_GRID, 0, 1, &g, sizeof g);
    gfxRedraw(d, 0);
    GridSpec spec{19, 50.0, 50.0, 0, 0, 0, 0};
    long expected = grid_points(
        spec, {x0, y0, x1, y1}, [ppu](double v) { return v * ppu; }, [](double, double) {});
    EXPECT_GT(expected, 100);
    EXPECT_EQ(gfxXorCount(d, 0), expected);
    // Not displayed (bit 1 off): no markers.
    g.flags = 0x11;
    dbModifySrec(drawing_context, 2, RecordType::VIEWPORT_GRID, 0, 1, &g, sizeof g);
    gfxRedraw(d, 0);
    EXPECT_EQ(gfxXorCount(d, 0), 0);
}

TEST_F(MainWindow, CanvasPaintsTheSceneAndTheWindowPicture) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    // A vessel outline in the middle of the sheet, in colour 1 (black).
    GfxElementData data;
    GfxPoint box[5] = {{380, 200}, {460, 200}, {460, 400}, {380, 400}, {380, 200}};
    data.add_polyline(box, 5);
    GfxElement el = gfxCreateElement(d, 2000, 0, data);
    ASSERT_GT(el, 0);
    gfxSetElementAttributes(d, el, 1, 0, 0, 128, 1, -1, 3, 8, 0);
    QWidget* top = gfxQWidget(gfxToplevel());
    top->resize(1280, 960);
    gfxFlushInput();
    zoom_drawing();
    redraw_all();
    for (int i = 0; i < 5; ++i) gfxFlushInput();
    QImage img = top->grab().toImage();
    ASSERT_FALSE(img.isNull());
    img.save(QString(QUARN_BINARY_DIR) + "/quarn_window.png");
    // The element's left edge crosses the canvas: find a dark pixel on the
    // canvas row through its middle.
    QWidget* cv = gfxQWidget(canvas);
    double sx = 0, sy = 0;
    ASSERT_TRUE(gfxModelToScreen(d, 0, 0, 380, 300, &sx, &sy));
    QImage pic = cv->grab().toImage();
    bool dark = false;
    for (int x = static_cast<int>(sx) - 3; x <= static_cast<int>(sx) + 3; ++x)
        dark = dark || qGray(pic.pixel(x, static_cast<int>(sy))) < 100;
    EXPECT_TRUE(dark) << sx << "," << sy;
    gfxDeleteElement(d, el);
}

TEST_F(MainWindow, EntityAttributesFollowTheLayerTable) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    struct Case {
        int type, layer, depth, colour, plain;
    } cases[] = {
        {EntityType::LINE, 5, -3, 42, 1},
        {EntityType::SYMBOL, 7, 127, 256, 0},
        {EntityType::ARC, 0, -128, 1, 1},
    };
    for (const Case& c : cases) {
        int e = dbNewEntity(drawing_context);
        ASSERT_GT(e, 0);
        dbSetType(drawing_context, e, c.type);
        dbSetLayer(drawing_context, e, c.layer);
        dbSetDepth(drawing_context, e, c.depth);
        GfxElementData data;
        GfxPoint pts[2] = {{0, 0}, {10, 10}};
        data.add_polyline(pts, 2);
        GfxElement el = gfxCreateElement(d, e, 0, data);
        dbEntityHeader(drawing_context, e)->element = el;
        drawing_context->layer_table[c.layer] = static_cast<uint16_t>(0x8000 | c.colour);
        set_entity_attributes(e);
        GfxElementAttributes a{};
        ASSERT_TRUE(gfxGetElementAttributes(d, el, &a));
        EXPECT_EQ(a.plain, c.plain) << c.type;
        EXPECT_EQ(a.layer, c.layer);
        EXPECT_EQ(a.depth_index, c.depth + 128);
        EXPECT_EQ(a.colour, c.colour);
        EXPECT_EQ(a.type, c.type);
    }
}

// Mouse events on the main canvas (display window 0).
void mouse(int reason, int button, int x, int y, int delta = 0) {
    GfxMouseEvent ev{reason, button, x, y, delta};
    drawing_window_mouse(canvas, &ev, nullptr);
}

TEST_F(MainWindow, PicksAndButtonTwoGestures) {
    ASSERT_TRUE(init_new_drawing());
    mouse(1, 1, 100, 120);
    mouse(2, 1, 100, 120);
    EXPECT_EQ(drain(), "<loc 100,120 b0>");
    // A button-2 click is a pick of class 1 at the press point.
    mouse(1, 2, 200, 200);
    mouse(2, 2, 210, 190);
    EXPECT_EQ(drain(), "<loc 200,200 b1>");
    // Strokes only act while an identification runs (down, right) or while
    // none runs (up, left: the last command again).
    static bool identifying;
    identification_running_hook = [] { return identifying; };
    struct Case {
        bool identifying;
        int dx, dy;
        const char* queued;
    } cases[] = {
        {true, 0, 80, "\n"}, {true, 80, 0, ":"}, {false, 0, 80, ""},
        {false, 80, 0, ""},  {true, 0, -80, ""}, {true, 50, 50, ""},
    };
    for (const Case& c : cases) {
        identifying = c.identifying;
        mouse(1, 2, 300, 300);
        mouse(2, 2, 300 + c.dx, 300 + c.dy);
        std::string got = drain();
        EXPECT_EQ(got, c.queued) << c.dx << "," << c.dy << " " << c.identifying;
    }
    identification_running_hook = nullptr;
}

TEST_F(MainWindow, DragModesZoomAndScrollTheView) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    zoom_drawing();
    double a[4], b[4];
    gfxCurrentWindow(d, 0, &a[0], &a[1], &a[2], &a[3]);
    set_drag_mode(1, 0);
    EXPECT_EQ(drag_mode(), 1);
    mouse(1, 1, 100, 100);
    EXPECT_EQ(queued_event_count(), 0);  // no pick while a drag mode is armed
    mouse(3, 1, 200, 180);
    mouse(2, 1, 300, 260);
    EXPECT_EQ(drag_mode(), 0);
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_LT(b[2] - b[0], (a[2] - a[0]) / 2);  // zoomed in
    // Scroll mode: the picture follows the pointer, so dragging to the right
    // brings in what lay to the left.
    set_drag_mode(2, 0);
    gfxCurrentWindow(d, 0, &a[0], &a[1], &a[2], &a[3]);
    mouse(1, 1, 100, 100);
    mouse(2, 1, 150, 100);
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_LT(b[0], a[0]);
    EXPECT_DOUBLE_EQ(a[2] - a[0], b[2] - b[0]);
    // Button 2 ends an armed drag mode.
    set_drag_mode(1, 0);
    mouse(1, 2, 10, 10);
    mouse(2, 2, 10, 10);
    EXPECT_EQ(drag_mode(), 0);
    drain();
    // The wheel zooms about the pointer.
    gfxCurrentWindow(d, 0, &a[0], &a[1], &a[2], &a[3]);
    mouse(7, 0, 400, 300, 120);
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_LT(b[2] - b[0], a[2] - a[0]);
    mouse(7, 0, 400, 300, -120);
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_NEAR(b[2] - b[0], a[2] - a[0], 1e-6);
}

TEST_F(MainWindow, CloseAsksOnlyWithUnsavedChanges) {
    ASSERT_TRUE(init_new_drawing());
    dbClearUndo(drawing_context);
    dbInitUndo(drawing_context, "Draw Line");
    int e = dbNewEntity(drawing_context);
    dbStackUndo(drawing_context, e, kUndoCreated);
    ASSERT_TRUE(drawing_has_unsaved_changes());
    gfxQueueTestAnswer("no");
    exit_request();  // No keeps the program running
    SUCCEED();
    EXPECT_EXIT(
        {
            gfxQueueTestAnswer("yes");
            exit_request();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindow, NamedViewsPopupZoomsToTheChosenView) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    zoom_drawing();
    struct Image {
        char name[24];
        double x0, y0, x1, y1;
    };
    static_assert(sizeof(Image) == 56);
    Image views[2] = {{"Pumps", 100, 100, 300, 250}, {"Vessels", 500, 300, 800, 550}};
    for (const Image& v : views) dbAddSrec(drawing_context, 1, RecordType::DRAWING_PARAMETERS, 5, 56, &v);
    named_views_popup();
    GfxWidget popup = gfxFindWidget(nullptr, "zimage");
    QWidget* pw = popup ? gfxQWidget(popup) : nullptr;
    if (!pw) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "zimage") pw = w;
    }
    ASSERT_NE(pw, nullptr);
    auto* button = pw->findChild<QPushButton*>("Vessels");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(pw->findChild<QPushButton*>("Pumps"), nullptr);
    button->click();
    double x0, y0, x1, y1;
    gfxCurrentWindow(d, 0, &x0, &y0, &x1, &y1);
    // The whole box is shown, centred.
    EXPECT_LE(x0, 500 + 1e-6);
    EXPECT_GE(x1, 800 - 1e-6);
    EXPECT_LE(y0, 300 + 1e-6);
    EXPECT_GE(y1, 550 - 1e-6);
    EXPECT_NEAR((x0 + x1) / 2, 650, 1.0);
    EXPECT_LT(x1 - x0, 841);
    EXPECT_TRUE(pw->isHidden());
}

TEST_F(MainWindow, SideMenuButtonsActOnTheViewAndShowTheirHelp) {
    ASSERT_TRUE(init_new_drawing());
    GfxDisplay d = drawing_display();
    zoom_drawing();
    QWidget* area = gfxQWidget(gfxFindWidget(nullptr, "button_area"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->findChildren<QToolButton*>().size(), 15);
    auto* in = area->findChild<QToolButton*>("zoom_in.ico");
    auto* prev = area->findChild<QToolButton*>("zoom_prev.ico");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(in->toolTip().toStdString(), "Zoom in");
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(in, &enter);
    EXPECT_STREQ(gfxGetStatusHelp(status_bar), "Zoom in");
    QApplication::sendEvent(in, &leave);
    EXPECT_STREQ(gfxGetStatusHelp(status_bar), "");
    double a[4], b[4];
    gfxCurrentWindow(d, 0, &a[0], &a[1], &a[2], &a[3]);
    in->click();
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_NEAR((b[2] - b[0]) * 1.5, a[2] - a[0], 1e-6);  // in by 50
    prev->click();
    gfxCurrentWindow(d, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_NEAR(b[2] - b[0], a[2] - a[0], 1e-6);
    // The zoom-window button arms the drag mode and says so in the label.
    area->findChild<QToolButton*>("zoom_win.ico")->click();
    EXPECT_EQ(drag_mode(), 1);
    EXPECT_STREQ(gfxGetLabelText(prompt_msg), "Drag a rectangle with button 1 to zoom; button 2 cancels.");
    set_drag_mode(0, 0);
}

TEST_F(MainWindow, PrintWithoutPrinterWritesPdf) {
    ASSERT_TRUE(init_new_drawing());
    QTemporaryDir dir;
    QString path = dir.filePath("Unnamed.pdf");
    gfxQueueTestAnswer(path.toUtf8().constData());
    ep_print(nullptr, ':');
    EXPECT_STREQ(gfxPlotLastFile(), path.toUtf8().constData());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // Page setup without a printer changes nothing and asks nothing.
    ep_pagesetup(nullptr, ':');
}

}  // namespace
