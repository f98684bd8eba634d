#include "demos/tests.h"

#include "platform/Clock.h"

TTests::TTests(bool createSuspended, SpiBus& bus, std::int32_t chipSelect, std::int32_t demoIndex,
               std::int32_t lowestDigit, std::int32_t displayWidth)
    : TThread(createSuspended),
      Bus(bus),
      ChipSelect(chipSelect),
      DemoIndex(demoIndex),
      LowestDigit(lowestDigit),
      DisplayWidth(displayWidth),
      Connection(bus.Connections()),
      Demos{&TTests::DemoDecCount,   &TTests::DemoDecCountZeros,  &TTests::DemoHexCount,
            &TTests::DemoGroupWrite, &TTests::DemoSegmentAddress, &TTests::DemoExtendedDigits,
            &TTests::DemoDigitBlink, &TTests::DemoSegmentBlink,   &TTests::DemoDateTime} {
    SetFreeOnTerminate(true);
    AfterConstruction();  // last: the thread must not run before every field is set
}

TTests::~TTests() {
    // A runner normally frees itself when its demonstration returns; this covers one that is
    // destroyed from outside while it runs.
    TerminateAndWait();
}

void TTests::Execute() {
    (this->*Demos[DemoIndex])();
}

bool TTests::StopRequested() {
    // The stop request first: once it is set the connection flag is not looked at.
    return Terminated() || !Bus.IsConnected() || Bus.Connections() != Connection;
}

bool TTests::NextCycleEnds() {
    if (StopRequested() || (CycleLimit != 0 && CyclesBegun == CycleLimit)) {
        return true;
    }
    ++CyclesBegun;
    return false;
}

void TTests::PauseMs(std::uint32_t ms) {
    std::uint32_t ticks = ms / 10;
    SpiBus::Hold(Bus)->Flush();
    for (;;) {
        if (Terminated() || ticks == 0 || !Bus.IsConnected()) {
            return;
        }
        --ticks;
        Sleep(10);
    }
}

void TTests::SeedRandom() {
    Random.Seed(static_cast<std::uint32_t>(platform::CurrentClock().WallTime()));
}

int TTests::Rand() {
    return Random.Next();
}
