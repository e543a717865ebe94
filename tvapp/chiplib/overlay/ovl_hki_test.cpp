// The overlay's message layer: the words it builds against the engine's
// form table, the SET_INDEX payload and the loopback flag.
#include <gtest/gtest.h>

#include <set>

#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;

// Checks the overlay message layer against recorded messages and console text, with a freshly
// opened overlay for each test. SetUp opens the handle, then discards the messages and output
// gathered so far, so the counts in a test cover only its own calls. The tests send through
// OvlHki_Send and OvlHki_SendReceive, then inspect the captured words for id, indices, count,
// value and loopback flag. TearDown closes the handle while the board is still up, so a test must
// leave h_ open.
class OvlMessages : public OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    h_ = open(HWL_OVL_V0SCALE);
    ovltest::clear_messages();
    console_.clear();
  }
  void TearDown() override {
    HwlOvl_Close(h_);
    OverlayBoard::TearDown();
  }
  HWL_HANDLE h_ = nullptr;
};

TEST_F(OvlMessages, EveryIdIsSentOnlyInTheFormsTheEngineKnows) {
  const std::set<uint32_t> payload = {1,  3,  4,  6,  8,  10, 12, 13, 14, 15, 17, 18, 20, 22, 26, 29, 31,
                                      32, 36, 38, 40, 41, 43, 45, 52, 54, 56, 63, 65, 69, 74, 79, 85};
  const std::set<uint32_t> value = {0, 2, 50, 51, 66, 67, 68};
  // Joins all the waiting forms into one set. Id 69 is here and in the payload set too, because it
  // may be sent either way.
  const std::set<uint32_t> waited = {5,  7,  9,  11, 16, 19, 21, 23, 24, 25, 27, 28, 30, 33, 34, 35,
                                     39, 42, 44, 46, 47, 48, 49, 53, 55, 57, 58, 59, 60, 61, 62, 64,
                                     69, 70, 71, 72, 73, 76, 77, 78, 80, 81, 82, 83, 84, 87};
  const uint32_t words[31] = {};
  // Runs past the table's 88 entries, so ids 88 to 95 exercise the range check as well as the gaps
  // inside the table.
  for (uint32_t id = 0; id < 96; ++id) {
    const bool sendable = payload.count(id) || value.count(id);
    EXPECT_EQ(OvlHki_Send(h_, 3, id, 1, words), sendable ? 0 : HWL_ERROR_BAD_PARAMETER) << "id " << id;
    // Only refused ids are tried with a wait. An accepted one would add a message and upset the
    // total checked below.
    if (!waited.count(id)) {
      uint32_t reply = 0;
      EXPECT_EQ(OvlHki_SendReceive(h_, 3, id, 1, words, 1, &reply), HWL_ERROR_BAD_PARAMETER) << "id " << id;
    }
  }
  // The two sets share no id, so the total is 33 + 7 = 40 messages.
  EXPECT_EQ(ovltest::messages().size(), payload.size() + value.size()) << "nothing sent for a refused id";
  EXPECT_TRUE(console_.contains("OvlHki_Send: Invalid message ID\n"));
  EXPECT_TRUE(console_.contains("OvlHki_SendReceive: Invalid message ID\n"));
}

TEST_F(OvlMessages, WordsCarryIndicesCountsAndValues) {
  const uint32_t window[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(OvlHki_Send(h_, 5, 6, 33, window), 0);                     // only the low 5 bits travel
  ASSERT_EQ(OvlHki_Send(h_, 4, 6, 0, window), 0);                      // no payload
  ASSERT_EQ(OvlHki_Send(h_, 2, OVL_HKI_BYPASS_IC, 0x22, nullptr), 0);  // a value: its low 5 bits
  const auto m = ovltest::messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].has_payload());
  // The count 33 is 0x21, and its low five bits leave 1.
  EXPECT_EQ(m[0].low_bits(), 1u);
  // Names from 3 up map to name - 3, so 5 gives 2 and, below, 4 gives 1.
  EXPECT_EQ(m[0].physical(), 2u);
  // The mask covers bits 21-26, where the component number sits.
  EXPECT_EQ(m[0].word & 0x07E00000u, HWL_OVL << 21);
  EXPECT_FALSE(m[1].has_payload());
  EXPECT_EQ(m[1].low_bits(), 0u);
  EXPECT_EQ(m[1].physical(), 1u);
  EXPECT_EQ(m[2].low_bits(), 2u);
  // Graphics names map to (name - 1) | 4, so name 2 gives 1 | 4 = 5.
  EXPECT_EQ(m[2].physical(), 5u) << "graphics overlay 2";
  for (const auto& msg : m) EXPECT_EQ(msg.virtual_index(), 0u);

  // A send-and-wait: the reply's words reach the caller.
  ovltest::script_reply(33, {0xABCD});
  uint32_t request = 7, reply = 0;
  ASSERT_EQ(OvlHki_SendReceive(h_, 3, 33, 1, &request, 1, &reply), 0);
  EXPECT_EQ(reply, 0xABCDu);
  const auto w = ovltest::messages_of(33);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].count, 1u);
  EXPECT_EQ(w[0].payload[0], 7u);
  // The enable carries its value and no payload.
  ASSERT_EQ(OvlHki_SendReceive(h_, 3, OVL_HKI_ENABLE, 1, nullptr, 1, &reply), 0);
  const auto e = ovltest::messages_of(OVL_HKI_ENABLE);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(e[0].has_payload());
  EXPECT_EQ(e[0].low_bits(), 1u);
}

