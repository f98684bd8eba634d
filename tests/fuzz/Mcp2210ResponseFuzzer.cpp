// The MCP2210 driver against a device that answers anything: every response report, its
// length, a refused write, a missing answer and how late an answer comes come from the
// fuzzer's bytes, and so does the sequence of the ten calls the channel makes. The device
// has a clock of its own: a report costs a 1 ms frame, a read waits for its answer or its
// whole timeout, a wait of the driver passes. Whatever the device says, no call may crash or
// read past a report, every result is 0 or negative, no call may take longer than its time
// bound (about a second), and a call may succeed only when every answer it took echoed its
// request with a success (or busy) status; a transfer's answers must then have handed back
// exactly the bytes sent, and a pin read's word must be the one the answer carried.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"
#include "mcp2210/Mcp2210Library.h"

namespace {

constexpr std::uint8_t TransferData = 0x42;
constexpr std::uint8_t CancelTransfer = 0x11;
constexpr std::uint8_t Busy = 0xF8;
constexpr std::uint8_t Finished = 0x10;
constexpr std::int64_t FrameUs = 1000;
// The longest a call may take: about a second, plus the frame of its last request and the
// rounding of its last read's timeout to whole milliseconds.
constexpr std::int64_t CallLimitUs = 1000000 + 2 * FrameUs;

// The fuzzer's bytes, read front to back; zeros once they run out.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w = w << 8 | Byte();
        }
        return w;
    }
    void Fill(std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Byte();
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One answer the driver waited for, as the device gave it.
struct Answer {
    std::uint8_t request = 0;
    int length = 0;
    std::uint8_t bytes[hid::ReportSize] = {};
};

class FuzzDevice final : public hid::HidDevice {
  public:
    FuzzDevice(Input& input, std::vector<Answer>& answers, std::int64_t& nowUs)
        : input_(input), answers_(answers), nowUs_(nowUs) {}

    int WriteReport(const std::uint8_t* report) override {
        request_ = report[0];
        nowUs_ += FrameUs;
        return input_.Byte() == 0xEE ? -1 : hid::ReportSize;
    }

    int ReadReport(std::uint8_t* report, int timeoutMs) override {
        Answer answer;
        answer.request = request_;
        // How late the answer comes: at once, within the timeout, or after it.
        const std::int64_t timeoutUs = static_cast<std::int64_t>(timeoutMs) * 1000;
        const std::int64_t lateUs = timeoutMs > 0 ? (input_.Byte() % 8) * 50000 : 0;
        if (lateUs > timeoutUs) {
            nowUs_ += timeoutUs;
            answers_.push_back(answer);  // nothing arrived in time
            return 0;
        }
        nowUs_ += lateUs;
        if (input_.Empty()) {
            answer.length = -1;  // the device is gone
        } else {
            const std::uint8_t kind = input_.Byte();
            switch (kind % 8) {
                case 0:
                    answer.length = 0;  // nothing arrived
                    break;
                case 1:
                    answer.length = -1;
                    break;
                case 2:  // too short
                    answer.length = input_.Byte() % hid::ReportSize;
                    input_.Fill(answer.bytes, static_cast<std::size_t>(answer.length));
                    break;
                case 3:  // its echo right, the rest anything: gets further into the decoders
                    answer.length = hid::ReportSize;
                    input_.Fill(answer.bytes, hid::ReportSize);
                    answer.bytes[0] = request_;
                    break;
                case 4:  // busy, from two bytes: a bridge busy for ever is easy to reach
                    answer.length = hid::ReportSize;
                    answer.bytes[0] = request_;
                    answer.bytes[1] = Busy;
                    break;
                default:
                    answer.length = hid::ReportSize;
                    input_.Fill(answer.bytes, hid::ReportSize);
                    break;
            }
        }
        if (answer.length > 0) {
            std::memcpy(report, answer.bytes, static_cast<std::size_t>(answer.length));
        }
        if (answer.length == 0) {
            nowUs_ += timeoutUs - lateUs;  // nothing came: the whole timeout
        }
        if (timeoutMs > 0) {
            answers_.push_back(answer);  // stale reports read away (no wait) are not answers
        }
        return answer.length;
    }

    bool StillAttached() override { return true; }
    std::int64_t NowUs() override { return nowUs_; }
    void WaitUs(std::int64_t us) override { nowUs_ += us > 0 ? us : 0; }

  private:
    Input& input_;
    std::vector<Answer>& answers_;
    std::int64_t& nowUs_;
    std::uint8_t request_ = 0;
};

class FuzzBus final : public hid::HidBus {
  public:
    FuzzBus(Input& input, std::vector<Answer>& answers, std::int64_t& nowUs)
        : input_(input), answers_(answers), nowUs_(nowUs) {}
    int Count(std::uint16_t, std::uint16_t) override { return 1; }
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t, std::uint16_t, int, std::string*) override {
        return std::make_unique<FuzzDevice>(input_, answers_, nowUs_);
    }

  private:
    Input& input_;
    std::vector<Answer>& answers_;
    std::int64_t& nowUs_;
};

