/*
 * Checks the SPI transactions in the wire log against the registers each port may carry. ReadNew
 * takes the records after the last sequence number seen, so it must be called often enough that
 * none is missing. Breaches are collected as text, and checking goes on with the next record.
 */
#include "tests/stress/WireCheck.h"

namespace stress {
namespace {
constexpr std::size_t MaxCommands = 8;
constexpr std::uint8_t KeyRead = 0xFF;
}  // namespace

WireCheck::WireCheck(const SpiLog& wire, Registers port1, Registers port2)
    : wire_(wire), registers_{port1, port2} {}

void WireCheck::ReadNew() {
    const std::vector<SpiLog::Record> records = wire_.RecordsAfter(lastSequence_);
    for (const SpiLog::Record& record : records) {
        if (record.sequence != lastSequence_ + 1) {
            Violation(record, "transactions went unchecked: the wire log was read too late");
        }
        // Moves on even after a gap: a jump from 5 to 9 gives one violation, and 10 is expected
        // next.
        lastSequence_ = record.sequence;
        if (!record.IsTransfer()) {
            continue;  // an open of the bridge or an unplug that lost it carries no transaction
        }
        ++transactions_;
        Check(record);
    }
}

void WireCheck::Check(const SpiLog::Record& record) {
    if (record.chipSelect != 1 && record.chipSelect != 2) {
        Violation(record, "not exactly one port selected");
        return;
    }
    const int port = static_cast<int>(record.chipSelect);
    ++perPort_[port - 1];
    last_[port - 1] = record.tx;
    const std::vector<std::uint8_t>& tx = record.tx;
    if (tx.empty() || tx.size() % 2 != 0 || tx.size() > 2 * MaxCommands) {
        Violation(record, "not one to eight whole two-byte commands");
        return;
    }
    for (std::size_t i = 0; i < tx.size(); i += 2) {
        // Both bytes must be 0xFF to pass on either port; 0xFF with other data is looked up as a
        // register.
        const bool keyRead = tx[i] == KeyRead && tx[i + 1] == KeyRead;
        if (!keyRead && !registers_[port - 1][tx[i]]) {
            Violation(record, "a command that is not this port's");
            return;
        }
    }
}

void WireCheck::Violation(const SpiLog::Record& record, const char* what) {
    violations_.push_back(std::string(what) + ": " + SpiLog::FormatLine(record));
}

}  // namespace stress
