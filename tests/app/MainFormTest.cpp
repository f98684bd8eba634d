// The main window offscreen: its controls, the bit-rate track bar, the two status states and
// closing while the monitor is announcing a connection.
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "app/OpenFailureReport.h"
#include "app/SpiLogReport.h"
#include "card/testCard.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/LockProbe.h"

using Call = RecordingBridge::Call;

namespace {

using WindowTest = WindowFixture;

// Labels paint their text in the palette's WindowText role, so the colour can be read from there
// without rendering the widget.
bool IsRed(const QWidget* w) {
    return w->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// The number given to Build is how many bridges the computer seems to have: 0 leaves the window
// not connected, 1 lets the next poll connect it. Appearance needs no bridge, so the layout tests
// use 0.
TEST_F(WindowTest, CaptionPlaceSizeAndFont) {
    Build(0);
    EXPECT_EQ(form->windowTitle(), "Vantrel VT441x Tester V1.1");
    EXPECT_EQ(form->size(), QSize(668, 661));
    EXPECT_EQ(form->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    const QFont font = form->font();
    EXPECT_EQ(font.pixelSize(), 11);
    // Tahoma, or a family that can show the Chinese texts.
    EXPECT_TRUE(
        font.family() == "Tahoma" ||
        QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::SimplifiedChinese))
        << font.family().toStdString();
}

// Compares the freshly built window with a table of its children. Positions must match exactly;
// sizes must match exactly for pictures and the track bar, but are a minimum for labels, whose
// text may need more room in another font.
TEST_F(WindowTest, EveryControlAtItsPlaceWithItsTextAndColour) {
    Build(0);
    struct Row {
        QWidget* widget;
        const char* name;
        QRect place;
        const char* text;  // null for pictures and the track bar
        bool red;
        bool visible;
    };
    // Image_grey and Image_black share one rectangle, so which symbol is seen depends on the black
    // one's hidden flag and on the stacking order checked at the end. In the scale beside the bar,
    // 72 and above are red, 64 and below are not.
    const Row rows[] = {
        {form->Image_grey, "Image_grey", {8, 8, 64, 64}, nullptr, false, true},
        {form->Label2, "Label2", {20, 487, 28, 13}, "24kps", false, true},
        {form->Image_black, "Image_black", {8, 8, 64, 64}, nullptr, false, false},
        {form->Label1, "Label1", {20, 59, 36, 13}, "未连接", true, true},
        {form->Label_128, "Label_128", {48, 141, 15, 11}, "128", true, true},
        {form->Label_120, "Label_120", {48, 166, 15, 11}, "120", true, true},
        {form->Label_112, "Label_112", {48, 190, 15, 11}, "112", true, true},
        {form->Label_104, "Label_104", {48, 214, 15, 11}, "104", true, true},
        {form->Label_96, "Label_96", {48, 239, 10, 11}, "96", true, true},
        {form->Label_88, "Label_88", {48, 263, 10, 11}, "88", true, true},
        {form->Label_80, "Label_80", {48, 288, 10, 11}, "80", true, true},
        {form->Label_72, "Label_72", {48, 314, 10, 11}, "72", true, true},
        {form->Label_64, "Label_64", {48, 340, 10, 11}, "64", false, true},
        {form->Label_56, "Label_56", {48, 363, 10, 11}, "56", false, true},
        {form->Label_48, "Label_48", {48, 387, 10, 11}, "48", false, true},
        {form->Label_40, "Label_40", {48, 413, 10, 11}, "40", false, true},
        {form->Label_32, "Label_32", {48, 437, 10, 11}, "32", false, true},
        {form->Label_24, "Label_24", {48, 461, 10, 11}, "24", false, true},
        {form->Label3, "Label3", {20, 114, 48, 13}, "接口速率", false, true},
        {form->Image_port1, "Image_port1", {284, 300, 185, 124}, nullptr, false, false},
        {form->Image_port2, "Image_port2", {320, 152, 105, 105}, nullptr, false, false},
        {form->TrackBar1, "TrackBar1", {20, 133, 44, 348}, nullptr, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.widget, nullptr);
        EXPECT_EQ(row.widget->parentWidget(), form.get());
        EXPECT_EQ(row.widget->pos(), row.place.topLeft());
        // isHidden gives the widget's own flag. isVisible would also be false for a shown child as
        // long as the window itself has not been shown.
        EXPECT_EQ(!row.widget->isHidden(), row.visible);
        if (auto* label = qobject_cast<QLabel*>(row.widget)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
            EXPECT_GE(label->width(), row.place.width());
            EXPECT_GE(label->height(), row.place.height());
            // Never clipped, whatever the font.
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_GE(label->height(), label->sizeHint().height());
            EXPECT_EQ(IsRed(label), row.red);
        } else {
            // What is not a label has no text to make room for, so its size has no reason to
            // differ from the table.
            EXPECT_EQ(row.widget->size(), row.place.size());
        }
    }
    // The scale's figures are smaller than the 11 pixels of the window's own font.
    EXPECT_EQ(form->Label_24->font().pixelSize(), 9);
    // These are the sizes of the source pictures, not of the widgets: 128x128 pixels are drawn
    // into a 64x64 square, and the port pictures of 500x389 into much smaller places.
    EXPECT_EQ(form->Image_grey->Picture().size(), QSize(128, 128));
    EXPECT_EQ(form->Image_black->Picture().size(), QSize(128, 128));
    EXPECT_EQ(form->Image_port1->Picture().size(), QSize(500, 389));
    EXPECT_EQ(form->Image_port2->Picture().size(), QSize(500, 389));
    EXPECT_TRUE(form->Image_grey->Proportional());
    // The connected symbol lies above the other one.
    EXPECT_GT(form->children().indexOf(form->Image_black),
              form->children().indexOf(form->Image_grey));
}

// A vertical QSlider normally has its minimum at the bottom. This one is turned over, so the test
// checks the drawing and the keys as well as the numbers.
TEST_F(WindowTest, TrackBarRunsFrom24AtTheTopTo128AtTheBottom) {
    Build(0);
    QSlider* bar = form->TrackBar1;
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->minimum(), 24);
    EXPECT_EQ(bar->maximum(), 128);
    EXPECT_EQ(bar->value(), 128);
    EXPECT_EQ(bar->singleStep(), 32);
    EXPECT_EQ(bar->pageStep(), 32);
    EXPECT_EQ(bar->tickInterval(), 8);
    // Drawn with the minimum at the top: against the handle in the middle, the handle at
    // 24 shows in the upper half and the handle at 128 in the lower half.
    const auto shot = [bar](int position) {
        // grab renders the widget into a pixmap even when it is not on the screen, so the window
        // need not be shown.
        bar->setValue(position);
        return bar->grab().toImage();
    };
    // 76 is halfway between 24 and 128, so this reference picture has the handle in the centre of
    // the bar.
    const QImage middle = shot(76);
    // Averages the row numbers of the pixels that differ from the reference. Both the handle's old
    // place in the middle and its new place differ, so the mean falls between the two, on the side
    // to which the handle moved.
    const auto meanChangedRow = [&](const QImage& image) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != middle.pixel(x, y)) {
                    sum += y;
                    ++count;
                }
            }
        }
        // -1 stands for two identical pictures. Without the check that atTop is not negative, a
        // handle that never moved would pass as lying in the upper half.
        return count > 0 ? sum / count : -1.0;
    };
    const double half = middle.height() / 2.0;
    const double atTop = meanChangedRow(shot(24));
    const double atBottom = meanChangedRow(shot(128));
    EXPECT_GE(atTop, 0);
    EXPECT_LT(atTop, half);
    EXPECT_GT(atBottom, half);
    // First in the tab order.
    QWidget* first = form->nextInFocusChain();
    // The focus chain is a ring. Stopping at the form ends the loop even if no widget takes the
    // Tab key, and the comparison with the bar then fails.
    while (first != form.get() && (first->focusPolicy() & Qt::TabFocus) == 0) {
        first = first->nextInFocusChain();
    }
    EXPECT_EQ(first, bar);
    // The arrow keys move the handle the way they point.
    QTest::keyClick(bar, Qt::Key_Up);
    // The last shot left the bar at 128, so one single step of 32 upwards gives 96. Up lowers the
    // value here because the minimum is at the top.
    EXPECT_EQ(bar->value(), 96);
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 128);
}

