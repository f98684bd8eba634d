// tests: the demonstration runner thread TTests (its demonstrations are in the other units).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "bus/SpiBus.h"
#include "demos/TRandomSource.h"
#include "platform/TThread.h"

// A worker thread that runs one demonstration on one port, in cycles, until it is asked to
// stop or the connection is lost; then it frees itself. Everything it sends goes through the
// shared bus, holding it (SpiBus::Hold) for one step at a time, to its own chip select: the
// lock is never held across a sleep, and a step that throws releases it.
class TTests final : public TThread {
  public:
    TTests(bool createSuspended, SpiBus& bus, std::int32_t chipSelect, std::int32_t demoIndex,
           std::int32_t lowestDigit, std::int32_t displayWidth);
    ~TTests() override;

    // True when a stop was asked (tested first) or the connection is down, or the
    // connection this runner began on was lost, even if a new one has come up since: a
    // runner that slept through a short loss must not go on with the next connection.
    bool StopRequested();
    // Ends the demonstration after `cycles` passes of its loop (0, the default: only a stop
    // or a lost connection ends it). Set on a runner created suspended, before Start.
    void SetCycleLimit(std::uint32_t cycles) { CycleLimit = cycles; }

  protected:
    void Execute() override;

  private:
    using Demo = void (TTests::*)();

    // Flushes what is queued, then waits in 10 ms steps; ends early on a stop or a lost
    // connection.
    void PauseMs(std::uint32_t ms);
    // At the top of each pass of a demonstration's loop: true when it is to end there (a
    // stop as StopRequested, or the passes of the cycle limit done); counts the pass begun.
    bool NextCycleEnds();
    void SeedRandom();
    // The next number of this runner's generator, 0 to 32767.
    int Rand();

    // Number display routines, on the channel of the caller's hold: they only queue; the
    // caller flushes.
    void DisplayDec(TSpiChannel& channel, std::uint32_t value, std::uint8_t position,
                    std::uint8_t width);
    void DisplayHex(TSpiChannel& channel, std::uint16_t value, std::uint8_t position,
                    std::uint8_t width);

    void DemoDecCount();
    void DemoDecCountZeros();
    void DemoHexCount();
    void DemoGroupWrite();
    void DemoSegmentAddress();
    void DemoExtendedDigits();
    void DemoDigitBlink();
    void DemoSegmentBlink();
    void DemoDateTime();

    // Shared helpers of the demonstrations.
    // base to the power exponent: the low 32 bits of the 64-bit product; 0 for a negative
    // exponent (the integer part of a fraction).
    static std::uint32_t CountBound(std::uint64_t base, std::int32_t exponent);
    void RunCount(std::uint32_t bound, bool hexadecimal, std::uint8_t widthByte);
    void WriteStep(std::uint8_t address, std::uint8_t data);
    bool WriteAndSleep(std::uint8_t address, std::uint8_t data, unsigned ms);
    bool SegmentStep(int position, int segment, bool dark, unsigned ms, bool testStop);
    bool DrawOutline(bool dark);
    void DigitBlinkCleanUp();
    void SegmentBlinkCleanUp();
    void BuildDateTime(std::time_t t);
    void QueueDateTime(int lastIndex);

    SpiBus& Bus;
    std::int32_t ChipSelect;
    std::int32_t DemoIndex;
    std::int32_t LowestDigit;
    std::int32_t DisplayWidth;
    std::uint32_t Connection;  // the channel's count of connections when the runner began
    std::uint32_t CycleLimit = 0;
    std::uint32_t CyclesBegun = 0;
    std::array<std::uint8_t, 33> SegBuf{};
    std::array<Demo, 9> Demos{};
    // Only the runner's own thread draws from it, so two runners never disturb each other.
    TRandomSource Random;

    // Test access to the display routines and the segment buffer (tests/demos).
    friend class TTestsProbe;
};
