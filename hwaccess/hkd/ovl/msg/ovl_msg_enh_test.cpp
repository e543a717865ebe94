// The overlay parser's enhancement proxies and their noise-adaptive
// updates: HEE's enable and gain, the HBE and DR commands and proxies
// through the chip library's entries, the ASE and VSNR commands with the
// cells a message cannot name, the tap adjustment, and per field the filter
// choice from the noise and the blocks' polling values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hfw/enh/hfw_ase.h"
#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hbe.h"
#include "hwaccess/hfw/enh/hfw_hee.h"
#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/msg/ovl_enh.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"

namespace {
uint32_t g_hbe_set_enables_calls = 0;
}  // namespace

VYR_STANDIN(int, HfwHBE_SetEnables,
            (tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, const uint32_t enables[2])) {
  // The call is counted and then passed on to the real routine, so behaviour stays the same.
  // Requests count as well, which is why the tap test zeroes the counter just before it measures.
  ++g_hbe_set_enables_calls;
  return VYR_REAL(HfwHBE_SetEnables)(dev, engine, direction, enables);
}

namespace ovlk {
namespace {

// The opcodes are repeated as numbers because the parser keeps its own constants in an unnamed
// namespace.
constexpr uint32_t kAse = 76, kVsnr = 77, kHbeProxy = 60, kDrStd = 61, kHeeSetGain = 52, kHeeGetGain = 53,
                   kHeeEnable = 50;

class OvlEnh : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // before info() is used.
    if (HasFatalFailure()) return;
    chip_ = disptest::kernel([&] {
      const uint32_t was = info()->chip_id;
      // With this id the dispatcher passes the command on; with an id it does not accept, the
      // command would become 0.
      info()->chip_id = 0x4884;
      return was;
    });
  }
  void TearDown() override {
    // The id goes back before the base class tears the board down, including after the test that
    // changes it a second time.
    disptest::kernel([&] {
      info()->chip_id = chip_;
      return 0;
    });
    OvlBoard::TearDown();
  }
  // The payload of the one reply since the last forget.
  std::vector<uint32_t> reply() {
    const std::vector<Notice> n = notices();
    // A non-fatal check lets the test continue, and the empty vector below avoids indexing a
    // missing notice.
    EXPECT_EQ(n.size(), 1u);
    return n.empty() ? std::vector<uint32_t>{} : n[0].payload;
  }
  uint32_t ase(uint32_t unit, uint32_t cmd, uint32_t block, uint32_t direction, uint32_t value = 0) {
    forget();
    // The parser result must be 0 even for a refused command, since ASE reports its status in the
    // reply. That status is what the helper returns.
    EXPECT_EQ(parse(unit, kAse, {cmd, block, direction, value}), 0u);
    const std::vector<uint32_t> r = reply();
    // The all-ones value marks a missing reply and differs from the statuses the tests compare
    // with.
    return r.empty() ? 0xFFFFFFFFu : r[0];
  }
  uint32_t vsnr(uint32_t unit, uint32_t cmd, uint32_t block, uint32_t direction, uint32_t value = 0) {
    forget();
    EXPECT_EQ(parse(unit, kVsnr, {cmd, block, direction, value}), 0u);
    const std::vector<uint32_t> r = reply();
    return r.empty() ? 0xFFFFFFFFu : r[0];
  }
  // An ASE table of one entry (key 0) with three thresholds, at a block of video memory.
  uint32_t ase_table(uint16_t t0, uint16_t t1, uint16_t t2) {
    uint8_t* at = nullptr;
    const uint32_t offset = video_block(HFW_ASE_LUT_BYTES, &at);
    // Byte 0 is the entry count, and the three thresholds stand at bytes 4, 6 and 8. The returned
    // offset is what the message carries as its value.
    at[0] = 1;
    std::memcpy(at + 4, &t0, 2);
    std::memcpy(at + 6, &t1, 2);
    std::memcpy(at + 8, &t2, 2);
    return offset;
  }
  // The filter map {threshold, index} entries at a block of video memory.
  uint32_t filter_map(std::vector<std::pair<uint8_t, uint16_t>> entries) {
    uint8_t* at = nullptr;
    const uint32_t offset = video_block(OVL_ASE_FILTER_MAP_BYTES, &at);
    at[0] = static_cast<uint8_t>(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
      // Entries are four bytes apart after a two-byte head: entry 1 has its threshold at byte 6
      // and its index at byte 8.
      at[2 + 4 * e] = entries[e].first;
      std::memcpy(at + 4 + 4 * e, &entries[e].second, 2);
    }
    return offset;
  }
  // `count` full-size horizontal luma sets (17 phases of 10 taps), set k with
  // id 100 + k and every coefficient k + 1, loaded for block 0, direction 0.
  void load_filter_sets(uint32_t count) {
    uint8_t* at = nullptr;
    const uint32_t offset = video_block(OVL_ASE_FILTER_SET_BYTES, &at);
    at[0] = static_cast<uint8_t>(count);
    for (uint32_t k = 0; k < count; ++k) {
      // The id tells a test which set was chosen: set 2 has id 102 and every coefficient 3. Words
      // past the 320 coefficients stay 0.
      uint32_t set[OVL_ASE_FILTER_SET_RECORD_BYTES / 4] = {0x0A20, 100 + k};
      for (uint32_t i = 2; i < 2 + 320; ++i) set[i] = k + 1;
      // The records follow a four-byte head whose first byte is the number of sets.
      std::memcpy(at + 4 + k * OVL_ASE_FILTER_SET_RECORD_BYTES, set, sizeof set);
    }
    forget();
    ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_FILTER_SETS, {offset, 0, 0}), 0u);
    EXPECT_EQ(reply(), std::vector<uint32_t>{1});
  }
  // Block 0, direction 0 in noise-measurement mode with the automatic filter choice.
  void ase_automatic(std::vector<std::pair<uint8_t, uint16_t>> map) {
    // The start has to come first because it clears the recorded modes; sent after command 2 it
    // would undo the mode just set.
    ASSERT_EQ(ase(0, 1, 0, 0), 0u);
    ASSERT_EQ(ase(0, 2, 0, 0, 1), 0u);
    ASSERT_EQ(ase(0, 4, 0, 0, ase_table(40, 80, 120)), 0u);
    ASSERT_EQ(ase(0, 9, 0, 0, 1), 0u);
    ASSERT_EQ(ase(0, 11, 0, 0, filter_map(map)), 0u);
  }
  // The chip's noise measurement reporting `noise`, or none.
  void measured(int32_t noise, bool chip = true) {
    disptest::kernel([&] {
      // With chip false this flag and the one of unit 1 below are both 0, so neither source offers
      // a measurement.
      g_nm_sd.Tuning[0] = chip ? 1 : 0;
      g_ovlhki.unit[1].Deint.NmTuningHD.Tuning[0] = 0;
      // The noise sits above the low 15 bits, so 15 is stored as 491520.
      g_nm_sd.Tuning[45] = noise << 15;
      // Both updates run, as one field would bring them, so a single call serves the ASE and the
      // VSNR tests.
      ovl_fw_ase_hkd_post_hkd_data(info());
      ovl_fw_vsnr_hkd_post_hkd_data(info());
      return 0;
    });
  }
  // The id unit 0's horizontal luma 17 x 10 slot holds at entry 15 (the highest free one), 0 for none.
  uint32_t unit0_filter() {
    // Entries are taken from the top down: the first choice lands in entry 15 and a second one in
    // entry 14.
    return disptest::kernel([] { return g_ovl_scaler_filters[0][FindFilterSetSlot(0x0A20)].entry[15].id; });
  }
  // The id found at set-up, needed again in TearDown.
  uint32_t chip_ = 0;
  // A member so that a kernel lambda capturing this can fill it and the test can check it
  // afterwards.
  uint32_t enables4_[4] = {};
};

