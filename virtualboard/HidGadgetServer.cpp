#include "virtualboard/HidGadgetServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace virtualboard {
namespace {

// How long an answer may wait for the host to take the one before it. The host's HID
// driver keeps an interrupt IN transfer pending while the node is open, so this only runs
// out when nobody on the host reads: the answer is then dropped, as a bridge's would be.
constexpr int AnswerTimeoutMs = 200;
constexpr int WakePollMs = -1;  // the wake eventfd ends every wait

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

HidGadgetServer::HidGadgetServer(VirtualBoard& board, std::string hidgPath, std::string udcFile,
                                 std::string udcName)
    : board_(board),
      hidgPath_(std::move(hidgPath)),
      udcFile_(std::move(udcFile)),
      udcName_(std::move(udcName)) {}

HidGadgetServer::~HidGadgetServer() {
    if (thread_.joinable()) {
        stopping_.store(true);
        Wake();
        thread_.join();
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void HidGadgetServer::Wake() {
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        std::terminate();  // the thread could never be told
    }
}

bool HidGadgetServer::Start(std::string* whyNot) {
    fd_ = ::open(hidgPath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        *whyNot = Reason("cannot open " + hidgPath_);
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        *whyNot = Reason("eventfd");
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void HidGadgetServer::Serve() {
    for (;;) {
        // While stopped, the endpoint is not even polled: nothing takes its reports.
        const short wanted = reading_.load() ? POLLIN : 0;
        pollfd fds[2] = {{fd_, wanted, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, WakePollMs) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t cleared = ::read(wakeFd_, &count, sizeof count);
            if (stopping_.load()) {
                return;
            }
            continue;
        }
        if ((fds[0].revents & POLLIN) == 0 || !reading_.load()) {
            continue;
        }
        Report request{};
        const ssize_t got = ::read(fd_, request.data(), request.size());
        if (got <= 0) {
            continue;  // nothing after all, or the gadget is being unbound
        }
        // A shorter report is padded with zeros, as the bridge's firmware sees it.
        Answer(request);
    }
}

void HidGadgetServer::StopReading() {
    reading_.store(false);
    Wake();
}

void HidGadgetServer::ResumeReading() {
    reading_.store(true);
    Wake();
}

void HidGadgetServer::Answer(const Report& request) {
    requests_.fetch_add(1);
    {
        std::lock_guard<std::mutex> hold(periodsMutex_);
        periods_.back().commands.push_back(request[0]);
    }
    if (board_.Faults().TakeFailure(request[0])) {
        return;  // lost on the way: never answered
    }
    SimulatedBridge& bridge = board_.Bridge();
    Report response{};
    std::int64_t lateUs = 0;
    if (!bridge.Answer(request, response, bridge.Generation(), &lateUs)) {
        return;  // unplugged meanwhile
    }
    if (lateUs > 0) {
        bridge.PassTime(lateUs);  // a slow bridge: the host waits for this answer
    }
    pollfd out = {fd_, POLLOUT, 0};
    if (::poll(&out, 1, AnswerTimeoutMs) > 0 && (out.revents & POLLOUT) != 0) {
        // A failed write (the host went away) loses the answer, as it would on a real link.
        [[maybe_unused]] const ssize_t written = ::write(fd_, response.data(), response.size());
    }
}

bool HidGadgetServer::WriteUdc(const std::string& value, std::string* whyNot) {
    std::ofstream udc(udcFile_);
    udc << value << '\n';
    udc.flush();
    if (!udc) {
        if (whyNot) {
            *whyNot = "cannot write '" + value + "' to " + udcFile_;
        }
        return false;
    }
    return true;
}

bool HidGadgetServer::Unplug(std::string* whyNot) {
    if (!WriteUdc("", whyNot)) {
        return false;
    }
    board_.Unplug();
    return true;
}

bool HidGadgetServer::PlugIn(std::string* whyNot) {
    board_.PlugIn();
    {
        std::lock_guard<std::mutex> hold(periodsMutex_);
        periods_.emplace_back();
    }
    return WriteUdc(udcName_, whyNot);
}

std::vector<HidGadgetServer::PlugPeriod> HidGadgetServer::Periods() const {
    std::lock_guard<std::mutex> hold(periodsMutex_);
    return periods_;
}

}  // namespace virtualboard