TEST_F(OvlMessages, TheSetIndexPayloadAndTheIndicesOfEachName) {
  uint32_t p = 0;
  ASSERT_EQ(OvlHki_GetSETINDEXPayload(2, HWL_VDC, 3, 1, &p), 0);
  // Bit 31 is the bound-source flag, 5 is name 2's physical index, and the virtual index in bits
  // 16-23 is 0 and so does not appear.
  EXPECT_EQ(p, 1u << 31 | 5u << 24 | HWL_VDC << 8 | 3u);
  // Slot 0 is only padding, so that a name can index the array directly.
  const uint32_t physical[6] = {0, 4, 5, 0, 1, 2};
  for (uint32_t name = 1; name <= 5; ++name) {
    // Both start at 9, a value no name maps to, so an output left unwritten would fail the checks.
    uint32_t ph = 9, vi = 9;
    ASSERT_EQ(OvlHki_GetIndices(name, &ph, &vi), 0);
    EXPECT_EQ(ph, physical[name]) << "name " << name;
    EXPECT_EQ(vi, 0u);
  }
  uint32_t ph = 0, vi = 0;
  EXPECT_EQ(OvlHki_GetIndices(6, &ph, &vi), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(console_.contains("OvlHki_GetIndices: Invalid OVL name\n"));
  EXPECT_EQ(OvlHki_GetIndices(1, nullptr, &vi), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(OvlHki_GetSETINDEXPayload(3, 0, 0, 0, nullptr), HWL_ERROR_NULL_POINTER);
  // Id 1 is valid, so the refusal can only come from name 0.
  EXPECT_EQ(OvlHki_Send(h_, 0, 1, 1, &p), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(ovltest::messages().empty());
}

TEST_F(OvlMessages, ALoopbackHandleSetsTheLoopbackFlag) {
  // Builds a loopback handle by hand: the marker goes in the first word and the real overlay's
  // address, as 32 bits, in the kLbOverlay word.
  uint32_t loopback[19] = {kOvlLoopbackMarker};
  loopback[kLbOverlay] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h_));
  const uint32_t mode = 4;
  ASSERT_EQ(OvlHki_Send(loopback, 3, 13, 1, &mode), 0);
  ASSERT_EQ(OvlHki_Send(h_, 3, 13, 1, &mode), 0);
  uint32_t reply = 0;
  ovltest::script_reply(25, {});
  ASSERT_EQ(OvlHki_SendReceive(loopback, 3, 25, 0, nullptr, 0, &reply), 0);
  const auto m = ovltest::messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].loopback());
  // The flag is bit 15 of the command field, which is shifted left by 5 in the word and so lands
  // on bit 20.
  EXPECT_EQ(m[0].word & (1u << 20), 1u << 20);
  EXPECT_FALSE(m[1].loopback());
  EXPECT_TRUE(m[2].loopback()) << "waited for or not";
  // The loopback handle resolves to its overlay, and close refuses it.
  HWL_HANDLE lb_out = nullptr;
  OvlInstance* in = nullptr;
  ASSERT_EQ(Ovl_GetContexts(loopback, nullptr, &in, nullptr, nullptr, nullptr, &lb_out, nullptr), 0);
  EXPECT_EQ(in, h_);
  EXPECT_EQ(lb_out, static_cast<HWL_HANDLE>(loopback));
  // The refusal leaves the real overlay open, so TearDown can still close h_.
  EXPECT_EQ(HwlOvl_Close(loopback), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlOvl_Close: Loopback handle\n"));
}

}  // namespace
