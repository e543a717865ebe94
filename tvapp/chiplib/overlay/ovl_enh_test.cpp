// The kernel transfers and the enhancement entries: proxies with their
// statuses and tables, filter sets, polling values, the motion detector's
// table, the HBE and DR commands, HEE, edge enhancement, the FB probe on
// the manual clock and the forced active colour. No path leaves a transfer
// buffer allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

// The delay comes in microseconds and the manual clock counts nanoseconds. The value is widened
// before the multiplication because 32 bits would overflow past about 4.29 seconds; a 50 ms wait
// of 50000 becomes 50,000,000.
void clock_sleep(uint32_t us) { pc::advance(uint64_t{us} * 1000); }
void no_wait(uint32_t) {}

// Every test here is also a leak check: SetUp notes how many video-memory blocks are outstanding
// and TearDown expects the same number again, so refused and failed commands must release their
// buffer too.
class OvlEnhancement : public ovltest::OverlaysBoard {
 protected:
  void SetUp() override {
    OverlaysBoard::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this test the
    // lines below would run on a board that did not come up.
    if (HasFatalFailure()) return;
    ovltest::clear_messages();
    console_.clear();
    // Taken after the board is up, so blocks that its own start allocated belong to the baseline.
    blocks_ = ovltest::outstanding_video_blocks();
  }
  void TearDown() override {
    // Compared before the base class takes the board down, so nothing released there can hide a
    // leak.
    EXPECT_EQ(ovltest::outstanding_video_blocks(), blocks_) << "a transfer buffer was left allocated";
    // The sleeper outlives a test, so one that installed clock_sleep must not pass it on to the
    // next.
    VyrCore_HostSetSleeper(no_wait);
    OverlaysBoard::TearDown();
  }
  int blocks_ = 0;
};

TEST_F(OvlEnhancement, ProxyStatusesAndChecks) {
  struct Case {
    uint32_t status;
    int result;
  };
  // A non-zero engine status is added to kOvlKernelStatusBase and capped at kOvlKernelStatusMax:
  // 10 gives 0x0D000016, 11 reaches the cap at 0x0D000017, and 200 stays there.
  for (const Case& c :
       {Case{0, 0}, Case{1, 0x0D00000D}, Case{10, 0x0D000016}, Case{11, 0x0D000017}, Case{200, 0x0D000017}}) {
    // Reply word 0 is the status and word 1 the value that a read hands to the caller.
    ovltest::script_reply(OVL_HKI_ASE_STD_CMD, {c.status, 5});
    uint32_t data = 0;
    EXPECT_EQ(HwlOvl_ASEGetEnable(h_[3], 7, 8, &data), c.result) << c.status;
    EXPECT_EQ(data, c.result == 0 ? 5u : 0u) << "read values only on success";
  }
  ovltest::clear_messages();
  EXPECT_EQ(HwlOvl_ASESetEnable(h_[3], 0, 0, nullptr), HWL_ERROR_NULL_POINTER);
  // Command 0 is invalid as well, yet the null pointer is what gets reported: the data pointer is
  // checked before the command.
  EXPECT_EQ(Ovl_ASEProxy(h_[3], 0, 0, 0, nullptr), HWL_ERROR_NULL_POINTER);
  uint32_t word = 1;
  EXPECT_EQ(Ovl_ASEProxy(h_[3], 0, 0, 0, &word), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Ovl_VSNRProxy(h_[3], 0, 0, 13, &word), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Ovl_WFILTERProxy(h_[3], 0, 0, 8, &word), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_VSNRSetEnable(h_[4], 0, 0, &word), HWL_ERROR_NOT_SUPPORTED);
  // Both the table number and the pointer are bad; the answer shows that the table number is
  // tested first.
  EXPECT_EQ(HwlOvl_ASESetNMNRLUT(h_[3], 0, 0, 3, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_ASEBasicCmd(nullptr, 0, 0), HWL_ERROR_INVALID_HANDLE);
  // All the refusals above must happen before a message is sent.
  EXPECT_TRUE(ovltest::messages().empty());

  ovltest::script_reply(OVL_HKI_VSNR_STD_CMD, {0, 0});
  ASSERT_EQ(HwlOvl_VSNRBasicCmd(h_[3], 4, 5), 0);
  word = 0x1234;
  ASSERT_EQ(HwlOvl_VSNRSetEnable(h_[3], 6, 7, &word), 0);
  const auto m = ovltest::messages_of(OVL_HKI_VSNR_STD_CMD);
  ASSERT_EQ(m.size(), 2u);
  // These proxies give the count in bytes: command, value and value2 make 12, and the data word of
  // the enable makes 16. The HBE and DR messages further down count words instead.
  EXPECT_EQ(m[0].count, 12u);
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload, m[0].payload + 3)), (std::vector<uint32_t>{1, 4, 5}));
  EXPECT_EQ(m[1].count, 16u);
  EXPECT_EQ((std::vector<uint32_t>(m[1].payload, m[1].payload + 4)), (std::vector<uint32_t>{2, 6, 7, 0x1234}));
}

