// The register write: reading the data text in each format, the range check, the register
// address of each list entry, the bus traffic and the lock around it.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/SpiBus.h"
#include "platform/ShowMessage.h"
#include "tests/card/CardFixture.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/support/LockProbe.h"

using Command = RecordingBridge::Command;
using Call = RecordingBridge::Call;

namespace {

// The error text, as the user must see it.
const QString FormatErrorText = QString::fromUtf8(
    "输入数据格式或范围错误！\n\r\n\r二进制：0b00000000 - 0b11111111\n\r十进制：0 - 255\n\r"
    "十六进制：0x00 - 0xff");

// An index into RegisterCombo, not an address. Here both are 27, but entry 31 writes 0x20.
constexpr std::uint8_t DecodeRegisterEntry = 27;  // "0x1b 译码寄存器"

// With the bridge answering the complement of every byte, a command's key word.
std::uint16_t ReplyTo(std::uint8_t address, std::uint8_t data) {
    // The address answers in the low byte and the data in the high byte. Address 0x1b with data
    // 0xff gives 0xE4 and 0x00, so the word is 0x00E4. The masks are needed because ~ works on int
    // and would set the bits above the byte.
    return static_cast<std::uint16_t>((~address & 0xFF) | ((~data & 0xFF) << 8));
}

// A card with filled lists on a recording bridge, with message texts collected in a list instead
// of shown. Bridge, bus and registry are declared before the card, so they are still there while
// it is destroyed.
struct BoundCard : ::testing::Test {
    RecordingBridge bridge;
    SpiBus bus{bridge, true};
    RunnerRegistry runners;
    TTestCard card{nullptr, runners};
    QStringList messages;
    // Declared after the list it appends to, so the capture ends before the list is destroyed.
    platform::ScopedMessageCapture capture{[this](const QString& text) { messages << text; }};

    void SetUp() override {
        card.FillLists();
        // Chip select 1 is the first field of the commands the tests expect, unless a test binds
        // the card again.
        card.Bind(&bus, 1);
    }
};

enum class Format { Binary, Decimal, Hex };

// One text typed in one format, with the byte that must reach the register. An empty optional
// stands for a refusal, which keeps it apart from a byte of 0.
struct SendCase {
    Format format;
    std::string text;
    std::optional<std::uint8_t> sent;  // none: the format error
};

const char* Name(Format f) {
    return f == Format::Binary ? "binary" : f == Format::Decimal ? "decimal" : "hex";
}

// The value decides, not the number of digits, up to 32 binary digits: nine digits pass if they
// give 1, but 33 zeros fail. A 1 followed by 31 zeros sets the sign bit of a 32-bit number and is
// refused as negative. Decimal and hexadecimal share their reading of prefixes: "0x1F" is 31 in
// decimal mode, and "10" is ten in hexadecimal mode. A leading blank is accepted in decimal mode,
// a trailing one is not.
std::vector<SendCase> SendCases() {
    using F = Format;
    const std::optional<std::uint8_t> error;
    return {
        {F::Binary, "0b11111111", 255},
        {F::Binary, "0B11111111", 255},
        {F::Binary, "0b0", 0},
        {F::Binary, "0b1", 1},
        {F::Binary, "0b000000001", 1},  // nine digits
        {F::Binary, "0b" + std::string(32, '0'), 0},
        {F::Binary, "0b100000000", error},  // 256
        {F::Binary, "0b" + std::string(33, '0'), error},
        {F::Binary, "0b1" + std::string(31, '0'), error},  // negative
        // Only "0" and "1" are binary digits, and at least one must follow the prefix.
        {F::Binary, "0b", error},
        {F::Binary, "0b12", error},
        {F::Binary, "0b 1", error},
        {F::Binary, "0b1 ", error},
        {F::Binary, "0b-1", error},
        {F::Binary, " 0b1", error},
        {F::Binary, "b1", error},
        {F::Binary, "0", error},
        {F::Binary, "", error},
        {F::Binary, "0x1", error},
        {F::Binary, "1", error},
        {F::Decimal, "255", 255},
        {F::Decimal, "0", 0},
        {F::Decimal, "-0", 0},
        {F::Decimal, "+7", 7},
        {F::Decimal, "  7", 7},
        {F::Decimal, "0x1F", 31},  // a hexadecimal prefix is read in decimal mode too
        {F::Decimal, "$10", 16},
        {F::Decimal, "", error},
        {F::Decimal, "256", error},
        {F::Decimal, "-1", error},
        {F::Decimal, "7 ", error},
        {F::Decimal, "1e2", error},
        {F::Decimal, "0b1", error},
        {F::Decimal, "99999999999", error},
        {F::Hex, "0xff", 255},
        {F::Hex, "0XFF", 255},
        {F::Hex, "0xFf", 255},
        {F::Hex, "$ff", 255},
        {F::Hex, "xff", 255},
        {F::Hex, "Xff", 255},
        {F::Hex, "0x0", 0},
        {F::Hex, "0x27", 0x27},
        {F::Hex, "10", 10},  // without a prefix it is decimal
        {F::Hex, "0x", error},
        {F::Hex, "0x100", error},
        {F::Hex, "-0x1", error},
        {F::Hex, "0xfg", error},
        {F::Hex, "0xFFFFFFFF", error},  // -1 as a 32-bit pattern
        {F::Hex, "ff", error},
    };
}

// All cases run on one card, so whatever a case leaves behind must be reset before the next one.
TEST_F(BoundCard, SendWritesTheTypedByteOrShowsTheFormatError) {
    card.RegisterCombo->setCurrentIndex(DecodeRegisterEntry);
    for (const SendCase& c : SendCases()) {
        SCOPED_TRACE(std::string(Name(c.format)) + " '" + c.text + "'");
        QRadioButton* radio = c.format == Format::Binary    ? card.BinaryRadio
                              : c.format == Format::Decimal ? card.DecimalRadio
                                                            : card.HexRadio;
        // The format is chosen before the text is set, because changing the format replaces the
        // text with a bare prefix.
        radio->setChecked(true);
        const QString text = QString::fromStdString(c.text);
        card.DataEdit->setText(text);
        // Puts the key word back to no key down. Otherwise a refused text would be checked against
        // the reply to the case before it.
        card.ShowKeys(0xFFFF);
        bridge.ClearRecords();
        messages.clear();

        card.SendClick();

        if (c.sent) {
            EXPECT_TRUE(messages.isEmpty());
            // The comparison covers the whole record, so a second or repeated write would fail
            // too.
            EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{1, 0x1b, *c.sent}}));
            EXPECT_EQ(card.LastKeys, ReplyTo(0x1b, *c.sent));
            EXPECT_EQ(card.DataValue, *c.sent);
        } else {
            // A refusal shows the message once and stops before the bus, so no reply arrives and
            // the keys stay as they were.
            EXPECT_EQ(messages, QStringList{FormatErrorText});
            EXPECT_TRUE(bridge.Commands().empty());
            EXPECT_EQ(card.LastKeys, 0xFFFF);
            EXPECT_EQ(DownMask(card), 0);
        }
        // The typed text survives both outcomes, so a wrong entry can be corrected in place.
        EXPECT_EQ(card.DataEdit->text(), text);
    }
}

