#include "virtualboard/SimulatedBridge.h"

#include <algorithm>
#include <utility>

#include "platform/Clock.h"

namespace virtualboard {
namespace {

enum : std::uint8_t {
    GetStatus = 0x10,
    CancelTransfer = 0x11,
    GetChipSettings = 0x20,
    SetChipSettings = 0x21,
    SetPinValues = 0x30,
    GetPinValues = 0x31,
    SetPinDirections = 0x32,
    GetPinDirections = 0x33,
    SetSpiSettings = 0x40,
    GetSpiSettings = 0x41,
    TransferData = 0x42,
    SetNonVolatile = 0x60,
    GetNonVolatile = 0x61,
};
constexpr std::uint8_t KeepBusBit = 0x01;  // byte 17 of the chip settings: no bus release

enum : std::uint8_t {
    Ok = 0x00,
    Busy = 0xF8,
    Unknown = 0xF9,
};

}  // namespace

// The chips as the engine sees them, through the chip-select lines of the transaction.
class SimulatedBridge::Wire final : public SpiWire {
  public:
    explicit Wire(SimulatedBridge& bridge) : b_(bridge) {}

    // Passing true takes the active chip-select levels whatever the engine reports. With levels
    // 0xFFFE and chip selects 0x0003, the selected lines are 0x0001.
    std::uint32_t Select() override {
        const std::uint16_t levels = b_.LevelsLocked(true);
        b_.selectedLines_ = ~levels & b_.wiring_.ChipSelects();  // active low
        for (int port = 1; port <= 2; ++port) {
            chip::SimulatedChip& chip = b_.Chip(port);
            const bool takes = b_.wiring_.Reaches(port, chip.HasChipSelect(), b_.selectedLines_);
            // Remembered for the whole transaction, so that Clock and Release reach exactly the
            // chips that were begun here.
            b_.chipTakesPart_[port - 1] = takes;
            if (takes) {
                chip.BeginTransaction();
            }
        }
        return b_.selectedLines_;
    }

    std::uint8_t Clock(std::uint8_t out) override {
        std::uint8_t in = 0xFF;  // pulled up when no chip drives the line
        for (int port = 1; port <= 2; ++port) {
            // Answers are ANDed, as on a shared line where a low wins: 0xF0 and 0x3F together read
            // 0x30.
            if (b_.chipTakesPart_[port - 1]) {
                in &= b_.Chip(port).Exchange(out);
            }
        }
        return in;
    }

    void Release() override {
        for (int port = 1; port <= 2; ++port) {
            if (b_.chipTakesPart_[port - 1]) {
                b_.Chip(port).EndTransaction();
            }
        }
        // Forgotten here, so a second Release would not end a transaction twice.
        b_.chipTakesPart_ = {};
        b_.selectedLines_ = 0;
    }

