#include "app/BridgeStack.h"

#include <QComboBox>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <memory>

#include "expected/CommandLines.h"
#include "expected/ExpectedDisplayWindow.h"
#include "mcp2210/HidapiBus.h"
#include "virtualboard/VirtualBoardWindow.h"

namespace {

// The commands of a wire log record in words, for the virtual board's log view; each
// command's line made once.
std::function<QStringList(const SpiLog::Record&)> Describer() {
    return [lines = std::make_shared<expected::CommandLines>()](const SpiLog::Record& record) {
        return lines->DescribeCommands(record.tx.data(), record.tx.size(), record.rx.data(),
                                       record.rx.size(), record.result);
    };
}

}  // namespace

BridgeStack::BridgeStack(const CommandLine& options, SpiLog::TroubleObserver logTrouble,
                         virtualboard::Pacing pacing) {
    if (options.virtualBoard) {
        board_ = std::make_unique<virtualboard::VirtualBoard>(pacing, true, wiring_);
        for (const std::string& name : options.virtualFaults) {
            if (const auto fault = virtualboard::FaultPlan::BridgeFaultNamed(name)) {
                board_->SetBridgeFault(*fault, true);
            }
        }
        driver_ = std::make_unique<mcp2210::Mcp2210Library>(board_->HidBus(), wiring_);
    } else {
        auto hidapi = std::make_unique<mcp2210::HidapiBus>();
        startFailure_ = hidapi->InitFailure();
        hidBus_ = std::move(hidapi);
        driver_ = std::make_unique<mcp2210::Mcp2210Library>(*hidBus_, wiring_);
    }
    if (!options.spiLogFile.empty()) {
        auto log = std::make_unique<SpiLog>();
        std::string error;
        if (log->OpenFile(options.spiLogFile, &error, logTrouble)) {
            spiLog_ = std::move(log);
        } else if (logTrouble) {
            logTrouble(error + "; going on without the SPI log");
        }
    }
    if (options.expectedDisplay) {
        expected_ = std::make_unique<expected::ExpectedDisplay>(wiring_);
    }
    if (spiLog_ && expected_) {
        logging_ = std::make_unique<LoggingBridge>(*driver_, *spiLog_, expected_.get());
    } else if (spiLog_ || expected_) {
        TransferObserver& only = spiLog_ ? static_cast<TransferObserver&>(*spiLog_) : *expected_;
        logging_ = std::make_unique<LoggingBridge>(*driver_, only);
    }
}

BridgeStack::~BridgeStack() = default;

hid::HidBus& BridgeStack::HidBus() {
    return board_ ? board_->HidBus() : *hidBus_;
}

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
    auto window = std::make_unique<virtualboard::VirtualBoardWindow>(*board_);
    window->SetLogDescriber(Describer());
    boardWindow_ = std::move(window);
    // The program ends when its main window closes, whether or not the board's is open.
    boardWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    const QRect frame = mainWindow.frameGeometry();
    boardWindow_->move(frame.right() + 1 + BoardWindowGap, frame.top());
    boardWindow_->show();
}

void BridgeStack::ShowExpectedWindowBeside(const QWidget& mainWindow, QComboBox& port1Model,
                                           QComboBox& port2Model) {
    if (!expected_ || expectedWindow_) {
        return;
    }
    expected::ExpectedDisplay& display = *expected_;
    display.SetModel(1, port1Model.currentIndex());
    display.SetModel(2, port2Model.currentIndex());
    expectedWindow_ = std::make_unique<expected::ExpectedDisplayWindow>(display);
    QObject::connect(&port1Model, &QComboBox::currentIndexChanged, expectedWindow_.get(),
                     [&display](int model) { display.SetModel(1, model); });
    QObject::connect(&port2Model, &QComboBox::currentIndexChanged, expectedWindow_.get(),
                     [&display](int model) { display.SetModel(2, model); });
    expectedWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    expectedWindow_->adjustSize();

    const QRect frame = mainWindow.frameGeometry();
    int left = frame.right() + 1 + BoardWindowGap;
    if (boardWindow_) {
        left = boardWindow_->frameGeometry().right() + 1 + BoardWindowGap;
    }
    const QScreen* screen = mainWindow.screen();
    const int width = expectedWindow_->frameGeometry().width();
    if (screen != nullptr && left + width > screen->availableGeometry().right() &&
        frame.left() - BoardWindowGap - width >= screen->availableGeometry().left()) {
        left = frame.left() - BoardWindowGap - width;
    }
    expectedWindow_->move(left, frame.top());
    expectedWindow_->show();
}
