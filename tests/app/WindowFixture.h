#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/main_form.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/support/VirtualClock.h"

// The main window over the recording bridge, its monitor on virtual time. Time stands still
// while the test looks; Poll lets exactly one monitor poll happen.
struct WindowFixture : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    std::optional<testsupport::ScopedParticipant> holdTime;
    std::unique_ptr<TForm1> form;
    int polls = 0;

    void Build(std::int32_t bridgesPresent) {
        SetBridges(bridgesPresent);
        holdTime.emplace(clock);
        form = std::make_unique<TForm1>(nullptr, bridge);
        form->FormCreate();
    }
    // The monitor polls at 50, 100, ... ms; the test wakes 10 ms after each poll.
    void Poll() {
        clock.SleepMs(polls == 0 ? 60 : 50);
        ++polls;
    }
    void SetBridges(std::int32_t count) {
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        bridge.count = count;
    }
    // Rates the channel was given by the track bar (bit-rate changes, not configuration).
    std::vector<std::uint32_t> RateChanges() const {
        std::vector<std::uint32_t> rates;
        for (const auto& r : bridge.Records()) {
            if (r.call == RecordingBridge::Call::WriteSpiSettings && r.selector == 0) {
                rates.push_back(r.args[0]);
            }
        }
        return rates;
    }
    void TearDown() override {
        holdTime.reset();  // the monitor's last sleep must be able to end
        form.reset();
    }
};
