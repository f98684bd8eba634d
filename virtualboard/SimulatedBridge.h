#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "board/BoardWiring.h"
#include "chip/SimulatedChip.h"
#include "virtualboard/BridgeSettings.h"
#include "virtualboard/FaultPlan.h"
#include "virtualboard/NonVolatileMemory.h"
#include "virtualboard/SpiEngine.h"
#include "virtualboard/TransferRecordPool.h"

namespace virtualboard {

// Counts for performance work: what the host asked of the bridge and what the wire carried.
struct BridgeCounters {
    std::uint64_t exchanges = 0;                  // reports answered
    std::uint64_t busyAnswers = 0;                // of them answered 0xF8
    std::uint64_t transfers = 0;                  // SPI transactions completed on the wire
    std::uint64_t bytes = 0;                      // SPI bytes clocked
    std::array<std::uint64_t, 256> perCommand{};  // reports answered, by command code
    std::int64_t frameUs = 0;     // USB frame time of the exchanges and read timeouts
    std::int64_t hostWaitUs = 0;  // time the host waited without asking (HostWait)
    std::int64_t clockingUs = 0;  // wire time of the SPI bytes
    std::uint64_t nonVolatileWrites = 0;
};

// How the bridge lets USB frames, read timeouts and wire time pass (SimulatedBridge::PassTime).
enum class Pacing {
    // Sleeping on the program clock, as a real bridge takes its time (the program, the
    // benchmarks of real time).
    RealTime,
    // Without sleeping: the time is added to the bridge's own time. For a program clock of
    // simulated time, on which a holder of the bus lock asleep while other threads wait for
    // that lock would stop time for all of them (tests); on the real clock, to count time
    // without spending it.
    Accounted,
};

// A simulated MCP2210 on the interface board: it answers the bridge's 64-byte HID commands
// and drives two chips, each on the chip select and with the key line its port has in the
// board's wiring (by default port 1 on GP0 with its key line on GP2, port 2 on GP1 and GP4).
// Chip selects are active low. A chip without a
// chip-select input takes every transaction that selects either port; when two chips answer
// at once the data line is wired-AND (a 0 from either wins), and with no chip answering it
// reads 0xFF.
//
// Thread-safe: one mutex guards the bridge and its chips, so the thread that holds the bus
// lock and the user-interface thread (window, key presses) use it at once. The chips are
// owned by the caller and reached only through the bridge while it lives.
//
// Time: the bridge's own time is the program clock plus the time accounted without
// sleeping (see PassTime); it decides when the engine has clocked out its bytes.
class SimulatedBridge {
  public:
    using TransferHook = std::function<void(const TransferRecord&)>;

    SimulatedBridge(chip::SimulatedChip& port1, chip::SimulatedChip& port2, Pacing pacing,
                    bool pluggedIn = true, const board::BoardWiring& wiring = {});
    SimulatedBridge(const SimulatedBridge&) = delete;
    SimulatedBridge& operator=(const SimulatedBridge&) = delete;

    // How late a slow bridge's busy answer comes after its request.
    static constexpr std::int64_t SlowBusyUs = 249000;

    // --- USB side ---
    // Answers one request of a device opened in plug-in `generation`, with the bridge faults
    // switched on played. False (and nothing answered) when that device is gone: the bridge
    // was unplugged since. `lateUs`, when given: how long after the request the answer
    // arrives (0 but for a slow busy answer); the transport lets that time pass.
    bool Answer(const Report& request, Report& response, std::uint64_t generation,
                std::int64_t* lateUs = nullptr);
    // Bridge faults (see BridgeFault): each stays on until switched off.
    void SetBridgeFault(BridgeFault fault, bool on);
    bool HasBridgeFault(BridgeFault fault) const;
    // Which bridge this is (Exact unless set): how it rounds bit rates and what its answer to
    // 0x40 holds. Takes effect from the next request.
    void SetVariant(BridgeVariant variant);
    BridgeVariant Variant() const;
    // An answer that a device of `generation` left unread as it closed: with the bridge fault
    // UnreadAnswerKept it waits in the bridge for the next device opened, which takes it
    // (TakeUnreadAnswer, true when there was one). Gone at an unplug.
    void KeepUnreadAnswer(const Report& response, std::uint64_t generation);
    bool TakeUnreadAnswer(Report& response);
    bool Alive(std::uint64_t generation) const;
    // Attached with these ids (the ids in non-volatile memory at the last plug-in)?
    bool Enumerates(std::uint16_t vendorId, std::uint16_t productId) const;
    std::uint64_t Generation() const;

