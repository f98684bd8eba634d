#include "app/BridgeStack.h"

#include <QWidget>

#include "mcp2210/HidapiBus.h"

BridgeStack::BridgeStack(const CommandLine& options, std::string& warnings) {
    (void)options;
    (void)warnings;
    hidBus_ = std::make_unique<mcp2210::HidapiBus>();
    driver_ = std::make_unique<mcp2210::Mcp2210Library>(*hidBus_);
}

BridgeStack::~BridgeStack() = default;

BridgeLibrary& BridgeStack::Library() {
    return *driver_;
}

void BridgeStack::ShowBoardWindowBeside(const QWidget& mainWindow) {
    (void)mainWindow;
}
