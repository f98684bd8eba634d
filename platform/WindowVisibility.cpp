/*
 * Keeps one flag, whether the watched window is covered, in step with native events. The event
 * filter has each event read into a change, drops changes for other windows and hands the rest to
 * Set, which alone alters the flag.
 */
#include "platform/WindowVisibility.h"

#include <QCoreApplication>
#include <utility>

namespace platform {

WindowVisibility::WindowVisibility(std::function<void()> changed) : changed_(std::move(changed)) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
    }
}

WindowVisibility::~WindowVisibility() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

void WindowVisibility::Watch(WId window) {
    watched_ = window;
    // A native window keeps its selection while it is hidden and shown again: asked once.
    if (selected_ != window) {
        selected_ = window;
        SelectVisibilityEvents(window);
    }
    Set(false);
}

void WindowVisibility::Forget() {
    // selected_ stays, so watching the same window again skips the selection.
    watched_.reset();
    Set(false);
}

bool WindowVisibility::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/) {
    const std::optional<Change> change = ReadVisibilityChange(eventType, message);
    // An empty watched_ equals no window, so events arriving after Forget change nothing.
    if (change && watched_ == change->window) {
        Set(change->covered);
    }
    return false;
}

void WindowVisibility::Set(bool covered) {
    // Repeated reports stop here, so changed_ runs only when the flag flips.
    if (covered == covered_) {
        return;
    }
    covered_ = covered;
    if (changed_) {
        changed_();
    }
}

}  // namespace platform
