#include "app/WindowPlacement.h"

#include <algorithm>

QPoint WindowPlacement::Place(const QRect& available, const std::vector<QRect>& placed,
                              const QSize& frameSize) {
    if (placed.empty()) {
        return available.topLeft();
    }
    // Beside each placed window first (the windows read side by side), then below each.
    for (const QRect& window : placed) {
        const QRect beside(QPoint(window.right() + 1 + Gap, window.top()), frameSize);
        if (Free(available, placed, beside)) {
            return beside.topLeft();
        }
    }
    for (const QRect& window : placed) {
        const QRect below(QPoint(window.left(), window.bottom() + 1 + Gap), frameSize);
        if (Free(available, placed, below)) {
            return below.topLeft();
        }
    }
    return Cascade(available, placed.back(), frameSize);
}

bool WindowPlacement::Free(const QRect& available, const std::vector<QRect>& placed,
                           const QRect& candidate) {
    return available.contains(candidate) &&
           std::none_of(placed.begin(), placed.end(),
                        [&](const QRect& window) { return window.intersects(candidate); });
}

QPoint WindowPlacement::Cascade(const QRect& available, const QRect& last, const QSize& frameSize) {
    // One step down and right of the last window, pulled back in where the frame would stick
    // out; a frame larger than the screen keeps its title bar on it (top-left corner).
    const int x = std::min(last.left() + CascadeStep, available.right() + 1 - frameSize.width());
    const int y = std::min(last.top() + CascadeStep, available.bottom() + 1 - frameSize.height());
    return {std::max(x, available.left()), std::max(y, available.top())};
}
