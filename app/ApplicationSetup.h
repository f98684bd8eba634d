#pragma once

class QApplication;

inline constexpr const char* ApplicationTitle = "VT441x USB-SPI Controller";
// The installed desktop entry's name (vt441x-tester.desktop), by which the desktop matches
// the program's windows to its menu entry; also the icon's name in the icon theme.
inline constexpr const char* DesktopFileName = "vt441x-tester";
// The icon in every size the package installs, inside the program, as `IconResource`.arg(size).
inline constexpr const char* IconResource = ":/icons/%1x%1/apps/vt441x-tester.png";
inline constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

// The application's set-up before the main window is built, in this order: worker threads'
// hand-overs run from the event loop, the title (message boxes carry it), the desktop entry
// and the window icon (the installed theme's, else the program's own), the "Slate Classico"
// look (a style that cannot be applied is reported and the default look stays).
void SetUpApplication(QApplication& app);
