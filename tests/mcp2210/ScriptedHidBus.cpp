/*
 * Joins the HID interfaces to the scripted bridges. Count and Open both work on the list of
 * bridges still attached, and an opened device passes its reads, writes and attachment checks
 * straight to its bridge. Opening and destroying a device leave "open" and "close" in the bridge's
 * events.
 */
#include "tests/mcp2210/ScriptedHidBus.h"

namespace {

class ScriptedHidDevice final : public hid::HidDevice {
  public:
    explicit ScriptedHidDevice(ScriptedBridge& bridge) : bridge_(bridge) {
        bridge_.events.push_back("open");
    }
    ~ScriptedHidDevice() override { bridge_.events.push_back("close"); }
    int WriteReport(const std::uint8_t* report) override { return bridge_.Write(report); }
    int ReadReport(std::uint8_t* report, int timeoutMs) override {
        return bridge_.Read(report, timeoutMs);
    }
    bool StillAttached() override { return bridge_.StillAttached(); }

  private:
    // The device does not own the bridge, which must outlive it: even the destructor writes to it.
    ScriptedBridge& bridge_;
};

}  // namespace

std::vector<ScriptedBridge*> ScriptedHidBus::Attached() const {
    std::vector<ScriptedBridge*> attached;
    for (ScriptedBridge* bridge : bridges_) {
        if (bridge->Attached()) {
            attached.push_back(bridge);
        }
    }
    return attached;
}

int ScriptedHidBus::Count(std::uint16_t vid, std::uint16_t pid) {
    ++scans;
    if (vid != vendorId || pid != productId) {
        return 0;
    }
    return static_cast<int>(Attached().size());
}

std::unique_ptr<hid::HidDevice> ScriptedHidBus::Open(std::uint16_t vid, std::uint16_t pid,
                                                     int index, std::string* whyNot) {
    // The index counts attached bridges only. With the first of two unplugged, index 0 opens the
    // second.
    const std::vector<ScriptedBridge*> attached = Attached();
    if (!refuseWith.empty() || vid != vendorId || pid != productId || index < 0 ||
        index >= static_cast<int>(attached.size())) {
        if (whyNot) {
            *whyNot = refuseWith.empty() ? "no such device" : refuseWith;
        }
        return nullptr;
    }
    return std::make_unique<ScriptedHidDevice>(*attached[static_cast<std::size_t>(index)]);
}
