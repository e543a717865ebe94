// The video decoder's user-data FIFO through the decoder host's collector
// (CollectUserData, what the picture interrupt runs once a picture is
// decoded): the packet words and data words it reads from the FIFO of the
// decoder model, each packet behind its 12-byte record header in the user
// or extension area in video memory, the areas' wrap, the FIFO's flush,
// one report a record. These records are what the caption decoder's
// user-data path reads (the caption target's input).
//
// The decoder's context is opened and its two areas set by the decoder
// host's own messages (OPEN, SET_USER_DATA_PARAMS,
// SET_EXTENSION_DATA_PARAMS, which refuse an area outside video memory);
// the decoded picture's fields (its coded width, decode target, coding
// type, structure, flags, temporal reference and PTS) are set as a
// picture's decode leaves them.
//
// Input: {picture (6 bytes), user area (offset, size: 2 bytes each,
// little-endian), extension area (the same), packets}: the picture bytes
// give the temporal reference (10 bits), coding type, structure,
// progressive frame, repeat first field, top field first, PTS present and
// 16 PTS bits; an area's offset is in words from its base (0x04000000,
// 0x04100000) and its size in bytes; then packets {kind (bits 0-3),
// length (2 bytes), bytes} pushed into the FIFO (at most 64 packets and
// 4096 bytes, as the FIFO holds). Every record reported must lie inside
// its area and hold its packet's bytes, in packet order; nothing outside
// the records may change; the FIFO must be empty afterwards, packet words
// and data alike (what is left would open the next picture's records).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/vyr_vdc_ops.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"

namespace {

constexpr uint32_t kUserBase = 0x04000000;
constexpr uint32_t kExtensionBase = 0x04100000;
constexpr uint32_t kWindow = 0x80000;  // of each base, checked before and after
constexpr uint32_t kPhys = 0, kVirt = 1;

struct Packet {
  uint32_t kind;
  std::vector<uint8_t> bytes;
};

// What the collection of one input works on, and the records it reported.
struct Collection {
  bool on = false;
  std::vector<Packet> packets;
  uint32_t user_offset = 0, user_size = 0, ext_offset = 0, ext_size = 0;
  std::vector<std::pair<uint32_t, uint32_t>> written;  // the records' bytes [from, to)
};
Collection g_c;

[[noreturn]] void fail(const char* what, uint32_t value = 0) {
  std::fprintf(stderr, "user data fuzz: %s (%u)\n", what, value);
  std::abort();
}

// A record as it stands when it is reported (a later one may overwrite it:
// the areas are rings without a read pointer): the next packet's, inside
// its area.
void check_record(uint32_t command, uint32_t record) {
  const size_t i = g_c.written.size();
  if (i >= g_c.packets.size()) fail("more records than packets", static_cast<uint32_t>(i));
  const Packet& p = g_c.packets[i];
  const bool user = p.kind >= 5;
  if (command != (user ? VDC_USER_DATA_REPORT : VDC_EXTENSION_DATA_REPORT))
    fail("a record reported for the other area", static_cast<uint32_t>(i));
  const uint32_t area = user ? g_c.user_offset : g_c.ext_offset, area_size = user ? g_c.user_size : g_c.ext_size;
  const auto* fb = const_cast<const uint8_t*>(vyr_dev.fb_base);
  uint32_t header = 0;
  std::memcpy(&header, fb + record, 4);
  const uint32_t count = header & 0x7FFu, lead = header >> 23 & 3u;
  const uint32_t length = 12 + count + lead + (4 - (count + lead) % 4) % 4;
  if (record < area || record - area > area_size || length > area_size - (record - area))
    fail("a record outside its area", static_cast<uint32_t>(i));
  if (count != p.bytes.size() || (header >> 19 & 0xFu) != p.kind)
    fail("a record header of another packet", static_cast<uint32_t>(i));
  for (uint32_t b = 0; b < count; ++b) {
    if (fb[(record + 12 + lead + b) ^ 3u] != p.bytes[b]) fail("a record byte of another packet", b);
  }
  g_c.written.emplace_back(record, record + length);
}

}  // namespace

// The decoder host's reports to user space: those of the collection are
// checked as they come and go no further (no client reads them).
VYR_STANDIN(uint32_t, HKI_SndMsg, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  const uint32_t command = (word >> 5) & 0x1FFFu;
  if (g_c.on && (command == VDC_USER_DATA_REPORT || command == VDC_EXTENSION_DATA_REPORT) && payload) {
    check_record(command, payload[0]);
    return 0;
  }
  return VYR_REAL(HKI_SndMsg)(info, word, payload);
}