  private:
    SimulatedBridge& b_;
};

// The chips are powered up even when the board starts unplugged, so a snapshot has a defined
// state; PlugIn takes the lock itself.
SimulatedBridge::SimulatedBridge(chip::SimulatedChip& port1, chip::SimulatedChip& port2,
                                 Pacing pacing, bool pluggedIn, const board::BoardWiring& wiring)
    : port1_(port1), port2_(port2), pacing_(pacing), wiring_(wiring) {
    port1_.PowerUp();
    port2_.PowerUp();
    if (pluggedIn) {
        PlugIn();
    }
}

// Any port other than 2 gives port 1; callers must pass a valid number.
chip::SimulatedChip& SimulatedBridge::Chip(int port) const {
    return port == 2 ? port2_ : port1_;
}

bool SimulatedBridge::Answer(const Report& request, Report& response, std::uint64_t generation,
                             std::int64_t* lateUs) {
    // The record of a transfer that ends, for the hook after the lock is let go: lent by the
    // pool, whose records keep their vectors' room, so a transfer costs no heap work.
    TransferRecordPool::Lease lease = records_.Take();
    TransferRecord& completed = lease.Record();
    bool ended = false;
    TransferHook hook;  // a copy (the board's captures one pointer, kept without the heap)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pluggedIn_ || generation != generation_) {
            return false;
        }
        response.fill(0);
        response[0] = request[0];
        if (request[0] == TransferData && HasFaultLocked(BridgeFault::SlowBusy)) {
            response[1] = Busy;  // and nothing more: the engine never sees the request
            if (lateUs) {
                *lateUs = SlowBusyUs;
            }
            return true;
        }
        if (lateUs) {
            *lateUs = 0;
        }
        Report asked = request;
        if (asked[0] == SetPinDirections && HasFaultLocked(BridgeFault::KeyLinesOutputs)) {
            const std::uint16_t keyLines = wiring_.KeyLines();
            asked[4] = static_cast<std::uint8_t>(asked[4] & ~keyLines);
            asked[5] = static_cast<std::uint8_t>(asked[5] & ~(keyLines >> 8));
        }
        const SpiSettings before = spiSettings_;
        ended = Dispatch(asked, response, completed);
        PlayFaults(asked, response, before);
        ++counters_.exchanges;
        ++counters_.perCommand[request[0]];
        if (response[1] == Busy) {
            ++counters_.busyAnswers;
        }
        if (ended) {
            ++counters_.transfers;
            hook = hook_;
        }
    }
    if (ended && hook) {
        hook(completed);
    }
    return true;
}

void SimulatedBridge::SetBridgeFault(BridgeFault fault, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    bridgeFaults_[static_cast<std::size_t>(fault)] = on;
}

bool SimulatedBridge::HasBridgeFault(BridgeFault fault) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HasFaultLocked(fault);
}

void SimulatedBridge::SetVariant(BridgeVariant variant) {
    std::lock_guard<std::mutex> lock(mutex_);
    variant_ = variant;
}

BridgeVariant SimulatedBridge::Variant() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return variant_;
}

// Guess: whether a real bridge keeps an answer the host did not read across a close and the
// next open is unverified; without the bridge fault UnreadAnswerKept it goes with the device.
void SimulatedBridge::KeepUnreadAnswer(const Report& response, std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pluggedIn_ && generation == generation_ && HasFaultLocked(BridgeFault::UnreadAnswerKept)) {
        unread_ = response;
        unreadKept_ = true;
    }
}

bool SimulatedBridge::TakeUnreadAnswer(Report& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!unreadKept_) {
        return false;
    }
    unreadKept_ = false;
    response = unread_;
    return true;
}

// Falsifies only the response; spiSettings_ keeps the true values and transfers go on using them.
// The stale echo comes first because it rewrites the settings fields, and would otherwise wipe out
// the false bit rate and delays.
void SimulatedBridge::PlayFaults(const Report& request, Report& response,
                                 const SpiSettings& before) const {
    const std::uint8_t code = request[0];
    // Refused requests keep their plain answer: a Busy reply to a settings request is never
    // dressed up with settings.
    if ((code != SetSpiSettings && code != GetSpiSettings) || response[1] != Ok) {
        return;
    }
    if (code == SetSpiSettings && HasFaultLocked(BridgeFault::StaleSettingsEcho)) {
        before.To(response);
    }
    if (HasFaultLocked(BridgeFault::LyingBitRate)) {
        Put32(response, 4, 1);
    }
    if (HasFaultLocked(BridgeFault::LyingDelays)) {
        for (int at : {12, 14, 16}) {
            Put16(response, at, 0xFFFF);
        }
    }
}