TEST_F(OvlEnhancement, LookUpTablesTravelThroughTheBuffer) {
  std::vector<uint8_t> lut(kOvlAseLutBytes);
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint8_t>(i * 7);
  // The capture works in whole words, so 1600 of the 1602 table bytes are compared.
  ovltest::capture_transfer(OVL_HKI_ASE_STD_CMD, 1600);
  ASSERT_EQ(HwlOvl_ASESetNMNRLUT(h_[3], 1, 2, 2, lut.data()), 0);
  auto m = ovltest::messages_of(OVL_HKI_ASE_STD_CMD);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[0], 6u) << "the second table";
  const auto block = ovltest::captured_transfer();
  ASSERT_EQ(block.size(), 400u);
  EXPECT_EQ(std::memcmp(block.data(), lut.data(), 1600), 0);

  // A read hands the buffer back even when the engine reports a failure.
  std::vector<uint8_t> back(kOvlWfilterLutBytes, 0xEE);
  // Status 3 becomes 0x0D00000F. Unlike the single-word reads, which leave the caller's data alone
  // on failure, a table read copies the buffer out anyway, and the 0xEE fill makes that copy
  // visible.
  ovltest::script_reply(OVL_HKI_ASE_STD_CMD, {3, 0});
  EXPECT_EQ(HwlOvl_WFILTERGetNMLUT(h_[3], 0, 0, back.data()), 0x0D00000F);
  EXPECT_EQ(back, std::vector<uint8_t>(kOvlWfilterLutBytes, 0)) << "the zeros the buffer was cleared to";
  m = ovltest::messages_of(OVL_HKI_ASE_STD_CMD);
  EXPECT_EQ(m.back().payload[0], 12u);

  // The WFILTER enable needs ASE in its NM mode.
  ovltest::script_reply(OVL_HKI_ASE_STD_CMD, {0, 0});
  uint32_t on = 1;
  // Enabling first asks for the ASE enable over the same message; a value of 0 there refuses the
  // call, and 1 lets it through.
  EXPECT_EQ(HwlOvl_WFILTERSetEnable(h_[3], 0, 0, &on), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("enable ase in NM mode"));
  ovltest::script_reply(OVL_HKI_ASE_STD_CMD, {0, 1});
  ASSERT_EQ(HwlOvl_WFILTERSetEnable(h_[3], 0, 0, &on), 0);
  m = ovltest::messages_of(OVL_HKI_ASE_STD_CMD);
  // The ASE query precedes the enable on this message, so only the last one recorded is the
  // WFILTER command, with the enable in word 3.
  EXPECT_EQ(m.back().payload[0], 9u);
  EXPECT_EQ(m.back().payload[3], 1u);
}

