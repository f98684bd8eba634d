#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "expected/CommandLines.h"
#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedPorts.h"
#include "expected/LiveHistory.h"
#include "expected/TrafficHistory.h"
#include "views/CoalescedWindow.h"

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace views {
class SpiLogView;
}

namespace expected {

class ExpectedPortPanel;

// The window "预期显示": for each port what its chip should show, from the commands the
// program sent it (ExpectedPortPanel), and the SPI traffic with each command in words.
//
// The traffic can be narrowed to one port (the ring of the display shown again through the
// new filter), held (the picture and the traffic stand still while the display goes on
// counting; letting go catches up) and saved as text.
//
// Selecting a line of the traffic (a click, the arrow keys, or first / previous / next /
// last) shows both ports as they were right after that line's transfer, rebuilt from the
// history (the display's ring, or a whole SPI log file replayed), with the segments that
// line's command changed outlined, and holds the rest; Esc, a click below the last line or
// "回到实时" lets go and shows the live picture again. Live, the segments the newest commands
// changed are outlined for HighlightMs.
//
// It never touches the bus. It looks at the display as a CoalescedWindow does: within
// RefreshMs of a change and again every RefreshMs while each look finds one, on the timer
// only while a digit blinks, the traffic at most every LogMs in one append, nothing while it
// is not shown.
class ExpectedDisplayWindow final : public views::CoalescedWindow {
    Q_OBJECT

  public:
    static constexpr int TrafficLines = 2000;  // kept in the traffic view
    static constexpr int HighlightMs = 800;    // how long a live change stays outlined
    // A line's tag: its transfer's sequence and its command's index (WholeTransfer: a line
    // that is no command, as an open's).
    static constexpr std::uint64_t WholeTransfer = 0xff;

    explicit ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent = nullptr);
    // A replay: the traffic and the states at it from `history` (the live picture, the
    // display's, is the history's end), `lines` kept in the traffic view, `note` said above
    // the ports.
    ExpectedDisplayWindow(ExpectedDisplay& display, const TrafficHistory& history,
                          std::size_t lines, const QString& note, QWidget* parent = nullptr);
    ~ExpectedDisplayWindow() override;

    // Brings every part of the window up to date now.
    void Refresh();
    // Sized to what it shows (adjustSize), and tall enough for the notes as they wrap at the
    // width chosen: a size hint taken at another width would squeeze the ports' registers.
    void SizeToContents();

    ExpectedPortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }
    views::SpiLogView* TrafficView() const { return traffic_; }
    QComboBox* PortFilter() const { return portFilter_; }
    QCheckBox* HoldBox() const { return hold_; }
    QLabel* StateNote() const { return stateNote_; }
    QPushButton* LiveButton() const { return live_; }
    // The stepping buttons: first, previous, next, last.
    QPushButton* StepButton(int which) const { return steps_[static_cast<std::size_t>(which)]; }

    // Writes the traffic shown, a line each, as UTF-8 to `path`. False, with why in `error`
    // (in the window's language), when it cannot.
    bool SaveTraffic(const QString& path, QString* error) const;

  private:
    // The ports now, the traffic within LogMs.
    bool Look() override;
    void LookAtLog() override { RefreshTraffic(); }
    std::uint64_t ModelChanges() const override { return display_.Changes(); }
    // True when the display changed since the last look.
    bool RefreshPorts();
    void RefreshTraffic();
    // The transfers kept, shown again from the start through the port filter.
    void ShowTrafficAgain();
    void SetHeld(bool held);
    void AskAndSave();
    // Whether a transfer on `chipSelect` passes the port filter.
    bool Passes(std::uint32_t chipSelect) const;
    void Build(const QString& note);
    QWidget* MakeTrafficBox();
    QHBoxLayout* MakeStepping(QWidget* box);
    void Step(int which);
    // The log's selection moved: its state shown and the picture held, or the live one.
    void SelectionChanged();
    void ShowSelected(std::uint64_t tag);
    void GoLive();
    void FadeHighlight();
    // The highlight live: what changed from the last live picture to this one.
    void HighlightLive(const ExpectedSnapshot& port1, const ExpectedSnapshot& port2);

    ExpectedDisplay& display_;
    const LiveHistory liveHistory_;
    const TrafficHistory& history_;
    const bool replaying_;
    ExpectedPortPanel* port1_;
    ExpectedPortPanel* port2_;
    views::SpiLogView* traffic_;
    QComboBox* portFilter_ = nullptr;
    QCheckBox* hold_ = nullptr;
    bool held_ = false;
    QLabel* stateNote_ = nullptr;
    QPushButton* live_ = nullptr;
    std::array<QPushButton*, 4> steps_{};
    QTimer* highlightTimer_ = nullptr;
    bool fadeDue_ = false;  // the outline's time ran out while the window was not shown
    std::optional<std::array<ExpectedSnapshot, 2>> livePicture_;  // the last shown live
    std::uint64_t changes_ = 0;
    bool refreshed_ = false;
    std::uint64_t lastShown_ = 0;  // sequence of the newest transfer shown
    std::vector<ExpectedDisplay::Traffic> fetched_;
    CommandLines lines_;  // the traffic's commands in words
};

}  // namespace expected
