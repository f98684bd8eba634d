// What the user does in a stress run: register writes with any text typed, bit-rate moves,
// Start and Stop of the demonstrations.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/testCard.h"
#include "chip/ChipTables.h"
#include "tests/stress/BoardStress.h"
#include "tests/stress/Registers.h"

namespace stress {
namespace {

// The order matters: WriteRegister casts Pick(3) straight to this type, so the values must stay 0,
// 1 and 2.
enum Format { Binary, Decimal, Hex };

// Texts the card must refuse, of every kind a user might type.
constexpr const char* RefusedTexts[] = {
    "",     "0b",   "0b2",   "0b100000000", "b1",   " 0b1", "0B12", "256", "-1",   "7 ",
    "1e2",  "0x",   "0x100", "$",           "0xfg", "ff",   "-0x1", "x",   "++1",  "99999999999",
    "0x 1", "0 x1", "１",    "七",          "\t1",  "1\n",  "0b 1", "+",   "0b1 ", "$-1",
};

// Random characters with one among them that no number has: refused whatever the rest.
std::string RandomRefusedText(std::mt19937& random) {
    static const char* const pieces[] = {"0", "1", "7", "9", "a", "F", "x",  "X",
                                         "b", "B", "$", "+", "-", " ", "中", "："};
    // Nought to nine pieces. With none, the insertion below still has one place to choose from,
    // and the text is "z" alone; the + 1 there also lets the "z" come last.
    std::vector<std::string> chosen(random() % 10);
    for (std::string& piece : chosen) {
        piece = pieces[random() % std::size(pieces)];
    }
    chosen.insert(chosen.begin() + static_cast<std::ptrdiff_t>(random() % (chosen.size() + 1)),
                  "z");
    std::string text;
    for (const std::string& piece : chosen) {
        text += piece;
    }
    return text;
}

// Spells the value in one of the ways the card must accept under the given format. For 5, Binary
// gives "0b00000101" or the same digits after "0B", and Decimal gives "5", one time in four with
// two leading spaces.
std::string AcceptedText(Format format, std::uint8_t value, std::mt19937& random) {
    char text[40];
    switch (format) {
        case Binary: {
            std::string bits = random() % 2 == 0 ? "0b" : "0B";
            for (int bit = 7; bit >= 0; --bit) {
                bits += ((value >> bit) & 1) != 0 ? '1' : '0';
            }
            return bits;
        }
        case Decimal:
            std::snprintf(text, sizeof text, random() % 4 == 0 ? "  %u" : "%u", value);
            return text;
        case Hex:
        default:
            // The last form is plain decimal even though the hex button is checked: 16 comes out
            // as "16", but as "$10" in the third form, and both must reach the chip as 16.
            static const char* const forms[] = {"0x%02x", "0X%02X", "$%x", "x%X", "%u"};
            std::snprintf(text, sizeof text, forms[random() % std::size(forms)], value);
            return text;
    }
}

}  // namespace

// Types a text into one card, presses Send, and compares the message count and the wire before and
// after. Refused texts are held to their rule even while disconnected; the wire check of an
// accepted write needs a connection without failures.
void BoardStress::WriteRegister() {
    const int port = 1 + Pick(2);
    TTestCard* card = Card(port);
    const std::vector<int>& entries = registers_.userEntries[port - 1];
    const int entry = entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))];
    const auto value = static_cast<std::uint8_t>(Pick(256));
    const auto format = static_cast<Format>(Pick(3));
    QRadioButton* radio = format == Binary    ? card->BinaryRadio
                          : format == Decimal ? card->DecimalRadio
                                              : card->HexRadio;
    radio->setChecked(true);
    const bool refused = Chance(150);
    // The format is drawn independently of a refused text, so every entry of RefusedTexts must be
    // refused under all three radio buttons.
    const std::string text = !refused ? AcceptedText(format, value, random_)
                             : Chance(500)
                                 ? RefusedTexts[Pick(static_cast<int>(std::size(RefusedTexts)))]
                                 : RandomRefusedText(random_);
    card->RegisterCombo->setCurrentIndex(entry);
    card->DataEdit->setText(QString::fromUtf8(text.c_str()));

    // Takes in what the demonstrations have already sent, so that their transactions are not
    // counted as this click's.
    wire_.ReadNew();
    const std::uint64_t before = wire_.Transactions();
    const std::uint64_t messagesBefore = messages_;
    const std::uint64_t failuresBefore = FailureEvents();
    // Read before the click, because a failure during the click may change it.
    const bool connected = form_->Connected;
    card->SendClick();
    wire_.ReadNew();
    const std::uint64_t sent = wire_.Transactions() - before;
    const std::string what = "card " + std::to_string(port) + ", text '" + text + "': ";
    if (refused) {
        ++figures_.badEntries;
        if (messages_ != messagesBefore + 1 || sent != 0) {
            Violation(what + "a refused text must give one message and send nothing");
        }
        return;
    }
    ++figures_.writes;
    if (messages_ != messagesBefore) {
        Violation(what + "an accepted text was refused");
    }
    // An injected fault or a plug pulled mid-exchange may cost the write, so the wire is judged
    // only when the failure count stood still.
    if (connected && FailureEvents() == failuresBefore) {
        const std::vector<std::uint8_t>& last = wire_.LastCommands(port);
        const std::uint8_t address = chip::RegisterAddress(entry);
        // The port's last command must end in the register's address followed by the value; the
        // size test keeps the index from running below zero.
        if (sent == 0 || last.size() < 2 || last[last.size() - 2] != address ||
            last.back() != value) {
            Violation(what + "the write did not reach its port last");
        }
    }
}

