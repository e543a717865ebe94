// The display's settings in the NVM store: defaults of an empty store,
// the packing of each slot on a save and its load at the next first open.
#include <gtest/gtest.h>

#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/display_testing.h"

namespace {

using disptest::DisplayBoard;

// A display's slots lie at base + 16 times its number, so the plain numbers below are display 1's:
// 257 is base 241. Display 2's are written as sums with 32.
class DispNvm : public DisplayBoard {
 protected:
  // A slot as the store holds it, or ~0 when it is unset.
  static uint32_t slot(uint32_t n) {
    // A stored 0xFFFFFFFF would look the same as an unset slot, so the tests keep that value out
    // of the store.
    uint32_t v = 0;
    return VyrCore_NvmRead(n, &v) == 0 ? v : ~0u;
  }
  // Closes the display and opens it again, which loads the store.
  HWL_HANDLE reopen(HWL_HANDLE h, uint32_t display) {
    EXPECT_EQ(HwlDisp_Close(h), 0);
    // A zero type word shows that this was the last close. With another open still held, the next
    // open would not be a first one and would load nothing.
    EXPECT_EQ(state(display)->type_word, 0u);
    return open_display(display);
  }
};

TEST_F(DispNvm, AnEmptyStoreGivesTheDefaults) {
  // Both displays are open together because some defaults differ between them, such as the DAC
  // words checked after the loop.
  HWL_HANDLE h1 = open_display(1), h2 = open_display(2);
  for (uint32_t d : {1u, 2u}) {
    const DispState* st = state(d);
    for (uint32_t s = 0; s < kDispPictureSlots; ++s) {
      EXPECT_EQ(st->picture.brightness[s], 50.0f) << d << " " << s;
      EXPECT_EQ(st->picture.contrast[s], 50.0f);
      EXPECT_EQ(st->picture.saturation[s], 50.0f);
      EXPECT_EQ(st->picture.tint[s], 0.0f);
      for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(st->picture.rgb_gain[s][c], 1.0f);
        EXPECT_EQ(st->picture.rgb_offset[s][c], 0.0f);
      }
    }
    EXPECT_EQ(st->aspect_ratio, 2u);
    EXPECT_EQ(st->output_format, 0u);
    for (int g : st->geometry) EXPECT_EQ(g, 0);
    EXPECT_EQ(st->close_options, 0u);
    EXPECT_EQ(st->picture.filter_level, 20u);
    for (uint32_t f : st->picture.slots_differ) EXPECT_EQ(f, 0u);
    EXPECT_EQ(st->output_config[0], 0x05643210u) << "the M433's routing";
    EXPECT_EQ(st->output_config[2], 0u);
    EXPECT_EQ(st->output_values[0], 0xF8u);
    EXPECT_EQ(st->output_values[1], 0x5u);
    EXPECT_EQ(st->encoder_values[0], 0x213u);
    EXPECT_EQ(st->encoder_values[3], 0x183u);
  }
  EXPECT_EQ(state(1)->dac_settings, 0x88888788u);
  EXPECT_EQ(state(2)->dac_settings, 0x88889899u);
  // Slot 256 is display 1's close options (base 240). Had the defaults been written back, it would
  // hold 0.
  EXPECT_EQ(slot(256), ~0u) << "loading writes nothing";
  EXPECT_EQ(HwlDisp_Close(h1), 0);
  EXPECT_EQ(HwlDisp_Close(h2), 0);
}

