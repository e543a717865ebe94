// Gamut metadata of a capture channel fed by the HDMI receiver, on the
// kernel board: the decoding of gamut boundary descriptions, the receiver's
// callback registered by the source connection and cleared by STOP, the
// packets sent to user space (opcode 93) and carried by pictures, the
// override; and the idle entries of the component interface table. What
// the firmware sends to user space is recorded on its way (a stand-in).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "platform/testing/standin.h"

namespace {

struct Sent {
  uint32_t word;
  std::vector<uint32_t> payload;
};
std::vector<Sent>& sent() {
  static std::vector<Sent> s;
  return s;
}

}  // namespace

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  Sent s{word, {}};
  if ((word & HKD_MSG_PAYLOAD) && payload) s.payload.assign(payload, payload + (word & 0x1F));
  sent().push_back(s);
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}

namespace {

using hkivc::VC_HKI_GET_GAMUT;
using hkivc::VC_HKI_SOURCE_CONNECT;
using hkivc::VC_HKI_STOP;

// ---- Gamut boundary descriptions ---------------------------------------------------------------

// A description as a source sends it: three header bytes, the first byte
// (format, precision code, colour space), for the vertex form the count's
// two bytes, then the values packed most significant bit first.
std::vector<uint8_t> description(bool range, uint32_t precision_code, uint32_t space,
                                 const std::vector<uint32_t>& values, uint8_t count_high = 0, uint8_t count = 4) {
  std::vector<uint8_t> d(28, 0);
  d[0] = 0x0A;  // gamut metadata packet
  d[1] = 0x81;
  d[2] = 0x31;
  d[3] = static_cast<uint8_t>((range ? 0x80 : 0) | precision_code << 3 | space);
  uint32_t at = 4;
  if (!range) {
    d[4] = count_high;
    d[5] = count;
    at = 6;
  }
  const uint32_t bits = precision_code == 3 ? 8 : 8 + 2 * precision_code;
  uint32_t bit = 8 * at;
  for (uint32_t v : values) {
    for (int b = static_cast<int>(bits) - 1; b >= 0; --b, ++bit) {
      if (v >> b & 1u) d[bit / 8] = static_cast<uint8_t>(d[bit / 8] | 0x80u >> (bit % 8));
    }
  }
  return d;
}

TEST(VcGbd, RangeFormsAtEightTenAndTwelveBits) {
  struct Case {
    uint32_t code;
    std::vector<uint32_t> values;  // min 1, max 1, min 2, max 2, min 3, max 3
    uint16_t slots[6];             // min 1, min 3, min 2, max 1, max 3, max 2 left-aligned
  };
  const Case cases[] = {
      {0, {0x10, 0xF0, 0x20, 0xE0, 0x30, 0xD0}, {0x1000, 0x3000, 0x2000, 0xF000, 0xD000, 0xE000}},
      {1, {0x001, 0x3FF, 0x155, 0x2AA, 0x0F0, 0x30F}, {0x0040, 0x3C00, 0x5540, 0xFFC0, 0xC3C0, 0xAA80}},
      {2, {0x123, 0xFED, 0x456, 0xCBA, 0x789, 0x987}, {0x1230, 0x7890, 0x4560, 0xFED0, 0x9870, 0xCBA0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::vector<uint8_t> d = description(true, c.code, 1, c.values);
    VcGamutBoundary r{};
    r.value[6] = 0x7777;  // untouched slots come back cleared
    ASSERT_EQ(parseGbd(d.data(), &r), 1u);
    EXPECT_EQ(r.format, VC_GBD_RANGE);
    EXPECT_EQ(r.colour_space, 1u);
    EXPECT_EQ(r.precision, 8 + 2 * c.code);
    EXPECT_EQ(r.vertices, 0u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(r.value[i], c.slots[i]) << "slot " << i;
    for (uint32_t i = 6; i < 16; ++i) EXPECT_EQ(r.value[i], 0u) << "slot " << i;
  }
}

TEST(VcGbd, VertexFormsAtEightTenAndTwelveBits) {
  for (uint32_t code : {0u, 1u, 2u}) {
    SCOPED_TRACE(code);
    const uint32_t bits = 8 + 2 * code;
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 12; ++i) values.push_back(((i * 0x9D + 0x31) ^ (i << (bits - 4))) & ((1u << bits) - 1));
    const std::vector<uint8_t> d = description(false, code, 2, values);
    VcGamutBoundary r{};
    ASSERT_EQ(parseGbd(d.data(), &r), 1u);
    EXPECT_EQ(r.format, VC_GBD_VERTICES);
    EXPECT_EQ(r.colour_space, 2u);
    EXPECT_EQ(r.precision, bits);
    EXPECT_EQ(r.vertices, 4u);
    // Slots 1-11 and, after a six-byte gap, slot 15.
    EXPECT_EQ(r.value[0], 0u);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(r.value[i + 1], values[i] << (16 - bits)) << "value " << i;
    for (uint32_t i = 12; i < 15; ++i) EXPECT_EQ(r.value[i], 0u) << "gap slot " << i;
    EXPECT_EQ(r.value[15], values[11] << (16 - bits));
  }
}

TEST(VcGbd, PrecisionThreeAndOtherVertexCountsAreRefused) {
  const VcGamutBoundary untouched{7, 7, 7, 7, {7}};
  struct Case {
    const char* what;
    std::vector<uint8_t> d;
  };
  const Case cases[] = {
      {"range, precision 3", description(true, 3, 0, {1, 2, 3, 4, 5, 6})},
      {"vertices, precision 3", description(false, 3, 0, std::vector<uint32_t>(12, 1))},
      {"vertex count high byte", description(false, 0, 0, std::vector<uint32_t>(12, 1), 1, 4)},
      {"three vertices", description(false, 0, 0, std::vector<uint32_t>(12, 1), 0, 3)},
  };
  for (const Case& c : cases) {
    VcGamutBoundary r = untouched;
    EXPECT_EQ(parseGbd(c.d.data(), &r), 0u) << c.what;
    EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0) << c.what << ": the record is left as it was";
  }
  VcGamutBoundary r{};
  EXPECT_EQ(parseGbd(nullptr, &r), 0u);
  // A colour space beyond 2 is reported as 3.
  const std::vector<uint8_t> d = description(true, 0, 6, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(parseGbd(d.data(), &r), 1u);
  EXPECT_EQ(r.colour_space, 3u);
  EXPECT_EQ(convertVertexToRange(), 1u);
}

// ---- The channel's gamut metadata ----------------------------------------------------------------

class VcGamutBoard : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(HKI_ParseHdmiCommand(info(), 4u << 21 | HDMI_HKI_INIT << 5, nullptr), 0u);
    sent().clear();
  }
  static uint32_t vc_word(uint32_t c, uint32_t op, uint32_t slot = 0) {
    return slot << 27 | VC_COMPONENT << 21 | c << 20 | op << 5;
  }
  uint32_t vc(uint32_t c, uint32_t op, std::vector<uint32_t> payload = {}, uint32_t slot = 0) {
    uint32_t w = vc_word(c, op, slot);
    if (!payload.empty()) w |= HKD_MSG_PAYLOAD | static_cast<uint32_t>(payload.size());
    payload.resize(32);
    return HKI_ParseVCCommand(info(), w, (w & HKD_MSG_PAYLOAD) ? payload.data() : nullptr);
  }
  // A channel fed by the receiver, connected by opcode 73.
  void connect(uint32_t c) {
    g_hkd_vc.channel[c].source = 6;
    ASSERT_EQ(vc(c, VC_HKI_SOURCE_CONNECT), 0u);
  }
  // A gamut packet from the receiver firmware, as it notifies it.
  void firmware_packet(uint8_t first) {
    HFW_HDMI_GAMUT_INFO g{};
    for (uint32_t i = 0; i < 31; ++i) g.packet[i] = static_cast<uint8_t>(first + i);
    g.valid = 1;
    HkdHdmi_Notify(info(), 0, HFW_HDMI_NOTIFY_GAMUT, &g,
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_hkd_hdmi)));
  }
  // The eight words of opcode 93 for a length and bytes from `first` on.
  static std::vector<uint32_t> gamut_words(uint32_t length, uint8_t first) {
    uint8_t b[32] = {};
    b[0] = static_cast<uint8_t>(length);
    for (uint32_t i = 0; i < length; ++i) b[1 + i] = static_cast<uint8_t>(first + i);
    std::vector<uint32_t> w(8);
    std::memcpy(w.data(), b, sizeof b);
    return w;
  }
  static std::vector<Sent> notices(uint32_t c) {
    std::vector<Sent> out;
    for (const Sent& s : sent()) {
      if (s.word == (HKD_MSG_PAYLOAD | vc_word(c, VC_HKI_GET_GAMUT) | 8)) out.push_back(s);
    }
    return out;
  }
  // The gamut data a captured picture takes, or none.
  std::vector<uint8_t> picture_gamut(uint32_t c) {
    std::vector<uint8_t> d(100, 0xEE);
    if (!VCHKI_GetGamutRange(info(), c, d.data())) return {};
    return d;
  }
};

