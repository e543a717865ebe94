// The blend stage and the de-ringing library as the overlay engine's
// enhancement proxies call them, against the chip model's registers and
// the firmware event log.
#include "hwaccess/hfw/enh/hfw_dr.h"

#include <cstring>
#include <string>

#include "hwaccess/hfw/enh/hfw_enh_testing.h"

namespace {

using hfwtest::Enhancement;

// Runs the blend stage and the de-ringing operations against modelled registers and compares both
// the register contents and the log of writes. Most tests bring the stages up with init_dr or
// init_all, change something, then look at single fields with bits(), whole registers with reg(),
// or the order of writes with written_offsets(). Values planted with poke() do not count as logged
// writes, so a test can prepare a register and still expect an empty log. The globals of the
// library are shared state too, and several tests read them directly. The tests of order and
// refusal depend on both initialisation flags being clear at the start.
class BlendAndDering : public Enhancement {
 protected:
  // A failed ASSERT leaves this helper but not the test that called it.
  static void init_dr() {
    ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
    ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK);
    // Drops the initialisation's writes, so a test counts just its own.
    restart_log();
  }
  static void dr_enables(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Index order: P1 horizontal, P1 vertical, P23 horizontal, P23 vertical.
    const uint32_t e[4] = {a, b, c, d};
    ASSERT_EQ(HfwDR_SetEnables(dev(), HFW_VE_0, e), HFW_OK);
  }
};

// Checks the sequence as well as the final values, because later steps of the initialisation
// overwrite fields set by earlier ones. The list has 80 writes: one from HfwEE_Init and 79 from
// HfwDR_Init.
TEST_F(BlendAndDering, InitialisationWritesTheDefaultsInOrderEachReadBackAndLogged) {
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK);
  // clang-format off
  const std::vector<uint32_t> order = {
      0x6204,                                                  // the blend refresh of EE's initialisation
      0x6750, 0x6204, 0x6720, 0x6204, 0x675C, 0x6204, 0x6724, 0x6204,  // enables off, indices 0 to 3
      0x6204, 0x6204, 0x6204,                                  // debug map 1: bits 24, 25, refresh
      0x6750, 0x6754, 0x6758, 0x675C, 0x6760, 0x6764,          // horizontal kernels P1, P23
      0x6720, 0x6720, 0x6720, 0x6724, 0x6724, 0x6724,          // vertical kernels P1, P23
      0x6750, 0x6754, 0x6758, 0x6770, 0x6770,                  // gain 0, index 0
      0x6720, 0x6720, 0x6720, 0x6728, 0x6728,                  // index 1
      0x675C, 0x6760, 0x6764, 0x6778, 0x6778,                  // index 2
      0x6724, 0x6724, 0x6724, 0x672C, 0x672C,                  // index 3
      0x6750, 0x6754, 0x6758, 0x6720, 0x6720, 0x6720,          // BS values 4, 4, 3
      0x675C, 0x6760, 0x6764, 0x6724, 0x6724, 0x6724,
      0x6768, 0x6768, 0x6738, 0x6738, 0x676C, 0x676C, 0x673C, 0x673C,  // blend gain 32, offset 0
      0x6770, 0x6770, 0x6728, 0x6728, 0x6778, 0x6778, 0x672C, 0x672C,  // gain -800, offset 400
      0x6774, 0x6774, 0x6730, 0x6730, 0x677C, 0x677C, 0x6734, 0x6734,  // clamps 511, 0
  };
  // clang-format on
  EXPECT_EQ(written_offsets(), order);

  // 0x001C00E4 is BS value 4 in bits 0-2, the three-tap window 0x1C at bit 3 (0xE0) and the same
  // window at bit 16. 0x6758 has BS value 3 and one window, giving 0xE3.
  const struct {
    uint32_t offset, value;
  } defaults[] = {
      {0x6750, 0x001C00E4}, {0x6754, 0x001C00E4}, {0x6758, 0x000000E3},  // BS, 3-tap windows A and B
      {0x675C, 0x001C00E4}, {0x6760, 0x001C00E4}, {0x6764, 0x000000E3}, {0x6720, 0x004F4F33},
      {0x6724, 0x004F4F33},  // taps, BS values, enable off
      {0x6770, 0x01903CE0}, {0x6728, 0x01903CE0}, {0x6778, 0x01903CE0}, {0x672C, 0x01903CE0},
      {0x6768, 0x00000020}, {0x676C, 0x00000020}, {0x6738, 0x00000020}, {0x673C, 0x00000020},
      {0x6774, 0x01FF0000}, {0x677C, 0x01FF0000}, {0x6730, 0x000001FF}, {0x6734, 0x000001FF},
      {0x6204, 0x00000000},
  };
  for (const auto& d : defaults) EXPECT_EQ(reg(d.offset), d.value) << std::hex << d.offset;
  // Every register's last logged value is what it holds.
  const auto log = writes();
  for (const auto& d : defaults) {
    // A start value that matches no default, so a register missing from the log fails the
    // comparison.
    uint32_t last = 0xDEADBEEF;
    for (const auto& e : log) {
      // Later entries replace earlier ones, which leaves the last logged value of this register.
      if (e.id == d.offset) last = e.value;
    }
    EXPECT_EQ(last, d.value) << std::hex << d.offset;
  }
  for (uint32_t plane : {P1, P23}) {
    for (uint32_t dir : {HFW_DIR_HORIZONTAL, HFW_DIR_VERTICAL}) {
      // stored begins at 1 and gain at 0, so both must be filled in by the calls to pass.
      int16_t gain = 0, stored = 1;
      uint16_t offset = 0;
      ASSERT_EQ(HfwDR_TuningGetGainAndOffset(dev(), HFW_VE_0, plane, dir, &gain, &offset), HFW_OK);
      // The field holds 0x3CE0, which has bit 13 set, so the getter has to extend the sign to
      // arrive at -800.
      EXPECT_EQ(gain, -800);
      EXPECT_EQ(offset, 400);
      ASSERT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, plane, dir, &stored), HFW_OK);
      EXPECT_EQ(stored, 0) << "the stored gain stays 0 until the next set";
    }
  }
  // 9 cannot come from a one-bit field, so an entry left unwritten would show.
  uint32_t en[4] = {9, 9, 9, 9};
  ASSERT_EQ(HfwDR_GetEnables(dev(), HFW_VE_0, en), HFW_OK);
  EXPECT_EQ(std::vector<uint32_t>(en, en + 4), std::vector<uint32_t>(4, 0));
}

