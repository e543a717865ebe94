// The VLBW instruction packer: every word's fields and masks from the
// instruction-fields record, the words stored through WC_SETVLBW_Function
// (29 and 30 twice), the column check of units 1 and 2, the upper bytes of
// words 4-8 on the chips that carry them, and a pass through the fill and
// the packer into a command slot.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/testing/standin.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

// One recorded call: the byte offset, four times the word index, and the value as passed in,
// before the mask is applied.
struct Store {
  uint32_t offset, value;
};
std::vector<Store> g_stores;

}  // namespace

// Records the call, then forwards it to the real function, so the image still gets its masked word
// and the caller its real result. A null value pointer is recorded as 0, so the log can't tell it
// from a stored zero.
VYR_STANDIN(uint32_t, WC_SETVLBW_Function,
            (uint32_t* image, uint32_t offset, uint32_t mask, const char* name, const uint32_t* value)) {
  g_stores.push_back({offset, value ? *value : 0});
  return VYR_REAL(WC_SETVLBW_Function)(image, offset, mask, name, value);
}

namespace ovlk {
namespace {

using Image = std::array<uint32_t, 32>;
using F = VLBW_INSTRUCTION_FIELDS;

class LbInstruction : public OvlBoard {
 protected:
  // Packs a copy of the record, since the packer takes a non-const pointer and the callers reuse
  // theirs. The image starts as 0xDEADBEEF, so a word the packer skips shows up as a mismatch
  // instead of passing as zero.
  Image pack(const F& f, uint32_t device = 0x4865, uint32_t unit = 0) {
    // The chip is set on the fixture's info at every call, so a test that packs for several chips
    // gets no leftover from the pack before.
    info()->chip_id = device;
    F copy = f;
    Image image;
    image.fill(0xDEADBEEF);
    g_stores.clear();
    WriteLBInstructionFields(info(), &copy, image.data(), unit);
    return image;
  }
};

// An empty record: only the fixed bits.
TEST_F(LbInstruction, AnEmptyRecordCarriesOnlyTheFixedBits) {
  const Image w = pack(F{});
  for (uint32_t i = 0; i < 32; ++i) {
    // These fixed bits come back in the expected values of words 2 and 31 in the tests below:
    // tiled alone gives 0xA00 | 1 = 0xA01.
    const uint32_t fixed = i == 2 ? 0xA00u : i == 31 ? 0x50u : 0u;
    EXPECT_EQ(w[i], fixed) << "word " << i;
  }
}

// Every member at all ones: each word is its fields' bits within its mask.
TEST_F(LbInstruction, AllOnesFillEachWordsFieldsWithinItsMask) {
  F f;
  // Setting whole bytes also overfills members wider than their bits in the word, so a missing
  // mask would spill into a neighbouring field.
  std::memset(&f, 0xFF, sizeof f);
  // clang-format off
  const Image expected = {
      0x1FFF1FFF, 0x1FFF1FFF, 0x76072A73, 0xF333FFFF, 0x3FF37FF3, 0x1F01FFFF, 0x1F01FFFF, 0x1F01FFFF,
      0x1F01FFFF, 0x0730FF03, 0x3770F3FF, 0x3F0FF331, 0x3F1FFFFF, 0x7FF0FFF7, 0xFFFFFFFF, 0x00FFFFFF,
      0x7FF07F33, 0x01330F7E, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x3F330113,
      0xFFFFFFFF, 0xFFFFFF77, 0xFFFFFFFF, 0xCF0F0F0F, 0xFFFFFFFF, 0xFFFFD3FF, 0xFFFF7F7F, 0x1FFFFF53};
  // clang-format on
  const Image w = pack(f);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(w[i], expected[i]) << "word " << i;
  // On 0x4884 words 5-8 also take the upper bytes in bits 17-23 and 29.
  const Image x = pack(f, vyr::kDeviceWordM433Rev1);
  // Word 4 already has bits 17 and 29 set here, and its bits 18 and 19 stay clear, so the upper
  // byte makes no difference to it.
  EXPECT_EQ(x[4], 0x3FF37FF3u);
  // 0x1F01FFFF with the upper bits 0x20FE0000 added gives 0x3FFFFFFF.
  for (uint32_t i = 5; i <= 8; ++i) EXPECT_EQ(x[i], 0x3FFFFFFFu) << "word " << i;
}

// One member set: the word and bits it lands in.
TEST_F(LbInstruction, EachMemberLandsInItsWordAndBits) {
  // One member, the word it goes to and what that whole word must then hold. Word 32 lies past the
  // image and marks a member that must change nothing.
  struct Case {
    const char* member;
    std::function<void(F&)> set;
    // The complete word, fixed bits included: luma step-by 5 goes in at bit 4, so word 2 is 0xA00
    // | 0x50 = 0xA50.
    uint32_t word, value;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"first column", [](F& f) { f.val_OV_SOURCE_X_START = 0x1234; }, 0, 0x1234},
      {"first line", [](F& f) { f.val_OV_SOURCE_Y_START = 0xFFFF; }, 0, 0x1FFF0000},
      {"last column", [](F& f) { f.val_OV_SOURCE_X_END = 719; }, 1, 719},
      {"last line", [](F& f) { f.val_OV_SOURCE_Y_END = 479; }, 1, 479u << 16},
      {"tiled", [](F& f) { f.val_SURFACES_ARE_TILED = 1; }, 2, 0xA01},
      {"luma step-by", [](F& f) { f.val_OV_P1_H_STEP_BY = 5; }, 2, 0xA50},
      {"luma pre-down-scale", [](F& f) { f.val_OV_P1_PREDWNSC = 1; }, 2, 0x2A00},
      {"chroma step-by", [](F& f) { f.val_OV_P23_H_STEP_BY = 0xF; }, 2, 0x70A00},
      {"new pre-down-scaler", [](F& f) { f.val_OV_NEW_PREDWNSC_EN = 1; }, 2, 0x4000A00},
      {"word 2 bit 30", [](F& f) { f.word2_bit30 = 1; }, 2, 0x40000A00},
      {"vertical increment", [](F& f) { f.val_OV_V_INC = 0x7FFFF; }, 3, 0x3FFFF},
      {"capture odd buffer", [](F& f) { f.val_VC_ODD_FLD_BUF_NO = 3; }, 3, 0x3000000},
      {"four fields", [](F& f) { f.val_VC_WEAVE_FOUR_FIELDS = 1; }, 3, 0x80000000},
      {"luma accumulator", [](F& f) { f.val_OV_P1_V_ACCUM_INIT = 0x7FF; }, 4, 0x7FF0},
      {"chroma accumulator", [](F& f) { f.val_OV_P23_V_ACCUM_INIT = 0x201; }, 4, 0x20100000},
      {"buffer 0 page", [](F& f) { f.val_VID_BUF0_BASE_ADRS = 0x2468; }, 5, 0x2468},
      {"buffer 0 unit", [](F& f) { f.val_VID_BUF0_BASE_OFS = 0x15; }, 5, 0x15000000},
      {"buffer 3 page", [](F& f) { f.val_VID_BUF3_BASE_ADRS = 0x3FFFF; }, 8, 0x1FFFF},
      {"source pitch", [](F& f) { f.val_SRC_PITCH = 0x1E; }, 9, 0x1E00},
      {"first line even", [](F& f) { f.val_OV_P1_FIRST_LINE_EVEN = 1; }, 9, 0x200000},
      {"pattern length", [](F& f) { f.val_OV_DEINT_PAT_LEN_M1 = 6; }, 9, 0x6000000},
      {"deinterlace pattern", [](F& f) { f.val_OV_DEINT_PAT = 0x6EE; }, 10, 0x2EE},
      {"adaptive adjust", [](F& f) { f.val_DeinterlaceAdaptiveAdj = 5; }, 10, 0x5000},
      {"four-line enable", [](F& f) { f.val_DeinterlaceAdaptive4LineEn = 1; }, 10, 0x10000000},
      {"the fixed one", [](F& f) { f.one_after_adaptive = 1; }, 11, 1},
      {"request interval", [](F& f) { f.val_OV_REQ_INTERVAL = 0xA5; }, 11, 0xA5000},
      {"read-write margin", [](F& f) { f.val_OV_LB_RW_MARGIN = 0x3F; }, 11, 0x3F000000},
      {"writer offset", [](F& f) { f.val_VLBW_BUF_OFFSET = 0x1579B; }, 12, 0x1579B},
      {"writer pitch", [](F& f) { f.val_VLBW_PITCH = 0x0F; }, 12, 0x0F000000},
      {"spacing sixteenths", [](F& f) { f.val_VLBW_SPACING_M1_LSB = 9; }, 13, 0x90},
      {"height", [](F& f) { f.val_VLBW_HEIGHT = 540; }, 13, 540u << 20},
      {"debug word", [](F& f) { f.val_OVx_DEBUG = 0x89ABCDEF; }, 14, 0x89ABCDEF},
      {"second debug word", [](F& f) { f.val_OVx_DEBUG2 = 0x12345678; }, 15, 0x5678},
      {"pulldown update Y", [](F& f) { f.val_V1_PD_UPDATE_Y_ACCUM_REGS_EN = 1; }, 15, 1u << 16},
      {"pulldown enable", [](F& f) { f.val_V1_PD_ENABLE = 1; }, 15, 1u << 18},
      {"pulldown UV pass", [](F& f) { f.val_V1_PD_UV_MHM_PASS_SEL = 1; }, 15, 1u << 21},
      {"packer's byte", [](F& f) { f.packer_byte = 3; }, 15, 3u << 22},
      {"odd buffer", [](F& f) { f.val_ODD_FLD_BUF_NO = 2; }, 16, 0x20},
      {"decoder mode", [](F& f) { f.val_MPEG_SW_CNTRL_MODE = 1; }, 16, 0x4000},
      {"decoder spacing", [](F& f) { f.val_MPEG_BUF_VERT_SPACING = 0x7FF; }, 16, 0x7FF00000},
      {"pick nearest", [](F& f) { f.val_VERT_PICK_NEAREST = 1; }, 17, 2},
      {"format", [](F& f) { f.val_SURFACE_FORMAT = 13; }, 17, 0xD00},
      {"the fixed two", [](F& f) { f.two_after_format = 2; }, 17, 0x200000},
      {"first tap", [](F& f) { f.val_OV_FOUR_TAP_COEF[0] = 0x87; }, 18, 0x07},
      {"eighth tap", [](F& f) { f.val_OV_FOUR_TAP_COEF[7] = 0x40; }, 19, 0x40000000},
      {"last tap", [](F& f) { f.val_OV_FOUR_TAP_COEF[19] = 0x05; }, 22, 0x05000000},
      {"tap 3 select", [](F& f) { f.val_VFIR_TAP3_INPUT_SEL = 2; }, 23, 0x8000000},
      {"tap 2 second select", [](F& f) { f.val_OV_VFIR_TAP2_INPUT_SEL2 = 3; }, 23, 0x30000000},
      {"input constant", [](F& f) { f.val_VFIR_INPUT_CONST[3] = 0x80; }, 24, 0x80000000},
      {"curve bypass", [](F& f) { f.val_PWLT_BYPASS_SEL = 7; }, 25, 0x70},
      {"zone 3 start", [](F& f) { f.val_PWLT_ZONE3_START = 0xC0; }, 25, 0xC0000000},
      {"mantissa 1", [](F& f) { f.val_PWLT_ZONE_SLOPE_MANTISSA[1] = 0x99; }, 26, 0x9900},
      {"exponent 2", [](F& f) { f.val_PWLT_ZONE_SLOPE_EXPONENT[2] = 0x1F; }, 27, 0xF0000},
      {"curve second select", [](F& f) { f.val_OV_PWLT_INPUT_SEL2 = 2; }, 27, 0x80000000},
      {"intercept 0", [](F& f) { f.val_PWLT_ZONE_INTERCEPT[0] = 0x40; }, 28, 0x40},
      {"end-of-line delay", [](F& f) { f.val_VLBW_EXTRA_EOL_DELAY = 0x7AB; }, 29, 0x3AB},
      {"pulldown counters", [](F& f) { f.val_OV_PD_CNTS_EN = 1; }, 29, 1u << 12},
      {"skip top and bottom", [](F& f) { f.val_SR_SKIP_TOP_BOT_LINE = 2; }, 29, 2u << 14},
      {"result operation 1", [](F& f) { f.val_VLBW_DEINT_RES_OP1 = 1; }, 29, 1u << 16},
      {"result operation 8", [](F& f) { f.val_VLBW_DEINT_RES_OP8 = 1; }, 29, 1u << 23},
      {"noise measurement", [](F& f) { f.val_OV_DEINT_NM_ENABLE = 1; }, 29, 1u << 24},
      {"median skip", [](F& f) { f.val_SR_CONF_NEEDED_TO_SKIP_MED5 = 0xF; }, 29, 0xFu << 25},
      {"edge option", [](F& f) { f.val_SI_EDGE_OPTION = 3; }, 29, 3u << 29},
      {"2-field slack", [](F& f) { f.val_NEW_2FMOT_SLACK = 0xA; }, 30, 0xA},
      {"4-field gain", [](F& f) { f.val_NEW_4FMOT_GAIN = 7; }, 30, 0x7000},
      {"SERA operation", [](F& f) { f.val_SRA_OP_SEL = 1; }, 30, 1u << 16},
      {"threshold 2", [](F& f) { f.val_VLBW_SR_CONF_THRESHOLD_FACT2 = 0xC; }, 30, 0xCu << 24},
      {"confidence for SAD 0", [](F& f) { f.val_VLBW_CONFIDENCE_FOR_SAD_0 = 5; }, 30, 5u << 28},
      {"zero confidence", [](F& f) { f.val_VLBW_SR_ZERO_CONF = 1; }, 30, 1u << 31},
      {"linked", [](F& f) { f.val_LinkNext = 1; }, 31, 0x51},
      {"finished interrupt", [](F& f) { f.val_VLBW_GEN_INT_WHEN_FINISHED = 1; }, 31, 0x52},
      {"next slot", [](F& f) { f.val_NextInstAddr = 0xFFFFFFFF; }, 31, 0x1FFFFF50},
      // Not carried: the advanced line buffer and its lengths.
      {"advanced line buffer", [](F& f) { f.val_LB_ADV_MODE_EN = 1; }, 32, 0},
      {"luma line length", [](F& f) { f.val_P1_LB_LINE_LENGTH = 0x7F; }, 32, 0},
      {"chroma wrap length", [](F& f) { f.val_P23_LB_WRAP_LENGTH = 0x7F; }, 32, 0},
  };
  // clang-format on
  const Image empty = pack(F{});
  // Each case starts from a zeroed record and checks all 32 words against the empty pack, so a
  // member that leaks into a second word fails as surely as one that lands in the wrong place.
  for (const Case& c : cases) {
    F f{};
    c.set(f);
    const Image w = pack(f);
    for (uint32_t i = 0; i < 32; ++i) {
      // With c.word at 32 the index never matches, so every word is compared with the empty
      // record's.
      EXPECT_EQ(w[i], i == c.word ? c.value : empty[i]) << c.member << ", word " << i;
    }
  }
}

TEST_F(LbInstruction, WordsAreStoredInOrderWith29And30ClearedFirst) {
  F f{};
  f.val_VLBW_EXTRA_EOL_DELAY = 5;
  f.val_SRA_OP_SEL = 1;
  pack(f);
  std::vector<uint32_t> offsets, values;
  for (const Store& s : g_stores) offsets.push_back(s.offset);
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < 32; ++i) {
    // Words 29 and 30 are each stored twice in a row, so their offsets, 116 and 120, are expected
    // twice.
    if (i == 29 || i == 30) expected.push_back(4 * i);
    expected.push_back(4 * i);
  }
  EXPECT_EQ(offsets, expected);
  // 32 words and two extra stores. This must be an ASSERT, because the lines below index the
  // vector and would read past its end if stores were missing.
  ASSERT_EQ(g_stores.size(), 34u);
  // Up to entry 28 the entry number equals the word number. Entries 29 and 30 are then the clear
  // and the value of word 29, entries 31 and 32 those of word 30, and entry 33 is word 31.
  EXPECT_EQ(g_stores[29].value, 0u);
  EXPECT_EQ(g_stores[30].value, 5u);
  EXPECT_EQ(g_stores[31].value, 0u);
  EXPECT_EQ(g_stores[32].value, 1u << 16);
}