// A position of the track bar with the text Label2 shows for it and the rate in bits per second
// that goes to the bridge.
struct RateRow {
    int position;
    const char* label;
    std::uint32_t rate;
};
// The rate in kbps is 152 minus the position: 152 - 24 = 128, 152 - 88 = 64, 152 - 128 = 24. The
// order matters too: the bar stands at 128 after Build and at 88 after a connection, so starting
// with 24 makes each setValue a real change, and a slider signals nothing when its value stays the
// same.
const RateRow kRates[] = {{24, "128kbps", 128000}, {88, "64kbps", 64000}, {128, "24kbps", 24000}};

TEST_F(WindowTest, TrackBarWhileNotConnectedChangesOnlyTheLabel) {
    Build(0);
    Poll();
    for (const RateRow& row : kRates) {
        form->TrackBar1->setValue(row.position);
        EXPECT_EQ(form->Label2->text(), row.label);
        // The label has to grow with its text, since "128kbps" is longer than the "24kbps" it
        // starts with.
        EXPECT_GE(form->Label2->width(), form->Label2->sizeHint().width());
    }
    EXPECT_TRUE(RateChanges().empty());
    // The expected list is as long as the recorded one and filled with CountBridges, so this holds
    // for any number of polls as long as no other kind of call was made.
    EXPECT_EQ(bridge.Calls(), std::vector<Call>(bridge.Calls().size(), Call::CountBridges));
}

