#pragma once

#include <QWidget>

class QPainter;
#include <array>
#include <cstdint>

#include "chip/SimulatedChip.h"

#include "views/TextStamps.h"

namespace views {

// The 32 registers of a chip's register list, each as "address=value" in two-digit hex, four
// to a row under the caption "寄存器", and the key word below them; a value not known
// (SetKnown) as "??", one only assumed (SetAssumed) followed by "~". It draws what it is given
// and knows nothing of where the values come from.
//
// Cheap under traffic: the table has a fixed size from its font, so new values never lay
// out the window again, and only the cells whose value changed are repainted.
// Its context menu copies the whole table as text.
class RegisterTable final : public QWidget {
    Q_OBJECT

  public:
    using Registers = std::array<std::uint8_t, chip::RegisterSpace>;
    using Known = std::array<bool, chip::RegisterSpace>;
    static constexpr int Columns = 4;

    explicit RegisterTable(QWidget* parent = nullptr);

    // Registers by address (0x00-0x20) and the key word; repaints only what differs.
    void SetValues(const Registers& registers, std::uint16_t keyWord);
    // Which registers (by address) and whether the key word are known; all by default.
    void SetKnown(const Known& known, bool keyWordKnown);
    // Which of the registers not known have a value that is only assumed; none by default.
    void SetAssumed(const Known& assumed);

    std::uint8_t Value(std::uint8_t address) const { return registers_[address]; }
    std::uint16_t KeyWord() const { return keyWord_; }
    // The table as text, rows on lines, as the context menu copies it.
    QString Text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int CellCount() const;
    QRect CellRect(int cell) const;  // cells of the list, then the key word
    QString CellText(int cell) const;
    void DrawCell(QPainter& painter, int cell, QPoint at);
    void Measure();

    Registers registers_{};
    std::uint16_t keyWord_ = 0xFFFF;
    Known known_{};
    Known assumed_{};
    bool keyWordKnown_ = true;
    bool hasValues_ = false;
    int cellWidth_ = 0;
    int keyWidth_ = 0;
    int lineHeight_ = 0;
    int ascent_ = 0;
    TextStamps stamps_;  // each cell's text, drawn once per value
};

}  // namespace views
