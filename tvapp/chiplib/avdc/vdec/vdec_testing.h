// Test board of the decoding engine: the host board with the core services
// started, the chip's shared frame block attached by name as the decoder
// component attaches it, an engine context for the VDEC state in it, and
// the chip model's log of the decoder block's accesses.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/vdec_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/avdc/avdc_engine_testing.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace vdectest {

using namespace vdec;
using chip::vdec::VdecAccess;

using avdctest::kFrameName;

class VdecBoard : public avdctest::EngineBoard {
 protected:
  void SetUp() override { start_board(coretest::BoardOptions()); }
  void start_board(const coretest::BoardOptions& o) {
    ASSERT_NO_FATAL_FAILURE(attach(o, kHfwEngineModuleVdec, HwlFramexVdecState));
    steps::clear();
    VdecResetProcessVars();
  }
  void TearDown() override {
    chip::vdec::log(false);
    EngineBoard::TearDown();
  }

  HfwVdecState& state() { return *static_cast<HfwVdecState*>(context_.state); }
  void init() { ASSERT_EQ(cmd(HFW_VDEC_CMD_INIT), HFW_VDEC_OK); }
  // INIT, then running on composite input 5 and standard 2.
  void run_composite() {
    init();
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorComposite, 5), HFW_VDEC_OK);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_VDEC_OK);
  }

  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static void poke(uint32_t offset, uint32_t value) { chip::reg_poke(offset, value); }
  static void status(uint32_t offset, uint32_t value) { chip::vdec::set_status(offset, value); }

  // The access log from now on.
  static void log_on() { chip::vdec::log(true); }
  static std::vector<VdecAccess> log() {
    std::vector<VdecAccess> out(chip::vdec::kVdecLogEntries);
    out.resize(chip::vdec::log_read(out.data(), chip::vdec::kVdecLogEntries));
    return out;
  }
  static std::vector<VdecAccess> writes() {
    std::vector<VdecAccess> out;
    for (const VdecAccess& a : log()) {
      if (a.kind == 'W') out.push_back(a);
    }
    return out;
  }
  // The values written to one register, in order.
  static std::vector<uint32_t> writes_to(uint32_t offset) {
    std::vector<uint32_t> out;
    for (const VdecAccess& a : log()) {
      if (a.kind == 'W' && a.offset == offset) out.push_back(a.value);
    }
    return out;
  }
  static bool wrote_any(std::initializer_list<uint32_t> offsets) {
    for (const VdecAccess& a : log()) {
      if (a.kind != 'W') continue;
      for (uint32_t o : offsets) {
        if (a.offset == o) return true;
      }
    }
    return false;
  }
  static bool wrote_adc_register() {
    for (const VdecAccess& a : log()) {
      if (a.kind == 'W' && a.offset >= 0xB68 && a.offset <= 0xBCC) return true;
    }
    return false;
  }
};

// Runs `f` with the standard output captured and answers what it printed.
template <typename F>
std::string stdout_of(F&& f) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

inline uint32_t field(uint32_t value, uint32_t lo, uint32_t hi) { return HfwVdec_GetField(value, VdecBits(lo, hi)); }

}  // namespace vdectest