TEST_F(OvlEnh, HeeGainWaitsForTheFirstEnable) {
  EXPECT_EQ(parse(0, kHeeSetGain, {0, 9}), OVL_ENH_UNKNOWN) << "before the first enable";
  // The notice list is emptied so that the check below sees the refused read alone.
  forget();
  EXPECT_EQ(parse(0, kHeeGetGain, {0}), OVL_ENH_UNKNOWN);
  EXPECT_TRUE(notices().empty()) << "no reply";
  // DR command 0 runs HfwEE_Init, which has to come before the HEE enable.
  ASSERT_EQ(parse(0, kDrStd, {0, 0, 0}), 0u) << "the shared blend stage a plane enable needs";
  ASSERT_EQ(parse_value(0, kHeeEnable, 1), 0u);
  EXPECT_EQ(disptest::kernel([] { return HeeInitDone; }), 1u);
  uint32_t enables[2] = {};
  disptest::kernel([&] { return HfwHEE_GetEnables(info(), HFW_VE_0, enables); });
  EXPECT_EQ(enables[0], 0u);
  EXPECT_EQ(enables[1], 1u) << "the immediate plane";
  ASSERT_EQ(parse(0, kHeeSetGain, {0, 9}), 0u);
  forget();
  ASSERT_EQ(parse(0, kHeeGetGain, {0}), 0u);
  EXPECT_EQ(reply(), (std::vector<uint32_t>{0, 9}));
  // The count is 2 because the opcode is traced before it is handled, so the refused request also
  // leaves a line.
  EXPECT_EQ(trace_count("OVL_HKI_HEE_SETGAIN called \n"), 2u);
}

