#include "bus/Unit1.h"

#include <algorithm>

// Chip selects are active low: a mask of 0x0003 gives an ActiveCs of 0xFFFC.
TSpiChannel::TSpiChannel(BridgeLibrary& library, std::atomic<bool>& connected,
                         const board::BoardWiring& wiring)
    : library_(library),
      connected_(connected),
      wiring_(wiring),
      PinRoles(wiring.PinRoles()),
      ActiveCs(0xFFFFu & ~static_cast<std::uint32_t>(wiring.ChipSelects())) {}

std::int32_t TSpiChannel::CountDevices() {
    return library_.CountBridges(BridgeVid, BridgePid);
}

// The open error decides, not the returned handle: on an error the stored handle becomes
// InvalidHandle.
BridgeLibrary::Handle TSpiChannel::Open(std::int32_t index) {
    Handle = library_.OpenByIndex(BridgeVid, BridgePid, index, nullptr, nullptr);
    if (library_.LastOpenError() != 0) {
        Handle = BridgeLibrary::InvalidHandle;
    }
    return Handle;
}

void TSpiChannel::Configure(std::uint32_t bitRate) {
    BitRate = bitRate;
    try {
        library_.WriteUsbKeyParameters(Handle, BridgeVid, BridgePid, 128, 0, 500);
        library_.WritePinConfiguration(Handle, 1, PinRoles.data(), wiring_.defaultOutputs,
                                       wiring_.defaultDirections, 0, 0, 1);
        library_.WritePinDirections(Handle, wiring_.defaultDirections);
        WriteTransferSettings(1, &TransferLength);
    } catch (...) {
        // Configuration results are not examined; a failure shows at the first transfer.
    }
}

// Flush passes BitRate too, so commands still queued go out at the new rate.
void TSpiChannel::SetBitRate(std::uint32_t bitRate) {
    BitRate = bitRate;
    WriteTransferSettings(0, &BytesPerTransaction);
}

std::int32_t TSpiChannel::WriteTransferSettings(std::uint8_t selector,
                                                std::uint32_t* bytesPerTransaction) {
    std::uint32_t* const csToData = &Delay1;
    std::uint32_t* const dataToCs = &Delay3;
    std::uint32_t* const betweenBytes = &Delay2;
    return library_.WriteSpiSettings(Handle, selector, &BitRate, &IdleCs, &ActiveCs, csToData,
                                     dataToCs, betweenBytes, bytesPerTransaction, &SpiMode);
}

void TSpiChannel::Queue(std::uint8_t address, std::uint8_t data, std::int32_t chipSelect) {
    if (chipSelect != BatchCs) {
        // Sent before BatchCs changes, so the queued commands reach the chip they were meant for.
        Flush();
        BatchCs = chipSelect;
    }
    if (PendingCount + 2 > AreaBytes) {
        // Only reachable when kept bytes of failed transfers piled up: those bytes belong to a
        // connection that has failed, so the old batch goes and the new command is kept.
        PendingCount = 0;
    }
    Pending[PendingCount] = address;
    Pending[PendingCount + 1] = data;
    PendingCount += 2;
    // The eighth command brings the count to 16 and sends the batch without waiting for a caller's
    // Flush.
    if (PendingCount >= BatchBytes) {
        Flush();
    }
}

void TSpiChannel::LoseConnection() {
    // Every caller holds the bus lock, but the monitor raises the flag without it: exchange,
    // so that of two losers of one connection only one tells.
    if (connected_.exchange(false)) {
        library_.ConnectionLost();
    }
}

bool TSpiChannel::WaitReady() {
    for (int poll = 0; poll < MaxReadyPolls; ++poll) {
        if (library_.ReadSpiStatus(Handle, &StatusByte1, &StatusByte2, &TransferStatus) != 0) {
            LoseConnection();
            return false;
        }
        if (TransferStatus == 0) {
            return true;
        }
    }
    LoseConnection();  // a bridge that never gets ready is treated as a failed poll
    return false;
}

void TSpiChannel::Flush() {
    if (PendingCount == 0) {
        return;
    }
    if (!connected_.load()) {
        PendingCount = 0;
        return;
    }
    if (!WaitReady()) {
        return;
    }
    std::copy_n(Pending.begin(), PendingCount, TxBuffer.begin());
    TransferLength = PendingCount;
    if (library_.Transfer(Handle, TxBuffer.data(), RxBuffer.data(), &BitRate, &TransferLength,
                          static_cast<std::uint32_t>(BatchCs)) != 0) {
        LoseConnection();
        return;
    }
    PendingCount = 0;
}

// The command is the last of its batch, so its reply is the last two bytes received. If it was the
// eighth, Queue has already sent it and the Flush here finds nothing to do. On failure the result
// is the previous reply, or 0xFFFF before the first one.
std::uint16_t TSpiChannel::WriteRead(std::uint8_t address, std::uint8_t data,
                                     std::int32_t chipSelect) {
    Queue(address, data, chipSelect);
    Flush();
    if (!connected_.load()) {
        return LastWord;
    }
    if (!WaitReady()) {
        return LastWord;
    }
    // The library reports the length it moved; only a length of at least one command inside
    // the buffer names two received bytes.
    if (TransferLength >= 2 && TransferLength <= AreaBytes) {
        // The low byte comes first: 0x34 then 0x12 gives 0x1234. With 16 bytes moved these are
        // RxBuffer[14] and RxBuffer[15].
        LastWord = static_cast<std::uint16_t>(RxBuffer[TransferLength - 2] +
                                              256 * RxBuffer[TransferLength - 1]);
    }
    return LastWord;
}

std::uint32_t TSpiChannel::ReadPins() {
    if (library_.ReadPinValues(Handle, &PinWord) != 0) {
        LoseConnection();
        return 0xFFFF;
    }
    return PinWord;
}
