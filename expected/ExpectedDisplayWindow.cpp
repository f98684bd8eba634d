#include "expected/ExpectedDisplayWindow.h"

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
#include <QVBoxLayout>

#include "expected/ExpectedPortPanel.h"
#include "expected/ExpectedTexts.h"
#include "platform/Clock.h"
#include "views/SpiLogView.h"

namespace expected {

using texts::Tr;

ExpectedDisplayWindow::ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent)
    : CoalescedWindow(parent),
      display_(display),
      port1_(new ExpectedPortPanel(1, this)),
      port2_(new ExpectedPortPanel(2, this)),
      traffic_(new views::SpiLogView(TrafficLines, this)) {
    setWindowTitle(Tr(texts::WindowTitle));
    setObjectName("expectedDisplayWindow");

    auto* explanation = new QLabel(Tr(texts::Explanation), this);
    explanation->setWordWrap(true);
    auto* ports = new QHBoxLayout;
    ports->addWidget(port1_);
    ports->addWidget(port2_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(ports);
    layout->addWidget(MakeTrafficBox(), 1);

    display_.SetChangeObserver(ChangeObserver());
    Refresh();
}

QWidget* ExpectedDisplayWindow::MakeTrafficBox() {
    auto* box = new QGroupBox(Tr(texts::Traffic), this);
    traffic_->setParent(box);
    traffic_->setObjectName("trafficView");
    portFilter_ = new QComboBox(box);
    portFilter_->setObjectName("portFilter");
    portFilter_->addItems({Tr(texts::BothPorts), Tr(texts::OnlyPort1), Tr(texts::OnlyPort2)});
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
    connect(clear, &QPushButton::clicked, traffic_, &views::SpiLogView::Clear);
    auto* controls = new QHBoxLayout;
    controls->addWidget(portFilter_);
    controls->addWidget(hold_);
    controls->addStretch(1);
    controls->addWidget(save);
    controls->addWidget(clear);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(traffic_, 1);
    boxLayout->addLayout(controls);
    return box;
}

ExpectedDisplayWindow::~ExpectedDisplayWindow() {
    // After this no bus thread reaches the window; a look already posted is dropped with the
    // liveness token.
    display_.SetChangeObserver(nullptr);
}

bool ExpectedDisplayWindow::Look() {
    if (RefreshPorts()) {
        LogSoon();
    }
    // A blinking digit changes with time alone, so it is looked at on the timer.
    return port1_->Blinking() || port2_->Blinking();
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
    const std::uint64_t changes = display_.Changes();
    const bool changed = changes != changes_;
    if (refreshed_ && !changed && !port1_->Blinking() && !port2_->Blinking()) {
        return false;
    }
    refreshed_ = true;
    changes_ = changes;
    const std::int64_t now = platform::CurrentClock().NowUs();
    port1_->Show(display_.Snapshot(1, now));
    port2_->Show(display_.Snapshot(2, now));
    return changed;
}

// Appends the transfers that came since the last look, a line per command, in one repaint.
void ExpectedDisplayWindow::RefreshTraffic() {
    if (held_) {
        return;
    }
    const std::uint64_t leftOut = display_.TrafficAfter(lastShown_, fetched_);
    if (fetched_.empty()) {
        return;
    }
    if (leftOut > 0) {
        traffic_->Append({}, Tr(texts::TransfersLeftOut).arg(leftOut));
    }
    for (const ExpectedDisplay::Traffic& t : fetched_) {
        // Each line stamped as the SPI log file stamps the transfer, so one finds the other.
        char stamp[24];
        const auto end = std::to_chars(stamp, stamp + sizeof stamp - 1, t.ms).ptr;
        *end = ' ';
        const std::string_view head(stamp, static_cast<std::size_t>(end + 1 - stamp));
        if (t.opened) {
            traffic_->Append(head, Tr(texts::BridgeOpened));
            continue;
        }
        if (t.lostConnection) {
            traffic_->Append(head, Tr(texts::ConnectionLost));
            continue;
        }
        if (!Passes(t.chipSelect)) {
            continue;
        }
        for (const QString& line : lines_.DescribeTransfer(t.chipSelect, t.tx.data(), t.txCount,
                                                           t.rx.data(), t.rxCount, t.result)) {
            traffic_->Append(head, line);
        }
    }
    lastShown_ = fetched_.back().sequence;
    traffic_->EndAppend();
}

bool ExpectedDisplayWindow::Passes(std::uint32_t chipSelect) const {
    const int port = portFilter_->currentIndex();  // 0: both
    return port == 0 || (chipSelect & display_.ChipSelectOf(port)) != 0;
}

void ExpectedDisplayWindow::ShowTrafficAgain() {
    // Held, the traffic is shown again when let go.
    traffic_->Clear();
    lastShown_ = 0;
    RefreshTraffic();
}

void ExpectedDisplayWindow::SetHeld(bool held) {
    held_ = held;
    if (!held) {
        Refresh();  // catches up with what came meanwhile
    }
}

bool ExpectedDisplayWindow::SaveTraffic(const QString& path, QString* error) const {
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
    if (!path.isEmpty() && !SaveTraffic(path, &error)) {
        QMessageBox::warning(this, Tr(texts::SaveTitle), error);
    }
}

}  // namespace expected
