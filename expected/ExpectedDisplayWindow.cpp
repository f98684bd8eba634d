/*
 * Joins a display, its traffic history and two port panels into one view that is either live or
 * fixed on a past transfer. RefreshPorts draws the display's snapshots when its change count
 * moves, and RefreshTraffic appends what the history holds after lastShown_. A transfer's lines
 * carry a tag packing its sequence and command index, which ShowSelected unpacks to ask the
 * history for the states to draw. held_ stops both refresh paths, and it is tied to the selection:
 * selecting a line ticks the hold box, and unticking the box drops the selection. Build creates
 * the widgets before the first refresh, which uses them.
 */
#include "expected/ExpectedDisplayWindow.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include "expected/ExpectedPortPanel.h"
#include "expected/ExpectedTexts.h"
#include "platform/Clock.h"
#include "views/SpiLogView.h"

namespace expected {

using texts::Tr;

// history_ is bound to the window's own liveHistory_, so looking back reaches only as far as the
// display still keeps its transfers.
ExpectedDisplayWindow::ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent)
    : CoalescedWindow(parent),
      display_(display),
      liveHistory_(display),
      history_(liveHistory_),
      replaying_(false),
      port1_(new ExpectedPortPanel(1, this)),
      port2_(new ExpectedPortPanel(2, this)),
      traffic_(new views::SpiLogView(TrafficLines, this)) {
    Build({});
}

// Both display and history are held by reference, so they must outlive the window. A replay of no
// lines still gives the view room for one, as lines is raised to at least 1.
ExpectedDisplayWindow::ExpectedDisplayWindow(ExpectedDisplay& display,
                                             const TrafficHistory& history, std::size_t lines,
                                             const QString& note, QWidget* parent)
    : CoalescedWindow(parent),
      display_(display),
      liveHistory_(display),
      history_(history),
      replaying_(true),
      port1_(new ExpectedPortPanel(1, this)),
      port2_(new ExpectedPortPanel(2, this)),
      traffic_(new views::SpiLogView(std::max<std::size_t>(lines, 1), this)) {
    Build(note);
}

void ExpectedDisplayWindow::Build(const QString& note) {
    setWindowTitle(Tr(texts::WindowTitle));
    setObjectName("expectedDisplayWindow");

    auto* explanation = new QLabel(Tr(texts::Explanation), this);
    explanation->setWordWrap(true);
    stateNote_ = new QLabel(this);
    stateNote_->setObjectName("stateNote");
    stateNote_->setWordWrap(true);
    auto* ports = new QHBoxLayout;
    ports->addWidget(port1_);
    ports->addWidget(port2_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    if (!note.isEmpty()) {
        auto* replayNote = new QLabel(note, this);
        replayNote->setObjectName("replayNote");
        replayNote->setWordWrap(true);
        layout->addWidget(replayNote);
    }
    layout->addWidget(stateNote_);
    layout->addLayout(ports);
    layout->addWidget(MakeTrafficBox(), 1);

    // Starting a running timer begins its interval again, so in a stream of changes the outline
    // fades HighlightMs after the last of them.
    highlightTimer_ = new QTimer(this);
    highlightTimer_->setObjectName("highlightTimer");
    highlightTimer_->setSingleShot(true);
    highlightTimer_->setInterval(HighlightMs);
    connect(highlightTimer_, &QTimer::timeout, this, &ExpectedDisplayWindow::FadeHighlight);
    connect(traffic_, &views::SpiLogView::SelectionChanged, this,
            &ExpectedDisplayWindow::SelectionChanged);

    // The observer is set before the first Refresh: a change arriving between the two is then
    // reported, where the other order could leave it undrawn until the next one.
    display_.SetChangeObserver(ChangeObserver());
    Refresh();
    // With no line selected this runs GoLive, which writes the state note, and it disables the
    // live button; neither is set up elsewhere in Build.
    SelectionChanged();
}

QWidget* ExpectedDisplayWindow::MakeTrafficBox() {
    auto* box = new QGroupBox(Tr(texts::Traffic), this);
    traffic_->setParent(box);
    traffic_->setObjectName("trafficView");
    portFilter_ = new QComboBox(box);
    portFilter_->setObjectName("portFilter");
    portFilter_->addItems({Tr(texts::BothPorts), Tr(texts::OnlyPort1), Tr(texts::OnlyPort2)});
    // Connected after the items are added, because adding the first item to an empty combo box
    // changes its index and would already run ShowTrafficAgain. The item order matters: Passes
    // takes the index as the port number.
    connect(portFilter_, &QComboBox::currentIndexChanged, this,
            &ExpectedDisplayWindow::ShowTrafficAgain);
    hold_ = new QCheckBox(Tr(texts::Hold), box);
    hold_->setObjectName("holdBox");
    connect(hold_, &QCheckBox::toggled, this, &ExpectedDisplayWindow::SetHeld);
    auto* save = new QPushButton(Tr(texts::Save), box);
    save->setObjectName("saveTrafficButton");
    connect(save, &QPushButton::clicked, this, &ExpectedDisplayWindow::AskAndSave);
    auto* clear = new QPushButton(Tr(texts::Clear), box);
    clear->setObjectName("clearTrafficButton");
    // Only the view is emptied; lastShown_ stays, so the cleared transfers do not come back with
    // the next look. Changing the port filter does bring back those the history still has.
    connect(clear, &QPushButton::clicked, traffic_, &views::SpiLogView::Clear);
    clear->setVisible(!replaying_);  // a replay's log is the file, shown whole
    auto* controls = new QHBoxLayout;
    controls->addWidget(portFilter_);
    controls->addWidget(hold_);
    controls->addStretch(1);
    controls->addWidget(save);
    controls->addWidget(clear);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(traffic_, 1);
    boxLayout->addLayout(MakeStepping(box));
    boxLayout->addLayout(controls);
    return box;
}

QHBoxLayout* ExpectedDisplayWindow::MakeStepping(QWidget* box) {
    auto* stepping = new QHBoxLayout;
    // The order here is the order of the targets in Step, which gets the button's index.
    const std::array<std::pair<const char*, const char*>, 4> steps = {{
        {texts::FirstLine, "firstLineButton"},
        {texts::PreviousLine, "previousLineButton"},
        {texts::NextLine, "nextLineButton"},
        {texts::LastLine, "lastLineButton"},
    }};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps_[i] = new QPushButton(Tr(steps[i].first), box);
        steps_[i]->setObjectName(steps[i].second);
        connect(steps_[i], &QPushButton::clicked, this, [this, i] { Step(static_cast<int>(i)); });
        stepping->addWidget(steps_[i]);
    }
    live_ = new QPushButton(Tr(texts::Live), box);
    live_->setObjectName("liveButton");
    connect(live_, &QPushButton::clicked, this, [this] { traffic_->SelectLine(-1); });
    stepping->addStretch(1);
    stepping->addWidget(live_);
    return stepping;
}

