// The overlays' picture attributes and their public entries: kind, null
// and handle checks, deinterlacing, background colour, anamorphic option,
// scaler coefficients through their transfer buffer and the video-delay
// subscription with notices pushed by the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

// Each test starts on the fixture's board with the chip posed as one that accepts the anamorphic
// option. Tests that need another chip overwrite the frame's device_id themselves.
class OvlAttributes : public ovltest::OverlaysBoard {
 protected:
  void SetUp() override {
    OverlaysBoard::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so without this check
    // the lines below would run on a board that was not fully built.
    if (HasFatalFailure()) return;
    pose_as(0x114865);  // a chip that scales anamorphically
    // The logs are emptied last, so messages, steps and console text left by the board's own
    // set-up cannot satisfy or spoil a test's expectations.
    ovltest::clear_messages();
    steps::clear();
    console_.clear();
  }
};

// Runs each video-only entry through its refusals in one table. The lambdas give the entries one
// common signature, and those that take no option words ignore the second argument.
TEST_F(OvlAttributes, VideoOnlyEntriesRefuseGraphicsNullsAndBadHandles) {
  uint32_t option[3] = {10, 30, 100};
  struct Case {
    const char* line;
    int (*call)(HWL_HANDLE, uint32_t*);
  };
  // clang-format off
  const Case cases[] = {
      {"HwlOvl_SetDeinterlace: Graphics overlay handle\n", [](HWL_HANDLE h, uint32_t*) { return HwlOvl_SetDeinterlace(h, 0); }},
      {"HwlOvl_SetAnamorphicOption: Graphics overlay handle\n",
       [](HWL_HANDLE h, uint32_t* o) { return HwlOvl_SetAnamorphicOption(h, o); }},
      {"HwlOvl_GetAnamorphicOption: Graphics overlay handle\n",
       [](HWL_HANDLE h, uint32_t* o) { return HwlOvl_GetAnamorphicOption(h, o); }},
      {"HwlOvl_CollectVideoDelay: Graphics overlay handle\n", [](HWL_HANDLE h, uint32_t*) {
         return HwlOvl_CollectVideoDelay(h, [](void*, const uint32_t*, uint32_t, uint32_t) {}, nullptr, 1);
       }},
  };
  // clang-format on
  uint32_t bogus[30] = {};
  for (const Case& c : cases) {
    // The console is cleared before each call, so a line printed for the first graphics handle
    // cannot pass for the second one's.
    for (uint32_t n : {HWL_OVL_GR0, HWL_OVL_GR1}) {
      console_.clear();
      EXPECT_EQ(c.call(h_[n], option), HWL_OVL_ERROR_WRONG_KIND) << c.line << " name " << n;
      EXPECT_TRUE(console_.contains(c.line)) << c.line;
    }
    // Thirty zero words stand in for an instance, so the entry has readable memory to inspect and
    // must refuse it by content instead of crashing on it.
    EXPECT_EQ(c.call(bogus, option), HWL_ERROR_INVALID_HANDLE) << c.line;
  }
  EXPECT_EQ(HwlOvl_SetAnamorphicOption(h_[3], nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlOvl_SetAnamorphicOption: Null pointer\n"));
  EXPECT_EQ(HwlOvl_GetAnamorphicOption(h_[4], nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlOvl_GetAnamorphicOption: Null pointer\n"));
  EXPECT_EQ(HwlOvl_SetScalerCoeff(bogus, 0x614, 0, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ovltest::messages().empty()) << "refusals send nothing";
}

// Two refusals with different answers: mode 3 is one the engine does not run (14), while mode 11
// is a bad parameter. Mode 9 is then sent as a single word and recorded, which shows that the
// record changes only on acceptance.
TEST_F(OvlAttributes, DeinterlaceModes) {
  EXPECT_EQ(HwlOvl_SetDeinterlace(h_[3], 3), 14);
  EXPECT_EQ(HwlOvl_SetDeinterlace(h_[3], 11), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(ovltest::messages().empty());
  EXPECT_EQ(record(3)->deinterlace_mode, 0u) << "a refused mode is not recorded";
  ASSERT_EQ(HwlOvl_SetDeinterlace(h_[3], 9), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SET_DEINTERLACE);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].count, 1u);
  EXPECT_EQ(m[0].payload[0], 9u);
  EXPECT_EQ(record(3)->deinterlace_mode, 9u);
}

TEST_F(OvlAttributes, BackgroundColourRegister) {
  // The preset top bytes show which bits survive. 0x7F comes back unchanged for an unconverted
  // colour, while 0x01 becomes 0x81 for a converted one because bit 31 is added to what was there.
  VyrCore_WriteReg32(0, 0x1278, 0x7F000000);
  VyrCore_WriteReg32(0, 0x1A78, 0x01000000);
  const uint16_t red[3] = {0, 0, 1020};  // G, B, R
  ASSERT_EQ(Ovl_SetBackgroundColourReg(context_, 3, red, 0), 0);
  // The quarters are 76, -43 and 127 (127.5 cut off), which give the bytes 0x4C, 0xD5 in two's
  // complement and 0x7F from the lowest byte upwards.
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1278), 0x7F7FD54Cu) << "Y 304, Cb -172, Cr 510, quartered";
  const uint16_t ready[3] = {0x3FF, 0x104, 0x8};
  ASSERT_EQ(Ovl_SetBackgroundColourReg(context_, 4, ready, 1), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1A78), 0x810241FFu) << "converted: quartered as given; bit 31 set";
  EXPECT_EQ(Ovl_SetBackgroundColourReg(context_, 5, red, 0), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(Ovl_SetBackgroundColourReg(nullptr, 3, red, 0), HWL_ERROR_NULL_POINTER);
}

// The three-word form is widened to the seven words the engine takes. The refused triples cover a
// first value above the second, a zero first value, a second value of 50, and third values of 50
// and 101.
TEST_F(OvlAttributes, AnamorphicOption) {
  const uint32_t good[3] = {10, 30, 100};
  ASSERT_EQ(HwlOvl_SetAnamorphicOption(h_[3], good), 0);
  auto m = ovltest::messages_of(OVL_HKI_SET_ANAMORPHIC_OPTION);
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m[0].count, 7u);
  const uint32_t sent[7] = {10, 30, 100, 0, 100, 0, 100};
  EXPECT_EQ(std::memcmp(m[0].payload, sent, sizeof sent), 0);
  const uint32_t bad[][3] = {{30, 10, 100}, {0, 30, 100}, {10, 50, 100}, {10, 30, 50}, {10, 30, 101}};
  for (const auto& b : bad) EXPECT_EQ(HwlOvl_SetAnamorphicOption(h_[4], b), HWL_ERROR_BAD_PARAMETER) << b[0];
  // These device words differ from the fixture's 0x114865 only in their upper digits or lack them,
  // so the support check must look at the whole word and not just at the low 0x4865.
  for (uint32_t word : {0x14865u, 0x24865u, 0x4865u}) {
    context_->frame->device_id = word;
    EXPECT_EQ(HwlOvl_SetAnamorphicOption(h_[3], good), HWL_ERROR_NOT_SUPPORTED) << std::hex << word;
  }
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SET_ANAMORPHIC_OPTION).size(), 1u);

  // A different chip word is accepted for reading. The reply has seven words, but this entry hands
  // back only the first three.
  context_->frame->device_id = 0x4884;
  ovltest::script_reply(OVL_HKI_GET_ANAMORPHIC_OPTION, {11, 22, 77, 1, 2, 3, 4});
  uint32_t out[3] = {};
  ASSERT_EQ(HwlOvl_GetAnamorphicOption(h_[5], out), 0);
  EXPECT_EQ(out[0], 11u);
  EXPECT_EQ(out[1], 22u);
  EXPECT_EQ(out[2], 77u);
}

