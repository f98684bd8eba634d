// vt-wire-traffic OUTDIR: the program's road to the virtual board (channel, bus lock, driver,
// simulated bridge) carries every kind of chip command on both ports at the program's bit
// rates, while the board writes its wire to OUTDIR/wire.vcd. Beside it, the commands of every
// transfer the bridge library reported, in the program's words (expected/CommandDecoder), in
// Chinese and in English: OUTDIR/words-cs1.zh, words-cs1.en, words-cs2.zh, words-cs2.en. A
// decoder that reads the wire must find the same words in the same order.
#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Language.h"
#include "bus/LoggingBridge.h"
#include "bus/SpiBus.h"
#include "bus/TransferObserver.h"
#include "expected/CommandDecoder.h"
#include "mcp2210/Mcp2210Library.h"
#include "virtualboard/VirtualBoard.h"
#include "virtualboard/WireCapture.h"

namespace {

// The transfers as the library reported them, kept to be put in words afterwards.
struct Transfers final : TransferObserver {
    struct One {
        std::uint32_t chipSelect;
        std::vector<std::uint8_t> tx;
        std::vector<std::uint8_t> rx;
        std::int32_t result;
    };
    std::vector<One> all;
    void TransferDone(std::int64_t /*nowMs*/, std::uint32_t chipSelect, const std::uint8_t* tx,
                      std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                      std::int32_t result) override {
        all.push_back({chipSelect, {tx, tx + txCount}, {rx, rx + rxCount}, result});
    }
};

// Every register with data that reaches each kind of meaning, reads between them.
std::vector<std::pair<std::uint8_t, std::uint8_t>> Commands() {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> commands;
    const std::uint8_t data[] = {0x00, 0xc0, 0x12, 0x7f, 0x88, 0xff, 0x05, 0x81, 0x27, 0x3a, 0x9f};
    for (int address = 0; address <= 0x21; ++address) {
        for (std::uint8_t d : data) {
            commands.emplace_back(static_cast<std::uint8_t>(address), d);
        }
        commands.emplace_back(0xff, 0xff);
    }
    return commands;
}

bool WriteWords(const Transfers& transfers, std::uint32_t chipSelect, const std::string& path) {
    std::ofstream out(path);
    for (const Transfers::One& t : transfers.all) {
        if (t.chipSelect != chipSelect || t.result != 0) {
            continue;
        }
        for (const QString& line : expected::CommandDecoder::DescribeCommands(
                 t.tx.data(), t.tx.size(), t.rx.data(), t.rx.size(), t.result)) {
            out << line.toStdString() << '\n';
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt-wire-traffic OUTDIR\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    const std::string dir = argv[1];
    virtualboard::VirtualBoard board(virtualboard::Pacing::Accounted);
    std::string why;
    auto capture = virtualboard::WireCapture::Open(dir + "/wire.vcd", board.Wiring(), &why);
    if (!capture) {
        std::fprintf(stderr, "vt-wire-traffic: %s\n", why.c_str());
        return 1;
    }
    board.CaptureWire(capture.get());
    board.SetKey(1, 5, true);
    board.SetKey(2, 12, true);
    mcp2210::Mcp2210Library library(board.HidBus(), board.Wiring());
    Transfers transfers;
    LoggingBridge bridge(library, transfers);
    SpiBus bus(bridge, false, board.Wiring());
    {
        SpiBus::Hold hold(bus);
        TSpiChannel& channel = hold.Channel();
        if (channel.CountDevices() <= 0 || channel.Open(0) == BridgeLibrary::InvalidHandle) {
            std::fprintf(stderr, "vt-wire-traffic: the virtual board's bridge did not open\n");
            return 1;
        }
        channel.Configure(64000);
        channel.BeginConnection();
        const auto commands = Commands();
        for (std::uint32_t rate : {64000u, 24000u, 128000u}) {
            channel.SetBitRate(rate);
            for (int port = 1; port <= 2; ++port) {
                // One at a time, and in batches as the demonstrations queue them.
                for (std::size_t i = 0; i < commands.size(); ++i) {
                    const auto [address, data] = commands[i];
                    if (i % 3 == 0) {
                        channel.WriteRead(address, data, port);
                    } else {
                        channel.Queue(address, data, port);
                    }
                }
                channel.Flush();
            }
        }
    }
    board.CaptureWire(nullptr);
    const std::string trouble = capture->Close(std::chrono::seconds(10));
    if (!trouble.empty()) {
        std::fprintf(stderr, "vt-wire-traffic: %s\n", trouble.c_str());
        return 1;
    }
    const std::uint32_t selects[] = {board.Wiring().ChipSelectOf(1),
                                     board.Wiring().ChipSelectOf(2)};
    bool written = true;
    for (int port = 1; port <= 2; ++port) {
        const std::string words = dir + "/words-cs" + std::to_string(port);
        written = WriteWords(transfers, selects[port - 1], words + ".zh") && written;
    }
    {
        ScopedTranslation english(Language::English);
        if (!english.Installed()) {
            std::fprintf(stderr, "vt-wire-traffic: the English translation did not load\n");
            return 1;
        }
        for (int port = 1; port <= 2; ++port) {
            const std::string words = dir + "/words-cs" + std::to_string(port);
            written = WriteWords(transfers, selects[port - 1], words + ".en") && written;
        }
    }
    std::ofstream(dir + "/mode") << static_cast<int>(board.Bridge().CurrentSpiSettings().mode)
                                 << '\n';
    std::printf("%zu transfers\n", transfers.all.size());
    return written ? 0 : 1;
}
