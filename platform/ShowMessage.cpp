/*
 * Puts a text before the user in a modal box, a box that does not block, or an error box, unless a
 * capture is installed. Each of these functions first tests the one process-wide sink and, when it
 * is set, hands over the text as given, before Shown, and creates no widget. ScopedMessageCapture
 * swaps that sink and puts the former one back, so nested guards must end in reverse order.
 */
#include "platform/ShowMessage.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/Translate.h"

namespace platform {
namespace {
// An empty function means that no capture is installed.
std::function<void(const QString&)>& Capture() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

void ShowMessage(const QString& text) {
    if (Capture()) {
        Capture()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), Shown(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ShowNotice(const QString& text) {
    if (Capture()) {
        Capture()(text);
        return;
    }
    // On the heap, as the box outlives this call; WA_DeleteOnClose frees it.
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), Shown(text),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window still ends the program while the box is open.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    box->show();
}

ScopedMessageCapture::ScopedMessageCapture(std::function<void(const QString&)> sink)
    : previous_(std::move(Capture())) {
    // Replaces the moved-from function at once, as its content is unspecified.
    Capture() = std::move(sink);
}

ScopedMessageCapture::~ScopedMessageCapture() {
    Capture() = std::move(previous_);
}

void ShowException(const QString& message) {
    if (Capture()) {
        Capture()(message);
        return;
    }
    QMessageBox::critical(nullptr, QApplication::applicationName(), Shown(message));
}

}  // namespace platform

namespace platform {

void ShowError(const QString& text) {
    if (Capture()) {
        Capture()(text);
        return;
    }
    QMessageBox::critical(nullptr, QApplication::applicationName(), Shown(text));
}

}  // namespace platform
