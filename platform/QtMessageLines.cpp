#include "platform/QtMessageLines.h"

#include <QString>
#include <QtGlobal>

namespace platform {
namespace {

// Qt's handler is a plain function: the writer it uses lives here, never destroyed, since Qt
// may still warn while the process's static objects go.
std::shared_ptr<ErrorLineWriter>& Lines() {
    static auto* lines = new std::shared_ptr<ErrorLineWriter>;
    return *lines;
}

void WriteQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Lines()->Write(qFormatLogMessage(type, context, message).toStdString());
}

}  // namespace

void SendQtMessagesTo(std::shared_ptr<ErrorLineWriter> lines) {
    Lines() = std::move(lines);
    qInstallMessageHandler(WriteQtMessage);
}

}  // namespace platform