TEST_F(OvlEnh, HbeStandardCommandOneKeepsTheVerticalEnablesUnlessItNamesTheVerticalHbe) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(HwlOvl_EEInit(h), 0);
  ASSERT_EQ(HwlOvl_HBEInit(h, 0), 0);
  ASSERT_EQ(HwlOvl_HBEInit(h, 1), 0);
  disptest::kernel([] {
    // The tap word is seeded with 0, a value the vertical command would overwrite, so an unwanted
    // write shows up.
    AppHasEnabledVee[0] = 1;
    AppHasEnabledVee[1] = 0;
    EnoughTapsForVee[0] = 0;
    return 0;
  });
  const uint32_t horizontal[2] = {1, 1};
  ASSERT_EQ(HwlOvl_HBESetEnables(h, 0, horizontal), 0);
  // Three words are packed into one hex number, one digit each: 1, 0 and 0 give 0x100.
  EXPECT_EQ(disptest::kernel([] { return AppHasEnabledVee[0] << 8 | AppHasEnabledVee[1] << 4 | EnoughTapsForVee[0]; }),
            0x100u)
      << "w0 = 0 leaves the vertical enables alone";
  uint32_t back[2] = {};
  ASSERT_EQ(HwlOvl_HBEGetEnables(h, 0, back), 0);
  EXPECT_NE(back[0], 0u) << "the horizontal enables changed";
  const uint32_t vertical[2] = {0, 1};
  ASSERT_EQ(HwlOvl_HBESetEnables(h, 1, vertical), 0);
  // The vertical command stores {0, 1} and resets the tap word to 1, hence 0x011.
  EXPECT_EQ(disptest::kernel([] { return AppHasEnabledVee[0] << 8 | AppHasEnabledVee[1] << 4 | EnoughTapsForVee[0]; }),
            0x011u);
}

TEST_F(OvlEnh, ADeRingingGainReadsBackWithTheSamePayload) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(HwlOvl_EEInit(h), 0);
  ASSERT_EQ(HwlOvl_DRInit(h, 0), 0);
  // The entry takes its two selectors in the reverse of the payload order, and dr_standard swaps
  // them again for the library.
  ASSERT_EQ(HwlOvl_DRSetGain(h, 1, 0, 3), 0) << "(w0, w1) = (0, 1)";
  uint16_t gain = 0;
  ASSERT_EQ(HwlOvl_DRGetGain(h, 1, 0, &gain), 0);
  EXPECT_EQ(gain, 3u);
  // Reading with the selectors exchanged must find another cell, which would fail if only one of
  // the two directions swapped them.
  ASSERT_EQ(HwlOvl_DRGetGain(h, 0, 1, &gain), 0);
  EXPECT_EQ(gain, 0u) << "(1, 0) is another index";
  uint32_t enables[4] = {1, 1, 0, 1};
  ASSERT_EQ(HwlOvl_DRSetEnables(h, enables), 0);
  // Words 0, 1 and 3 were enabled, so the sum of 3 shows that each was recorded.
  EXPECT_EQ(disptest::kernel([] { return AppHasEnabledDR[0] + AppHasEnabledDR[1] + AppHasEnabledDR[3]; }), 3u);
}