TEST_F(WindowTest, TrackBarWhileConnectedSetsTheRate) {
    Build(1);
    Poll();
    // Without a connection the bar changes nothing but the label, so the rows below would fail for
    // the wrong reason.
    ASSERT_TRUE(form->Connected);
    for (const RateRow& row : kRates) {
        SCOPED_TRACE(row.position);
        // Forgets the traffic of the connection and of the row before, so that exactly one rate
        // change is expected per move.
        bridge.ClearRecords();
        form->TrackBar1->setValue(row.position);
        EXPECT_EQ(form->Label2->text(), row.label);
        EXPECT_EQ(RateChanges(), std::vector<std::uint32_t>{row.rate});
        EXPECT_EQ(form->Channel.CurrentBitRate(), row.rate);
    }
}

// Goes through not connected, connected, unplugged and connected again. The bar is moved before
// each connection, to show that neither choice survives it.
TEST_F(WindowTest, StatusFollowsTheBridgeAndEachConnectionStartsAt64Kbps) {
    Build(0);
    Poll();
    EXPECT_EQ(form->Label1->text(), "未连接");
    EXPECT_TRUE(form->Image_black->isHidden());
    form->TrackBar1->setValue(24);  // chosen while not connected: not remembered

    SetBridges(1);
    Poll();
    EXPECT_EQ(form->Label1->text(), "已连接");
    EXPECT_FALSE(form->Image_black->isHidden());
    EXPECT_TRUE(IsRed(form->Label1));
    // Position 88 is 152 - 88 = 64 kbps; the 24 chosen before the connection would have meant 128
    // kbps.
    EXPECT_EQ(form->TrackBar1->value(), 88);
    EXPECT_EQ(form->Label2->text(), "64kbps");
    EXPECT_TRUE(form->Connected);
    // The move to 88 came before the flag went up: the only rate sent is the connection's.
    EXPECT_TRUE(RateChanges().empty());

    // Chosen while connected, this sets 152 - 40 = 112 kbps. The next connection must still start
    // at 64000 bit/s.
    form->TrackBar1->setValue(40);
    SetBridges(0);
    Poll();
    EXPECT_EQ(form->Label1->text(), "未连接");
    EXPECT_TRUE(form->Image_black->isHidden());
    EXPECT_FALSE(form->Connected);

    SetBridges(1);
    Poll();
    EXPECT_EQ(form->Label1->text(), "已连接");
    EXPECT_EQ(form->TrackBar1->value(), 88);
    EXPECT_EQ(form->Channel.CurrentBitRate(), 64000u);
}

// The monitor has handed its connect announcement over and waits for it when the window
// closes: the close carries the announcement out, then ends the monitor, then drops the lock.
TEST_F(WindowTest, ClosingDuringAnAnnouncementFinishesItThenEndsCleanly) {
    std::mutex mutex;
    std::condition_variable handedOver;
    bool queued = false;
    // Replaces the waker that would have Qt's event loop carry out what other threads hand over.
    // This one just notes that something is queued, so the announcement stays pending until the
    // window closes.
    platform::SetMainThreadWaker([&] {
        std::lock_guard<std::mutex> hold(mutex);
        queued = true;
        handedOver.notify_all();
    });
    Build(1);
    form->show();
    holdTime.reset();  // let the monitor's first sleep end on its own
    {
        std::unique_lock<std::mutex> hold(mutex);
        // The predicate covers both orders: if the monitor handed over before this thread began to
        // wait, queued is already true and the wait returns at once.
        handedOver.wait(hold, [&] { return queued; });
    }
    EXPECT_EQ(form->Label1->text(), "未连接");  // not carried out yet

    form->close();

    // The test's waker refers to local variables of this function, so it has to be replaced before
    // they go out of scope. The fixture and its window outlive them.
    platform::InstallQtHandOverWaker();
    EXPECT_EQ(form->Monitor(), nullptr);
    EXPECT_FALSE(LockIsHeld(form->BusLock));
    EXPECT_EQ(form->Label1->text(), "已连接");
    EXPECT_FALSE(form->Image_black->isHidden());
    EXPECT_EQ(form->Label2->text(), "64kbps");
    EXPECT_TRUE(form->Connected);
    EXPECT_TRUE(RateChanges().empty());
    EXPECT_EQ(bridge.CountOf(Call::CountBridges), 1u);  // the poll under way, and no other
    EXPECT_FALSE(form->ThreadsRemain());
}

