// Draws the main window's pictures into app/resources/pictures: the USB status symbol in grey
// (not connected) and black (connected), 128 x 128, and the interface board with port 1's or
// port 2's connector highlighted, 500 x 389 (the ports named in Chinese, and in English in
// en/), and the arrows of the look's lists and spin edits. Run
// through tools/make-pictures.sh; the PNG files are committed, so the build does not need this
// program.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "SavePicture.h"
#include "UsbSymbol.h"

namespace {

// The USB symbol at the size of the status pictures.
QImage UsbSymbol(const QColor& ink) {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintUsbSymbol(p, ink);
    return image;
}

void DrawHeader(QPainter& p, const QRectF& frame, bool highlighted) {
    if (highlighted) {
        // A glow around the chosen connector.
        for (int i = 6; i >= 1; --i) {
            QColor glow(0xff, 0xc8, 0x30, 40);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(frame.adjusted(-2.5 * i, -2.5 * i, 2.5 * i, 2.5 * i), 8, 8);
        }
    }
    p.setPen(QPen(highlighted ? QColor(0xff, 0xd0, 0x40) : QColor(0x20, 0x20, 0x20),
                  highlighted ? 4 : 2));
    p.setBrush(QColor(0x1c, 0x1c, 0x1c));
    p.drawRoundedRect(frame, 4, 4);
    // Two rows of pins.
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? QColor(0xff, 0xe0, 0x80) : QColor(0xc8, 0xa8, 0x50));
    const int columns = 5;
    const double pitch = (frame.width() - 20) / (columns - 1);
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < columns; ++c) {
            const QPointF centre(frame.left() + 10 + c * pitch,
                                 frame.top() + frame.height() * (row == 0 ? 0.32 : 0.68));
            p.drawRect(QRectF(centre.x() - 4, centre.y() - 4, 8, 8));
        }
    }
}

QImage Board(int highlightedPort, const char* port1Name, const char* port2Name) {
    QImage image(500, 389, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The board, with mounting holes.
    p.setPen(QPen(QColor(0x0c, 0x3d, 0x1e), 3));
    p.setBrush(QColor(0x1f, 0x7a, 0x3f));
    p.drawRoundedRect(QRectF(10, 10, 480, 369), 18, 18);
    p.setPen(QPen(QColor(0xd0, 0xb0, 0x60), 3));
    p.setBrush(QColor(0x10, 0x30, 0x18));
    for (const QPointF hole :
         {QPointF(34, 34), QPointF(466, 34), QPointF(34, 355), QPointF(466, 355)}) {
        p.drawEllipse(hole, 9, 9);
    }

    // Traces from the bridge to the connectors.
    p.setPen(QPen(QColor(0x4f, 0xb0, 0x6a), 3));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(270, 150 + i * 12), QPointF(350, 110 + i * 10));
        p.drawLine(QPointF(270, 200 + i * 12), QPointF(350, 270 + i * 10));
    }
    p.drawLine(QPointF(95, 195), QPointF(170, 195));
    p.drawLine(QPointF(95, 207), QPointF(170, 207));

    // USB socket on the left edge.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
    p.setBrush(QColor(0xc0, 0xc4, 0xc8));
    p.drawRect(QRectF(10, 170, 85, 60));
    p.setBrush(QColor(0x50, 0x54, 0x58));
    p.drawRect(QRectF(18, 186, 60, 28));

    // The bridge chip.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawRect(QRectF(170, 140, 100, 120));
    p.setPen(QColor(0xd8, 0xd8, 0xd8));
    QFont chipFont("DejaVu Sans");
    chipFont.setPixelSize(16);
    chipFont.setBold(true);
    p.setFont(chipFont);
    p.drawText(QRectF(170, 140, 100, 120), Qt::AlignCenter, "MCP2210");

    // The two port connectors, with their names.
    const QRectF port1(350, 80, 110, 70);
    const QRectF port2(350, 240, 110, 70);
    DrawHeader(p, port1, highlightedPort == 1);
    DrawHeader(p, port2, highlightedPort == 2);
    QFont nameFont("Noto Sans CJK SC");
    nameFont.setPixelSize(22);
    nameFont.setBold(true);
    p.setFont(nameFont);
    for (int port = 1; port <= 2; ++port) {
        const QRectF& frame = port == 1 ? port1 : port2;
        p.setPen(port == highlightedPort ? QColor(0xff, 0xe0, 0x60) : QColor(0xe8, 0xf0, 0xe8));
        p.drawText(QRectF(frame.left(), frame.bottom() + 4, frame.width(), 30), Qt::AlignCenter,
                   QString::fromUtf8(port == 1 ? port1Name : port2Name));
    }
    return image;
}

// The small triangles of the look's lists and spin edits, light on the dark theme.
QImage Arrow(bool up) {
    QImage image(10, 7, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xdd, 0xe2));
    const QPolygonF triangle = up ? QPolygonF({QPointF(0, 6.5), QPointF(10, 6.5), QPointF(5, 0.5)})
                                  : QPolygonF({QPointF(0, 0.5), QPointF(10, 0.5), QPointF(5, 6.5)});
    p.drawPolygon(triangle);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "app/resources/pictures";
    QDir().mkpath(dir);
    // The board's pictures name the ports: in Chinese, and in English under en/ (the
    // resources' English variants).
    QDir().mkpath(dir + "/en");
    const bool ok = SavePicture(UsbSymbol(QColor(0xa0, 0xa4, 0xa8)), dir + "/usb-grey.png") &&
                    SavePicture(UsbSymbol(Qt::black), dir + "/usb-black.png") &&
                    SavePicture(Board(1, "接口1", "接口2"), dir + "/board-port1.png") &&
                    SavePicture(Board(2, "接口1", "接口2"), dir + "/board-port2.png") &&
                    SavePicture(Board(1, "Port 1", "Port 2"), dir + "/en/board-port1.png") &&
                    SavePicture(Board(2, "Port 1", "Port 2"), dir + "/en/board-port2.png") &&
                    SavePicture(Arrow(true), dir + "/arrow-up.png") &&
                    SavePicture(Arrow(false), dir + "/arrow-down.png");
    return ok ? 0 : 1;
}
