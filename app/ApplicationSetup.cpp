#include "app/ApplicationSetup.h"

#include <QApplication>

#include "app/SlateClassico.h"
#include "platform/MainThread.h"

void SetUpApplication(QApplication& app) {
    platform::InstallQtHandOverWaker();
    QApplication::setApplicationName(ApplicationTitle);
    slate::TrySetStyle(app);  // its result does not matter: it has told the user already
}
