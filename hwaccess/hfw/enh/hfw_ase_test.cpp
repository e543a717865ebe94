// The noise-adaptive step tables as the overlay engine's ASE and VSNR
// commands and its per-field application call them: tables loaded and read
// back per cell and mode, the step lookup, and the entry handed on to HBE's
// window thresholds or the de-ringing blend.
#include "hwaccess/hfw/enh/hfw_ase.h"

#include <functional>

#include "hwaccess/hfw/enh/hfw_enh_testing.h"

namespace {

using hfwtest::Enhancement;

constexpr uint32_t H = HFW_DIR_HORIZONTAL;
constexpr uint32_t V = HFW_DIR_VERTICAL;

// The key is 8 bits wide because ASE's measured values are. An entry takes 8 bytes in the table, 1
// for the key, 1 pad and 3 x 2 for the thresholds, so 200 entries behind the 2-byte head make 2 +
// 200 x 8 = 1602.
struct AseEntry {
  uint8_t key;
  uint16_t t[3];
};
// The key has the full 32 bits of a VSNR value and the gain is signed. An entry is 4 + 2 + 2 = 8
// bytes with no pad, behind a 4-byte head: 4 + 200 x 8 = 1604.
struct VsnrEntry {
  uint32_t key;
  int16_t gain;
  uint16_t offset;
};

// Stores the low byte first, one byte at a time, so the result depends neither on the host's byte
// order nor on the alignment of the position: 0x1234 becomes 0x34, 0x12.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The tables as the user side lays them out; the bytes the library does
// not read are filled so that a misplaced read shows.
std::vector<uint8_t> ase_table(const std::vector<AseEntry>& entries) {
  // Entry k starts at byte 2 + 8k with its key, and its thresholds follow the pad at 4 + 8k. For k
  // = 1 the key is at 10 and the thresholds at 12, 14 and 16. The buffer has a fixed size, so a
  // caller may pass 200 entries at most.
  std::vector<uint8_t> b(HFW_ASE_LUT_BYTES, 0xCC);
  b[0] = static_cast<uint8_t>(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    b[2 + 8 * k] = entries[k].key;
    for (size_t i = 0; i < 3; ++i) put16(b, 4 + 8 * k + 2 * i, entries[k].t[i]);
  }
  return b;
}
// Entry k starts at byte 4 + 8k. The 32-bit key goes in as two halves, the low one first: 70000 is
// 0x11170 and is stored as 0x1170, then 0x0001. A negative gain keeps its two's complement bits,
// -3 as 0xFFFD.
std::vector<uint8_t> vsnr_table(const std::vector<VsnrEntry>& entries) {
  std::vector<uint8_t> b(HFW_VSNR_LUT_BYTES, 0xCC);
  b[0] = static_cast<uint8_t>(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    put16(b, 4 + 8 * k, static_cast<uint16_t>(entries[k].key));
    put16(b, 6 + 8 * k, static_cast<uint16_t>(entries[k].key >> 16));
    put16(b, 8 + 8 * k, static_cast<uint16_t>(entries[k].gain));
    put16(b, 10 + 8 * k, entries[k].offset);
  }
  return b;
}

// The gaps between the keys leave room for values below, on, between and above the steps, and no
// two entries share a threshold, so a wrong entry can't pass for the right one.
const std::vector<AseEntry> kAseSteps = {{10, {1, 2, 3}}, {20, {40, 50, 60}}, {30, {70, 80, 90}}};
const std::vector<VsnrEntry> kVsnrSteps = {{10, -3, 100}, {20, 12, 200}, {30, 63, 1023}};

// The two helpers leave a cell in its mode with no table loaded, so a test must load the mode's
// table before it applies a value.
class NoiseTables : public Enhancement {
 protected:
  // Init has to come first: SetEnable needs an initialised cell, and Init clears what the cell
  // held, so calling this again on a used cell drops its tables. The helper returns void because
  // ASSERT_EQ may only stand in a void function.
  static void ase_cell(uint32_t dir, uint32_t plane, uint32_t mode) {
    ASSERT_EQ(HfwASE_Init(dev(), HFW_VE_0, dir, plane), HFW_OK);
    ASSERT_EQ(HfwASE_SetEnable(dev(), HFW_VE_0, dir, plane, mode), HFW_OK);
  }
  static void vsnr_cell(uint32_t dir, uint32_t plane, uint32_t mode) {
    ASSERT_EQ(HfwVSNR_Init(dev(), HFW_VE_0, dir, plane), HFW_OK);
    ASSERT_EQ(HfwVSNR_SetEnable(dev(), HFW_VE_0, dir, plane, mode), HFW_OK);
  }
};

TEST_F(NoiseTables, TheMeasuredLevelPicksItsStepAndSetsHbesWindow) {
  init_all();
  const auto table = ase_table(kAseSteps);
  for (uint32_t dir : {H, V}) {
    for (uint32_t plane : {P1, P23}) {
      SCOPED_TRACE(testing::Message() << "direction " << dir << " plane " << plane);
      ase_cell(dir, plane, HFW_ASE_MODE_NM);
      ASSERT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, dir, plane, table.data()), HFW_OK);
      // The values sit on both sides of each key. 19 still takes key 10 (entry 0) while 20 takes
      // its own. 0 and 5 lie below the first key and are raised to it; 200 and 255 lie above the
      // last and are lowered to 30 (entry 2).
      const struct {
        uint8_t value;
        size_t entry;
      } cases[] = {{0, 0}, {5, 0}, {10, 0}, {19, 0}, {20, 1}, {25, 1}, {29, 1}, {30, 2}, {200, 2}, {255, 2}};
      for (const auto& c : cases) {
        // Without the cast the trace would print the uint8_t as a character.
        SCOPED_TRACE(static_cast<int>(c.value));
        uint16_t t[3] = {};
        ASSERT_EQ(HfwASE_SetNM(dev(), HFW_VE_0, dir, plane, c.value, t), HFW_OK);
        EXPECT_EQ(std::vector<uint16_t>(t, t + 3),
                  std::vector<uint16_t>(kAseSteps[c.entry].t, kAseSteps[c.entry].t + 3));
        // Reading the window back from HBE shows that the thresholds were handed on to this
        // direction and plane, and not just returned to the caller.
        uint16_t window[4] = {};
        ASSERT_EQ(HfwHBE_TuningGetHpassAmpWinThresh(dev(), HFW_VE_0, dir, plane, window), HFW_OK);
        EXPECT_EQ(std::vector<uint16_t>(window, window + 3), std::vector<uint16_t>(t, t + 3));
        // An entry has three thresholds only, so the window's fourth value does not come from the
        // table and has to be the same whichever step was picked.
        EXPECT_EQ(window[3], 511);
        // The getter answers the value as it was passed in, not the key it was matched to: after
        // 25 it gives 25, not 20.
        uint8_t last = 0;
        ASSERT_EQ(HfwASE_GetNM(dev(), HFW_VE_0, dir, plane, &last), HFW_OK);
        EXPECT_EQ(last, c.value);
      }
    }
  }
  // The noise-reduction table in mode 2 works the same way.
  ase_cell(V, P23, HFW_ASE_MODE_NR);
  ASSERT_EQ(HfwASE_SetNRLUT(dev(), HFW_VE_0, V, P23, table.data()), HFW_OK);
  uint16_t t[3] = {};
  // 21 falls to key 20, entry 1, whose middle threshold is 50.
  ASSERT_EQ(HfwASE_SetNR(dev(), HFW_VE_0, V, P23, 21, t), HFW_OK);
  EXPECT_EQ(t[1], 50);
  uint8_t last = 0;
  ASSERT_EQ(HfwASE_GetNR(dev(), HFW_VE_0, V, P23, &last), HFW_OK);
  EXPECT_EQ(last, 21);
}

