#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "virtualboard/VirtualBoard.h"

namespace virtualboard {

// The virtual board's simulated bridge behind a Linux USB gadget's HID function: every
// 64-byte output report the host sends through the kernel (read from /dev/hidgN) is answered
// as the in-memory bus answers it, with the same chips and faults (a lost request is read and
// never answered), and the answer is queued as the input report. Plugging goes through the
// gadget's UDC file, which the host sees as a real USB disconnect and connect; the board's
// own plug state follows, so the chips power down while unplugged.
//
// One thread serves; Unplug, PlugIn and the inspection calls may come from any thread.
class HidGadgetServer {
  public:
    // What the host sent since the last plug-in, in order: the first byte of each request.
    struct PlugPeriod {
        std::vector<std::uint8_t> commands;
    };

    // `udcFile`: the gadget's UDC attribute; `udcName`: the controller written to it to plug.
    HidGadgetServer(VirtualBoard& board, std::string hidgPath, std::string udcFile,
                    std::string udcName);
    ~HidGadgetServer();
    HidGadgetServer(const HidGadgetServer&) = delete;
    HidGadgetServer& operator=(const HidGadgetServer&) = delete;

    // Opens the gadget's device node and starts serving; false, with the reason, if it
    // cannot be opened.
    bool Start(std::string* whyNot);

    // Unplug and plug in as the host sees it. False, with the reason, when the UDC file
    // refuses.
    bool Unplug(std::string* whyNot);
    bool PlugIn(std::string* whyNot);

    // A device that stops taking output reports, as a hung bridge would: the gadget's OUT
    // endpoint is left unread, so once its few queued requests are full the host's writes
    // wait on a NAKed endpoint. Resume reads (and answers) what queued up meanwhile.
    void StopReading();
    void ResumeReading();

    std::uint64_t Requests() const { return requests_.load(); }
    // The plug-in periods so far, the present one last.
    std::vector<PlugPeriod> Periods() const;

  private:
    void Serve();
    void Wake();
    void Answer(const Report& request);
    bool WriteUdc(const std::string& value, std::string* whyNot);

    VirtualBoard& board_;
    const std::string hidgPath_;
    const std::string udcFile_;
    const std::string udcName_;
    int fd_ = -1;
    int wakeFd_ = -1;  // an eventfd that makes the serving thread look at the flags below
    std::atomic<bool> stopping_{false};
    std::atomic<bool> reading_{true};
    std::thread thread_;
    std::atomic<std::uint64_t> requests_{0};
    mutable std::mutex periodsMutex_;
    std::vector<PlugPeriod> periods_{1};
};

}  // namespace virtualboard
