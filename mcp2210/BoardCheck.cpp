/*
 * Puts an attached bridge through a fixed series of commands and records, fact by fact, what was
 * expected, what it reported and whether the two agree. CheckBoard opens the device and hands it
 * to a Checker, whose steps share one report channel and add their results through Fact. Several
 * steps write settings and read them back, so a check changes what the bridge currently holds. A
 * step that gets no usable answer adds a fact that does not hold, and the run goes on.
 * BoardCheckReport then turns the collected facts into text and an exit code.
 */
#include "mcp2210/BoardCheck.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <utility>

#include "mcp2210/Errors.h"
#include "mcp2210/Mcp2210Library.h"
#include "mcp2210/Protocol.h"
#include "mcp2210/ReportChannel.h"
#include "mcp2210/TransferLoop.h"
#include "platform/QuotedText.h"

namespace mcp2210 {
namespace {

namespace p = protocol;

// The settings the program gives the bridge when it connects (see bus/Unit1).
constexpr std::uint16_t AllPins = p::PinMask;
// At this rate the two bytes of a probe take 16 / 64000 s = 250 us on the wire, less than the 300
// us delay before them.
constexpr std::uint32_t CheckRate = 64000;
constexpr std::uint16_t CsToDataSteps = 3;  // 300 us
constexpr std::uint8_t SpiMode = 3;

// Checked as the C library the program calls formats: MinGW's own, which knows %z as GNU's
// does, unlike the Windows one that "printf" names there.
#if defined(__MINGW32__)
#define VT_PRINTF_FORMAT gnu_printf
#else
#define VT_PRINTF_FORMAT printf
#endif
// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(VT_PRINTF_FORMAT, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 255 characters, as vsnprintf keeps one byte for the terminating
    // zero. Texts of open length, such as the device's strings and the role lists, are therefore
    // joined as std::string instead.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Quoted(const std::string& text) {
    // A device's text in its own line of the report, whatever bytes it holds.
    return text.empty() ? std::string("nothing") : platform::QuotedText(text);
}

std::string Failed(std::int32_t error) {
    return Format("no usable answer (error %d)", static_cast<int>(error));
}

const char* RoleName(std::uint8_t role) {
    switch (role) {
        case board::Gpio:
            return "GPIO";
        case board::ChipSelect:
            return "chip select";
        // Takes in any other number as well; RolesText prints the number beside the name, so an
        // unexpected one still shows.
        default:
            return "dedicated";
    }
}

// The roles in words, runs of pins with one role together, then the table itself:
// "GP0 GP1 chip select (1), GP2 GPIO (0), ..., GP4..GP8 GPIO: 1 1 0 2 0 0 0 0 0".
std::string RolesText(const board::PinRoleTable& roles) {
    std::string words;
    std::string table;
    for (int first = 0; first < board::PinCount;) {
        const std::uint8_t role = roles[static_cast<std::size_t>(first)];
        int last = first;
        // The bound is tested before the index, so a run that reaches the last pin stops there.
        while (last + 1 < board::PinCount && roles[static_cast<std::size_t>(last + 1)] == role) {
            ++last;
        }
        words += words.empty() ? "" : ", ";
        // A run of three or more pins is written as a range, two are both named, one stands alone:
        // pins 4 to 8 give "GP4..GP8", pins 0 and 1 give "GP0 GP1".
        words += last - first >= 2   ? Format("GP%d..GP%d", first, last)
                 : last == first + 1 ? Format("GP%d GP%d", first, last)
                                     : Format("GP%d", first);
        words += Format(" %s (%u)", RoleName(role), role);
        first = last + 1;
    }
    for (std::uint8_t role : roles) {
        // Appended piece by piece: GCC 12 at -O3 takes a C string + temporary for a
        // possible overlap (-Wrestrict) and fails the Release build.
        if (!table.empty()) {
            table += ' ';
        }
        table += std::to_string(role);
    }
    // CheckChipSettings cuts the text at the first ": " to get the table alone, so the words
    // before it must not contain one.
    return words + ": " + table;
}

// The settings for one port's transfer; only the active chip-select word differs between ports. A
// cleared bit there is the line pulled low during the transfer: for a select on GP0 the word is
// 0x1ff & ~0x001 = 0x1fe. The two delays not set here keep the defaults of SpiSettings, and the
// delays fact words them as 0.
p::SpiSettings ProgramSettings(std::uint16_t activeCs) {
    p::SpiSettings s;
    s.bitRate = CheckRate;
    s.idleCs = AllPins;
    s.activeCs = activeCs;
    s.csToDataDelay = CsToDataSteps;
    s.bytesPerTransaction = 2;
    s.spiMode = SpiMode;
    return s;
}

// Carries out the check on one device. It keeps its own copy of the wiring but only references to
// the report and the observer, so both have to outlive it.
class Checker {
  public:
    Checker(std::unique_ptr<hid::HidDevice> device, const board::BoardWiring& wiring,
            BoardCheckReport& report, const BoardFactObserver& found)
        : strings_(device->Strings()),
          channel_(std::move(device)),
          wiring_(wiring),
          report_(report),
          found_(found) {}

