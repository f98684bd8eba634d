/*
 * Gives the application object its names, icon and style; the window icon falls back to one
 * assembled from the images inside the program.
 */
#include "app/ApplicationSetup.h"

#include <QApplication>
#include <QIcon>

#include "app/SlateClassico.h"
#include "platform/MainThread.h"

namespace {

QIcon OwnIcon() {
    QIcon icon;
    for (int size : IconSizes) {
        // arg() fills both %1 marks, so 16 gives :/icons/16x16/apps/vt441x-tester.png.
        icon.addFile(QString::fromUtf8(IconResource).arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

void SetUpApplication(QApplication& app) {
    platform::InstallQtHandOverWaker();
    QApplication::setApplicationName(ApplicationTitle);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromUtf8(DesktopFileName), OwnIcon()));
    slate::TrySetStyle(app);  // its result does not matter: it has told the user already
}