// First, previous, next, last; from no selection, previous and next start at the newest.
void ExpectedDisplayWindow::Step(int which) {
    const int at = traffic_->SelectedLine();
    const int last = traffic_->LineCount() - 1;
    const std::array<int, 4> targets = {0, at < 0 ? last : std::max(at - 1, 0),
                                        at < 0 ? last : std::min(at + 1, last), last};
    traffic_->SelectLine(targets[static_cast<std::size_t>(which)]);
}

void ExpectedDisplayWindow::SelectionChanged() {
    const int line = traffic_->SelectedLine();
    live_->setEnabled(line >= 0);
    if (line < 0) {
        GoLive();
        return;
    }
    // Ticking the box runs SetHeld, so held_ is set before the past state is drawn; otherwise the
    // next look would paint the live picture over it. If the box is already ticked, nothing is
    // signalled and held_ is already true.
    hold_->setChecked(true);  // the picture and the traffic stand still with the line
    ShowSelected(traffic_->Tag(line));
}

void ExpectedDisplayWindow::ShowSelected(std::uint64_t tag) {
    // The reverse of the packing in RefreshTraffic: tag 1282 is 5 * 256 + 2, so sequence 5 and
    // command index 2. Sequence 0 stands for no transfer and takes the branch for a state that
    // cannot be shown.
    const std::uint64_t sequence = tag >> 8;
    const std::size_t command = static_cast<std::size_t>(tag & WholeTransfer);
    // One time serves every snapshot below, so two states compared for the outline differ by their
    // commands and not by the phase of a blink.
    const std::int64_t now = platform::CurrentClock().NowUs();
    ExpectedPorts after;
    if (sequence == 0 || !history_.StateAt(sequence, ExpectedPorts::AllCommands, after)) {
        // Not a wrong picture: nothing known, and why.
        stateNote_->setText(Tr(texts::SelectedTooOld).arg(ExpectedDisplay::TrafficCapacity));
        for (int port = 1; port <= 2; ++port) {
            // The history gave no state to take a model from, so the live display's model is used
            // for the empty chip.
            ExpectedChip nothing(display_.Snapshot(port, now).chip.model);
            Port(port)->Show(nothing.Snapshot(now));
            Port(port)->Highlight({});
        }
        return;
    }
    // The line starts with its transfer's milliseconds, as this window wrote it.
    const QString line = traffic_->Line(traffic_->SelectedLine());
    stateNote_->setText(
        Tr(texts::ShowingSelected).arg(sequence).arg(line.left(line.indexOf(QLatin1Char(' ')))));
    ExpectedPorts before;
    ExpectedPorts changed;
    // StateAt takes how many of the transfer's commands to apply: for index 2 the states after 2
    // and after 3 commands are compared. If either cannot be had, the picture is still shown,
    // without an outline.
    const bool isCommand = command != WholeTransfer &&
                           history_.StateAt(sequence, command, before) &&
                           history_.StateAt(sequence, command + 1, changed);
    // The picture is the state after the whole transfer, while the outline is one command's own
    // change. In a transfer of three commands, the line with index 0 outlines what the first did
    // even where the third has since changed those segments again.
    for (int port = 1; port <= 2; ++port) {
        const ExpectedSnapshot shown = after.Chip(port).Snapshot(now);
        Port(port)->Show(shown);
        Port(port)->Highlight(isCommand
                                  ? ExpectedPortPanel::Changed(before.Chip(port).Snapshot(now),
                                                               changed.Chip(port).Snapshot(now))
                                  : std::array<std::uint8_t, chip::PositionCount>{});
    }
}

