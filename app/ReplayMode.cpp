/*
 * Turns an SPI log into a replay, then shows it in a window until that is closed. Load comes first
 * and writes what went wrong to the stream it is given; Run takes the replay by reference, so a
 * null result must not reach it. Run feeds the replay to a display, opens the window on both and
 * enters the event loop.
 */
#include "app/ReplayMode.h"

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "chip/ChipTables.h"
#include "expected/ExpectedDisplayWindow.h"
#include "expected/ExpectedTexts.h"
#include "platform/CloseSignals.h"
#include "platform/QuotedText.h"
#include "views/SpiLogView.h"

namespace {

// The lines the window's log needs for the whole file: one for each command, open and gap.
std::size_t LogLines(const expected::SpiLogReplay& replay) {
    std::vector<expected::ExpectedDisplay::Traffic> all;
    replay.TrafficAfter(0, all);
    std::size_t lines = 0;
    for (const expected::ExpectedDisplay::Traffic& t : all) {
        // An open, a lost connection or a gap takes one line. Otherwise txCount is halved and
        // rounded up: 4 gives 2 lines, 5 gives 3.
        lines += (t.opened || t.lostConnection || t.lost > 0) ? 1 : (t.txCount + 1) / 2;
    }
    return lines;
}

// The model must be a valid index: the cast would turn -1, the answer for an unknown name, into a
// huge one. Only the pointer is passed on, so the names must be zero-terminated.
QString ModelName(int model) {
    return platform::Tr(chip::ModelNames[static_cast<std::size_t>(model)].data());
}

}  // namespace

std::unique_ptr<expected::SpiLogReplay> ReplayMode::Load(const CommandLine& options,
                                                         std::ostream& err) {
    const std::string& name = options.replayFile;
    std::ifstream file;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file) {
            err << "vt441x-tester: the SPI log " << platform::QuotedText(name)
                << " cannot be read (" << std::strerror(errno) << ")\n";
            return nullptr;
        }
    }
    // The stream is declared outside the branch above because this reference may use it until the
    // function ends; for "-" it stays unopened.
    std::istream& in = name == "-" ? std::cin : file;
    expected::SpiLogReplay::Loaded loaded =
        expected::SpiLogReplay::Read(in, name == "-" ? "-" : name, options.replayModels);
    for (const std::string& trouble : loaded.troubles) {
        err << trouble << '\n';
    }
    // bad() means a read error, not the normal end of the input. Troubles found before it have
    // already been written.
    if (in.bad()) {
        err << "vt441x-tester: the SPI log " << platform::QuotedText(name)
            << " could not be read to its end\n";
        return nullptr;
    }
    return std::move(loaded.replay);
}

int ReplayMode::Run(QApplication& app, const expected::SpiLogReplay& replay,
                    const CommandLine& options) {
    expected::ExpectedDisplay display;
    replay.FeedTo(display);  // the window's picture without a selection: the file's end
    const QString file = QString::fromStdString(options.replayFile);
    const QString note = platform::Tr(expected::texts::ReplayNote)
                             .arg(file)
                             .arg(replay.Count())
                             .arg(ModelName(replay.Models()[0]), ModelName(replay.Models()[1]));
    expected::ExpectedDisplayWindow window(display, replay, LogLines(replay), note);
    window.setWindowTitle(platform::Tr(expected::texts::ReplayTitle).arg(file));
    window.SizeToContents();
    window.show();
    window.TrafficView()->SelectLine(0);
    window.TrafficView()->setFocus();
    // A signal that asks the program to end closes the window, as in the board's mode.
    int closeSignal = 0;
    // Declared after the window and closeSignal, which the handler refers to, so it is destroyed
    // before them.
    const platform::CloseSignals closeSignals([&window, &closeSignal](int signal) {
        // The first signal decides the exit status: SIGINT followed by SIGTERM still gives 130.
        if (closeSignal == 0) {
            closeSignal = signal;
        }
        window.close();
    });
    app.exec();
    return closeSignal != 0 ? platform::CloseSignals::ExitStatus(closeSignal) : 0;
}
