#pragma once

#include <cstdio>
#include <string>

// Tells the user why the bridge cannot be opened: one line on `err`, and the main window's
// status tooltip. Called on the monitor thread while it holds the bus lock, so the tooltip is
// posted to the user-interface thread and not waited for; it reaches the window that Form1
// names when the post is carried out.
void ReportOpenFailure(const std::string& reason, std::FILE* err = stderr);