TEST_F(BlendAndDering, TheLogHoldsTheValueReadBackNotTheValueWritten) {
  // Initialisation itself writes 0x6770, so it has to finish before the register is frozen.
  init_dr();
  // A register that keeps its value whatever is written.
  ASSERT_EQ(chip::make_read_only(chip::kRegWindowPhys + 0x6770, 0x00AB0123), 0);
  ASSERT_EQ(HfwDR_TuningSetGainAndOffset(dev(), HFW_VE_0, P1, HFW_DIR_HORIZONTAL, 5, 6), HFW_OK);
  const auto log = writes();
  // One write for the gain and one for the offset; both must log the frozen value, although 5 and
  // 6 were asked for.
  ASSERT_EQ(log.size(), 2u);
  for (const auto& e : log) {
    EXPECT_EQ(e.id, 0x6770u);
    EXPECT_EQ(e.value, 0x00AB0123u);
  }
  // Lifts the frozen behaviour so that the register takes writes again.
  chip::clear_behaviour(chip::kRegWindowPhys + 0x6770);
}

TEST_F(BlendAndDering, EeInitChangesOnlyTheLowHalfOfTheBlendRegister) {
  // Gives the registers contents first, so that a bit cleared or kept by mistake can be seen.
  fill_registers();
  const std::vector<uint32_t> before = registers();
  EXPECT_EQ(privfw_GetDRInit(HFW_VE_0), 0u);
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  EXPECT_EQ(g_EE_Init, 1u);
  const std::vector<uint32_t> after = registers();
  // Walks the whole enhancement range in steps of four bytes; dividing by 4 turns an offset into
  // an index of the snapshot.
  for (uint32_t off = hfwtest::kEnhFirst; off <= hfwtest::kEnhLast; off += 4) {
    const uint32_t i = (off - hfwtest::kEnhFirst) / 4;
    if (off == HFW_EE_BLEND_REG) {
      // All ten slots are 0 after the initialisation, so the blend bits are 0 along with the rest
      // of the low half.
      EXPECT_EQ(after[i], before[i] & 0xFFFF0000u);
    } else {
      EXPECT_EQ(after[i], before[i]) << std::hex << off;
    }
  }
  EXPECT_EQ(written_offsets(), std::vector<uint32_t>{HFW_EE_BLEND_REG});
  ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK);
  // The reserved word stays 0 even after DR has been initialised.
  EXPECT_EQ(privfw_GetDRInit(HFW_VE_0), 0u);
}

