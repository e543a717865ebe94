// Test support of the HDMI inputs: chip 0 opened as board control's chip
// context and the board's receiver opened on it, with the kernel's HDMI
// handler replaced by the receiver tests' scripted responder (the binary
// links tvapp/chiplib/hdmi/hdmi_testing.cpp with its stand-ins):
// every fresh report the receiver asks for finds the records a test stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hdmi_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

namespace bcmtest {

class HdmiReceiver {
 public:
  // Opens the chip and the receiver (bcm_hdmi_Open): true when both did.
  bool open() {
    if (Hwl_Open(0, &context_) != 0) return false;
    bcm_HostSetHwlContext(context_);
    hdmitest::clear();
    hdmitest::clear_replies();
    hdmitest::script_reply(HDMI_HKI_INFO_RQST, {7});  // an event report: stores nothing
    bcm_hdmi_HostForget();
    return bcm_hdmi_Open() == 0 && bcm_GetHdmiReceiver() != nullptr;
  }
  void close() {
    if (bcm_GetHdmiReceiver()) {
      bcm_hdmi_disable();
      bcm_hdmi_Close();
    }
    bcm_hdmi_HostForget();
    if (context_) {
      while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
    }
    context_ = nullptr;
    bcm_HostSetHwlContext(nullptr);
  }
  // Stores one report in the receiver's records, as its kernel side would.
  static void store(const std::vector<uint32_t>& w) {
    ASSERT_EQ(Hdmi_UpdateInfo(bcm_GetHdmiReceiver(), w.data(), static_cast<uint32_t>(w.size())), 0);
  }
  // The receiver's status: port, power (0 low, 1 high), mode (0 DVI, 1 HDMI, 2 other).
  static void status(uint32_t port, uint32_t power, uint32_t mode) { store({3, port, power, mode, 0xF}); }
  HwlProcessContext* context() const { return context_; }

 private:
  HwlProcessContext* context_ = nullptr;
};

}  // namespace bcmtest