TEST_F(OvlEnhancement, FilterSetsAreCheckedAndLaidOut) {
  int16_t coefficients[2 * 4] = {1, -2, 3, -4, 5, -6, 7, -8};
  OvlFilterSets sets{};
  sets.count = 1;
  // The low byte gives the phases as half its value plus one, so 2 means two phases; the next byte
  // is the tap count.
  sets.set[0] = {2u | 4u << 8, 0x55, coefficients, 0x66};       // two phases of four taps
  ovltest::capture_transfer(OVL_HKI_SET_FILTER_SETS, 400 * 4);  // the count and the first set
  ovltest::script_reply(OVL_HKI_SET_FILTER_SETS, {1});
  ASSERT_EQ(HwlOvl_SetFilterSets(h_[3], 8, 9, &sets), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SET_FILTER_SETS);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[1], 8u);
  EXPECT_EQ(m[0].payload[2], 9u);
  const auto b = ovltest::captured_transfer();
  ASSERT_EQ(b.size(), 400u);
  // The count is a single byte, so the rest of the word is masked off.
  EXPECT_EQ(b[0] & 0xFF, 1u);
  EXPECT_EQ(b[1], 2u | 4u << 8);
  EXPECT_EQ(b[2], 0x55u);
  EXPECT_EQ(static_cast<int32_t>(b[4]), -2) << "phase 0, tap 1, sign-extended";
  // Coefficients start at word 3 and each phase takes ten words however many taps are used, so
  // phase 1, tap 3 is word 3 + 10 + 3 = 16.
  EXPECT_EQ(static_cast<int32_t>(b[3 + 10 + 3]), -8) << "phase 1, tap 3";
  // The first set begins at word 1 and is 323 words long, which puts its last word at 1 + 322 =
  // 323.
  EXPECT_EQ(b[323], 0x66u);

  // This message answers the other way round from the proxies: 1 is success and 0 is failure.
  ovltest::script_reply(OVL_HKI_SET_FILTER_SETS, {0});
  EXPECT_EQ(HwlOvl_SetFilterSets(h_[3], 0, 0, &sets), HWL_ERROR_OUT_OF_RESOURCE) << "the engine answered 0";
  ovltest::clear_messages();
  struct Case {
    uint32_t name;
    uint32_t type;
    uint32_t count;
    int result;
  };
  const Case cases[] = {
      {3, 2u | 11u << 8, 1, HWL_ERROR_NOT_SUPPORTED},  // 11 taps
      {3, 33u | 4u << 8, 1, HWL_ERROR_NOT_SUPPORTED},
      {4, 24u | 4u << 8, 1, HWL_ERROR_NOT_SUPPORTED},  // more than 16 on the second overlay
      {3, 2u | 4u << 8, 17, HWL_ERROR_BAD_PARAMETER},  // more sets than the buffer holds
  };
  for (const Case& c : cases) {
    OvlFilterSets s{};
    s.count = static_cast<uint8_t>(c.count);
    // The coefficient pointers stay null, so each case must be refused before any coefficient is
    // read. For a count of 17 only the sixteen existing records are filled.
    for (auto& set : s.set) set = {c.type, 0, nullptr, 0};
    EXPECT_EQ(HwlOvl_SetFilterSets(h_[c.name], 0, 0, &s), c.result) << c.name << " " << std::hex << c.type;
  }
  sets.count = 17;
  // Calling the worker directly shows that it checks the count itself and does not rely on the API
  // entry.
  EXPECT_EQ(Ovl_SetFilterSets(h_[3], nullptr, 0, 0, &sets), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(ovltest::messages().empty());
  int16_t thirteen_phases[13 * 4] = {};
  // 24 / 2 + 1 = 13 phases, matching the array. The phase limit depends on the overlay, so the
  // same set passes on one and is refused on the other.
  sets.set[0] = {24u | 4u << 8, 0, thirteen_phases, 0};
  sets.count = 1;
  ovltest::script_reply(OVL_HKI_SET_FILTER_SETS, {1});
  EXPECT_EQ(HwlOvl_SetFilterSets(h_[3], 0, 0, &sets), 0) << "24 passes on the first video overlay";
  EXPECT_EQ(HwlOvl_SetFilterSets(h_[4], 0, 0, &sets), HWL_ERROR_NOT_SUPPORTED);

  // Read back: an engine reply of 0 answers 35; else the sets come back.
  int16_t out[8] = {};
  OvlFilterSets got{};
  // The caller supplies the storage for the coefficients; the read fills it through this pointer.
  got.set[0].coefficients = out;
  ovltest::script_reply(OVL_HKI_GET_FILTER_SETS, {0});
  EXPECT_EQ(HwlOvl_GetFilterSets(h_[3], 0, 0, &got), HWL_ERROR_FW_BAD_REPLY);
  ovltest::script_reply(OVL_HKI_GET_FILTER_SETS, {1});
  ASSERT_EQ(HwlOvl_GetFilterSets(h_[3], 0, 0, &got), 0);
  EXPECT_EQ(got.count, 0u) << "the zeroed buffer the engine left alone";
}

