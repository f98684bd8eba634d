#pragma once

#include <memory>

#include "platform/ErrorLineWriter.h"

namespace platform {

// Has Qt's own messages (warnings from its plugins and classes, on any thread) written through
// `lines`, so that a standard error nobody reads stalls no thread of the program, Qt's
// included. Once, at start-up, before the application object; the writer is kept.
void SendQtMessagesTo(std::shared_ptr<ErrorLineWriter> lines);

}  // namespace platform