TEST_F(BlendAndDering, TheBlendStaysOnWhileAnyLibraryNeedsIt) {
  init_all();
  // Sets slot 7, which feeds bit 0 of the blend register.
  dr_enables(1, 0, 0, 0);  // DR P1 horizontal
  // Entries are by plane, so this turns on P1 and leaves P23 off; it lands in slot 3 and feeds bit
  // 8.
  const uint32_t hbe_v[2] = {1, 0};
  ASSERT_EQ(HfwHBE_SetEnables(dev(), HFW_VE_0, HFW_DIR_VERTICAL, hbe_v), HFW_OK);  // HBE P1 vertical
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 1u);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 8, 1), 1u);
  EXPECT_EQ(bits(0x6750, 29, 1), 1u) << "the DR pass is on";
  // Clears slots 7 to 10. Slot 3 still holds 1, which is why one blend bit falls and the other
  // stays.
  dr_enables(0, 0, 0, 0);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 0u) << "no horizontal user left";
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 8, 1), 1u) << "HBE still needs the vertical blend";
  // A slot value of 2 has bit 0 clear: off.
  dr_enables(2, 0, 0, 0);
  // The record keeps 2 while the pass bit and the blend bit both take bit 0 of it, which is 0.
  EXPECT_EQ(g_EE_BLENDS[0].slot[6], 2u) << "slot 7 holds the value as passed";
  EXPECT_EQ(bits(0x6750, 29, 1), 0u);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 0u);
  // Each library's slots count: HEE P23 (slot 6) turns the horizontal blend on.
  ASSERT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, P23, 1), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 1u);
  // Slot numbers start at 1, so slot 6 is element 5.
  EXPECT_EQ(g_EE_BLENDS[0].slot[5], 1u);
}

TEST_F(BlendAndDering, EveryBlendRefreshClearsTheHbeAlphas) {
  init_all();
  // A pattern above bit 23 that includes debug bit 25, which a refresh through the debug map is
  // expected to clear.
  const uint32_t upper = 0x5A000000u;
  const struct {
    const char* name;
    void (*refresh)();
  } refreshers[] = {
      {"an enable change", [] { dr_enables(0, 1, 0, 0); }},
      {"EE's initialisation", [] { ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK); }},
      {"DR's initialisation", [] { ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK); }},
      {"DR debug map 1", [] { ASSERT_EQ(HfwDR_DbgSetDebugMap(dev(), HFW_VE_0, 1), HFW_OK); }},
  };
  // The alphas are set anew for each entry, because the refresh of the previous one has already
  // cleared them.
  for (const auto& r : refreshers) {
    SCOPED_TRACE(r.name);
    // Replaces bits 24 to 31 with the pattern and keeps the lower 24 bits as they are.
    poke(HFW_EE_BLEND_REG, (reg(HFW_EE_BLEND_REG) & 0x00FFFFFFu) | upper);
    ASSERT_EQ(HfwHBE_TuningSetAlpha(dev(), HFW_VE_0, HFW_DIR_HORIZONTAL, 0x55), HFW_OK);
    ASSERT_EQ(HfwHBE_TuningSetAlpha(dev(), HFW_VE_0, HFW_DIR_VERTICAL, 0x7F), HFW_OK);
    uint8_t a = 0;
    // Reading the alpha back first shows that the later 0 comes from the refresh and not from a
    // setter that did nothing.
    ASSERT_EQ(HfwHBE_TuningGetAlpha(dev(), HFW_VE_0, HFW_DIR_HORIZONTAL, &a), HFW_OK);
    EXPECT_EQ(a, 0x55);
    r.refresh();
    ASSERT_EQ(HfwHBE_TuningGetAlpha(dev(), HFW_VE_0, HFW_DIR_HORIZONTAL, &a), HFW_OK);
    EXPECT_EQ(a, 0);
    ASSERT_EQ(HfwHBE_TuningGetAlpha(dev(), HFW_VE_0, HFW_DIR_VERTICAL, &a), HFW_OK);
    EXPECT_EQ(a, 0);
    // Compares bits 27 to 31 and leaves out the view bits 24 to 26, since HfwDR_Init and debug map
    // 1 clear two of them. Of 0x5A000000 this expects 0x58000000.
    EXPECT_EQ(reg(HFW_EE_BLEND_REG) & 0xF8000000u, upper & 0xF8000000u) << "the libraries' upper bits are kept";
  }
}