TEST_F(NoiseTables, ABadEntryCountIsRefusedAndKeepsTheLoadedTable) {
  ase_cell(H, P1, HFW_ASE_MODE_NM);
  vsnr_cell(H, P1, HFW_VSNR_MODE_NM);
  const auto good = ase_table(kAseSteps);
  const auto vgood = vsnr_table(kVsnrSteps);
  ASSERT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P1, good.data()), HFW_OK);
  ASSERT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, H, P1, vgood.data()), HFW_OK);
  // An empty table, the first count above the limit of 200, and the largest count a byte can hold.
  for (uint8_t count : {0, 201, 255}) {
    SCOPED_TRACE(static_cast<int>(count));
    // The refused table differs from the loaded one in its key and thresholds, so even a partly
    // copied table would show in the comparison below.
    auto bad = ase_table({{1, {9, 9, 9}}});
    // The count is overwritten afterwards because the builder can't lay out 201 entries in its
    // buffer; only the count byte is wrong here.
    bad[0] = count;
    EXPECT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P1, bad.data()), HFW_OUT_OF_RANGE);
    auto vbad = vsnr_table({{1, 9, 9}});
    vbad[0] = count;
    EXPECT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, H, P1, vbad.data()), HFW_OUT_OF_RANGE);
  }
  std::vector<uint8_t> back(HFW_ASE_LUT_BYTES), vback(HFW_VSNR_LUT_BYTES);
  ASSERT_EQ(HfwASE_GetNMLUT(dev(), HFW_VE_0, H, P1, back.data()), HFW_OK);
  // The comparison covers all 1602 bytes, the 0xCC fill behind the third entry included, so a
  // table must come back byte for byte and not just in its used entries.
  EXPECT_EQ(back, good);
  ASSERT_EQ(HfwVSNR_GetNMLUT(dev(), HFW_VE_0, H, P1, vback.data()), HFW_OK);
  EXPECT_EQ(vback, vgood);
  // A full table of 200 entries is taken, its last key reached.
  std::vector<AseEntry> full;
  // Each key equals its index, so the lookup's answer can be read directly: 123 gives 123, and 255
  // is lowered to the last key, 199.
  for (uint32_t k = 0; k < HFW_NA_ENTRIES_MAX; ++k) {
    full.push_back({static_cast<uint8_t>(k), {static_cast<uint16_t>(k), 0, static_cast<uint16_t>(k + 1)}});
  }
  const auto full_table = ase_table(full);
  ASSERT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P1, full_table.data()), HFW_OK);
  EXPECT_EQ(privASE_FindLUTIndex(full_table.data(), 255), 199u);
  EXPECT_EQ(privASE_FindLUTIndex(full_table.data(), 123), 123u);
}

