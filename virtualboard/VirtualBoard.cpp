#include "virtualboard/VirtualBoard.h"

#include <utility>

namespace virtualboard {

VirtualBoard::VirtualBoard(Pacing pacing, bool pluggedIn, const board::BoardWiring& wiring,
                           std::string serialNumber)
    : bridge_(chip1_, chip2_, pacing, pluggedIn, wiring),
      bus_(bridge_, faults_, std::move(serialNumber)) {
    bridge_.SetTransferHook([this](const TransferRecord& record) {
        log_.Add(record.chipSelects, record.tx.data(), record.tx.size(), record.rx.data(),
                 record.rx.size());
        if (WireCapture* capture = capture_.load()) {
            capture->Transaction(record, bridge_.CurrentSpiSettings(), bridge_.NowUs());
        }
        observer_.Notify();
    });
    // Where what the wire told of the chips may start over: a program that opens the bridge
    // anew knows nothing of them yet.
    bridge_.SetOpenHook([this] {
        log_.AddOpen();
        observer_.Notify();
    });
    // The program that held the bridge lost it with the unplug, as it would a real board.
    bridge_.SetLossHook([this] { log_.AddLoss(); });
}

void VirtualBoard::PlugIn() {
    bridge_.PlugIn();
    observer_.Notify();
}

void VirtualBoard::Unplug() {
    bridge_.Unplug();
    observer_.Notify();
}

void VirtualBoard::SetChipModel(int port, int model) {
    bridge_.SetChipModel(port, model);
    observer_.Notify();
}

void VirtualBoard::SetKey(int port, int key, bool pressed) {
    bridge_.SetKey(port, key, pressed);
    observer_.Notify();
}

}  // namespace virtualboard
