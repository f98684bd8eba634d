#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace virtualboard {

// Faults of the virtual board a user or a test can cause.
enum class Fault {
    StatusPoll,  // the device's presence check, and command 0x10
    Transfer,    // command 0x42
    PinRead,     // command 0x31
};
inline constexpr int FaultKinds = 3;

// Ways the bridge itself can differ from the part the driver expects: each stays on until it
// is switched off, and shows on USB as a bridge with other firmware would show it. Played by
// the simulated bridge (SimulatedBridge::SetBridgeFault), so every transport serves them.
// The first five are faults; the others are the other answer to a question about the part
// that no datasheet table settles, where the simulated bridge has to guess (each guess says so
// where it is made): the driver must work with either answer.
enum class BridgeFault {
    LyingBitRate,       // 0x40 and 0x41 report an applied bit rate of 1 bit/s
    LyingDelays,        // 0x40 and 0x41 report each of the three delays as 65535 steps
    SlowBusy,           // every 0x42 is answered busy, 249 ms after it was sent
    StaleSettingsEcho,  // 0x40 answers with the settings as they stood before it
    KeyLinesOutputs,    // 0x32 leaves the key lines (the wiring's) outputs
    // The other answers:
    ChipSettingsWhileBusy,   // 0x21 is taken while a transfer runs (instead of busy)
    BusKept,                 // the bus owner stays this bridge after a transfer while byte 17
                             // bit 0 keeps the bus (instead of none once it is done)
    IdlePollStarts,          // a 0x42 with no data and nothing under way starts a transaction
                             // that waits for its bytes (instead of answering it finished)
    ZeroTransactionRefused,  // 0x40 asking for 0 bytes per transaction changes nothing and
                             // answers the settings held (instead of taking it as 1)
    UnreadAnswerKept,        // an answer left unread when a device closes is the first read
                             // of the next one opened (instead of going with the device);
                             // on the in-memory bus only: behind a gadget the host's HID
                             // driver decides what an unread answer becomes
};
inline constexpr int BridgeFaultKinds = 10;

// Which requests the virtual USB link loses. A lost request never reaches the bridge and is
// never answered, so the host's read of its response times out. Each fault can be armed for
// the next request(s) of its command and, apart from that, with a probability drawn from a
// seeded generator (the same seed loses the same requests). Also: a bridge that cannot be
// opened. Thread-safe.
class FaultPlan {
  public:
    // The next request of this kind is lost (calling it twice loses the next two).
    void FailNext(Fault fault);
    // Each request of this kind is lost with probability p (0 stops it), from `seed`.
    void FailWithProbability(Fault fault, double p, std::uint32_t seed);
    // Disarms every fault of requests (opening is left as it is).
    void Clear();

    void SetOpenRefused(bool refused);
    bool OpenRefused() const;

    // The names of the faults, and back: a bridge fault as the command line names it
    // ("lying-bit-rate", ...), a lost request as the gadget board's commands do ("status",
    // "transfer", "pinread").
    static const char* NameOf(BridgeFault fault);
    static std::optional<BridgeFault> BridgeFaultNamed(std::string_view name);
    static const char* NameOf(Fault fault);
    static std::optional<Fault> FaultNamed(std::string_view name);

    // Decides for one request with this command code; true: lose it.
    bool TakeFailure(std::uint8_t commandCode);
    // How many requests of this kind were lost.
    std::uint64_t Fired(Fault fault) const;
    // How many one-shot failures of this kind are still armed.
    int Armed(Fault fault) const;

    static std::uint8_t CommandOf(Fault fault);
    static const char* RefusalReason();

  private:
    struct Plan {
        int next = 0;
        double probability = 0;
        std::mt19937 random;
        std::uint64_t fired = 0;
    };
    Plan* PlanFor(std::uint8_t commandCode);

    mutable std::mutex mutex_;
    std::array<Plan, FaultKinds> plans_{};
    bool openRefused_ = false;
};

}  // namespace virtualboard