    // The order counts: the pin roles are set before the transfers, which need the chip-select
    // pins in that role, and the pin values are read last, to see the selects back at idle after
    // the transfers.
    void Run(const std::array<std::uint8_t, 2>& probe) {
        CheckStrings();
        CheckStatus();
        CheckChipSettings();
        CheckDirections();
        CheckSpiSettings();
        CheckKeyParameters();
        for (int port = 1; port <= board::PortCount; ++port) {
            CheckTransfer(port, probe);
        }
        CheckPinValues();
    }

  private:
    void Fact(std::string name, std::string expected, std::string reported, bool holds) {
        report_.facts.push_back({std::move(name), std::move(expected), std::move(reported), holds});
        // An observer is optional. When there is one, it gets each fact before the next command
        // goes out, so it can show progress while the check is still running.
        if (found_) {
            found_(report_.facts.back());
        }
    }

    // One command within a bound of its own, as a call of the driver has.
    std::int32_t Ask(const p::Report& request, p::Report& response) {
        channel_.StartCall();
        return channel_.Command(request, response);
    }

    // These strings were read in the constructor, so no command is sent here. Only their presence
    // is judged, since their wording may differ from board to board.
    void CheckStrings() {
        Fact("manufacturer string", "present", Quoted(strings_.manufacturer),
             !strings_.manufacturer.empty());
        Fact("product string", "present", Quoted(strings_.product), !strings_.product.empty());
        Fact("serial number", "present", Quoted(strings_.serialNumber),
             !strings_.serialNumber.empty());
    }

    void CheckStatus() {
        p::Report response{};
        // As the driver does at every open: what a user before left unread is read away, and
        // a transfer left half-done blocks the engine.
        channel_.StartCall();
        const std::int32_t readAway = channel_.ReadAwayPendingInput();
        // Each command is sent only if the one before it worked, so `result` ends up as the first
        // error of the three.
        const std::int32_t cancelled =
            readAway != Ok ? readAway : Ask(p::EncodeCancelSpiTransfer(), response);
        std::int32_t result = cancelled != Ok ? cancelled : Ask(p::EncodeGetChipStatus(), response);
        const char* expected = "no bus-release request (0x01), bus owner none or this bridge";
        if (result != Ok) {
            Fact("chip status (0x11, 0x10)", expected, Failed(result), false);
            return;
        }
        const p::ChipStatus status = p::DecodeChipStatus(response);
        // An owner of 0x00 or 0x01 holds and 0x02 does not. The password fields are shown for the
        // reader but do not affect the outcome.
        Fact("chip status (0x11, 0x10)", expected,
             Format("bus-release 0x%02x, bus owner 0x%02x, password attempts %u, guessed %s",
                    status.busReleaseStatus, status.busOwner, status.passwordAttempts,
                    status.passwordGuessed ? "yes" : "no"),
             status.busReleaseStatus == 0x01 && status.busOwner <= 0x01);
    }

