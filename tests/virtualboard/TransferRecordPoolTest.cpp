/*
 * Checks a pool that lends transfer records through leases. A lease that goes out of scope gives
 * its record back, and the next Take() gets that same record with its vector capacity kept; leases
 * alive together get different ones. Made() tells reuse from new records, on one thread and across
 * many.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "virtualboard/TransferRecordPool.h"

using virtualboard::TransferRecord;
using virtualboard::TransferRecordPool;

namespace {

TEST(TransferRecordPool, ARecordGivenBackIsLentAgainWithItsRoom) {
    TransferRecordPool pool;
    const TransferRecord* first = nullptr;
    {
        TransferRecordPool::Lease lease = pool.Take();
        lease.Record().tx.assign(300, 0xAA);
        first = &lease.Record();
    }
    TransferRecordPool::Lease again = pool.Take();
    // Only the address is compared; the old pointer isn't read through.
    EXPECT_EQ(&again.Record(), first);
    EXPECT_GE(again.Record().tx.capacity(), 300u);
    EXPECT_EQ(pool.Made(), 1u);
}

TEST(TransferRecordPool, RecordsLentAtOnceAreApart) {
    TransferRecordPool pool;
    TransferRecordPool::Lease a = pool.Take();
    TransferRecordPool::Lease b = pool.Take();
    a.Record().tx = {1};
    b.Record().tx = {2};
    EXPECT_NE(&a.Record(), &b.Record());
    EXPECT_EQ(a.Record().tx, std::vector<std::uint8_t>{1});
    EXPECT_EQ(pool.Made(), 2u);
}

// Threads that start, borrow and end one after another share one record: nothing of the
// pool's belongs to a thread, so nothing is freed when one ends.
TEST(TransferRecordPool, ThreadsThatEndOneAfterAnotherShareOneRecord) {
    TransferRecordPool pool;
    // Sizes grow from 1 to 100 bytes, and join() ends each lease before the next thread starts, so
    // the one record ends with room for 100.
    for (int i = 0; i < 100; ++i) {
        std::thread([&pool, i] {
            TransferRecordPool::Lease lease = pool.Take();
            lease.Record().tx.assign(static_cast<std::size_t>(i + 1), 0x55);
        }).join();
    }
    EXPECT_EQ(pool.Made(), 1u);
    EXPECT_GE(pool.Take().Record().tx.capacity(), 100u);
}

}  // namespace
