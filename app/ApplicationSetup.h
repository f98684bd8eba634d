#pragma once

class QApplication;

inline constexpr const char* ApplicationTitle = "VT441x USB-SPI Controller";

// The application's set-up before the main window is built, in this order: worker threads'
// hand-overs run from the event loop, the title (message boxes carry it), the "Slate
// Classico" look (a style that cannot be applied is reported and the default look stays).
void SetUpApplication(QApplication& app);
