#include "virtualboard/TransferRecordPool.h"

namespace virtualboard {

TransferRecordPool::Lease TransferRecordPool::Take() {
    std::unique_ptr<TransferRecord> record;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!spare_.empty()) {
            record = std::move(spare_.back());
            spare_.pop_back();
        } else {
            ++made_;
        }
    }
    if (!record) {
        record = std::make_unique<TransferRecord>();
    }
    return Lease(*this, std::move(record));
}

std::size_t TransferRecordPool::Made() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return made_;
}

void TransferRecordPool::GiveBack(std::unique_ptr<TransferRecord> record) {
    const std::lock_guard<std::mutex> hold(mutex_);
    // Never more spares than records made: after the first time, this takes no new room.
    spare_.push_back(std::move(record));
}

}  // namespace virtualboard