    // Power: unplugging drops every open device and powers the chips down; plugging in
    // starts the bridge from its non-volatile settings.
    void PlugIn();
    void Unplug();
    bool PluggedIn() const;

    // --- wire timing ---
    // Lets `us` of bridge time pass as the pacing given at construction says. Called without
    // any lock held.
    void PassTime(std::int64_t us);
    // The host waits `us` without asking anything (for the wire to finish): time passes as
    // in PassTime, counted apart from the frames.
    void HostWait(std::int64_t us);
    Pacing PacingMode() const { return pacing_; }
    const board::BoardWiring& Wiring() const { return wiring_; }
    std::int64_t NowUs() const;

    // --- chips (any thread) ---
    chip::ChipSnapshot Snapshot(int port) const;  // port 1 or 2, at the bridge's present time
    void SetKey(int port, int key, bool pressed);
    void SetChipModel(int port, int model);
    // Grows whenever a chip or the plug state changes.
    std::uint64_t Changes() const;

    // --- inspection ---
    BridgeCounters Counters() const;
    void ResetCounters();
    SpiSettings CurrentSpiSettings() const;
    ChipSettings CurrentChipSettings() const;
    UsbKeyParameters StoredUsbKeyParameters() const;
    std::uint16_t PinLevels() const;
    bool TransferUnderWay() const;
    // Called after each completed SPI transaction, on the thread that made it, with no
    // lock held.
    void SetTransferHook(TransferHook hook);
    // A device of this bridge was opened: calls the open hook, on the thread that opened it,
    // with no lock held.
    void DeviceOpened();
    void SetOpenHook(std::function<void()> hook);
    // Called by Unplug, on its thread with no lock held, when a device had been opened since
    // the bridge was plugged in: the program that held it lost its connection.
    void SetLossHook(std::function<void()> hook);

  private:
    class Wire;
    friend class Wire;

    // With mutex_ held:
    void PowerUp();
    void PowerDown();  // unplugged: the devices dropped, the chips without power
    std::uint16_t LevelsLocked(bool selecting) const;
    std::int64_t NowLocked() const;
    void Pass(std::int64_t us, std::int64_t BridgeCounters::*counted);
    chip::SimulatedChip& Chip(int port) const;
    // Fills the response; true when an SPI transaction ended, told in `completed`.
    bool Dispatch(const Report& request, Report& response, TransferRecord& completed);
    // The bridge faults on the answer to `request`, given the SPI settings before it.
    void PlayFaults(const Report& request, Report& response, const SpiSettings& before) const;
    bool HasFaultLocked(BridgeFault fault) const {
        return bridgeFaults_[static_cast<std::size_t>(fault)];
    }
    void AnswerStatus(Report& response) const;
    void AnswerSpiSettings(const Report& request, Report& response);
    bool AnswerTransfer(const Report& request, Report& response, TransferRecord& completed);
    void SetPins(const Report& request, std::uint16_t& pins);

    mutable std::mutex mutex_;
    chip::SimulatedChip& port1_;
    chip::SimulatedChip& port2_;
    const Pacing pacing_;
    const board::BoardWiring wiring_;
    bool pluggedIn_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t changes_ = 0;
    std::int64_t accountedUs_ = 0;

    ChipSettings chipSettings_;
    SpiSettings spiSettings_;
    std::uint16_t gpioLatch_ = PinMask;
    std::uint16_t gpioDirection_ = PinMask;
    SpiEngine engine_;
    std::uint32_t selectedLines_ = 0;      // chip-select lines low in this transaction
    std::array<bool, 2> chipTakesPart_{};  // ports 1 and 2

    NonVolatileMemory memory_;
    UsbKeyParameters enumeratedKeys_;

    std::array<bool, BridgeFaultKinds> bridgeFaults_{};
    BridgeVariant variant_ = BridgeVariant::Exact;
    bool busTaken_ = false;  // a transaction ran since power-up (for BusKept)
    bool unreadKept_ = false;
    Report unread_{};

    BridgeCounters counters_;
    TransferHook hook_;
    TransferRecordPool records_;  // its own lock: leases end after mutex_ is let go
    std::function<void()> openHook_;
    std::function<void()> lossHook_;
    bool deviceOpened_ = false;  // since the last plug-in
};

}  // namespace virtualboard
