/*
 * Decides which requests get lost, and translates faults to and from their names. Arming a fault
 * changes its entry in a table with one plan per kind of request; TakeFailure later finds the plan
 * by command code, uses up a one-shot failure or draws a random number, and counts the loss. One
 * mutex guards the plans and the refusal to open, so threads can arm faults while others ask. The
 * naming functions are static and touch no shared state.
 */
#include "virtualboard/FaultPlan.h"

namespace virtualboard {

// The codes must differ from one another: PlanFor takes the first kind that matches.
std::uint8_t FaultPlan::CommandOf(Fault fault) {
    switch (fault) {
        case Fault::StatusPoll:
            return 0x10;
        case Fault::Transfer:
            return 0x42;
        case Fault::PinRead:
            return 0x31;
    }
    return 0;
}

const char* FaultPlan::RefusalReason() {
    return "the virtual board refuses to open its bridge (simulated fault)";
}

void FaultPlan::FailNext(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++plans_[static_cast<std::size_t>(fault)].next;
}

// Seeding restarts the sequence even if the seed is the same as before. One-shot failures already
// armed stay armed and still go first.
void FaultPlan::FailWithProbability(Fault fault, double p, std::uint32_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    Plan& plan = plans_[static_cast<std::size_t>(fault)];
    plan.probability = p;
    plan.random.seed(seed);
}

// The counts of lost requests survive, and so do the generators' states: only FailWithProbability
// seeds them again.
void FaultPlan::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Plan& plan : plans_) {
        plan.next = 0;
        plan.probability = 0;
    }
}

void FaultPlan::SetOpenRefused(bool refused) {
    std::lock_guard<std::mutex> lock(mutex_);
    openRefused_ = refused;
}

bool FaultPlan::OpenRefused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openRefused_;
}

// Call with the mutex held: the plan pointed to is shared, and locking here would take a
// std::mutex its caller already holds.
FaultPlan::Plan* FaultPlan::PlanFor(std::uint8_t commandCode) {
    for (int kind = 0; kind < FaultKinds; ++kind) {
        if (CommandOf(static_cast<Fault>(kind)) == commandCode) {
            return &plans_[static_cast<std::size_t>(kind)];
        }
    }
    return nullptr;
}

bool FaultPlan::TakeFailure(std::uint8_t commandCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    Plan* plan = PlanFor(commandCode);
    if (plan == nullptr) {
        return false;
    }
    bool fail = false;
    // A one-shot failure takes no random draw, so the seeded sequence goes on afterwards from
    // where it stood.
    if (plan->next > 0) {
        --plan->next;
        fail = true;
    } else if (plan->probability > 0) {
        // 24 random bits to a fraction, the same on every standard library.
        const double draw = static_cast<double>(plan->random() >> 8) / 16777216.0;
        // The draw is at least 0 and below 1, so a probability of 1 loses every request, and 0.25
        // loses those whose 24 bits are below 4194304.
        fail = draw < plan->probability;
    }
    if (fail) {
        ++plan->fired;
    }
    return fail;
}

std::uint64_t FaultPlan::Fired(Fault fault) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plans_[static_cast<std::size_t>(fault)].fired;
}

int FaultPlan::Armed(Fault fault) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plans_[static_cast<std::size_t>(fault)].next;
}

const char* FaultPlan::NameOf(BridgeFault fault) {
    switch (fault) {
        case BridgeFault::LyingBitRate:
            return "lying-bit-rate";
        case BridgeFault::LyingDelays:
            return "lying-delays";
        case BridgeFault::SlowBusy:
            return "slow-busy";
        case BridgeFault::StaleSettingsEcho:
            return "stale-settings-echo";
        case BridgeFault::KeyLinesOutputs:
            return "key-lines-outputs";
        case BridgeFault::ChipSettingsWhileBusy:
            return "chip-settings-while-busy";
        case BridgeFault::BusKept:
            return "bus-kept";
        case BridgeFault::IdlePollStarts:
            return "idle-poll-starts";
        case BridgeFault::ZeroTransactionRefused:
            return "zero-transaction-refused";
        case BridgeFault::UnreadAnswerKept:
            return "unread-answer-kept";
    }
    return "";
}

const char* FaultPlan::NameOf(Fault fault) {
    switch (fault) {
        case Fault::StatusPoll:
            return "status";
        case Fault::Transfer:
            return "transfer";
        case Fault::PinRead:
            return "pinread";
    }
    return "";
}

namespace {

// Searches by way of NameOf, so both directions share one list of spellings. The kinds must be
// numbered from 0 without gaps, and `kinds` must be their count, or a fault could not be found by
// name. The match is exact, case included.
template <typename Kind>
std::optional<Kind> Named(std::string_view name, int kinds) {
    for (int kind = 0; kind < kinds; ++kind) {
        if (name == FaultPlan::NameOf(static_cast<Kind>(kind))) {
            return static_cast<Kind>(kind);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<BridgeFault> FaultPlan::BridgeFaultNamed(std::string_view name) {
    return Named<BridgeFault>(name, BridgeFaultKinds);
}

std::optional<Fault> FaultPlan::FaultNamed(std::string_view name) {
    return Named<Fault>(name, FaultKinds);
}

}  // namespace virtualboard
