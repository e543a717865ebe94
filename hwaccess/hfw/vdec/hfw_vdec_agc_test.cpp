// The AGC monitor on a host machine with hwaccess loaded, on the manual
// clock: each supervision step is the real timer tick (timer 5 through the
// interrupt core), and the decoder model logs every register access of
// the decoder block, so a step that must not touch the decoder shows it.
#include "hwaccess/hfw/vdec/hfw_vdec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/vdec_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"

namespace {

constexpr uint64_t kMs = 1000000;

class Agc : public ::testing::Test {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_EQ(machine_->load_result(), 0);
    cpu_ = std::make_unique<HkCpu>();
    hccp_reset_flags();
    ASSERT_EQ(hccp_activate(dev(), 0, HCCP_REASON_TRACE_CHECK), 0u);
    // A settled start: monitor off, mode 0, the mode-2 hold cleared by a
    // tick whose status has bit 1 clear.
    HfwVdec_MonitorEn(dev(), 1);
    HfwVdec_SetAgc(dev(), 2, 0);
    status(0xA294, kNeutral);
    status(HFW_VDEC_AGC_STATUS, 0);
    tick();
    HfwVdec_MonitorEn(dev(), 0);
    HfwVdec_SetAgc(dev(), 0, 0);
    good_signal();
    level(1000, 0, 1024);
  }
  void TearDown() override {
    chip::vdec::log(false);
    cpu_.reset();
    machine_.reset();
  }

  static constexpr uint32_t kNeutral = HFW_VDEC_MODE_STATUS_NEUTRAL;
  tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static void status(uint32_t offset, uint32_t value) { chip::vdec::set_status(offset, value); }

  // One timer tick (8 ms) through the interrupt core.
  void tick() {
    const uint32_t runs = g_hkd_device_state.tasks[0].run_count;
    pc::advance(8 * kMs);
    ASSERT_EQ(g_hkd_device_state.tasks[0].run_count, runs + 1) << "one scheduler tick";
  }
  // Readouts 8 and 9 and the reference: g = (a - b) * 1024 / reference.
  static void level(uint32_t a, uint32_t b, uint32_t reference) {
    chip::vdec::set_readout(8, a);
    chip::vdec::set_readout(9, b);
    status(HFW_VDEC_AGC_REFERENCE, reference);
  }
  static void good_signal() {
    status(0xA108, 0x8);
    status(0xA0F0, 0x800);
    status(0xA0B4, 0);
    status(0xAB20, 0);
    status(0xA858, 0);
  }
  // The decoder-block accesses of one tick.
  std::vector<chip::vdec::VdecAccess> accesses_of_tick() {
    chip::vdec::log(true);
    tick();
    std::vector<chip::vdec::VdecAccess> log(chip::vdec::kVdecLogEntries);
    log.resize(chip::vdec::log_read(log.data(), chip::vdec::kVdecLogEntries));
    chip::vdec::log(false);
    return log;
  }
  static std::vector<uint32_t> writes_to(const std::vector<chip::vdec::VdecAccess>& log, uint32_t offset) {
    std::vector<uint32_t> out;
    for (const auto& a : log) {
      if (a.kind == 'W' && a.offset == offset) out.push_back(a.value);
    }
    return out;
  }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

TEST_F(Agc, SetAgcWritesTheSettledSetsInColumnOrder) {
  const struct {
    uint32_t mode, gain;
    uint32_t values[5];
  } cases[] = {
      {0, 0, {0x10000000, 7, 0xF0003000, 0, 0x82430000}},
      {3, 0, {0x30000000, 7, 0xF0003000, 0, 0x82430000}},
      {4, 0x123, {0x30000000, 7, 0xF0003000, 0, 0x1230000}},
  };
  const uint32_t regs[5] = {0xA880, 0xA408, 0xA8A0, 0xA3B8, 0xA3C0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    chip::vdec::log(true);
    EXPECT_EQ(HfwVdec_SetAgc(dev(), c.mode, c.gain), 1u);
    std::vector<chip::vdec::VdecAccess> log(64);
    log.resize(chip::vdec::log_read(log.data(), 64));
    std::vector<uint32_t> order;
    for (const auto& a : log) {
      if (a.kind == 'W') order.push_back(a.offset);
    }
    EXPECT_EQ(order, std::vector<uint32_t>(regs, regs + 5));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reg(regs[i]), c.values[i]) << std::hex << regs[i];
  }
  // The automatic modes write nothing until a tick.
  for (uint32_t mode : {1u, 2u, 5u}) {
    chip::vdec::log(true);
    EXPECT_EQ(HfwVdec_SetAgc(dev(), mode, 9), 1u);
    EXPECT_EQ(chip::vdec::log_total(), 0u) << mode;
  }
  EXPECT_EQ(HfwVdec_MonitorEn(dev(), 1), 1u);
}

