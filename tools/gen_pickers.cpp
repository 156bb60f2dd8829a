// Build-time generator of the pictures of the value pickers and the
// modifier dialogs:
//   <images>/font0.bmp .. font15.bmp    the sixteen hard fonts (line types)
//   <images>/weight1.bmp .. weight8.bmp the eight pen weights
//   <images>/second.ico, select.ico     the row icons (sub-level, picker)
//   <texture>/*.bm                      the fill textures (BMP pictures)
//
//   gen_pickers <images folder> <texture folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>
#include <vector>

#include "tools/icon_paint.h"

namespace {

// These are separate from the colours of icon_paint; this kInk is (20, 20, 30), not (30, 40, 60).
// The names do not clash because icon_paint is not opened with a using directive here, so
// write_icon() is called by its qualified name.
const QColor kInk(20, 20, 30);
const QColor kBlue(40, 90, 200);

// Dash patterns of the hard fonts, in pixels (dash, gap, ...); empty: solid.
const std::vector<std::vector<qreal>> kFonts = {
    {},
    {8, 4},
    {2, 3},
    {10, 3, 2, 3},
    {14, 4},
    {4, 4},
    {10, 3, 2, 3, 2, 3},
    {1, 2},
    {16, 3, 4, 3},
    {6, 2},
    {20, 6},
    {3, 6},
    {12, 2, 2, 2, 2, 2},
    {8, 8},
    {24, 4, 4, 4},
    {2, 1},
};

// Draws one sample line, 60 pixels long and 2 thick, in the middle of a 64 x 16 picture. The index
// must be a valid position in kFonts, 0 to 15.
bool write_font(const QString& path, int index) {
    QImage img(64, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QPen pen(kInk, 2);
    // Qt's default square cap lengthens a dash by half the pen width at both ends. With this 2
    // pixel pen that would close a 2 pixel gap completely, and a pattern such as {1, 2} would look
    // solid.
    pen.setCapStyle(Qt::FlatCap);
    const auto& dashes = kFonts[static_cast<size_t>(index)];
    if (!dashes.empty()) {
        QVector<qreal> pattern;
        // The divisor is the pen width set above and must change with it: {8, 4} pixels becomes
        // {4, 2}.
        for (qreal d : dashes) pattern << d / 2.0;  // in pen widths
        pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.drawLine(QPointF(2, 8), QPointF(62, 8));
    // The painter has to let go of the image before the image is saved.
    p.end();
    return img.save(path, "BMP");
}

bool write_weight(const QString& path, int weight) {
    QImage img(64, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The bar is centred on y = 8: weight 4 starts at 8 - 2 = 6 and ends at 10.
    p.fillRect(QRectF(2, 8 - weight / 2.0, 60, weight), kInk);
    p.end();
    return img.save(path, "BMP");
}

// A texture: a 32 x 32 tile.
bool write_texture(const QString& path, const std::function<void(QPainter&)>& draw) {
    // The drawing function starts with a one pixel ink pen and no brush on white. A pattern has to
    // meet itself at the edges, 0 and 32, to repeat without a seam.
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(kInk, 1));
    draw(p);
    p.end();
    // The format is named because Qt could not derive it from the suffix .bm.
    return img.save(path, "BMP");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_pickers <images folder> <texture folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir images(QString::fromLocal8Bit(argv[1]));
    QDir texture(QString::fromLocal8Bit(argv[2]));
    if (!images.mkpath(".") || !texture.mkpath(".")) {
        std::fprintf(stderr, "gen_pickers: cannot make the output folders\n");
        return 1;
    }
    // A failed picture is counted and the run goes on, so one run tries them all and reports the
    // total at the end.
    int failed = 0;
    for (int i = 0; i < 16; ++i)
        if (!write_font(images.filePath(QString("font%1.bmp").arg(i)), i)) ++failed;
    for (int w = 1; w <= 8; ++w)
        if (!write_weight(images.filePath(QString("weight%1.bmp").arg(w)), w)) ++failed;

    // A small window with a second one behind it: opens the sub-level.
    if (!icon_paint::write_icon(images.filePath("second.ico"), 20, [](QPainter& p) {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6.5, 3.5, 11, 9));
            // Drawn second, so its white fill hides the overlapping corner of the window behind.
            // The half-pixel coordinates centre the outlines on pixels.
            p.drawRect(QRectF(2.5, 7.5, 11, 9));
            p.fillRect(QRectF(3, 8, 10, 2), kBlue);
        }))
        ++failed;
    // Three dots: opens the picker.
    if (!icon_paint::write_icon(images.filePath("select.ico"), 20, [](QPainter& p) {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(235, 235, 235));
            p.drawRoundedRect(QRectF(1.5, 5.5, 17, 9), 2, 2);
            p.setBrush(kInk);
            // The dots fall at x = 5.5, 10 and 14.5, symmetrical in the button that spans 1.5 to
            // 18.5.
            for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(5.5 + 4.5 * i, 10), 1.2, 1.2);
        }))
        ++failed;

    struct Texture {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    const Texture textures[] = {
        {"hatch45.bm",
         [](QPainter& p) {
             // Starting at -32 fills the upper left half, which lines from k = 0 on would miss: k
             // = -24 enters the tile at (0, 8). The step must divide 32 for the lines to continue
             // in the neighbouring tile.
             for (int k = -32; k < 32; k += 8) p.drawLine(k, 32, k + 32, 0);
         }},
        {"hatch135.bm",
         [](QPainter& p) {
             for (int k = -32; k < 32; k += 8) p.drawLine(k, 0, k + 32, 32);
         }},
        {"cross.bm",
         [](QPainter& p) {
             for (int k = 0; k < 32; k += 8) {
                 p.drawLine(k, 0, k, 32);
                 p.drawLine(0, k, 32, k);
             }
         }},
        {"brick.bm",
         [](QPainter& p) {
             for (int y = 0; y < 32; y += 8) {
                 p.drawLine(0, y, 32, y);
                 // Odd rows shift their joints by half a brick: the row at y = 0 has them at 0 and
                 // 16, the row at y = 8 at 8 and 24.
                 for (int x = (y / 8) % 2 ? 8 : 0; x < 32; x += 16) p.drawLine(x, y, x, y + 8);
             }
         }},
        {"dots.bm",
         [](QPainter& p) {
             p.setBrush(kInk);
             // Centres at 4, 12, 20 and 28 keep the dots off the edges, with the same distance of
             // 8 across the seam.
             for (int y = 4; y < 32; y += 8)
                 for (int x = 4; x < 32; x += 8) p.drawEllipse(QPointF(x, y), 1.2, 1.2);
         }},
        {"wave.bm",
         [](QPainter& p) {
             for (int y = 4; y < 32; y += 8) {
                 QPainterPath path(QPointF(0, y));
                 // The curve leaves (0, y) and arrives at (32, y) with the same slope, -4 over 8,
                 // so neighbouring tiles join without a kink. The two halves meet at x = 16 in the
                 // same way.
                 path.cubicTo(QPointF(8, y - 4), QPointF(8, y + 4), QPointF(16, y));
                 path.cubicTo(QPointF(24, y - 4), QPointF(24, y + 4), QPointF(32, y));
                 p.drawPath(path);
             }
         }},
        {"solid.bm", [](QPainter& p) { p.fillRect(0, 0, 32, 32, kInk); }},
    };
    for (const Texture& t : textures)
        if (!write_texture(texture.filePath(t.name), t.draw)) ++failed;

    if (failed) std::fprintf(stderr, "gen_pickers: %d pictures could not be written\n", failed);
    return failed ? 1 : 0;
}
