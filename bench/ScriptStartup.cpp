// Start-up of `--script` without any window against `--version`: the wall time from the
// program's start to its first line of output, for a script of one line on the virtual
// board (a key read: the bridge opened, configured and used once, then answered) and for
// --version (a process that prints and ends), run one after the other, RUNS times each; the
// median of each and their ratio. Each run's time to its exit is told too, and the time to
// the exit of the same script without any bridge (status 2 at once): the program's own
// start-up (Qt's core, the translation, the parse, the USB library) without the bridge's
// USB exchanges, which a script on a board cannot do without.
//   vt_bench_script_startup PROGRAM [RUNS]          default: 21 runs
// Prints one figure a line: NAME VALUE. Linux only (POSIX processes).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
    double firstLineMs = -1;
    double exitMs = -1;
};

// One run, its output read through a pipe up to its first line and then thrown away; -1s
// when it failed.
Times Run(std::vector<std::string> args, int wantedStatus = 0) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return {};
    }
    const auto since = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    Times times;
    char c = 0;
    while (read(ends[0], &c, 1) == 1) {
        if (c == '\n' && times.firstLineMs < 0) {
            times.firstLineMs = since();
        }
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    times.exitMs = since();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != wantedStatus) {
        return {};
    }
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vt_bench_script_startup PROGRAM [RUNS]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    const std::string script = "/tmp/vt_bench_script_startup." + std::to_string(getpid());
    std::ofstream(script) << "keys 1\n";
    // No display for either: the script needs none, and --version opens none.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<double> scriptMs;
    std::vector<double> scriptExitMs;
    std::vector<double> versionMs;
    std::vector<double> noBridgeMs;
    for (int i = 0; i < runs; ++i) {
        const Times scripted = Run({program, "--virtual-board", "--script", script});
        const Times version = Run({program, "--version"});
        if (scripted.firstLineMs < 0 || version.firstLineMs < 0) {
            std::fprintf(stderr, "a run failed\n");
            std::remove(script.c_str());
            return 1;
        }
        const Times noBridge = Run({program, "--script", script}, 2);
        if (noBridge.exitMs < 0) {
            std::fprintf(stderr, "a run without a bridge did not end with 2\n");
            std::remove(script.c_str());
            return 1;
        }
        noBridgeMs.push_back(noBridge.exitMs);
        scriptMs.push_back(scripted.firstLineMs);
        scriptExitMs.push_back(scripted.exitMs);
        versionMs.push_back(version.firstLineMs);
    }
    std::remove(script.c_str());
    const double scriptMedian = Median(scriptMs);
    const double versionMedian = Median(versionMs);
    std::printf("startup.script_first_line_ms %.2f\n", scriptMedian);
    std::printf("startup.script_exit_ms %.2f\n", Median(scriptExitMs));
    std::printf("startup.version_ms %.2f\n", versionMedian);
    std::printf("startup.script_of_version %.3f\n", scriptMedian / versionMedian);
    std::printf("startup.no_bridge_exit_ms %.2f\n", Median(noBridgeMs));
    std::printf("startup.no_bridge_of_version %.3f\n", Median(noBridgeMs) / versionMedian);
    return 0;
}
