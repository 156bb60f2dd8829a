// lumview_qt: the Qt painter of the display layer (target `lumview_qt`).
//
// Contract with the canvas (the widget layer's canvas, glued by the main
// window):
//   - The canvas implements LumSurface (lumview.h): its size in pixels,
//     request_repaint() -> QWidget::update(), set_cursor_shape() -> a Qt
//     cursor (lumview_qt_cursor gives the usual mapping).
//   - Its paintEvent calls lumview_paint(display, window, painter, rect)
//     with a QPainter on the widget and the event's rectangle. Nothing else
//     is needed: the painter keeps one back buffer per window holding the
//     static picture (the elements), rebuilds it after gfxRedraw, a zoom or
//     a change of the surface's size, patches it where gfxRedrawElement
//     touched it, and paints the overlays (XOR markers, temporary graphics,
//     dynamics, the drawn cursor) over a copy of it. A pointer motion
//     therefore repaints only the overlays.
//   - The canvas must not call gfxRedraw from paintEvent (a redraw calls the
//     expose callback, which draws the grids); it calls gfxRedraw when the
//     canvas is first shown. A new size is noticed by lumview_paint itself,
//     which then redraws the window (and so calls the expose callback).
//   - Paint only from the program's thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <Qt>

#include "platform/lumview/lumview.h"

// Paints window `window` of the display into `painter` for the region
// `region` (widget pixels). Does nothing for a null display or a window that
// does not exist (the region is then filled with black).
void lumview_paint(GfxDisplay display, int window, QPainter& painter, const QRect& region);

// Renders only the static picture of the window's current view into any
// paint device of width x height pixels (printing, PDF, images): the shown
// sheet rectangle is fitted into the device. No overlays, no back buffer.
void lumview_render(GfxDisplay display, int window, QPainter& painter, int width, int height);

// The same for the sheet rectangle (x0, y0)-(x1, y1), fitted into the
// device and centred in it, whatever the window shows.
void lumview_render_box(GfxDisplay display, int window, QPainter& painter, int width, int height, double x0, double y0,
                        double x1, double y1);

// A copy of the window's back buffer after bringing it up to date (tests and
// the plot tool's preview); a null image when there is none.
QImage lumview_back_buffer(GfxDisplay display, int window);

// How many times the back buffer of the window was rebuilt in full, and how
// many element patches were painted into it (tests and benchmarks check that
// overlays do not repaint the elements).
long lumview_full_rebuilds(GfxDisplay display, int window);
long lumview_patches(GfxDisplay display, int window);

// The usual Qt cursor for a display cursor shape.
Qt::CursorShape lumview_qt_cursor(LumCursorShape shape);

// A colour slot value (0x00BBGGRR) as a QColor.
QColor lumview_qcolor(uint32_t bgr);
