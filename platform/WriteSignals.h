#pragma once

namespace platform {

// Ignores, for the whole process, the signals a write can raise: SIGPIPE (the reader of a
// pipe went away) and SIGXFSZ (a file reached the size limit, `ulimit -f`). Either would
// otherwise end the program at a line of its standard error or of the SPI log; ignored,
// the write fails with EPIPE or EFBIG and the writer tells it or drops the line.
void IgnoreWriteSignals();

// The same on the calling thread only, whatever the process does with those signals: for the
// threads that write files for others (the SPI log's, a standard error file's).
void BlockWriteSignals();

}  // namespace platform