TEST_F(BlendAndDering, TheGainPicksItsTableRow) {
  init_dr();
  // The gains sit on both sides of each row boundary, at 63 and 64, 127 and 128, 191 and 192. The
  // last two lie beyond the table and must use row 3. Rows 1 to 3 hold equal numbers, so every
  // gain from 64 up expects 4, 4, 3, 16, 0.
  const struct {
    int16_t gain;
    uint16_t bs[3];
    int16_t gain_field;
    uint16_t offset;
  } cases[] = {
      {0, {0, 0, 0}, 0, 0},    {63, {0, 0, 0}, 0, 0},    {64, {4, 4, 3}, 16, 0},
      {127, {4, 4, 3}, 16, 0}, {128, {4, 4, 3}, 16, 0},  {191, {4, 4, 3}, 16, 0},
      {192, {4, 4, 3}, 16, 0}, {1000, {4, 4, 3}, 16, 0}, {32767, {4, 4, 3}, 16, 0},
  };
  for (uint32_t index = 0; index < 4; ++index) {
    // Splits the index the way blend_index builds it: index 3 is plane 1, direction 1.
    const uint32_t plane = index / 2, dir = index % 2;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "index " << index << " gain " << c.gain);
      // Start from the initialisation's values so that a row of zeros shows.
      ASSERT_EQ(HfwDR_TuningSetGainAndOffset(dev(), HFW_VE_0, plane, dir, -800, 400), HFW_OK);
      // The preparing call above logs two writes, which must not count towards the five expected
      // below.
      restart_log();
      ASSERT_EQ(HfwDR_SetGain(dev(), HFW_VE_0, plane, dir, c.gain), HFW_OK);
      EXPECT_EQ(writes().size(), 5u) << "three BS values, the gain and the offset, each its own write";
      // 9 does not fit a three-bit BS field and is no expected gain or offset, so a getter that
      // stores nothing is noticed.
      uint16_t bs[3] = {9, 9, 9}, offset = 9;
      int16_t gain = 9, stored = 0;
      ASSERT_EQ(HfwDR_TuningGetBSValues(dev(), HFW_VE_0, plane, dir, bs), HFW_OK);
      ASSERT_EQ(HfwDR_TuningGetGainAndOffset(dev(), HFW_VE_0, plane, dir, &gain, &offset), HFW_OK);
      ASSERT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, plane, dir, &stored), HFW_OK);
      EXPECT_EQ(std::vector<uint16_t>(bs, bs + 3), std::vector<uint16_t>(c.bs, c.bs + 3));
      EXPECT_EQ(gain, c.gain_field);
      EXPECT_EQ(offset, c.offset);
      // The stored gain is the one passed in, 1000 or 32767, and not the 255 used to pick the row.
      EXPECT_EQ(stored, c.gain);
    }
  }
}

// The table has no row for a negative gain: reading one before the table
// would program whatever lies there.
TEST_F(BlendAndDering, ANegativeGainIsRefusedAndChangesNothing) {
  init_dr();
  // Leaves 100 stored and row 1 in the registers, so a refused call has something to disturb.
  ASSERT_EQ(HfwDR_SetGain(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, 100), HFW_OK);
  restart_log();
  const std::vector<uint32_t> before = registers();
  // -1 divided by 64 is 0 in C++, so the row number alone would not refuse it; the sign test has
  // to. -64 would give row -1, and -32768 is the lowest value of the type.
  for (int16_t gain : {-1, -64, -32768}) {
    EXPECT_EQ(HfwDR_SetGain(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, gain), HFW_OUT_OF_RANGE) << gain;
  }
  // The snapshot shows that no register changed, and the empty log that no write was even tried.
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  int16_t stored = 0;
  ASSERT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, &stored), HFW_OK);
  EXPECT_EQ(stored, 100) << "the stored gain is kept";
}

