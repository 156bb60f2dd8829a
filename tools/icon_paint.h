// Drawing helpers shared by the build-time picture generators: the palette
// of the pictograms, pens, arrows and dots, and writing a square icon.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include <cmath>
#include <functional>

namespace icon_paint {

using Draw = std::function<void(QPainter&)>;

inline const QColor kInk(30, 40, 60);
inline const QColor kBlue(40, 90, 200);
inline const QColor kRed(200, 40, 40);
inline const QColor kGreen(30, 140, 60);

inline void pen(QPainter& p, const QColor& c, double w = 1.6) {
    QPen q(c, w);
    q.setCapStyle(Qt::RoundCap);
    q.setJoinStyle(Qt::RoundJoin);
    p.setPen(q);
    p.setBrush(Qt::NoBrush);
}

inline void dot(QPainter& p, QPointF at, const QColor& c, double r = 2.2) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at, r, r);
    p.setBrush(Qt::NoBrush);
}

// A filled head pointing at `to` in direction `a` (radians, y down).
inline void arrow_head(QPainter& p, QPointF to, double a, const QColor& c, double size = 5) {
    const QPointF l = to - QPointF(std::cos(a - 0.5) * size, std::sin(a - 0.5) * size);
    const QPointF r = to - QPointF(std::cos(a + 0.5) * size, std::sin(a + 0.5) * size);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to, l, r}));
    p.setBrush(Qt::NoBrush);
}

inline void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    pen(p, c, 2.0);
    p.drawLine(from, to);
    arrow_head(p, to, std::atan2(to.y() - from.y(), to.x() - from.x()), c);
}

// A transparent square icon of `size` pixels, as .ico (or PNG data where
// the image plug-in for .ico is missing).
inline bool write_icon(const QString& path, int size, const Draw& draw) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return img.save(path, "ICO") || img.save(path, "PNG");
}

}  // namespace icon_paint