TEST_F(OvlEnhancement, PollingValuesNeedTheBlockEnabled) {
  uint32_t words[2] = {};
  ovltest::script_reply(OVL_HKI_VSNR_STD_CMD, {0, 0});
  // The entry reads the block's enable first and gives up on 0, so no polling message may follow.
  EXPECT_EQ(HwlOvl_VSNRGetPollingValues(h_[3], 0, 0, words), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_GET_VSNR_POLLING).empty());
  ovltest::script_reply(OVL_HKI_VSNR_STD_CMD, {0, 1});
  ovltest::script_reply(OVL_HKI_GET_VSNR_POLLING, {1});
  ASSERT_EQ(HwlOvl_VSNRGetPollingValues(h_[3], 2, 3, words), 0);
  EXPECT_EQ(words[0], 0u);
  const auto m = ovltest::messages_of(OVL_HKI_GET_VSNR_POLLING);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[1], 2u);
  ovltest::script_reply(OVL_HKI_GET_VSNR_POLLING, {0});
  EXPECT_EQ(Ovl_GetVsnrPollingvalues(h_[3], 0, 0, words), HWL_ERROR_FW_BAD_REPLY);
  // The nines show that the values are really overwritten, as zeros would look the same either
  // way.
  int32_t values[3] = {9, 9, 9};
  ovltest::script_reply(OVL_HKI_ASE_STD_CMD, {0, 1});
  ovltest::script_reply(OVL_HKI_GET_ASE_POLLING, {1});
  ASSERT_EQ(HwlOvl_ASEGetPollingValues(h_[3], 0, 0, values), 0);
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(Ovl_GetAsePollingvalues(h_[4], 0, 0, values), HWL_ERROR_NOT_SUPPORTED);
}

TEST_F(OvlEnhancement, MotionDetectorTableGoesWithoutAWait) {
  std::vector<uint8_t> table(kOvlDeiLutBytes);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  // The capture covers 5120 of the table's 5124 bytes.
  ovltest::capture_transfer(OVL_HKI_SET_DEI_LUT, 5120);
  ASSERT_EQ(HwlOvl_SetLBMotionDetectorDeiLut(h_[3], table.data()), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SET_DEI_LUT);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].count, 1u);
  EXPECT_EQ(std::memcmp(ovltest::captured_transfer().data(), table.data(), 5120), 0);
  // An overlay without this table and a null handle both answer with the start failure here, not
  // with the unsupported or invalid-handle codes used by the other entries.
  EXPECT_EQ(HwlOvl_SetLBMotionDetectorDeiLut(h_[4], table.data()), HWL_ERROR_START_FAILED);
  EXPECT_EQ(Ovl_SetMotionDetectorDeiLut(nullptr, nullptr, table.data()), HWL_ERROR_START_FAILED);
}