TEST_F(OvlEnh, HbeProxyGettersReplyTheirStatusAndValue) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(HwlOvl_EEInit(h), 0);
  ASSERT_EQ(HwlOvl_HBEInit(h, 0), 0);
  // The third word is the command: 18 writes the value 1 and 19 reads it back.
  uint32_t set[4] = {0, 1, 18, 1};
  ASSERT_EQ(HwlOvl_HBEProxy(h, set), 0);
  uint32_t get[4] = {0, 1, 19, 0};
  ASSERT_EQ(HwlOvl_HBEProxy(h, get), 0);
  EXPECT_EQ(get[3], 1u);
  forget();
  ASSERT_EQ(parse(0, kHbeProxy, {0, 1, 19}), 0u);
  EXPECT_EQ(reply(), (std::vector<uint32_t>{0, 1})) << "two words: the getter's status and its value";
  // 0 and 33 lie just outside the commands 1 to 32 that the proxy knows.
  for (uint32_t cmd : {0u, 33u}) {
    forget();
    ASSERT_EQ(parse(0, kHbeProxy, {0, 1, cmd}), 0u);
    EXPECT_EQ(reply(), std::vector<uint32_t>{OVL_ENH_UNKNOWN}) << cmd;
  }
  // Without the blocks the command counts as 0.
  disptest::kernel([&] {
    // The same getter that worked above must now be unknown, because the chip test replaces its
    // command with 0.
    info()->chip_id = 0x4865;
    return 0;
  });
  forget();
  ASSERT_EQ(parse(0, kHbeProxy, {0, 1, 19}), 0u);
  EXPECT_EQ(reply(), std::vector<uint32_t>{OVL_ENH_UNKNOWN});
}

TEST_F(OvlEnh, AseCommandElevenCopiesTheFilterMapOnUnitZeroOnly) {
  std::vector<uint8_t> lut(kOvlWfilterLutBytes);
  // The bytes run 1, 4, 7 and so on, so a copy that is shifted or cut short would not compare
  // equal.
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint8_t>(i * 3 + 1);
  HWL_HANDLE h1 = open_overlay(HWL_OVL_V1SCALE);
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(HwlOvl_WFILTERSetNMLUT(h1, 1, 0, lut.data()), 0) << "status 0";
  fence(h1, HWL_OVL_V1SCALE);
  EXPECT_EQ(disptest::kernel([] {
              // A sum of 0 over the unsigned bytes proves that every byte of the cell is still 0,
              // despite the status of success.
              uint32_t sum = 0;
              for (uint8_t b : AseFilterMap[1][0]) sum += b;
              return sum;
            }),
            0u)
      << "unit 1 copies nothing";
  HWL_HANDLE h0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h0, nullptr);
  ASSERT_EQ(HwlOvl_WFILTERSetNMLUT(h0, 1, 0, lut.data()), 0);
  fence(h0, HWL_OVL_V0SCALE);
  EXPECT_EQ(disptest::kernel([&] { return std::memcmp(AseFilterMap[1][0], lut.data(), lut.size()); }), 0);
  std::vector<uint8_t> back(kOvlWfilterLutBytes, 0);
  // The read takes the reverse path, from the stored map through video memory to the caller.
  ASSERT_EQ(HwlOvl_WFILTERGetNMLUT(h0, 1, 0, back.data()), 0);
  EXPECT_EQ(back, lut);
}

