// Several virtual boards on one HID bus, told apart by their serial numbers: the bus lists,
// counts and opens the bridges plugged in, the listing says which can be opened, and the
// serial-number view of the bus holds only the bridge asked for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mcp2210/BridgeBySerial.h"
#include "mcp2210/BridgeList.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

using namespace virtualboard;

namespace {

// The virtual boards enumerate under this pair, and the bus calls filter on both halves: asking
// for product 0x00df instead counts no bridge.
constexpr std::uint16_t Vid = 0x04d8;
constexpr std::uint16_t Pid = 0x00de;

// Both boards are declared ahead of the bus because it keeps pointers to their bridges and fault
// plans, so an Unplug() on a board shows at the next bus call.
struct SeveralBoards : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    VirtualBoard first{Pacing::Accounted, true, {}, "A-1"};
    VirtualBoard second{Pacing::Accounted, true, {}, "B-2"};
    VirtualHidBus bus{
        {{&first.Bridge(), &first.Faults(), "A-1"}, {&second.Bridge(), &second.Faults(), "B-2"}}};

    std::vector<std::string> Serials(hid::HidBus& on) {
        std::vector<std::string> serials;
        for (const hid::DeviceEntry& device : on.List(Vid, Pid)) {
            serials.push_back(device.strings.serialNumber);
        }
        return serials;
    }
    // Folds success and refusal into one string, so a test can compare either outcome directly.
    // The device is closed again on return, when the unique_ptr goes out of scope.
    std::string OpenedSerial(hid::HidBus& on, int index) {
        std::string why;
        const std::unique_ptr<hid::HidDevice> device = on.Open(Vid, Pid, index, &why);
        return device ? device->Strings().serialNumber : "refused: " + why;
    }
};

TEST_F(SeveralBoards, TheBusCountsListsAndOpensTheBridgesPluggedIn) {
    EXPECT_EQ(bus.Count(Vid, Pid), 2);
    EXPECT_EQ(Serials(bus), (std::vector<std::string>{"A-1", "B-2"}));
    EXPECT_EQ(OpenedSerial(bus, 0), "A-1");
    EXPECT_EQ(OpenedSerial(bus, 1), "B-2");
    EXPECT_EQ(bus.Count(Vid, 0x00df), 0);

    // Indexes count plugged-in bridges only: with A-1 gone, B-2 moves from index 1 to 0 and index
    // 1 is refused. Its path stays "virtual:2", so the path follows the place in the bus's table
    // and not the index.
    first.Unplug();
    EXPECT_EQ(bus.Count(Vid, Pid), 1);
    EXPECT_EQ(Serials(bus), (std::vector<std::string>{"B-2"}));
    EXPECT_EQ(OpenedSerial(bus, 0), "B-2");
    EXPECT_EQ(OpenedSerial(bus, 1).rfind("refused: ", 0), 0u);
    EXPECT_EQ(bus.List(Vid, Pid)[0].path, "virtual:2");
}

TEST_F(SeveralBoards, TheSerialNumbersViewHoldsThatBridgeOnlyWhereverItIsCounted) {
    mcp2210::BridgeBySerial chosen(bus, "B-2");
    EXPECT_EQ(chosen.Count(Vid, Pid), 1);
    EXPECT_EQ(OpenedSerial(chosen, 0), "B-2");
    first.Unplug();  // the chosen bridge moves to the bus's first place
    EXPECT_EQ(OpenedSerial(chosen, 0), "B-2");
    second.Unplug();
    EXPECT_EQ(chosen.Count(Vid, Pid), 0);
    EXPECT_EQ(OpenedSerial(chosen, 0),
              "refused: no bridge 04d8:00de with serial number \"B-2\" is attached (none is "
              "attached)");
    // Another bridge being present must not satisfy the view: the count stays 0, and the refusal
    // now names the serial that is attached.
    first.PlugIn();
    EXPECT_EQ(chosen.Count(Vid, Pid), 0);
    EXPECT_EQ(OpenedSerial(chosen, 0),
              "refused: no bridge 04d8:00de with serial number \"B-2\" is attached (attached: "
              "\"A-1\"; --list-boards lists them)");
}

// A bus whose scan is out of date: it lists the bridges the other way round from the order in
// which it opens them, as after a replug between a scan and an open.
class StaleScanBus final : public hid::HidBus {
  public:
    explicit StaleScanBus(hid::HidBus& bus) : bus_(bus) {}
    int Count(std::uint16_t vid, std::uint16_t pid) override { return bus_.Count(vid, pid); }
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vid, std::uint16_t pid, int index,
                                         std::string* whyNot) override {
        return bus_.Open(vid, pid, index, whyNot);
    }
    std::vector<hid::DeviceEntry> List(std::uint16_t vid, std::uint16_t pid) override {
        std::vector<hid::DeviceEntry> listed = bus_.List(vid, pid);
        // Only the listing is reversed, so it reads B-2, A-1 while Open() still takes index 0 as
        // A-1.
        return {listed.rbegin(), listed.rend()};
    }

  private:
    hid::HidBus& bus_;
};

TEST_F(SeveralBoards, ABridgeOtherThanTheOneAskedForIsNeverGivenWhenTheScanIsOutOfDate) {
    StaleScanBus stale(bus);
    mcp2210::BridgeBySerial chosen(stale, "B-2");
    // B-2 is listed at index 0, where an open yields A-1. The view has to notice the mismatch and
    // refuse, since handing over that device would drive the wrong board.
    EXPECT_EQ(OpenedSerial(chosen, 0),
              "refused: the bridges attached changed while the one with serial number \"B-2\" "
              "was being opened");
}

TEST_F(SeveralBoards, TheListingSaysWhichBridgeCanBeOpenedAndWhyNot) {
    // A refused bridge stays plugged in, so it is still listed; just its open fails, and the fault
    // plan's reason must reach the listing unchanged.
    second.SetOpenRefused(true);
    const std::vector<mcp2210::ListedBridge> listed = mcp2210::ListBridges(bus, Vid, Pid);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].opens);
    EXPECT_FALSE(listed[1].opens);
    EXPECT_EQ(listed[1].whyNot, FaultPlan::RefusalReason());
    const std::string product = VirtualHidBus::Product;
    EXPECT_EQ(mcp2210::BridgeListText(listed),
              "index\tserial\tproduct\tpath\topens\n"
              "0\tA-1\t" +
                  product +
                  "\tvirtual:1\tyes\n"
                  "1\tB-2\t" +
                  product + "\tvirtual:2\tno: " + FaultPlan::RefusalReason() + "\n");
}

TEST(BridgeListText, FieldsADeviceLeavesEmptyOrFillsWithControlsStayOneFieldEach) {
    // Product and path are left empty and print as "-", while the tab and newline in the serial
    // become "?". Without that, one device could spill into extra columns or rows of the
    // tab-separated text.
    mcp2210::ListedBridge bridge;
    bridge.device.strings.serialNumber = "a\tb\nc";
    bridge.opens = false;
    bridge.whyNot = "";
    EXPECT_EQ(mcp2210::BridgeListText({bridge}),
              "index\tserial\tproduct\tpath\topens\n0\ta?b?c\t-\t-\tno: -\n");
}

}  // namespace
