// The per-standard programs: which standards share a register image, the
// mode bits, the extra registers, the common list, the group lists and
// what the end of a program does for SCART, allowed standards and the
// memory buffer.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// Each case starts from INIT's state with the engine not started, since a program only needs the
// registers and the state.
class VdecStandard : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    init();
  }
  // Sets the standard in the state and calls the programming function directly, so the checks and
  // side effects of host command 4 stay out of the result.
  uint32_t program(uint32_t standard) {
    state().standard = standard;
    return HfwVdec_ProgramStandard(&context_, &state());
  }
  // The decoder block and the ADC registers after INIT and one program.
  std::vector<uint32_t> image_of(uint32_t standard) {
    // INIT runs again before each image because a short list leaves some registers alone; without
    // it an image would also show the previous program.
    init();
    EXPECT_EQ(program(standard), HFW_VDEC_OK) << standard;
    std::vector<uint32_t> image;
    for (uint32_t r = chip::vdec::kVdecBlockFirst; r <= chip::vdec::kVdecBlockLast; r += 4) image.push_back(reg(r));
    for (uint32_t r : chip::vdec::kVdecAdcRegs) image.push_back(reg(r));
    return image;
  }
};

TEST_F(VdecStandard, StandardsOfOneProgramLeaveOneRegisterImage) {
  // These are the three programs that serve more than one standard: P1, P4 and P9. The other six
  // serve one each.
  const std::vector<std::vector<uint32_t>> groups = {
      {1, 2, 3, 6}, {7, 8, 9, 10, 11, 12, 13}, {18, 19, 20, 21, 22, 23, 24, 25, 26}};
  std::vector<std::vector<uint32_t>> images;
  for (const auto& group : groups) {
    const std::vector<uint32_t> first = image_of(group[0]);
    for (size_t i = 1; i < group.size(); ++i) EXPECT_TRUE(image_of(group[i]) == first) << "standard " << group[i];
    images.push_back(first);
  }
  EXPECT_FALSE(images[0] == images[1]);
  EXPECT_FALSE(images[1] == images[2]);
  // P1 and P3 have equal common-list values and field writes. What separates them is bit 0 of
  // 0xA860 and the program number inside the group values.
  EXPECT_FALSE(image_of(5) == images[0]) << "standard 5 has its own program";
}

TEST_F(VdecStandard, ModeBitsAreSetByReadModifyWrite) {
  struct Row {
    uint32_t standard, a860, a940;
  };
  // 0xA860 bits 0, 4, 9, 10, 11 and 0xA940 bits 0-4 and 9, per program.
  // clang-format off
  const Row rows[] = {
      {1, 0, 0},           {4, 1u << 11, 0},  {5, 1u << 0, 0},  {7, 1u << 4, 0},
      {14, 1u << 4, 0x12}, {15, 1u << 4, 0x14}, {16, 0, 0x218}, {17, (1u << 0) | (1u << 10), 0},
      {18, (1u << 4) | (1u << 9), 0},
  };
  // clang-format on
  const uint32_t a860_mask = 0xE11, a940_mask = 0x21F;
  // Starting from all ones shows both halves of the step: bits outside the mask must stay set and
  // bits inside must match the row. For standard 16, 0xA940 becomes 0xFFFFFDE0 | 0x218 =
  // 0xFFFFFFF8.
  for (const Row& r : rows) {
    poke(0xA860, 0xFFFFFFFFu);
    poke(0xA940, 0xFFFFFFFFu);
    ASSERT_EQ(program(r.standard), HFW_VDEC_OK);
    EXPECT_EQ(reg(0xA860), ~a860_mask | r.a860) << r.standard;
    EXPECT_EQ(reg(0xA940), ~a940_mask | r.a940) << r.standard;
  }
  // From clear registers, standard 16 sets bits 3, 4 and 9 and 15 bits 2 and 4.
  poke(0xA940, 0);
  // The opposite start: from 0, a bit set outside the mask would show.
  ASSERT_EQ(program(16), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA940), (1u << 3) | (1u << 4) | (1u << 9));
  EXPECT_EQ(reg(0xAB24), 0xCCu);
  EXPECT_EQ(reg(0xAB28), 0xCCu);
  poke(0xA940, 0);
  ASSERT_EQ(program(15), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA940), (1u << 2) | (1u << 4));
  EXPECT_EQ(reg(0xAB24), 0xE4u);
}