TEST_F(VcGamutBoard, AConnectedHdmiChannelForwardsEachPacketAndItsPicturesCarryIt) {
  connect(1);
  EXPECT_EQ(g_hkd_vc.gamut[1].source_state, 4u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, &vcHdmiGamutCallback);
  EXPECT_EQ(g_hkd_hdmi.gamutCallbackData, 1u);
  EXPECT_TRUE(picture_gamut(1).empty());

  firmware_packet(0x40);
  const std::vector<Sent> n = notices(1);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload, gamut_words(28, 0x40));
  EXPECT_EQ(g_hkd_hdmi.gamutIndex, 1u);
  const std::vector<uint8_t> d = picture_gamut(1);
  ASSERT_EQ(d.size(), 100u);
  EXPECT_EQ(d[0], 28u);
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(d[1 + i], 0x40 + i) << i;
  for (uint32_t i = 29; i < 100; ++i) EXPECT_EQ(d[i], 0u) << i;
  EXPECT_TRUE(picture_gamut(0).empty());

  // The request answers the last packet; the next packet replaces it.
  firmware_packet(0x60);
  sent().clear();
  ASSERT_EQ(vc(1, VC_HKI_GET_GAMUT, {}, 6), 0u);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].word, HKD_MSG_PAYLOAD | vc_word(1, VC_HKI_GET_GAMUT, 6) | 8);
  EXPECT_EQ(sent()[0].payload, gamut_words(28, 0x60));

  // STOP of the HDMI channel clears the callback and the pictures' data.
  ASSERT_EQ(vc(1, VC_HKI_STOP, {0}), 0u);
  EXPECT_EQ(g_hkd_vc.gamut[1].source_state, 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);
  EXPECT_TRUE(picture_gamut(1).empty());
  sent().clear();
  firmware_packet(0x70);
  EXPECT_TRUE(notices(1).empty());
}

