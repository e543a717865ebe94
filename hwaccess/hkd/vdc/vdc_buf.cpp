// The decoder host's view of its compressed-data buffer (the stream
// interface's descriptors), the emergency descriptors of the reset and the
// tiled addressing of frame stores.
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_strmif.h"

using namespace vyrvdc;

namespace {

// Every register write of the decoder host is read back and recorded.
void write_logged(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, lld_rd32(info->regbase, offset));
}

uint32_t entry_index(uint32_t connection, uint32_t k) { return (connection % VYR_SI_ELEMENTS) * 4 + k; }

}  // namespace

uint32_t vdc_rd(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t offset) {
  return lld_rd32(info->regbase, c->reg_block + offset);
}

void vdc_wr(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t offset, uint32_t value) {
  write_logged(info, c->reg_block + offset, value);
}

void vdc_si_read(tag_HKD_DEVICE_INFO* info, uint32_t connection, VdcSiEntry out[4]) {
  IntsOff off;
  for (uint32_t k = 0; k < 4; ++k) {
    write_logged(info, VYR_SI_DESC_INDEX, entry_index(connection, k));
    out[k].a = lld_rd32(info->regbase, VYR_SI_DESC_EVEN);
    out[k].b = lld_rd32(info->regbase, VYR_SI_DESC_ODD);
  }
}

void vdc_si_write(tag_HKD_DEVICE_INFO* info, uint32_t connection, const VdcSiEntry in[4]) {
  IntsOff off;
  for (uint32_t k = 0; k < 4; ++k) {
    write_logged(info, VYR_SI_DESC_EVEN, in[k].a);
    write_logged(info, VYR_SI_DESC_ODD, in[k].b);
    write_logged(info, VYR_SI_DESC_INDEX, entry_index(connection, k) + VYR_SI_DESC_WRITE);
  }
}

void CheckInputBufferFullness(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t* fullness, uint32_t* free_bytes) {
  VdcSiEntry d[4];
  vdc_si_read(info, static_cast<uint32_t>(c->si_connection) - 1u, d);
  const uint32_t full = d[1].a & 0xFFFFFFu;
  if (fullness) *fullness = full;
  if (free_bytes) *free_bytes = (d[2].a & ~0x7Fu) - (d[1].b & ~0x7Fu) - full;
}

void MakeSIBuffer(tag_HKD_DEVICE_INFO* info) {
  const uint32_t e = g_vdc.emergency_buffer;
  const VdcSiEntry d[4] = {{e, 0x40801}, {0, e + 1}, {e + 128, e + 128}, {0, 0}};
  vdc_si_write(info, 0, d);
}

uint32_t GetTileAddr(tag_HKD_DEVICE_INFO*, VdcCntxt* c, uint32_t base, uint32_t x, uint32_t y, uint32_t pitch,
                     uint32_t swap) {
  return tile_address(base, x, y, pitch, swap, (c->config_shadow & vyrvdc::kConfigTilingA) != 0);
}

namespace {

// The compressed data as the PTS scan walks it: bytes of the decoder's
// ring in video memory, addressed backwards from a position.
struct ScanRing {
  tag_HKD_DEVICE_INFO* info;
  uint32_t start, end;  // the ring [start, end) when it is one, else end == start
  bool ring() const { return end > start; }
  // The address `back` bytes before `from`.
  uint32_t before(uint32_t from, uint32_t back) const {
    if (!ring() || from < start || from >= end) return from - back;
    const uint32_t size = end - start;
    return start + (from - start + size - back % size) % size;
  }
  bool byte(uint32_t address, uint8_t* out) const {
    if (!hkd_fb_range_ok(info, address, 1)) return false;
    *out = info->fb_base[address];
    return true;
  }
  // The byte `ahead` bytes after `at`, going forward in the ring.
  bool after(uint32_t at, uint32_t ahead, uint8_t* out) const {
    uint32_t a = at + ahead;
    if (ring() && at >= start && at < end) a = start + (at - start + ahead) % (end - start);
    return byte(a, out);
  }
};

// Whether the video PES header whose start code begins at `at` carries a
// PTS: an MPEG-2 header with its PTS flag, or an MPEG-1 header whose PTS
// code (after stuffing and an optional buffer-size field) is 0x2x or 0x3x.
bool pes_has_pts(const ScanRing& r, uint32_t at) {
  uint8_t b = 0;
  if (!r.after(at, 6, &b)) return false;
  if ((b & 0xC0u) == 0x80u) {
    uint8_t flags = 0;
    return r.after(at, 7, &flags) && (flags & 0x80u);
  }
  uint32_t k = 6;
  while (b == 0xFF && k < 6 + 16) {
    if (!r.after(at, ++k, &b)) return false;
  }
  if ((b & 0xC0u) == 0x40u) {
    k += 2;
    if (!r.after(at, k, &b)) return false;
  }
  return (b & 0xF0u) == 0x20u || (b & 0xF0u) == 0x30u;
}

}  // namespace

void ScanCompressedVideo(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  c->scan_position = 0;
  c->user_data_found = 0;
  VdcSiEntry d[4];
  vdc_si_read(info, c->si_connection, d);
  if (d[0].b & vyrsi::kLocation) return;  // data in system memory: nothing to scan here
  const ScanRing r{info, d[1].b & vyrsi::kAddrMask, d[2].a & vyrsi::kAddrMask};
  const uint32_t fifo_bytes = 4 * (vdc_rd(info, c, kRegFifo) & 0xFFu);
  const uint32_t from = r.before(d[0].a, fifo_bytes + 1200);
  const uint32_t limit = r.ring() && r.end - r.start < VDC_SCAN_MAX_BYTES ? r.end - r.start : VDC_SCAN_MAX_BYTES;
  // The four bytes from the walk's position on; it starts with the bytes
  // at the position itself.
  uint32_t window = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    uint8_t b = 0;
    if (!r.after(from, k, &b)) return;
    window = window << 8 | b;
  }
  window <<= 8;
  uint32_t next_code = 0;  // how far back the start code after this one was
  for (uint32_t back = 1; back <= limit; ++back) {
    const uint32_t at = r.before(from, back);
    uint8_t b = 0;
    if (!r.byte(at, &b)) return;
    window = (window >> 8) | static_cast<uint32_t>(b) << 24;
    if ((window >> 8) != 0x000001u) continue;
    const uint32_t code = window & 0xFFu;
    if (code >= 0xE0u) {
      c->scan_position = pes_has_pts(r, at) ? -1 : 1;
      return;
    }
    if (code == 0x00 && back > 9) {
      c->scan_position = 1;
      return;
    }
    if (code == 0xB2 && c->user_data_found < 10)
      c->user_data_lengths[c->user_data_found++] = static_cast<uint16_t>(next_code ? back - next_code - 4 : 0);
    next_code = back;
  }
}