    void CheckChipSettings() {
        p::ChipSettings wanted;
        wanted.pinRoles = wiring_.PinRoles();
        // Masked to the nine pins, so that stray higher bits in the wiring cannot make the
        // comparison with the bridge's answer fail.
        wanted.defaultOutput = wiring_.defaultOutputs & AllPins;
        wanted.defaultDirection = wiring_.defaultDirections & AllPins;
        wanted.noBusRelease = true;
        p::Report response{};
        std::int32_t result = Ask(p::EncodeSetChipSettings(wanted), response);
        if (result == Ok) {
            result = Ask(p::EncodeGetChipSettings(), response);
        }
        const std::string rolesExpected = RolesText(wanted.pinRoles);
        // This one fact then stands for all three of the step: without an answer there are no
        // outputs or directions to compare.
        if (result != Ok) {
            Fact("pin roles (0x21, 0x20)", rolesExpected, Failed(result), false);
            return;
        }
        const p::ChipSettings held = p::DecodeChipSettings(response);
        const std::string roles = RolesText(held.pinRoles);
        // Reports just the digits, such as "1 1 0 2 0 0 0 0 0", since the expected text already
        // has the words. The judgement compares the tables themselves, not the texts.
        Fact("pin roles (0x21, 0x20)", rolesExpected, roles.substr(roles.find(": ") + 2),
             held.pinRoles == wanted.pinRoles);
        Fact("default outputs (0x20)", Format("0x%03x", wanted.defaultOutput),
             Format("0x%03x", held.defaultOutput), held.defaultOutput == wanted.defaultOutput);
        Fact("default directions (0x20)",
             Format("0x%03x (1 = input: key lines %s inputs)", wanted.defaultDirection,
                    p::PinNames(wiring_.KeyLines()).c_str()),
             Format("0x%03x", held.defaultDirection),
             held.defaultDirection == wanted.defaultDirection);
    }

    // Asks for all pins as inputs but judges only the key lines, as the other pins may answer
    // differently according to their roles. With key lines on bits 2 and 6 the mask is 0x044: an
    // answer of 0x1ff or 0x044 holds, 0x1bb does not.
    void CheckDirections() {
        p::Report response{};
        std::int32_t result = Ask(p::EncodeSetGpioDirections(AllPins), response);
        if (result == Ok) {
            result = Ask(p::EncodeGetGpioDirections(), response);
        }
        const std::uint16_t keyLines = wiring_.KeyLines();
        const std::string expected =
            Format("%s inputs (bits %d, %d set) after 0x1ff was set", p::PinNames(keyLines).c_str(),
                   wiring_.Port(1).keyLine, wiring_.Port(2).keyLine);
        if (result != Ok) {
            Fact("GPIO directions (0x32, 0x33)", expected, Failed(result), false);
            return;
        }
        const std::uint16_t held = p::DecodePinWord(response);
        Fact("GPIO directions (0x32, 0x33)", expected, Format("0x%03x", held),
             (held & keyLines) == keyLines);
    }