TEST_F(OvlEnh, ACellOutsideTheTablesIsRefusedAndNothingIsWritten) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  uint32_t data = 1;
  EXPECT_EQ(Ovl_WFILTERProxy(h, 2, 0, 9, &data), kOvlKernelStatusBase + 2) << "block 2";
  struct Tables {
    uint32_t ase_modes[2][2], vsnr_modes[2][2], automatic[2][2];
    uint8_t maps[2][2][OVL_ASE_FILTER_MAP_BYTES];
  };
  auto tables = [&] {
    return disptest::kernel([] {
      Tables t;
      std::memcpy(t.ase_modes, gAse_map_mode, sizeof t.ase_modes);
      std::memcpy(t.vsnr_modes, gVsnr_map_mode, sizeof t.vsnr_modes);
      std::memcpy(t.automatic, AseAutoFilter, sizeof t.automatic);
      std::memcpy(t.maps, AseFilterMap, sizeof t.maps);
      return t;
    });
  };
  const Tables before = tables();
  // Commands 11 and 12 get a usable map offset, so the refusal can come only from the cell and not
  // from the offset.
  const uint32_t map = filter_map({{1, 1}});
  // The cases have the block out of range, the direction out of range, and both.
  for (const auto& [block, direction] : {std::pair{2u, 0u}, std::pair{0u, 2u}, std::pair{7u, 9u}}) {
    for (uint32_t cmd : {2u, 9u, 10u, 11u, 12u}) {
      EXPECT_EQ(ase(0, cmd, block, direction, cmd >= 11 ? map : 1), 2u) << cmd << " " << block << " " << direction;
    }
    // VSNR command 1 is included because it clears a cell by itself, whereas the ASE start indexes
    // none.
    for (uint32_t cmd : {1u, 2u}) EXPECT_EQ(vsnr(0, cmd, block, direction, 1), 2u) << cmd;
  }
  const Tables after = tables();
  // The snapshots cover all four tables, so a write to a neighbouring cell is found too.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The replies keep their sizes: setters 5 words, getters 9; an unknown command status 4.
  forget();
  ASSERT_EQ(parse(0, kAse, {10, 2, 0, 0}), 0u);
  EXPECT_EQ(reply().size(), 9u);
  forget();
  // Command 9 is one past the last VSNR command. Its reply is the status padded with zeros to five
  // words.
  ASSERT_EQ(parse(0, kVsnr, {9, 0, 0, 0}), 0u);
  EXPECT_EQ(reply(), (std::vector<uint32_t>{OVL_ENH_UNKNOWN, 0, 0, 0, 0}));
}

TEST_F(OvlEnh, TheTapAdjustmentCallsTheLibraryOnlyWhenATapStateChanges) {
  disptest::kernel([&] {
    HfwEE_Init(info(), HFW_VE_0);
    HfwHBE_Init(info(), HFW_VE_0, HFW_DIR_VERTICAL, 0);
    // Zeroed after the initialisation so that only the adjustments count.
    g_hbe_set_enables_calls = 0;
    AppHasEnabledVee[0] = 0;
    AppHasEnabledVee[1] = 1;
    // p1 is 1 but word 0 was never requested, while word 1 is requested with p23 at 0 and taps
    // already at 1. Neither state changes.
    AdjustVeeEnable(info(), 1, 0);
    return 0;
  });
  EXPECT_EQ(disptest::kernel([] { return g_hbe_set_enables_calls; }), 0u) << "luma not enabled: nothing";
  EXPECT_EQ(disptest::kernel([] { return EnoughTapsForVee[0]; }), 1u);
  disptest::kernel([&] {
    AdjustVeeEnable(info(), 0, 1);
    return 0;
  });
  EXPECT_EQ(disptest::kernel([] { return g_hbe_set_enables_calls; }), 1u);
  EXPECT_EQ(disptest::kernel([] { return EnoughTapsForVee[1]; }), 0u) << "pre-downscaled chroma";
  // The 9s show that the values checked below came from the getter.
  uint32_t enables[2] = {9, 9};
  disptest::kernel([&] { return HfwHBE_GetEnables(info(), HFW_VE_0, HFW_DIR_VERTICAL, enables); });
  EXPECT_EQ(enables[1], 0u);
  disptest::kernel([&] {
    // The repeated call finds taps already 0 and does nothing; the second brings them back,
    // raising the count from 1 to 2.
    AdjustVeeEnable(info(), 0, 1);
    AdjustVeeEnable(info(), 0, 0);
    return 0;
  });
  EXPECT_EQ(disptest::kernel([] { return g_hbe_set_enables_calls; }), 2u) << "only the change back";
  EXPECT_EQ(disptest::kernel([] { return EnoughTapsForVee[1]; }), 1u);
  // De-ringing: only words 1 and 3, only where the application enabled them.
  disptest::kernel([&] {
    HfwDR_Init(info(), HFW_VE_0, 0);
    const uint32_t on[4] = {1, 1, 1, 0};
    HfwDR_SetEnables(info(), HFW_VE_0, on);
    AppHasEnabledDR[0] = AppHasEnabledDR[1] = AppHasEnabledDR[2] = 1;
    AppHasEnabledDR[3] = 0;
    // Both paths are pre-downscaled. Word 1 was requested and goes off, word 3 was not and keeps
    // its tap state of 1, and words 0 and 2 are never adjusted.
    AdjustDrEnable(info(), 1, 1);
    return HfwDR_GetEnables(info(), HFW_VE_0, enables4_);
  });
  EXPECT_EQ(enables4_[0], 1u);
  EXPECT_EQ(enables4_[1], 0u) << "pre-downscaled luma";
  EXPECT_EQ(enables4_[2], 1u);
  EXPECT_EQ(enables4_[3], 0u);
  EXPECT_EQ(disptest::kernel([] { return EnoughTapsForDR[1] << 4 | EnoughTapsForDR[3]; }), 0x01u);
}