TEST_F(VdecStandard, AProgramWritesModesExtrasAndTheCommonListInOrder) {
  const std::vector<uint32_t> common = {
      0xA868, 0xA86C, 0xA418, 0xA278, 0xA38C, 0xA390, 0xA398, 0xA3A0, 0xA410, 0xA414, 0xA3DC, 0xA42C, 0xA394, 0xA3D8,
      0xA3D4, 0xA870, 0xAA58, 0xAA5C, 0xA898, 0xA14C, 0xA154, 0xA158, 0xA15C, 0xA2C4, 0xA404, 0xA3F4, 0xA2D8, 0xA270,
      0xA1DC, 0xA2BC, 0xA19C, 0xA1A0, 0xA1A4, 0xA1A8, 0xA1AC, 0xA88C, 0xA8EC, 0xA2C0, 0xA194, 0xA454, 0xAAA4, 0xA630,
      0xAAB4, 0xAAB8, 0xAB34, 0xAB38, 0xAC7C, 0xA908, 0xA91C, 0xA708, 0xA70C, 0xA710, 0xA714, 0xA718, 0xA71C};
  struct Row {
    uint32_t standard;
    std::vector<uint32_t> extras;
    // A field write counts as one write, so standard 1 expects 159 and standard 14 expects 157.
    // The counts are exact, so in INIT's state neither the clearing of 0xA71C nor the memory
    // buffer may add a write.
    uint32_t group_writes;  // after the common list
  };
  // Full lists: 0xAB28, 0xAB24, 144 registers, the second pass of 10 and the
  // single-field writes; short lists: 80 registers, 0xAB28 and 0xAB24.
  const Row rows[] = {
      {1, {}, 2 + 144 + 10 + 3},
      {4, {}, 80 + 2},
      {14, {0xA8B0, 0xA8B4, 0xA8B8}, 2 + 144 + 10 + 1},
      {16, {}, 2 + 144 + 10 + 1},
      {21, {0xACF0, 0xAC1C}, 80 + 2},
  };
  for (const Row& r : rows) {
    log_on();
    ASSERT_EQ(program(r.standard), HFW_VDEC_OK);
    const std::vector<VdecAccess> w = writes();
    std::vector<uint32_t> order;
    for (const VdecAccess& a : w) order.push_back(a.offset);
    // The mode registers come first, then the extras, then the common list; the group list is
    // checked only by its length and by the place of 0xAB28 and 0xAB24.
    std::vector<uint32_t> expected = {0xA860, 0xA940};
    expected.insert(expected.end(), r.extras.begin(), r.extras.end());
    expected.insert(expected.end(), common.begin(), common.end());
    ASSERT_GE(order.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), order.begin())) << r.standard;
    EXPECT_EQ(order.size() - expected.size(), r.group_writes) << r.standard;
    // A short list makes 80 + 2 = 82 writes, so a larger number marks a full list.
    const bool full = r.group_writes > 82;
    const size_t group_start = expected.size();
    if (full) {
      EXPECT_EQ(order[group_start], 0xAB28u);
      EXPECT_EQ(order[group_start + 1], 0xAB24u);
    } else {
      EXPECT_EQ(order[order.size() - 2], 0xAB28u);
      EXPECT_EQ(order.back(), 0xAB24u);
    }
  }
  // Standard 14 wrote these two rows before the last; they still hold because the programs of 16
  // and 21 do not write them.
  EXPECT_EQ(reg(0xA8B0), 0x01DD8200u);
  EXPECT_EQ(reg(0xA8B8), 0x00050007u);
  EXPECT_EQ(reg(0xACF0), 0x03008700u);
  EXPECT_EQ(reg(0xAC1C), 0x0002A25Au);
  EXPECT_EQ(reg(0xAC7C), 0x1D90u) << "standard 21's common list";
  EXPECT_EQ(reg(0xA1DC), 0u);
}

TEST_F(VdecStandard, CommonListValuesFollowTheProgram) {
  struct Row {
    uint32_t standard, a1dc, a630, a868, aab8;
  };
  // clang-format off
  const Row rows[] = {
      {2, 0x70700000, 0x30000, 0x220, 0x010000C0},  {4, 0x10, 0x20000, 0xF94, 0x014000F0},
      {15, 0, 0x320000, 0x220, 0x00A6009B},         {16, 0x70700000, 0x37FFF, 0x220, 0x010000C0},
      {17, 0x10, 0x20000, 0xF94, 0x014000F0},
  };
  // clang-format on
  for (const Row& r : rows) {
    // The rows cover P1, P2, P6, P7 and P8, picked where the columns differ: 0xA630 alone has four
    // different values among them.
    ASSERT_EQ(program(r.standard), HFW_VDEC_OK);
    EXPECT_EQ(reg(0xA1DC), r.a1dc) << r.standard;
    EXPECT_EQ(reg(0xA630), r.a630) << r.standard;
    EXPECT_EQ(reg(0xA868), r.a868) << r.standard;
    EXPECT_EQ(reg(0xAAB8), r.aab8) << r.standard;
    EXPECT_EQ(reg(0xA8EC), 0x500u);
    EXPECT_EQ(reg(0xA710), 0xF8000000u);
  }
}

