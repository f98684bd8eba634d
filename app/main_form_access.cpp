// The main window as the keyboard and assistive technologies reach it: the tab order across
// the window, the shortcuts, and the track bar's accessible name and description.
#include <QKeySequence>
#include <QShortcut>
#include <algorithm>

#include "app/main_form.h"
#include "card/testCard.h"
#include "platform/Translate.h"

namespace {

constexpr const char* TrackBarDescription =
    QT_TRANSLATE_NOOP("vt441x", "SPI 位速率，现为 %1 kbps（24 至 128 kbps）");

// Ctrl+Q, and the platform's own keys to quit and to close a window, once each.
QList<QKeySequence> CloseKeys() {
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (QKeySequence::StandardKey standard : {QKeySequence::Quit, QKeySequence::Close}) {
        for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
            if (!key.isEmpty() && !keys.contains(key)) {
                keys.append(key);
            }
        }
    }
    return keys;
}

// The first control of the card that can take the focus now (a hidden spin edit cannot).
void FocusCard(const TTestCard& card) {
    const std::vector<QWidget*> stops = card.TabStops();
    const auto ready = [](const QWidget* w) {
        return w->isEnabled() && w->isVisibleTo(w->window());
    };
    const auto first = std::find_if(stops.begin(), stops.end(), ready);
    if (first != stops.end()) {
        (*first)->setFocus(Qt::ShortcutFocusReason);
    }
}

}  // namespace

// The slider first, then each card's controls as they stand, card 1 before card 2.
void TForm1::OrderTabStops() {
    std::vector<QWidget*> stops{TrackBar1};
    for (const TTestCard* card : {Card1, Card2}) {
        const std::vector<QWidget*> cardStops = card->TabStops();
        stops.insert(stops.end(), cardStops.begin(), cardStops.end());
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        setTabOrder(stops[i - 1], stops[i]);
    }
}

// The captions stay as they are, so the shortcuts show in no text: Ctrl+Q (and the
// platform's close and quit keys) close the window as its close box does, through
// closeEvent; Alt+1 and Alt+2, after the ports' digits, move the focus into a card.
void TForm1::CreateShortcuts() {
    auto* closeKeys = new QShortcut(this);
    closeKeys->setKeys(CloseKeys());
    closeKeys->setContext(Qt::WindowShortcut);
    connect(closeKeys, &QShortcut::activated, this, &QWidget::close);
    const std::pair<QKeySequence, TTestCard*> cardKeys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_1), Card1},
        {QKeySequence(Qt::ALT | Qt::Key_2), Card2},
    };
    for (const auto& [key, card] : cardKeys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [card = card] { FocusCard(*card); });
    }
}

void TForm1::NameTrackBar() {
    Label3->setBuddy(TrackBar1);
    TrackBar1->setAccessibleName(Label3->text());
    DescribeBitRate();
}

void TForm1::DescribeBitRate() {
    const std::uint32_t bitRate = bitrate::BitRateAt(TrackBar1->value());
    TrackBar1->setAccessibleDescription(platform::Tr(TrackBarDescription).arg(bitRate / 1000));
}