TEST_F(OvlEnh, TheComponentsStartInitialisesTheBlendStageDeRingingAndHbe) {
  disptest::kernel([&] {
    ovl_enh_init(info());
    return 0;
  });
  forget();
  // No start command is sent first, so status 0 shows that ovl_enh_init already started the block.
  // The payload names the vertical HBE, command 1 and the enables {1, 0}.
  ASSERT_EQ(parse(0, 59, {1, 0, 1, 1, 0}), 0u) << "HBE standard command 1: the vertical enables";
  EXPECT_EQ(reply(), std::vector<uint32_t>{0}) << "initialised";
  forget();
  // The enables are the last four words, {1, 0, 1, 0}, so word 2 is recorded as 1.
  ASSERT_EQ(parse(0, 61, {0, 0, 2, 1, 0, 1, 0}), 0u) << "DR standard command 2: the enables";
  EXPECT_EQ(reply(), std::vector<uint32_t>{0});
  EXPECT_EQ(disptest::kernel([] { return AppHasEnabledVee[0] << 4 | AppHasEnabledDR[2]; }), 0x11u);
}

TEST_F(OvlEnh, TheFilterMapChoosesByRisingThresholds) {
  // Two entries: threshold 10 gives index 2 and threshold 20 gives index 5.
  uint8_t map[OVL_ASE_FILTER_MAP_BYTES] = {2, 0, 10, 0, 2, 0, 20, 0, 5, 0};
  struct Case {
    uint32_t noise, index;
  };
  // A threshold counts as reached when the noise equals it, so 20 gives 5 while 15 still gives 2.
  // Noise below the first threshold takes the first entry, and the 99 passed in never comes back.
  for (const Case& c : {Case{15, 2}, Case{20, 5}, Case{200, 5}, Case{3, 2}, Case{10, 2}, Case{0, 2}, Case{21, 5}}) {
    EXPECT_EQ(ovl_ase_choose_filter(map, c.noise, 99), c.index) << c.noise;
  }
  // A map that does not rise: noise above its last threshold takes the last entry, below its first the first.
  const uint8_t falling[OVL_ASE_FILTER_MAP_BYTES] = {3, 0, 10, 0, 1, 0, 30, 0, 2, 0, 5, 0, 3, 0, 0, 0};
  // The thresholds are 10, 30 and 5. Noise 7 is below the first but above the last, and the last
  // one decides.
  EXPECT_EQ(ovl_ase_choose_filter(falling, 7, 9), 3u);
  EXPECT_EQ(ovl_ase_choose_filter(falling, 4, 9), 1u) << "below the first (and the last) threshold";
  // A map without entries chooses nothing: the index chosen before stays.
  const uint8_t empty[OVL_ASE_FILTER_MAP_BYTES] = {};
  EXPECT_EQ(ovl_ase_choose_filter(empty, 7, 4), 4u);
}

