// lumwin: the Qt side of the widget layer, for the layers that draw into a
// canvas (the display's painter) and for tests.
#pragma once

#include <functional>

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "platform/lumwin/lumwin.h"

QWidget* gfxQWidget(GfxWidget w);

// The image of a file, read through the image reader (gfxSetImageReader): a
// null pixmap when the file is missing, cannot be read or holds no image.
QPixmap gfxReadImage(const char* path);
GfxWidget gfxHandle(QWidget* w);

// The canvas paints through this procedure (the display's painter): it draws
// the back buffer and the overlays for the region to be repainted.
using GfxCanvasPainter = std::function<void(QPainter& painter, const QRect& region)>;
void gfxSetCanvasPainter(GfxWidget canvas, GfxCanvasPainter painter);
// Called after each resize of the canvas, before the next paint.
void gfxSetCanvasResizeHandler(GfxWidget canvas, std::function<void(int width, int height)> handler);
// Cursor of a canvas (a Qt cursor shape).
void gfxSetCanvasCursor(GfxWidget canvas, Qt::CursorShape shape);
