#pragma once

#include <QImage>
#include <QString>
#include <cstdio>

// Writes a drawn picture as PNG and says so; shared by the picture and icon tools.
inline bool SavePicture(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}