// DataValue is stored as soon as the text is read, before the range check: 300 is kept although it
// is refused. "x" yields no number, so 300 stays. DataValue can therefore be outside 0 to 255 and
// is not proof of a write.
TEST_F(BoundCard, ARejectedRangeKeepsTheValueReadAndAnUnreadableTextKeepsTheLastOne) {
    card.DecimalRadio->setChecked(true);
    card.DataEdit->setText("300");
    card.SendClick();
    EXPECT_EQ(card.DataValue, 300);
    card.DataEdit->setText("x");
    card.SendClick();
    EXPECT_EQ(card.DataValue, 300);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(BoundCard, EachRegisterEntryWritesItsAddress) {
    // Takes both ends of the list and the places around the gap: entry 30 writes 0x1e and entry 31
    // writes 0x20, as 0x1f is not in the list.
    const std::pair<int, std::uint8_t> entries[] = {
        {0, 0x00}, {1, 0x01}, {15, 0x0f}, {16, 0x10}, {26, 0x1a}, {30, 0x1e}, {31, 0x20},
    };
    card.DataEdit->setText("0x5a");
    for (const auto& [entry, address] : entries) {
        card.RegisterCombo->setCurrentIndex(entry);
        card.SendClick();
    }
    std::vector<Command> expected;
    for (const auto& [entry, address] : entries) {
        // One command for each entry, in the order of sending; the data text is not retyped
        // between sends.
        expected.push_back({1, address, 0x5a});
    }
    EXPECT_EQ(bridge.Commands(), expected);
}

TEST_F(BoundCard, TheCommandGoesToTheCardsOwnChipSelect) {
    // Replaces the binding made in SetUp; the latest Bind decides where a command goes.
    card.Bind(&bus, 2);
    card.RegisterCombo->setCurrentIndex(29);
    card.DataEdit->setText("0xff");
    card.SendClick();
    EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{2, 0x1d, 0xff}}));
}

