// What a dimension looks like on the canvas: painted by the real painter,
// its text stands centred between its extension lines. The picture is kept
// as dimension_screen.png in the build folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/lumview/lumview_qt.h"
#include "tests/dimensions/dim_fixture.h"

namespace {

class DimensionScreen : public DimensionTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_dim_screen";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        DimensionTest::SetUp();
        gfxSetDisplayColour(display, 0, 0x00000000);
        gfxSetDisplayColour(display, 1, 0x00FFFFFF);
    }
    static inline QGuiApplication* app = nullptr;
};

TEST_F(DimensionScreen, TheTextStandsCentredBetweenTheExtensionLines) {
    run("Draw LinearDim Horizontal Layer 0 Precision 2 Text Height 30 : X 200 Y 300 X 800 Y 300 X 420 Y 500 \n");
    ASSERT_EQ(of_type(EntityType::DIMENSION).size(), 1u) << console_text();
    QImage img(1000, 800, QImage::Format_RGB32);
    {
        QPainter p(&img);
        lumview_paint(display, 0, p, img.rect());
    }
    img.save(QString(QUARN_BINARY_DIR) + "/dimension_screen.png");
    auto lit = [&](int x, int sheet_y) { return QColor(img.pixel(x, 800 - sheet_y - 1)) != QColor(0, 0, 0); };
    // The extension lines: lit columns at x = 200 and 800 below the line.
    int left = -1, right = -1;
    for (int x = 0; x < 1000; ++x)
        if (lit(x, 350)) (left < 0 ? left : right) = x;
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left, 200, 1);
    EXPECT_NEAR(right, 800, 1);
    // The text, in the rows above the line's end of the extension lines.
    int x0 = 1000, x1 = -1;
    for (int y = 506; y <= 512; ++y)
        for (int x = 0; x < 1000; ++x)
            if (lit(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x);
    ASSERT_GT(x1, x0);
    EXPECT_NEAR((x0 + x1) / 2.0, (left + right) / 2.0, 2.0);
    EXPECT_GT(x1 - x0, 100);  // six characters of height 30
}

}  // namespace
