// The whole program under load on the virtual board: both ports running demonstrations, the
// user writing registers, typing anything and moving the bit-rate slider, keys pressed, the
// board unplugged between polls and in mid-exchange, and status polls, transfers and pin
// reads lost at random. Deterministic from its seed (VT_STRESS_SEED); its length is
// VT_STRESS_CHECKPOINTS polls, fewer by default in sanitizer builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/stress/BoardStress.h"

namespace {

#ifdef VT_STRESS_SANITIZED
constexpr std::uint64_t DefaultCheckpoints = 3000;
constexpr std::chrono::seconds Budget{150};
#else
constexpr std::uint64_t DefaultCheckpoints = 10000;
constexpr std::chrono::seconds Budget{20};
#endif
constexpr std::uint32_t DefaultSeed = 441;

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : otherwise;
}

TEST(BoardStress, EverythingAtOnceLosesNothingAndNeverHangs) {
    const auto seed = static_cast<std::uint32_t>(FromEnvironment("VT_STRESS_SEED", DefaultSeed));
    const std::uint64_t checkpoints = FromEnvironment("VT_STRESS_CHECKPOINTS", DefaultCheckpoints);
    std::printf("stress: seed=%u (VT_STRESS_SEED), %llu polls (VT_STRESS_CHECKPOINTS)\n", seed,
                static_cast<unsigned long long>(checkpoints));
    std::fflush(stdout);
    stress::Watchdog watchdog(std::chrono::seconds(60));
    stress::Figures f;
    std::vector<std::string> violations;
    {
        stress::BoardStress run(seed, watchdog);
        f = run.Run(checkpoints, Budget);
        violations = run.Violations();
        watchdog.Progress("closing the window");
    }
    std::printf(
        "stress: seed=%u polls=%llu transfers=%llu unplugs=%llu (mid-exchange %llu) "
        "faults=%llu keys=%llu writes=%llu refused=%llu rate=%llu runners=%llu stops=%llu "
        "connections=%llu%s\n",
        seed, static_cast<unsigned long long>(f.checkpoints),
        static_cast<unsigned long long>(f.transfers), static_cast<unsigned long long>(f.unplugs),
        static_cast<unsigned long long>(f.midExchange), static_cast<unsigned long long>(f.faults),
        static_cast<unsigned long long>(f.keys), static_cast<unsigned long long>(f.writes),
        static_cast<unsigned long long>(f.badEntries), static_cast<unsigned long long>(f.rateMoves),
        static_cast<unsigned long long>(f.runners), static_cast<unsigned long long>(f.stops),
        static_cast<unsigned long long>(f.connections),
        f.stoppedEarly ? " (stopped early at the time budget)" : "");
    std::fflush(stdout);
    for (const std::string& v : violations) {
        ADD_FAILURE() << v;
    }
    // The run did what it is for.
    EXPECT_GT(f.transfers, 0u);
    EXPECT_GT(f.unplugs, 0u);
    EXPECT_GT(f.faults, 0u);
    EXPECT_GT(f.connections, 1u);
}

}  // namespace
