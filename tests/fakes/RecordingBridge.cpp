/*
 * Stands in for the bridge library: each bridge call takes the mutex, passes through Begin,
 * appends a Record of its arguments and answers from the script fields. Begin comes first, so a
 * call it makes throw writes no output and uses up no queued value. The inspection methods read
 * the same record list under the same mutex and return copies, which a test can go through while
 * other threads keep calling.
 */
#include "tests/fakes/RecordingBridge.h"

using Lock = std::lock_guard<std::recursive_mutex>;

// Runs with the mutex already held by the calling method. It is recursive, so the hook may use the
// inspection methods from this thread, but a hook that waits for another thread needing this mutex
// would hang.
void RecordingBridge::Begin(Call call) {
    if (onCall) {
        onCall(call);
    }
    // Tested after the hook, so a hook can set throwOn for the very call it was told of. It is not
    // cleared here: later calls of that kind throw too.
    if (throwOn && *throwOn == call) {
        // The failed call is still recorded, with handle 0 and no arguments or bytes: CountOf,
        // Calls and Transfers include it, while Commands gets nothing from it.
        records_.push_back({call, 0, 0, {}, {}, 0});
        throw std::runtime_error("scripted failure");
    }
}

std::vector<RecordingBridge::Record> RecordingBridge::Records() const {
    Lock lock(mutex);
    return records_;
}

std::vector<RecordingBridge::Record> RecordingBridge::Transfers() const {
    Lock lock(mutex);
    std::vector<Record> out;
    for (const Record& r : records_) {
        if (r.call == Call::Transfer) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<RecordingBridge::Call> RecordingBridge::Calls() const {
    Lock lock(mutex);
    std::vector<Call> out;
    for (const Record& r : records_) {
        out.push_back(r.call);
    }
    return out;
}

std::size_t RecordingBridge::CountOf(Call call) const {
    Lock lock(mutex);
    std::size_t n = 0;
    for (const Record& r : records_) {
        n += r.call == call ? 1 : 0;
    }
    return n;
}

void RecordingBridge::ClearRecords() {
    Lock lock(mutex);
    records_.clear();
}

std::vector<RecordingBridge::Command> RecordingBridge::Commands() const {
    Lock lock(mutex);
    std::vector<Command> out;
    for (const Record& r : records_) {
        if (r.call != Call::Transfer) {
            continue;
        }
        // Splits the bytes into address and data pairs: 0C 01 0A 05 gives (0C, 01) and (0A, 05),
        // both with the transfer's mask. An odd last byte is dropped, and comparing i + 1 avoids
        // the wrap that size() - 1 would have on an empty transfer.
        for (std::size_t i = 0; i + 1 < r.tx.size(); i += 2) {
            out.push_back({r.csMask, r.tx[i], r.tx[i + 1]});
        }
    }
    return out;
}

std::int32_t RecordingBridge::CountBridges(std::uint16_t vendorId, std::uint16_t productId) {
    Lock lock(mutex);
    Begin(Call::CountBridges);
    records_.push_back({Call::CountBridges, 0, 0, {vendorId, productId}, {}, 0});
    return count;
}

BridgeLibrary::Handle RecordingBridge::OpenByIndex(std::uint16_t vendorId, std::uint16_t productId,
                                                   std::int32_t index, void* serialOut,
                                                   void* infoOut) {
    Lock lock(mutex);
    Begin(Call::OpenByIndex);
    // The index is stored as unsigned, so -1 reads back as 0xFFFFFFFF; of the two pointers only
    // whether they were given is kept, as 1 or 0.
    records_.push_back({Call::OpenByIndex,
                        0,
                        0,
                        {vendorId, productId, static_cast<std::uint32_t>(index),
                         static_cast<std::uint32_t>(serialOut != nullptr),
                         static_cast<std::uint32_t>(infoOut != nullptr)},
                        {},
                        0});
    return openHandle;
}

std::int32_t RecordingBridge::LastOpenError() {
    Lock lock(mutex);
    Begin(Call::LastOpenError);
    records_.push_back({Call::LastOpenError, 0, 0, {}, {}, 0});
    return openError;
}

std::int32_t RecordingBridge::WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                                    std::uint16_t productId,
                                                    std::uint8_t powerOption,
                                                    std::uint8_t remoteWakeUp,
                                                    std::uint16_t currentMa) {
    Lock lock(mutex);
    Begin(Call::WriteUsbKeyParameters);
    records_.push_back({Call::WriteUsbKeyParameters,
                        handle,
                        0,
                        {vendorId, productId, powerOption, remoteWakeUp, currentMa},
                        {},
                        0});
    return 0;
}

std::int32_t RecordingBridge::WritePinConfiguration(
    Handle handle, std::uint8_t selector, const std::uint8_t* pinRoles, std::uint32_t defaultOutput,
    std::uint32_t defaultDirection, std::uint8_t remoteWakeUp, std::uint8_t interruptMode,
    std::uint8_t noBusRelease) {
    Lock lock(mutex);
    Begin(Call::WritePinConfiguration);
    Record r{Call::WritePinConfiguration, handle, selector, {}, {}, 0};
    // Reads nine roles, so pinRoles must point at that many. They become args 0 to 8, and the
    // values below args 9 to 13.
    for (int i = 0; i < 9; ++i) {
        r.args.push_back(pinRoles[i]);
    }
    r.args.insert(r.args.end(),
                  {defaultOutput, defaultDirection, remoteWakeUp, interruptMode, noBusRelease});
    records_.push_back(r);
    return 0;
}

std::int32_t RecordingBridge::WritePinDirections(Handle handle, std::uint32_t directions) {
    Lock lock(mutex);
    Begin(Call::WritePinDirections);
    records_.push_back({Call::WritePinDirections, handle, 0, {directions}, {}, 0});
    return 0;
}

std::int32_t RecordingBridge::WriteSpiSettings(
    Handle handle, std::uint8_t selector, std::uint32_t* bitRate, std::uint32_t* idleCs,
    std::uint32_t* activeCs, std::uint32_t* csToDataDelayUs, std::uint32_t* dataToCsDelayUs,
    std::uint32_t* betweenBytesDelayUs, std::uint32_t* bytesPerTransaction, std::uint8_t* spiMode) {
    Lock lock(mutex);
    Begin(Call::WriteSpiSettings);
    records_.push_back({Call::WriteSpiSettings,
                        handle,
                        selector,
                        {*bitRate, *idleCs, *activeCs, *csToDataDelayUs, *dataToCsDelayUs,
                         *betweenBytesDelayUs, *bytesPerTransaction, *spiMode},
                        {},
                        0});
    return 0;
}

std::int32_t RecordingBridge::ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                                            std::uint8_t* busOwner, std::uint8_t* ready) {
    Lock lock(mutex);
    Begin(Call::ReadSpiStatus);
    records_.push_back({Call::ReadSpiStatus, handle, 0, {}, {}, 0});
    *busReleaseStatus = 1;
    *busOwner = 1;
    // Each call uses up one queued value: with {0, 1} queued, the second call reports 1 and the
    // third 0 again.
    if (readyValues.empty()) {
        *ready = 0;
    } else {
        *ready = readyValues.front();
        readyValues.pop_front();
    }
    return statusResult;
}

