// One language to a window: the reasons of the SPI log, the driver and the HID buses, shown in
// message boxes and the status tooltip, are in the window's language, driven down their
// failure paths as the program wires them; the standard error keeps the English words.
#include <gtest/gtest.h>

#include <string_view>

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Language.h"
#include "app/SpiLogReport.h"
#include "app/StatusTooltipReport.h"
#include "app/main_form.h"
#include "bus/Unit1.h"
#include "card/testCard.h"
#include "mcp2210/HidapiBus.h"
#include "platform/ErrorLineWriter.h"
#include "platform/FileDescriptor.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "tests/app/StackFixture.h"

namespace {

bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return text.contains(han);
}

// The first run of English words with no Chinese between the marks that end or part a
// sentence, or an empty text: two Latin words in a row are a phrase, a name or a number is
// not ("/dev/full", "0x41", "udev/60-vt441x-bridge.rules").
QString LatinOnlySentence(const QString& text) {
    static const QRegularExpression marks(QStringLiteral("[。；：，、（）()\\n;:,.!?！？]"));
    static const QRegularExpression phrase(QStringLiteral("[A-Za-z]{2,}\\s+[A-Za-z]{2,}"));
    for (const QString& piece : text.split(marks)) {
        if (!HasChinese(piece) && piece.contains(phrase)) {
            return piece.trimmed();
        }
    }
    return {};
}

struct FailureCase {
    const char* name;
    const char* fault;     // of the virtual board's bridge, or ""
    const char* logFile;   // or ""
    bool refuseOpen;       // the virtual board refuses to open its bridge
    bool hidLibraryFails;  // a driver over a USB HID library that cannot start
    const char* chinese;   // a part of what the Chinese window shows
    const char* english;   // a part of what the English window shows, and the standard error
};

const FailureCase kFailures[] = {
    {"unwritable_log", "", "/nonexistent-dir/spi.txt", false, false, "没有那个文件或目录",
     "No such file or directory"},
    {"full_log", "", "/dev/full", false, false, "设备上没有空间", "No space left on device"},
    {"unusable_settings", "lying-bit-rate", "", false, false, "程序无法使用的SPI设置",
     "cannot work with"},
    {"key_lines", "key-lines-outputs", "", false, false, "按键将无法读到", "keys will not be seen"},
    {"settings_echo", "stale-settings-echo", "", false, false, "驱动程序以保存的设置为准",
     "goes by what it holds"},
    {"open_refused", "", "", true, false, "虚拟板拒绝打开", "refuses to open its bridge"},
    {"hid_library", "", "", false, true, "USB HID库无法启动", "could not start"},
};

struct LanguageRow {
    Language language;
    const char* name;
};

void PrintTo(const std::tuple<FailureCase, LanguageRow>& row, std::ostream* out) {
    *out << std::get<0>(row).name << "/" << std::get<1>(row).name;
}

