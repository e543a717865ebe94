// VBI insertion on the standard-definition outputs: the seven queues of
// each display (rings in video memory that user space fills), drained one
// vertical blank at a time into the encoders' data registers or rendered as
// sample lines into render buffers, and display 0's copy-generation encoder.
#include <cstring>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_frame.h"

namespace {

constexpr uint32_t kRenderBytes[DISP_VBI_METHODS] = {0, 0, 0, 0, 0x3800, 0x3800, 0x400};
constexpr uint32_t kVbiLoad = 1u << 24;
constexpr uint32_t kVbiSent = 1u << 25;
constexpr uint32_t kRenderOn = 1u << 2;

uint8_t* memory(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return const_cast<uint8_t*>(info->fb_base) + offset; }

// The data of the current entry: byte i of what is left, continuing at the
// ring's start once the bytes before its end are used.
struct Data {
  const uint8_t* at;
  uint32_t remaining;
  uint32_t before_end;  // 0: the entry does not wrap
  const uint8_t* wrap;
  uint8_t byte(uint32_t i) const {
    if (i >= remaining) return 0;
    if (before_end == 0 || i < before_end) return at[i];
    return wrap[i - before_end];
  }
};

using Builder = uint32_t (*)(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t parameter,
                             uint32_t render);

uint32_t popcount(uint32_t v) { return static_cast<uint32_t>(__builtin_popcount(v)); }

// ---- The encoder data registers (methods 0 to 3) ----

uint32_t register_builder(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t m, const Data* data) {
  if (!data) {
    if (m == 0) hki_printf(DISP_TRACE, "Encode CC END DISP%ld\n", static_cast<long>(d));
    return 0;
  }
  tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[d].vbi[m];
  const uint32_t reg = (d ? dispreg::SD1_BLOCK : dispreg::SD0_BLOCK) + dispreg::SD_VBI_DATA + 4 * m;
  if (q.primed && !(disp_rd(info, reg) & kVbiSent)) return 0;  // the last value is not sent yet
  q.primed = 1;
  const uint32_t step = m == 2 ? 4 : 2;
  const uint32_t used = data->remaining < step ? data->remaining : step;
  uint32_t value = 0;
  for (uint32_t i = 0; i < used; ++i) value |= uint32_t{data->byte(i)} << (8 * i);
  if (m == 0)
    hki_printf(DISP_TRACE, d == 0 ? "Encode CC %lx DISP0\n" : "Encode CC %lx DISP1\n",
               static_cast<unsigned long>(value));
  const uint32_t on = m == 2 ? 1u << 30 : 1u << 31;
  const uint32_t mask = m == 2 ? 0xFFFFFu : m == 3 ? 0x3FFFu : 0xFFFFu;
  uint32_t v = disp_rd(info, reg) | on;
  if (m == 3) v = (v & ~(3u << 26)) | 2u << 26;
  disp_wr(info, reg, v);
  disp_wr(info, reg, disp_rd(info, reg) & ~kVbiLoad);
  disp_wr(info, reg, (disp_rd(info, reg) & ~mask) | (value & mask));
  disp_wr(info, reg, disp_rd(info, reg) | kVbiLoad);
  return used;
}

uint32_t cc1(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t, uint32_t) {
  return register_builder(info, d, 0, data);
}
uint32_t cc2(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t, uint32_t) {
  return register_builder(info, d, 1, data);
}
uint32_t line20(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t, uint32_t) {
  return register_builder(info, d, 2, data);
}
uint32_t wss(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t, uint32_t) {
  return register_builder(info, d, 3, data);
}

// ---- Rendered lines (methods 4 to 6) ----

void clear_render(tag_HKD_DEVICE_INFO* info, uint32_t render, uint32_t bytes) {
  std::memset(memory(info, render), 0, bytes);
}

// The parameter names another field than the one the display scans.
bool other_field(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t parameter) {
  if (parameter & (1u << 30)) return false;
  return (parameter >> 31) != disphki_get_curr_field(info, d);
}

void set_render_address(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t render) {
  disp_wr(info, reg, (disp_rd(info, reg) & ~0x0FFFFF80u) | (render & 0x0FFFFF80u));
}

// One line of bytes rendered least significant bit first, a sample of
// `width` bytes per bit.
void render_bits(uint8_t* out, const uint8_t* bytes, uint32_t count, uint16_t one) {
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t b = 0; b < 8; ++b) {
      const uint16_t s = (bytes[i] >> b) & 1u ? one : 0;
      std::memcpy(out + 2 * (8 * i + b), &s, 2);
    }
  }
}

