// What the connection monitor's device count costs on a real USB bus, 20 times a second:
// - with no bridge attached it is a scan of the bus through hidapi (hid_enumerate), made
//   when a device node came or went and at least once a second, otherwise a look at /dev
//   (mcp2210/DeviceNodeWatch.h);
// - while a bridge is open the driver only checks that the open device is still there: one
//   readlink of the hidraw node's sysfs device link and a compare. No bridge is attached
//   here, so that check is measured on another sysfs device link of this machine: the same
//   system call on the same file system.
// Each is timed as the monitor makes it, one call every 50 ms (caches gone cold in between),
// and back to back. CPU time of the calling thread. Prints one figure a line: NAME VALUE.
//   vt_bench_hidapi [CALLS]      default 40 calls spaced 50 ms apart
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "mcp2210/HidapiBus.h"

namespace {

constexpr std::uint16_t Vid = 0x04D8;
constexpr std::uint16_t Pid = 0x00DE;
constexpr auto PollPeriod = std::chrono::milliseconds(50);

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Mean CPU time of one call, the calls `spaced` apart.
double CostUs(const std::function<void()>& call, int calls, std::chrono::milliseconds spaced) {
    call();  // the first call loads what later calls find loaded
    double total = 0;
    for (int i = 0; i < calls; ++i) {
        std::this_thread::sleep_for(spaced);
        const double before = ThreadCpuUs();
        call();
        total += ThreadCpuUs() - before;
    }
    return total / calls;
}

// The first device link under /sys/class, as a hidraw node has one.
std::string SomeSysfsDeviceLink() {
    std::error_code error;
    for (const auto& cls : std::filesystem::directory_iterator("/sys/class", error)) {
        for (const auto& node : std::filesystem::directory_iterator(cls.path(), error)) {
            const std::filesystem::path link = node.path() / "device";
            if (std::filesystem::is_symlink(link, error)) {
                return link.string();
            }
        }
    }
    return {};
}

std::string ReadLink(const std::string& link) {
    std::array<char, 512> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    return length > 0 ? std::string(target.data(), static_cast<std::size_t>(length)) : "";
}

void Print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 40;
    mcp2210::HidapiBus bus;
    int found = 0;
    const auto count = [&] { found += bus.Count(Vid, Pid); };
    const double polled = CostUs(count, calls, PollPeriod);
    Print("count_no_bridge_polled_us", polled);
    Print("count_no_bridge_warm_us", CostUs(count, calls * 25, std::chrono::milliseconds(0)));
    Print("count_no_bridge_core_percent", polled * 20 / 1e6 * 100);
    Print("bridges_found", found);

    const std::string link = SomeSysfsDeviceLink();
    if (link.empty()) {
        std::fprintf(stderr, "no sysfs device link on this machine\n");
        return 0;
    }
    const std::string expected = ReadLink(link);
    bool same = true;
    const auto check = [&] { same = same && ReadLink(link) == expected; };
    const double checkPolled = CostUs(check, calls, PollPeriod);
    Print("open_check_polled_us", checkPolled);
    Print("open_check_core_percent", checkPolled * 20 / 1e6 * 100);
    std::fprintf(stderr, "open-device check measured on %s\n", link.c_str());
    return same ? 0 : 1;
}