// The report is called from a second thread, as the monitor would do it. The text for standard
// error goes through the line writer, while the tooltip, being a widget's, is set on the main
// thread.
TEST_F(WindowTest, AnOpenFailureIsToldOnStandardErrorAndInTheStatusTooltip) {
    Build(0);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    const auto errLines =
        std::make_shared<platform::ErrorLineWriter>(::fileno(err), "vt441x-tester: ");
    // The callback sets the tooltip of the form, so the report also takes the form's Liveness.
    const OpenFailureReport report(
        form->Liveness(), [&](const std::string& reason) { form->SetStatusTooltip(reason); },
        errLines);
    std::thread monitorLike([&] { report("permission denied on /dev/hidraw3"); });
    monitorLike.join();
    // The tooltip's change was handed over to the main thread, which has run no events since; this
    // carries it out.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Label1->toolTip(), "permission denied on /dev/hidraw3");

    ASSERT_TRUE(errLines->Flush(std::chrono::seconds(10)));  // a file has a writer thread
    // The writer wrote to the same open file and left its offset behind the line, so the stream
    // must go back to the start before it can read it.
    std::rewind(err);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    EXPECT_STREQ(line, "vt441x-tester: permission denied on /dev/hidraw3\n");

    // The driver tells an empty reason when an open works after that: nothing is left in the
    // tooltip, and nothing more is written.
    report("");
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Label1->toolTip().isEmpty());
    ASSERT_TRUE(errLines->Flush(std::chrono::seconds(10)));
    EXPECT_EQ(std::fgets(line, sizeof line, err), nullptr);
    std::fclose(err);
}

// A failed pin read ends the connection although the bridge is still counted. Working pins alone
// do not bring it back: the board has to disappear for one poll and then return.
TEST_F(WindowTest, ABridgeErrorWhileStillPluggedInAsksInTheTooltipToPlugTheBoardInAgain) {
    Build(1);
    Poll();
    ASSERT_TRUE(form->Connected);
    {
        // The monitor's thread uses the bridge as well, so its settings are changed under its
        // mutex. The lock is released before Poll, which needs the bridge itself.
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        bridge.pinResult = -1;  // the next pin read fails
    }
    Poll();
    {
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        // Pin reads work again from here, so the poll that follows shows that the window stays not
        // connected for want of a replug and not because of a further error.
        bridge.pinResult = 0;
    }
    Poll();
    EXPECT_EQ(form->Label1->text(), "未连接");
    EXPECT_EQ(form->Label1->toolTip(), "接口板出错，请拔下后重新插入");
    // The symbol carries the same tooltip as the status text, so the advice shows over either of
    // them.
    EXPECT_EQ(form->Image_grey->toolTip(), form->Label1->toolTip());

    // A reason the driver told stays in front of the advice.
    form->SetStatusTooltip("the bridge applied 1 bit/s");
    // The two parts are kept apart and joined by a line break, which lets the advice go later
    // while the driver's reason remains.
    EXPECT_EQ(form->Label1->toolTip(), "the bridge applied 1 bit/s\n接口板出错，请拔下后重新插入");

    // Unplugged and plugged in again: connected, and nothing left to advise.
    SetBridges(0);
    // The advice goes as soon as the board is seen to be unplugged, before it is connected again.
    Poll();
    EXPECT_EQ(form->Label1->toolTip(), "the bridge applied 1 bit/s");
    SetBridges(1);
    Poll();
    EXPECT_EQ(form->Label1->text(), "已连接");
    EXPECT_EQ(form->Label1->toolTip(), "the bridge applied 1 bit/s");  // the driver's to take back
}

