// Unit1: the SPI command channel TSpiChannel.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "board/BoardWiring.h"
#include "bus/BitRateScale.h"
#include "bus/BridgeLibrary.h"

// The program's only path to the display-driver chips: it batches two-byte chip commands
// per chip select (up to eight a transfer) and moves them through the bridge library.
//
// The channel has no lock: every caller holds the bus lock for each call. It reads the main
// window's `Connected` flag before it moves data and clears it when a status poll, a transfer
// or a pin read fails (LoseConnection); it never sets it. No operation allocates memory.
class TSpiChannel {
  public:
    static constexpr std::uint16_t BridgeVid = 0x04D8;
    static constexpr std::uint16_t BridgePid = 0x00DE;
    static constexpr std::uint32_t BatchBytes = 16;  // eight commands
    static constexpr std::uint32_t AreaBytes = 64;
    // Status polls made before a bridge that never reports ready counts as failed
    // (each poll is one USB round trip, so this is about a second on real hardware).
    static constexpr int MaxReadyPolls = 500;

    // `wiring`: the board's, whose pin roles and chip selects the channel configures.
    TSpiChannel(BridgeLibrary& library, std::atomic<bool>& connected,
                const board::BoardWiring& wiring = {});
    TSpiChannel(const TSpiChannel&) = delete;
    TSpiChannel& operator=(const TSpiChannel&) = delete;

    std::int32_t CountDevices();
    BridgeLibrary::Handle Open(std::int32_t index);
    void Configure(std::uint32_t bitRate);
    void SetBitRate(std::uint32_t bitRate);
    void Queue(std::uint8_t address, std::uint8_t data, std::int32_t chipSelect);
    void Flush();
    std::uint16_t WriteRead(std::uint8_t address, std::uint8_t data, std::int32_t chipSelect);
    std::uint32_t ReadPins();

    // The main window's connection flag, as the channel sees it.
    std::atomic<bool>& ConnectedFlag() { return connected_; }
    bool IsConnected() const { return connected_.load(); }
    // Raises the connection flag for a connection just made (the monitor, after opening and
    // configuring the bridge) and counts it. A user of the bus that noted the count when it
    // began can tell that its connection was lost even when a new one came up meanwhile.
    void BeginConnection() {
        ++connections_;
        connected_.store(true);
    }
    std::uint32_t Connections() const { return connections_.load(); }
    // Lowers the connection flag. When it was up, the connection it stood for is lost and the
    // library is told so (BridgeLibrary::ConnectionLost), once: the calls that fail after it,
    // and the monitor's finding that the bridge has gone, tell nothing more. With the bus lock
    // held, so the notice comes after the last transfer of that connection.
    void LoseConnection();

    const board::BoardWiring& Wiring() const { return wiring_; }

    // Read-only views for tests and diagnostics.
    std::uint32_t PendingBytes() const { return PendingCount; }
    std::int32_t PendingChipSelect() const { return BatchCs; }
    std::uint32_t CurrentBitRate() const { return BitRate; }
    BridgeLibrary::Handle CurrentHandle() const { return Handle; }
    std::uint16_t LastReply() const { return LastWord; }

  private:
    bool WaitReady();  // false (and the connection lost) when the bridge failed or never got ready
    // The bridge's SPI transfer settings from the fields; `selector` and `bytesPerTransaction`
    // as BridgeLibrary::WriteSpiSettings takes them.
    std::int32_t WriteTransferSettings(std::uint8_t selector, std::uint32_t* bytesPerTransaction);

    BridgeLibrary& library_;
    std::atomic<bool>& connected_;
    std::atomic<std::uint32_t> connections_{0};
    const board::BoardWiring wiring_;
    const board::PinRoleTable PinRoles;

    std::uint16_t LastWord = 0xFFFF;
    std::uint8_t TransferStatus = 0;
    std::uint8_t StatusByte1 = 0;
    std::uint8_t StatusByte2 = 0;
    std::uint32_t PinWord = 0;
    std::array<std::uint8_t, AreaBytes> TxBuffer{};
    std::array<std::uint8_t, AreaBytes> Pending{};
    std::array<std::uint8_t, AreaBytes> RxBuffer{};
    std::uint32_t PendingCount = 0;
    std::uint32_t TransferLength = 0;
    std::uint32_t BitRate = bitrate::ConnectBitRate;
    std::uint32_t IdleCs = 0x01FF;
    std::uint32_t ActiveCs;  // every bit set but the chip selects' (active low)
    std::int32_t BatchCs = 1;
    // The three delays of the transfer settings, in microseconds. They are numbered as the
    // channel always had them, not in the order the bridge takes them: Delay1 is the chip
    // select's lead before the first byte, Delay3 its lag after the last, Delay2 the gap
    // between bytes (WriteTransferSettings passes them where the bridge wants each).
    std::uint32_t Delay1 = 300;
    std::uint32_t Delay2 = 0;
    std::uint32_t Delay3 = 0;
    std::uint32_t BytesPerTransaction = 2;
    std::uint8_t SpiMode = 3;
    BridgeLibrary::Handle Handle = BridgeLibrary::InvalidHandle;
};
