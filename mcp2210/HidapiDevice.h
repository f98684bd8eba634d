#pragma once

#include <string>

#include "hid/HidDevice.h"
#include "mcp2210/ReportWriter.h"

struct hid_device_;

namespace mcp2210 {

// hidapi's wide strings as plain text: ASCII kept, anything else '?'; null gives "".
std::string NarrowHidString(const wchar_t* text);

// One bridge opened through hidapi (hidraw backend). Owns the hid_device and closes it in
// the destructor. Adds the report-ID byte 0x00 in front of every output report, as hidapi
// wants for a device without report IDs, and keeps a read timeout (0) apart from an error
// (-1). A write ends within WriteTimeoutMs, also when the device takes no more reports (see
// ReportWriter); while such a write is still under way the device is left alone: writes fail
// and reads find nothing.
class HidapiDevice final : public hid::HidDevice {
  public:
    // A write that waits this long waits on a device that takes no reports (hidraw would wait
    // up to 5 s). Longer than a response's timeout, so that on a starved host the write is
    // never the first wait to run out.
    static constexpr int WriteTimeoutMs = hid::WriteBoundMs;

    // Takes ownership of `device`, opened from the hidraw node `path`.
    HidapiDevice(hid_device_* device, std::string path);
    ~HidapiDevice() override;
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    int WriteReport(const std::uint8_t* report) override;
    // hid::ReportSize, 0 on timeout, -1 on error, or the length of a short report.
    int ReadReport(std::uint8_t* report, int timeoutMs) override;
    // True while the node still belongs to the device that was opened: a bridge unplugged
    // and plugged back in may come back under the same /dev/hidrawN, but as a new HID device
    // in sysfs. One readlink, no scan of the bus.
    bool StillAttached() override;
    // The program's clock: a real board's wire runs in real time.
    std::int64_t NowUs() override;
    void WaitUs(std::int64_t us) override;
    // Manufacturer, product and serial number strings, asked of the device.
    hid::DeviceStrings Strings() override;

  private:
    hid_device_* device_;
    std::string path_;
    std::string sysfsDevice_;  // what the node's sysfs "device" link named at open
    ReportWriter writer_;      // writes device_, and closes it
};

}  // namespace mcp2210