TEST_F(NoiseTables, TablesAndValuesBelongToTheirMode) {
  ase_cell(H, P23, HFW_ASE_MODE_NR);
  const auto table = ase_table(kAseSteps);
  // A table of the other mode gets the same code as a cell that is not initialised, so a caller
  // can't tell the two apart from the result alone.
  EXPECT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P23, table.data()), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwASE_SetNRLUT(dev(), HFW_VE_0, H, P23, table.data()), HFW_OK);
  std::vector<uint8_t> back(HFW_ASE_LUT_BYTES);
  EXPECT_EQ(HfwASE_GetNMLUT(dev(), HFW_VE_0, H, P23, back.data()), HFW_NOT_INITIALISED);
  // The value getter answers only after a value was applied in the mode.
  uint8_t v = 0;
  // The table is loaded and the mode is right, so the missing applied value is the one reason left
  // for this answer.
  EXPECT_EQ(HfwASE_GetNR(dev(), HFW_VE_0, H, P23, &v), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwASE_SetEnable(dev(), HFW_VE_0, H, P23, HFW_ASE_MODE_NM), HFW_OK);
  ASSERT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P23, table.data()), HFW_OK);
  EXPECT_EQ(HfwASE_GetNM(dev(), HFW_VE_0, H, P23, &v), HFW_NOT_INITIALISED) << "loaded, but nothing applied";
  uint16_t t[3];
  ASSERT_EQ(HfwASE_SetNM(dev(), HFW_VE_0, H, P23, 12, t), HFW_OK);
  ASSERT_EQ(HfwASE_GetNM(dev(), HFW_VE_0, H, P23, &v), HFW_OK);
  EXPECT_EQ(v, 12);
  // The noise-reduction table was loaded earlier in this test, so having a table does not help
  // while the cell is in the other mode.
  EXPECT_EQ(HfwASE_SetNR(dev(), HFW_VE_0, H, P23, 12, t), HFW_NOT_INITIALISED) << "the cell is in mode 1";
  EXPECT_EQ(HfwASE_GetNR(dev(), HFW_VE_0, H, P23, &v), HFW_NOT_INITIALISED);
  uint32_t mode = 0;
  ASSERT_EQ(HfwASE_GetEnable(dev(), HFW_VE_0, H, P23, &mode), HFW_OK);
  EXPECT_EQ(mode, HFW_ASE_MODE_NM);
  // Any mode value is stored; mode 0 takes no table.
  ASSERT_EQ(HfwASE_SetEnable(dev(), HFW_VE_0, H, P23, 7), HFW_OK);
  // The mode is not checked against the known ones: 7 belongs to neither table but is read back
  // unchanged.
  ASSERT_EQ(HfwASE_GetEnable(dev(), HFW_VE_0, H, P23, &mode), HFW_OK);
  EXPECT_EQ(mode, 7u);
  // Init clears the cell: every getter that needs a table answers 3.
  ASSERT_EQ(HfwASE_Init(dev(), HFW_VE_0, H, P23), HFW_OK);
  // The mode is set again so that the noise-measurement calls below fail because Init dropped the
  // table and the applied value, not because of the mode.
  ASSERT_EQ(HfwASE_SetEnable(dev(), HFW_VE_0, H, P23, HFW_ASE_MODE_NM), HFW_OK);
  EXPECT_EQ(HfwASE_GetNMLUT(dev(), HFW_VE_0, H, P23, back.data()), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwASE_GetNM(dev(), HFW_VE_0, H, P23, &v), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwASE_SetNM(dev(), HFW_VE_0, H, P23, 12, t), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwASE_GetNRLUT(dev(), HFW_VE_0, H, P23, back.data()), HFW_NOT_INITIALISED);
}

