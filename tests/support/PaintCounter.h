#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace testsupport {

// Counts the paint events a widget receives and gathers the region they painted, for tests
// of what a change repaints (and what it leaves alone).
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }

    int Paints() const { return paints_; }
    const QRegion& Painted() const { return painted_; }
    void Reset() {
        paints_ = 0;
        painted_ = QRegion();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
            painted_ += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

  private:
    int paints_ = 0;
    QRegion painted_;
};

}  // namespace testsupport