class WindowLanguageTest
    : public StackTest,
      public ::testing::WithParamInterface<std::tuple<FailureCase, LanguageRow>> {
  protected:
    const FailureCase& Failure() const { return std::get<0>(GetParam()); }
    bool Chinese() const { return std::get<1>(GetParam()).language == Language::Chinese; }

    QTemporaryDir dir;
    std::optional<ScopedTranslation> translation;
    QStringList boxes;
    std::optional<platform::ScopedMessageCapture> capture;
    std::shared_ptr<platform::ErrorLineWriter> err;
    std::string errPath;

    // As the program builds it: the SPI log's trouble in a box and on the standard error
    // (here a file), the driver's reasons in the status tooltip.
    void BuildAsTheProgram() {
        translation.emplace(std::get<1>(GetParam()).language);
        capture.emplace([this](const QString& text) { boxes << text; });
        errPath = dir.filePath("stderr.txt").toStdString();
        errFile_ = platform::FileDescriptor::OpenToAppend(errPath, true, nullptr);
        ASSERT_TRUE(errFile_.IsOpen());
        err = std::make_shared<platform::ErrorLineWriter>(errFile_.Number(), "vt441x-tester: ");
        CommandLine options = VirtualBoardOptions(Failure().logFile);
        if (*Failure().fault != '\0') {
            options.virtualFaults = {Failure().fault};
        }
        stack = std::make_unique<BridgeStack>(
            options, [this](const platform::Reason& reason) { ReportSpiLogTrouble(reason, *err); },
            virtualboard::Pacing::Accounted);
        holdTime.emplace(clock);
        form = std::make_unique<TForm1>(nullptr, stack->Library());
        stack->Driver().SetReasonObserver(StatusTooltipReport(*form, err));
        form->FormCreate();
    }

    void DriveTheFailure() {
        if (Failure().refuseOpen) {
            stack->Board()->SetOpenRefused(true);
        }
        PollOnce(60);
        if (form->Connected) {
            form->Card1->WriteRegister(0x1b, 0x27);
            PollOnce(50);
        }
        if (SpiLog* log = stack->Log()) {
            log->WaitWritten(std::chrono::seconds(10));  // told before it returns
        }
        if (Failure().hidLibraryFails) {
            mcp2210::HidapiBus failing([] { return -1; });
            mcp2210::Mcp2210Library driver(failing, stack->Wiring());
            driver.SetReasonObserver(StatusTooltipReport(*form, err));
            driver.OpenByIndex(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, 0, nullptr, nullptr);
        }
        platform::CheckSynchronize();
        QCoreApplication::processEvents();
    }

    // Every box shown and every tooltip of every widget.
    QStringList Shown() const {
        QStringList texts = boxes;
        for (const QWidget* widget : QApplication::allWidgets()) {
            if (!widget->toolTip().isEmpty()) {
                texts << widget->toolTip();
            }
        }
        return texts;
    }

    std::string StandardError() {
        err->Flush(std::chrono::seconds(10));
        std::ifstream file(errPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void TearDown() override {
        StackTest::TearDown();
        err.reset();
        capture.reset();
        translation.reset();
    }

  private:
    platform::FileDescriptor errFile_;
};

TEST_P(WindowLanguageTest, EveryReasonShownIsInTheWindowsLanguage) {
#ifdef _WIN32
    if (std::string_view(Failure().logFile) == "/dev/full") {
        GTEST_SKIP() << "no device that is always full on Windows";
    }
#endif
    BuildAsTheProgram();
    DriveTheFailure();
    const QStringList shown = Shown();
    const QString expected = QString::fromUtf8(Chinese() ? Failure().chinese : Failure().english);
    EXPECT_TRUE(shown.join('\n').contains(expected))
        << "the failure is not shown: " << shown.join(" | ").toStdString();
    for (const QString& text : shown) {
        if (Chinese()) {
            EXPECT_EQ(LatinOnlySentence(text), QString()) << "in: " << text.toStdString();
        } else {
            EXPECT_FALSE(HasChinese(text)) << text.toStdString();
        }
    }
    const std::string standardError = StandardError();
    EXPECT_NE(standardError.find(Failure().english), std::string::npos) << standardError;
    EXPECT_FALSE(HasChinese(QString::fromStdString(standardError))) << standardError;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WindowLanguageTest,
    ::testing::Combine(::testing::ValuesIn(kFailures),
                       ::testing::Values(LanguageRow{Language::Chinese, "zh"},
                                         LanguageRow{Language::English, "en"})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The sentence finder itself, on texts the window could show.
TEST(LatinOnlySentence, FindsEnglishPhrasesAndLetsNamesAndNumbersBe) {
    struct Row {
        const char* text;
        const char* found;
    };
    const Row rows[] = {
        {"SPI日志无法写入：SPI日志文件\"/dev/full\"已满（设备上没有空间）", ""},
        {"SPI日志无法写入：the SPI log file \"/dev/full\" is full",
         "the SPI log file \"/dev/full\" is full"},
        {"接口板的应答为0x41 位/秒，模式 0", ""},
        {"请安装udev规则udev/60-vt441x-bridge.rules", ""},
        {"磁盘已满（No space left on device）", "No space left on device"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LatinOnlySentence(QString::fromUtf8(row.text)), QString::fromUtf8(row.found))
            << row.text;
    }
}

}  // namespace
