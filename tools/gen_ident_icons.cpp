// Build-time generator of the identification-bar icons: small pictograms
// drawn with QPainter into 22 x 22 pictures, written as .ico files into the
// images folder given as the first argument.
//
//   gen_ident_icons <images folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "tools/icon_paint.h"

namespace {

using namespace icon_paint;

// A dashed selection rectangle with shapes inside, across or outside.
void window_frame(QPainter& p) {
    // The pen is set directly, so the brush stays as the caller left it; the callers start with an
    // empty brush and get an unfilled rectangle. It spans 5 to 17 both ways and leaves the dashed
    // pen active, so a caller that wants a solid line must call pen() afterwards.
    QPen q(kBlue, 1.2, Qt::DashLine);
    p.setPen(q);
    p.drawRect(QRectF(5, 5, 12, 12));
}

// Maps the base name of an icon file to the function that paints it. Nothing is drawn here: main()
// hands the functions to write_icon() one by one. Coordinates are pixels of a 22 x 22 picture with
// y growing downwards, so the middle is (11, 11), and a shape must keep its pen width inside 0 to
// 22 or it is cut off.
std::map<std::string, Draw> icons() {
    std::map<std::string, Draw> m;
    m["finish"] = [](QPainter& p) {
        pen(p, kGreen, 2.6);
        p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(9, 17), QPointF(18, 5)}));
    };
    m["next"] = [](QPainter& p) { arrow(p, QPointF(3, 11), QPointF(19, 11), kBlue); };
    m["back"] = [](QPainter& p) { arrow(p, QPointF(19, 11), QPointF(3, 11), kBlue); };
    m["abort"] = [](QPainter& p) {
        pen(p, kRed, 2.6);
        p.drawLine(QPointF(5, 5), QPointF(17, 17));
        p.drawLine(QPointF(17, 5), QPointF(5, 17));
    };
    m["free"] = [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.drawLine(QPointF(11, 3), QPointF(11, 19));
        p.drawLine(QPointF(3, 11), QPointF(19, 11));
        // The dot comes last so that it covers the crossing. dot() also switches the pen off, so a
        // line drawn after it would need a new pen() call.
        dot(p, QPointF(11, 11), kRed);
    };
    m["end"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawLine(QPointF(3, 18), QPointF(17, 5));
        dot(p, QPointF(17, 5), kRed, 2.8);
    };
    m["org"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawEllipse(QPointF(11, 11), 7, 7);
        dot(p, QPointF(11, 11), kRed, 2.4);
    };
    m["mid"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawLine(QPointF(3, 17), QPointF(19, 5));
        dot(p, QPointF(11, 11), kRed, 2.6);
    };
    m["near"] = [](QPainter& p) {
        pen(p, kInk);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // 0 to 180 * 16 is the upper half. The circle has its centre at (11, 13) and radius 8; the
        // dot at (6, 8) is about 7.1 from that centre, hence close to the curve but not on it.
        p.drawArc(QRectF(3, 5, 16, 16), 0, 180 * 16);
        dot(p, QPointF(6, 8), kRed, 2.4);
    };
    m["int"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawLine(QPointF(3, 3), QPointF(19, 19));
        p.drawLine(QPointF(19, 3), QPointF(3, 19));
        dot(p, QPointF(11, 11), kRed, 2.6);
    };
    m["intof"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawLine(QPointF(3, 6), QPointF(19, 16));
        p.drawEllipse(QPointF(11, 11), 6, 6);
        // The line passes through the centre (11, 11) with slope 10/16 and leaves the circle of
        // radius 6 at about (16.1, 14.2), where the dot sits. Moving the line or the circle means
        // working this point out again.
        dot(p, QPointF(16.2, 14.2), kRed, 2.2);
    };
    m["chain"] = [](QPainter& p) {
        pen(p, kInk, 1.8);
        // The ellipses cover x 2 to 12 and 10 to 20, so they overlap by two pixels and read as
        // linked.
        p.drawEllipse(QRectF(2, 7, 10, 8));
        p.drawEllipse(QRectF(10, 7, 10, 8));
    };
    m["generate"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(8, 6), QPointF(14, 15), QPointF(19, 5)}));
        // The dots repeat the corner points of the polyline above, so the two lists must be
        // changed together.
        for (QPointF q : {QPointF(3, 17), QPointF(8, 6), QPointF(14, 15), QPointF(19, 5)}) dot(p, q, kRed, 1.8);
    };
    m["boundary"] = [](QPainter& p) {
        pen(p, kGreen, 2.0);
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(18, 3), QPointF(19, 18), QPointF(6, 19)}));
        dot(p, QPointF(11, 11), kRed);
    };
    m["x0y0"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawLine(QPointF(4, 18), QPointF(19, 18));
        p.drawLine(QPointF(4, 18), QPointF(4, 3));
        dot(p, QPointF(4, 18), kRed, 2.8);
    };
    m["close"] = [](QPainter& p) {
        pen(p, kInk);
        p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(8, 4), QPointF(18, 8)}));
        // pen() has no line style, so the dashed closing side gets its own pen. It runs from the
        // last point of the polyline back to its first.
        QPen q(kRed, 1.6, Qt::DashLine);
        p.setPen(q);
        p.drawLine(QPointF(18, 8), QPointF(4, 17));
    };
    m["lockon"] = [](QPainter& p) {
        pen(p, kInk, 1.6);
        p.drawArc(QRectF(6, 3, 10, 10), 0, 180 * 16);
        // pen() clears the brush, so the fill has to be set after it. The arc ends at y = 8, right
        // above the body's top edge at y = 9, which makes the shackle look shut.
        p.setBrush(kInk);
        p.drawRect(QRectF(4, 9, 14, 10));
    };
    m["lockoff"] = [](QPainter& p) {
        pen(p, kInk, 1.6);
        // Compared with the arc of "lockon" this one is moved 4 to the right and 2 up. Its ends
        // stop at y = 6, clear of the body, and the body stays an outline because no brush is set.
        p.drawArc(QRectF(10, 1, 10, 10), 0, 180 * 16);
        p.drawRect(QRectF(4, 9, 14, 10));
    };
    m["exclude"] = [](QPainter& p) {
        pen(p, kRed, 2.4);
        p.drawLine(QPointF(5, 11), QPointF(17, 11));
    };
    m["include"] = [](QPainter& p) {
        pen(p, kGreen, 2.4);
        p.drawLine(QPointF(5, 11), QPointF(17, 11));
        p.drawLine(QPointF(11, 5), QPointF(11, 17));
    };
    m["filter"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        // Set after pen(), which would otherwise reset the brush and leave an outline.
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF(
            {QPointF(3, 4), QPointF(19, 4), QPointF(13, 11), QPointF(13, 18), QPointF(9, 16), QPointF(9, 11)}));
    };
    m["window"] = [](QPainter& p) {
        window_frame(p);
        dot(p, QPointF(5, 5), kRed, 1.8);
        dot(p, QPointF(17, 17), kRed, 1.8);
    };
    m["pwin"] = [](QPainter& p) {
        QPen q(kBlue, 1.2, Qt::DashLine);
        p.setPen(q);
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(10, 3), QPointF(19, 9), QPointF(14, 19), QPointF(5, 17)}));
    };
    m["winin"] = [](QPainter& p) {
        window_frame(p);
        pen(p, kInk, 1.8);
        // The line runs from x = 8 to 14, within the frame's 5 to 17.
        p.drawLine(QPointF(8, 11), QPointF(14, 11));
    };
    m["winout"] = [](QPainter& p) {
        window_frame(p);
        pen(p, kInk, 1.8);
        // At y = 20 the line lies below the frame's lower edge at 17.
        p.drawLine(QPointF(1, 20), QPointF(7, 20));
    };
    m["wincross"] = [](QPainter& p) {
        window_frame(p);
        pen(p, kInk, 1.8);
        // The line starts in the middle of the frame and crosses its right edge at x = 17.
        p.drawLine(QPointF(11, 11), QPointF(21, 11));
    };
    m["prop"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawLine(QPointF(11, 5), QPointF(5, 17));
        p.drawLine(QPointF(11, 5), QPointF(17, 17));
        // The dots follow the lines so that they cover the line ends.
        dot(p, QPointF(11, 5), kRed);
        dot(p, QPointF(5, 17), kBlue);
        dot(p, QPointF(17, 17), kBlue);
    };
    m["root"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawLine(QPointF(11, 5), QPointF(5, 17));
        p.drawLine(QPointF(11, 5), QPointF(17, 17));
        dot(p, QPointF(11, 5), kRed, 3.0);
    };
    m["network"] = [](QPainter& p) {
        pen(p, kInk, 1.6);
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(11, 6), QPointF(11, 16), QPointF(19, 16)}));
        dot(p, QPointF(3, 6), kGreen);
        dot(p, QPointF(19, 16), kGreen);
    };
    m["viewport"] = [](QPainter& p) {
        pen(p, kInk, 1.4);
        p.drawRect(QRectF(2, 3, 18, 16));
        pen(p, kBlue, 1.4);
        p.drawRect(QRectF(6, 7, 9, 7));
    };
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_ident_icons <images folder>\n");
        return 2;
    }
    // Must come before the QGuiApplication, whose constructor picks the platform plug-in. With
    // "offscreen" the tool runs on a build machine without a display; a value already in the
    // environment is replaced.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder itself with any missing parents and also succeeds when it
    // already exists.
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "gen_ident_icons: cannot make %s\n", argv[1]);
        return 1;
    }
    // The map returned by icons() lives until the loop ends, so the references into it stay valid.
    // The key plus ".ico" is the file name: "next" becomes next.ico.
    for (const auto& [name, draw] : icons()) {
        const QString path = dir.filePath(QString::fromStdString(name) + ".ico");
        // The size must stay 22, because the drawing functions use fixed coordinates and nothing
        // scales them. The first failure ends the run with 1, and icons written before it remain
        // in the folder.
        if (!write_icon(path, 22, draw)) {
            std::fprintf(stderr, "gen_ident_icons: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