TEST_F(BlendAndDering, TuningValuesAreCutToTheirFieldsAndReadFromTheHardware) {
  init_dr();
  // Filled after the initialisation, so the bits around each field are not simply the defaults.
  fill_registers();
  const std::vector<uint32_t> before = registers();
  // Three bits are kept of each value: 9 becomes 1, while 15 and 0xFFFF become 7.
  const uint16_t bs[3] = {9, 15, 0xFFFF};
  ASSERT_EQ(HfwDR_TuningSetBSValues(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, bs), HFW_OK);
  uint16_t back[3] = {};
  ASSERT_EQ(HfwDR_TuningGetBSValues(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, back), HFW_OK);
  EXPECT_EQ(std::vector<uint16_t>(back, back + 3), (std::vector<uint16_t>{1, 7, 7}));
  EXPECT_EQ(reg(0x6720) & ~0x00777770u, before[(0x6720 - hfwtest::kEnhFirst) / 4] & ~0x00777770u)
      << "bits outside the BS fields are kept";

  // 8191 is the largest positive gain of 14 bits and comes back whole. The offset 0x3FF has ten
  // bits and loses the top one.
  ASSERT_EQ(HfwDR_TuningSetGainAndOffset(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, 8191, 0x3FF), HFW_OK);
  int16_t g = 0;
  uint16_t o = 0;
  ASSERT_EQ(HfwDR_TuningGetGainAndOffset(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, &g, &o), HFW_OK);
  EXPECT_EQ(g, 8191);
  EXPECT_EQ(o, 0x1FF);
  // 8192 is 0x2000, which sets the sign bit of the field and no other, so it comes back as the
  // lowest value.
  ASSERT_EQ(HfwDR_TuningSetGainAndOffset(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, 8192, 0), HFW_OK);
  ASSERT_EQ(HfwDR_TuningGetGainAndOffset(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, &g, &o), HFW_OK);
  EXPECT_EQ(g, -8192) << "two's complement of 14 bits";

  ASSERT_EQ(HfwDR_TuningSetBlendGainAndOffset(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, -1, 0xFFFF), HFW_OK);
  ASSERT_EQ(HfwDR_TuningGetBlendGainAndOffset(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, &g, &o), HFW_OK);
  EXPECT_EQ(g, 63) << "the blend gain reads unsigned";
  EXPECT_EQ(o, 1023);
  EXPECT_EQ(bits(0x6738, 0, 6), 63u);
  // The vertical offset starts at bit 16, where a horizontal one would start at bit 6.
  EXPECT_EQ(bits(0x6738, 16, 10), 1023u);

  ASSERT_EQ(HfwDR_TuningSetHighAndLowClamps(dev(), HFW_VE_0, P1, HFW_DIR_HORIZONTAL, 300, 12), HFW_OK);
  uint16_t hi = 0, lo = 0;
  ASSERT_EQ(HfwDR_TuningGetHighAndLowClamps(dev(), HFW_VE_0, P1, HFW_DIR_HORIZONTAL, &hi, &lo), HFW_OK);
  EXPECT_EQ(hi, 300);
  EXPECT_EQ(lo, 12);
  // Horizontal passes keep the high clamp in the upper half.
  EXPECT_EQ(bits(0x6774, 16, 9), 300u);
  EXPECT_EQ(bits(0x6774, 0, 9), 12u);
  ASSERT_EQ(HfwDR_TuningSetHighAndLowClamps(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, 301, 13), HFW_OK);
  // In the vertical register the halves are swapped, so high is now at bit 0 and low at bit 16.
  EXPECT_EQ(bits(0x6734, 0, 9), 301u);
  EXPECT_EQ(bits(0x6734, 16, 9), 13u);
  // A plane or direction outside 0 and 1 acts on P1 horizontal.
  ASSERT_EQ(HfwDR_TuningSetHighAndLowClamps(dev(), HFW_VE_0, 2, 0, 5, 6), HFW_OK);
  // Plane 2 selects index 0, so the 5 replaces the 300 written above.
  EXPECT_EQ(bits(0x6774, 16, 9), 5u);
  ASSERT_EQ(HfwDR_SetGain(dev(), HFW_VE_0, 2, 0, 64), HFW_OK);
  int16_t stored = 0;
  // Reads with valid arguments what was set with plane 2, which shows that both reach the same
  // stored gain.
  ASSERT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, P1, HFW_DIR_HORIZONTAL, &stored), HFW_OK);
  EXPECT_EQ(stored, 64);
  // Gain 64 selects row 1, whose gain column is 16.
  EXPECT_EQ(bits(0x6770, 0, 14), 16u);
}

TEST_F(BlendAndDering, VerticalKernelTapsAreOnlyEverSet) {
  init_dr();
  // Removes the taps set by the initialisation. The setter adds bits without clearing any, so its
  // effect would not show otherwise.
  poke(0x6724, 0);
  ASSERT_EQ(HfwDR_TuningSetVFilterKernelWidth(dev(), HFW_VE_0, 5, 0), HFW_OK);
  EXPECT_TRUE(writes().empty()) << "mask 0 writes nothing";
  ASSERT_EQ(HfwDR_TuningSetVFilterKernelWidth(dev(), HFW_VE_0, 5, 2), HFW_OK);  // any plane but 0 is P23
  // Mask 2 is bit 1, sub-filter 2, whose taps are bits 8 to 11.
  EXPECT_EQ(reg(0x6724), 0x00000F00u);
  ASSERT_EQ(HfwDR_TuningSetVFilterKernelWidth(dev(), HFW_VE_0, P23, 7), HFW_OK);
  // The other two groups, bits 16-19 and 0-1, join the one already there.
  EXPECT_EQ(reg(0x6724), 0x000F0F03u);
  restart_log();
  // The same bits once more: the value stays equal, yet each mask bit still costs a logged write.
  ASSERT_EQ(HfwDR_TuningSetVFilterKernelWidth(dev(), HFW_VE_0, P23, 7), HFW_OK);
  EXPECT_EQ(reg(0x6724), 0x000F0F03u) << "a second call changes no bit";
  EXPECT_EQ(written_offsets(), (std::vector<uint32_t>{0x6724, 0x6724, 0x6724})) << "one write per mask bit";
}