bool SimulatedBridge::Dispatch(const Report& request, Report& response, TransferRecord& completed) {
    const std::uint8_t code = request[0];
    const bool busy = engine_.Active();
    switch (code) {
        case GetStatus:
            AnswerStatus(response);
            break;
        case CancelTransfer: {
            Wire wire(*this);
            engine_.Cancel(wire);
            AnswerStatus(response);
            break;
        }
        case GetChipSettings:
            chipSettings_.To(response);
            break;
        case SetChipSettings:
            // Guess: the datasheet lists no busy answer for 0x21; whether a real board refuses
            // it while a transfer runs or takes it is for a board to show (the bridge fault
            // ChipSettingsWhileBusy takes it).
            if (busy && !HasFaultLocked(BridgeFault::ChipSettingsWhileBusy)) {
                response[1] = Busy;
                break;
            }
            chipSettings_ = ChipSettings::From(request);
            gpioLatch_ = chipSettings_.defaultOutput;
            gpioDirection_ = chipSettings_.defaultDirection;
            chipSettings_.To(response);
            break;
        case SetPinValues:
            SetPins(request, gpioLatch_);
            Put16(response, 4, LevelsLocked(engine_.Selecting()));
            break;
        case GetPinValues:
            Put16(response, 4, LevelsLocked(engine_.Selecting()));
            break;
        case SetPinDirections:
            SetPins(request, gpioDirection_);
            Put16(response, 4, gpioDirection_);
            break;
        case GetPinDirections:
            Put16(response, 4, gpioDirection_);
            break;
        case SetSpiSettings:
            if (busy) {
                response[1] = Busy;  // nothing changes while a transfer runs
                break;
            }
            AnswerSpiSettings(request, response);
            break;
        case GetSpiSettings:
            response[2] = 0x11;
            spiSettings_.To(response);
            break;
        case TransferData:
            return AnswerTransfer(request, response, completed);
        case SetNonVolatile:
            if (busy) {
                response[1] = Busy;
                break;
            }
            memory_.AnswerSet(request, response, variant_);
            counters_.nonVolatileWrites = memory_.writes;
            break;
        case GetNonVolatile:
            memory_.AnswerGet(request, response);
            break;
        default:
            response[1] = Unknown;
            break;
    }
    return false;
}

void SimulatedBridge::AnswerStatus(Report& response) const {
    // Guess: the bus owner is this bridge while it transfers and none between transfers,
    // whatever bit 0 of byte 17 says about keeping the bus; whether a real board keeps
    // ownership between transfers with that bit set is for a board to show (the bridge fault
    // BusKept keeps it).
    const bool kept = HasFaultLocked(BridgeFault::BusKept) && busTaken_ &&
                      (chipSettings_.other & KeepBusBit) != 0;
    response[1] = Ok;
    response[2] = 0x01;  // no bus-release request pending
    response[3] = engine_.Active() || kept ? 0x01 : 0x00;
    response[4] = 0;  // password attempts
    response[5] = 0;  // password not guessed
}

// The 0x40 answer: what it holds is not documented. The exact variant answers the settings as
// applied, the coarse one repeats the request (bytes 4..20) and leaves the applied ones to 0x41.
void SimulatedBridge::AnswerSpiSettings(const Report& request, Report& response) {
    if (Get16(request, 18) == 0 && HasFaultLocked(BridgeFault::ZeroTransactionRefused)) {
        spiSettings_.To(response);
        return;
    }
    spiSettings_ = SpiSettings::From(request).Applied(variant_);
    if (variant_ == BridgeVariant::Coarse) {
        std::copy(request.begin() + 4, request.begin() + 21, response.begin() + 4);
    } else {
        spiSettings_.To(response);
    }
}

// Values and directions change only on pins designated GPIO.
void SimulatedBridge::SetPins(const Report& request, std::uint16_t& pins) {
    // Collects the pins that the request may touch; the others keep their bits.
    std::uint16_t gpio = 0;
    for (int pin = 0; pin < PinCount; ++pin) {
        if (chipSettings_.designation[static_cast<std::size_t>(pin)] == ChipSettings::Gpio) {
            gpio |= static_cast<std::uint16_t>(1u << pin);
        }
    }
    const std::uint16_t wanted = Get16(request, 4) & PinMask;
    // With gpio 0x00F0, pins 0x0012 and wanted 0x0035, the kept part is 0x0002 and the new part
    // 0x0030, giving 0x0032.
    pins = static_cast<std::uint16_t>((pins & ~gpio) | (wanted & gpio));
}

