/*
 * Draws a pixmap from the top-left corner of the widget; the setters for the picture and the
 * scaling only store and call update(), and paintEvent works out the size from the current frame
 * each time.
 */
#include "platform/TImage.h"

#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TImage::SetProportional(bool proportional) {
    proportional_ = proportional;
    update();
}

void TImage::SetTransparent(bool transparent) {
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    setAutoFillBackground(!transparent);
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!proportional_) {
        painter.drawPixmap(0, 0, picture_);
        return;
    }
    QSize size = picture_.size();
    // Only shrinks: 400x200 in a 100x100 frame is drawn at 100x50.
    if (size.width() > width() || size.height() > height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    painter.drawPixmap(QRect(QPoint(0, 0), size), picture_);
}
