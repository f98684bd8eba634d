#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Reason.h"

// The HID transport under the MCP2210 driver: 64-byte reports without a report-ID byte.
// Implemented over hidapi for real devices (mcp2210::HidapiBus) and in memory for the virtual
// board (virtualboard::VirtualHidBus), so the driver cannot tell the two apart.
namespace hid {

inline constexpr int ReportSize = 64;
// The longest a WriteReport may take. A report goes out in a few milliseconds; a transport
// whose device stops taking reports gives up after this long instead of waiting for it.
inline constexpr int WriteBoundMs = 500;

// What a device says of itself in its USB string descriptors; empty where it says nothing.
struct DeviceStrings {
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
};

// One attached device as a scan of the bus finds it, before it is opened.
struct DeviceEntry {
    std::string path;  // how the system names it (a device node, or the transport's own name)
    DeviceStrings strings;
};

// One opened device. Owns its OS handle; closing happens in the destructor.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    // Sends one output report of ReportSize bytes within WriteBoundMs. Returns ReportSize,
    // or -1 on error (a write given up counts as one).
    virtual int WriteReport(const std::uint8_t* report) = 0;
    // Reads one input report of ReportSize bytes. Returns ReportSize, 0 when nothing arrived
    // within timeoutMs (0 = do not wait), or -1 on error (a vanished device reads as an error).
    // A transport that got a shorter report may return its length; the driver fails on it.
    virtual int ReadReport(std::uint8_t* report, int timeoutMs) = 0;
    // Cheap check that the device is still attached, without rescanning the bus.
    virtual bool StillAttached() = 0;

    // The transport's time in microseconds, and a wait on it without asking the device: the
    // driver waits out the wire time of an SPI transfer instead of asking a bridge that can
    // only answer busy. A transport whose time does not pass by itself (a scripted one) keeps
    // these: no time passes, and the driver simply asks again.
    virtual std::int64_t NowUs() { return 0; }
    virtual void WaitUs(std::int64_t /*us*/) {}

    // The device's strings (read from the device where the transport can; none by default).
    virtual DeviceStrings Strings() { return {}; }
};

// Finds and opens devices by vendor and product id.
class HidBus {
  public:
    virtual ~HidBus() = default;
    // Number of attached devices with these ids (a full scan of the bus).
    virtual int Count(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Opens the index-th such device, or returns null and says why in `whyNot`.
    virtual std::unique_ptr<HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId,
                                            int index, std::string* whyNot) = 0;
    // The same, saying why in both languages of the window (the words of Open serve for both
    // where a bus has only those).
    virtual std::unique_ptr<HidDevice> OpenWithReason(std::uint16_t vendorId,
                                                      std::uint16_t productId, int index,
                                                      platform::Reason* whyNot) {
        std::string why;
        std::unique_ptr<HidDevice> device = Open(vendorId, productId, index, &why);
        if (whyNot != nullptr) {
            *whyNot = why;
        }
        return device;
    }

    // The attached devices with these ids, in the order Open counts them. A transport that
    // cannot tell more lists each device without a path or strings.
    virtual std::vector<DeviceEntry> List(std::uint16_t vendorId, std::uint16_t productId) {
        return std::vector<DeviceEntry>(
            static_cast<std::size_t>(std::max(Count(vendorId, productId), 0)));
    }

  protected:
    // For a bus whose OpenWithReason does the work: Open's English words come from it.
    std::unique_ptr<HidDevice> OpenInEnglish(std::uint16_t vendorId, std::uint16_t productId,
                                             int index, std::string* whyNot) {
        platform::Reason reason;
        std::unique_ptr<HidDevice> device = OpenWithReason(vendorId, productId, index, &reason);
        if (whyNot != nullptr) {
            *whyNot = reason.English();
        }
        return device;
    }
};

}  // namespace hid
