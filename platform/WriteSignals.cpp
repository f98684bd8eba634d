/*
 * Sets both dispositions for the process; programs it starts through exec inherit them.
 */
#include "platform/WriteSignals.h"

#include <csignal>

namespace platform {

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
