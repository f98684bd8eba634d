// Draws the program's icon, the connected (black) USB status symbol with its badge filling
// the square, into the hicolor icon theme's sizes under the given folder:
//     <folder>/<size>x<size>/apps/vt441x-tester.png   for 16, 32, 48, 64, 128 and 256
// Drawn at each size rather than scaled from one picture, so the small ones stay sharp. Run
// through tools/make-icons.sh; the PNG files are committed, so the build does not need this
// program.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "SavePicture.h"
#include "UsbSymbol.h"

namespace {

constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

// Where the badge lies on the symbol's 128 grid, outline included.
constexpr double BadgeLeft = 16;
constexpr double BadgeTop = 0;
constexpr double BadgeSize = 96;

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / BadgeSize, size / BadgeSize);
    p.translate(-BadgeLeft, -BadgeTop);
    PaintUsbSymbol(p, Qt::black);
    return image;
}

bool Save(const QImage& image, const QString& folder) {
    QDir().mkpath(folder);
    return SavePicture(image, folder + "/vt441x-tester.png");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "packaging/icons/hicolor";
    for (const int size : IconSizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(root).arg(size);
        if (!Save(Icon(size), folder)) {
            return 1;
        }
    }
    return 0;
}
