// Gamut metadata of a capture channel fed by the HDMI receiver: the
// receiver's callback registered while an HDMI source is connected, the
// received packet kept and sent to user space (opcode 93), an override that
// replaces it, the data each captured picture carries, and the decoding of
// a gamut boundary description (CEA-861 gamut metadata packet).
#include <cstring>

#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/vc/hki_vc.h"

using namespace hkivc;

namespace {

VcGamut* gamut_of(uint32_t channel) { return channel < HKD_CAPTURES ? &g_hkd_vc.gamut[channel] : nullptr; }

void register_callback(tag_HKD_DEVICE_INFO* info, const VcGamut* g, uint32_t channel, bool on) {
  HkdHdmi_RegisterGamutChangeCallback(info, g->instance, on ? vcHdmiGamutCallback : nullptr, on ? channel : 0);
}

// The eight words of opcode 93 from a set's raw block.
void raw_words(const VcGamutSet& set, uint32_t* words) {
  uint8_t bytes[32] = {};
  const uint32_t n = set.raw_length < VC_GAMUT_PACKET_BYTES ? set.raw_length : VC_GAMUT_PACKET_BYTES;
  bytes[0] = static_cast<uint8_t>(n);
  std::memcpy(bytes + 1, set.raw, n);
  std::memcpy(words, bytes, sizeof bytes);
}

// Values packed most significant bit first from a byte on.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, uint32_t first, uint32_t end) : bytes_(bytes), bit_(8 * first), end_(8 * end) {}
  bool read(uint32_t bits, uint16_t* value) {
    if (bit_ + bits > end_) return false;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bits; ++i, ++bit_) v = v << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
    *value = static_cast<uint16_t>(v << (16 - bits));
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint32_t bit_;
  uint32_t end_;
};

}  // namespace

uint32_t parseGbd(const uint8_t* d, VcGamutBoundary* out) {
  if (!d || !out) return 0;
  const uint8_t first = d[3];
  const uint32_t precision_code = (first >> 3) & 3u;
  if (precision_code == 3) return 0;
  const bool range = (first & 0x80u) != 0;
  if (!range && (d[4] != 0 || d[5] != 4)) return 0;
  VcGamutBoundary r{};
  const uint32_t space = first & 7u;
  r.colour_space = space <= 2 ? space : 3;
  r.format = range ? VC_GBD_RANGE : VC_GBD_VERTICES;
  r.precision = static_cast<uint8_t>(8 + 2 * precision_code);
  BitReader bits(d, range ? 4 : 6, VC_GAMUT_PACKET_BYTES);
  if (range) {
    // Packet order: minimum and maximum of component 1, of 2, of 3.
    constexpr uint32_t kSlot[6] = {0, 3, 2, 5, 1, 4};
    for (uint32_t i = 0; i < 6; ++i) {
      if (!bits.read(r.precision, &r.value[kSlot[i]])) return 0;
    }
  } else {
    r.vertices = 4;
    for (uint32_t i = 0; i < 12; ++i) {
      if (!bits.read(r.precision, &r.value[i < 11 ? i + 1 : 15])) return 0;
    }
  }
  *out = r;
  return 1;
}

uint32_t convertVertexToRange() { return 1; }

void vcHdmiGamutCallback(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* packet) {
  VcGamut* g = gamut_of(channel);
  if (!info || !g || !packet) return;
  VcGamutSet& set = g->received;
  set.raw_length = packet[0];
  std::memcpy(set.raw, packet + 1, VC_GAMUT_PACKET_BYTES);
  // Pictures carry the packet as the override gives its data: {length, bytes}.
  std::memset(set.data, 0, sizeof set.data);
  set.data[0] = packet[0] < VC_GAMUT_PACKET_BYTES ? packet[0] : static_cast<uint8_t>(VC_GAMUT_PACKET_BYTES);
  std::memcpy(set.data + 1, packet + 1, set.data[0]);
  set.valid = set.data[0] != 0 ? 1u : 0u;
  uint32_t words[8];
  raw_words(set, words);
  vc_send(info, channel, VC_HKI_GET_GAMUT, 8, words);
}

uint32_t VCHKI_OnSourceConnect(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t instance) {
  VcGamut* g = gamut_of(channel);
  if (!info || !g) return VC_BAD;
  g->source_state = VC_GAMUT_HDMI_SOURCE;
  g->instance = instance;
  if (g->override_active) return 4;
  register_callback(info, g, channel, true);
  return 0;
}

uint32_t VCHKI_OnSourceDisconnect(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  VcGamut* g = gamut_of(channel);
  if (!info || !g) return VC_BAD;
  g->source_state = VC_GAMUT_NO_SOURCE;
  register_callback(info, g, channel, false);
  if (!g->override_active) g->received.valid = 0;
  return 0;
}

uint32_t VCHKI_OnGamutOverride(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t on, const uint8_t* data) {
  VcGamut* g = gamut_of(channel);
  if (!info || !g || (on && !data)) return VC_BAD;
  const bool connected = g->source_state == VC_GAMUT_HDMI_SOURCE;
  if (on) {
    VcGamutSet& set = g->override_set;
    std::memset(set.data, 0, sizeof set.data);
    std::memcpy(set.data, data, 1 + VC_GAMUT_PACKET_BYTES);
    // Opcode 93 reports what is in force: the override's block too.
    set.raw_length = data[0];
    std::memcpy(set.raw, data + 1, VC_GAMUT_PACKET_BYTES);
    g->override_active = 1;
    set.valid = 1;
    if (connected) {
      register_callback(info, g, channel, false);
      g->received.valid = 0;
    }
    return 0;
  }
  uint32_t result = 0;
  if (connected) {
    register_callback(info, g, channel, true);
  } else {
    result = 4;
  }
  g->override_set.valid = 0;
  g->override_active = 0;
  return result;
}

void VCHKI_GetGamut(tag_HKD_DEVICE_INFO*, uint32_t channel, uint32_t* reply) {
  const VcGamut* g = gamut_of(channel);
  if (!g || !reply) return;
  raw_words(g->override_active ? g->override_set : g->received, reply);
}

uint32_t VCHKI_GetGamutRange(tag_HKD_DEVICE_INFO*, uint32_t channel, uint8_t* range) {
  const VcGamut* g = gamut_of(channel);
  if (!g || !range) return 0;
  const VcGamutSet& set = g->override_active ? g->override_set : g->received;
  if (!set.valid) return 0;
  std::memcpy(range, set.data, sizeof set.data);
  return 1;
}
