// The program's entry: reads the options, chooses the bridge, builds the main window and
// runs the message loop. The bridge outlives the window, whose close ends every thread.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ApplicationSetup.h"
#include "app/BoardCheckCommand.h"
#include "app/BoardListCommand.h"
#include "app/BridgeStack.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/NoDisplayMessage.h"
#include "app/OpenFailureReport.h"
#include "app/ReplayMode.h"
#include "app/ScriptMode.h"
#include "app/SpiLogReport.h"
#include "app/StandardOutput.h"
#include "app/StartupProbe.h"
#include "app/StatusTooltipReport.h"
#include "app/WindowRecording.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "platform/CloseSignals.h"
#include "platform/ErrorLineWriter.h"
#include "platform/QtMessageLines.h"
#include "platform/QtStartFailure.h"
#include "platform/QuotedText.h"
#include "platform/ShowMessage.h"
#include "platform/StandardDescriptors.h"
#include "platform/WriteSignals.h"
#include "platform/X11BlockedClose.h"
#include "virtualboard/WireCapture.h"

namespace {

// With --wire-capture, the virtual board's wire to its file from now on; a file that cannot be
// written is said on the standard error and the program goes on without it.
std::unique_ptr<virtualboard::WireCapture> StartWireCapture(const CommandLine& options,
                                                            BridgeStack& bridges,
                                                            platform::ErrorLineWriter& err) {
    virtualboard::VirtualBoard* board = bridges.Board();
    if (options.wireCaptureFile.empty() || board == nullptr) {
        return nullptr;
    }
    std::string why;
    auto capture = virtualboard::WireCapture::Open(options.wireCaptureFile, board->Wiring(), &why);
    if (!capture) {
        err.Write("the wire capture " + platform::QuotedText(options.wireCaptureFile) +
                  " cannot be written (" + why + "); going on without it");
        return nullptr;
    }
    board->CaptureWire(capture.get());
    return capture;
}

void EndWireCapture(BridgeStack& bridges, virtualboard::WireCapture* capture,
                    platform::ErrorLineWriter& err) {
    if (capture == nullptr) {
        return;
    }
    bridges.Board()->CaptureWire(nullptr);
    const std::string trouble = capture->Close(std::chrono::milliseconds(500));
    if (!trouble.empty()) {
        err.Write("the wire capture is not whole: " + trouble);
    }
}

// Returns the exit status: 0 after the window's close, 128 + the signal's number after a
// signal that asked for it.
int Run(QApplication& app, const CommandLine& options,
        const std::shared_ptr<platform::ErrorLineWriter>& err) {
    SetUpApplication(app);

    BridgeStack bridges(
        options, [err](const platform::Reason& reason) { ReportSpiLogTrouble(reason, *err); });
    std::optional<WindowRecording> recording;
    if (!options.recordFile.empty()) {
        recording.emplace(options.recordFile, [err](const platform::Reason& reason) {
            ReportRecordingTrouble(reason, *err);
        });
    }

    const std::unique_ptr<virtualboard::WireCapture> wire =
        StartWireCapture(options, bridges, *err);
    TForm1 window(nullptr, bridges.Library(), bridges.Wiring());
    // Before the monitor's first poll, 50 ms after the window started it.
    const OpenFailureReport report = StatusTooltipReport(window, err);
    bridges.Driver().SetReasonObserver(report);
    window.FormCreate();
    if (recording) {
        recording->Follow(window);
    }
    const StartupProbe probe(window);  // benchmarks only: off without its variable
    // A signal that asks the program to end closes the window as its close box does (the
    // SPI log then writes what it holds); so does the close box while a modal box is open.
    int closeSignal = 0;
    const platform::CloseSignals closeSignals([&window, &closeSignal](int signal) {
        if (closeSignal == 0) {
            closeSignal = signal;
        }
        window.close();
    });
    const std::unique_ptr<platform::X11BlockedClose> blockedClose =
        platform::X11BlockedClose::InstallOn(app);
    window.show();
    bridges.ShowBoardWindowBeside(window);
    bridges.ShowExpectedWindowBeside(window, *window.Card1->ModelCombo, *window.Card2->ModelCombo);
    if (!bridges.StartFailure().empty()) {
        report(bridges.StartFailure());
    }
    app.exec();

    window.FormClose();
    const int status = closeSignal != 0 ? platform::CloseSignals::ExitStatus(closeSignal) : 0;
    if (window.ThreadsRemain()) {
        // The monitor or a demonstration did not end in time (a bridge that does not answer):
        // leave without destroying what it still uses, once the SPI log has written what it
        // can, so that the close ends within two seconds whatever the bridge does.
        if (SpiLog* log = bridges.Log()) {
            log->CloseFile();
        }
        EndWireCapture(bridges, wire.get(), *err);
        if (ScriptRecorder* recorder = recording ? recording->Recorder() : nullptr) {
            recorder->Close();
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }
    EndWireCapture(bridges, wire.get(), *err);
    return status;
}

// A command that prints and ends, started with its standard output closed: what it would
// print goes nowhere (into /dev/null, put there so that the board check's device never
// takes descriptor 1), and it ends saying so instead of claiming a result.
bool PrintsToClosedOutput(const CommandLine& options, const std::vector<int>& closedAtStart) {
    const bool prints =
        options.checkBoard || options.listBoards || (options.exitNow && !options.out.empty());
    if (!prints ||
        std::find(closedAtStart.begin(), closedAtStart.end(), 1) == closedAtStart.end()) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output or error must not become the
    // X server's connection or a log.
    const std::vector<int> closedAtStart = platform::OpenNullOntoClosedStandardDescriptors();
    // A reader of the standard output or error that went away, or a file-size limit, must
    // not end the program: writes then fail and are told.
    platform::IgnoreWriteSignals();
    const CommandLine options = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (PrintsToClosedOutput(options, closedAtStart)) {
        StandardOutput out;
        out.Lost("it is closed");
        return out.ExitStatus(0);
    }
    // Commands that print and end: a standard output that cannot take it makes them fail.
    if (options.exitNow) {
        StandardOutput out;
        out.Write(options.out);
        std::cerr << options.err;
        return out.ExitStatus(options.exitCode);
    }
    if (options.listBoards) {
        StandardOutput out;
        const int status = RunBoardList(
            options, [&out](const std::string& text) { out.Write(text); },
            [](const std::string& line) { std::cerr << "vt441x-tester: " << line; });
        return out.ExitStatus(status);
    }
    if (options.checkBoard) {
        StandardOutput out;
        const int status = RunBoardCheck(
            options, [&out](const std::string& line) { out.Write(line); },
            [](const std::string& line) { std::cerr << line; });
        return out.ExitStatus(status);
    }
    if (!options.scriptFile.empty()) {
        return RunScriptMode(options, argc, argv);
    }
    // A replay's file is read whole before any window: a bad one opens none.
    std::unique_ptr<expected::SpiLogReplay> replay;
    if (!options.replayFile.empty()) {
        replay = ReplayMode::Load(options, std::cerr);
        if (!replay) {
            return CommandLine::UsageError;
        }
    }
    // From here on threads start (the standard error's writer, Qt's, the bus's): the signals
    // that ask the program to end must interrupt none of them, and wait for the window's loop.
    platform::DeferCloseSignals();
    // Reasons are told from threads that must not wait (the monitor holds the bus lock), and
    // Qt's own warnings come from the window's thread: none of them waits for a standard
    // error nobody reads.
    const std::shared_ptr<platform::ErrorLineWriter> err =
        platform::ErrorLineWriter::ForStandardError();
    platform::SendQtMessagesTo(
        platform::ErrorLineWriter::ForStandardError(""));  // as Qt words them
    // The application object reads Qt's own options; the program's are not for it.
    std::vector<std::string> qtArguments{argv[0]};
    qtArguments.insert(qtArguments.end(), options.qtArguments.begin(), options.qtArguments.end());
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments) {
        qtArgv.push_back(argument.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    std::optional<platform::QtStartFailure> noDisplay(std::in_place,
                                                      NoDisplayMessage(ProcessEnvironment));
    QApplication app(qtArgc, qtArgv.data());
    noDisplay.reset();
    const ScopedTranslation translation(ChooseLanguage(options.language, ProcessEnvironment));
    if (!translation.Installed()) {
        err->Write("the English translation cannot be loaded");
    }
    if (!translation.QtTextsInstalled()) {
        err->Write(std::string("Qt's own texts stay English: ") +
                   ScopedTranslation::QtChineseTranslation +
                   " is not installed (Debian's package qt6-translations-l10n)");
    }
    try {
        return replay ? ReplayMode::Run(app, *replay, options) : Run(app, options, err);
    } catch (const std::exception& e) {
        platform::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        platform::ShowException(QString());
    }
    return 0;
}