void ExpectedDisplayWindow::GoLive() {
    stateNote_->setText(Tr(replaying_ ? texts::ShowingEnd : texts::ShowingLive));
    port1_->Highlight({});
    port2_->Highlight({});
    refreshed_ = false;  // the panels show the selected state: the live one is shown anew
    // Without a previous picture the next look only records one, so the step from the selected
    // state back to the live one is not outlined as if commands had just made it.
    livePicture_.reset();
    if (held_) {
        hold_->setChecked(false);  // letting go of the line lets go of the hold: catches up
    } else {
        Refresh();
    }
}

// The first picture after a start or a return to live has nothing to be compared with and is only
// stored. Later ones replace the outline before them, so it shows the newest step and not a sum of
// several.
void ExpectedDisplayWindow::HighlightLive(const ExpectedSnapshot& port1,
                                          const ExpectedSnapshot& port2) {
    if (livePicture_) {
        port1_->Highlight(ExpectedPortPanel::Changed((*livePicture_)[0], port1));
        port2_->Highlight(ExpectedPortPanel::Changed((*livePicture_)[1], port2));
        highlightTimer_->start();
    }
    livePicture_ = {port1, port2};
}

void ExpectedDisplayWindow::FadeHighlight() {
    if (!Shown()) {
        fadeDue_ = true;  // nothing drawn where no one sees it: faded at the catch-up look
        return;
    }
    fadeDue_ = false;
    // With a line selected, the outline belongs to that line's command and stays; only a live one
    // fades.
    if (traffic_->SelectedLine() < 0) {
        port1_->Highlight({});
        port2_->Highlight({});
    }
}

ExpectedDisplayWindow::~ExpectedDisplayWindow() {
    // After this no bus thread reaches the window; a look already posted is dropped with the
    // liveness token.
    display_.SetChangeObserver(nullptr);
}

bool ExpectedDisplayWindow::Look() {
    if (fadeDue_) {
        FadeHighlight();
    }
    if (RefreshPorts()) {
        LogSoon();
    }
    // A blinking digit changes with time alone, so it is looked at on the timer.
    return port1_->Blinking() || port2_->Blinking();
}

void ExpectedDisplayWindow::SizeToContents() {
    adjustSize();
    // Wrapped labels need more height the narrower they are, so the height is asked for again at
    // the width adjustSize settled on. It is only ever raised here.
    if (QLayout* box = layout(); box != nullptr && box->hasHeightForWidth()) {
        resize(width(), std::max(height(), box->totalHeightForWidth(width())));
    }
}

void ExpectedDisplayWindow::Refresh() {
    RefreshPorts();
    LogNow();
}

bool ExpectedDisplayWindow::RefreshPorts() {
    // The ports are looked at only when the display changed, or while something blinks.
    if (held_) {
        return false;  // the picture stands still; letting go looks again
    }
    // The count is read before the snapshots. A change landing in between makes the next look see
    // a new count and draw again; read afterwards, the count could mark a change as seen that was
    // never drawn.
    const std::uint64_t changes = display_.Changes();
    const bool changed = changes != changes_;
    if (refreshed_ && !changed && !port1_->Blinking() && !port2_->Blinking()) {
        return false;
    }
    refreshed_ = true;
    changes_ = changes;
    const std::int64_t now = platform::CurrentClock().NowUs();
    const ExpectedSnapshot port1 = display_.Snapshot(1, now);
    const ExpectedSnapshot port2 = display_.Snapshot(2, now);
    port1_->Show(port1);
    port2_->Show(port2);
    // A look made only because a digit blinks leaves the outline, its timer and the stored picture
    // alone.
    if (changed || !livePicture_) {
        HighlightLive(port1, port2);  // not a blink's phase: what the commands changed
    }
    return changed;
}

