#include "expected/ExpectedDisplayWindow.h"

#include <charconv>
#include <string_view>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

    auto* box = new QGroupBox(Tr(texts::Traffic), this);
    traffic_->setParent(box);
    traffic_->setObjectName("trafficView");
    auto* clear = new QPushButton(Tr(texts::Clear), box);
    clear->setObjectName("clearTrafficButton");
    connect(clear, &QPushButton::clicked, traffic_, &views::SpiLogView::Clear);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(traffic_, 1);
    boxLayout->addWidget(clear, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(ports);
    layout->addWidget(box, 1);

    display_.SetChangeObserver(ChangeObserver());
    Refresh();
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
        for (const QString& line : lines_.DescribeTransfer(t.chipSelect, t.tx.data(), t.txCount,
                                                           t.rx.data(), t.rxCount, t.result)) {
            traffic_->Append(head, line);
        }
    }
    lastShown_ = fetched_.back().sequence;
    traffic_->EndAppend();
}

}  // namespace expected