TEST_F(Agc, ATickTouchesNoRegisterWhenOffOrSettled) {
  HfwVdec_MonitorEn(dev(), 0);
  HfwVdec_SetAgc(dev(), 1, 0);
  EXPECT_TRUE(accesses_of_tick().empty()) << "monitor off";
  HfwVdec_MonitorEn(dev(), 1);
  for (uint32_t mode : {0u, 3u, 4u}) {
    HfwVdec_SetAgc(dev(), mode, 5);
    EXPECT_TRUE(accesses_of_tick().empty()) << "mode " << mode;
  }
  HfwVdec_SetAgc(dev(), 1, 0);
  EXPECT_FALSE(accesses_of_tick().empty()) << "an automatic mode is supervised";
}

TEST_F(Agc, TheLevelMeasurementRestoresTheReadoutIndex) {
  HfwVdec_MonitorEn(dev(), 1);
  HfwVdec_SetAgc(dev(), 1, 0);
  status(0xA294, kNeutral);
  chip::reg_poke(HFW_VDEC_READOUT_INDEX, 5);
  const auto log = accesses_of_tick();
  EXPECT_EQ(writes_to(log, HFW_VDEC_READOUT_INDEX), (std::vector<uint32_t>{8, 9, 5}));
  size_t readout_reads = 0;
  for (const auto& a : log) readout_reads += a.kind == 'R' && a.offset == HFW_VDEC_READOUT;
  EXPECT_EQ(readout_reads, 4u) << "each readout read twice";
  EXPECT_EQ(reg(0xA294), kNeutral) << "bit 31 already set";
}

TEST_F(Agc, TheBoostFollowsTheRelativeLevel) {
  HfwVdec_MonitorEn(dev(), 1);
  status(0xA294, kNeutral);
  const struct {
    uint32_t mode, a, b, reference, S;
    bool good;
    uint32_t boost;
  } cases[] = {
      {1, 1000, 338, 1024, 0x21, true, 0x1CA0},                                    // g = 662
      {1, 1000, 337, 1024, 0x21, true, 0},                                         // g = 663
      {1, 500, 500, 0, 0x21, true, 0},                                             // no reference: g = 768
      {1, 1000, 338, 1024, 0x21, false, 0},                                        // mode 1 needs a good signal
      {1, 1000, 338, 1024, 0x22, true, 0},                                         // S bits 0-1 must be 1
      {2, 1000, 338, 1024, 0x21, false, 0x1CA0},                                   // mode 2 does not look at the signal
      {2, 1000, 337, 1024, 0x21, false, 0},      {2, 500, 500, 0, 0x21, true, 0},  // without a reference g = 768, not 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " a " << c.a << " b " << c.b << " ref " << c.reference);
    HfwVdec_SetAgc(dev(), c.mode, 0);
    level(c.a, c.b, c.reference);
    status(HFW_VDEC_AGC_STATUS, c.S);
    status(0xA108, c.good ? 0x8 : 0);
    chip::reg_poke(HFW_VDEC_AGC_BOOST, 0xDEAD);
    const auto log = accesses_of_tick();
    EXPECT_EQ(writes_to(log, HFW_VDEC_AGC_BOOST), std::vector<uint32_t>{c.boost});
  }
}