TEST_F(WindowTest, AnSpiLogOrRecordingThatCannotBeWrittenIsToldOnStandardErrorAndInABox) {
    Build(0);
    struct FileTrouble {
        void (*report)(const platform::Reason&, platform::ErrorLineWriter&);
        const char* reason;
        const char* chinese;
        const char* box;
    };
    // The box in the window's language (here Chinese), the standard error in English.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const std::shared_ptr<void> restore(nullptr,
                                        [&previous](void*) { QLocale::setDefault(previous); });
    const FileTrouble troubles[] = {
        {ReportSpiLogTrouble, "the SPI log file \"x\" stopped: EIO", "SPI日志文件\"x\"已停止：EIO",
         "SPI日志无法写入：SPI日志文件\"x\"已停止：EIO"},
        {ReportRecordingTrouble, "the recording \"r\" stopped: EIO", "操作记录\"r\"已停止：EIO",
         "录制文件无法写入：操作记录\"r\"已停止：EIO"},
    };
    for (const FileTrouble& trouble : troubles) {
        SCOPED_TRACE(trouble.reason);
        const platform::Reason reason = platform::Reason::Of(trouble.reason, trouble.chinese);
        std::vector<QString> boxes;
        const platform::ScopedMessageCapture capture(
            [&](const QString& text) { boxes.push_back(text); });
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr);
        // From the file's writer thread, which must not wait for the window.
        platform::ErrorLineWriter errLines(::fileno(err), "vt441x-tester: ");
        std::thread writerLike([&] { trouble.report(reason, errLines); });
        writerLike.join();
        EXPECT_TRUE(boxes.empty());
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], trouble.box);

        ASSERT_TRUE(errLines.Flush(std::chrono::seconds(10)));  // a file has a writer thread
        std::rewind(err);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
        EXPECT_EQ(std::string(line), std::string("vt441x-tester: ") + trouble.reason + "\n");
        std::fclose(err);
    }
}

TEST_F(WindowTest, ANoticeBoxWaitsForNoOneAndDoesNotKeepTheProgramOpen) {
    Build(0);
    form->show();
    platform::ShowNotice("SPI日志无法写入：x");  // returns at once: nobody clicks here
    QMessageBox* box = nullptr;
    // The box is found among the application's top-level windows. Asking for a visible one passes
    // over any message box that exists but is closed.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) {
            box = found;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "SPI日志无法写入：x");
    EXPECT_FALSE(box->isModal());
    // Qt leaves windows without this attribute out when it decides whether the last one has
    // closed, so an open notice does not keep the program running after the main window is gone.
    EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
    box->close();  // and it goes with its closing
}

// The six buttons, three on each card, that can be used only with a connection.
std::vector<QPushButton*> CardButtons(const TForm1& form) {
    return {form.Card1->StartButton, form.Card1->StopButton, form.Card1->SendButton,
            form.Card2->StartButton, form.Card2->StopButton, form.Card2->SendButton};
}

