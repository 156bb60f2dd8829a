// The Qt painter: back buffer per window, element drawing, overlays.
#include "platform/lumview/lumview_qt.h"

#include <QImageReader>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "platform/lumview/lumview_internal.h"

using namespace lumview;

namespace {

// What the Qt side keeps for one window between paints. Window holds it only as an untyped
// pointer. The buffer is the static picture without overlays; the two counters tell whole repaints
// from repainted rectangles.
struct PainterState {
    QImage buffer;
    long rebuilds = 0;
    long patches = 0;
    // Serial of the display's background when the picture below was loaded; render_scene loads it
    // again once the two differ.
    uint64_t background_serial = 0;
    QImage background;
};

// The cast matters: deleting through void* would not run the destructors of the two images.
// state_of hands this function to the window beside the pointer it frees.
void free_state(void* p) { delete static_cast<PainterState*>(p); }

// A header may claim any size: a picture that could not be held within the
// reader's allocation limit (as 32-bit pixels) would never be shown.
int can_read_picture(const char* path) {
    // Returns 3 for a file no reader accepts, 4 for one too large and 0 otherwise, including a
    // picture whose header gives no size. The first factor is widened so the product cannot
    // overflow an int: with a limit of 256 MB, 10000 x 10000 pixels need 400,000,000 bytes against
    // 268,435,456 and give 4.
    QImageReader reader(QString::fromLocal8Bit(path));
    if (!reader.canRead()) return 3;
    const QSize size = reader.size();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return size.isValid() && limit > 0 && bytes > limit ? 4 : 0;
}
// The comma expression stores the function pointer while static objects are initialised; the
// constant exists only to make that happen, so removing it as unused would unhook the probe.
const bool probe_installed = (lumview::image_probe = &can_read_picture, true);

// Makes the state on first use and sets the pointer and its freeing function together, so whoever
// destroys the window needs no knowledge of PainterState.
PainterState* state_of(Window& w) {
    if (!w.painter_state) {
        w.painter_state = new PainterState;
        w.painter_free = free_state;
    }
    return static_cast<PainterState*>(w.painter_state);
}

// The index is tested before the window is read. The public functions that take a window number
// call this first.
bool valid_window(GfxDisplay d, int w) { return d && w >= 0 && w < GFX_MAX_WINDOWS && d->windows[w].exists; }

QColor colour_of(const GfxDisplayRec* d, int slot) {
    if (slot < 0 || slot >= GFX_COLOUR_COUNT) slot = 1;
    return lumview_qcolor(d->colours[slot]);
}

// Screen mapping of one view in one window: sx = a * x + bx, sy = -a * y + by.
struct Mapping {
    double a, bx, by;
    QPointF operator()(const GfxPoint& p) const { return QPointF(a * p.x + bx, -a * p.y + by); }
};

// A model point lies on the sheet at px + (x + ox) / s, and the sheet point (cx, cy) falls in the
// middle of the window. With scale 2, sheet_x 100, origin 0, cx 120, ppu 4 and width 800: a = 2
// and bx = 400 - 80 = 320, so model x 40 (sheet 120) lands on 400. An undefined view takes model
// coordinates as sheet coordinates.
Mapping mapping_of(const GfxDisplayRec* d, const Window& w, int width, int height, int view) {
    double s = 1, px = 0, py = 0, ox = 0, oy = 0;
    if (d->views[view].defined) {
        const GfxViewDefinition& v = d->views[view].def;
        s = v.scale;
        px = v.sheet_x;
        py = v.sheet_y;
        ox = v.origin_x;
        oy = v.origin_y;
    }
    double ppu = w.view.ppu;
    return Mapping{ppu / s, width / 2.0 + (px + ox / s - w.view.cx) * ppu,
                   height / 2.0 - (py + oy / s - w.view.cy) * ppu};
}

// Sheet y grows upwards and screen y downwards, so the box's upper left corner is (x0, y1).
// Passing y0 first would give a rectangle of negative height.
QRectF sheet_rect_on_screen(const Window& w, int width, int height, const Box& b) {
    double x0, y0, x1, y1;
    sheet_to_screen(w, width, height, b.x0, b.y1, &x0, &y0);
    sheet_to_screen(w, width, height, b.x1, b.y0, &x1, &y1);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Dash patterns of the hard line types, in pen widths (Qt's unit).
const QVector<qreal>& hard_dashes(int style) {
    static const QVector<qreal> patterns[8] = {
        {}, {6, 4}, {1, 3}, {8, 3, 1, 3}, {12, 4}, {8, 3, 1, 3, 1, 3}, {3, 3}, {14, 3, 3, 3},
    };
    // The double remainder brings negative styles into range too: -1 becomes 7, and 8 becomes 0,
    // the solid line. The patterns are static, so their addresses stay fixed and can serve as dash
    // keys in draw_element.
    return patterns[((style % 8) + 8) % 8];
}

// Keeps the painter's pen and brush, and gathers single segments drawn with
// the same pen so that they go to the painter in one call.
class PenCache {
public:
    // Queued segments are drawn with whatever pen and clip the painter has at the flush. Code that
    // draws through the painter directly, or changes its clip, must therefore flush first, and the
    // painter must outlive this object.
    explicit PenCache(QPainter& p) : p_(p) {}
    ~PenCache() { flush(); }
    // `dash_key` names the dash pattern: the same key, the same pattern.
    void set(QRgb c, double width, const void* dash_key, const QVector<qreal>& dashes, bool fill) {
        // The patterns are compared as well as the keys, because a soft font keeps its address
        // while its dashes are rescaled for each view.
        if (valid_ && c == colour_ && width == width_ && dash_key == dash_key_ && dashes == dashes_ && fill == fill_)
            return;
        flush();
        valid_ = true;
        colour_ = c;
        width_ = width;
        dash_key_ = dash_key;
        dashes_ = dashes;
        fill_ = fill;
        QColor colour = QColor::fromRgb(c);
        QPen pen(colour);
        pen.setWidthF(width <= 1 ? 0 : width);  // cosmetic 1-pixel pen for thin lines
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        // Thin lines end on their last pixel; thick ones end flat at their ends.
        pen.setCapStyle(width <= 1 ? Qt::SquareCap : Qt::FlatCap);
        p_.setPen(pen);
        p_.setBrush(fill ? QBrush(colour) : Qt::NoBrush);
    }
    void set(const QColor& c, double width, const QVector<qreal>& dashes, bool fill) {
        set(c.rgb(), width, nullptr, dashes, fill);
    }
    // Takes screen points, and the pen must have been set before. The limit keeps the queue from
    // growing with the drawing.
    void segment(const QPointF& a, const QPointF& b) {
        lines_.emplace_back(a, b);
        if (lines_.size() >= 4096) flush();
    }
    void flush() {
        if (lines_.empty()) return;
        p_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
        lines_.clear();
    }

private:
    QPainter& p_;
    std::vector<QLineF> lines_;
    bool valid_ = false;
    QRgb colour_ = 0;
    double width_ = 0;
    const void* dash_key_ = nullptr;
    QVector<qreal> dashes_;
    bool fill_ = false;
};

// The centre and the sizes are in pixels, so a marker looks the same at any zoom. The longest arm
// is 2 * r = 8 pixels, which kPenReach must cover. It draws with the painter's current pen, past
// the queue of PenCache.
void draw_marker(QPainter& p, QPointF c, int code) {
    const double r = 4;
    switch (code) {
    case 0: p.drawPoint(c); break;
    case GFX_MARK_LOCAL_ORIGIN:  // circle and cross
        p.drawEllipse(c, r, r);
        p.drawLine(QPointF(c.x() - r - 2, c.y()), QPointF(c.x() + r + 2, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r - 2), QPointF(c.x(), c.y() + r + 2));
        break;
    case GFX_MARK_REFERENCE: {  // triangle
        QPolygonF t;
        // The first corner is repeated to close the outline; as a polyline it is not filled,
        // whatever brush is set.
        t << QPointF(c.x(), c.y() - r - 1) << QPointF(c.x() - r, c.y() + r) << QPointF(c.x() + r, c.y() + r)
          << QPointF(c.x(), c.y() - r - 1);
        p.drawPolyline(t);
        break;
    }
    case GFX_MARK_LOCK_X:  // a vertical bar
        p.drawLine(QPointF(c.x(), c.y() - 2 * r), QPointF(c.x(), c.y() + 2 * r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        break;
    case GFX_MARK_LOCK_Y:  // a horizontal bar
        p.drawLine(QPointF(c.x() - 2 * r, c.y()), QPointF(c.x() + 2 * r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case GFX_MARK_ACCEPTED:  // a diagonal cross
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    default:
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    }
}

constexpr double kSubPixel = 0.5;

// Draws lines of model points through a mapping, one list per run kind.
void draw_lines(QPainter& p, std::span<const GfxPoint> pts, GfxRunKind kind, const Mapping& m,
                std::vector<QPointF>& scratch) {
    if (pts.empty()) return;
    // The caller's vector is reused from run to run, so its memory is allocated once and not for
    // every run.
    scratch.clear();
    if (kind == GFX_RUN_POLYLINE && pts.size() > 2) {
        // A point within half a pixel of the last one kept adds nothing the
        // pen could show: a small circle's hundred points are a few pixels.
        // The last point always stays, so the line ends where it should.
        for (size_t i = 0; i < pts.size(); ++i) {
            const QPointF q = m(pts[i]);
            // The distance is taken from the last point kept, not from the one before, so small
            // steps add up: at x = 0, 0.3 and 0.6 the second point is dropped and the third stays.
            if (!scratch.empty() && i + 1 < pts.size() && std::fabs(q.x() - scratch.back().x()) < kSubPixel &&
                std::fabs(q.y() - scratch.back().y()) < kSubPixel)
                continue;
            scratch.push_back(q);
        }
    } else if (kind == GFX_RUN_TEXT) {
        // Strokes shorter than half a pixel either way are dots the strokes
        // beside them cover; a text that small keeps its first stroke.
        for (size_t i = 0; i + 1 < pts.size(); i += 2) {
            const QPointF a = m(pts[i]), b = m(pts[i + 1]);
            if (i > 0 && std::fabs(a.x() - b.x()) < kSubPixel && std::fabs(a.y() - b.y()) < kSubPixel) continue;
            scratch.push_back(a);
            scratch.push_back(b);
        }
    } else {
        for (const GfxPoint& q : pts) scratch.push_back(m(q));
    }
    switch (kind) {
    case GFX_RUN_MARKER:
        for (const QPointF& c : scratch) draw_marker(p, c, 1);
        break;
    // Qt counts lines here, not points, and the loop above stores points in pairs only; an odd
    // last point is left out.
    case GFX_RUN_TEXT: p.drawLines(scratch.data(), static_cast<int>(scratch.size() / 2)); break;
    case GFX_RUN_POLYGON:
        if (scratch.size() >= 3) {
            p.drawPolygon(scratch.data(), static_cast<int>(scratch.size()));
            break;
        }
        [[fallthrough]];
    default:
        // Polygons of fewer than three points arrive here as well and are drawn as a dot or a
        // line.
        if (scratch.size() == 1) p.drawPoint(scratch[0]);
        else if (scratch.size() == 2) p.drawLine(scratch[0], scratch[1]);
        else p.drawPolyline(scratch.data(), static_cast<int>(scratch.size()));
        break;
    }
}

// Screen coordinates beyond this are clipped before they reach the painter.
constexpr double kFar = 1.0e5;
// How far an element's pixels may reach beyond its box: a marker's arms and
// half the widest pen.
constexpr double kPenReach = 10.0;

// Cuts the segment to the square from lo to hi and returns false when nothing of it remains or an
// end is not finite. Both new ends are computed from the old start, hence the copy: from x =
// -30000 to 10000 with lo = -10000, t0 is 0.5 and the start moves to -10000.
bool clip_segment(QPointF& a, QPointF& b, double lo, double hi) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0, t1;
    if (!clip_to_box(a.x(), a.y(), dx, dy, lo, lo, hi, hi, &t0, &t1)) return false;
    QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y());
}

// An element whose screen box reaches far outside: each piece is clipped.
void draw_far(QPainter& p, PenCache& pens, std::span<const GfxPoint> pts, GfxRunKind kind, const Mapping& m) {
    // Lines and markers are held to 10,000 pixels either way, polygon corners to 100,000. The
    // corners are clamped one by one rather than clipped, so the polygon keeps its number of
    // corners and stays closed for filling.
    const double lo = -kFar / 10, hi = kFar / 10;
    auto clamp = [&](QPointF q) { return QPointF(std::clamp(q.x(), -kFar, kFar), std::clamp(q.y(), -kFar, kFar)); };
    if (kind == GFX_RUN_POLYGON && pts.size() >= 3) {
        std::vector<QPointF> poly;
        for (const GfxPoint& q : pts) poly.push_back(clamp(m(q)));
        pens.flush();
        p.drawPolygon(poly.data(), static_cast<int>(poly.size()));
        return;
    }
    if (kind == GFX_RUN_MARKER || pts.size() == 1) {
        for (const GfxPoint& q : pts) {
            QPointF c = m(q);
            // A coordinate that is not a number fails these comparisons, so such a marker is
            // skipped.
            if (c.x() > lo && c.x() < hi && c.y() > lo && c.y() < hi) {
                pens.flush();
                draw_marker(p, c, 1);
            }
        }
        return;
    }
    // Text points are pairs of separate strokes; in other runs each point is joined to the next.
    size_t step = kind == GFX_RUN_TEXT ? 2 : 1;
    for (size_t i = 0; i + 1 < pts.size(); i += step) {
        QPointF a = m(pts[i]), b = m(pts[i + 1]);
        if (clip_segment(a, b, lo, hi)) pens.segment(a, b);
    }
}

// The same choice of slot as colour_of, but packed as the QRgb that PenCache compares. The display
// keeps red in the lowest byte: 0x000000FF is pure red.
QRgb colour_rgb(const GfxDisplayRec* d, int slot) {
    if (slot < 0 || slot >= GFX_COLOUR_COUNT) slot = 1;
    const uint32_t bgr = d->colours[slot];
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Draws the runs of one element in their stored order. Two-point lines and the pieces of far
// elements are queued in `pens`; everything else goes straight to the painter after a flush, so
// what lies over what within the element is kept.
void draw_element(QPainter& p, PenCache& pens, const GfxDisplayRec* d, const Element& e, const Mapping& m,
                  std::vector<QPointF>& scratch) {
    const Geometry& g = *e.geom;
    QPointF c0 = m(GfxPoint{g.box.x0, g.box.y0}), c1 = m(GfxPoint{g.box.x1, g.box.y1});
    // Written as a negation so that a box with a coordinate that is not a number counts as far and
    // takes the path that clips.
    bool far = !(std::fabs(c0.x()) < kFar && std::fabs(c0.y()) < kFar && std::fabs(c1.x()) < kFar &&
                 std::fabs(c1.y()) < kFar);
    int look = element_look(e);
    if (!e.plain && d->symbol_mode == 2) {
        QColor c = colour_of(d, look == 1 ? GFX_COLOUR_HIGHLIGHT : look == 2 ? GFX_COLOUR_FLAGGED : e.colour);
        pens.set(c, 1, {}, true);
        // Setting an unchanged pen does not flush, so earlier segments may still wait and would
        // otherwise be drawn over this square.
        pens.flush();
        QPointF a = m(g.anchor);
        p.drawRect(QRectF(a.x() - 1, a.y() - 1, 2, 2));
        return;
    }
    const GfxSoftFont* soft = g.soft_font.empty() ? nullptr : find_soft_font(d, g.soft_font);
    for (size_t r = 0; r < g.runs.size(); ++r) {
        const Geometry::Run& run = g.runs[r];
        // A highlight or flag overrides any colour of the run; a run without a colour of its own
        // (below 0) takes the element's.
        int slot = look == 1   ? GFX_COLOUR_HIGHLIGHT
                   : look == 2 ? GFX_COLOUR_FLAGGED
                               : (run.colour >= 0 ? run.colour : e.colour);
        double width = run.weight >= 1 ? run.weight : e.weight;
        const bool plain_run = run.kind == GFX_RUN_TEXT || run.kind == GFX_RUN_MARKER;
        if (soft) {
            // Soft font widths and dashes are in model units and grow with the zoom, while Qt
            // wants dashes in pen widths. With width 0.5, a dash of 3 and m.a = 4 the pen is 2
            // pixels and the dash 3 * 4 / 2 = 6 pen widths, 12 pixels. The lower bounds keep both
            // visible when zoomed out.
            if (soft->width > 0) width = std::max(1.0, soft->width * m.a);
            QVector<qreal> dashes;
            if (soft->dash_count > 0 && !plain_run) {
                double pen = std::max(1.0, width);
                for (int i = 0; i < soft->dash_count; ++i) dashes.push_back(std::max(0.5, soft->dashes[i] * m.a / pen));
            }
            pens.set(colour_rgb(d, slot), width, soft, dashes, run.kind == GFX_RUN_POLYGON);
        } else {
            // Text and markers are solid whatever the line style, since dashes would break up
            // their short strokes.
            const int style = plain_run ? 0 : run.line_style >= 0 ? run.line_style : e.line_style;
            const QVector<qreal>& dashes = hard_dashes(style);
            pens.set(colour_rgb(d, slot), width, &dashes, dashes, run.kind == GFX_RUN_POLYGON);
        }
        const std::span<const GfxPoint> pts = g.model(r);
        if (far) {
            draw_far(p, pens, pts, run.kind, m);
            continue;
        }
        if (run.kind == GFX_RUN_POLYLINE && pts.size() == 2) {
            pens.segment(m(pts[0]), m(pts[1]));
            continue;
        }
        pens.flush();
        draw_lines(p, pts, run.kind, m, scratch);
    }
}

// Paints the static picture of the window into `p`, limited to `clip`
// (screen pixels).
void render_scene(QPainter& p, PainterState* st, const GfxDisplayRec* d, const Window& w, int width, int height,
                  const QRectF& clip) {
    const bool whole = clip.contains(QRectF(0, 0, width, height));
    p.save();
    p.setClipRect(clip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(clip, colour_of(d, 0));
    // A cleared window shows the background colour alone: no picture, elements or frames.
    if (w.cleared) {
        p.restore();
        return;
    }
    // Background picture.
    if (st && !d->background_name.empty()) {
        // The serial is stored even when loading fails, so an unreadable file is tried once per
        // change and not at every paint.
        if (st->background_serial != d->background_serial) {
            st->background = QImage(QString::fromLocal8Bit(d->background_name.c_str()));
            st->background_serial = d->background_serial;
        }
        if (!st->background.isNull()) {
            Box sheet = d->views[0].defined ? view_sheet_box(d, 0) : Box{0, 0, 841, 594};
            Box target = sheet;
            // Fit 3 uses the given corners, fit 1 keeps the proportions, and any other value
            // stretches the picture over the sheet. For fit 1, a 400 x 200 picture on an 800 x 600
            // sheet gets k = min(2, 3) = 2 and covers 800 x 400, centred.
            if (d->background_fit == 3) {
                target = Box{};
                target.add(d->background_corners[0], d->background_corners[1]);
                target.add(d->background_corners[2], d->background_corners[3]);
            } else if (d->background_fit == 1) {
                double iw = st->background.width(), ih = st->background.height();
                double sw = sheet.x1 - sheet.x0, sh = sheet.y1 - sheet.y0;
                double k = std::min(sw / iw, sh / ih);
                double cx = (sheet.x0 + sheet.x1) / 2, cy = (sheet.y0 + sheet.y1) / 2;
                target = Box{cx - iw * k / 2, cy - ih * k / 2, cx + iw * k / 2, cy + ih * k / 2};
            }
            p.drawImage(sheet_rect_on_screen(w, width, height, target), st->background);
        }
    }
    // Elements meeting the clip, in draw order; markers and wide pens reach
    // a few pixels beyond an element's box, so the search reaches as far.
    Box q;
    double x, y;
    screen_to_sheet(w, width, height, clip.left() - kPenReach, clip.bottom() + kPenReach, &x, &y);
    q.add(x, y);
    screen_to_sheet(w, width, height, clip.right() + kPenReach, clip.top() - kPenReach, &x, &y);
    q.add(x, y);
    auto* dd = const_cast<GfxDisplayRec*>(d);
    PenCache pens(p);
    std::vector<QPointF> scratch;
    int current_view = -1;
    Mapping m{};
    auto draw = [&](int s) {
        const Element& e = d->elements[s];
        if (!e.sheet.intersects(q) || !element_drawn(d, e)) return;
        if (e.view != current_view) {
            // The queued segments belong to the clip of the view before and must be drawn before
            // it changes. Elements of a defined view other than 0 are then cut at that view's box
            // on the sheet.
            pens.flush();
            current_view = e.view;
            m = mapping_of(d, w, width, height, e.view);
            if (e.view != 0 && d->views[e.view].defined)
                p.setClipRect(clip.intersected(sheet_rect_on_screen(w, width, height, view_sheet_box(d, e.view))));
            else p.setClipRect(clip);
        }
        draw_element(p, pens, d, e, m, scratch);
    };
    if (whole) {
        // The whole window: the kept draw order, no search and no sort.
        for (const OrderEntry& o : draw_order(dd))
            if (order_entry_valid(d, o)) draw(o.slot);
    } else {
        // The index reports elements in no useful order, so they are sorted by draw key.
        // Overlapping elements then lie in a patch as they do in a whole repaint.
        std::vector<std::pair<uint64_t, int>> order;
        dd->index.query(dd->elements, q, [&](int s) {
            const Element& e = d->elements[s];
            if (element_drawn(d, e)) order.emplace_back(draw_key(d, e), s);
        });
        std::sort(order.begin(), order.end());
        for (const auto& [key, s] : order) draw(s);
    }
    // Must come before the clip is widened again, or the last view's segments would run past its
    // edge.
    pens.flush();
    p.setClipRect(clip);
    if (d->frames) {
        pens.set(colour_of(d, 1), 1, {}, false);
        // The sheet (view 0) is framed too, so its edge shows on screen.
        for (int v = 0; v < GFX_MAX_VIEWS; ++v)
            if (d->views[v].defined && d->views[v].def.shown)
                p.drawRect(sheet_rect_on_screen(w, width, height, view_sheet_box(d, v)));
    }
    p.restore();
}

// Brings the window's back buffer to the current scene: a whole repaint when full_dirty is set,
// otherwise one repaint per dirty rectangle, and nothing when neither is pending. The buffer
// starts as a null image, so the first paint takes the path of a new size.
void bring_up_to_date(GfxDisplay d, int window) {
    Window& w = d->windows[window];
    PainterState* st = state_of(w);
    int width, height;
    window_size(w, &width, &height);
    if (st->buffer.width() != width || st->buffer.height() != height) {
        st->buffer = QImage(width, height, QImage::Format_RGB32);
        // A new size shows a new part of the sheet: redraw (the grids follow).
        if (!d->in_expose) gfxRedraw(d, window);
        // Set even when the redraw is skipped during an expose: a new QImage holds undefined
        // pixels until the whole scene is painted.
        w.full_dirty = true;
    }
    if (!w.full_dirty && w.dirty.empty()) return;
    QPainter p(&st->buffer);
    if (w.full_dirty) {
        render_scene(p, st, d, w, width, height, QRectF(0, 0, width, height));
        ++st->rebuilds;
    } else {
        for (const ScreenRect& r : w.dirty) {
            QRectF rect = QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).intersected(QRectF(0, 0, width, height));
            if (rect.isEmpty()) continue;
            // Rounded outwards to whole pixels, so that a pixel only partly inside the dirty
            // rectangle is repainted too.
            render_scene(p, st, d, w, width, height, rect.toAlignedRect());
            ++st->patches;
        }
    }
    w.full_dirty = false;
    w.dirty.clear();
}

// Draws what changes often over the finished picture: markers, temporary items, dynamics and the
// cursor. None of it enters the back buffer, so moving the pointer needs no new scene, and
// lumview_back_buffer and the render functions leave it out.
void paint_overlays(QPainter& p, const GfxDisplayRec* d, int window) {
    const Window& w = d->windows[window];
    int width, height;
    window_size(w, &width, &height);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // XOR markers: drawn so that over the background they show the flagged
    // colour.
    if (!w.xor_markers.empty()) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Over a white background (0xFFFFFF) with a flagged colour of 0x0000FF the pen is
        // 0xFFFF00, and white XOR that gives 0x0000FF again. Drawing over other pixels gives other
        // colours.
        QColor x = lumview_qcolor((d->colours[GFX_COLOUR_FLAGGED] ^ d->colours[0]) & 0x00FFFFFFu);
        p.setPen(QPen(x, 0));
        for (const auto& [key, m] : w.xor_markers) {
            if (m.code == 0) p.drawPoint(m.x, m.y);
            else {
                p.drawLine(m.x - 2, m.y, m.x + 2, m.y);
                // The upright arm is drawn as single points that leave out the centre. The
                // horizontal line has covered that pixel already, and a second XOR would restore
                // it.
                p.drawPoint(m.x, m.y - 2);
                p.drawPoint(m.x, m.y - 1);
                p.drawPoint(m.x, m.y + 1);
                p.drawPoint(m.x, m.y + 2);
            }
        }
        p.restore();
    }
    QColor temp = colour_of(d, GFX_COLOUR_TEMPORARY);
    p.setPen(QPen(temp, 0));
    p.setBrush(Qt::NoBrush);
    std::vector<QPointF> scratch;
    for (const TmpItem& t : d->tmp) {
        Mapping m = mapping_of(d, w, width, height, t.view);
        if (t.kind == 2) {
            draw_marker(p, m(GfxPoint{t.x, t.y}), t.code);
            continue;
        }
        for (size_t i = 0; i < t.lines.size(); ++i) {
            GfxRunKind k = static_cast<GfxRunKind>(t.line_kinds[i]);
            // Temporary polygons are drawn as open lines: neither filled nor closed, unless their
            // own points close them.
            draw_lines(p, t.lines[i], k == GFX_RUN_POLYGON ? GFX_RUN_POLYLINE : k, m, scratch);
        }
    }
    // Dynamics.
    const Dynamics& dyn = d->dyn;
    if (dyn.active == 1 && dyn.window == window) {
        double px = w.pointer_x, py = w.pointer_y;
        // With both pointer coordinates negative the anchor is used instead, so a rubber box or
        // line begins without extent.
        if (px < 0 && py < 0) {
            px = dyn.ax;
            py = dyn.ay;
        }
        switch (dyn.kind) {
        case GFX_DYN_RUBBER_BOX: p.drawRect(QRectF(QPointF(dyn.ax, dyn.ay), QPointF(px, py)).normalized()); break;
        case GFX_DYN_RUBBER_LINE: p.drawLine(QPointF(dyn.ax, dyn.ay), QPointF(px, py)); break;
        case GFX_DYN_FIXED_BOX: p.drawRect(QRectF(px + dyn.ax, py + dyn.ay, dyn.w, dyn.h)); break;
        case GFX_DYN_ELEMENT: {
            // Looked up at each paint, since the element may have gone or have no geometry while
            // it is being dragged; then nothing is drawn.
            const Element* found = element_of(const_cast<GfxDisplayRec*>(d), dyn.element);
            if (!found || !found->geom) break;
            const Element& e = *found;
            double mx, my;
            gfxScreenToModel(const_cast<GfxDisplay>(d), window, e.view, px, py, &mx, &my);
            Mapping m = mapping_of(d, w, width, height, e.view);
            for (size_t r = 0; r < e.geom->runs.size(); ++r) {
                std::vector<GfxPoint> moved;
                moved.reserve(e.geom->model(r).size());
                // Each point is turned by the 2 x 2 matrix, stored row by row, and then set at the
                // pointer. With m = {0, -1, 1, 0} and the pointer at (100, 50), the point (5, 0)
                // goes to (100, 55). The element's own geometry is left alone.
                for (const GfxPoint& q : e.geom->model(r))
                    moved.push_back({mx + dyn.m[0] * q.x + dyn.m[1] * q.y, my + dyn.m[2] * q.x + dyn.m[3] * q.y});
                GfxRunKind k = e.geom->runs[r].kind;
                draw_lines(p, moved, k == GFX_RUN_POLYGON ? GFX_RUN_POLYLINE : k, m, scratch);
            }
            break;
        }
        default: break;
        }
    }
    // The cursor the display draws itself.
    if (w.pointer_in) {
        // Shape -2 is a cross hair over the whole window; 4, 5 and 6 are squares with sides of 4,
        // 10 and 20 pixels. Other shapes draw nothing here.
        int s = w.cursor_shape;
        QColor c = w.cursor_colour > 0 ? colour_of(d, w.cursor_colour) : temp;
        p.setPen(QPen(c, 0));
        if (s == -2) {
            p.drawLine(QPointF(0, w.pointer_y), QPointF(width, w.pointer_y));
            p.drawLine(QPointF(w.pointer_x, 0), QPointF(w.pointer_x, height));
        } else if (s == 4 || s == 5 || s == 6) {
            double half = (s == 4 ? 4 : s == 5 ? 10 : 20) / 2.0;
            p.drawRect(QRectF(w.pointer_x - half, w.pointer_y - half, 2 * half, 2 * half));
        }
    }
    p.restore();
}

// Gives a size to a picture drawn without a window on screen; requests for repaints and cursors
// have nothing to act on.
class FixedSurface : public LumSurface {
public:
    FixedSurface(int w, int h) : w_(w), h_(h) {}
    int surface_width() const override { return w_; }
    int surface_height() const override { return h_; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}

private:
    int w_, h_;
};

}  // namespace

QColor lumview_qcolor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

Qt::CursorShape lumview_qt_cursor(LumCursorShape shape) {
    switch (shape) {
    case LUM_CURSOR_BUSY: return Qt::WaitCursor;
    case LUM_CURSOR_CROSS: return Qt::CrossCursor;
    case LUM_CURSOR_BLANK: return Qt::BlankCursor;
    case LUM_CURSOR_DRAG: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Copies the region from the back buffer and draws the overlays on it. The buffer must be brought
// up to date first, as that may replace it with one of another size. An invalid window is painted
// black.
void lumview_paint(GfxDisplay d, int window, QPainter& painter, const QRect& region) {
    if (!valid_window(d, window)) {
        painter.fillRect(region, Qt::black);
        return;
    }
    bring_up_to_date(d, window);
    PainterState* st = state_of(d->windows[window]);
    painter.drawImage(region, st->buffer, region);
    painter.save();
    // The clip is needed for the XOR markers: outside the region the old pixels have not been
    // copied anew, and a second XOR would erase the markers there.
    painter.setClipRect(region);
    paint_overlays(painter, d, window);
    painter.restore();
}

namespace {

// The static picture of the window's scene seen through `view`.
void render_view(GfxDisplay d, QPainter& painter, int width, int height, const ViewState& view) {
    // A temporary window and state stand in for the real ones, so the real window's buffer, dirty
    // marks and counters are untouched. The surface is declared before the window that points to
    // it and so outlives it. The state is passed directly and never hung on the window, which
    // therefore does not own it.
    FixedSurface surface(width, height);
    Window w;
    w.exists = true;
    w.surface = &surface;
    w.view = view;
    PainterState st;
    render_scene(painter, &st, d, w, width, height, QRectF(0, 0, width, height));
}

}  // namespace

void lumview_render(GfxDisplay d, int window, QPainter& painter, int width, int height) {
    if (!valid_window(d, window) || width <= 0 || height <= 0) return;
    const Window& src = d->windows[window];
    int sw, sh;
    window_size(src, &sw, &sh);
    ViewState view = src.view;
    // The smaller ratio keeps everything the window shows within the picture, around the same
    // centre. From 800 x 600 to 1600 x 900 the ratios are 2 and 1.5, so a ppu of 4 becomes 6 and
    // more of the sheet shows at the sides.
    view.ppu = src.view.ppu * std::min(double(width) / sw, double(height) / sh);
    render_view(d, painter, width, height, view);
}

void lumview_render_box(GfxDisplay d, int window, QPainter& painter, int width, int height, double x0, double y0,
                        double x1, double y1) {
    if (!valid_window(d, window) || width <= 0 || height <= 0) return;
    const double bw = std::fabs(x1 - x0), bh = std::fabs(y1 - y0);
    // The corners may come in either order, but a box without width or height would lead to a
    // division by zero. The negated tests also refuse values that are not numbers.
    if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw) || !std::isfinite(bh)) return;
    ViewState view = d->windows[window].view;
    view.cx = (x0 + x1) / 2;
    view.cy = (y0 + y1) / 2;
    // The whole box fits and is centred: 200 x 100 into 1000 x 1000 pixels gives min(5, 10) = 5,
    // so it fills the width and 500 pixels of the height.
    view.ppu = std::min(width / bw, height / bh);
    render_view(d, painter, width, height, view);
}

QImage lumview_back_buffer(GfxDisplay d, int window) {
    if (!valid_window(d, window)) return QImage();
    bring_up_to_date(d, window);
    // A deep copy, so the caller's image shares no pixels with the buffer that later paints
    // change.
    return state_of(d->windows[window])->buffer.copy();
}

long lumview_full_rebuilds(GfxDisplay d, int window) {
    // Reads the pointer rather than calling state_of, so that asking never creates a state; a
    // window not painted yet answers 0.
    if (!valid_window(d, window) || !d->windows[window].painter_state) return 0;
    return static_cast<PainterState*>(d->windows[window].painter_state)->rebuilds;
}

// Counts repainted rectangles, not paints: one update with three dirty rectangles inside the
// window adds 3.
long lumview_patches(GfxDisplay d, int window) {
    if (!valid_window(d, window) || !d->windows[window].painter_state) return 0;
    return static_cast<PainterState*>(d->windows[window].painter_state)->patches;
}
