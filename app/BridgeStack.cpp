/*
 * Assembles the chain a transfer takes to a bridge: a HID bus, real or virtual, perhaps narrowed
 * to one serial number, then the MCP2210 driver, then a LoggingBridge when something has to watch
 * the transfers. The constructor works from the bus upwards, since each layer is given the one
 * below it. HidBus() and Library() return the outermost layer present. The windows are opened
 * later, on request, and are placed around the main window.
 */
#include "app/BridgeStack.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <memory>

#include <cstdio>

#include "app/WindowPlacement.h"
#include "expected/CommandLines.h"
#include "expected/ExpectedDisplayWindow.h"
#include "mcp2210/BridgeBySerial.h"
#include "mcp2210/HidapiBus.h"
#include "virtualboard/VirtualBoardWindow.h"

namespace {

// The commands of a wire log record in words, for the virtual board's log view; each
// command's line made once.
std::function<QStringList(const SpiLog::Record&)> Describer() {
    return [lines = std::make_shared<expected::CommandLines>()](const SpiLog::Record& record) {
        if (!record.IsTransfer()) {
            return QStringList();
        }
        return lines->DescribeCommands(record.tx.data(), record.tx.size(), record.rx.data(),
                                       record.rx.size(), record.result);
    };
}

// The serial number of the virtual board numbered `number` (from 1): the first board's, with
// its last digits counting on.
std::string VirtualSerialNumber(int number) {
    // Number 2 gives VB0000000002: twelve characters and the terminator, which fit in the buffer
    // for every positive int.
    char text[16];
    std::snprintf(text, sizeof text, "VB%010d", number);
    return text;
}

}  // namespace

BridgeStack::BridgeStack(const CommandLine& options, SpiLog::TroubleObserver logTrouble,
                         virtualboard::Pacing pacing) {
    if (options.virtualBoard) {
        BuildVirtualBoards(options, pacing);
    } else {
        auto hidapi = std::make_unique<mcp2210::HidapiBus>();
        // Read while the pointer still has its own type; hidBus_ below knows it only as a
        // hid::HidBus.
        startFailure_ = hidapi->InitFailure();
        hidBus_ = std::move(hidapi);
    }
    // The bus before any choice by serial number: the shared one of several virtual boards, the
    // single board's own, or the USB one.
    hid::HidBus& everyBridge = board_ ? (boardsBus_ ? *boardsBus_ : board_->HidBus()) : *hidBus_;
    if (!options.serialNumber.empty()) {
        chosenBus_ = std::make_unique<mcp2210::BridgeBySerial>(everyBridge, options.serialNumber);
    }
    // Must follow the choice by serial number: HidBus() returns chosenBus_ once that is set, and
    // the driver would otherwise be given every bridge.
    driver_ = std::make_unique<mcp2210::Mcp2210Library>(HidBus(), wiring_);
    if (!options.spiLogFile.empty()) {
        auto log = std::make_unique<SpiLog>();
        platform::Reason error;
        if (log->OpenFile(options.spiLogFile, &error, logTrouble)) {
            spiLog_ = std::move(log);
        } else if (logTrouble) {
            logTrouble(platform::Reason::Of("%1; going on without the SPI log",
                                            "%1；程序继续运行，不记录SPI日志", {error}));
        }
    }
    // A script may start the log at any line, and check the expected display at any line:
    // both watch the bus from the start.
    if (!options.scriptFile.empty() && !spiLog_) {
        // A log without a file, also made when the file of --spi-log could not be opened.
        spiLog_ = std::make_unique<SpiLog>();
    }
    if (options.expectedDisplay || !options.scriptFile.empty()) {
        expected_ = std::make_unique<expected::ExpectedDisplay>(wiring_);
    }
    if (spiLog_ && expected_) {
        expected_->StampFrom(spiLog_->StartMs());  // a transfer's milliseconds alike in both
        logging_ = std::make_unique<LoggingBridge>(*driver_, *spiLog_, expected_.get());
    } else if (spiLog_ || expected_) {
        // Exactly one of the two exists here. The cast gives both branches the common type
        // TransferObserver.
        TransferObserver& only = spiLog_ ? static_cast<TransferObserver&>(*spiLog_) : *expected_;
        logging_ = std::make_unique<LoggingBridge>(*driver_, only);
    }
}

// Defined here because the header only declares QWidget, and deleting the windows needs the whole
// class.
BridgeStack::~BridgeStack() = default;

