#pragma once

#include <atomic>
#include <cstdint>

#include "bus/BridgeLibrary.h"
#include "bus/Unit1.h"
#include "platform/TCriticalSection.h"

// The one SPI bus every user of the bridge shares: the connection flag, the bus lock and the
// channel behind it. The channel is handed out only by a Hold, which holds the lock for its
// scope, so no call reaches the bridge without the lock, and a call that throws never leaves
// the lock held.
//
// The flag and the count of connections are atomic and read without the lock.
class SpiBus {
  public:
    explicit SpiBus(BridgeLibrary& library, bool connected = false,
                    const board::BoardWiring& wiring = {})
        : connected_(connected), channel_(library, connected_, wiring) {}
    SpiBus(const SpiBus&) = delete;
    SpiBus& operator=(const SpiBus&) = delete;

    // Holds the bus lock for a scope and hands out the channel meanwhile. The lock is
    // re-entrant: a holder may hold it again.
    class Hold {
      public:
        explicit Hold(SpiBus& bus) : guard_(bus.lock_), channel_(bus.channel_) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        TSpiChannel& Channel() { return channel_; }
        TSpiChannel* operator->() { return &channel_; }

      private:
        TCriticalSection::Guard guard_;
        TSpiChannel& channel_;
    };

    // The connection flag: up while a configured bridge is there (see TSpiChannel).
    std::atomic<bool>& Connected() { return connected_; }
    bool IsConnected() const { return connected_.load(); }
    // Raises the flag for a connection just made and counts it (TSpiChannel::BeginConnection).
    void BeginConnection() { channel_.BeginConnection(); }
    std::uint32_t Connections() const { return channel_.Connections(); }

    // The board's wiring; it never changes, so it is read without the lock.
    const board::BoardWiring& Wiring() const { return channel_.Wiring(); }
    // The lock itself, for code that must name it (the main window's BusLock).
    TCriticalSection& Lock() { return lock_; }
    // The channel's read-only views (tests, diagnostics). Without the lock they may be read
    // while a holder changes them: look only while the bus is idle.
    const TSpiChannel& View() const { return channel_; }

  private:
    std::atomic<bool> connected_;
    TCriticalSection lock_;
    TSpiChannel channel_;
};