TEST_F(VdecStandard, GroupListsEndWithTheirLastWrites) {
  // The full list's second pass and its single-field writes are what remain.
  log_on();
  // Standard 3 runs P1, one of the two programs with three field writes.
  ASSERT_EQ(program(3), HFW_VDEC_OK);
  const std::vector<uint32_t> a460 = writes_to(0xA460);
  ASSERT_EQ(a460.size(), 2u) << "the list and the second pass";
  // The two values are 0xD010A460 and 0xD810A460; they differ only in the second pass's bit 27.
  EXPECT_NE(a460[0], a460[1]);
  EXPECT_EQ(reg(0xA460), a460[1]);
  EXPECT_EQ(field(reg(0xA59C), 8, 15), 2u);
  EXPECT_EQ(field(reg(0xA6C0), 16, 31), 1u);
  EXPECT_EQ(field(reg(0xA6C4), 0, 15), 13u);
  // Standard 9 runs P4, which takes the default case of the field writes.
  ASSERT_EQ(program(9), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA6C4), 0, 15), 0x18u);
  ASSERT_EQ(program(16), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA6C4), 0, 15), 0x10u);

  // A short list keeps what only the full list writes; it writes 0xA460 once.
  ASSERT_EQ(program(9), HFW_VDEC_OK);
  // Taken after a full list, so 0xA460 holds the second-pass value 0xD840A460. Standard 19 then
  // writes 0xD090A460 there and must leave 0xA464 alone.
  const uint32_t a464 = reg(0xA464), a460_625 = reg(0xA460);
  log_on();
  ASSERT_EQ(program(19), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA464), a464);
  // All three lie inside spans of the full list and in gaps of the short one.
  EXPECT_FALSE(wrote_any({0xA464, 0xA6C4, 0xA6E4}));
  EXPECT_EQ(writes_to(0xA460).size(), 1u);
  EXPECT_NE(reg(0xA460), a460_625) << "the short program's own value";
  // The comb filter's registers start in comb mode 0 in every program.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_FILTER), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u);
}

TEST_F(VdecStandard, TheEndClearsA71cAndRestartsTheMemoryBuffer) {
  state().connector = kVdecConnectorScart;
  ASSERT_EQ(program(1), HFW_VDEC_OK);
  // With SCART selected the upper half of 0xFFFFFFFF is cleared. Standard 18 starts from
  // 0xFFFF0000, so the same clearing leaves 0.
  EXPECT_EQ(reg(0xA71C), 0x0000FFFFu);
  ASSERT_EQ(program(18), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA71C), 0u);
  state().connector = kVdecConnectorComposite;
  state().allowedStandards = 1u << 2;
  ASSERT_EQ(program(1), HFW_VDEC_OK);
  // Here the connector is composite and the set of allowed standards is not empty, and it is the
  // lower half that goes.
  EXPECT_EQ(reg(0xA71C), 0xFFFF0000u);

  log_on();
  ASSERT_EQ(program(2), HFW_VDEC_OK);
  // 0xA938 is in no list, so without the memory buffer a program does not write it at all.
  EXPECT_FALSE(wrote_any({0xA938}));
  state().memBufferEnable = 1;
  // Both variables are set to the opposite of what the program leaves, so the checks at the end
  // prove that it wrote them.
  state().combUpdated = 0;
  vdecA108LoopFlag = 1;
  log_on();
  ASSERT_EQ(program(2), HFW_VDEC_OK);
  const std::vector<VdecAccess> w = writes();
  ASSERT_GE(w.size(), 3u);
  // The buffer's writes must be the last three of the whole program, after the lists and the
  // clearing of 0xA71C.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w[w.size() - 3 + i].offset, 0xA938u);
  EXPECT_EQ(writes_to(0xA938), (std::vector<uint32_t>{0x80FF, 0xFF, 0x1FF}));
  EXPECT_EQ(state().combUpdated, 1u);
  EXPECT_EQ(vdecA108LoopFlag, 0u);
}

// A refused number may change the two bookkeeping values, activeStandard and the loop flag, but no
// register.
TEST_F(VdecStandard, StandardTwentySevenIsRefusedButReported) {
  vdecA108LoopFlag = 1;
  log_on();
  EXPECT_EQ(program(27), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().activeStandard, 27u);
  EXPECT_EQ(vdecA108LoopFlag, 0u);
  EXPECT_EQ(program(0), HFW_VDEC_ERR_NOT_APPLICABLE);
  // The log still runs from before the first call, so this covers the refusals of both 27 and 0.
  EXPECT_TRUE(writes().empty());

  // Through host command 4, 27 reaches the program when it is stored already.
  state().standard = 27;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 27), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_STANDARD), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 27u);
}

}  // namespace
