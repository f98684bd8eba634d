#include "app/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "card/testCard.h"
#include "platform/Translate.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int ScaleLeft = 48;

struct ScaleMark {
    QLabel* TForm1::*field;
    int top;
    const char* text;
    bool red;
};

// The rates beside the track bar; those above 64 kbit/s are red.
constexpr ScaleMark ScaleMarks[] = {
    {&TForm1::Label_24, 461, "24", false},  {&TForm1::Label_128, 141, "128", true},
    {&TForm1::Label_64, 340, "64", false},  {&TForm1::Label_32, 437, "32", false},
    {&TForm1::Label_40, 413, "40", false},  {&TForm1::Label_48, 387, "48", false},
    {&TForm1::Label_56, 363, "56", false},  {&TForm1::Label_120, 166, "120", true},
    {&TForm1::Label_112, 190, "112", true}, {&TForm1::Label_104, 214, "104", true},
    {&TForm1::Label_96, 239, "96", true},   {&TForm1::Label_88, 263, "88", true},
    {&TForm1::Label_80, 288, "80", true},   {&TForm1::Label_72, 314, "72", true},
};

// Tahoma where it is installed; otherwise a family that has the Chinese glyphs of the texts.
QFont WindowFont(int pixelSize) {
    const QStringList families = QFontDatabase::families();
    QString family;
    if (families.contains("Tahoma")) {
        family = "Tahoma";
    } else if (families.contains("Noto Sans CJK SC")) {
        family = "Noto Sans CJK SC";
    } else if (const QStringList cjk = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
               !cjk.isEmpty()) {
        family = cjk.first();
    }
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(pixelSize);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Labels size themselves to their text, never smaller than the place they were given.
void FitLabel(QLabel* label, int minWidth, int minHeight) {
    const QSize hint = label->sizeHint();
    label->resize(std::max(minWidth, hint.width()), std::max(minHeight, hint.height()));
}

// The board's pictures name the ports: in English under pictures/en/ while the default
// locale (the window's language, set with its translation) is English.
const char* BoardPicture(int port) {
    const bool english = QLocale().language() == QLocale::English;
    if (port == 1) {
        return english ? ":/pictures/en/board-port1.png" : ":/pictures/board-port1.png";
    }
    return english ? ":/pictures/en/board-port2.png" : ":/pictures/board-port2.png";
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TForm1::TForm1(QWidget* owner, BridgeLibrary& bridge, const board::BoardWiring& wiring)
    : QWidget(owner),
      session_(std::make_unique<Session>(bridge, wiring)),
      Connected(session_->Bus().Connected()),
      BusLock(session_->Bus().Lock()),
      Channel(session_->Bus().View()) {
    Form1 = this;
    try {
        CreateControls();
        Card1 = MakeCard(QT_TRANSLATE_NOOP("vt441x", "接口1"), 80, Image_port1);
        Card2 = MakeCard(QT_TRANSLATE_NOOP("vt441x", "接口2"), 375, Image_port2);
        OrderTabStops();
        CreateShortcuts();
        session_->StartMonitor(*this);
    } catch (...) {
        DeleteCards();
        Form1 = nullptr;
        throw;
    }
}

TForm1::~TForm1() {
    FormClose();
    DeleteCards();
    // The session goes next; what still runs keeps it until the process ends.
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::CreateControls() {
    setWindowTitle(Caption);
    // The application font too: with a style sheet in use, Qt does not pass a window's font
    // on to the controls of the cards, and their texts would fall back to a font without
    // room for the window's Chinese texts.
    const QFont font = WindowFont(11);
    QApplication::setFont(font);
    setFont(font);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().topLeft());
    }

    Image_grey = MakeImage(":/pictures/usb-grey.png", 8, 8, 64, 64);
    Image_grey->SetTransparent(true);
    Label2 = MakeLabel("24kps", 20, 487, 28, 13);
    Image_black = MakeImage(":/pictures/usb-black.png", 8, 8, 64, 64);
    Image_black->SetTransparent(true);
    Image_black->hide();
    Label1 = MakeLabel(TPeriodicCheck::NotConnectedText, 20, 59, 36, 13);
    SetTextColour(Label1, Qt::red);
    MakeScaleLabels();
    Label3 = MakeLabel(QT_TRANSLATE_NOOP("vt441x", "接口速率"), 20, 114, 48, 13);
    Image_port1 = MakeImage(BoardPicture(1), 284, 300, 185, 124);
    Image_port1->hide();
    Image_port2 = MakeImage(BoardPicture(2), 320, 152, 105, 105);
    Image_port2->hide();
    MakeTrackBar();
    NameTrackBar();
}

QLabel* TForm1::MakeLabel(const char* text, int left, int top, int width, int height) {
    auto* label = new QLabel(platform::Tr(text), this);
    label->move(left, top);
    FitLabel(label, width, height);
    return label;
}

TImage* TForm1::MakeImage(const char* resource, int left, int top, int width, int height) {
    auto* image = new TImage(this);
    image->setGeometry(left, top, width, height);
    image->SetPicture(QPixmap(QString::fromUtf8(resource)));
    image->SetProportional(true);
    return image;
}

void TForm1::MakeScaleLabels() {
    QFont small = font();
    small.setPixelSize(9);
    for (const ScaleMark& mark : ScaleMarks) {
        const bool threeDigits = mark.text[2] != '\0';
        QLabel* label = MakeLabel(mark.text, ScaleLeft, mark.top, threeDigits ? 15 : 10, 11);
        label->setFont(small);
        FitLabel(label, threeDigits ? 15 : 10, 11);
        if (mark.red) {
            SetTextColour(label, Qt::red);
        }
        this->*(mark.field) = label;
    }
}

void TForm1::MakeTrackBar() {
    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setGeometry(20, 133, 44, 348);
    TrackBar1->setRange(bitrate::TopPosition, bitrate::BottomPosition);
    // The minimum lies at the top, and the keys and the wheel move the handle the way they
    // point.
    TrackBar1->setInvertedAppearance(true);
    TrackBar1->setInvertedControls(true);
    TrackBar1->setSingleStep(32);
    TrackBar1->setPageStep(32);
    TrackBar1->setTickInterval(8);
    TrackBar1->setTickPosition(QSlider::TicksRight);
    TrackBar1->setValue(bitrate::BottomPosition);
    TrackBar1->setFocusPolicy(Qt::StrongFocus);
    // Attached after the initial position, so the label keeps its first text until a move.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
}

TTestCard* TForm1::MakeCard(const char* caption, int left, const TImage* picture) {
    auto* card = new TTestCard(this, session_->Runners());
    card->setTitle(platform::Tr(caption));
    card->move(left, 5);
    // A copy of its own, not the window's picture shared.
    card->PortPicture->SetPicture(picture->Picture().copy());
    card->show();
    card->StartButton->setEnabled(false);
    card->StopButton->setEnabled(false);
    card->SendButton->setEnabled(false);
    return card;
}

void TForm1::FormCreate() {
    Card1->FillLists();
    Card2->FillLists();
}

void TForm1::TrackBar1Change() {
    const std::uint32_t bitRate = bitrate::BitRateAt(TrackBar1->value());
    Label2->setText(QString::number(bitRate / 1000) + "kbps");
    FitLabel(Label2, 28, 13);
    DescribeBitRate();
    // No bus call while not connected: each connection starts at 64 kbit/s anyway.
    if (Connected.load() && !busReleased_) {
        SpiBus::Hold(Bus())->SetBitRate(bitRate);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm1::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (session_->Stop(std::chrono::steady_clock::now() + RunnerStopTimeout)) {
        busReleased_ = true;
        // Nothing reaches the bus after the close, not a late click either.
        for (TTestCard* card : {Card1, Card2}) {
            if (card != nullptr) {
                card->Bind(nullptr, card->ChipSelect);
            }
        }
    }
}

void TForm1::DeleteCards() {
    delete Card1;
    Card1 = nullptr;
    delete Card2;
    Card2 = nullptr;
}

TTestCard* TForm1::CardOf(std::int32_t port) const {
    return port == 1 ? Card1 : port == 2 ? Card2 : nullptr;
}

void TForm1::SetStatusText(std::string_view text) {
    Label1->setText(platform::Tr(text));
    FitLabel(Label1, 36, 13);
}

void TForm1::SetConnectedSymbolVisible(bool visible) {
    Image_black->setVisible(visible);
}

void TForm1::SetStatusTooltip(std::string_view text) {
    statusReason_ = FromUtf8(text);
    ShowStatusTooltip();
}

void TForm1::SetStatusAdvice(std::string_view text) {
    statusAdvice_ = text.empty() ? QString() : platform::Tr(text);
    ShowStatusTooltip();
}

void TForm1::ShowStatusTooltip() {
    QString tip = statusReason_;
    if (!statusAdvice_.isEmpty()) {
        tip += (tip.isEmpty() ? "" : "\n") + statusAdvice_;
    }
    Label1->setToolTip(tip);
    Image_grey->setToolTip(tip);
    Image_black->setToolTip(tip);
}

void TForm1::BindCard(std::int32_t port, std::int32_t chipSelect) {
    if (TTestCard* card = CardOf(port)) {
        card->Bind(&Bus(), chipSelect);
    }
}

void TForm1::SetTrackBarPosition(int position) {
    TrackBar1->setValue(position);
}

void TForm1::SetCardButtonsEnabled(std::int32_t port, bool enabled) {
    if (TTestCard* card = CardOf(port)) {
        card->StartButton->setEnabled(enabled);
        card->StopButton->setEnabled(enabled);
        card->SendButton->setEnabled(enabled);
    }
}

void TForm1::ShowCardKeys(std::int32_t port, std::uint16_t keys) {
    if (TTestCard* card = CardOf(port)) {
        card->ShowKeys(keys);
    }
}