TEST_F(LbInstruction, AStoredWordIsTheValueWithinItsMask) {
  uint32_t image[32] = {};
  const uint32_t v = 0xFFFFFFFF;
  // Byte offset 8 is word 2. With all ones as input, both the return value and the stored word
  // equal the mask.
  EXPECT_EQ(WC_SETVLBW_Function(image, 8, 0x76072F73, "VLBW_INST_2", &v), 0x76072F73u);
  EXPECT_EQ(image[2], 0x76072F73u);
  EXPECT_EQ(image[1], 0u);
  // An offset outside the 32 words stores nothing.
  EXPECT_EQ(WC_SETVLBW_Function(image, 128, 0xFFFFFFFF, "VLBW_INST_32", &v), 0u);
  // Offset 6 is inside the image but not a multiple of four. Rounding it down would hit word 1,
  // which must stay zero.
  EXPECT_EQ(WC_SETVLBW_Function(image, 6, 0xFFFFFFFF, "VLBW_INST_1", &v), 0u);
  EXPECT_EQ(image[1], 0u);
}

// The check only reports: a column above 4095 is still packed into its 13-bit field. Unit 0 isn't
// checked at all.
TEST_F(LbInstruction, UnitsOneAndTwoReportColumnsAbove4095AndPackOn) {
  // The report counts are what this one pack adds, not totals.
  struct Case {
    uint32_t unit;
    uint16_t first, last;
    size_t first_reports, last_reports;
  };
  const char kFirst[] = "wvlbwstrct->val_OV_SOURCE_X_START value too large for mask";
  const char kLast[] = "wvlbwstrct->val_OV_SOURCE_X_END value too large for mask";
  // Running totals, because trace_count is compared with the reports of all the packs so far.
  size_t first = 0, last = 0;
  // 4095 is the largest silent column and 4096 the smallest reported one. The first case gives
  // unit 0 two columns above the limit and expects no report.
  for (const Case& c :
       {Case{0, 5000, 4096, 0, 0}, Case{1, 5000, 4095, 1, 0}, Case{2, 4095, 4096, 0, 1}, Case{1, 4096, 8191, 1, 1}}) {
    F f{};
    f.val_OV_SOURCE_X_START = c.first;
    f.val_OV_SOURCE_X_END = c.last;
    const Image w = pack(f, 0x4865, c.unit);
    first += c.first_reports;
    last += c.last_reports;
    EXPECT_EQ(trace_count(kFirst), first) << "unit " << c.unit << " first " << c.first;
    EXPECT_EQ(trace_count(kLast), last) << "unit " << c.unit << " last " << c.last;
    // All the columns used are at most 8191 = 0x1FFF, so the mask leaves them whole even when they
    // were reported.
    EXPECT_EQ(w[0], c.first & 0x1FFFu) << "still written, masked";
    EXPECT_EQ(w[1], c.last & 0x1FFFu);
  }
}