// The lines of a packet method: per slot, a clock run-in and framing code,
// `per_line` data bytes and a closing zero, or a blank line.
uint32_t render_lines(tag_HKD_DEVICE_INFO* info, const Data* data, uint32_t parameter, uint32_t render,
                      uint32_t first_bit, uint32_t slots, uint32_t per_line, uint32_t first_slot, uint16_t one) {
  const uint32_t n = popcount((parameter >> first_bit) & ((1u << slots) - 1u));
  uint32_t taken = 0;
  uint8_t line[64];
  for (uint32_t j = 0; j < slots; ++j) {
    std::memset(line, 0, sizeof line);
    const bool selected = (parameter >> (first_bit + j)) & 1u;
    if (selected && taken < n * per_line && taken < data->remaining) {
      line[1] = line[2] = 0x55;
      const uint32_t count = data->remaining - taken < per_line ? data->remaining - taken : per_line;
      for (uint32_t k = 0; k < count; ++k) line[3 + k] = data->byte(taken + k);
      taken += count;
    }
    render_bits(memory(info, render + 768 * (j + first_slot)), line, per_line + 4, one);
  }
  return taken;
}

uint32_t nabts(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t parameter, uint32_t render) {
  if (!data || other_field(info, d, parameter)) {
    clear_render(info, render, kRenderBytes[4]);
    return 0;
  }
  set_render_address(info, d ? dispreg::NABTS_ADDRESS1 : dispreg::NABTS_ADDRESS0, render);
  return render_lines(info, data, parameter, render, 10, 13, 34, 1, 0xB2B2);
}

// Teletext and VPS go through SD1's render buffer; the first use switches
// its insertion on and renders from the next vertical blank.
bool render_running(tag_HKD_DEVICE_INFO* info, uint32_t render) {
  const bool on = (disp_rd(info, dispreg::SD1_VBI_RENDER_CNTL) & kRenderOn) != 0;
  disp_set_bits(info, dispreg::SD1_VBI_RENDER_CNTL, kRenderOn);
  set_render_address(info, dispreg::NABTS_ADDRESS1, render);
  return on;
}

uint32_t teletext(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t parameter, uint32_t render) {
  if (!data) {
    clear_render(info, render, kRenderBytes[5]);
    disp_clear_bits(info, dispreg::SD1_VBI_RENDER_CNTL, kRenderOn);
    return 0;
  }
  if (other_field(info, d, parameter)) {
    clear_render(info, render, kRenderBytes[5]);
    return 0;
  }
  if (!render_running(info, render)) return 0;
  return render_lines(info, data, parameter, render, 6, 17, 43, 0, 0xAAAA);
}

uint8_t* half_cells(uint8_t* out, uint32_t bit) {
  std::memset(out, bit ? 0xB8 : 0, 3);
  return out + 3;
}

uint32_t vps(tag_HKD_DEVICE_INFO* info, uint32_t d, const Data* data, uint32_t, uint32_t render) {
  if (!data) {
    clear_render(info, render, kRenderBytes[6]);
    disp_clear_bits(info, dispreg::SD1_VBI_RENDER_CNTL, kRenderOn);
    return 0;
  }
  if (disphki_get_curr_field(info, d) == 0 || data->remaining < 13) {
    clear_render(info, render, kRenderBytes[6]);
    return 0;
  }
  if (!render_running(info, render)) return 0;
  uint8_t* out = memory(info, render);
  std::memset(out, 0, 16);
  out += 16;
  for (int i = 0; i < 8; ++i) out = half_cells(half_cells(out, 1), 0);
  constexpr uint8_t kStart[16] = {1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1};
  for (uint8_t h : kStart) out = half_cells(out, h);
  for (uint32_t i = 0; i < 13; ++i) {
    for (uint32_t b = 0; b < 8; ++b) {
      const uint32_t bit = (data->byte(i) >> b) & 1u;
      out = half_cells(half_cells(out, bit), !bit);
    }
  }
  std::memset(out, 0, 16);
  return 13;
}

