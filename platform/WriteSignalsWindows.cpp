// Windows: a write raises no signal (a pipe whose reader went away fails with EPIPE, and
// a file-size limit raises none), so there is nothing to ignore or block.
#include "platform/WriteSignals.h"

namespace platform {

void IgnoreWriteSignals() {}

void BlockWriteSignals() {}

}  // namespace platform