TEST_F(OvlEnhancement, StandardCommandsAndTuningProxies) {
  // HBE tuning command 2: three words out, 17 bytes back over the data.
  std::vector<uint32_t> reply{0, 0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x11};
  ovltest::script_reply(OVL_HKI_HBE_PROXY, reply);
  // Three header words (two selectors and the command) come before the data; the 0xAA fill shows
  // how far the reply is written.
  uint32_t record[8] = {1, 0, 2, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
  ASSERT_EQ(HwlOvl_HBEProxy(h_[3], record), 0);
  auto m = ovltest::messages_of(OVL_HKI_HBE_PROXY);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].count, 3u);
  EXPECT_EQ(record[3], 0x04030201u);
  EXPECT_EQ(record[6], 0x100F0E0Du);
  // Sixteen bytes fill words 3 to 6, and the seventeenth lands in the low byte of word 7, leaving
  // its upper three bytes as they were.
  EXPECT_EQ(record[7], 0xAAAAAA11u) << "17 bytes, no more";

  struct Status {
    uint32_t s;
    int result;
  };
  // The status is added in 32 bits: 0xF2FFFFF4 + 0x0D00000C wraps to 0 and so reads as success,
  // while 20 is capped.
  for (const Status& c : {Status{1, 0x0D00000D}, Status{20, 0x0D000017}, Status{0xF2FFFFF4u, 0}}) {
    ovltest::script_reply(OVL_HKI_DR_STD_CMD, {c.s, 0});
    EXPECT_EQ(HwlOvl_DRInit(h_[3], 1), c.result) << std::hex << c.s;
  }
  ovltest::clear_messages();
  uint16_t gain = 0;
  // The DR gain calls take the second selector before the first. Here the first is out of range,
  // in the next call the second; both must be below 2.
  EXPECT_EQ(HwlOvl_DRSetGain(h_[3], 0, 2, 5), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_DRGetGain(h_[3], 2, 0, &gain), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_HBEInit(h_[3], 2), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_HBEGetEnables(h_[3], 0, nullptr), HWL_ERROR_NULL_POINTER);
  // Word 2 is the command. HBE refuses 33, and DR refuses both 14 and 0, with a plain 10.
  uint32_t bad[8] = {0, 0, 33};
  EXPECT_EQ(HwlOvl_HBEProxy(h_[3], bad), 10);
  bad[2] = 14;
  EXPECT_EQ(HwlOvl_DRProxy(h_[3], bad), 10);
  bad[2] = 0;
  EXPECT_EQ(HwlOvl_DRProxy(h_[3], bad), 10);
  EXPECT_TRUE(ovltest::messages().empty());

  ovltest::script_reply(OVL_HKI_DR_STD_CMD, {0, 0x1234ABCD});
  ASSERT_EQ(HwlOvl_DRGetGain(h_[3], 1, 0, &gain), 0);
  // The gain is 16 bits wide, so the upper half of the reply word is dropped.
  EXPECT_EQ(gain, 0xABCDu);
  ASSERT_EQ(HwlOvl_DRSetGain(h_[3], 1, 0, 77), 0);
  m = ovltest::messages_of(OVL_HKI_DR_STD_CMD);
  ASSERT_EQ(m.size(), 2u);
  // The message holds first selector, second selector and command, the reverse of the argument
  // order; command 5 reads the gain and 4 sets it.
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload, m[0].payload + m[0].count)), (std::vector<uint32_t>{0, 1, 5}));
  EXPECT_EQ((std::vector<uint32_t>(m[1].payload, m[1].payload + m[1].count)), (std::vector<uint32_t>{0, 1, 4, 77}));
  ovltest::script_reply(OVL_HKI_HBE_STD_CMD, {0, 7, 8});
  uint32_t enables[2] = {};
  ASSERT_EQ(HwlOvl_HBEGetEnables(h_[3], 1, enables), 0);
  EXPECT_EQ(enables[1], 8u);
  ASSERT_EQ(HwlOvl_EEInit(h_[3]), 0);
  // The DR messages before this one carried commands 5 and 4, so a final command 0 must come from
  // EEInit.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_DR_STD_CMD).back().payload[2], 0u);
}

