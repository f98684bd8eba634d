// The program in English: no Chinese text left on any control of the main window, its cards
// and the virtual board's window, nor in the card's messages; the status texts keep clear of
// the first card. Caption and title stay as they are in every language.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/ApplicationSetup.h"
#include "app/Language.h"
#include "card/testCard.h"
#include "platform/ShowMessage.h"
#include "tests/app/WindowFixture.h"
#include "views/RegisterTable.h"
#include "virtualboard/VirtualBoard.h"
#include "virtualboard/VirtualBoardWindow.h"

namespace {

bool IsChinese(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4e00 && u <= 0x9fff) || (u >= 0x3000 && u <= 0x303f) ||
           (u >= 0xff00 && u <= 0xffef);
}

// Every text `root` and its children show or give assistive technologies: captions, titles,
// list entries, tooltips, accessible names and descriptions.
QStringList ShownTexts(const QWidget& root) {
    QStringList texts{root.windowTitle(), root.toolTip()};
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            texts << button->text();
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            texts << box->title();
        } else if (const auto* list = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                texts << list->itemText(i);
            }
        }
    }
    return texts;
}

void ExpectNoChinese(const QStringList& texts) {
    for (const QString& text : texts) {
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), IsChinese)) << text.toStdString();
    }
}

struct EnglishWindow : WindowFixture {
    ScopedTranslation english{Language::English};
};

TEST_F(EnglishWindow, ShowsNoChineseTextAndKeepsItsCaption) {
    ASSERT_TRUE(english.Installed());
    Build(0);
    EXPECT_EQ(form->windowTitle(), "Vantrel VT441x Tester V1.1");
    EXPECT_EQ(QString(ApplicationTitle), "VT441x USB-SPI Controller");
    EXPECT_EQ(form->Card1->title(), "Port 1");
    TTestCard& card = *form->Card1;
    // Every caption the card shows for some model or demonstration.
    for (int model = 0; model < card.ModelCombo->count(); ++model) {
        card.ModelCombo->setCurrentIndex(model);
        card.ModelChange();
        for (int demo = 0; demo < card.DemoCombo->count(); ++demo) {
            card.DemoCombo->setCurrentIndex(demo);
            card.DemoChange();
            ExpectNoChinese(ShownTexts(*form));
        }
    }
    form->SetStatusText(TPeriodicCheck::ConnectedText);
    ExpectNoChinese(ShownTexts(*form));

    QStringList messages;
    const platform::ScopedMessageCapture capture([&](const QString& text) { messages << text; });
    card.DataEdit->setText("0x100");
    card.SendClick();
    card.DemoCombo->setCurrentIndex(-1);
    card.StartClick();
    ASSERT_EQ(messages.size(), 2);
    ExpectNoChinese(messages);
}

// The board's pictures name the ports: the cards show the English variant of each.
TEST_F(EnglishWindow, CardsShowTheBoardPicturesWithEnglishNames) {
    Build(0);
    const std::pair<TTestCard*, int> cards[] = {{form->Card1, 1}, {form->Card2, 2}};
    for (const auto& [card, port] : cards) {
        const QString name = QStringLiteral("board-port%1.png").arg(port);
        const QImage english(":/pictures/en/" + name);
        const QImage chinese(":/pictures/" + name);
        ASSERT_EQ(english.size(), chinese.size()) << port;
        EXPECT_NE(english, chinese) << port;
        const QImage shown = card->PortPicture->Picture().toImage();
        EXPECT_EQ(shown, english.convertToFormat(shown.format())) << port;
    }
}

// Left of the first card, the status and the rate's heading have the room up to its frame.
TEST_F(EnglishWindow, StatusTextsEndBeforeTheFirstCard) {
    Build(0);
    for (const char* status : {TPeriodicCheck::ConnectedText, TPeriodicCheck::NotConnectedText}) {
        form->SetStatusText(status);
        EXPECT_LT(form->Label1->geometry().right(), form->Card1->x()) << status;
        EXPECT_GE(form->Label1->width(), form->Label1->sizeHint().width());
    }
    EXPECT_LT(form->Label3->geometry().right(), form->Card1->x());
}

TEST_F(EnglishWindow, VirtualBoardWindowShowsNoChineseText) {
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    virtualboard::VirtualBoardWindow window(board);
    QStringList texts = ShownTexts(window);
    for (const auto* table : window.findChildren<views::RegisterTable*>()) {
        texts << table->Text();  // drawn, not a control's text
    }
    ExpectNoChinese(texts);
    EXPECT_EQ(window.windowTitle(), "Virtual board");
}

}  // namespace