[[noreturn]] void Wrong(const char* what, int call) {
    std::fprintf(stderr, "driver call %d: %s\n", call, what);
    std::abort();
}

bool Good(const Answer& a) {
    return a.length == hid::ReportSize && a.bytes[0] == a.request &&
           (a.bytes[1] == 0 || a.bytes[1] == Busy);
}

// A successful call took only answers that echoed their request with success or busy. An open
// takes one exception: its cancel may be answered by a report the bridge's last user left
// unread (a wrong echo), and is then sent once more; the second answer must be good.
void CheckSucceeded(const std::vector<Answer>& answers, int call, bool open) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        const bool staleAtOpen = open && a.request == CancelTransfer &&
                                 a.length == hid::ReportSize && a.bytes[0] != a.request &&
                                 i + 1 < answers.size() && answers[i + 1].request == CancelTransfer;
        if (!Good(a) && !staleAtOpen) {
            Wrong("succeeded on an answer it should have failed on", call);
        }
    }
}

void CheckTransfer(const std::vector<Answer>& answers, std::uint32_t count, int call) {
    std::uint32_t handedBack = 0;
    const Answer* last = nullptr;
    for (const Answer& a : answers) {
        if (a.request == TransferData && a.bytes[1] == 0) {
            handedBack += a.bytes[2];
            last = &a;
        }
    }
    if (handedBack != count || last == nullptr || last->bytes[3] != Finished) {
        Wrong("a transfer succeeded without every byte handed back and the engine finished", call);
    }
}

// One call of the bridge library, chosen by the input; returns its result.
std::int32_t Call(mcp2210::Mcp2210Library& library, BridgeLibrary::Handle& handle, Input& in,
                  int call, const std::vector<Answer>& answers, bool& open) {
    constexpr std::uint16_t Vid = 0x04D8, Pid = 0x00DE;
    const int chosen = in.Byte() % 9;
    open = chosen == 8;
    switch (chosen) {
        case 0:
            return library.CountBridges(Vid, Pid) >= 0 ? 0 : -1;
        case 1:
            return library.WriteUsbKeyParameters(handle, Vid, Pid, in.Byte(), in.Byte(),
                                                 static_cast<std::uint16_t>(in.Word()));
        case 2: {
            std::uint8_t roles[9];
            in.Fill(roles, sizeof roles);
            return library.WritePinConfiguration(handle, in.Byte(), roles, in.Word(), in.Word(),
                                                 in.Byte(), in.Byte(), in.Byte());
        }
        case 3:
            return library.WritePinDirections(handle, in.Word());
        case 4: {
            std::uint32_t v[7];
            for (std::uint32_t& x : v) {
                x = in.Word();
            }
            std::uint8_t mode = in.Byte();
            return library.WriteSpiSettings(handle, in.Byte(), &v[0], &v[1], &v[2], &v[3], &v[4],
                                            &v[5], &v[6], &mode);
        }
        case 5: {
            std::uint8_t a = 0, b = 0, c = 0;
            return library.ReadSpiStatus(handle, &a, &b, &c);
        }
        case 6: {
            std::uint8_t tx[64];
            std::uint8_t rx[64];
            std::uint32_t count = 1 + in.Byte() % 64;
            std::uint32_t rate = in.Word();
            in.Fill(tx, count);
            const std::int32_t result =
                library.Transfer(handle, tx, rx, &rate, &count, 1 + in.Byte() % 2);
            if (result == 0) {
                CheckTransfer(answers, count, call);
            }
            return result;
        }
        case 7: {
            std::uint32_t pins = 0xDEADBEEF;
            const std::int32_t result = library.ReadPinValues(handle, &pins);
            if (result == 0 &&
                (answers.empty() ||
                 pins != static_cast<std::uint32_t>(answers.back().bytes[4] +
                                                    256 * (answers.back().bytes[5] & 1)))) {
                Wrong("a pin read gave a word its answer did not carry", call);
            }
            return result;
        }
        default:
            handle = library.OpenByIndex(Vid, Pid, 0, nullptr, nullptr);
            return library.LastOpenError();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    std::vector<Answer> answers;
    std::int64_t nowUs = 0;
    FuzzBus bus(input, answers, nowUs);
    mcp2210::Mcp2210Library library(bus, board::BoardWiring{});
    BridgeLibrary::Handle handle = library.OpenByIndex(0x04D8, 0x00DE, 0, nullptr, nullptr);
    if (nowUs > CallLimitUs) {
        Wrong("the open took longer than a call may", -1);
    }
    for (int call = 0; call < 64 && !input.Empty(); ++call) {
        answers.clear();
        const std::int64_t startUs = nowUs;
        bool open = false;
        const std::int32_t result = Call(library, handle, input, call, answers, open);
        if (nowUs - startUs > CallLimitUs) {
            Wrong("a call took longer than its time bound", call);
        }
        if (result > 0) {
            Wrong("a positive result", call);
        }
        if (result == 0) {
            CheckSucceeded(answers, call, open);
        }
    }
    return 0;
}
