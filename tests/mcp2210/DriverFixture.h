#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "mcp2210/Mcp2210Library.h"
#include "tests/mcp2210/BridgeModel.h"
#include "tests/mcp2210/ScriptedBridge.h"
#include "tests/mcp2210/ScriptedHidBus.h"

// A driver on a scripted bus with one bridge that answers like the real part unless a test
// scripts its replies.
class DriverTest : public ::testing::Test {
  protected:
    using Report = mcp2210::protocol::Report;
    using Handle = BridgeLibrary::Handle;
    static constexpr std::uint16_t Vid = 0x04D8;
    static constexpr std::uint16_t Pid = 0x00DE;

    void SetUp() override { model.Serve(bridge); }

    // Opens the bridge and forgets the traffic of the open.
    Handle Open() {
        handle = library.OpenByIndex(Vid, Pid, 0, nullptr, nullptr);
        EXPECT_EQ(library.LastOpenError(), 0);
        Forget();
        return handle;
    }
    void Forget() {
        bridge.requests.clear();
        bridge.readTimeouts.clear();
    }

    // The SPI settings as the channel gives them on connection: 300 us before the first byte.
    std::int32_t ConfigureSpi(std::uint32_t rate, std::uint32_t bytesPerTransaction = 2) {
        std::uint32_t idle = 0x01FF, active = 0xFFFC, d1 = 300, d2 = 0, d3 = 0;
        std::uint8_t mode = 3;
        return library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d2, &d3,
                                        &bytesPerTransaction, &mode);
    }

    std::int32_t Send(const std::vector<std::uint8_t>& tx, std::uint32_t csMask,
                      std::uint32_t& rate, std::vector<std::uint8_t>& rx) {
        std::uint32_t count = static_cast<std::uint32_t>(tx.size());
        rx.assign(tx.size(), 0);
        return library.Transfer(handle, tx.data(), rx.data(), &rate, &count, csMask);
    }

    std::vector<std::uint8_t> Codes() const {
        std::vector<std::uint8_t> codes;
        for (const Report& request : bridge.requests) {
            codes.push_back(request[0]);
        }
        return codes;
    }

    // A report of zeros with the given bytes set.
    static Report Bytes(std::initializer_list<std::pair<int, std::uint8_t>> set) {
        Report report{};
        for (const auto& [offset, value] : set) {
            report[static_cast<std::size_t>(offset)] = value;
        }
        return report;
    }
    static Report Bytes(std::initializer_list<std::pair<int, std::uint8_t>> set,
                        const std::vector<std::uint8_t>& data, std::size_t at) {
        Report report = Bytes(set);
        for (std::size_t i = 0; i < data.size(); ++i) {
            report[at + i] = data[i];
        }
        return report;
    }

    ScriptedBridge bridge;
    BridgeModel model;
    ScriptedHidBus bus{{&bridge}};
    mcp2210::Mcp2210Library library{bus, board::BoardWiring{}};
    Handle handle = BridgeLibrary::InvalidHandle;
};
