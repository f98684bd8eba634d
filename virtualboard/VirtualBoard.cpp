#include "virtualboard/VirtualBoard.h"

namespace virtualboard {

VirtualBoard::VirtualBoard(bool pluggedIn)
    : bridge_(chip1_, chip2_, pluggedIn), bus_(bridge_, faults_) {
    bridge_.SetTransferHook([this](const TransferRecord& record) {
        log_.Add(record.chipSelects, record.tx.data(), record.tx.size(), record.rx.data(),
                 record.rx.size());
    });
}

}  // namespace virtualboard
