#include "platform/QtStartFailure.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

struct Installed {
    std::string text;
    QtMessageHandler previous = nullptr;
};

// Qt's handler is a plain function: what it needs lives here while a guard does.
Installed& Current() {
    static auto* installed = new Installed;
    return *installed;
}

void EndOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (Current().previous != nullptr) {
            Current().previous(type, context, message);
        }
        return;
    }
    // Straight to the descriptor: the program ends before any writer thread could run.
    std::fputs(Current().text.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(QtStartFailure::ExitStatus);
}

}  // namespace

QtStartFailure::QtStartFailure(std::string text) {
    Current().text = std::move(text);
    Current().previous = qInstallMessageHandler(EndOnFatal);
}

QtStartFailure::~QtStartFailure() {
    qInstallMessageHandler(Current().previous);
    Current().previous = nullptr;
}

}  // namespace platform