TEST_F(BoundCard, FormatButtonsStartTheTextAfreshWithTheirPrefix) {
    card.DataEdit->setText("0x12");
    card.BinaryRadio->click();
    EXPECT_EQ(card.DataEdit->text(), "0b");
    card.DataEdit->setText("0b101");
    card.DecimalRadio->click();
    // Decimal has no prefix, so starting afresh means an empty field.
    EXPECT_EQ(card.DataEdit->text(), "");
    card.DataEdit->setText("42");
    card.HexRadio->click();
    EXPECT_EQ(card.DataEdit->text(), "0x");
    card.DataEdit->setText("0x42");
    card.HexRadio->click();  // already the chosen format: the text stays
    EXPECT_EQ(card.DataEdit->text(), "0x42");
}

// Return (or Enter) in the data field presses Send: the same write, the same format error,
// and nothing while Send is disabled.
TEST_F(BoundCard, ReturnInTheDataFieldDoesWhatSendDoes) {
    // Holds what one key press must cause: the commands recorded and the number of messages shown.
    struct ReturnCase {
        const char* text;
        bool sendEnabled;
        std::vector<Command> sent;
        int errors;
    };
    const ReturnCase cases[] = {
        {"0x27", true, {{1, 0x1b, 0x27}}, 0},
        {"0x100", true, {}, 1},
        {"0x27", false, {}, 0},
        {"0x100", false, {}, 0},
    };
    card.RegisterCombo->setCurrentIndex(DecodeRegisterEntry);
    for (const ReturnCase& c : cases) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.text) + (c.sendEnabled ? ", enabled" : ", disabled"));
            // With Send disabled even "0x100" shows no error: the key press is dropped before the
            // text is read.
            card.SendButton->setEnabled(c.sendEnabled);
            card.DataEdit->setText(c.text);
            bridge.ClearRecords();
            messages.clear();
            QTest::keyClick(card.DataEdit, key);
            EXPECT_EQ(bridge.Commands(), c.sent);
            EXPECT_EQ(messages.size(), c.errors);
            EXPECT_EQ(card.DataEdit->text(), c.text);
        }
    }
}

// The lock covers the transfer and nothing else: the key display waits for nobody.
TEST_F(BoundCard, TheLockIsHeldForTheTransferOnly) {
    std::vector<bool> freeAtTransfer;
    // Runs inside the bridge call, so it sees the lock as it is at that very moment. Other bridge
    // calls are not recorded.
    bridge.onCall = [&](Call call) {
        if (call == Call::Transfer) {
            freeAtTransfer.push_back(!LockIsHeld(bus.Lock()));
        }
    };
    std::vector<bool> freeAtKeys;
    // The toggled signal is delivered directly, in the middle of the key update, so the lambda
    // samples the lock while the keys are being set.
    QObject::connect(card.KeyButtons[0], &QToolButton::toggled,
                     [&] { freeAtKeys.push_back(!LockIsHeld(bus.Lock())); });
    card.DataEdit->setText("0x01");
    card.RegisterCombo->setCurrentIndex(0);
    // Data 0x01 and address 0x00 give the word 0xFEFF. Only bit 8 is clear, so just key 0 toggles,
    // and each list ends up with exactly one entry.
    card.SendClick();  // the reply's high byte 0xFE presses key 0
    EXPECT_EQ(freeAtTransfer, std::vector<bool>{false});
    EXPECT_EQ(freeAtKeys, std::vector<bool>{true});
}

// The exception passes through SendClick to the caller. On its way the lock must be released, or
// other users of the bus would wait forever, and the key display is never reached.
TEST_F(BoundCard, AFailingWriteReleasesTheLockAndLeavesTheKeys) {
    for (Call failing : {Call::Transfer, Call::ReadSpiStatus}) {
        bridge.throwOn = failing;
        card.DataEdit->setText("0x01");
        EXPECT_THROW(card.SendClick(), std::runtime_error);
        EXPECT_FALSE(LockIsHeld(bus.Lock()));
        EXPECT_EQ(card.LastKeys, 0xFFFF);
    }
}

// The text is valid, so the silence comes from the lost connection and not from a format error.
TEST_F(BoundCard, ALostConnectionSendsNothingAndShowsNoMessage) {
    bus.Connected() = false;
    card.DataEdit->setText("0x01");
    card.SendClick();
    EXPECT_TRUE(bridge.Commands().empty());
    EXPECT_TRUE(messages.isEmpty());
}

// Bus is null until Bind, and both ways to a write have to cope with that: SendClick, which reads
// the text first, and WriteRegister called directly. The key word stays as constructed because no
// reply came.
TEST(UnboundCard, SendBeforeTheFirstConnectionSendsNothing) {
    RunnerRegistry runners;
    TTestCard card(nullptr, runners);
    card.FillLists();
    card.DataEdit->setText("0x01");
    card.SendClick();  // there is no bus yet
    card.WriteRegister(0x1b, 0x01);
    EXPECT_EQ(card.LastKeys, 0xFFFF);
}

}  // namespace
