#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Where a new top-level window goes so that it is on the screen it opens on, whatever that
// screen's size and scale: beside or below a window already placed when it fits there without
// covering one, else cascaded from the last one. Pure over rectangles (frames, decorations
// included), so it is tested for any screen without one.
class WindowPlacement {
  public:
    static constexpr int Gap = 8;           // pixels between windows side by side
    static constexpr int CascadeStep = 32;  // about a title bar: each cascaded title shows

    // `available`: the screen's available geometry; `placed`: the frames of the program's
    // windows already there, the first the main window. Returns the top-left of the new frame.
    static QPoint Place(const QRect& available, const std::vector<QRect>& placed,
                        const QSize& frameSize);

  private:
    static bool Free(const QRect& available, const std::vector<QRect>& placed,
                     const QRect& candidate);
    static QPoint Cascade(const QRect& available, const QRect& last, const QSize& frameSize);
};
