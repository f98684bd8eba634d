// What the connection monitor's device count costs on a real USB bus, 20 times a second:
// - with no bridge attached it is a scan of the bus through hidapi (hid_enumerate);
// - while a bridge is open the driver only checks that the open device is still there: one
//   readlink of the hidraw node's sysfs device link and a compare. No bridge is attached
//   here, so that check is measured on another sysfs device link of this machine: the same
//   system call on the same file system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "mcp2210/HidapiBus.h"

namespace {

constexpr std::uint16_t Vid = 0x04D8;
constexpr std::uint16_t Pid = 0x00DE;

void BM_CountWithNoBridge(benchmark::State& state) {
    mcp2210::HidapiBus bus;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.Count(Vid, Pid));
    }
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

void BM_CheckOpenBridge(benchmark::State& state) {
    const std::string link = SomeSysfsDeviceLink();
    if (link.empty()) {
        state.SkipWithError("no sysfs device link on this machine");
        return;
    }
    std::array<char, 512> first{};
    const ssize_t firstLength = ::readlink(link.c_str(), first.data(), first.size() - 1);
    const std::string expected(first.data(), static_cast<std::size_t>(firstLength));
    for (auto _ : state) {
        std::array<char, 512> target{};
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
        const bool same =
            length > 0 && std::string(target.data(), static_cast<std::size_t>(length)) == expected;
        benchmark::DoNotOptimize(same);
    }
    state.SetLabel(link);
}

}  // namespace

BENCHMARK(BM_CountWithNoBridge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckOpenBridge)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
