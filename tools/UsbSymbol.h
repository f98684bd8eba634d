#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

// The USB trident on a light round badge, so it reads on the dark window as well, drawn on a
// 128 x 128 grid. The badge keeps to the upper part of the grid (16 to 112 across, 0 to 96
// down, outline included): the window writes the connection text below it. Shared by the
// status pictures (tools/MakePictures.cpp) and the program's icon (tools/MakeIcons.cpp).
inline void PaintUsbSymbol(QPainter& p, const QColor& ink) {
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(QColor(0x9a, 0xa4, 0xae), 3));
    p.setBrush(QColor(0xee, 0xf1, 0xf4));
    p.drawEllipse(QRectF(18, 2, 92, 92));
    // The trident is drawn on a 128 grid and shrunk into the badge.
    p.translate(64, 48);
    p.scale(0.68, 0.68);
    p.translate(-64, -60);

    QPen line(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // Shaft, from the base circle to below the arrow head.
    p.drawLine(QPointF(64, 96), QPointF(64, 34));
    // Left branch, ending in a circle.
    QPainterPath left;
    left.moveTo(64, 80);
    left.lineTo(40, 64);
    left.lineTo(40, 52);
    p.drawPath(left);
    // Right branch, ending in a square.
    QPainterPath right;
    right.moveTo(64, 72);
    right.lineTo(86, 58);
    right.lineTo(86, 48);
    p.drawPath(right);

    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath arrow;
    arrow.moveTo(64, 16);
    arrow.lineTo(75, 36);
    arrow.lineTo(53, 36);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.drawEllipse(QPointF(64, 100), 9, 9);
    p.drawEllipse(QPointF(40, 46), 7, 7);
    p.drawRect(QRectF(79, 36, 14, 14));
}