void BoardStress::MoveRate() {
    const int position = 24 + Pick(105);
    const std::uint64_t failuresBefore = FailureEvents();
    const bool connected = form_->Connected;
    form_->TrackBar1->setValue(position);
    ++figures_.rateMoves;
    if (connected && FailureEvents() == failuresBefore) {
        const auto wanted = static_cast<double>((TForm1::RateBase - position) * 1000);
        const auto applied = static_cast<double>(board_.Bridge().CurrentSpiSettings().bitRate);
        // The bridge may round down but never up. With a tolerance of 0.02 and 1000000 bit/s
        // wanted, 981000 passes, while 979000 and 1000001 do not.
        if (applied > wanted || wanted - applied > wanted * rateTolerance_) {
            Violation("the slider asked for " + std::to_string(wanted) + " bit/s, the bridge has " +
                      std::to_string(applied));
        }
    }
}

// Each card keeps its demonstration going: started again after a connection came back,
// and now and then stopped, sometimes started again at once while the old one ends.
void BoardStress::RunDemonstrations() {
    for (int port = 1; port <= 2; ++port) {
        TTestCard* card = Card(port);
        if (card->Runner == nullptr && card->StartButton->isEnabled() && Chance(500)) {
            Start(port);
        }
    }
    // A restart right after Stop can leave two records for the port: the old runner's with a
    // deadline and the new one's without.
    if (Chance(10)) {
        const int port = 1 + Pick(2);
        if (Card(port)->Runner != nullptr) {
            Stop(port);
            if (Chance(500)) {
                Start(port);
            }
        }
    }
}

void BoardStress::Start(int port) {
    TTestCard* card = Card(port);
    const std::size_t before = card->LiveRunnerCount();
    card->StartClick();
    // A click need not start a runner, so a record is added only when the card's count rose;
    // CheckRunners compares that count with the records.
    if (card->LiveRunnerCount() > before) {
        runners_[port - 1].push_back(RunnerRecord{});
        ++figures_.runners;
    }
}

void BoardStress::Stop(int port) {
    Card(port)->StopClick();
    ++figures_.stops;
    std::vector<RunnerRecord>& records = runners_[port - 1];
    // The newest record belongs to the runner being stopped. A deadline already set by a lost
    // connection is kept, so that Stop cannot extend it; otherwise a Stop at 5000 ms allows the
    // runner until 6200 ms.
    if (!records.empty() && !records.back().mustEndByMs) {
        records.back().mustEndByMs = NowMs() + RunnerEndMs;
    }
}

}  // namespace stress