TEST_F(NoiseTables, VsnrSetsTheDeringingBlendOfItsCell) {
  init_all();
  // These keys use the whole 32-bit range. A lookup that read just the low half would take 70000
  // for 4464, and one that compared signed numbers would put 0x80000000 below the other keys.
  const std::vector<VsnrEntry> steps = {{1000, -3, 100}, {70000, 12, 200}, {0x80000000u, 63, 1023}};
  const auto table = vsnr_table(steps);
  for (uint32_t dir : {H, V}) {
    for (uint32_t plane : {P1, P23}) {
      SCOPED_TRACE(testing::Message() << "direction " << dir << " plane " << plane);
      vsnr_cell(dir, plane, HFW_VSNR_MODE_NM);
      ASSERT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, dir, plane, table.data()), HFW_OK);
      const struct {
        uint32_t value;
        size_t entry;
      } cases[] = {{0, 0}, {69999, 0}, {70000, 1}, {0x7FFFFFFF, 1}, {0x80000000u, 2}, {0xFFFFFFFF, 2}};
      for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int16_t gain = 0;
        uint16_t offset = 0;
        ASSERT_EQ(HfwVSNR_SetNM(dev(), HFW_VE_0, dir, plane, c.value, &gain, &offset), HFW_OK);
        EXPECT_EQ(gain, steps[c.entry].gain);
        EXPECT_EQ(offset, steps[c.entry].offset);
        int16_t bg = 0;
        uint16_t bo = 0;
        // This getter takes the plane before the direction, the reverse of the VSNR calls. Both
        // are uint32_t here, so a swap would compile and read another blend.
        ASSERT_EQ(HfwDR_TuningGetBlendGainAndOffset(dev(), HFW_VE_0, plane, dir, &bg, &bo), HFW_OK);
        // The caller gets the signed gain, but the blend reads back as its low 6 bits without
        // sign: -3 becomes 61, while 12 and 63 stay as they are.
        EXPECT_EQ(bg, steps[c.entry].gain & 0x3F) << "the blend gain field has 6 bits";
        EXPECT_EQ(bo, steps[c.entry].offset);
      }
      std::vector<uint8_t> back(HFW_VSNR_LUT_BYTES);
      // GetLUT chooses the table by the cell's mode, here the noise-measurement one.
      ASSERT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, dir, plane, back.data()), HFW_OK);
      EXPECT_EQ(back, table);
    }
  }
  // The APL table in mode 2.
  const auto apl = vsnr_table({{50, 5, 6}, {128, 7, 8}});
  vsnr_cell(V, P1, HFW_VSNR_MODE_APL);
  // The cell was initialised anew in mode 2, so the table it had from the loop is gone and the
  // noise-measurement setter is refused.
  EXPECT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, V, P1, table.data()), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwVSNR_SetAPLLUT(dev(), HFW_VE_0, V, P1, apl.data()), HFW_OK);
  int16_t gain = 0;
  uint16_t offset = 0;
  EXPECT_EQ(HfwVSNR_SetNM(dev(), HFW_VE_0, V, P1, 60, &gain, &offset), HFW_NOT_INITIALISED);
  // 130 is above the last key, 128, and is lowered to it, which gives entry 1 with gain 7 and
  // offset 8.
  ASSERT_EQ(HfwVSNR_SetAPL(dev(), HFW_VE_0, V, P1, 130, &gain, &offset), HFW_OK);
  EXPECT_EQ(gain, 7);
  EXPECT_EQ(offset, 8);
  std::vector<uint8_t> back(HFW_VSNR_LUT_BYTES);
  ASSERT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_OK);
  EXPECT_EQ(back, apl);
  ASSERT_EQ(HfwVSNR_GetAPLLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_OK);
  EXPECT_EQ(HfwVSNR_GetNMLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_NOT_INITIALISED);
  // Table kinds are mode - 1, so mode 0 names no table and has to be refused before one is chosen;
  // as a uint32_t, 0 - 1 would wrap to a huge index.
  ASSERT_EQ(HfwVSNR_SetEnable(dev(), HFW_VE_0, V, P1, HFW_NA_MODE_OFF), HFW_OK);
  EXPECT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_NOT_INITIALISED) << "mode 0 has no table";
  ASSERT_EQ(HfwVSNR_SetEnable(dev(), HFW_VE_0, V, P1, HFW_VSNR_MODE_NM), HFW_OK);
  EXPECT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_NOT_INITIALISED) << "its table is not loaded";
  // The kind of a table: 0 or 1.
  EXPECT_EQ(privVSNR_SetLUT(dev(), HFW_VE_0, V, P1, apl.data(), 2), HFW_OUT_OF_RANGE);
  // Init clears the tables.
  ASSERT_EQ(HfwVSNR_Init(dev(), HFW_VE_0, V, P1), HFW_OK);
  // With the APL mode set again, the refusals below can come only from the tables that Init
  // cleared.
  ASSERT_EQ(HfwVSNR_SetEnable(dev(), HFW_VE_0, V, P1, HFW_VSNR_MODE_APL), HFW_OK);
  EXPECT_EQ(HfwVSNR_GetAPLLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, V, P1, back.data()), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwVSNR_SetAPL(dev(), HFW_VE_0, V, P1, 1, &gain, &offset), HFW_NOT_INITIALISED);
}