bool SimulatedBridge::AnswerTransfer(const Report& request, Report& response,
                                     TransferRecord& completed) {
    const int count = request[1];
    if (count > SpiEngine::MaxPacket) {
        // Guess: how a real board answers a packet of more than 60 bytes is not known; refused
        // here (the driver never sends one).
        response[1] = Unknown;
        return false;
    }
    Wire wire(*this);
    const bool idlePoll = count == 0 && !engine_.Active();
    SpiEngine::Answer answer =
        idlePoll && HasFaultLocked(BridgeFault::IdlePollStarts)
            ? engine_.StartEmpty(spiSettings_, wire)
            : engine_.Packet(&request[4], count, spiSettings_, NowLocked(), wire);
    busTaken_ = busTaken_ || engine_.Active();
    response[1] = answer.status;
    if (answer.status != Ok) {
        return false;
    }
    response[2] = static_cast<std::uint8_t>(answer.receivedCount);
    response[3] = answer.engineStatus;
    std::copy_n(answer.received.begin(), answer.receivedCount, response.begin() + 4);
    counters_.bytes += static_cast<std::uint64_t>(answer.taken);
    counters_.clockingUs += answer.clockingUs;
    if (!answer.completed) {
        return false;
    }
    // Copied into room the caller keeps, so the hook can read it outside the lock.
    completed.chipSelects = answer.completed->chipSelects;
    completed.tx = answer.completed->tx;
    completed.rx = answer.completed->rx;
    return true;
}

std::uint16_t SimulatedBridge::LevelsLocked(bool selecting) const {
    std::uint16_t levels = 0;
    for (int pin = 0; pin < PinCount; ++pin) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        // Inputs are pulled up. Guess: a pin with a dedicated function reads high (which
        // function each pin has is one source's word but for GP6 and GP7; the program uses
        // none whose level it reads).
        bool high = true;
        switch (chipSettings_.designation[static_cast<std::size_t>(pin)]) {
            case ChipSettings::ChipSelect:
                high = ((selecting ? spiSettings_.activeCs : spiSettings_.idleCs) & bit) != 0;
                break;
            case ChipSettings::Gpio:
                if ((gpioDirection_ & bit) == 0) {
                    high = (gpioLatch_ & bit) != 0;
                } else if (const int port = wiring_.PortOfKeyLine(pin); port != 0) {
                    high = Chip(port).KeyLine();
                }
                break;
            default:
                break;
        }
        if (high) {
            levels |= bit;
        }
    }
    return levels;
}

void SimulatedBridge::PowerUp() {
    chipSettings_ = memory_.chipSettings;
    spiSettings_ = memory_.spiSettings;
    gpioLatch_ = chipSettings_.defaultOutput;
    gpioDirection_ = chipSettings_.defaultDirection;
    engine_ = SpiEngine{};
    chipTakesPart_ = {};
    selectedLines_ = 0;
    busTaken_ = false;
    unreadKept_ = false;
    enumeratedKeys_ = memory_.keys;
    port1_.PowerUp();
    port2_.PowerUp();
}

void SimulatedBridge::PlugIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated plug-in changes nothing, so the generation stays and requests under way remain
    // valid.
    if (pluggedIn_) {
        return;
    }
    pluggedIn_ = true;
    ++generation_;
    PowerUp();
    ++changes_;
}

void SimulatedBridge::Unplug() {
    std::function<void()> lost;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pluggedIn_) {
            return;
        }
        PowerDown();
        if (deviceOpened_) {
            lost = lossHook_;
        }
        deviceOpened_ = false;
    }
    if (lost) {
        lost();
    }
}

void SimulatedBridge::PowerDown() {
    pluggedIn_ = false;
    unreadKept_ = false;
    engine_ = SpiEngine{};
    chipTakesPart_ = {};
    selectedLines_ = 0;
    port1_.PowerUp();  // the board is bus-powered: the chips lose what they showed
    port2_.PowerUp();
    ++changes_;
}

