#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ErrorLineWriter.h"
#include "platform/MainThread.h"
#include "platform/Reason.h"

// Tells the user what the driver found wrong with the bridge (why it cannot be opened,
// settings it applied that cannot be worked with, key lines that are not inputs): one line
// on `err`, and the reason to `show` on the user-interface thread (the main window's status
// tooltip), in both languages (the standard error takes the English words). Told on the monitor
// thread while it holds the bus lock, so the line is written without waiting (dropped when the
// standard error has no room), and `show` is posted through the receiver's liveness and never
// waited for; once the receiver is gone it is dropped. Copyable: the driver keeps a copy.
class OpenFailureReport {
  public:
    OpenFailureReport(platform::LivenessToken::Watch receiver,
                      std::function<void(const platform::Reason&)> show,
                      std::shared_ptr<platform::ErrorLineWriter> err =
                          platform::ErrorLineWriter::ForStandardError())
        : receiver_(std::move(receiver)), show_(std::move(show)), err_(err) {}

    // Any thread.
    void operator()(const platform::Reason& reason) const;

  private:
    platform::LivenessToken::Watch receiver_;
    std::function<void(const platform::Reason&)> show_;
    std::shared_ptr<platform::ErrorLineWriter> err_;
};
