// Test board of the component/VGA module: the host board with the core
// services started, the chip's shared frame block attached by name as the
// decoder component attaches it, an engine context of module 1 for the
// module's state in it, and the chip model's write logs of the front end
// and of the ADC registers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/vdec_model.h"
#include "platform/chip/models/video/yprpb_model.h"
#include "tvapp/chiplib/avdc/avdc_engine_testing.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace yprpbtest {

using namespace vdec;
using namespace yprpb;

using avdctest::kFrameName;

class YprpbBoard : public avdctest::EngineBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(attach(coretest::BoardOptions(), kHfwEngineModuleYprpb, HwlFramexYprpbState));
    RestoreTables();
    lastServiceMs = 0;
  }
  void TearDown() override {
    chip::yprpb::log(false);
    chip::vdec::log(false);
    EngineBoard::TearDown();
  }

  HfwYprpbState& state() { return *static_cast<HfwYprpbState*>(context_.state); }
  void init() { ASSERT_EQ(cmd(HFW_VDEC_CMD_INIT), HFW_YPRPB_OK); }
  // INIT, the component connector on channels 0, 5, 10 and a standard.
  void component(uint32_t standard) {
    init();
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 5, 10), HFW_YPRPB_OK);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, standard, 0), HFW_YPRPB_OK);
  }
  void graphics(uint32_t timing) {
    init();
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, timing), HFW_YPRPB_OK);
  }

  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static void poke(uint32_t offset, uint32_t value) { chip::reg_poke(offset, value); }

  // The front end's and the ADC registers' writes from now on.
  static void log_on() {
    chip::yprpb::log(true);
    chip::vdec::log(true);
  }
  static std::vector<chip::yprpb::YprpbWrite> writes() {
    std::vector<chip::yprpb::YprpbWrite> out(chip::yprpb::kYprpbLogEntries);
    out.resize(chip::yprpb::log_read(out.data(), chip::yprpb::kYprpbLogEntries));
    return out;
  }
  static std::vector<uint32_t> writes_to(uint32_t offset) {
    std::vector<uint32_t> out;
    for (const chip::yprpb::YprpbWrite& w : writes()) {
      if (w.offset == offset) out.push_back(w.value);
    }
    return out;
  }
  static std::vector<chip::vdec::VdecAccess> adc_writes() {
    std::vector<chip::vdec::VdecAccess> all(chip::vdec::kVdecLogEntries);
    all.resize(chip::vdec::log_read(all.data(), chip::vdec::kVdecLogEntries));
    std::vector<chip::vdec::VdecAccess> out;
    for (const chip::vdec::VdecAccess& a : all) {
      if (a.kind == 'W' && a.offset >= 0xB68 && a.offset <= 0xBCC) out.push_back(a);
    }
    return out;
  }
};

}  // namespace yprpbtest