TEST_F(OvlEnh, TheNoiseChoosesUnitZerosFilterFromTheLoadedSets) {
  load_filter_sets(6);
  ase_automatic({{10, 2}, {20, 5}});
  // Set to 1 beforehand so that the check for 0 below proves the update cleared it.
  disptest::kernel([] { return g_ovlhki.unit[0].ComputedFilter[0] = 1; });
  measured(15);
  EXPECT_EQ(unit0_filter(), 102u) << "noise 15 chooses set 2";
  // The last tap of the last phase is checked, which shows the set was stored to its end; set 2
  // holds 3 everywhere.
  EXPECT_EQ(disptest::kernel([] { return g_ovl_scaler_filters[0][FindFilterSetSlot(0x0A20)].entry[15].coef[16][9]; }),
            3);
  EXPECT_EQ(disptest::kernel([] { return static_cast<uint32_t>(g_ovlhki.unit[0].ComputedFilter[0]); }), 0u);
  uint32_t pair[2] = {};
  disptest::kernel([&] { return std::memcpy(pair, AsePollingValues[0][0], 8) != nullptr; });
  // The first two thresholds share a word, 40 in the low half and 80 in the high half, and the
  // third has the next word.
  EXPECT_EQ(pair[0], 40u | 80u << 16) << "the thresholds the block applied";
  EXPECT_EQ(pair[1], 120u);
  measured(200);
  EXPECT_EQ(disptest::kernel([] { return g_ovl_scaler_filters[0][FindFilterSetSlot(0x0A20)].entry[14].id; }), 105u)
      << "noise 200 chooses set 5 in the next free entry";
}

TEST_F(OvlEnh, WithoutTheChipMeasurementTheNoiseIsZeroAndTheFirstEntryChooses) {
  load_filter_sets(6);
  ase_automatic({{10, 4}, {20, 5}});
  // Noise 99 would choose index 5 and so id 105. Id 104 shows that the stored value was ignored
  // and 0 used in its place.
  measured(99, false);
  EXPECT_EQ(unit0_filter(), 104u);
}

TEST_F(OvlEnh, AChosenIndexWithoutALoadedSetStoresNothing) {
  load_filter_sets(2);
  // Only sets 0 and 1 are loaded, so index 3 names none.
  ase_automatic({{10, 3}});
  measured(15);
  EXPECT_EQ(unit0_filter(), 0u);
  // Noise below the only threshold picks the same entry, so the missing set is met on this path
  // too.
  measured(5);
  EXPECT_EQ(unit0_filter(), 0u) << "index 3 of two sets";
}

TEST_F(OvlEnh, VsnrFollowsTheNoiseAndItsStartLeavesUnitTwoAlone) {
  uint8_t* at = nullptr;
  const uint32_t table = video_block(HFW_VSNR_LUT_BYTES, &at);
  at[0] = 1;
  const int16_t gain = -7;
  const uint16_t offset = 33;
  std::memcpy(at + 8, &gain, 2);
  std::memcpy(at + 10, &offset, 2);
  // The start precedes the mode because it clears the recorded one. The cell is block 1, direction
  // 0.
  ASSERT_EQ(vsnr(0, 1, 1, 0), 0u);
  ASSERT_EQ(vsnr(0, 2, 1, 0, 1), 0u);
  ASSERT_EQ(vsnr(0, 4, 1, 0, table), 0u);
  EXPECT_EQ(disptest::kernel([] { return gVsnr_map_mode[1][0]; }), 1u);
  measured(12);
  // The signed gain is widened with its sign, so -7 is expected as 0xFFFFFFF9.
  EXPECT_EQ(disptest::kernel([] { return VsnrPollingValues[1][0][0]; }), static_cast<uint32_t>(-7));
  EXPECT_EQ(disptest::kernel([] { return VsnrPollingValues[1][0][1]; }), 33u);
  // The reset of unit 2 starts no block; unit 0's clears the map modes.
  EXPECT_EQ(parse_value(2, ovlhki::OVL_HKI_RESET, 0), 0u);
  EXPECT_EQ(disptest::kernel([] { return gVsnr_map_mode[1][0]; }), 1u);
  uint32_t mode = 0;
  // The library is asked as well as the recorded mode, since a restarted block could lose its mode
  // while the copy here stayed.
  EXPECT_EQ(disptest::kernel([&] { return HfwVSNR_GetEnable(info(), HFW_VE_0, 1, 0, &mode); }), 0);
  EXPECT_EQ(mode, 1u) << "the cell kept its mode";
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_RESET, 0), 0u);
  EXPECT_EQ(disptest::kernel([] { return gVsnr_map_mode[1][0]; }), 0u);
}

}  // namespace
}  // namespace ovlk