    // Reads, writes and reads again. The first reading is kept only to recognise an answer to the
    // write that repeats the old settings; the last one is what the facts are judged by.
    void CheckSpiSettings() {
        const p::SpiSettings wanted =
            ProgramSettings(static_cast<std::uint16_t>(AllPins & ~wiring_.ChipSelectOf(1)));
        p::Report echoReport{};
        p::Report response{};
        // What the bridge held before, to tell an answer that repeats it.
        std::int32_t result = Ask(p::EncodeGetSpiSettings(), response);
        // Decoded before the result is looked at, but used only in CheckEcho, which is reached
        // when all three commands have worked.
        const p::SpiSettings before = p::DecodeSpiSettings(response);
        if (result == Ok) {
            result = Ask(p::EncodeSetSpiSettings(wanted), echoReport);
        }
        if (result == Ok) {
            result = Ask(p::EncodeGetSpiSettings(), response);
        }
        if (result != Ok) {
            Fact("SPI settings (0x40, 0x41)", "answered", Failed(result), false);
            return;
        }
        const p::SpiSettings held = p::DecodeSpiSettings(response);
        Fact("SPI settings size (0x41 byte 2)", "0x11", Format("0x%02x", response[2]),
             response[2] == p::SpiSettingsSize);
        // The rate is the one setting not compared for equality, because a bridge may apply a rate
        // near the one asked for.
        Fact("bit rate applied (0x41)",
             Format("%u to %u bit/s, within %u %% of %u", Mcp2210Library::MinBitRate,
                    Mcp2210Library::MaxBitRate, Mcp2210Library::RateTolerancePercent, CheckRate),
             Format("%u bit/s", held.bitRate), RateHolds(held.bitRate));
        Fact("idle chip-select word (0x41)", "0x1ff", Format("0x%03x", held.idleCs),
             held.idleCs == wanted.idleCs);
        Fact("active chip-select word (0x41)", Format("0x%03x", wanted.activeCs),
             Format("0x%03x", held.activeCs), held.activeCs == wanted.activeCs);
        Fact("delays (0x41)", "3, 0, 0 x 100 us (before, after, between bytes)",
             Format("%u, %u, %u x 100 us", held.csToDataDelay, held.dataToCsDelay,
                    held.betweenBytesDelay),
             held.csToDataDelay == wanted.csToDataDelay &&
                 held.dataToCsDelay == wanted.dataToCsDelay &&
                 held.betweenBytesDelay == wanted.betweenBytesDelay);
        Fact("bytes per transaction (0x41)", "2", Format("%u", held.bytesPerTransaction),
             held.bytesPerTransaction == wanted.bytesPerTransaction);
        Fact("SPI mode (0x41)", "3", Format("%u", held.spiMode), held.spiMode == wanted.spiMode);
        CheckEcho(p::DecodeSpiSettings(echoReport), wanted, held, before);
    }

    // Borrows the driver's own test, so that the check and the driver accept the same rates. The
    // two settings differ in nothing but the rate, which leaves it as the only possible reason for
    // a refusal; the chip-select word of 0 is the same in both and plays no part.
    static bool RateHolds(std::uint32_t rate) {
        p::SpiSettings asked = ProgramSettings(0);
        p::SpiSettings held = asked;
        held.bitRate = rate;
        return Mcp2210Library::Usable(held, asked);
    }

    // What the answer to 0x40 held: "applied" (what 0x41 reads, not the request), "request"
    // (not what 0x41 reads), or in words what else it was. Both kinds are plausible and the
    // driver works with either; which one a real board gives is what its line tells.
    static const char* EchoKind(const p::SpiSettings& echo, const p::SpiSettings& wanted,
                                const p::SpiSettings& held, const p::SpiSettings& before) {
        // Compared with the applied values first, so that a rate applied exactly is reported as
        // such and not as a mere repeat of the request. If 64000 was asked for and 0x41 reads
        // 63900, an echo of 63900 is "applied" and one of 64000 is "request".
        if (echo == held) {
            return echo == wanted ? "request and applied alike (the rate asked for was applied)"
                                  : "applied";
        }
        if (echo == wanted) {
            return "request";
        }
        // Reached only when the old settings differ from both the request and the applied values,
        // since otherwise one of the tests above has already matched.
        if (echo == before) {
            return "the settings from before the command";
        }
        return "neither the request nor the applied values";
    }

    void CheckEcho(const p::SpiSettings& echo, const p::SpiSettings& wanted,
                   const p::SpiSettings& held, const p::SpiSettings& before) {
        Fact("settings answer (0x40)", "the request or the applied values (as 0x41 reads them)",
             EchoKind(echo, wanted, held, before), echo == held || echo == wanted);
    }

