// What an imported display looks like: a sample display with tagged
// symbols, a trend fed by two of its three datasets, a bar, an alarm summary
// and page buttons, imported through the command loop with the shared
// symbols the data folder ships, and the canvas painted by the real painter.
// The picture is kept as bailey_screen.png in the build folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/bailey/bailey.h"
#include "cmdproc/context.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview_qt.h"
#include "platform/lumwin/lumwin.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTags =
    "20,FIC101|FIC101A,B20,Feed flow,1.5,10,2.5,99\n"
    "21,LIC102|LIC102A,B21,Tank level,0,100,5,95\n"
    "22,TIC103|TIC103A|X|TIC103:PV,B22,Outlet temperature,0,200,10,180\n";

constexpr const char* kModes = "start ed 50\nmode * * LIC102:PV 0 100\nend\n";

constexpr const char* kDisplay =
    "bm 0,0,0\n"
    "ch 200\ntc 7\nbc 1,0\ntx 0,300,7200,FEED SECTION\n"
    "is 1,1\nfc 14\nlc 15\npg 800,3600,1200,0,0,2400,-1200,0\n"
    "ed 50,39,21,2100,3600,200,3,14,0,2,2400\n"
    "es msdd_indicator,3,2900,4300,20\n"
    "et 0,1,0,0,0,0,5400,3600\n"
    "ei 107,86,5400,3200,5500,3300,x,2,0,100\nes msdd_indicator,2,5400,3200,20\n"
    "ei 107,86,5700,3200,5800,3300,x,7,0,100\nes msdd_indicator,7,5700,3200,22\n"
    "ei 107,86,6000,3200,6100,3300,x,5,0,100\n"
    "as 0,0,0,0,0,0,0,0,0,300,600\n"
    "es LEFTPB,15,8600,7000\nei 107,82,8600,7000,8900,7250,x,x,PREV\n";

class BaileyScreen : public CommandTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_bailey_screen";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
    void register_commands() override { bailey_register_commands(); }
    void SetUp() override {
        CommandTest::SetUp();
        gfxSetTestMode(1);
        dbUncacheSymbol();
    }
    void TearDown() override {
        // The import starts a drawing on a display of its own and releases
        // the fixture's; the fixture frees the one in use.
        display = drawing_display();
        dbUncacheSymbol();
        unsetenv("BAILEY_SYM_DIR");
        gfxSetTestMode(0);
        CommandTest::TearDown();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
};

TEST_F(BaileyScreen, TheCanvasShowsTheDisplayWithItsFedTrendPens) {
    const fs::path shipped = fs::path(QUARN_TEST_DATA_DIR) / "bailey";
    if (!fs::exists(shipped / "trend_et531.sym")) GTEST_SKIP() << "the shared symbols are made by the built program";
    setenv("BAILEY_SYM_DIR", shipped.c_str(), 1);
    write("tags.txt", kTags);
    write("modes.txt", kModes);
    write("plant.dt", kDisplay);
    run("Input Bailey File " + (dir / "plant.dt").string() + " Tags " + (dir / "tags.txt").string() + " Modes " +
        (dir / "modes.txt").string() + " :\n");
    EXPECT_EQ(db_problems(drawing_context), "");
    int entities = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) entities += e > 1024;
    ASSERT_GT(entities, 20) << console_text();

    const int w = 1000, h = 800;
    GfxDisplay shown = drawing_display();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(gfxZoomSheet(shown, 0, 0, 0, 10000, 7600), 1);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    lumview_paint(shown, 0, p, img.rect());
    p.end();
    img.save(QString(QUARN_BINARY_DIR) + "/bailey_screen.png");
    // The sheet maps 10000 x 7600 onto the canvas; a model point's pixel.
    const double unit = std::min(w / 10000.0, h / 7600.0);
    const double ox = (w - 10000 * unit) / 2, oy = (h - 7600 * unit) / 2;
    auto pixel = [&](double x, double y) { return QPoint(int(ox + x * unit), int(h - oy - y * unit)); };
    auto near = [&](double x, double y, QRgb colour) {
        const QPoint c = pixel(x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((img.pixel(c.x() + dx, c.y() + dy) & 0xFFFFFF) == colour) return true;
        return false;
    };
    // How many pixels of the colour the box (model units) holds.
    auto count = [&](double x0, double y0, double x1, double y1, QRgb colour) {
        const QPoint a = pixel(x0, y1), b = pixel(x1, y0);
        int n = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == colour) ++n;
        return n;
    };
    EXPECT_TRUE(near(1400, 4800, 0x7F7F7F)) << "the grey tank";
    EXPECT_TRUE(near(2200, 4000, 0x00FF00)) << "the green bar, half full";
    EXPECT_TRUE(near(2200, 5600, 0x7F7F7F)) << "the bar's grey box above it";
    EXPECT_TRUE(near(4800, 2700, 0x606060)) << "the alarm summary's heading band";
    EXPECT_TRUE(near(8750, 7125, 0xC0C0C0)) << "the silver arrow of the page button";
    // The trend's plot box: the pens of datasets 0 (red) and 1 (yellow)
    // show; the other pens of the symbol are gone.
    const double px0 = 5800, py0 = 3900, px1 = 9200, py1 = 5900;
    EXPECT_GT(count(px0, py0, px1, py1, 0xFF0000), 20) << "the pen of dataset 0";
    EXPECT_GT(count(px0, py0, px1, py1, 0xFFFF00), 20) << "the pen of dataset 1";
    for (QRgb unfed : {0x00FF00u, 0x0000FFu, 0x00FFFFu, 0xFF00FFu, 0xFF7F00u, 0x7FFF00u})
        EXPECT_EQ(count(px0, py0, px1, py1, unfed), 0) << std::hex << unfed;
    EXPECT_FALSE(near(7500, 1500, 0xFFFFFF)) << "the black background";
}

}  // namespace