bool SimulatedBridge::PluggedIn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pluggedIn_;
}

// The generation does not move on unplugging, so the plugged-in flag has to be tested as well.
bool SimulatedBridge::Alive(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pluggedIn_ && generation == generation_;
}

bool SimulatedBridge::Enumerates(std::uint16_t vendorId, std::uint16_t productId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pluggedIn_ && enumeratedKeys_.vendorId == vendorId &&
           enumeratedKeys_.productId == productId;
}

std::uint64_t SimulatedBridge::Generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void SimulatedBridge::PassTime(std::int64_t us) {
    Pass(us, &BridgeCounters::frameUs);
}

void SimulatedBridge::HostWait(std::int64_t us) {
    Pass(us, &BridgeCounters::hostWaitUs);
}

// Lets time pass and adds it to the counter the caller names, frame time or host wait. Zero and
// negative times are ignored. Accounted pacing only moves the simulated clock forward, while
// real-time pacing sleeps.
void SimulatedBridge::Pass(std::int64_t us, std::int64_t BridgeCounters::*counted) {
    if (us <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counters_.*counted += us;
        if (pacing_ == Pacing::Accounted) {
            accountedUs_ += us;
        }
    }
    // Sleeps after the lock is released, so other threads can still take snapshots or press keys
    // during the wait.
    if (pacing_ == Pacing::RealTime) {
        platform::CurrentClock().SleepUs(us);
    }
}

std::int64_t SimulatedBridge::NowUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return NowLocked();
}

// With the platform clock at 5000 and 300 accounted, the time is 5300; under real-time pacing
// nothing is accounted. The caller holds the lock.
std::int64_t SimulatedBridge::NowLocked() const {
    return platform::CurrentClock().NowUs() + accountedUs_;
}

chip::ChipSnapshot SimulatedBridge::Snapshot(int port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken at simulated time, so what depends on time in the picture keeps step with accounted
    // waits.
    return Chip(port).Snapshot(NowLocked());
}

void SimulatedBridge::SetKey(int port, int key, bool pressed) {
    std::lock_guard<std::mutex> lock(mutex_);
    Chip(port).SetKey(key, pressed);
}

void SimulatedBridge::SetChipModel(int port, int model) {
    std::lock_guard<std::mutex> lock(mutex_);
    Chip(port).SetModel(model);
}

std::uint64_t SimulatedBridge::Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Useful only for comparing two readings: it takes in plug changes and both chips' own counts.
    return changes_ + port1_.Changes() + port2_.Changes();
}

BridgeCounters SimulatedBridge::Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

void SimulatedBridge::ResetCounters() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clears the counters only; accounted time and the memory's write total go on.
    counters_ = BridgeCounters{};
}

SpiSettings SimulatedBridge::CurrentSpiSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spiSettings_;
}

ChipSettings SimulatedBridge::CurrentChipSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chipSettings_;
}

UsbKeyParameters SimulatedBridge::StoredUsbKeyParameters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // What memory holds now, which after a write can differ from the keys the board enumerated
    // with.
    return memory_.keys;
}

std::uint16_t SimulatedBridge::PinLevels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LevelsLocked(engine_.Selecting());
}

bool SimulatedBridge::TransferUnderWay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_.Active();
}

void SimulatedBridge::SetTransferHook(TransferHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A transfer that has already copied the old hook may still call it after this returns, so
    // whatever that hook captured must outlive such a call.
    hook_ = std::move(hook);
}

void SimulatedBridge::DeviceOpened() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deviceOpened_ = deviceOpened_ || pluggedIn_;
        hook = openHook_;
    }
    if (hook) {
        hook();
    }
}

void SimulatedBridge::SetOpenHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    openHook_ = std::move(hook);
}

void SimulatedBridge::SetLossHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    lossHook_ = std::move(hook);
}

}  // namespace virtualboard
