#pragma once

// Under the thread sanitizer: keeps Qt's own pool threads out of its reports.
//
// Qt is not built with the sanitizer, so the hand-offs between the main thread and the pool
// threads on which Qt converts and scales images (pictures loading, widgets painting) are
// invisible to it, and it would report the pool's work as races. Rather than suppressing
// every report that passes through Qt's libraries, which would also hide a race of ours
// whose stack passes through Qt, every thread the pool will ever have is started at once,
// kept for the whole run and told to be ignored until it ends. The program's own threads
// never run on that pool. Does nothing in other builds.
//
// Call once from the test entry, right after the application object is made.
void IgnoreQtPoolThreadsUnderThreadSanitizer();