TEST_F(BlendAndDering, HorizontalKernelWidthsGiveTheirTapWindows) {
  init_dr();
  // Each threshold is tested from both sides, 7 and 8, 9 and 10, 11 and 12. Width 0 falls into the
  // narrowest class, and the largest unsigned value into the widest.
  const struct {
    uint32_t width, window;  // the nine bits of a window
  } cases[] = {{0, 0x01C},  {7, 0x01C},  {8, 0x03E},  {9, 0x03E},
               {10, 0x07F}, {11, 0x07F}, {12, 0x1FF}, {0xFFFFFFFF, 0x1FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Refilled for every width, because the setter must clear old window bits as well as set new
    // ones.
    fill_registers();
    // Taken before the call, to show that bits 16 to 24 of the third register survive.
    const uint32_t third = reg(0x6758);
    ASSERT_EQ(HfwDR_TuningSetHFilterKernelWidth(dev(), HFW_VE_0, P1, 7, c.width), HFW_OK);
    EXPECT_EQ(bits(0x6750, 3, 9), c.window);
    EXPECT_EQ(bits(0x6750, 16, 9), c.window);
    EXPECT_EQ(bits(0x6754, 3, 9), c.window);
    EXPECT_EQ(bits(0x6754, 16, 9), c.window);
    EXPECT_EQ(bits(0x6758, 3, 9), c.window);
    EXPECT_EQ(reg(0x6758) & ~(0x1FFu << 3), third & ~(0x1FFu << 3)) << "the third register has no window B";
  }
  restart_log();
  // Mask 5 has bits 0 and 2 set, so the middle register 0x6760 is skipped.
  ASSERT_EQ(HfwDR_TuningSetHFilterKernelWidth(dev(), HFW_VE_0, P23, 5, 8), HFW_OK);
  EXPECT_EQ(written_offsets(), (std::vector<uint32_t>{0x675C, 0x6764})) << "mask bits 0 and 2";
  restart_log();
  // Plane 2 answers HFW_OK all the same; it is the empty log that shows nothing happened.
  ASSERT_EQ(HfwDR_TuningSetHFilterKernelWidth(dev(), HFW_VE_0, 2, 7, 8), HFW_OK);
  EXPECT_TRUE(writes().empty()) << "a plane other than 0 or 1 writes nothing";
}

TEST_F(BlendAndDering, DebugMapsAndViews) {
  init_dr();
  // The valid maps 1 to 5 with one invalid map at either end; for 0 and 6 both bits are expected
  // to be cleared despite the error.
  const struct {
    uint32_t map;
    int result;
    uint32_t bit24, bit25;
  } cases[] = {{0, HFW_OUT_OF_RANGE, 0, 0}, {1, HFW_OK, 0, 0}, {2, HFW_OK, 1, 0},          {3, HFW_OK, 0, 1},
               {4, HFW_OK, 1, 0},           {5, HFW_OK, 0, 1}, {6, HFW_OUT_OF_RANGE, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    // Sets both view bits beforehand, so a 0 afterwards proves that the call cleared them.
    poke(HFW_EE_BLEND_REG, reg(HFW_EE_BLEND_REG) | 3u << 24);
    EXPECT_EQ(HFW_DERING_DEBUG_1101(dev(), HFW_VE_0, &c.map), c.result);
    EXPECT_EQ(bits(HFW_EE_BLEND_REG, 24, 1), c.bit24);
    EXPECT_EQ(bits(HFW_EE_BLEND_REG, 25, 1), c.bit25);
  }
  EXPECT_EQ(HFW_DERING_DEBUG_1101(dev(), HFW_VE_0, nullptr), HFW_NULL_POINTER);
  // Bit 0 of the value decides: 3 turns the view on, and 2 in the call below turns it off.
  ASSERT_EQ(HFW_DERING_DEBUG_1103(dev(), HFW_VE_0, 3), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 26, 1), 1u);
  ASSERT_EQ(HfwDR_DbgSetShowRGB(dev(), HFW_VE_0, 2), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 26, 1), 0u);
  // Plane 7 writes 0x675C, the first P23 register, by the same rule as the vertical kernel setter.
  ASSERT_EQ(HfwDR_TuningSetHorzEightTapEn(dev(), HFW_VE_0, 7, 1), HFW_OK);
  EXPECT_EQ(bits(0x675C, 30, 1), 1u) << "any plane but 0 is P23";
  uint32_t e = 0;
  ASSERT_EQ(HFW_DERING_DEBUG_2112(dev(), HFW_VE_0, P23, &e), HFW_OK);
  EXPECT_EQ(e, 1u);
  // The P1 register is a different one, so its bit 30 is still off.
  ASSERT_EQ(HFW_DERING_DEBUG_2112(dev(), HFW_VE_0, P1, &e), HFW_OK);
  EXPECT_EQ(e, 0u);
}

TEST_F(BlendAndDering, AccumulatorsReadThirtyBits) {
  init_dr();
  // The top two bits are dropped from each register: the first loses both, the second has neither
  // set and comes back whole, and the third loses bit 30 and leaves 1.
  poke(HFW_DR_ACCUMULATOR_1, 0xFFFFFFFF);
  poke(HFW_DR_ACCUMULATOR_2, 0x12345678);
  poke(HFW_DR_ACCUMULATOR_3, 0x40000001);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(HFW_DERING_DEBUG_2113(dev(), HFW_VE_0, &a, &b, &c), HFW_OK);
  EXPECT_EQ(a, 0x3FFFFFFFu);
  EXPECT_EQ(b, 0x12345678u);
  EXPECT_EQ(c, 1u);
  // A null in the middle is enough to refuse the call, although the other two pointers are good.
  EXPECT_EQ(HfwDR_TuningGetHorzAccumulators(dev(), HFW_VE_0, &a, nullptr, &c), HFW_NULL_POINTER);
  EXPECT_TRUE(writes().empty());
}