TEST_F(VcGamutBoard, AnotherSourceKindRegistersNothing) {
  g_hkd_vc.channel[0].source = 1;
  ASSERT_EQ(vc(0, VC_HKI_SOURCE_CONNECT), 0u);
  EXPECT_EQ(g_hkd_vc.gamut[0].source_state, 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);
}

TEST_F(VcGamutBoard, APacketOfLengthZeroIsForwardedAsEightWordsStartingWithZero) {
  connect(0);
  uint8_t packet[29] = {};
  for (uint32_t i = 1; i < 29; ++i) packet[i] = static_cast<uint8_t>(i);
  vcHdmiGamutCallback(info(), 0, packet);
  const std::vector<Sent> n = notices(0);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload, std::vector<uint32_t>(8, 0));
  EXPECT_TRUE(picture_gamut(0).empty()) << "a packet without bytes is no gamut data";
  // A length beyond 28 is capped.
  packet[0] = 200;
  vcHdmiGamutCallback(info(), 0, packet);
  EXPECT_EQ(notices(0).back().payload, gamut_words(28, 1));
}

TEST_F(VcGamutBoard, AnOverrideReplacesTheReceiversDataUntilItIsTakenOff) {
  connect(0);
  firmware_packet(0x10);
  uint8_t mine[29];
  mine[0] = 28;
  for (uint32_t i = 1; i < 29; ++i) mine[i] = static_cast<uint8_t>(0xA0 + i - 1);
  ASSERT_EQ(VCHKI_OnGamutOverride(info(), 0, 1, mine), 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);
  EXPECT_EQ(g_hkd_vc.gamut[0].received.valid, 0u);
  std::vector<uint8_t> d = picture_gamut(0);
  ASSERT_EQ(d.size(), 100u);
  EXPECT_EQ(std::memcmp(d.data(), mine, 29), 0);
  sent().clear();
  ASSERT_EQ(vc(0, VC_HKI_GET_GAMUT, {}, 2), 0u);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].payload, gamut_words(28, 0xA0)) << "the request reports the data in force";
  // While the override holds, a new connection does not register the callback.
  EXPECT_EQ(VCHKI_OnSourceConnect(info(), 0, 0, 0), 4u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);

  ASSERT_EQ(VCHKI_OnGamutOverride(info(), 0, 0, nullptr), 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, &vcHdmiGamutCallback);
  EXPECT_EQ(g_hkd_vc.gamut[0].override_active, 0u);
  EXPECT_TRUE(picture_gamut(0).empty()) << "the receiver's data came back invalid";
  firmware_packet(0x30);
  d = picture_gamut(0);
  ASSERT_EQ(d.size(), 100u);
  EXPECT_EQ(d[1], 0x30u);

  // Taken off without an HDMI source: 4, and the override is off all the same.
  ASSERT_EQ(VCHKI_OnSourceDisconnect(info(), 0), 0u);
  ASSERT_EQ(VCHKI_OnGamutOverride(info(), 0, 1, mine), 0u);
  EXPECT_EQ(VCHKI_OnGamutOverride(info(), 0, 0, nullptr), 4u);
  EXPECT_EQ(g_hkd_vc.gamut[0].override_active, 0u);
  EXPECT_EQ(g_hkd_vc.gamut[0].override_set.valid, 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);
  EXPECT_EQ(VCHKI_OnGamutOverride(info(), 0, 1, nullptr), VC_BAD);
  EXPECT_EQ(VCHKI_OnGamutOverride(info(), 2, 1, mine), VC_BAD);
}

// ---- Idle entries ------------------------------------------------------------------------------------

// The graphics component's parser accepts every message and answers none,
// even one whose sender waits; the third vertical-blank entry and the
// loopback hand-over change nothing.
TEST_F(VcGamutBoard, TheIdleEntriesAnswerNothingAndChangeNothing) {
  hkdtest::event_tap_start();
  uint32_t payload[32] = {1, 2, 3};
  for (uint32_t op : {0u, 5u, 0x7FFu}) {
    const uint32_t w = 3u << 27 | 22u << 21 | op << 5;
    EXPECT_EQ(hkd_put_message(info(), w, nullptr), 0) << op;
    EXPECT_EQ(hkd_put_message(info(), HKD_MSG_PAYLOAD | w | 3, payload), 0) << op;
    EXPECT_EQ(g_Hkd_Interface.gfx_parse(info(), w, nullptr), 0u);
  }
  g_Hkd_Interface.c3_vblank_handler(info(), 0, 0);
  c3hki_vblank_handler(info(), 0, 1);
  LBtoGFX();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(hkdtest::event_tap_register_writes(0, 0x10000).empty());
}

}  // namespace