constexpr Builder kBuilders[DISP_VBI_METHODS] = {cc1, cc2, line20, wss, nabts, teletext, vps};

// Display 0's copy-generation encoder.
void cgms(tag_HKD_DEVICE_INFO* info) {
  const tag_DISP_CGMS& c = g_hkd_disp.display[0].cgms;
  if (c.enable != 1) {
    disp_wr(info, dispreg::CGMS_CONTROL, 0);
    disp_wr(info, dispreg::CGMS_LINES, 0);
    disp_wr(info, dispreg::CGMS_TIMING, 0);
    return;
  }
  const uint32_t* w = c.words;
  if (w[9] == 0) {
    disp_clear_bits(info, dispreg::CGMS_CONTROL, 1u << 28);
    disp_field(info, dispreg::CGMS_CONTROL, 0, 20, (w[0] | w[1] << 6) & 0xFFFFFu);
  } else {
    disp_set_bits(info, dispreg::CGMS_CONTROL, 1u << 28);
    disp_field(info, dispreg::CGMS_B_HEADER, 0, 6, w[0]);
    for (uint32_t i = 0; i < 4; ++i) disp_wr(info, dispreg::CGMS_B_HEADER + 4 * (i + 1), w[1 + i]);
  }
  disp_field(info, dispreg::CGMS_LINES, 0, 11, w[5]);
  disp_field(info, dispreg::CGMS_LINES, 16, 11, w[6]);
  disp_field(info, dispreg::CGMS_EXTRA, 0, 14, w[7]);
  disp_field(info, dispreg::CGMS_EXTRA, 16, 14, w[8]);
  disp_field(info, dispreg::CGMS_TIMING, 0, 10, 0x2CC);
  disp_field(info, dispreg::CGMS_CONTROL, 30, 1, w[6] != 0 ? 1 : 0);
  disp_field(info, dispreg::CGMS_CONTROL, 31, 1, w[5] != 0 ? 1 : 0);
}

// The ring's byte at a position past `from` (wrapping at the ring's end).
uint32_t ring_word(tag_HKD_DEVICE_INFO* info, const tag_DISP_VBI_QUEUE& q, uint32_t from) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = q.offset + (from - q.offset + i) % q.size;
    v |= uint32_t{*memory(info, at)} << (8 * i);
  }
  return v;
}

// An entry no vertical blank can use, since its builder would answer 0 on
// every one: NABTS or teletext selecting no line, VPS with fewer than its
// 13 bytes left.
bool unusable(uint32_t m, const tag_DISP_VBI_QUEUE& q) {
  switch (m) {
    case 4: return ((q.parameter >> 10) & 0x1FFFu) == 0;
    case 5: return ((q.parameter >> 6) & 0x1FFFFu) == 0;
    case 6: return q.length - q.consumed < 13;
    default: return false;
  }
}

// The current entry used up: read moves to the next entry; its bytes in
// the ring (header and data, rounded up to 4).
uint32_t finish_entry(tag_DISP_VBI_QUEUE& q) {
  const uint32_t entry = (q.length + 11) & ~3u;
  q.consumed = q.length;
  q.read = q.offset + (q.entry - q.offset + entry) % q.size;
  q.wrap = 0;
  return entry;
}