TEST_F(DispNvm, SavesRoundTripThroughTheirPacking) {
  HWL_HANDLE h = open_display(1);
  DispState* st = state(1);
  // Tint is stored in 9 bits with 256 added, so -256 is the lowest value the field can hold and
  // 180 becomes 436.
  st->picture.tint[0] = -256.0f;
  st->picture.tint[4] = 180.0f;
  // Geometry values take 12 bits each with 2048 added, two to a slot: -60 becomes 1988 and 11
  // becomes 2059. The bits from 24 up hold the output format in the first slot and the aspect
  // ratio in the second.
  st->geometry[0] = -60;
  st->geometry[1] = 11;
  st->geometry[2] = 60;
  st->geometry[3] = -11;
  st->output_format = 8;
  st->aspect_ratio = 3;
  // Gains and offsets are stored in 16 bits, 4096 steps to the unit around 32768: 1.5 gives 6144 +
  // 32768 = 0x9800, and -0.25 gives -1024 + 32768 = 31744.
  st->picture.rgb_gain[0][0] = 1.5f;
  st->picture.rgb_offset[2][2] = -0.25f;
  st->picture.brightness[1] = 73.0f;
  st->picture.contrast[4] = 12.0f;
  st->dac_settings = 0x12345678;
  st->close_options = 4;
  EXPECT_EQ(HwlDisp_SaveSettings(h, 11, 8, 0), 0);
  // The packed slots (display 1: base + 16).
  EXPECT_EQ(slot(264) >> 23, 0u) << "tint -256 is stored as 0";
  EXPECT_EQ((slot(263) >> 5) & 0x1FF, 436u) << "tint 180 of slot 5";
  EXPECT_EQ((slot(257) >> 12) & 0xFFF, 1988u) << "geometry -60";
  EXPECT_EQ(slot(257) & 0xFFF, 2059u);
  EXPECT_EQ(slot(257) >> 24, 8u);
  EXPECT_EQ(slot(258), 3u << 24 | 2108u << 12 | 2037u);
  EXPECT_EQ(slot(458 + 16) >> 16, 0x9800u) << "gain 1.5 of slot 1, green";
  EXPECT_EQ(slot(448 + 16) & 0xFFFF, 31744u) << "offset -0.25 of slot 3, red";
  EXPECT_EQ((slot(260) >> 24) & 0x7F, 73u) << "brightness of slot 2";
  EXPECT_EQ(slot(260) & 0x7F, 12u) << "contrast of slot 5";
  EXPECT_EQ(slot(265), 0x12345678u);
  EXPECT_EQ(slot(256), 4u);
  EXPECT_EQ(slot(242 + 32), ~0u) << "display 2's slots are its own";

  // The next first open reads them back.
  st->close_options = 0;  // this close must not save over them
  h = reopen(h, 1);
  st = state(1);
  EXPECT_EQ(st->picture.tint[0], -256.0f);
  EXPECT_EQ(st->picture.tint[4], 180.0f);
  EXPECT_EQ(st->geometry[0], -60);
  EXPECT_EQ(st->geometry[1], 11);
  EXPECT_EQ(st->geometry[2], 60);
  EXPECT_EQ(st->geometry[3], -11);
  EXPECT_EQ(st->output_format, 8u);
  EXPECT_EQ(st->picture.rgb_gain[0][0], 1.5f);
  EXPECT_EQ(st->picture.rgb_offset[2][2], -0.25f);
  EXPECT_EQ(st->picture.brightness[1], 73.0f);
  EXPECT_EQ(st->picture.contrast[4], 12.0f);
  EXPECT_EQ(st->dac_settings, 0x12345678u);
  // The 4 comes from slot 256; the 0 set before the close was only in the state and did not reach
  // the store.
  EXPECT_EQ(st->close_options, 4u);
  EXPECT_EQ(st->aspect_ratio, 2u) << "the first open sends ratio 2 after the load";
  // The load brought the option back, so it is cleared again to keep this close from saving.
  st->close_options = 0;
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

TEST_F(DispNvm, ASavedFieldLeavesTheOtherFieldsAndTheFlagsOfItsSlot) {
  // Slot 2's tint 300 - 256 and all four slots-differ flags in slot 248 + 16.
  const uint32_t word = 0u << 23 | 300u << 14 | 0x1E;
  ASSERT_EQ(VyrCore_NvmSet(264, word), 0);
  ASSERT_EQ(VyrCore_NvmSet(259, 0x01020304), 0);
  // Both saturation slots start as 0, so the whole-word checks further down also show that no bit
  // outside the written fields changes.
  ASSERT_EQ(VyrCore_NvmSet(261, 0), 0);
  ASSERT_EQ(VyrCore_NvmSet(262, 0), 0);
  HWL_HANDLE h = open_display(1);
  EXPECT_EQ(state(1)->picture.tint[1], 44.0f);
  for (uint32_t f : state(1)->picture.slots_differ) EXPECT_EQ(f, 1u);
  state(1)->picture.tint[0] = 10.0f;
  // Control 4 with selector 1 replaces bits 23-31 alone: 10 + 256 = 266. Slot 2's 300 and the
  // flags in bits 1-4 must survive the save.
  EXPECT_EQ(HwlDisp_SaveSettings(h, 4, 1, 0), 0);
  EXPECT_EQ(slot(264), 266u << 23 | 300u << 14 | 0x1E) << "slot 1's tint only";
  state(1)->picture.brightness[4] = 99.0f;
  // Slot 1's brightness changes in the state but is not selected by the next save, so its stored 3
  // in bits 8-14 must stay.
  state(1)->picture.brightness[0] = 1.0f;
  EXPECT_EQ(HwlDisp_SaveSettings(h, 1, 5, 0), 0);
  EXPECT_EQ(slot(259), 0x01020300u | 99u) << "brightness of slot 5 changes only bits 0-6";
  // Selector 6 is slots 3 to 5; the defaults flag stores 50.
  EXPECT_EQ(HwlDisp_SaveSettings(h, 3, 6, 1), 0);
  EXPECT_EQ(slot(261), 50u << 8 | 50u) << "saturation of slots 3 and 5";
  EXPECT_EQ(slot(262), 50u << 8) << "saturation of slot 4";
  EXPECT_EQ((slot(259) >> 8) & 0x7F, 3u) << "slot 1 untouched";
  // A control that names no setting only writes the store back.
  const uint32_t before = slot(259);
  EXPECT_EQ(HwlDisp_SaveSettings(h, 9, 8, 1), 0);
  EXPECT_EQ(slot(259), before);
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

TEST_F(DispNvm, TheLastCloseSavesThePictureSettingsWhenItsOptionsSayItDoes) {
  // The options are read at the open, so the slot has to be set before it.
  ASSERT_EQ(VyrCore_NvmSet(240 + 32, 4), 0);
  HWL_HANDLE h = open_display(2);
  state(2)->picture.saturation[2] = 61.0f;
  state(2)->picture.rgb_gain[4][1] = 0.5f;
  EXPECT_EQ(HwlDisp_Close(h), 0);
  EXPECT_EQ((slot(245 + 32) >> 8) & 0x7F, 61u);
  EXPECT_EQ(slot(456 + 32) >> 16, 0x8800u) << "gain 0.5 of slot 5, blue";
}

TEST_F(DispNvm, ChipWideSlotsOfTheWaveGeneratorChipsHoldTheClockWordsAndTheLimit) {
  // Slot 502 carries no display offset, as it belongs to the chip. 9000 lies above the cap of
  // 2500.
  ASSERT_EQ(VyrCore_NvmSet(502, 9000), 0);
  HWL_HANDLE h = open_display(1);
  EXPECT_EQ(state(1)->crtc_limit, 0u) << "not on this chip";
  // The device word is swapped in the open state and the load called directly, which takes the
  // other chip's path without a second board.
  state(1)->device_word = 0x114865;
  EXPECT_EQ(Disp_LoadSettings(static_cast<DispInstance*>(h)), 0);
  EXPECT_EQ(state(1)->clock_tuning[0], 0x80000100u);
  EXPECT_EQ(state(1)->clock_tuning[1], 0x3FF1u);
  EXPECT_EQ(state(1)->crtc_limit, 2500u) << "capped";
  // Against the first test's 0x05643210, the 1 and the 2 in bits 4-11 change places.
  EXPECT_EQ(state(1)->output_config[0], 0x05643120u);
  state(1)->device_word = context_->frame->device_id;
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

}  // namespace