std::int32_t RecordingBridge::Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                                       std::uint32_t* bitRate, std::uint32_t* count,
                                       std::uint32_t csMask) {
    Lock lock(mutex);
    Begin(Call::Transfer);
    // Copies the bytes before rx is filled, so the record keeps what was sent even if both are one
    // buffer; args[1] likewise keeps the requested count when reportedCount replaces it below.
    Record r{Call::Transfer, handle, 0, {*bitRate, *count}, {tx, tx + *count}, csMask};
    records_.push_back(r);
    std::int32_t result = 0;
    if (!transferResults.empty()) {
        result = transferResults.front();
        transferResults.pop_front();
    }
    // Filled even when the result is a failure; without rxByte, a sent 0x0C comes back as 0xF3.
    for (std::size_t i = 0; i < r.tx.size(); ++i) {
        rx[i] = rxByte ? rxByte(r.tx, i) : static_cast<std::uint8_t>(~r.tx[i]);
    }
    if (reportedCount) {
        *count = *reportedCount;
    }
    return result;
}

std::int32_t RecordingBridge::ReadPinValues(Handle handle, std::uint32_t* pins) {
    Lock lock(mutex);
    Begin(Call::ReadPinValues);
    records_.push_back({Call::ReadPinValues, handle, 0, {}, {}, 0});
    *pins = pinWord;
    return pinResult;
}