// Shows how missing words are filled in. The fourth defaults to half of what the third leaves of
// 100, so 80 gives (100 - 80) / 2 = 10; the sixth follows the fifth in the same way, so 60 gives
// 20. The fifth and the seventh default to 100.
TEST_F(OvlAttributes, AnamorphicLayoutsFillTheSevenWords) {
  struct Case {
    uint32_t layout;
    std::vector<uint32_t> values;
    int result;
    std::vector<uint32_t> sent;
  };
  const Case cases[] = {
      {3, {10, 30, 80}, 0, {10, 30, 80, 10, 100, 0, 100}},
      {4, {10, 30, 80, 5}, 0, {10, 30, 80, 5, 100, 0, 100}},
      {5, {10, 30, 80, 5, 60}, 0, {10, 30, 80, 5, 60, 20, 100}},
      {6, {10, 30, 80, 5, 60, 40}, 0, {10, 30, 80, 5, 60, 40, 100}},
      {7, {10, 30, 80, 5, 60, 40, 300}, 0, {10, 30, 80, 5, 60, 40, 300}},
      {7, {10, 30, 80, 5, 60, 40, 301}, HWL_ERROR_BAD_PARAMETER, {}},
      {4, {10, 30, 80, 21}, HWL_ERROR_BAD_PARAMETER, {}},  // p3 above 100 - p2
      {8, {10, 30, 80, 5, 60, 40, 100, 0}, HWL_ERROR_BAD_PARAMETER, {}},
  };
  for (const Case& c : cases) {
    ovltest::clear_messages();
    std::vector<uint32_t> values = c.values;
    const OvlAnamorphicOptionEx option{c.layout, values.data()};
    EXPECT_EQ(HwlOvl_SetAnamorphicOption_Ex(h_[3], &option), c.result) << "layout " << c.layout;
    const auto m = ovltest::messages_of(OVL_HKI_SET_ANAMORPHIC_OPTION);
    ASSERT_EQ(m.size(), c.sent.empty() ? 0u : 1u) << "layout " << c.layout;
    if (!c.sent.empty()) {
      EXPECT_EQ(std::vector<uint32_t>(m[0].payload, m[0].payload + 7), c.sent);
    }
  }
  // A valid layout number does not excuse a null value pointer; it is refused as a bad parameter,
  // not as a null pointer.
  const OvlAnamorphicOptionEx no_values{3, nullptr};
  EXPECT_EQ(HwlOvl_SetAnamorphicOption_Ex(h_[3], &no_values), HWL_ERROR_BAD_PARAMETER);

  // The parameter record is layout 6 and reads back six words.
  ovltest::script_reply(OVL_HKI_GET_ANAMORPHIC_OPTION, {1, 2, 3, 4, 5, 6, 7});
  // The layout starts at 0 so that the 6 checked below can only have come from the call. The
  // seventh reply word has no place in the record and is dropped.
  OvlAnamorphicParams params{0, {}};
  ASSERT_EQ(HwlOvl_GetAnamorphicParams(h_[4], &params), 0);
  EXPECT_EQ(params.layout, 6u);
  EXPECT_EQ(std::vector<uint32_t>(params.value, params.value + 6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(OvlAttributes, ScalerTypeOfTwentyPhasesOnlyOnTheFirstOfEachKind) {
  // The scripted reply of 1 means success to the worker; a reply of 0 would turn into an
  // out-of-resource answer.
  ovltest::script_reply(OVL_HKI_SET_SCALER_COEFF, {1});
  const uint32_t type = 0x0614;  // low byte 20, six taps
  for (uint32_t n = 1; n <= 5; ++n) {
    // Overlay 1's worker knows no table of this type: it answers 7.
    const int expected = n == 1 ? HWL_ERROR_BAD_PARAMETER : n == 3 ? 0 : HWL_ERROR_NOT_SUPPORTED;
    EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[n], type, 0, nullptr), expected) << "name " << n;
  }
  EXPECT_TRUE(console_.contains("OvlSetScalerCoeff: Invalid scaler type\n")) << "graphics overlay 1 reaches its worker";
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SET_SCALER_COEFF).size(), 1u) << "video overlay 3 only";
  // Both limits are probed one step beyond: 0x21 is 33 in the low byte, and 0x0B is 11 taps in the
  // next byte.
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0x0621, 0, nullptr), HWL_ERROR_NOT_SUPPORTED) << "low byte above 32";
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0x0B10, 0, nullptr), HWL_ERROR_NOT_SUPPORTED) << "taps above 10";
}