// One vertical blank of a queue. Unusable entries are skipped on the way
// to the next one the builder can take, so that they do not hold the queue
// up; one freed-bytes message counts every entry used up on this blank.
void drain(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t m) {
  tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[d].vbi[m];
  uint32_t freed = 0;
  const auto report = [&] {
    if (freed == 0) return;
    uint32_t payload[1] = {freed};
    hkd_put_lld_message(info, disp_notice_word(d, DISP_NOTICE_VBI_FREED + m, 1), payload);
  };
  for (;;) {
    // Whether the builder has had an entry since it last heard the queue ran dry.
    const bool live = q.length != 0;
    if (q.read == q.write || q.size == 0) {
      // Dry: the builder hears of it on the blank after the last entry.
      if (freed == 0 && live) {
        q.length = 0;
        kBuilders[m](info, d, nullptr, q.parameter, q.render);
      }
      break;
    }
    if (q.consumed >= q.length) {
      // The next entry's header.
      q.parameter = ring_word(info, q, q.read);
      q.length = ring_word(info, q, q.read + 4);
      q.entry = q.read;
      if (q.length > q.size - 8) {
        hki_printf(DISP_ERROR, "VBI queue %ld: entry of %lx bytes in a ring of %lx, flushed\n", static_cast<long>(m),
                   static_cast<unsigned long>(q.length), static_cast<unsigned long>(q.size));
        report();
        disp_vbi_flush(info, d, m);
        return;
      }
      q.read = q.offset + (q.read - q.offset + 8) % q.size;
      q.consumed = 0;
      q.wrap = q.size < q.read - q.offset + q.length ? q.offset : 0;
    }
    if (unusable(m, q)) {
      hki_printf(DISP_TRACE, "VBI queue %ld: entry of %lx bytes with nothing to insert, skipped\n",
                 static_cast<long>(m), static_cast<unsigned long>(q.length));
      freed += finish_entry(q);
      // A skipped entry gives the builder nothing to stop when the queue runs dry.
      if (!live) q.length = q.consumed = 0;
      if (freed >= q.size) break;  // at most a ring's worth on one blank
      continue;
    }
    const uint32_t end = q.offset + q.size;
    const uint32_t left = q.length - q.consumed;
    Data data{memory(info, q.read), left, 0, memory(info, q.offset)};
    if (left > end - q.read) data.before_end = end - q.read;
    const uint32_t used = kBuilders[m](info, d, &data, q.parameter, q.render);
    q.consumed += used;
    q.read += used;
    if (q.read >= end) {
      q.read -= q.size;
      q.wrap = 0;
    }
    if (q.consumed >= q.length) freed += finish_entry(q);
    break;
  }
  report();
}

}  // namespace

uint32_t disp_vbi_config(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t method, uint32_t offset, uint32_t size,
                         uint32_t render) {
  if (display >= HKD_DISPLAYS || method >= DISP_VBI_METHODS) return DISP_BAD;
  // A ring (and a render buffer) outside video memory is refused.
  if (size != 0 && (size < 12 || !hkd_fb_range_ok(info, offset, size) ||
                    (kRenderBytes[method] && !hkd_fb_range_ok(info, render, kRenderBytes[method]))))
    return DISP_BAD;
  tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[display].vbi[method];
  q = {};
  q.size = size;
  q.offset = offset;
  q.render = size ? render : 0;
  q.read = q.write = offset;
  return 0;
}

void disp_vbi_flush(tag_HKD_DEVICE_INFO*, uint32_t display, uint32_t method) {
  if (display >= HKD_DISPLAYS || method >= DISP_VBI_METHODS) return;
  tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[display].vbi[method];
  q.read = q.write = q.offset;
  q.primed = q.consumed = 0;
  q.parameter = q.length = 0;
}

void disp_vbi_written(tag_HKD_DEVICE_INFO*, uint32_t display, uint32_t method, uint32_t bytes) {
  if (display >= HKD_DISPLAYS || method >= DISP_VBI_METHODS) return;
  tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[display].vbi[method];
  if (q.size == 0) return;
  q.write = q.offset + static_cast<uint32_t>((uint64_t{q.write - q.offset} + bytes) % q.size);
}

void hki_vbi_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t display) {
  if (display >= HKD_DISPLAYS) return;
  if (display == 0) cgms(info);
  for (uint32_t m = 0; m < DISP_VBI_METHODS; ++m) drain(info, display, m);
}
