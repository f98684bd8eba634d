#include "app/BridgeStack.h"

#include <QWidget>

#include "mcp2210/HidapiBus.h"
#include "virtualboard/VirtualBoardWindow.h"

BridgeStack::BridgeStack(const CommandLine& options, SpiLog::TroubleObserver logTrouble,
                         virtualboard::Pacing pacing) {
    if (options.virtualBoard) {
        board_ = std::make_unique<virtualboard::VirtualBoard>(pacing);
        driver_ = std::make_unique<mcp2210::Mcp2210Library>(board_->HidBus());
    } else {
        hidBus_ = std::make_unique<mcp2210::HidapiBus>();
        driver_ = std::make_unique<mcp2210::Mcp2210Library>(*hidBus_);
    }
    if (!options.spiLogFile.empty()) {
        auto log = std::make_unique<SpiLog>();
        std::string error;
        if (log->OpenFile(options.spiLogFile, &error, logTrouble)) {
            spiLog_ = std::move(log);
            logging_ = std::make_unique<LoggingBridge>(*driver_, *spiLog_);
        } else if (logTrouble) {
            logTrouble(error + "; going on without the SPI log");
        }
    }
}

BridgeStack::~BridgeStack() = default;

BridgeLibrary& BridgeStack::Library() {
    if (logging_) {
        return *logging_;
    }
    return *driver_;
}

void BridgeStack::ShowBoardWindowBeside(const QWidget& mainWindow) {
    if (!board_ || boardWindow_) {
        return;
    }
    boardWindow_ = std::make_unique<virtualboard::VirtualBoardWindow>(*board_);
    // The program ends when its main window closes, whether or not the board's is open.
    boardWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    const QRect frame = mainWindow.frameGeometry();
    boardWindow_->move(frame.right() + 1 + BoardWindowGap, frame.top());
    boardWindow_->show();
}
