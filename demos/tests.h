#pragma once

#include <array>
#include <cstdint>

#include "bus/Unit1.h"
#include "platform/TCriticalSection.h"
#include "platform/TThread.h"

// A worker thread that runs one demonstration on one port, in cycles, until it is asked to
// stop or the connection is lost; then it frees itself. Everything it sends goes through the
// shared channel under the bus lock, to its own chip select, one step at a time: the lock is
// never held across a sleep.
class TTests final : public TThread {
  public:
    TTests(bool createSuspended, TCriticalSection* lock, TSpiChannel* channel,
           std::int32_t chipSelect, std::int32_t demoIndex, std::int32_t lowestDigit,
           std::int32_t displayWidth);
    ~TTests() override;

    // True when a stop was asked (tested first) or the connection is down.
    bool StopRequested();

  protected:
    void Execute() override;

  private:
    using Demo = void (TTests::*)();

    void PauseMs(std::uint32_t ms);
    void SeedRandom();

    // Number display routines: they only queue; the caller flushes.
    void DisplayDec(std::uint32_t value, std::uint8_t position, std::uint8_t width);
    void DisplayHex(std::uint16_t value, std::uint8_t position, std::uint8_t width);

    void DemoDecCount();
    void DemoDecCountZeros();
    void DemoHexCount();
    void DemoGroupWrite();
    void DemoSegmentAddress();
    void DemoExtendedDigits();
    void DemoDigitBlink();
    void DemoSegmentBlink();
    void DemoDateTime();

    TCriticalSection* Lock;
    TSpiChannel* Channel;
    std::int32_t ChipSelect;
    std::int32_t DemoIndex;
    std::int32_t LowestDigit;
    std::int32_t DisplayWidth;
    std::array<std::uint8_t, 33> SegBuf{};
    std::array<Demo, 9> Demos{};
};
