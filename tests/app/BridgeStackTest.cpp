// The bridges the options choose, under the real window: the virtual board through the
// MCP2210 driver, and the SPI log file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/OpenFailureReport.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "expected/ExpectedDisplay.h"
#include "tests/app/StackFixture.h"

namespace {

TEST_F(StackTest, TheVirtualBoardIsFoundOpenedAndUsedThroughTheDriver) {
    Build(VirtualBoardOptions());
    ASSERT_NE(stack->Board(), nullptr);
    EXPECT_EQ(&stack->Library(), static_cast<BridgeLibrary*>(&stack->Driver()));
    PollOnce(60);
    EXPECT_EQ(form->Label1->text(), "已连接");
    ASSERT_TRUE(form->Connected);

    // A register write of card 1 reaches the chip of port 1 only.
    form->Card1->WriteRegister(0x1b, 0x27);
    EXPECT_EQ(stack->Board()->Snapshot(1).registers[0x1b], 0x27);
    EXPECT_NE(stack->Board()->Snapshot(2).registers[0x1b], 0x27);

    // A key pressed on port 2's chip shows on card 2 at the next poll: key 5 is bit 13.
    stack->Board()->SetKey(2, 5, true);
    PollOnce(50);
    EXPECT_EQ(form->Card2->LastKeys, 0xDFFF);

    stack->Board()->Unplug();
    PollOnce(50);
    EXPECT_EQ(form->Label1->text(), "未连接");
    EXPECT_FALSE(form->Connected);
    stack->Board()->PlugIn();
    PollOnce(50);
    EXPECT_EQ(form->Label1->text(), "已连接");
    EXPECT_TRUE(form->Connected);
}

TEST_F(StackTest, TheBoardWindowOpensOnTheScreenAndDoesNotKeepTheProgramGoing) {
    Build(VirtualBoardOptions());
    form->show();
    stack->ShowBoardWindowBeside(*form);
    QWidget* boardWindow = stack->BoardWindow();
    ASSERT_NE(boardWindow, nullptr);
    EXPECT_TRUE(boardWindow->isVisible());
    // Where on the screen, for screens of every size: tests/placement.
    EXPECT_TRUE(form->screen()->availableGeometry().contains(boardWindow->pos()));
    EXPECT_NE(boardWindow->pos(), form->pos());
    EXPECT_FALSE(boardWindow->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(form->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(StackTest, TheSpiLogFileGetsOneLineATransfer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("spi.txt").toStdString();
    CommandLine options = VirtualBoardOptions(path);
    options.expectedDisplay = true;
    Build(options);
    EXPECT_TRUE(warnings.empty());
    ASSERT_NE(stack->Log(), nullptr);
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    PollOnce(1234);  // the transfer's milliseconds differ from the open's
    form->Card1->WriteRegister(0x1b, 0x27);
    // The expected display names the transfer with the file's milliseconds.
    std::vector<expected::ExpectedDisplay::Traffic> traffic;
    stack->Expected()->TrafficAfter(0, traffic);
    ASSERT_FALSE(traffic.empty());
    EXPECT_TRUE(traffic.front().opened);
    const std::string openLine = std::to_string(traffic.front().ms) + " open\n";
    const std::string writeLine = std::to_string(traffic.back().ms) + " cs=1 tx=1b 27 rx=";
    holdTime.reset();
    form.reset();
    stack.reset();  // closes the file

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(" cs=1 tx=1b 27 rx="), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find(openLine), 0u) << text.str();  // the open comes first
    EXPECT_NE(text.str().find("\n" + writeLine), std::string::npos) << writeLine << text.str();
}

TEST_F(StackTest, AnUnwritableLogFileIsToldAndTheProgramGoesOnWithoutIt) {
    Build(VirtualBoardOptions("/nonexistent-dir/spi.txt"));
    EXPECT_NE(warnings.find("/nonexistent-dir/spi.txt"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("without the SPI log"), std::string::npos);
    EXPECT_EQ(stack->Log(), nullptr);
    EXPECT_EQ(&stack->Library(), static_cast<BridgeLibrary*>(&stack->Driver()));
    PollOnce(60);
    EXPECT_TRUE(form->Connected);
}

}  // namespace

namespace {

// The driver's reasons reach the status tooltip as the program wires them, told while the
// connection is made, and stay there, with the advice to plug the board in again once a
// bridge that cannot be worked with failed a transfer.
struct ReasonCase {
    const char* fault;
    const char* reasonPart;  // in the tooltip
    bool usable;             // a register write works, and the window stays connected
};

void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.fault;
}

class StackReasonTest : public StackTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(StackReasonTest, TheDriversReasonStaysInTheTooltip) {
    CommandLine options = VirtualBoardOptions();
    options.virtualFaults = {GetParam().fault};
    Build(options);
    const OpenFailureReport report(
        form->Liveness(), [this](const std::string& reason) { form->SetStatusTooltip(reason); });
    stack->Driver().SetReasonObserver(report);
    PollOnce(60);
    ASSERT_EQ(form->Label1->text(), "已连接");
    form->Card1->WriteRegister(0x1b, 0x27);
    PollOnce(50);
    QCoreApplication::processEvents();
    const std::string tip = form->Label1->toolTip().toStdString();
    EXPECT_NE(tip.find(GetParam().reasonPart), std::string::npos) << tip;
    EXPECT_EQ(tip.find("接口板出错，请拔下后重新插入") == std::string::npos, GetParam().usable)
        << tip;
    EXPECT_EQ(form->Label1->text() == "已连接", GetParam().usable) << tip;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StackReasonTest,
    ::testing::Values(ReasonCase{"lying-bit-rate", "cannot work with", false},
                      ReasonCase{"key-lines-outputs", "input", true}),
    [](const auto& info) {  // a case's name is its fault's, in a test name's letters
        std::string name = info.param.fault;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
