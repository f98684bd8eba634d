#pragma once

#include <QPixmap>
#include <QWidget>

// A picture control: shows a pixmap at the top-left corner of its frame, either at its own
// size (clipped) or, when Proportional, scaled down to fit the frame keeping its aspect ratio.
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    void SetProportional(bool proportional);
    bool Proportional() const { return proportional_; }
    // Transparent pictures let the parent's background show through their clear pixels.
    void SetTransparent(bool transparent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
    bool proportional_ = false;
};
