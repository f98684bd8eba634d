#include "virtualboard/VirtualBoard.h"

#include <utility>

namespace virtualboard {

VirtualBoard::VirtualBoard(Pacing pacing, bool pluggedIn, const board::BoardWiring& wiring)
    : bridge_(chip1_, chip2_, pacing, pluggedIn, wiring), bus_(bridge_, faults_) {
    bridge_.SetTransferHook([this](const TransferRecord& record) {
        log_.Add(record.chipSelects, record.tx.data(), record.tx.size(), record.rx.data(),
                 record.rx.size());
        NotifyChange();
    });
}

void VirtualBoard::PlugIn() {
    bridge_.PlugIn();
    NotifyChange();
}

void VirtualBoard::Unplug() {
    bridge_.Unplug();
    NotifyChange();
}

void VirtualBoard::SetChipModel(int port, int model) {
    bridge_.SetChipModel(port, model);
    NotifyChange();
}

void VirtualBoard::SetKey(int port, int key, bool pressed) {
    bridge_.SetKey(port, key, pressed);
    NotifyChange();
}

void VirtualBoard::SetChangeObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> hold(observerMutex_);
    observer_ = std::move(observer);
}

// Called under the lock, so an observer being replaced is never running after the setter.
void VirtualBoard::NotifyChange() {
    std::lock_guard<std::mutex> hold(observerMutex_);
    if (observer_) {
        observer_();
    }
}

}  // namespace virtualboard
