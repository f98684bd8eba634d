#include "expected/ExpectedDisplayWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "expected/CommandDecoder.h"
#include "expected/ExpectedPortPanel.h"
#include "expected/ExpectedTexts.h"
#include "platform/Clock.h"
#include "virtualboard/SpiLogView.h"

namespace expected {

using texts::Tr;

ExpectedDisplayWindow::ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent)
    : QWidget(parent),
      display_(display),
      port1_(new ExpectedPortPanel(1, this)),
      port2_(new ExpectedPortPanel(2, this)),
      traffic_(new virtualboard::SpiLogView(TrafficLines, this)),
      timer_(new QTimer(this)),
      logTimer_(new QTimer(this)) {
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
    connect(clear, &QPushButton::clicked, traffic_, &virtualboard::SpiLogView::Clear);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(traffic_, 1);
    boxLayout->addWidget(clear, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(ports);
    layout->addWidget(box, 1);

    timer_->setSingleShot(true);
    timer_->setInterval(RefreshMs);
    connect(timer_, &QTimer::timeout, this, &ExpectedDisplayWindow::RefreshAndGoOnWhileBlinking);
    logTimer_->setSingleShot(true);
    logTimer_->setInterval(LogMs);
    connect(logTimer_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            RefreshTraffic();
        }
    });
    display_.SetChangeObserver([this, watch = liveness_.Watched()] { DisplayChanged(watch); });
    Refresh();
}

ExpectedDisplayWindow::~ExpectedDisplayWindow() {
    // After this no bus thread reaches the window; a look already posted is dropped with the
    // liveness token.
    display_.SetChangeObserver(nullptr);
}

void ExpectedDisplayWindow::DisplayChanged(const platform::LivenessToken::Watch& watch) {
    // One hand-over when the display begins to change: the flag stays set while the window
    // looks on its timer, so the transfers of a demonstration cost the bus threads nothing
    // but this test (a hand-over takes the heap).
    if (changePosted_.exchange(true)) {
        return;
    }
    watch.Post([this] {
        // A hidden window leaves the flag set, so changes post nothing until it is shown.
        if (isVisible()) {
            RefreshSoon();
        }
    });
}

bool ExpectedDisplayWindow::LookScheduled() const {
    return timer_->isActive() || logTimer_->isActive() || changePosted_.load();
}

void ExpectedDisplayWindow::RefreshSoon() {
    if (!timer_->isActive()) {
        timer_->start();
    }
}

void ExpectedDisplayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    changePosted_.store(false);
    RefreshSoon();
}

bool ExpectedDisplayWindow::KeepLooking() {
    if (display_.Changes() != changes_) {
        return true;  // the flag stays set: the next look is the timer's
    }
    changePosted_.store(false);
    // A change counted before the flag was cleared posted nothing: it is looked at now,
    // unless one after it has posted already. The count and the flag are sequentially
    // consistent, so either this sees the change or its bus thread sees the flag cleared.
    return display_.Changes() != changes_ && !changePosted_.exchange(true);
}

void ExpectedDisplayWindow::RefreshAndGoOnWhileBlinking() {
    if (!isVisible()) {
        return;  // nothing to draw; showEvent looks again
    }
    const bool again = KeepLooking();
    if (RefreshPorts() && !logTimer_->isActive()) {
        logTimer_->start();
    }
    // A blinking digit changes with time alone, so it is looked at on the timer.
    if (again || port1_->Blinking() || port2_->Blinking()) {
        RefreshSoon();
    }
}

void ExpectedDisplayWindow::Refresh() {
    RefreshPorts();
    logTimer_->stop();
    RefreshTraffic();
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
    auto append = [this](const QString& line) {
        const QByteArray utf8 = line.toUtf8();
        traffic_->Append({utf8.constData(), static_cast<std::size_t>(utf8.size())});
    };
    if (leftOut > 0) {
        append(Tr(texts::TransfersLeftOut).arg(leftOut));
    }
    for (const ExpectedDisplay::Traffic& t : fetched_) {
        for (const QString& line : CommandDecoder::DescribeTransfer(
                 t.chipSelect, t.tx.data(), t.txCount, t.rx.data(), t.rxCount, t.result)) {
            append(line);
        }
    }
    lastShown_ = fetched_.back().sequence;
    traffic_->EndAppend();
}

}  // namespace expected