TEST_F(Agc, ModeOneLoopSettingsFollowTheStatus) {
  HfwVdec_MonitorEn(dev(), 1);
  HfwVdec_SetAgc(dev(), 1, 0);
  status(0xA294, kNeutral);
  const struct {
    uint32_t S, T;
    bool good;
    uint32_t loop, filter;
  } cases[] = {
      {0x22, 0x10000, true, 0x1100, 0xF0001000},
      {0x22, 0, true, 0x1040, 0xF0002000},
      {0x22, 0x10000, false, 7, 0xF0003000},
      {0x02, 0x10000, true, 7, 0xF0003000},
  };
  for (const auto& c : cases) {
    status(HFW_VDEC_AGC_STATUS, c.S);
    status(0xAB20, c.T);
    status(0xA0B4, c.good ? 0 : 0x80000000u);
    tick();
    EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), c.loop) << std::hex << c.S << " " << c.T << " " << c.good;
    EXPECT_EQ(reg(HFW_VDEC_AGC_FILTER), c.filter);
    EXPECT_EQ(reg(HFW_VDEC_AGC_CONTROL), 0x10000000u);
    EXPECT_EQ(reg(HFW_VDEC_AGC_GAIN), 0x82430000u);
  }
}

TEST_F(Agc, ModeTwoHoldIsSetAtTheSeventhTickOfStatus22) {
  HfwVdec_MonitorEn(dev(), 1);
  HfwVdec_SetAgc(dev(), 2, 0);
  status(0xA294, kNeutral);
  // Six ticks of 0x22, then status 2: not held yet.
  for (int i = 0; i < 6; ++i) {
    status(HFW_VDEC_AGC_STATUS, 0x22);
    tick();
    EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 0x1200u);
    EXPECT_EQ(reg(HFW_VDEC_AGC_FILTER), 0xF0002000u);
  }
  status(HFW_VDEC_AGC_STATUS, 0x02);
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 7u) << "six ticks of 0x22 do not set the hold";
  // The seventh 0x22 tick (status 2 between them keeps the count) sets it.
  status(HFW_VDEC_AGC_STATUS, 0x22);
  tick();
  status(HFW_VDEC_AGC_STATUS, 0x02);
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 0x1000u) << "held";
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 0x1000u) << "the hold stays";
  // S bit 1 clear ends the hold and the count.
  status(HFW_VDEC_AGC_STATUS, 0x01);
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 7u);
  EXPECT_EQ(reg(HFW_VDEC_AGC_FILTER), 0xF0002000u);
  status(HFW_VDEC_AGC_STATUS, 0x02);
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 7u);
  // Any other status with bit 1 set writes nothing after the boost.
  status(HFW_VDEC_AGC_STATUS, 0x23);
  chip::reg_poke(HFW_VDEC_AGC_LOOP, 0x55);
  tick();
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 0x55u);
}

TEST_F(Agc, TheModeStatusRegisterCanSelectAnotherMode) {
  HfwVdec_MonitorEn(dev(), 1);
  HfwVdec_SetAgc(dev(), 1, 0x77);
  // Bits 16-18 = 4: the stored mode 1 runs the steps of mode 4 with its gain.
  status(0xA294, 0x00040000);
  tick();
  EXPECT_EQ(reg(0xA294), 0x80040000u) << "bit 31 set";
  EXPECT_EQ(reg(HFW_VDEC_AGC_CONTROL), 0x30000000u);
  EXPECT_EQ(reg(HFW_VDEC_AGC_GAIN), 0x770000u);
  EXPECT_EQ(reg(HFW_VDEC_AGC_LOOP), 7u);
  // Modes 5 to 7: nothing after the boost-free measurement.
  status(0xA294, 0x00060000);
  chip::reg_poke(HFW_VDEC_AGC_CONTROL, 0x1234);
  const auto log = accesses_of_tick();
  EXPECT_TRUE(writes_to(log, HFW_VDEC_AGC_CONTROL).empty());
  EXPECT_TRUE(writes_to(log, HFW_VDEC_AGC_BOOST).empty());
  EXPECT_EQ(writes_to(log, HFW_VDEC_READOUT_INDEX).size(), 3u) << "the level is still measured";
}

}  // namespace
