// Build-time generator of the toolbar and side-menu icons: simple
// pictograms drawn with QPainter into 24 x 24 pictures, written as .ico
// files into the images folder given as the first argument, plus the two
// pictures of the about box.
//
//   gen_icons <images folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "tools/icon_paint.h"

namespace {

using namespace icon_paint;

// Draws the lens as a circle of radius 6 round (10, 10), which leaves x and y from about 7 to 13
// free for a sign inside it. The handle starts at 14.5 because the rim meets the diagonal near 10
// + 6 * 0.71 = 14.2. The colour c paints nothing here: it is the pen left set for the caller, so a
// caller wanting another colour or width sets its pen afterwards.
void magnifier(QPainter& p, const QColor& c) {
    pen(p, kInk, 2.0);
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    pen(p, c, 1.2);
}

// The outline cuts the top right corner from (15, 2) to (19, 6), and the two lines after it close
// that cut into a folded corner. The white brush stays set on return.
void page(QPainter& p) {
    pen(p, kInk, 1.2);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(15, 2), QPointF(19, 6), QPointF(19, 22), QPointF(5, 22)}));
    p.drawLine(QPointF(15, 2), QPointF(15, 6));
    p.drawLine(QPointF(15, 6), QPointF(19, 6));
}

// Maps a file name without its ending to the function that paints it; main adds ".ico" and writes
// one file per entry. Assigning a name twice would keep the later drawing and drop the earlier.
// Coordinates are for a 24 x 24 picture with y growing downwards, and later shapes paint over
// earlier ones, so the order of calls inside a drawing matters.
std::map<std::string, Draw> pictograms() {
    std::map<std::string, Draw> m;
    // Side menu.
    m["redraw"] = [](QPainter& p) {
        pen(p, kBlue, 2.2);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and
        // counter-clockwise. This one runs from 30 to 310 degrees, which leaves a gap of 80
        // degrees on the right for the arrow.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 280 * 16);
        arrow(p, QPointF(18, 6), QPointF(19.5, 10.5), kBlue);
    };
    m["zoom_win"] = [](QPainter& p) {
        pen(p, kRed, 1.2);
        // The dashed pen serves the frame alone, since magnifier sets its own pen next.
        p.setPen(QPen(kRed, 1.2, Qt::DashLine));
        p.drawRect(QRectF(2, 2, 20, 20));
        magnifier(p, kRed);
    };
    m["zoom_draw"] = [](QPainter& p) {
        pen(p, kGreen, 1.4);
        p.drawRect(QRectF(3, 3, 18, 18));
        magnifier(p, kGreen);
    };
    m["zoom_ext"] = [](QPainter& p) {
        arrow(p, QPointF(12, 12), QPointF(3, 3), kBlue);
        arrow(p, QPointF(12, 12), QPointF(21, 21), kBlue);
        arrow(p, QPointF(12, 12), QPointF(21, 3), kBlue);
        arrow(p, QPointF(12, 12), QPointF(3, 21), kBlue);
    };
    m["zoom_in"] = [](QPainter& p) {
        magnifier(p, kInk);
        pen(p, kGreen, 2.0);
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
    };
    m["zoom_out"] = [](QPainter& p) {
        magnifier(p, kInk);
        pen(p, kRed, 2.0);
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
    };
    m["zoom_prev"] = [](QPainter& p) {
        magnifier(p, kInk);
        // Starts right of the lens, whose rim ends at x 16, and points back to the left; zoom_next
        // swaps the two end points.
        arrow(p, QPointF(22, 4), QPointF(15, 4), kBlue);
    };
    m["zoom_next"] = [](QPainter& p) {
        magnifier(p, kInk);
        arrow(p, QPointF(15, 4), QPointF(22, 4), kBlue);
    };
    // The arrow runs from the first point to the second, so the scroll icons differ just in their
    // end points; up goes from y 21 to y 3.
    m["scr_left"] = [](QPainter& p) { arrow(p, QPointF(21, 12), QPointF(3, 12), kBlue); };
    m["scr_right"] = [](QPainter& p) { arrow(p, QPointF(3, 12), QPointF(21, 12), kBlue); };
    m["scr_up"] = [](QPainter& p) { arrow(p, QPointF(12, 21), QPointF(12, 3), kBlue); };
    m["scr_down"] = [](QPainter& p) { arrow(p, QPointF(12, 3), QPointF(12, 21), kBlue); };
    m["scr_win"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.drawRect(QRectF(2, 2, 20, 20));
        arrow(p, QPointF(7, 17), QPointF(18, 6), kBlue);
    };
    m["image"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawRect(QRectF(2, 4, 20, 16));
        // Set after the frame is drawn, as a brush set earlier would fill the frame too.
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(10, 10), QPointF(14, 15), QPointF(17, 12), QPointF(20, 18)}));
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QPointF(17, 8), 2, 2);
    };
    m["find"] = [](QPainter& p) {
        magnifier(p, kInk);
        pen(p, kBlue, 1.2);
        p.drawRect(QRectF(7, 7, 6, 6));
    };
    // Toolbar.
    m["new"] = [](QPainter& p) { page(p); };
    m["open"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(
            QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8), QPointF(21, 20), QPointF(2, 20)}));
    };
    m["save"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 3, 18, 18));
        // The white label and shutter must come after the blue body, which would otherwise cover
        // them.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.drawRect(QRectF(6, 14, 12, 7));
    };
    m["print"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 2, 10, 8));
        p.setBrush(QColor(170, 170, 180));
        // The grey body hides the lower end of the upper sheet (y 9 to 10), and the lower sheet is
        // then painted over the body, so paper seems to go in behind and come out in front.
        p.drawRect(QRectF(3, 9, 18, 9));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 10, 7));
    };
    m["undo"] = [](QPainter& p) {
        pen(p, kBlue, 2.2);
        // Starts at the bottom and turns 200 degrees counter-clockwise: 270 + 200 = 470, that is
        // 110 degrees, just past the top, where the arrow carries on to the left.
        p.drawArc(QRectF(6, 6, 14, 12), 270 * 16, 200 * 16);
        arrow(p, QPointF(12, 6), QPointF(5, 6), kBlue);
    };
    // Regenerate: a drawing sheet with its geometry, and two arrows turning
    // round each other (not the one curved arrow of undo and redo).
    m["regen"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 15, 15));
        pen(p, kInk, 1.5);
        p.drawLine(QPointF(4, 13), QPointF(13, 4));
        p.drawEllipse(QPointF(7, 7), 2.5, 2.5);
        // Without an outline, the white disc of radius 8 wipes the sheet's corner clear, so the
        // two green arrows do not run into its lines.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 8, 8);
        pen(p, kGreen, 2.0);
        // Both arcs lie on the circle of radius 5.5 round (16, 16), from 30 to 170 and from 210 to
        // 350 degrees, with gaps of 40 degrees between them.
        p.drawArc(QRectF(10.5, 10.5, 11, 11), 30 * 16, 140 * 16);
        p.drawArc(QRectF(10.5, 10.5, 11, 11), 210 * 16, 140 * 16);
        // The heads sit on the arc ends and follow the tangent there. At 170 degrees x is 16 - 5.5
        // * 0.985 = 10.58 and y is 16 - 5.5 * 0.174 = 15.04; the heading in radians, with y
        // downwards, is 1.75. The other end, at 350 degrees, is the opposite point. Changing the
        // arcs means working these numbers out again.
        arrow_head(p, QPointF(10.58, 15.04), 1.75, kGreen, 4.5);
        arrow_head(p, QPointF(21.42, 16.96), -1.40, kGreen, 4.5);
    };
    m["line"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        // The thicker red pen turns single points into visible end marks, drawn last so that they
        // lie on the line.
        pen(p, kRed, 3.0);
        p.drawPoint(QPointF(4, 20));
        p.drawPoint(QPointF(20, 4));
    };
    m["string"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        p.drawPolyline(QPolygonF({QPointF(3, 19), QPointF(9, 7), QPointF(15, 17), QPointF(21, 5)}));
    };
    m["circle"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        p.drawEllipse(QPointF(12, 12), 8, 8);
        pen(p, kRed, 3.0);
        p.drawPoint(QPointF(12, 12));
    };
    m["arc"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        // From 0 to 180 degrees is the upper half of the circle, so the lower half of the
        // rectangle stays empty.
        p.drawArc(QRectF(4, 6, 16, 16), 0, 180 * 16);
    };
    m["box"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        p.drawRect(QRectF(4, 6, 16, 12));
    };
    m["text"] = [](QPainter& p) {
        pen(p, kInk, 2.4);
        p.drawLine(QPointF(5, 5), QPointF(19, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 20));
    };
    m["symbol"] = [](QPainter& p) {
        pen(p, kInk, 1.6);
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawPolygon(QPolygonF({QPointF(6, 7), QPointF(18, 12), QPointF(6, 17)}));
    };
    m["netline"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(12, 18), QPointF(12, 6), QPointF(18, 6)}));
        // Begins at x 16, inside the last stretch of the polyline that ends at 18, so no gap shows
        // between line and arrow.
        arrow(p, QPointF(16, 6), QPointF(22, 6), kInk);
    };
    m["move"] = [](QPainter& p) {
        arrow(p, QPointF(12, 12), QPointF(12, 2), kInk);
        arrow(p, QPointF(12, 12), QPointF(12, 22), kInk);
        arrow(p, QPointF(12, 12), QPointF(2, 12), kInk);
        arrow(p, QPointF(12, 12), QPointF(22, 12), kInk);
    };
    m["copy"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawRect(QRectF(3, 3, 12, 12));
        // The second sheet needs a fill to hide the part of the first beneath it, from 9 to 15
        // both ways.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 9, 12, 12));
    };
    m["rotate"] = [](QPainter& p) {
        pen(p, kInk, 2.0);
        // Runs from the top over the left and the bottom to three o'clock, leaving the upper right
        // quarter open; the arrow at the top points into it.
        p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
        arrow(p, QPointF(8, 4.5), QPointF(12, 4), kInk);
    };
    m["mirror"] = [](QPainter& p) {
        pen(p, kInk, 1.0);
        p.setPen(QPen(kInk, 1.0, Qt::DashLine));
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        pen(p, kBlue, 1.4);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(10, 18), QPointF(3, 18)}));
        // Drops the fill so that the mirrored triangle is an outline. Its x values are 24 minus
        // those of the filled one (10 to 14, 3 to 21), which keeps both even about the axis at x
        // 12.
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(14, 6), QPointF(14, 18), QPointF(21, 18)}));
    };
    m["delete"] = [](QPainter& p) {
        pen(p, kRed, 3.0);
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
    };
    m["layer"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        const QColor cs[3] = {kBlue, kGreen, kRed};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(cs[i]);
            // Gives 15, 10 and 5, so the sheets are stacked from the bottom up. Each reaches 4
            // above and below its y, so neighbours overlap by 3 and the later one covers the
            // earlier.
            double y = 15 - i * 5;
            p.drawPolygon(QPolygonF({QPointF(12, y - 4), QPointF(21, y), QPointF(12, y + 4), QPointF(3, y)}));
        }
    };
    m["grid"] = [](QPainter& p) {
        pen(p, kInk, 2.4);
        // Places the dots at 4.5, 9.5, 14.5 and 19.5 both ways, which leaves equal margins in a
        // width of 24.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) p.drawPoint(QPointF(4.5 + i * 5, 4.5 + j * 5));
    };
    return m;
}