TEST_F(OvlAttributes, VideoCoefficientsTravelInATransferBufferThatIsAlwaysFreed) {
  // Type 0x0A10: 16 / 2 + 1 = 9 phases of ten taps.
  int16_t table[9 * 10];
  // Odd entries are negative, so the comparison below fails unless each 16-bit coefficient is
  // sign-extended into its 32-bit word: -1 must arrive as 0xFFFFFFFF, not 0x0000FFFF.
  for (int i = 0; i < 90; ++i) table[i] = static_cast<int16_t>(i % 2 ? -i : i);
  ovltest::script_reply(OVL_HKI_SET_SCALER_COEFF, {1});
  ovltest::capture_transfer(OVL_HKI_SET_SCALER_COEFF, kScalerCoeffBufferBytes);
  // The count of live video blocks is compared again after success, after an engine failure and
  // after the refusals, so a leak on any of these paths shows.
  const int before = ovltest::outstanding_video_blocks();
  ASSERT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0x0A10, sizeof table, table), 0);
  const auto words = ovltest::captured_transfer();
  ASSERT_EQ(words.size(), 323u);
  EXPECT_EQ(words[0], 0x0A10u);
  EXPECT_EQ(words[1], 1u) << "enable";
  for (uint32_t i = 0; i < 9; ++i) {
    for (uint32_t j = 0; j < 10; ++j) {
      EXPECT_EQ(static_cast<int32_t>(words[2 + 10 * i + j]), table[10 * i + j]) << i << "," << j;
    }
  }
  EXPECT_EQ(words[2 + 10 * 9], 0u) << "phases beyond the shape stay clear";
  // The table's size in bytes, 9 phases of 10 two-byte taps = 180, sits in word 322, after the
  // full space for 32 phases.
  EXPECT_EQ(words[322], sizeof table) << "the last word";
  auto m = ovltest::messages_of(OVL_HKI_SET_SCALER_COEFF);
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m[0].count, 3u);
  EXPECT_EQ(m[0].payload[0], 1u) << "coefficients given";
  EXPECT_EQ(ovltest::outstanding_video_blocks(), before);

  // A zero reply is the engine's refusal. The buffer has been allocated and sent by then, so this
  // path has to free it as well.
  ovltest::script_reply(OVL_HKI_SET_SCALER_COEFF, {0});
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0x0A10, sizeof table, table), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(ovltest::outstanding_video_blocks(), before);

  ovltest::clear_messages();
  // Bad shapes: 17 phases on overlay 4 (the entry already refuses it), bit 17 outside overlay 3 or with
  // bit 19, a table shorter than its shape.
  EXPECT_EQ(OvlSetScalerCoeff(h_[4], 4, context_, shared(), 0x0A20, 0, nullptr, 0), HWL_ERROR_CORE_DRIVER);
  // 0x20A10 is the earlier type with bit 17 added, and 0xA0A10 has bits 17 and 19. The last case
  // offers 178 bytes where the shape needs 180.
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[4], 0x20A10, 0, nullptr), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0xA0A10, 0, nullptr), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[3], 0x0A10, sizeof table - 2, table), HWL_ERROR_CORE_DRIVER);
  EXPECT_TRUE(ovltest::messages().empty());
  EXPECT_EQ(ovltest::outstanding_video_blocks(), before);
}