// Appends the transfers that came since the last look, a line per command, in one repaint.
void ExpectedDisplayWindow::RefreshTraffic() {
    if (held_) {
        return;
    }
    // Fills fetched_ with the transfers after lastShown_ and returns how many could not be given.
    // Their notice is appended first, ahead of the newer lines, and without a tag, as it belongs
    // to no single transfer.
    const std::uint64_t leftOut = history_.TrafficAfter(lastShown_, fetched_);
    if (fetched_.empty()) {
        return;
    }
    if (leftOut > 0) {
        traffic_->Append({}, Tr(texts::TransfersLeftOut).arg(leftOut));
    }
    for (const ExpectedDisplay::Traffic& t : fetched_) {
        // Each line stamped as the SPI log file stamps the transfer, so one finds the other.
        char stamp[24];
        // One character of the buffer is kept back for the space that ends the stamp: 1234 ms
        // becomes "1234 ". ShowSelected cuts the line at that first space to get the time back.
        const auto end = std::to_chars(stamp, stamp + sizeof stamp - 1, t.ms).ptr;
        *end = ' ';
        const std::string_view head(stamp, static_cast<std::size_t>(end + 1 - stamp));
        // The low eight bits are left free for the command index: sequence 5 gives 1280, or 1535
        // with WholeTransfer.
        const std::uint64_t tag = t.sequence << 8;
        // These three kinds of line come before the port filter, so they are shown whichever port
        // is chosen.
        if (t.opened) {
            traffic_->Append(head, Tr(texts::BridgeOpened), tag | WholeTransfer);
            continue;
        }
        if (t.lost > 0) {
            traffic_->Append(head, Tr(texts::GapInLog).arg(t.lost), tag | WholeTransfer);
            continue;
        }
        if (t.lostConnection) {
            traffic_->Append(head, Tr(texts::ConnectionLost), tag | WholeTransfer);
            continue;
        }
        if (!Passes(t.chipSelect)) {
            continue;
        }
        std::uint64_t command = 0;
        for (const QString& line : lines_.DescribeTransfer(t.chipSelect, t.tx.data(), t.txCount,
                                                           t.rx.data(), t.rxCount, t.result)) {
            // The index stops at 254, because 255 would read as WholeTransfer. Lines past that
            // share one tag and so select the same outline.
            traffic_->Append(head, line, tag | std::min(command++, WholeTransfer - 1));
        }
    }
    // Transfers the filter skipped count as shown too; only ShowTrafficAgain goes back for them.
    lastShown_ = fetched_.back().sequence;
    traffic_->EndAppend();
}

bool ExpectedDisplayWindow::Passes(std::uint32_t chipSelect) const {
    const int port = portFilter_->currentIndex();  // 0: both
    // One shared bit is enough to pass, so a transfer that selects both chips appears under either
    // port, and one that selects none only under both.
    return port == 0 || (chipSelect & display_.ChipSelectOf(port)) != 0;
}

void ExpectedDisplayWindow::ShowTrafficAgain() {
    // Held, the traffic is shown again when let go.
    traffic_->Clear();
    // Sequence 0 lies before the first transfer, so the next fetch starts from the oldest one the
    // history has.
    lastShown_ = 0;
    RefreshTraffic();
}

void ExpectedDisplayWindow::SetHeld(bool held) {
    // Set before the selection is dropped: if that leads back to GoLive, it finds the hold gone
    // and refreshes directly.
    held_ = held;
    if (!held) {
        if (traffic_->SelectedLine() >= 0) {
            traffic_->SelectLine(-1);  // the selection goes with the hold: live again
        }
        Refresh();  // catches up with what came meanwhile
    }
}

bool ExpectedDisplayWindow::SaveTraffic(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step leaves an existing file as it was. An empty view gives an empty file, without a
    // newline.
    QSaveFile file(path);
    QByteArray text = traffic_->Text().toUtf8();
    if (!text.isEmpty()) {
        text += '\n';
    }
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error != nullptr) {
            *error = Tr(texts::SaveFailed).arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

void ExpectedDisplayWindow::AskAndSave() {
    const QString path =
        QFileDialog::getSaveFileName(this, Tr(texts::SaveTitle), {}, Tr(texts::TextFiles));
    QString error;
    // A cancelled dialog gives an empty path, which ends this without a message.
    if (!path.isEmpty() && !SaveTraffic(path, &error)) {
        QMessageBox::warning(this, Tr(texts::SaveTitle), error);
    }
}

}  // namespace expected