// Paints one 96 x 96 picture, chosen by kind: 0 gives the first, any other value the second.
// Returns false when the file cannot be saved.
bool write_picture(const QString& path, int kind) {
    QImage img(96, 96, QImage::Format_ARGB32);
    // A new QImage of a given size holds undefined pixels, so it must be filled before painting.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    pen(p, kInk, 3.0);
    if (kind == 0) {
        // A vessel with a pipe and a pump: the product's picture.
        p.drawRoundedRect(QRectF(14, 12, 30, 64), 12, 12);
        // The pipe joins the vessel's right side (14 + 30 = 44) to the pump's left edge (72 - 10 =
        // 62); moving either means moving these ends.
        p.drawLine(QPointF(44, 60), QPointF(62, 60));
        p.drawEllipse(QPointF(72, 60), 10, 10);
        p.drawLine(QPointF(72, 50), QPointF(82, 60));
        arrow(p, QPointF(82, 70), QPointF(90, 86), kBlue);
    } else {
        // A trend curve: the simulator's picture.
        p.drawRect(QRectF(8, 8, 80, 80));
        pen(p, kGreen, 3.0);
        // Hides the parameter of the same name inside this block; the save below uses the file
        // path again.
        QPainterPath path(QPointF(12, 70));
        path.cubicTo(QPointF(30, 10), QPointF(50, 90), QPointF(84, 24));
        p.drawPath(path);
    }
    // Painting must end before the image is saved, while the painter is still in scope.
    p.end();
    return img.save(path, "PNG");
}

}  // namespace

// Returns 2 when the folder argument is missing, 1 when the folder or a picture could not be made,
// and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_icons <images folder>\n");
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when constructed;
    // "offscreen" lets the generator run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Makes the folder with any missing parents, and succeeds too when it already exists.
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "gen_icons: cannot make %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    // A failed picture is counted and the loop goes on, so one run tries them all and reports the
    // total.
    for (const auto& [name, draw] : pictograms()) {
        if (!write_icon(dir.filePath(QString::fromStdString(name) + ".ico"), 24, draw)) ++failed;
    }
    if (!write_picture(dir.filePath("about1.png"), 0)) ++failed;
    if (!write_picture(dir.filePath("about2.png"), 1)) ++failed;
    if (failed) std::fprintf(stderr, "gen_icons: %d pictures could not be written\n", failed);
    return failed ? 1 : 0;
}