    void CheckKeyParameters() {
        p::Report response{};
        const std::int32_t result = Ask(p::EncodeReadUsbKeyParameters(), response);
        // Byte 2 names the sub-command being answered. An answer to another one would decode into
        // meaningless ids, so it is reported as a failure with the byte it held.
        if (result != Ok || response[2] != p::UsbKeyParametersSub) {
            Fact("USB key parameters (0x61/0x30)", "answered",
                 result != Ok ? Failed(result) : Format("sub-command 0x%02x", response[2]), false);
            return;
        }
        const p::UsbKeyParameters keys = p::DecodeUsbKeyParameters(response);
        Fact("vendor and product id (0x61/0x30)", "04d8:00de",
             Format("%04x:%04x", keys.vendorId, keys.productId),
             keys.vendorId == 0x04D8 && keys.productId == 0x00DE);
        // Keeps bits 7 and 6, exactly one of which must be set: 0x80 and 0x40 hold, 0x00 and 0xC0
        // do not. A power option of 0xA0 reads as host-powered with remote wake-up, because bit 5
        // is looked at separately.
        const std::uint8_t powered = keys.powerOption & 0xC0;
        Fact(
            "power option (0x61/0x30)",
            "host-powered (bit 7) or self-powered (bit 6); bits 4..0 don't care",
            Format("0x%02x: %s, remote wake-up %s, don't-care bits 4..0 = 0x%02x", keys.powerOption,
                   powered == 0x80   ? "host-powered"
                   : powered == 0x40 ? "self-powered"
                                     : "neither or both",
                   (keys.powerOption & 0x20) != 0 ? "yes" : "no", keys.powerOption & 0x1F),
            powered == 0x80 || powered == 0x40);
        // A unit is 2 mA, so 50 units are 100 mA and the limit of 250 is 500 mA.
        Fact("current (0x61/0x30)", "1 to 250 units of 2 mA",
             Format("%u units (%u mA)", keys.currentUnits, keys.currentUnits * 2u),
             keys.currentUnits >= 1 && keys.currentUnits <= Mcp2210Library::MaxCurrentUnits);
    }

    // Sends the probe on one port's chip select and times it. The reply word is shown but not
    // judged, as it depends on the chip and its keys; the fact holds when both bytes came back
    // without a busy answer.
    void CheckTransfer(int port, const std::array<std::uint8_t, 2>& probe) {
        const std::string name =
            Format("transfer on GP%d (port %d)", wiring_.Port(port).chipSelect, port);
        const p::SpiSettings wanted =
            ProgramSettings(static_cast<std::uint16_t>(AllPins & ~wiring_.ChipSelectOf(port)));
        const std::int64_t wireUs = WireTimeUs(wanted, probe.size());
        const std::int64_t boundUs = wireUs + TransferMarginUs;
        // Rounded up to whole milliseconds, so that the text never promises less than the bound in
        // use: 5550 us is shown as 6 ms.
        const std::string expected = Format("2 bytes back within %lld ms, no busy answer",
                                            static_cast<long long>((boundUs + 999) / 1000));
        p::Report response{};
        // Sent again for each port, because the active chip-select word decides which chip the
        // transfer goes to.
        std::int32_t result = Ask(p::EncodeSetSpiSettings(wanted), response);
        // The channel's count runs on across calls, so the difference gives this transfer's share.
        // Counting and timing begin after the settings command and leave it out.
        const std::uint64_t busyBefore = channel_.BusyAnswers();
        const std::int64_t start = channel_.NowUs();
        std::array<std::uint8_t, 2> rx{};
        if (result == Ok) {
            // RunTransfer works on the channel directly instead of through Ask, so the call has to
            // be started here.
            channel_.StartCall();
            // WireWaitUs gives the time to wait before asking for the result, which is why a busy
            // answer counts against the fact below.
            result = RunTransfer(channel_, probe.data(), rx.data(), probe.size(),
                                 WireWaitUs(wanted, probe.size()), boundUs);
        }
        const double tookMs = static_cast<double>(channel_.NowUs() - start) / 1000.0;
        const std::uint64_t busy = channel_.BusyAnswers() - busyBefore;
        // The first byte received is the low one: 0x34 then 0x12 gives 0x1234.
        const std::string reported =
            (result == Ok ? Format("reply word 0x%04x", rx[0] | rx[1] << 8) : Failed(result)) +
            Format(" in %.1f ms, %llu busy answers", tookMs, static_cast<unsigned long long>(busy));
        Fact(name, expected, reported, result == Ok && busy == 0);
        if (result != Ok) {
            p::Report ignored{};
            Ask(p::EncodeCancelSpiTransfer(), ignored);  // leave the engine clear
        }
    }