TEST_F(WindowTest, CardsSitSideBySideWithCopiesOfThePortPictures) {
    Build(0);
    struct Row {
        TTestCard* card;
        const char* title;
        QPoint place;
        const TImage* source;
    };
    for (const Row& row : {Row{form->Card1, "接口1", {80, 5}, form->Image_port1},
                           Row{form->Card2, "接口2", {375, 5}, form->Image_port2}}) {
        SCOPED_TRACE(row.title);
        ASSERT_NE(row.card, nullptr);
        EXPECT_EQ(row.card->parentWidget(), form.get());
        EXPECT_EQ(row.card->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(row.card->pos(), row.place);
        EXPECT_FALSE(row.card->isHidden());
        const QPixmap& picture = row.card->PortPicture->Picture();
        EXPECT_EQ(picture.size(), QSize(500, 389));
        // Copying a QPixmap normally shares its data and keeps the cache key. A different key
        // together with equal pixels, compared next, shows that the card has a picture of its own.
        EXPECT_NE(picture.cacheKey(), row.source->Picture().cacheKey());  // not shared
        EXPECT_EQ(picture.toImage(), row.source->Picture().toImage());
        // The lists were filled when the window was created.
        EXPECT_GT(row.card->ModelCombo->count(), 0);
        EXPECT_GT(row.card->DemoCombo->count(), 0);
    }
}

// Checks the buttons in four states: before any poll, after a poll that found no bridge, once
// connected, and after the bridge has gone again.
TEST_F(WindowTest, StartStopAndSendAreDisabledUntilTheFirstConnection) {
    Build(0);
    for (QPushButton* button : CardButtons(*form)) {
        EXPECT_FALSE(button->isEnabled());
    }
    Poll();
    for (QPushButton* button : CardButtons(*form)) {
        EXPECT_FALSE(button->isEnabled());
    }
    SetBridges(1);
    Poll();
    for (QPushButton* button : CardButtons(*form)) {
        EXPECT_TRUE(button->isEnabled());
    }
    // Bound to the bus at the connection, each to its own port.
    EXPECT_EQ(form->Card1->Bus, &form->Bus());
    EXPECT_EQ(form->Card2->Bus, &form->Bus());
    EXPECT_EQ(form->Card1->ChipSelect, 1);
    EXPECT_EQ(form->Card2->ChipSelect, 2);

    SetBridges(0);
    Poll();
    for (QPushButton* button : CardButtons(*form)) {
        EXPECT_FALSE(button->isEnabled());
    }
}

// A changed key line makes the poll read the key word of that port and pass it to the card
// belonging to it.
TEST_F(WindowTest, AKeyLineChangeShowsTheWordOnThatPortsCard) {
    Build(1);
    Poll();
    {
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        bridge.pinWord = 0x04;  // port 2's key line fell
        // Answers by the position of the byte: even ones get 0xFE, odd ones 0xFF. The low byte
        // comes first, so the pair 0xFE, 0xFF is the word 0xFFFE.
        bridge.rxByte = [](const std::vector<std::uint8_t>&, std::size_t i) {
            return static_cast<std::uint8_t>(i % 2 == 0 ? 0xFE : 0xFF);  // key word 0xFFFE
        };
    }
    Poll();
    EXPECT_EQ(form->Card2->LastKeys, 0xFFFE);
    // Port 1 had no change on its line, so its card still has the word with all bits set.
    EXPECT_EQ(form->Card1->LastKeys, 0xFFFF);
    // A key read is sent as the two bytes 0xFF 0xFF, here to port 2, and it is the last command of
    // the poll.
    EXPECT_EQ(bridge.Commands().back(), (RecordingBridge::Command{2, 0xFF, 0xFF}));
}

// Starts a demonstration on both ports and closes the window while they run. Afterwards no runner,
// monitor or other thread may remain, the lock must be free and the cards must no longer point to
// the bus.
TEST_F(WindowTest, ClosingEndsTheDemonstrationsOfBothPortsBeforeTheLockGoes) {
    Build(1);
    Poll();
    for (TTestCard* card : {form->Card1, form->Card2}) {
        card->DemoCombo->setCurrentIndex(0);
        card->DemoChange();
        card->StartClick();
        ASSERT_EQ(card->LiveRunnerCount(), 1u);
    }
    clock.SleepMs(5);  // their first steps
    holdTime.reset();  // the demonstrations and the monitor run on
    form->close();
    EXPECT_EQ(form->Card1->LiveRunnerCount(), 0u);
    EXPECT_EQ(form->Card2->LiveRunnerCount(), 0u);
    EXPECT_EQ(form->Monitor(), nullptr);
    EXPECT_FALSE(LockIsHeld(form->BusLock));
    EXPECT_FALSE(form->ThreadsRemain());
    EXPECT_EQ(form->Card1->Bus, nullptr);
    EXPECT_EQ(form->Card2->Bus, nullptr);
    // Both demonstrations did write to their ports before they ended.
    bool wrote1 = false;
    bool wrote2 = false;
    for (const auto& c : bridge.Commands()) {
        // Address 0xFF is left out because the monitor's key reads use it; counting them would let
        // the test pass without a demonstration having written anything.
        wrote1 = wrote1 || (c.cs == 1 && c.address != 0xFF);
        wrote2 = wrote2 || (c.cs == 2 && c.address != 0xFF);
    }
    EXPECT_TRUE(wrote1);
    EXPECT_TRUE(wrote2);
}

TEST_F(WindowTest, Form1NamesTheWindowFromItsConstructionToItsEnd) {
    EXPECT_EQ(Form1, nullptr);
    Build(0);
    EXPECT_EQ(Form1, form.get());
    // Time is released before the form is destroyed, as in the closing tests, so that the
    // monitor's sleep can end and its thread can finish.
    holdTime.reset();
    form.reset();
    EXPECT_EQ(Form1, nullptr);
}

}  // namespace
