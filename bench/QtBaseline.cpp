// The floor under the program's start-up: an empty Qt Widgets window of the main window's
// size, with the same start-up probe (app/StartupProbe.h). What the program takes beyond
// this is its own work: style, fonts, controls, pictures, the virtual board.
#include <QApplication>
#include <QWidget>

#include "app/StartupProbe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(668, 661);
    const StartupProbe probe(window);
    window.show();
    return QApplication::exec();
}
