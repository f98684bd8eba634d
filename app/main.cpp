// The program's entry: reads the options, chooses the bridge, builds the main window and
// runs the message loop. The bridge outlives the window, whose close ends every thread.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationSetup.h"
#include "app/BoardCheckCommand.h"
#include "app/BridgeStack.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/OpenFailureReport.h"
#include "app/SpiLogReport.h"
#include "app/StandardOutput.h"
#include "app/StartupProbe.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "platform/ErrorLineWriter.h"
#include "platform/QtMessageLines.h"
#include "platform/ShowMessage.h"

namespace {

void Run(QApplication& app, const CommandLine& options,
         const std::shared_ptr<platform::ErrorLineWriter>& err) {
    SetUpApplication(app);

    BridgeStack bridges(options,
                        [err](const std::string& reason) { ReportSpiLogTrouble(reason, *err); });

    TForm1 window(nullptr, bridges.Library());
    // Before the monitor's first poll, 50 ms after the window started it.
    const OpenFailureReport report(
        window.Liveness(),
        [&window](const std::string& reason) { window.SetStatusTooltip(reason); }, err);
    bridges.Driver().SetReasonObserver(report);
    window.FormCreate();
    const StartupProbe probe(window);  // benchmarks only: off without its variable
    window.show();
    bridges.ShowBoardWindowBeside(window);
    bridges.ShowExpectedWindowBeside(window, *window.Card1->ModelCombo, *window.Card2->ModelCombo);
    if (!bridges.StartFailure().empty()) {
        report(bridges.StartFailure());
    }
    app.exec();

    window.FormClose();
    if (window.ThreadsRemain()) {
        // The monitor or a demonstration did not end in time (a bridge that does not answer):
        // leave without destroying what it still uses, once the SPI log has written what it
        // can, so that the close ends within two seconds whatever the bridge does.
        if (SpiLog* log = bridges.Log()) {
            log->CloseFile();
        }
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A reader of the standard output or error that went away must not end the program:
    // writes then fail and are told.
    std::signal(SIGPIPE, SIG_IGN);
    const CommandLine options = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    // Commands that print and end: a standard output that cannot take it makes them fail.
    if (options.exitNow) {
        StandardOutput out;
        out.Write(options.out);
        std::cerr << options.err;
        return out.ExitStatus(options.exitCode);
    }
    if (options.checkBoard) {
        StandardOutput out;
        const int status =
            RunBoardCheck(options, [&out](const std::string& line) { out.Write(line); });
        return out.ExitStatus(status);
    }
    // Reasons are told from threads that must not wait (the monitor holds the bus lock), and
    // Qt's own warnings come from the window's thread: none of them waits for a standard
    // error nobody reads.
    const std::shared_ptr<platform::ErrorLineWriter> err =
        platform::ErrorLineWriter::ForStandardError();
    platform::SendQtMessagesTo(
        platform::ErrorLineWriter::ForStandardError(""));  // as Qt words them
    QApplication app(argc, argv);
    const ScopedTranslation translation(ChooseLanguage(options.language, ProcessEnvironment));
    if (!translation.Installed()) {
        err->Write("the English translation cannot be loaded");
    }
    try {
        Run(app, options, err);
    } catch (const std::exception& e) {
        platform::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        platform::ShowException(QString());
    }
    return 0;
}
