#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Shows `text` in a modal message box with an OK button and returns when it is closed.
// While a capture is installed (tests), the text goes to the capture instead.
void ShowMessage(const QString& text);

// Shows `text` in a message box with an OK button and returns at once, leaving the box open
// until the user closes it: for news that must not hold up what the program is doing.
// Captured like ShowMessage.
void ShowNotice(const QString& text);

// Sends every ShowMessage and ShowNotice text to `sink` for the lifetime of the guard.
class ScopedMessageCapture {
  public:
    explicit ScopedMessageCapture(std::function<void(const QString&)> sink);
    ~ScopedMessageCapture();
    ScopedMessageCapture(const ScopedMessageCapture&) = delete;
    ScopedMessageCapture& operator=(const ScopedMessageCapture&) = delete;

  private:
    std::function<void(const QString&)> previous_;
};

// Shows an error box for an exception that reached the process entry.
void ShowException(const QString& message);

// Shows the platform's error dialog with `text` (captured like ShowMessage).
void ShowError(const QString& text);

}  // namespace platform