namespace {

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;

template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }
uint8_t* fb() { return const_cast<uint8_t*>(vyr_dev.fb_base); }

void send(uint32_t command, std::vector<uint32_t> payload) {
  const uint32_t length = static_cast<uint32_t>(payload.size());
  const uint32_t word =
      (length ? HKD_MSG_PAYLOAD : 0u) | VDC_COMPONENT << 21 | (kPhys << 15 | kVirt << 13 | command) << 5 | length;
  payload.resize(32);
  kernel([&] { return HKI_ParseVDCCommand(info(), word, payload.data()); });
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (kUserBase + 2 * kWindow > vyr_dev.fb_length) fail("video memory too small for the areas");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 14) return 0;
  std::memset(fb() + kUserBase, 0, kWindow);
  std::memset(fb() + kExtensionBase, 0, kWindow);
  send(VDC_OPEN, {});
  g_c = Collection{};
  g_c.user_offset = kUserBase + 4u * le16(data + 6), g_c.user_size = le16(data + 8);
  g_c.ext_offset = kExtensionBase + 4u * le16(data + 10), g_c.ext_size = le16(data + 12);
  send(VDC_SET_USER_DATA_PARAMS, {0x1F, g_c.user_offset, g_c.user_size});
  send(VDC_SET_EXTENSION_DATA_PARAMS, {0x04030201, g_c.ext_offset, g_c.ext_size});

  // The decoded picture.
  VdcCntxt* c = vdc_context(kPhys, kVirt);
  kernel([&] {
    c->coded_width = 720;
    c->temporal_reference = static_cast<uint16_t>((data[0] | data[1] << 8) & 0x3FFu);
    c->coding_type = static_cast<uint8_t>(data[1] >> 2 & 3u);
    c->structure = static_cast<uint8_t>(data[1] >> 4 & 3u);
    c->progressive_frame = data[1] >> 6 & 1u;
    c->repeat_first_field = data[1] >> 7;
    c->top_field_first = data[2] & 1u;
    c->decode_target = &c->buffers[0];
    c->decode_target->desc.pts_valid = data[2] >> 1 & 1u;
    c->decode_target->desc.pts = le16(data + 3) | static_cast<uint32_t>(data[5]) << 16;
    c->decode_target->desc.pts_bit0 = data[2] >> 2 & 1u;
    g_vdc.current[kPhys] = c;
    DiscardUserData(info(), kPhys);  // what a previous input left
    return 0;
  });

  std::vector<Packet>& packets = g_c.packets;
  size_t at = 14;
  uint32_t bytes = 0;
  while (at + 3 <= size && packets.size() < 64) {
    Packet p{data[at] & 0xFu, {}};
    size_t n = le16(data + at + 1);
    at += 3;
    if (n > size - at) n = size - at;
    if (n == 0 || n > 0x7FF || bytes + n > 4096) break;
    p.bytes.assign(data + at, data + at + n);
    at += n;
    if (!chip::mpeg::push_user_data(kPhys, p.kind, p.bytes.data(), static_cast<uint32_t>(n))) break;
    bytes += static_cast<uint32_t>(n);
    packets.push_back(std::move(p));
  }

  g_c.on = true;
  kernel([] {
    CollectUserData(info(), kPhys);
    return 0;
  });
  g_c.on = false;

  std::vector<std::pair<uint32_t, uint32_t>>& written = g_c.written;
  // Nothing else of the windows was written.
  std::sort(written.begin(), written.end());
  static const std::vector<uint8_t> zeros(kWindow, 0);
  for (const uint32_t base : {kUserBase, kExtensionBase}) {
    uint32_t clear = base;  // the records' bytes lie below
    for (const auto& [from, to] : written) {
      if (to <= base || from >= base + kWindow) continue;
      if (from > clear && std::memcmp(fb() + clear, zeros.data(), from - clear) != 0)
        fail("a byte written outside the records", clear);
      clear = std::max(clear, to);
    }
    if (clear < base + kWindow && std::memcmp(fb() + clear, zeros.data(), base + kWindow - clear) != 0)
      fail("a byte written outside the records", clear);
  }
  if (chip::mpeg::user_packets(kPhys) != 0 || chip::mpeg::user_bytes(kPhys) != 0) fail("the FIFO was not flushed");
  return 0;
}