TEST_F(LbInstruction, TheUpperBytesOfWords4To8OnlyOnTheSecondSelectChips) {
  F f{};
  // The low seven bits go to bits 17-23 and the eighth to bit 29, so 0x81 becomes 0x00020000 |
  // 0x20000000 = 0x20020000. In the same way 0x7F becomes 0x00FE0000.
  f.upper[0] = 0x81;  // 7-bit 1 and the eighth bit
  f.upper[1] = 0x7F;
  f.upper[2] = 0x80;
  f.upper[3] = 0x01;
  // upper[0] serves both words 4 and 5, and only when upper_extended is set. upper[1] to upper[3]
  // go to words 6 to 8 whatever that flag says.
  struct Case {
    uint32_t device;
    uint8_t extended;
    Image::value_type w4, w5, w6, w7, w8;
  };
  // The last case sets the flag on a chip without these bits and expects all five words to stay
  // zero: the chip decides first, then the flag.
  for (const Case& c : {Case{vyr::kDeviceWordM433Rev1, 1, 0x20020000, 0x20020000, 0x00FE0000, 0x20000000, 0x00020000},
                        Case{vyr::kDeviceWordM433Rev1, 0, 0, 0, 0x00FE0000, 0x20000000, 0x00020000},
                        Case{0x14872, 1, 0x20020000, 0x20020000, 0x00FE0000, 0x20000000, 0x00020000},
                        Case{0x124865, 1, 0, 0, 0, 0, 0}}) {
    f.upper_extended = c.extended;
    const Image w = pack(f, c.device);
    EXPECT_EQ(w[4], c.w4) << std::hex << c.device << " extended " << int{c.extended};
    EXPECT_EQ(w[5], c.w5) << std::hex << c.device << " extended " << int{c.extended};
    EXPECT_EQ(w[6], c.w6) << std::hex << c.device;
    EXPECT_EQ(w[7], c.w7) << std::hex << c.device;
    EXPECT_EQ(w[8], c.w8) << std::hex << c.device;
  }
}