TEST_F(BlendAndDering, EntryPointsNarrowTheirValues) {
  init_dr();
  // The low 16 bits of 0x1FFFF are 0xFFFF, which is -1 as a signed value and still -1 after
  // passing through 14 bits. 0x10005 leaves 5.
  ASSERT_EQ(HFW_DERING_DEBUG_2103(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, 0x1FFFF, 0x10005), HFW_OK);
  int16_t g = 0;
  uint16_t o = 0;
  ASSERT_EQ(HFW_DERING_DEBUG_2104(dev(), HFW_VE_0, P1, HFW_DIR_VERTICAL, &g, &o), HFW_OK);
  EXPECT_EQ(g, -1) << "0x1FFFF narrowed to 16 bits is -1";
  EXPECT_EQ(o, 5);
  // Bits 16 and 17 fall away, leaving 7 and 3.
  ASSERT_EQ(HFW_DERING_DEBUG_2109(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, 0x10007, 0x20003), HFW_OK);
  uint16_t hi = 0, lo = 0;
  ASSERT_EQ(HFW_DERING_DEBUG_2110(dev(), HFW_VE_0, P23, HFW_DIR_VERTICAL, &hi, &lo), HFW_OK);
  EXPECT_EQ(hi, 7);
  EXPECT_EQ(lo, 3);
  // 0x10021 leaves 0x21, which fits the six bits of the blend gain.
  ASSERT_EQ(HFW_DERING_DEBUG_2107(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, 0x10021, 0x20010), HFW_OK);
  ASSERT_EQ(HFW_DERING_DEBUG_2108(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, &g, &o), HFW_OK);
  EXPECT_EQ(g, 0x21);
  EXPECT_EQ(o, 0x10);
  // Three different values, so a mix-up between the BS registers would show.
  const uint16_t bs[3] = {1, 2, 3};
  ASSERT_EQ(HFW_DERING_DEBUG_2101(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, bs), HFW_OK);
  uint16_t back[3] = {};
  ASSERT_EQ(HFW_DERING_DEBUG_2102(dev(), HFW_VE_0, P23, HFW_DIR_HORIZONTAL, back), HFW_OK);
  EXPECT_EQ(std::vector<uint16_t>(back, back + 3), (std::vector<uint16_t>{1, 2, 3}));
  ASSERT_EQ(HFW_DERING_DEBUG_2105(dev(), HFW_VE_0, P1, 1), HFW_OK);
  // Mask 1 and width 12 fill both windows of 0x6750 with nine taps each.
  ASSERT_EQ(HFW_DERING_DEBUG_2106(dev(), HFW_VE_0, P1, 1, 12), HFW_OK);
  EXPECT_EQ(bits(0x6750, 3, 9), 0x1FFu);
  ASSERT_EQ(HFW_DERING_DEBUG_2111(dev(), HFW_VE_0, P1, 1), HFW_OK);
  EXPECT_EQ(bits(0x6750, 30, 1), 1u);
  EXPECT_EQ(HFW_DERING_DEBUG_1102(dev(), HFW_VE_0, 1), HFW_OK);
  // The debug entry point has no register effect to look at, so the global is read.
  EXPECT_EQ(g_DR_PRINTING, 1u);
}

