// What two demonstrations cost a user of the virtual board: the whole program as main.cpp
// builds it (the bridge stack, the main window, the board's window), both cards running
// demonstration 0 with the settings a user gets, in real time, for a while.
//   vt_bench_board_traffic [--hidden | --minimized] [--expected-display] [--seconds N]
//                          [--xserver PID] [--spi-log FILE] [--values N]
// --hidden: the board's window (and the expected display, when open) is shown and then
// hidden, as a user closes it; --minimized: shown and then minimized instead.
// --expected-display: the expected display's window is open as well (each card's model the
// board's chips'), fed by the same traffic.
// --xserver: the X server's process, whose CPU time is measured over the same interval.
// --values: the measurement ends once the chips showed N values (or after --seconds, if
// sooner): a fixed amount of work, as the instruction count under callgrind wants, which the
// program then counts between its start and its end (bench/run runs it with --instr-atstart=no;
// outside callgrind these marks do nothing).
// Prints one figure a line: NAME VALUE. Values are counted on the chips (SimulatedChip::
// Pictures), so a value that took several transfers counts once.
#include <sys/resource.h>

#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/ApplicationSetup.h"
#include "app/BridgeStack.h"
#include "app/CommandLine.h"
#include "app/main_form.h"
#include "bench/AllocationCounter.h"
#include "bench/PeakResident.h"
#include "card/testCard.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#endif

namespace {

struct Options {
    bool hidden = false;
    bool minimized = false;
    bool expected = false;
    int seconds = 30;
    long values = 0;  // 0: for --seconds
    long xserver = 0;
    std::string spiLog;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hidden") {
            o.hidden = true;
        } else if (arg == "--minimized") {
            o.minimized = true;
        } else if (arg == "--expected-display") {
            o.expected = true;
        } else if (arg == "--seconds" && hasValue) {
            o.seconds = std::atoi(argv[++i]);
        } else if (arg == "--xserver" && hasValue) {
            o.xserver = std::atol(argv[++i]);
        } else if (arg == "--values" && hasValue) {
            o.values = std::atol(argv[++i]);
        } else if (arg == "--spi-log" && hasValue) {
            o.spiLog = argv[++i];
        } else {
            std::fprintf(stderr, "vt_bench_board_traffic: unknown option %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return o;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// User and system time of another process, from /proc (clock ticks).
double ProcessCpuSeconds(long pid) {
    if (pid <= 0) {
        return 0;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoull(field);
        } else if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<long>(file.tellg()) : 0;
}

void RunEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::uint64_t Values(virtualboard::VirtualBoard& board) {
    return board.Snapshot(1).pictures + board.Snapshot(2).pictures;
}

// Runs the program's events for `seconds`, or until the chips showed `values` more values.
void Measure(virtualboard::VirtualBoard& board, const Options& options) {
    if (options.values <= 0) {
        RunEvents(options.seconds * 1000);
        return;
    }
    // One loop and one repeating timer: the measurement's own events make no heap work.
    const std::uint64_t until = Values(board) + static_cast<std::uint64_t>(options.values);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (Values(board) >= until || std::chrono::steady_clock::now() >= end) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
}

void StartDemo(TTestCard& card) {
    card.DemoCombo->setCurrentIndex(0);
    card.DemoChange();
    card.StartClick();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    std::vector<std::string> args = {"--virtual-board"};
    if (options.expected) {
        args.push_back("--expected-display");
    }
    if (!options.spiLog.empty()) {
        args.push_back("--spi-log");
        args.push_back(options.spiLog);
    }
    const CommandLine commandLine = CommandLine::Parse(args);
    QApplication app(argc, argv);
    SetUpApplication(app);
    BridgeStack bridges(
        commandLine, [](const std::string& why) { std::cerr << "vt441x-tester: " << why << '\n'; });
    virtualboard::VirtualBoard& board = *bridges.Board();

    auto* window = new TForm1(nullptr, bridges.Library(), bridges.Wiring());
    window->FormCreate();
    window->show();
    bridges.ShowBoardWindowBeside(*window);
    if (options.expected) {
        window->Card1->ModelCombo->setCurrentIndex(2);
        window->Card2->ModelCombo->setCurrentIndex(2);
        bridges.ShowExpectedWindowBeside(*window, *window->Card1->ModelCombo,
                                         *window->Card2->ModelCombo);
    }
    for (int waited = 0; waited < 5000 && !window->Connected.load(); waited += 50) {
        RunEvents(50);
    }
    if (!window->Connected.load()) {
        std::fprintf(stderr, "vt_bench_board_traffic: the virtual board did not connect\n");
        return 1;
    }
    for (QWidget* shown : {bridges.BoardWindow(), bridges.ExpectedWindow()}) {
        if (shown != nullptr && options.hidden) {
            shown->hide();
        } else if (shown != nullptr && options.minimized) {
            shown->showMinimized();
        }
    }
    StartDemo(*window->Card1);
    StartDemo(*window->Card2);
    // Past the first settings writes and layouts, and until the log view's ring of 2000
    // lines is full: what a user's window does from then on, however long it runs.
    RunEvents(16000);

    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const double main0 = CpuSeconds(RUSAGE_THREAD);
    const double x0 = ProcessCpuSeconds(options.xserver);
    const std::uint64_t alloc0 = bench::HeapAllocations();
    const std::uint64_t off0 = bench::HeapAllocationsOffMainThread();
    const std::uint64_t values0 = Values(board);
    const long log0 = options.spiLog.empty() ? 0 : FileBytes(options.spiLog);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    Measure(board, options);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    const double mainCpu = CpuSeconds(RUSAGE_THREAD) - main0;
    const double xCpu = ProcessCpuSeconds(options.xserver) - x0;
    const auto allocs = static_cast<double>(bench::HeapAllocations() - alloc0);
    const auto offMain = static_cast<double>(bench::HeapAllocationsOffMainThread() - off0);
    const auto values = static_cast<double>(Values(board) - values0);
    const long logBytes = options.spiLog.empty() ? 0 : FileBytes(options.spiLog) - log0;

    window->FormClose();
    const bool remain = window->ThreadsRemain();
    std::printf("pid %d\n", static_cast<int>(getpid()));  // names callgrind's files
    std::printf("seconds %.1f\n", elapsed);
    std::printf("values %.0f\n", values);
    std::printf("values_per_second %.2f\n", values / elapsed);
    std::printf("cpu_percent %.3f\n", 100.0 * cpu / elapsed);
    std::printf("main_thread_cpu_percent %.3f\n", 100.0 * mainCpu / elapsed);
    if (options.xserver > 0) {
        std::printf("xserver_cpu_percent %.3f\n", 100.0 * xCpu / elapsed);
    }
    std::printf("allocations_per_value %.2f\n", values > 0 ? allocs / values : 0.0);
    std::printf("allocations_off_main_per_value %.2f\n", values > 0 ? offMain / values : 0.0);
    std::printf("peak_rss_mb %.1f\n", bench::PeakResidentMb("self"));
    if (!options.spiLog.empty()) {
        std::printf("spi_log_mb_per_hour %.2f\n",
                    static_cast<double>(logBytes) / elapsed * 3600.0 / (1024.0 * 1024.0));
    }
    std::fflush(stdout);
    if (remain) {
        std::_Exit(0);
    }
    delete window;
    return 0;
}