// A pass filled and packed into its slot as the command-list packer does.
TEST_F(LbInstruction, APassReachesItsCommandSlot) {
  LOOP_BACK_OP p = {};
  // The address is split at 2048 bytes: 0x01234567 >> 11 is page 0x2468, and the remainder 0x567
  // >> 6 is unit 0x15. The low six bits are not carried.
  p.rv_VID_BUF0_BASE_ADRS = 0x01234567;
  // 0x780 is 1920 bytes, which is 30 units of 64 for the source pitch and 15 units of 128 for the
  // writer pitch.
  p.SRC_PITCH_IN_BYTES = 0x780;
  p.rv_VLBW_PITCH = 0x780;
  p.rfv_SURFACE_FORMAT = 13;
  p.ExtraValid = 1;
  p.Extra[2] = 7;
  p.rfv_OV0_SOURCE_X_END = 719;
  info()->chip_id = vyr::kDeviceWordM433Rev1;
  VLBW_INSTRUCTION_FIELDS f;
  OvlhkiOverlayState s{};
  uint8_t* slot = nullptr;
  // slot is the CPU's view of the block that address names, so the test can read back what the
  // load stored there.
  const uint32_t address = video_block(256, &slot);
  // The fill has to come before the packer, since f gets its contents from it. The last argument
  // is the next slot's byte address, which ends up in word 31 as the link.
  Fill_VLBW_InstructionFieldsStruct(info(), &f, &s, 1, &p, 1, 0x00ABCD80);
  uint32_t image[32] = {};
  WriteLBInstructionFields(info(), &f, image, 1);
  // The load runs inside disptest::kernel, while the fill and the packer are called directly.
  disptest::kernel([&] {
    LoadVLBWCommand(info(), address, image);
    return 0;
  });
  uint32_t w[32];
  std::memcpy(w, slot, sizeof w);
  EXPECT_EQ(w[1], 719u);
  EXPECT_EQ(w[2], 0xA00u);
  EXPECT_EQ(w[5], 0x15002468u) << "page 0x2468, unit 0x15";
  EXPECT_EQ(w[9], 0x1E00u) << "pitch 0x1E in 64-byte units";
  EXPECT_EQ(w[11], 1u) << "the fixed one";
  EXPECT_EQ(w[12], 0x0F000000u) << "writer pitch 0x0F in 128-byte units";
  EXPECT_EQ(w[15], 0x300u) << "the extra words' second debug word";
  EXPECT_EQ(w[17], 0x200D00u) << "format 13 and the fixed two";
  EXPECT_EQ(w[29], 1u << 22) << "result operation 7 marked by the extra words";
  // 0x00ABCD80 / 128 = 0x1579B, placed from bit 8, plus the fixed 0x50 and the link bit 0x01.
  EXPECT_EQ(w[31], 0x01579B51u) << "linked to slot 0x00ABCD80 / 128";
}

}  // namespace
}  // namespace ovlk