TEST_F(BlendAndDering, ChecksComeInTheirOrder) {
  int16_t g = 0;
  uint32_t en[4] = {};
  // Before EE: 3, even for engine 1.
  EXPECT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_NOT_INITIALISED);
  // Engine 1 is wrong too, but the EE flag is tested before the engine.
  EXPECT_EQ(HfwDR_Init(dev(), HFW_VE_1, 0), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwDR_GetGain(dev(), HFW_VE_1, P1, 0, &g), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwDR_SetEnables(dev(), HFW_VE_0, en), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  restart_log();
  // EE up, DR not: engine first, then DR's flag.
  EXPECT_EQ(HfwDR_GetGain(dev(), HFW_VE_1, P1, 0, &g), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, P1, 0, &g), HFW_NOT_INITIALISED);
  // The pointer is null as well, and the answer is still 3 because DR's flag is tested first.
  EXPECT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, P1, 0, nullptr), HFW_NOT_INITIALISED);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(HfwDR_Init(dev(), HFW_VE_0, 0), HFW_OK);
  restart_log();
  // Both stages are up from here on, so the refusals below come from the engine or the pointer.
  const std::vector<uint32_t> before = registers();
  // Engine 1 touches nothing.
  const uint16_t three[3] = {1, 1, 1};
  EXPECT_EQ(HfwDR_Init(dev(), HFW_VE_1, 0), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_SetEnables(dev(), HFW_VE_1, en), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_SetGain(dev(), HFW_VE_1, P1, 0, 64), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_TuningSetBSValues(dev(), HFW_VE_1, P1, 0, three), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_TuningSetVFilterKernelWidth(dev(), HFW_VE_1, P1, 7), HFW_OUT_OF_RANGE);
  EXPECT_EQ(HfwDR_DbgSetDebugMap(dev(), HFW_VE_1, 2), HFW_OUT_OF_RANGE);
  // The print flag touches no register; the answer shows that it makes the same engine test as the
  // others.
  EXPECT_EQ(HfwDR_DbgSetPrintEnable(dev(), HFW_VE_1, 1), HFW_OUT_OF_RANGE);
  // Null pointers: 1, nothing written.
  uint16_t u = 0;
  uint32_t a = 0;
  // With engine and flags in order, the pointer is the last thing left to refuse.
  EXPECT_EQ(HfwDR_SetEnables(dev(), HFW_VE_0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_GetEnables(dev(), HFW_VE_0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_GetGain(dev(), HFW_VE_0, P1, 0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningSetBSValues(dev(), HFW_VE_0, P1, 0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningGetBSValues(dev(), HFW_VE_0, P1, 0, nullptr), HFW_NULL_POINTER);
  // Where a getter has several outputs, one null among them is enough; the cases vary which one it
  // is.
  EXPECT_EQ(HfwDR_TuningGetGainAndOffset(dev(), HFW_VE_0, P1, 0, &g, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningGetBlendGainAndOffset(dev(), HFW_VE_0, P1, 0, nullptr, &u), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningGetHighAndLowClamps(dev(), HFW_VE_0, P1, 0, &u, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningGetHorzEightTapEn(dev(), HFW_VE_0, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwDR_TuningGetHorzAccumulators(dev(), HFW_VE_0, nullptr, &a, &a), HFW_NULL_POINTER);
  // One comparison covers all the refusals since the snapshot was taken.
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
}

TEST_F(BlendAndDering, EnginesOutsideTheFourRecordsAreRefused) {
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  // A mark in the last record, next to the end of the array, so that clearing it by mistake would
  // change the copy taken below.
  g_EE_BLENDS[3].slot[0] = 1;
  restart_log();
  const std::vector<uint32_t> before = registers();
  uint8_t after_records[sizeof g_EE_BLENDS];
  std::memcpy(after_records, g_EE_BLENDS, sizeof g_EE_BLENDS);
  // Values 4 to 7 are those a three-bit engine number can take beyond the four records.
  for (uint32_t engine = 4; engine <= 7; ++engine) {
    EXPECT_EQ(HfwEE_Init(dev(), static_cast<HFW_VE_NAME>(engine)), HFW_OUT_OF_RANGE) << engine;
    EXPECT_EQ(privfw_GetDRInit(static_cast<HFW_VE_NAME>(engine)), 0u);
  }
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  // A byte comparison of all four records, the mark included.
  EXPECT_EQ(std::memcmp(after_records, g_EE_BLENDS, sizeof g_EE_BLENDS), 0) << "no record touched";
  // Engines 1 to 3 have their own records.
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_3), HFW_OK);
  // A valid call for engine 3 does clear the mark, so the refusals above kept it and not some
  // fault in the test.
  EXPECT_EQ(g_EE_BLENDS[3].slot[0], 0u);
}

TEST_F(BlendAndDering, ThePrintFlagChangesNothingAndTheFormatStaysInItsBuffer) {
  init_dr();
  const std::vector<uint32_t> before = registers();
  ASSERT_EQ(HfwDR_DbgSetPrintEnable(dev(), HFW_VE_0, 1), HFW_OK);
  EXPECT_EQ(g_DR_PRINTING, 1u);
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  // The signed and the unsigned argument both appear in the text as given.
  char* a = DR_Print_Format("gain %d offset %u", -800, 400u);
  EXPECT_STREQ(a, "gain -800 offset 400");
  // Longer than the buffer, as the length expected below shows.
  const std::string longer(300, 'x');
  char* b = DR_Print_Format("%s!", longer.c_str());
  // Both calls return the same address, so the text from the first call is gone by now.
  EXPECT_EQ(a, b) << "one buffer";
  // The last byte is left for the terminator, so the exclamation mark and some of the letters are
  // lost.
  EXPECT_EQ(std::strlen(b), HFW_PRINT_BUFFER_BYTES - 1) << "cut at the buffer's end";
}

}  // namespace