    void CheckPinValues() {
        p::Report response{};
        const std::int32_t result = Ask(p::EncodeGetGpioValues(), response);
        const std::uint16_t selects = wiring_.ChipSelects();
        const std::string expected = p::PinNames(selects) + " high (chip selects idle)";
        if (result != Ok) {
            Fact("pin values (0x31)", expected, Failed(result), false);
            return;
        }
        const std::uint16_t pins = p::DecodePinWord(response);
        auto level = [pins](int pin) { return (pins >> pin & 1) != 0 ? "high" : "low"; };
        const board::PortPins& one = wiring_.Port(1);
        const board::PortPins& two = wiring_.Port(2);
        // Only the chip selects are judged. The key lines are inputs whose level is not the
        // bridge's to decide, so they are just shown.
        Fact("pin values (0x31)", expected,
             Format("0x%03x: GP%d %s, GP%d %s, key lines GP%d %s, GP%d %s", pins, one.chipSelect,
                    level(one.chipSelect), two.chipSelect, level(two.chipSelect), one.keyLine,
                    level(one.keyLine), two.keyLine, level(two.keyLine)),
             (pins & selects) == selects);
    }

    // Has to stay declared before channel_: members are initialised in declaration order, and the
    // constructor reads the strings from the device before it moves the device into the channel.
    hid::DeviceStrings strings_;
    ReportChannel channel_;
    const board::BoardWiring wiring_;
    BoardCheckReport& report_;
    const BoardFactObserver& found_;
};

}  // namespace

int BoardCheckReport::ExitCode() const {
    // Tested first because a report without a bridge has no facts, and the loop would run through
    // to AllHold.
    if (!noBridge.empty()) {
        return NoBridge;
    }
    for (const BoardFact& fact : facts) {
        if (!fact.holds) {
            return SomeDiffer;
        }
    }
    return AllHold;
}

// Facts in the order they were checked, then the summary: the same text as Line for each fact
// followed by Summary.
std::string BoardCheckReport::Text() const {
    std::string text;
    for (const BoardFact& fact : facts) {
        text += Line(fact);
    }
    return text + Summary();
}

std::string BoardCheckReport::Line(const BoardFact& fact) {
    // Both marks are padded to nine characters, so the fact names line up below each other.
    return (fact.holds ? "ok       " : "DIFFERS  ") + fact.name + ": expected " + fact.expected +
           "; the bridge reports " + fact.reported + "\n";
}

std::string BoardCheckReport::Summary() const {
    if (!noBridge.empty()) {
        return "board check: no bridge could be opened: " + noBridge + "\n";
    }
    // Doubles as the verdict: it stays empty exactly when every fact holds, given that the names
    // are not empty.
    std::string differing;
    for (const BoardFact& fact : facts) {
        if (!fact.holds) {
            differing += (differing.empty() ? "" : ", ") + fact.name;
        }
    }
    if (differing.empty()) {
        return Format("board check ok: all %zu facts hold\n", facts.size());
    }
    return "board check: " + differing +
           " DIFFERS; please report this whole output (see README, \"Using a real board on "
           "Linux\")\n";
}

BoardCheckReport CheckBoard(hid::HidBus& bus, std::uint16_t vendorId, std::uint16_t productId,
                            const board::BoardWiring& wiring,
                            const std::array<std::uint8_t, 2>& probe,
                            const BoardFactObserver& found) {
    BoardCheckReport report;
    std::string whyNot;
    // Index 0 is the first device with these ids; when several are attached, the others are not
    // checked.
    std::unique_ptr<hid::HidDevice> device = bus.Open(vendorId, productId, 0, &whyNot);
    if (!device) {
        // A bus may fail without giving a reason. The fallback keeps noBridge from being empty,
        // which ExitCode and Summary would take for a bridge that was opened.
        report.noBridge =
            whyNot.empty() ? Format("no bridge %04x:%04x", vendorId, productId) : whyNot;
        return report;
    }
    // The Checker is a temporary that lasts for this statement only, so the references it holds to
    // `report` and `found` stay valid throughout the run.
    Checker(std::move(device), wiring, report, found).Run(probe);
    return report;
}

}  // namespace mcp2210
