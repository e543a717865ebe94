// The enhancement libraries' tests: a host machine with hwaccess loaded,
// the CPU held, the firmware event log started, and the libraries' state as
// the module loads it (their initialised flags are never cleared by the
// libraries themselves, so each test starts from the reset here). The
// libraries' registers 0x6200-0x67D4 are plain storage in the chip model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/hfw/enh/hfw_ase.h"
#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hbe.h"
#include "hwaccess/hfw/enh/hfw_hee.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"

namespace hfwtest {

inline constexpr uint32_t kEnhFirst = 0x6200;
inline constexpr uint32_t kEnhLast = 0x67D4;

// Every static of the enhancement libraries as at module load.
inline void enhancement_reset() {
  g_EE_Init = 0;
  std::memset(g_EE_BLENDS, 0, sizeof g_EE_BLENDS);
  g_DR_INIT = 0;
  std::memset(g_DR_GAINS, 0, sizeof g_DR_GAINS);
  g_DR_PRINTING = 0;
  std::memset(g_HBE_INIT, 0, sizeof g_HBE_INIT);
  std::memset(g_HBE_ENABLES, 0, sizeof g_HBE_ENABLES);
  std::memset(g_HBE_ESP_SELECT, 0, sizeof g_HBE_ESP_SELECT);
  std::memset(g_HBE_WINDOW, 0, sizeof g_HBE_WINDOW);
  std::memset(g_HBE_GAINS, 0, sizeof g_HBE_GAINS);
  std::memset(g_HBE_SLOPES, 0, sizeof g_HBE_SLOPES);
  g_HBE_DEBUG_MAP = 0;
  std::memset(&g_HBE_HEE_SAVE, 0, sizeof g_HBE_HEE_SAVE);
  g_HBE_PRINTING = 0;
  std::memset(g_HEE_ENABLES, 0, sizeof g_HEE_ENABLES);
  std::memset(g_HEE_GAINS, 0, sizeof g_HEE_GAINS);
  std::memset(g_HEE_LOW_CLIPS, 0, sizeof g_HEE_LOW_CLIPS);
  std::memset(g_HEE_FILTERS, 0, sizeof g_HEE_FILTERS);
  g_HEE_DEBUG_MAP = 0;
  std::memset(g_HEE_SAVED_ESP, 0, sizeof g_HEE_SAVED_ESP);
  g_HEE_PRINTING = 0;
  std::memset(g_ASE_CELLS, 0, sizeof g_ASE_CELLS);
  std::memset(g_VSNR_CELLS, 0, sizeof g_VSNR_CELLS);
  g_ASE_PRINTING = 0;
}

class Enhancement : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<vyrtest::TestMachine>();
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    enhancement_reset();
    for (uint32_t off = kEnhFirst; off <= kEnhLast; off += 4) chip::reg_poke(off, 0);
    hkdtest::event_tap_start();
  }
  void TearDown() override {
    cpu_.reset();
    machine_.reset();
  }

  static tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static uint32_t bits(uint32_t offset, uint32_t shift, uint32_t width) {
    return (reg(offset) >> shift) & ((1u << width) - 1u);
  }
  static void poke(uint32_t offset, uint32_t value) { chip::reg_poke(offset, value); }

  // The register file of the libraries.
  static std::vector<uint32_t> registers() {
    std::vector<uint32_t> out;
    for (uint32_t off = kEnhFirst; off <= kEnhLast; off += 4) out.push_back(reg(off));
    return out;
  }
  // Fills it with a pattern whose every word differs.
  static void fill_registers() {
    for (uint32_t off = kEnhFirst; off <= kEnhLast; off += 4) poke(off, 0xA5C30000u ^ (off * 0x10001u));
  }
  // The register writes logged since the log was started (offset, value
  // read back).
  static std::vector<hkdtest::Event> writes() { return hkdtest::event_tap_register_writes(kEnhFirst, kEnhLast); }
  static std::vector<uint32_t> written_offsets() {
    std::vector<uint32_t> out;
    for (const auto& e : writes()) out.push_back(e.id);
    return out;
  }
  static void restart_log() { hkdtest::event_tap_start(); }

  // The blend stage and every library initialised in their order, the log
  // started afresh afterwards.
  static void init_all() {
    ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
    ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK);
    ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, HFW_DIR_HORIZONTAL, 0), HFW_OK);
    ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, HFW_DIR_VERTICAL, 0), HFW_OK);
    ASSERT_EQ(HfwHEE_Init(dev(), HFW_VE_0), HFW_OK);
    restart_log();
  }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

}  // namespace hfwtest