void BridgeStack::BuildVirtualBoards(const CommandLine& options, virtualboard::Pacing pacing) {
    board_ = std::make_unique<virtualboard::VirtualBoard>(pacing, true, wiring_);
    // Holds addresses of parts of the boards. They stay valid while moreBoards_ grows, because the
    // vector moves pointers and not the boards themselves.
    std::vector<virtualboard::VirtualHidBus::Attached> attached{
        {&board_->Bridge(), &board_->Faults(), virtualboard::VirtualHidBus::FirstSerialNumber}};
    for (int number = 2; number <= options.virtualBoards; ++number) {
        const std::string serial = VirtualSerialNumber(number);
        moreBoards_.push_back(
            std::make_unique<virtualboard::VirtualBoard>(pacing, true, wiring_, serial));
        attached.push_back({&moreBoards_.back()->Bridge(), &moreBoards_.back()->Faults(), serial});
    }
    // Faults and the bridge variant are applied to the first board only; the further boards keep
    // the ones they were built with.
    for (const std::string& name : options.virtualFaults) {
        if (const auto fault = virtualboard::FaultPlan::BridgeFaultNamed(name)) {
            board_->SetBridgeFault(*fault, true);
        }
    }
    if (const auto variant = virtualboard::BridgeVariantNamed(options.virtualBridge)) {
        board_->SetBridgeVariant(*variant);
    }
    // A single board is reached through its own bus, so `attached` is then dropped.
    if (!moreBoards_.empty()) {
        boardsBus_ = std::make_unique<virtualboard::VirtualHidBus>(std::move(attached));
    }
}

virtualboard::VirtualBoard* BridgeStack::BoardNumbered(int number) {
    if (number == 1) {
        return board_.get();
    }
    // Board 2 is at index 0, board 3 at index 1. Zero and negative numbers are turned away before
    // the cast to an unsigned type.
    if (number < 2 || static_cast<std::size_t>(number - 2) >= moreBoards_.size()) {
        return nullptr;
    }
    return moreBoards_[static_cast<std::size_t>(number - 2)].get();
}

hid::HidBus& BridgeStack::HidBus() {
    if (chosenBus_) {
        return *chosenBus_;
    }
    if (boardsBus_) {
        return *boardsBus_;
    }
    return board_ ? board_->HidBus() : *hidBus_;
}

BridgeLibrary& BridgeStack::Library() {
    if (logging_) {
        return *logging_;
    }
    return *driver_;
}

void BridgeStack::ShowBoardWindowBeside(const QWidget& mainWindow) {
    // A second call leaves the window that is already there as it is.
    if (!board_ || boardWindow_) {
        return;
    }
    auto window = std::make_unique<virtualboard::VirtualBoardWindow>(*board_);
    window->SetLogDescriber(Describer());
    boardWindow_ = std::move(window);
    // The program ends when its main window closes, whether or not the board's is open.
    boardWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    PlaceBeside(mainWindow, *boardWindow_);
    boardWindow_->show();
}

void BridgeStack::ShowExpectedWindowBeside(const QWidget& mainWindow, QComboBox& port1Model,
                                           QComboBox& port2Model) {
    if (!expected_ || expectedWindow_) {
        return;
    }
    expected::ExpectedDisplay& display = *expected_;
    // The signals below report changes only, so the models already chosen are copied first.
    display.SetModel(1, port1Model.currentIndex());
    display.SetModel(2, port2Model.currentIndex());
    auto window = std::make_unique<expected::ExpectedDisplayWindow>(display);
    // Taken before the move: expectedWindow_ is a plain QWidget pointer, through which
    // SizeToContents() cannot be called.
    expected::ExpectedDisplayWindow& shown = *window;
    expectedWindow_ = std::move(window);
    // With the window as context object the connection ends when the window is destroyed, which
    // happens before expected_, and so `display`, goes.
    QObject::connect(&port1Model, &QComboBox::currentIndexChanged, expectedWindow_.get(),
                     [&display](int model) { display.SetModel(1, model); });
    QObject::connect(&port2Model, &QComboBox::currentIndexChanged, expectedWindow_.get(),
                     [&display](int model) { display.SetModel(2, model); });
    expectedWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    shown.SizeToContents();

    PlaceBeside(mainWindow, *expectedWindow_);
    expectedWindow_->show();
}

void BridgeStack::PlaceBeside(const QWidget& mainWindow, QWidget& window) const {
    const QScreen* screen = mainWindow.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    std::vector<QRect> placed{mainWindow.frameGeometry()};
    // The board's window is already stored in boardWindow_ when it is placed itself, and must not
    // count as an obstacle to itself.
    if (boardWindow_ && boardWindow_.get() != &window) {
        placed.push_back(boardWindow_->frameGeometry());
    }
    // Sized now as showing it would size it, so it is placed at the size it will have.
    if (!window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
    }
    // The new window has no frame yet: it will get the main window's decorations.
    const QSize decorations = mainWindow.frameGeometry().size() - mainWindow.size();
    window.move(
        WindowPlacement::Place(screen->availableGeometry(), placed, window.size() + decorations));
}