TEST_F(OvlEnhancement, EdgeEnhancementEntries) {
  OvlHardEdge edge{{-8193, 0}, {0, 255}};
  EXPECT_EQ(HwlOvl_SetEEHardEdge(h_[3], &edge), 10);
  edge.low[0] = -8192;
  ASSERT_EQ(HwlOvl_SetEEHardEdge(h_[3], &edge), 0);
  EXPECT_EQ(ovltest::messages_of(HKI_OVL_SET_EE_HARD_EDGE).size(), 1u);
  EXPECT_EQ(HwlOvl_SetEEHardEdge(h_[4], &edge), HWL_ERROR_NOT_SUPPORTED);
  // A null edge returns 0 even on an overlay that lacks the feature, because the pointer is tested
  // before the overlay.
  EXPECT_EQ(HwlOvl_SetEEHardEdge(h_[4], nullptr), 0);
  EXPECT_EQ(HwlOvl_SetEEDebugMap(h_[5], 1), HWL_ERROR_NOT_SUPPORTED);

  // HEE enable applies the plane's defaults once.
  OvlHeeProperties p{0, {}, 0, 0};
  ASSERT_EQ(HwlOvl_HEEProperties(h_[3], 1, &p), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_HEE_ENABLE).size(), 1u);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_HEE_ENABLE)[0].low_bits(), 1u);
  const auto tune = ovltest::messages_of(OVL_HKI_HEE_TUNE);
  ASSERT_EQ(tune.size(), 1u);
  const auto gain = ovltest::messages_of(OVL_HKI_HEE_SETGAIN);
  ASSERT_EQ(gain.size(), 1u);
  EXPECT_EQ(gain[0].payload[0], 1u);
  // The properties passed in are all zero, so this gain can only come from the defaults in the
  // shared block.
  EXPECT_EQ(gain[0].payload[1], shared()->lb_defaults[21 + 5]);
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_HEEProperties(h_[3], 1, &p), 0);
  EXPECT_EQ(ovltest::messages().size(), 1u) << "only the enable";
  p.type = 7;
  EXPECT_EQ(HwlOvl_HEEProperties(h_[3], 0, &p), 0x0D00000C);
  // Type 7 is still set, so this answer also shows that the plane is checked before the type.
  EXPECT_EQ(HwlOvl_HEEProperties(h_[3], 2, &p), HWL_ERROR_BAD_PARAMETER);
  ovltest::script_reply(OVL_HKI_HEE_GET_ENABLE, {0, 1});
  p.type = 6;
  ASSERT_EQ(HwlOvl_HEEProperties(h_[3], 0, &p), 0);
  EXPECT_EQ(p.enable, 1u);

  uint32_t g = 0;
  // 64 is just beyond the accepted gain range.
  EXPECT_EQ(HwlOvl_SetTwoTapPhaseGain(h_[3], 0, 64), 10);
  ovltest::script_reply(OVL_HKI_GET_TWOTAP_PHASE_GAIN, {0, 33});
  ASSERT_EQ(HwlOvl_GetTwoTapPhaseGain(h_[3], 1, &g), 0);
  EXPECT_EQ(g, 33u);
}

