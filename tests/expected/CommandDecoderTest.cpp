#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "expected/CommandDecoder.h"

using expected::CommandDecoder;

namespace {

struct DecodeCase {
    std::uint8_t address;
    std::uint8_t data;
    const char* text;
};

// Every kind of register, and what is not a register.
TEST(CommandDecoder, EachRegisterKindIsNamedAndItsValueExplained) {
    const DecodeCase cases[] = {
        // A decimal digit's shape is named, its point after it when lit.
        {0x00, 0xc0, "第0位显示寄存器: \"0\""},
        {0x05, 0x12, "第5位显示寄存器: \"5.\""},
        {0x01, 0x88, "第1位显示寄存器: 亮段 a b c e f g"},
        {0x0f, 0x7f, "第15位显示寄存器: 亮段 dp"},
        {0x03, 0xff, "第3位显示寄存器: 全暗"},
        {0x10, 0x80, "第0位段闪烁控制: 闪烁段 dp"},
        {0x17, 0x41, "第7位段闪烁控制: 闪烁段 a g"},
        {0x12, 0x00, "第2位段闪烁控制: 不闪烁"},
        {0x18, 0x05, "第0-7位位闪烁控制: 闪烁位置 0 2"},
        {0x19, 0x81, "第8-15位位闪烁控制: 闪烁位置 8 15"},
        {0x18, 0x00, "第0-7位位闪烁控制: 不闪烁"},
        {0x1a, 0x03, "闪烁速度控制: 值 0x03"},
        {0x1b, 0x27, "译码寄存器: 位置 2 = 7"},
        {0x1b, 0x3a, "译码寄存器: 位置 3 = A"},
        {0x1b, 0xff, "译码寄存器: 位置 15 = F"},
        {0x1c, 0x1f, "段寻址寄存器: 位置 3 段 dp 亮"},
        {0x1c, 0x9f, "段寻址寄存器: 位置 3 段 dp 暗"},
        {0x1c, 0x00, "段寻址寄存器: 位置 0 段 a 亮"},
        {0x1c, 0xfe, "段寻址寄存器: 位置 15 段 g 暗"},
        {0x1d, 0xfc, "群操作寄存器: 全部位置 亮段 a b"},
        {0x1d, 0xff, "群操作寄存器: 全部位置 全暗"},
        {0x1e, 0x01, "扩展位译码: 值 0x01"},
        {0x20, 0x35, "扩展位映射: 值 0x35"},
        {0x1f, 0x12, "无此寄存器 0x1f"},
        {0x21, 0x00, "无此寄存器 0x21"},
        {0xff, 0xff, "读按键"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(CommandDecoder::Describe(c.address, c.data).toStdString(), c.text)
            << std::hex << int(c.address) << " " << int(c.data);
    }
}

TEST(CommandDecoder, ATransferGivesALinePerCommandWithItsKeyWordAndFailure) {
    const std::uint8_t tx[] = {0x1b, 0x27, 0x1d, 0xff, 0xff, 0xff, 0x1c};
    const std::uint8_t rx[] = {0xff, 0xff, 0xff, 0xff, 0xfe, 0xf7, 0xff};
    const QStringList lines = CommandDecoder::DescribeTransfer(1, tx, sizeof tx, rx, sizeof rx, 0);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString(), "cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下");
    EXPECT_EQ(lines[1].toStdString(),
              "cs=1 1d ff  群操作寄存器: 全部位置 全暗  回复 ffff：无按键按下");
    EXPECT_EQ(lines[2].toStdString(), "cs=1 ff ff  读按键: 按键字 f7fe");
    EXPECT_EQ(lines[3].toStdString(), "cs=1 1c     不完整的指令");

    const QStringList failed = CommandDecoder::DescribeTransfer(2, tx, 4, nullptr, 0, -5);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0].toStdString(), "cs=2 1b 27  译码寄存器: 位置 2 = 7  传输失败");
    EXPECT_TRUE(CommandDecoder::DescribeTransfer(1, nullptr, 4, nullptr, 0, 0).isEmpty());

    EXPECT_EQ(CommandDecoder::DescribeCommands(tx, 2, rx, 2, 0).join('|').toStdString(),
              "1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下");
    // Without the bytes received there is no reply to show.
    EXPECT_EQ(CommandDecoder::DescribeCommands(tx, 2, nullptr, 0, 0).join('|').toStdString(),
              "1b 27  译码寄存器: 位置 2 = 7");
}

// A reply word names the keys down as a test card shows them: keys 0-7 (the upper two rows)
// the high byte, keys 8-15 the low byte, a 0 bit a key down.
TEST(CommandDecoder, AReplyNamesTheKeysDownAsTheCardNumbersThem) {
    struct Case {
        std::uint16_t word;
        const char* text;
    };
    const Case cases[] = {
        {0xffff, "回复 ffff：无按键按下"},
        {0xfffe, "回复 fffe：按键 8 按下"},
        {0x7fff, "回复 7fff：按键 7 按下"},
        {0xfeff, "回复 feff：按键 0 按下"},
        {0xff7f, "回复 ff7f：按键 15 按下"},
        {0xdff7, "回复 dff7：按键 5 11 按下"},
        {0x0000, "回复 0000：按键 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 按下"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandDecoder::ReplyText(c.word).toStdString(), c.text) << std::hex << c.word;
    }
}

// Every command but a read shows the reply received during it, whatever its register; a
// read shows its key word as before; a failed transfer received nothing.
TEST(CommandDecoder, EachWriteOfATransferShowsTheReplyDuringIt) {
    const std::uint8_t tx[] = {0x00, 0xc0, 0x21, 0x00, 0xff, 0xff, 0x1a, 0x03};
    const std::uint8_t rx[] = {0xff, 0xff, 0xfe, 0xff, 0xf7, 0xdf, 0xff, 0xfe};
    EXPECT_EQ(
        CommandDecoder::DescribeCommands(tx, sizeof tx, rx, sizeof rx, 0).join('|').toStdString(),
        "00 c0  第0位显示寄存器: \"0\"  回复 ffff：无按键按下|"
        "21 00  无此寄存器 0x21  回复 fffe：按键 8 按下|"
        "ff ff  读按键: 按键字 dff7|"
        "1a 03  闪烁速度控制: 值 0x03  回复 feff：按键 0 按下");
    EXPECT_EQ(CommandDecoder::DescribeCommands(tx, 2, rx, 2, -4).join('|').toStdString(),
              "00 c0  第0位显示寄存器: \"0\"  传输失败");
}

}  // namespace
