// Start-up time, peak resident memory and idle CPU of the whole program, measured from
// outside. The program runs with VT441X_PROBE set, so it writes the moment its main window
// was first painted and ends itself later (app/StartupProbe.h).
//   vt_bench_program_probe [--runs N] [--idle SECONDS] [--settle SECONDS] -- PROGRAM ARGS...
// --runs: start-up runs (median and minimum are printed); --idle: then one more run that
// sits idle that long after settling, its CPU time read through the process's CPU clock.
// --until-exit: the runs are timed until the program ends by itself (--version, say), for
// the part of start-up that comes before the program's own work.
// Prints one figure a line: NAME VALUE.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/PeakResident.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* ShownMark = "vt441x-tester probe: shown at ";
constexpr int ShownTimeoutMs = 30000;

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch())
        .count();
}

struct Child {
    pid_t pid = -1;
    int err = -1;         // read end of the child's standard error
    std::string pending;  // what it wrote that is not a whole line yet
};

Child Launch(const std::vector<char*>& argv, int quitAfterMs) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);  // what it prints is not a figure
            close(quiet);
        }
        close(fds[0]);
        close(fds[1]);
        setenv("VT441X_PROBE", std::to_string(quitAfterMs).c_str(), 1);
        execv(argv[0], argv.data());
        std::perror("execv");
        _exit(127);
    }
    close(fds[1]);
    child.err = fds[0];
    return child;
}

// Reads the child's standard error until the shown line; returns its time, or -1.
// Other lines go to our standard error.
std::int64_t WaitUntilShown(Child& child) {
    const std::int64_t deadline = NowUs() + ShownTimeoutMs * 1000LL;
    char buffer[4096];
    while (NowUs() < deadline) {
        pollfd p{child.err, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t got = read(child.err, buffer, sizeof buffer);
        if (got <= 0) {
            return -1;  // it ended without showing its window
        }
        child.pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = child.pending.find('\n')) != std::string::npos) {
            const std::string line = child.pending.substr(0, end);
            child.pending.erase(0, end + 1);
            if (line.rfind(ShownMark, 0) == 0) {
                return std::atoll(line.c_str() + std::strlen(ShownMark));
            }
            std::fprintf(stderr, "  [program] %s\n", line.c_str());
        }
    }
    return -1;
}

double CpuSeconds(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) {
        return -1;
    }
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Waits for the child to end by itself, then ends it.
void Finish(Child& child, int graceMs) {
    const std::int64_t deadline = NowUs() + graceMs * 1000LL;
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (NowUs() > deadline) {
            std::fprintf(stderr, "  the program did not end by itself; ending it\n");
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(child.err);
}

void Print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double idleSeconds = 0;
    double settleSeconds = 2;
    bool untilExit = false;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (std::strcmp(argv[first], "--runs") == 0 && first + 1 < argc) {
            runs = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--idle") == 0 && first + 1 < argc) {
            idleSeconds = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
            settleSeconds = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--until-exit") == 0) {
            untilExit = true;
        }
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr, "usage: %s [--runs N] [--idle S] [--settle S] -- PROGRAM ARGS...\n",
                     argv[0]);
        return 2;
    }
    std::vector<char*> program(argv + first + 1, argv + argc);
    program.push_back(nullptr);

    std::vector<double> startupsMs;
    double peakMb = 0;
    for (int run = 0; run < runs; ++run) {
        const std::int64_t startUs = NowUs();
        Child child = Launch(program, 300);
        if (untilExit) {
            int status = 0;
            waitpid(child.pid, &status, 0);
            startupsMs.push_back(static_cast<double>(NowUs() - startUs) / 1000.0);
            close(child.err);
            continue;
        }
        const std::int64_t shownUs = WaitUntilShown(child);
        if (shownUs < 0) {
            std::fprintf(stderr, "the program did not show its window\n");
            Finish(child, 0);
            return 1;
        }
        startupsMs.push_back(static_cast<double>(shownUs - startUs) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peakMb = std::max(peakMb, bench::PeakResidentMb(std::to_string(child.pid)));
        Finish(child, 10000);
    }
    std::sort(startupsMs.begin(), startupsMs.end());
    if (!startupsMs.empty()) {
        Print("startup_ms_median", startupsMs[startupsMs.size() / 2]);
        Print("startup_ms_min", startupsMs.front());
        if (!untilExit) {
            Print("peak_rss_mb", peakMb);
        }
    }

    if (idleSeconds > 0) {
        const int quitMs = static_cast<int>((settleSeconds + idleSeconds) * 1000) + 1000;
        Child child = Launch(program, quitMs);
        if (WaitUntilShown(child) < 0) {
            std::fprintf(stderr, "the program did not show its window\n");
            Finish(child, 0);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
        const double cpu0 = CpuSeconds(child.pid);
        const std::int64_t wall0 = NowUs();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const double cpu1 = CpuSeconds(child.pid);
        const std::int64_t wall1 = NowUs();
        Print("idle_cpu_percent",
              100.0 * (cpu1 - cpu0) / (static_cast<double>(wall1 - wall0) * 1e-6));
        Print("idle_peak_rss_mb", bench::PeakResidentMb(std::to_string(child.pid)));
        Finish(child, 15000);
    }
    return 0;
}