TEST_F(OvlEnhancement, FrameBufferProbePollsOnTheClock) {
  VyrCore_HostSetSleeper(clock_sleep);
  OvlFbProbe probe{};
  probe.command = 4;
  probe.params[0] = 11;
  const uint64_t start = pc::now_ns();
  // No reply sets the done flag, so the probe polls until its limit. The last reply is followed by
  // a wait as well: 101 x 50 ms = 5.05 s.
  EXPECT_EQ(HwlOvl_FBProxy(h_[3], &probe), HWL_ERROR_START_FAILED);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_FB_TUNE).size(), 101u);
  EXPECT_EQ(pc::now_ns() - start, uint64_t{101} * 50'000'000) << "50 ms after each reply";
  EXPECT_TRUE(console_.contains("HwlOvl_FBProxy: Got stuck getting PDs, please try again.\n"));
  const auto first = ovltest::messages_of(OVL_HKI_FB_TUNE)[0];
  EXPECT_EQ(first.count, 11u);
  EXPECT_EQ(first.payload[1], 11u);

  // The reply has the layout of OvlFbProbe: word 1 is the first parameter, word 8 the status and
  // word 9 the done flag.
  std::vector<uint32_t> done(11, 0);
  done[1] = 99;
  done[9] = 1;
  ovltest::script_reply(OVL_HKI_FB_TUNE, done);
  ASSERT_EQ(HwlOvl_FBProxy(h_[3], &probe), 0);
  EXPECT_EQ(probe.params[0], 99u);
  EXPECT_EQ(probe.done, 1u);
  // With done set, polling ends and the status decides: 1 is a bad parameter, and 2 gives the same
  // start failure as the timeout.
  done[8] = 1;
  ovltest::script_reply(OVL_HKI_FB_TUNE, done);
  EXPECT_EQ(HwlOvl_FBProxy(h_[3], &probe), HWL_ERROR_BAD_PARAMETER);
  done[8] = 2;
  ovltest::script_reply(OVL_HKI_FB_TUNE, done);
  EXPECT_EQ(HwlOvl_FBProxy(h_[3], &probe), HWL_ERROR_START_FAILED);
  EXPECT_EQ(HwlOvl_FBProxy(h_[3], nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(OvlEnhancement, ForcedActiveColour) {
  chip::reg_poke(0x1A08, 0x80000001u);
  ASSERT_EQ(HwlOvl_SetForceActiveColor(h_[4], 0x7FF, 2, 3), 0);
  // Bit 0 is the enable and the components take ten bits each from bits 1, 11 and 21. 0x7FF is cut
  // to 0x3FF so that it cannot spill into the next component, and bit 31 is kept.
  EXPECT_EQ(chip::reg_peek(0x1A08), 0x80000001u | 0x3FFu << 1 | 2u << 11 | 3u << 21);
  // Disabling clears only bit 0, so the colour can still be read back below.
  ASSERT_EQ(HwlOvl_EnableForceActiveColor(h_[4], 0), 0);
  uint32_t c[3] = {};
  ASSERT_EQ(HwlOvl_GetForceActiveColor(h_[4], &c[0], &c[1], &c[2]), 0);
  EXPECT_EQ(c[0], 0x3FFu);
  EXPECT_EQ(c[2], 3u);
  EXPECT_EQ(chip::reg_peek(0x1A08) & 0x80000001u, 0x80000000u);
  EXPECT_EQ(HwlOvl_GetForceActiveColor(h_[4], &c[0], nullptr, &c[2]), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlOvl_EnableForceActiveColor(h_[5], 1), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(console_.contains("HwlOvl_EnableForceActiveColor: Invalid OVL Name!"));
  ASSERT_EQ(HwlOvl_EnableForceActiveColor(h_[3], 1), 0);
  // The first video overlay's register lies 0x800 below that of the second.
  EXPECT_EQ(chip::reg_peek(0x1208) & 1u, 1u);
  ASSERT_EQ(Ovl_SetPixelDoubling(context_), 0);
  EXPECT_EQ(shared()->pixel_doubling, 1u);
}

}  // namespace
