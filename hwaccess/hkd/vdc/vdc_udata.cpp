// User data and scan events: the packets of user and extension data that
// the decoder collects in its FIFO go, each behind a 12-byte record header
// that ties it to its picture, into the two ring areas in video memory
// that user space set up, and each record is announced by a message.
// Records are written before their message is sent; the rings have no
// read pointer.
#include <cstring>

#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

using namespace vyrvdc;

namespace {

constexpr uint32_t kMaxPackets = 29;  // packet words kept per collection
constexpr uint32_t kFlush = 0x10000;

struct Area {
  uint32_t offset;
  uint32_t size;
  uint32_t* write;
  uint32_t command;
};

// The record's picture word: what the packet belongs to.
uint32_t picture_word(const VdcCntxt* c, const tag_PICT_DESC& d) {
  const bool pts = d.pts_valid != 0;
  return (c->temporal_reference & 0x3FFu) | (c->coding_type & 7u) << 10 | (pts ? 1u << 13 : 0u) |
         (pts && (d.pts >> 31) ? 1u << 14 : 0u) | (c->structure & 3u) << 15 | (c->progressive_frame & 1u) << 17 |
         (c->repeat_first_field & 1u) << 18 | (c->top_field_first & 1u) << 19;
}

void put_word(tag_HKD_DEVICE_INFO* info, uint32_t address, uint32_t value) {
  std::memcpy(const_cast<uint8_t*>(info->fb_base) + address, &value, 4);
}

uint32_t reg(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t offset) {
  return lld_rd32(info->regbase, block(physical) + offset);
}

}  // namespace

void DiscardUserData(tag_HKD_DEVICE_INFO* info, uint32_t physical) {
  hkd_reg_write(info, block(physical) + kRegUserDataLevel, kFlush);
  hkd_reg_write(info, block(physical) + kRegUserDataLevel, 0);
}

void CollectUserData(tag_HKD_DEVICE_INFO* info, uint32_t physical) {
  physical &= 1u;
  // 1. Nothing is kept for a picture that is not decoded.
  VdcCntxt* c = g_vdc.current[physical];
  if (!c || !c->coded_width || !c->decode_target) {
    DiscardUserData(info, physical);
    return;
  }
  const tag_PICT_DESC& picture = c->decode_target->desc;
  // 2. The packets the decoder holds.
  uint32_t packets[kMaxPackets + 1] = {};
  uint32_t n = 0;
  while (n < kMaxPackets) {
    const uint32_t word = reg(info, physical, kRegUserDataPacket);
    if ((word & 0x7FFu) == 0) break;
    packets[n++] = word;
  }
  // 3. Each packet behind its record header, in its area.
  uint32_t carry = 0;  // bytes of this packet already in the carried word
  uint32_t carried = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t word = packets[i];
    const uint32_t count = word & 0x7FFu;
    const uint32_t kind = (word >> 19) & 0xFu;
    // a. The packet is not complete yet.
    if (reg(info, physical, kRegUserDataLevel) * 4 + carry < count) break;
    // b, c. Its area and its length.
    Area area = kind >= 5 ? Area{c->user_data_offset, c->user_data_size, &c->user_data_write, VDC_USER_DATA_REPORT}
                          : Area{c->extension_data_offset, c->extension_data_size, &c->extension_data_write,
                                 VDC_EXTENSION_DATA_REPORT};
    const uint32_t lead = carry ? 4 - carry : 0;
    const uint32_t pad = (4 - (count + lead) % 4) % 4;
    const uint32_t m = count + lead + pad;
    // d. A record that does not fit goes to the area's start; one larger
    // than the area (or outside video memory) is not copied, and neither
    // are the packets after it: their packet words are read already, so
    // their data goes with the FIFO's flush rather than open the next
    // picture's records.
    if (*area.write > area.size) *area.write = 0;
    if (12 + m > area.size - *area.write) {
      if (12 + m > area.size) break;
      *area.write = 0;
    }
    const uint32_t at = area.offset + *area.write;
    if (!hkd_fb_range_ok(info, at, 12 + m)) break;
    // e. The record: header, then the data words.
    put_word(info, at, (word & ~(3u << 23)) | lead << 23);
    put_word(info, at + 4, picture_word(c, picture));
    put_word(info, at + 8, picture.pts_valid ? (picture.pts << 1) | (picture.pts_bit0 & 1u) : 0);
    uint32_t out = at + 12;
    uint32_t taken = carry;
    if (carry) {
      put_word(info, out, carried);
      out += 4;
    }
    while (taken < count) {
      carried = reg(info, physical, kRegUserData);
      put_word(info, out, carried);
      out += 4;
      taken += 4;
    }
    // f. Its report, and the next packet's carry.
    uint32_t offset = at;
    HKI_SndMsg(info, vdc_message_word(c->index, area.command, 1, 0), &offset);
    *area.write += m + 12;
    carry = pad;
  }
  // 4. What is left goes.
  DiscardUserData(info, physical);
}

void VDCHKI_ScanEvent(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t physical, uint32_t value, uint32_t flag) {
  const uint32_t config = vdc_rd(info, c, kRegConfig);
  const uint32_t pitch = ((config >> 8) & 0x1Fu) * 64;
  const uint32_t address = ((c->picture_control_shadow >> 8) & 0xFu) * ((config & 0x7Fu) * 16 * pitch) + c->luma_base;
  if (flag) {
    hkd_log_SwEvent(info, 0x23D01 + ((physical & 1u) << 14), ((value >> 2) & 7u) | address);
  } else {
    hkd_log_SwEvent(info, 0x13D01 + ((physical & 1u) << 14), ((c->coded_height + 31u) & ~31u) * pitch + address);
  }
}
