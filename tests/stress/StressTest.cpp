// The whole program under load on the virtual board: both ports running demonstrations, the
// user writing registers, typing anything and moving the bit-rate slider, keys pressed, the
// board unplugged between polls and in mid-exchange, and status polls, transfers and pin
// reads lost at random. Deterministic from its seed; nine runs, on nine seeds in a row from
// VT_STRESS_SEED, give port 1 each of the nine demonstrations. A run is VT_STRESS_CHECKPOINTS
// polls (fewer by default in sanitizer builds); one that did not ask for its length cuts
// itself short at a real-time budget, VT_STRESS_BUDGET seconds, which an explicit length
// only has when that is set too. The summary says when a run was cut short.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "tests/stress/BoardStress.h"

namespace virtualboard {
// For the names of the cases' parameters.
void PrintTo(BridgeVariant variant, std::ostream* out) {
    *out << NameOf(variant);
}
}  // namespace virtualboard

namespace {

#ifdef VT_STRESS_SANITIZED
constexpr std::uint64_t DefaultCheckpoints = 3000;
constexpr std::chrono::seconds DefaultBudget{150};
#else
constexpr std::uint64_t DefaultCheckpoints = 10000;
constexpr std::chrono::seconds DefaultBudget{20};
#endif
constexpr std::uint32_t DefaultSeed = 441;

std::optional<std::uint64_t> FromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::strtoull(text, nullptr, 0);
}

// The seed's place after VT_STRESS_SEED, and the board's bridge.
class BoardStressTest
    : public ::testing::TestWithParam<std::tuple<int, virtualboard::BridgeVariant>> {};

TEST_P(BoardStressTest, EverythingAtOnceLosesNothingAndNeverHangs) {
    const auto [offset, variant] = GetParam();
    const auto seed = static_cast<std::uint32_t>(
        FromEnvironment("VT_STRESS_SEED").value_or(DefaultSeed) + offset);
    const std::optional<std::uint64_t> asked = FromEnvironment("VT_STRESS_CHECKPOINTS");
    const std::uint64_t checkpoints = asked.value_or(DefaultCheckpoints);
    std::optional<std::chrono::seconds> budget;
    if (const auto seconds = FromEnvironment("VT_STRESS_BUDGET")) {
        budget = std::chrono::seconds(*seconds);
    } else if (!asked) {
        budget = DefaultBudget;
    }
    std::printf(
        "stress: seed=%u (VT_STRESS_SEED + %d), %s bridge, %llu polls (VT_STRESS_CHECKPOINTS), "
        "%s\n",
        seed, offset, virtualboard::NameOf(variant), static_cast<unsigned long long>(checkpoints),
        budget ? ("at most " + std::to_string(budget->count()) + " s (VT_STRESS_BUDGET)").c_str()
               : "no time budget");
    std::fflush(stdout);
    stress::Watchdog watchdog(std::chrono::seconds(60));
    stress::Figures f;
    std::vector<std::string> violations;
    {
        stress::BoardStress run(seed, watchdog, variant);
        f = run.Run(checkpoints, budget);
        violations = run.Violations();
        watchdog.Progress("closing the window");
    }
    const std::string cut = f.stoppedEarly ? " STOPPED EARLY at the time budget, after " +
                                                 std::to_string(f.checkpoints) + " of " +
                                                 std::to_string(checkpoints) + " polls"
                                           : "";
    std::printf(
        "stress: seed=%u demos=%d,%d polls=%llu transfers=%llu unplugs=%llu (mid-exchange %llu) "
        "faults=%llu keys=%llu writes=%llu refused=%llu rate=%llu runners=%llu stops=%llu "
        "connections=%llu bridge=%s%s\n",
        seed, f.demos[0], f.demos[1], static_cast<unsigned long long>(f.checkpoints),
        static_cast<unsigned long long>(f.transfers), static_cast<unsigned long long>(f.unplugs),
        static_cast<unsigned long long>(f.midExchange), static_cast<unsigned long long>(f.faults),
        static_cast<unsigned long long>(f.keys), static_cast<unsigned long long>(f.writes),
        static_cast<unsigned long long>(f.badEntries), static_cast<unsigned long long>(f.rateMoves),
        static_cast<unsigned long long>(f.runners), static_cast<unsigned long long>(f.stops),
        static_cast<unsigned long long>(f.connections), virtualboard::NameOf(variant), cut.c_str());
    std::fflush(stdout);
    for (const std::string& v : violations) {
        ADD_FAILURE() << v;
    }
    // The run did what it is for.
    EXPECT_GT(f.transfers, 0u);
    EXPECT_GT(f.unplugs, 0u);
    EXPECT_GT(f.faults, 0u);
    EXPECT_GT(f.connections, 1u);
    EXPECT_GT(f.runners, 0u);
}

// Nine seeds in a row: port 1 runs each demonstration once, on each bridge variant.
INSTANTIATE_TEST_SUITE_P(Seeds, BoardStressTest,
                         ::testing::Combine(::testing::Range(0, stress::DemoCount),
                                            ::testing::Values(virtualboard::BridgeVariant::Exact,
                                                              virtualboard::BridgeVariant::Coarse)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "_" +
                                    virtualboard::NameOf(std::get<1>(info.param));
                         });

TEST(BoardStressSeeds, NineSeedsInARowRunEveryDemonstrationOnPortOne) {
    for (std::uint32_t first : {0u, 441u, 1000u}) {
        std::bitset<stress::DemoCount> seen;
        for (int k = 0; k < stress::DemoCount; ++k) {
            const stress::DemoChoice demos = stress::DemosOf(first + static_cast<std::uint32_t>(k));
            EXPECT_NE(demos.port[0], demos.port[1]);
            seen.set(static_cast<std::size_t>(demos.port[0]));
        }
        EXPECT_TRUE(seen.all()) << "from seed " << first;
    }
}

TEST(BoardStressSeeds, TheUserWritesOnEachPortOnlyWhatTheOtherPortNeverCarries) {
    for (int a = 0; a < stress::DemoCount; ++a) {
        for (int b = 0; b < stress::DemoCount; ++b) {
            const stress::PortRegisters split = stress::SplitRegisters({{a, b}});
            for (int port = 0; port < 2; ++port) {
                SCOPED_TRACE("demos " + std::to_string(a) + "," + std::to_string(b));
                EXPECT_FALSE(split.userEntries[port].empty());
                for (int entry : split.userEntries[port]) {
                    EXPECT_FALSE(split.allowed[1 - port][chip::RegisterAddress(entry)]);
                }
            }
        }
    }
}

}  // namespace