TEST_F(NoiseTables, KeysThatDoNotAscendStillGiveAnEntryOfTheTable) {
  // The expected indices match a lookup that limits the value to the last key, then walks from the
  // front and stops before the first key above it. 40 is lowered to 10, the first key 30 is
  // already above that, and the answer stays at entry 0.
  const auto falling = ase_table({{30, {1, 1, 1}}, {10, {2, 2, 2}}});
  EXPECT_EQ(privASE_FindLUTIndex(falling.data(), 5), 0u);
  EXPECT_EQ(privASE_FindLUTIndex(falling.data(), 40), 0u);
  const auto bumpy = ase_table({{1, {}}, {2, {}}, {5, {}}, {3, {}}});
  // 4 is lowered to the last key, 3; keys 1 and 2 pass and 5 ends the walk, which leaves entry 1.
  // The equal key 3 at entry 3 is not reached, so the largest key not above the value is found for
  // sure only when keys ascend.
  EXPECT_EQ(privASE_FindLUTIndex(bumpy.data(), 4), 1u);
  EXPECT_EQ(privASE_FindLUTIndex(bumpy.data(), 3), 1u);
  // With a single entry both limits are the same key, so any value ends on index 0.
  const auto one = vsnr_table({{100, 1, 2}});
  for (uint32_t v : {0u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(privVSNR_FindLUTIndex(one.data(), v), 0u);
}

TEST_F(NoiseTables, OtherEnginesCellsAndNullPointersAreRefused) {
  init_all();
  ase_cell(H, P1, HFW_ASE_MODE_NM);
  vsnr_cell(H, P1, HFW_VSNR_MODE_NM);
  const auto table = ase_table(kAseSteps);
  const auto vtable = vsnr_table(kVsnrSteps);
  ASSERT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P1, table.data()), HFW_OK);
  ASSERT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, H, P1, vtable.data()), HFW_OK);
  uint16_t t[3];
  ASSERT_EQ(HfwASE_SetNM(dev(), HFW_VE_0, H, P1, 20, t), HFW_OK);
  // The accepted calls above have changed registers and cells, so the log restarts and the
  // snapshots are taken only now. From here on the test expects no change to either.
  restart_log();
  const std::vector<uint32_t> before = registers();
  // The raw bytes of all four ASE cells are kept, so a refused call that touched a table, a loaded
  // or applied flag or a last value would show.
  const std::vector<uint8_t> cells(reinterpret_cast<const uint8_t*>(g_ASE_CELLS),
                                   reinterpret_cast<const uint8_t*>(g_ASE_CELLS) + sizeof g_ASE_CELLS);
  // Sized for the larger table, 1604 bytes, so that it serves the getters of both kinds.
  std::vector<uint8_t> buf(HFW_VSNR_LUT_BYTES);
  uint32_t mode = 0;
  uint8_t v = 0;
  int16_t g = 0;
  uint16_t o = 0;
  // Engine 1 answers 2 everywhere, directions and planes outside the cells too.
  const struct {
    HFW_VE_NAME engine;
    uint32_t dir, plane;
  } outside[] = {{HFW_VE_1, H, P1}, {HFW_VE_3, H, P1}, {HFW_VE_0, 2, P1}, {HFW_VE_0, H, 2}, {HFW_VE_0, 0xFFFFFFFF, 0}};
  for (const auto& c : outside) {
    SCOPED_TRACE(testing::Message() << c.engine << " " << c.dir << " " << c.plane);
    // Pointers and counts are valid in these calls, so the refusal must come from the engine,
    // direction or plane. The order matters too: SetNR on engine 1 would answer 3 if the mode 1 of
    // this cell were tested before the engine.
    const std::function<int()> calls[] = {
        [&] { return HfwASE_Init(dev(), c.engine, c.dir, c.plane); },
        [&] { return HfwASE_SetEnable(dev(), c.engine, c.dir, c.plane, 1); },
        [&] { return HfwASE_GetEnable(dev(), c.engine, c.dir, c.plane, &mode); },
        [&] { return HfwASE_SetNMLUT(dev(), c.engine, c.dir, c.plane, table.data()); },
        [&] { return HfwASE_GetNMLUT(dev(), c.engine, c.dir, c.plane, buf.data()); },
        [&] { return HfwASE_SetNRLUT(dev(), c.engine, c.dir, c.plane, table.data()); },
        [&] { return HfwASE_GetNRLUT(dev(), c.engine, c.dir, c.plane, buf.data()); },
        [&] { return HfwASE_SetNM(dev(), c.engine, c.dir, c.plane, 1, t); },
        [&] { return HfwASE_SetNR(dev(), c.engine, c.dir, c.plane, 1, t); },
        [&] { return HfwASE_GetNM(dev(), c.engine, c.dir, c.plane, &v); },
        [&] { return HfwASE_GetNR(dev(), c.engine, c.dir, c.plane, &v); },
        [&] { return HfwVSNR_Init(dev(), c.engine, c.dir, c.plane); },
        [&] { return HfwVSNR_SetEnable(dev(), c.engine, c.dir, c.plane, 1); },
        [&] { return HfwVSNR_GetEnable(dev(), c.engine, c.dir, c.plane, &mode); },
        [&] { return HfwVSNR_SetNMLUT(dev(), c.engine, c.dir, c.plane, vtable.data()); },
        [&] { return HfwVSNR_SetAPLLUT(dev(), c.engine, c.dir, c.plane, vtable.data()); },
        [&] { return privVSNR_SetLUT(dev(), c.engine, c.dir, c.plane, vtable.data(), 0); },
        [&] { return HfwVSNR_GetNMLUT(dev(), c.engine, c.dir, c.plane, buf.data()); },
        [&] { return HfwVSNR_GetAPLLUT(dev(), c.engine, c.dir, c.plane, buf.data()); },
        [&] { return HfwVSNR_GetLUT(dev(), c.engine, c.dir, c.plane, buf.data()); },
        [&] { return HfwVSNR_SetNM(dev(), c.engine, c.dir, c.plane, 1, &g, &o); },
        [&] { return HfwVSNR_SetAPL(dev(), c.engine, c.dir, c.plane, 1, &g, &o); },
    };
    // The index in the message is the position in the list above, counted from 0.
    for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), HFW_OUT_OF_RANGE) << "call " << i;
  }
  // The print enable has no engine.
  EXPECT_EQ(HfwASE_DbgSetPrintEnable(1), HFW_OK);
  // The flag is a global of its own outside the cells, so setting it does not disturb the snapshot
  // comparison below.
  EXPECT_EQ(g_ASE_PRINTING, 1u);
  // Null pointers, after the cell's checks.
  EXPECT_EQ(HfwASE_GetEnable(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwASE_SetNMLUT(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwASE_GetNMLUT(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  // The null check has to come before the value is recorded: the cell's last value must stay 20,
  // as the comparison at the end confirms.
  EXPECT_EQ(HfwASE_SetNM(dev(), HFW_VE_0, H, P1, 1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwASE_GetNM(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwVSNR_GetEnable(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwVSNR_SetNMLUT(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwVSNR_GetNMLUT(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwVSNR_GetLUT(dev(), HFW_VE_0, H, P1, nullptr), HFW_NULL_POINTER);
  // Either output pointer being null is enough for a refusal, so gain and offset can't be asked
  // for separately.
  EXPECT_EQ(HfwVSNR_SetNM(dev(), HFW_VE_0, H, P1, 1, &g, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwVSNR_SetNM(dev(), HFW_VE_0, H, P1, 1, nullptr, &o), HFW_NULL_POINTER);
  // A cell not initialised answers 3 before its pointer is looked at.
  EXPECT_EQ(HfwASE_GetEnable(dev(), HFW_VE_0, V, P23, nullptr), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwVSNR_SetAPLLUT(dev(), HFW_VE_0, V, P23, nullptr), HFW_NOT_INITIALISED);
  // Both checks are needed: writing a register's present value again leaves the registers equal
  // but still appears among the writes.
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(g_ASE_CELLS),
                                 reinterpret_cast<const uint8_t*>(g_ASE_CELLS) + sizeof g_ASE_CELLS),
            cells);
  // EXPECT_STREQ compares the text; EXPECT_EQ would compare the two addresses.
  EXPECT_STREQ(ASE_Print_Format("%d", 7), "7");
}

}  // namespace