// What the collecting thread handed the subscriber.
struct DelayCalls {
  // Guards the fields below, because the callback writes them on the collecting thread while the
  // test reads them on its own.
  std::mutex mutex;
  int calls = 0;
  uint32_t delay[2] = {};
  uint32_t name = 0;
  // The default argument is evaluated at the call, so the location passed on is the waiting line
  // of the test and not this helper.
  bool wait(std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          return calls > 0;
        },
        "the video delay notice", 0, where);
  }
};

// Follows one subscription from start to end: a zero period is refused without using up the slot,
// the next call subscribes, and a second one finds the slot taken.
TEST_F(OvlAttributes, VideoDelayNoticeReachesTheSubscriber) {
  DelayCalls seen;
  const OvlVideoDelayCallback callback = [](void* cookie, const uint32_t* delay, uint32_t, uint32_t name) {
    auto* s = static_cast<DelayCalls*>(cookie);
    std::lock_guard<std::mutex> guard(s->mutex);
    s->delay[0] = delay[0];
    s->delay[1] = delay[1];
    s->name = name;
    ++s->calls;
  };
  EXPECT_EQ(HwlOvl_CollectVideoDelay(h_[3], callback, &seen, 0), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlOvl_CollectVideoDelay(h_[3], callback, &seen, 1), 0);
  auto m = ovltest::messages_of(OVL_HKI_SET_VIDEO_DELAY);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[0], 1u);
  EXPECT_EQ(m[0].payload[1], 1u) << "period";
  EXPECT_EQ(HwlOvl_CollectVideoDelay(h_[3], callback, &seen, 1), kOvlBusy);

  // The notice's first word, 7, is not part of the delay; the subscriber sees the two words after
  // it, 1 and 2.
  ASSERT_EQ(ovltest::push_notice(context_, 3, kOvlNoticeVideoDelay, {7, 1, 2}), 0);
  ASSERT_TRUE(seen.wait());
  {
    std::lock_guard<std::mutex> guard(seen.mutex);
    EXPECT_EQ(seen.delay[0], 1u);
    EXPECT_EQ(seen.delay[1], 2u);
    EXPECT_EQ(seen.name, 3u);
  }
  // The callback writes through a pointer to the local `seen`, so the subscription is ended before
  // that object goes out of scope.
  EXPECT_EQ(HwlOvl_CollectVideoDelay(h_[3], nullptr, nullptr, 25), 0);
}

// A null callback unsubscribes and tells the engine with a first word of 0. Repeating it succeeds
// but sends nothing, so the message count stays at two.
TEST_F(OvlAttributes, VideoDelayUnsubscribes) {
  const OvlVideoDelayCallback callback = [](void*, const uint32_t*, uint32_t, uint32_t) {};
  ASSERT_EQ(HwlOvl_CollectVideoDelay(h_[3], callback, nullptr, 1), 0);
  ASSERT_EQ(HwlOvl_CollectVideoDelay(h_[3], nullptr, nullptr, 25), 0);
  EXPECT_EQ(record(3)->video_delay_callback, nullptr);
  const auto m = ovltest::messages_of(OVL_HKI_SET_VIDEO_DELAY);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].payload[0], 0u) << "unsubscribed";
  EXPECT_EQ(HwlOvl_CollectVideoDelay(h_[3], nullptr, nullptr, 25), 0) << "nothing to undo";
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SET_VIDEO_DELAY).size(), 2u);
}

}  // namespace
