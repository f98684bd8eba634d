#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "chip/SimulatedChip.h"
#include "platform/ObserverSlot.h"
#include "spilog/SpiLog.h"
#include "virtualboard/FaultPlan.h"
#include "virtualboard/SimulatedBridge.h"
#include "virtualboard/VirtualHidBus.h"
#include "virtualboard/WireCapture.h"

namespace virtualboard {

// The whole virtual interface board: a simulated MCP2210 with a chip on each port, reached
// through its own USB bus (HidBus()), the faults a user can cause, and a log of every SPI
// transaction as the wire saw it. The program builds the MCP2210 driver over HidBus(), so
// the virtual board runs the same driver code as a real one.
//
// Every member function is thread-safe. The board outlives the driver built over its bus.
class VirtualBoard {
  public:
    // `pacing`: how the board's USB and wire time passes (see Pacing).
    // `wiring`: where the board puts each port's chip select and key line.
    // `serialNumber`: what its bridge says in its USB strings.
    explicit VirtualBoard(Pacing pacing, bool pluggedIn = true,
                          const board::BoardWiring& wiring = {},
                          std::string serialNumber = VirtualHidBus::FirstSerialNumber);
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    hid::HidBus& HidBus() { return bus_; }
    SimulatedBridge& Bridge() { return bridge_; }
    FaultPlan& Faults() { return faults_; }
    SpiLog& WireLog() { return log_; }
    const board::BoardWiring& Wiring() const { return bridge_.Wiring(); }

    // Plug state: unplugging kills every open device; after plugging in again the bridge
    // must be opened anew. The wire log marks an unplug that took a device opened since the
    // plug-in with a loss of the connection ("lost-connection").
    void PlugIn();
    void Unplug();
    bool PluggedIn() const { return bridge_.PluggedIn(); }

    // Faults (see FaultPlan).
    void FailNext(Fault fault) { faults_.FailNext(fault); }
    void FailWithProbability(Fault fault, double p, std::uint32_t seed) {
        faults_.FailWithProbability(fault, p, seed);
    }
    void SetOpenRefused(bool refused) { faults_.SetOpenRefused(refused); }
    void SetBridgeFault(BridgeFault fault, bool on) { bridge_.SetBridgeFault(fault, on); }
    // Which bridge the board has (see BridgeVariant).
    void SetBridgeVariant(BridgeVariant variant) { bridge_.SetVariant(variant); }

    // The chips, port 1 or 2.
    void SetChipModel(int port, int model);
    void SetKey(int port, int key, bool pressed);
    chip::ChipSnapshot Snapshot(int port) const { return bridge_.Snapshot(port); }
    // Grows with every change of a chip, the plug state or the wire log.
    std::uint64_t Changes() const { return bridge_.Changes() + log_.Changes(); }

    // Called after every SPI transaction and every plug, model or key change made through
    // this board, on the thread that made it, so a window need not poll an idle board. It
    // must return at once (post, never wait). Calls are serialised with this setter: once it
    // has returned, the observer it replaced is not running and is never called again.
    void SetChangeObserver(std::function<void()> observer) { observer_.Set(std::move(observer)); }

    // From now on every SPI transaction also goes to `capture` as the wire carried it (the
    // bridge's settings at its end); null stops that. The capture outlives its use here.
    void CaptureWire(WireCapture* capture) { capture_.store(capture); }

  private:
    std::atomic<WireCapture*> capture_{nullptr};
    SpiLog log_;
    chip::SimulatedChip chip1_;
    chip::SimulatedChip chip2_;
    SimulatedBridge bridge_;
    FaultPlan faults_;
    VirtualHidBus bus_;
    platform::ObserverSlot observer_;
};

}  // namespace virtualboard
