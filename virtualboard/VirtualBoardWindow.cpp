#include "virtualboard/VirtualBoardWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "platform/Clock.h"
#include "platform/Translate.h"
#include "views/SpiLogView.h"
#include "virtualboard/PortPanel.h"
#include "virtualboard/VirtualBoard.h"

namespace virtualboard {
namespace {

constexpr std::uint8_t GetPinValues = 0x31;

QString CountersText(std::uint64_t exchanges, std::uint64_t busy, std::uint64_t transfers,
                     std::uint64_t bytes) {
    return platform::Tr(
               QT_TRANSLATE_NOOP("vt441x", "报告交换 %1 次，忙 %2 次，SPI传输 %3 次，%4 字节"))
        .arg(exchanges)
        .arg(busy)
        .arg(transfers)
        .arg(bytes);
}

}  // namespace

VirtualBoardWindow::VirtualBoardWindow(VirtualBoard& board, QWidget* parent)
    : CoalescedWindow(parent),
      board_(board),
      port1_(new PortPanel(board, 1, this)),
      port2_(new PortPanel(board, 2, this)),
      countersTimer_(new QTimer(this)) {
    setWindowTitle(tr("虚拟板"));
    setObjectName("virtualBoardWindow");

    auto* ports = new QHBoxLayout;
    ports->addWidget(port1_);
    ports->addWidget(port2_);

    auto* controls = new QHBoxLayout;
    controls->addWidget(MakeUsbBox());
    controls->addWidget(MakeFaultBox(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ports);
    layout->addLayout(controls);
    layout->addWidget(MakeLogBox(), 1);

    connect(countersTimer_, &QTimer::timeout, this, [this] { RefreshCounters(false); });
    countersTimer_->start(CountersMs);
    board_.SetChangeObserver(ChangeObserver());
    Refresh();
}

VirtualBoardWindow::~VirtualBoardWindow() {
    // After this no bus thread reaches the window; a look already posted is dropped with the
    // liveness token.
    board_.SetChangeObserver(nullptr);
}

bool VirtualBoardWindow::Look() {
    RefreshChanged();
    // A blinking digit changes with time alone, so it is looked at on the timer.
    return port1_->Blinking() || port2_->Blinking();
}

std::uint64_t VirtualBoardWindow::ModelChanges() const {
    return board_.Changes();
}

QWidget* VirtualBoardWindow::MakeUsbBox() {
    auto* box = new QGroupBox(QStringLiteral("USB"), this);
    plugIn_ = new QPushButton(tr("插入"), box);
    plugIn_->setObjectName("plugInButton");
    unplug_ = new QPushButton(tr("拔出"), box);
    unplug_->setObjectName("unplugButton");
    plugState_ = new QLabel(box);
    connect(plugIn_, &QPushButton::clicked, this, [this] {
        board_.PlugIn();
        Refresh();
    });
    connect(unplug_, &QPushButton::clicked, this, [this] {
        board_.Unplug();
        Refresh();
    });
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(plugState_);
    layout->addWidget(plugIn_);
    layout->addWidget(unplug_);
    return box;
}

QWidget* VirtualBoardWindow::MakeFaultBox() {
    auto* box = new QGroupBox(tr("故障"), this);
    auto* row = new QHBoxLayout;
    auto addFault = [&](const QString& text, const char* name, Fault fault) {
        auto* button = new QPushButton(text, box);
        button->setObjectName(name);
        button->setToolTip(tr("下一个请求丢失，不作应答"));
        connect(button, &QPushButton::clicked, this, [this, fault] {
            board_.FailNext(fault);
            Refresh();
        });
        row->addWidget(button);
    };
    addFault(tr("状态查询失败"), "failStatusButton", Fault::StatusPoll);
    addFault(tr("传输失败"), "failTransferButton", Fault::Transfer);
    addFault(tr("读引脚失败"), "failPinReadButton", Fault::PinRead);
    refuseOpen_ = new QCheckBox(tr("无法打开"), box);
    refuseOpen_->setObjectName("refuseOpenBox");
    connect(refuseOpen_, &QCheckBox::toggled, this,
            [this](bool refused) { board_.SetOpenRefused(refused); });
    row->addWidget(refuseOpen_);

    faultsFired_ = new QLabel(box);
    counters_ = new QLabel(box);
    counters_->setObjectName("countersLabel");
    // A label of a fixed size repaints only itself when its numbers grow, where one that grew
    // with its text would lay the whole window out again.
    counters_->setText(CountersText(999999999, 999999999, 999999999, 999999999));
    counters_->setFixedSize(counters_->sizeHint());
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(row);
    layout->addWidget(faultsFired_);
    layout->addWidget(counters_);
    return box;
}

QWidget* VirtualBoardWindow::MakeLogBox() {
    auto* box = new QGroupBox(tr("SPI记录"), this);
    log_ = new views::SpiLogView(SpiLog::DefaultCapacity, box);
    auto* clear = new QPushButton(tr("清除"), box);
    clear->setObjectName("clearLogButton");
    connect(clear, &QPushButton::clicked, this, [this] {
        board_.WireLog().Clear();
        log_->Clear();
        logChanges_ = board_.WireLog().Changes();
    });
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(log_, 1);
    layout->addWidget(clear, 0, Qt::AlignRight);
    return box;
}

void VirtualBoardWindow::Refresh() {
    RefreshChanged();
    RefreshCounters(true);
    LogNow();
}

void VirtualBoardWindow::RefreshChanged() {
    // The chips are looked at only when their change counter moved, or while something
    // blinks (the picture then changes with time alone).
    const std::uint64_t changes = board_.Changes();
    if (!refreshed_ || changes != boardChanges_ || port1_->Blinking() || port2_->Blinking()) {
        refreshed_ = true;
        boardChanges_ = changes;
        port1_->Refresh();
        port2_->Refresh();
    }
    RefreshPlug();
    RefreshCounters(false);
    if (board_.WireLog().Changes() != logChanges_) {
        LogSoon();
    }
}

// What a user's click or a fault changes; each label is set only when its text changed, so a
// look under traffic repaints none of them.
void VirtualBoardWindow::RefreshPlug() {
    const bool plugged = board_.PluggedIn();
    if (!plugShown_ || plugged != pluggedShown_) {
        plugShown_ = true;
        pluggedShown_ = plugged;
        plugState_->setText(plugged ? tr("已插入") : tr("已拔出"));
        plugIn_->setEnabled(!plugged);
        unplug_->setEnabled(plugged);
    }

    const FaultPlan& faults = board_.Faults();
    const std::array<std::uint64_t, 3> fired = {faults.Fired(Fault::StatusPoll),
                                                faults.Fired(Fault::Transfer),
                                                faults.Fired(Fault::PinRead)};
    if (!faultsShown_ || fired != *faultsShown_) {
        faultsShown_ = fired;
        faultsFired_->setText(tr("已丢失：状态查询 %1，传输 %2，读引脚 %3")
                                  .arg(fired[0])
                                  .arg(fired[1])
                                  .arg(fired[2]));
    }
}

// The counters move with every exchange, so they are shown at most once every CountersMs of
// the clock, not with every look: under traffic a look would repaint them (and the box behind
// them) 25 times a second. `now`: at once, as a user's action or a test asks.
void VirtualBoardWindow::RefreshCounters(bool now) {
    const std::int64_t atMs = platform::CurrentClock().NowMs();
    if (!now && (!Shown() || (countersShown_ && atMs - countersShownMs_ < CountersMs))) {
        return;
    }
    // The monitor's pin read, 20 a second, is all an idle board does: those exchanges are
    // shown with the next other traffic, so an idle board costs no repaint of the counters.
    const BridgeCounters c = board_.Bridge().Counters();
    const std::uint64_t traffic = c.exchanges - c.perCommand[GetPinValues];
    if (countersShown_ && traffic == shownTraffic_) {
        return;
    }
    countersShown_ = true;
    countersShownMs_ = atMs;
    shownTraffic_ = traffic;
    counters_->setText(CountersText(c.exchanges, c.busyAnswers, c.transfers, c.bytes));
}

// Appends the records that came since the last look, newest last, in one repaint.
void VirtualBoardWindow::RefreshLog() {
    const std::uint64_t changes = board_.WireLog().Changes();
    if (changes == logChanges_) {
        return;
    }
    logChanges_ = changes;
    board_.WireLog().ForEachAfter(lastLogged_, [this](const SpiLog::Record& record) {
        char line[views::SpiLogView::LineChars];
        log_->Append({line, SpiLog::FormatLine(record, line, sizeof line)});
        if (describe_) {
            for (const QString& said : describe_(record)) {
                log_->Append("    ", said);
            }
        }
        lastLogged_ = record.sequence;
    });
    log_->EndAppend();
}

void VirtualBoardWindow::SetLogDescriber(
    std::function<QStringList(const SpiLog::Record&)> describe) {
    describe_ = std::move(describe);
}

}  // namespace virtualboard
