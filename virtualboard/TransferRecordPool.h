#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "virtualboard/SpiEngine.h"

namespace virtualboard {

// Records of ended transfers, lent to the threads that answer requests: the bridge fills one
// under its lock and hands it to the transfer hook after letting the lock go, while another
// thread may already be ending the next transfer. A record comes back when its lease ends and
// keeps the room of its vectors, so once as many records were out at once as there are
// answering threads, a transfer costs no heap work. The pool owns the records; no thread keeps
// one past its lease, so a thread ends with nothing of the pool's to free.
class TransferRecordPool {
  public:
    class Lease {
      public:
        Lease(TransferRecordPool& pool, std::unique_ptr<TransferRecord> record)
            : pool_(pool), record_(std::move(record)) {}
        ~Lease() { pool_.GiveBack(std::move(record_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        TransferRecord& Record() { return *record_; }

      private:
        TransferRecordPool& pool_;
        std::unique_ptr<TransferRecord> record_;
    };

    TransferRecordPool() = default;
    TransferRecordPool(const TransferRecordPool&) = delete;
    TransferRecordPool& operator=(const TransferRecordPool&) = delete;

    // A spare record, or a new one when all are lent.
    Lease Take();
    // Records made so far: the most that were lent at once.
    std::size_t Made() const;

  private:
    void GiveBack(std::unique_ptr<TransferRecord> record);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<TransferRecord>> spare_;
    std::size_t made_ = 0;
};

}  // namespace virtualboard
