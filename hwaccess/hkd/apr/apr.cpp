// The audio post-processing component: its messages, the output instances'
// tasklet and the compressed-audio pre-processing job.
#include "hwaccess/hkd/apr/apr.h"

#include <cstring>

#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/clock/lld_pm.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "platform/kernel/hostkernel.h"

AprState g_apr;

namespace {

constexpr uint32_t kDescriptorErrorLevel = 0x80200000;

uint32_t bit(uint32_t instance) { return 1u << instance; }

uint8_t* kview(uint32_t bus) { return static_cast<uint8_t*>(hk_phys_to_virt(bus)); }
uint32_t kaddr(uint32_t bus) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kview(bus))); }

uint32_t reg(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }

void descriptor_error(uint32_t element) {
  hki_printf(kDescriptorErrorLevel, "Stream Descriptor error for index %d\n", static_cast<int>(element));
}

// The live descriptor's buffer: start, end and the DMA position; false when
// the element has none.
bool read_ring(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t* start, uint32_t* end, uint32_t* pos) {
  uint32_t d[8];
  lld_StreamReadSGDescriptor(info, element, d);
  *start = d[3] & ~0x7Fu;
  *end = d[4] & ~0x7Fu;
  *pos = d[0];
  return *end > *start && *pos >= *start && *pos <= *end;
}

// ---- Load statistics --------------------------------------------------------------------

uint32_t ticks_to_us(tag_HKD_DEVICE_INFO* info, uint32_t ticks) {
  uint32_t per_ms = hkd_get_ref_freq(info) / 2000;
  return per_ms ? static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000 / per_ms) : 0;
}

uint32_t load_begin(tag_HKD_DEVICE_INFO* info) {
  uint32_t now = reg(info, APR_REG_TICKS);
  if (g_apr.load_have_last) g_apr.load_elapsed_us += ticks_to_us(info, g_apr.load_last_ticks - now);
  g_apr.load_last_ticks = now;
  g_apr.load_have_last = 1;
  return now;
}

void load_end(tag_HKD_DEVICE_INFO* info, uint32_t began) {
  g_apr.load_busy_us += ticks_to_us(info, began - reg(info, APR_REG_TICKS));
  ++g_apr.load_passes;
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t v = reg(info, APR_REG_COUNTERS + 4 * i);
    g_apr.load_counter_acc[i] += v - g_apr.load_counter_last[i];
    g_apr.load_counter_last[i] = v;
  }
  if (g_apr.load_elapsed_us >= 1000000) {
    g_apr.load.passes = g_apr.load_passes;
    g_apr.load.busy_us = g_apr.load_busy_us;
    std::memcpy(g_apr.load.counters, g_apr.load_counter_acc, sizeof g_apr.load.counters);
    g_apr.load_elapsed_us = g_apr.load_busy_us = g_apr.load_passes = 0;
    std::memset(g_apr.load_counter_acc, 0, sizeof g_apr.load_counter_acc);
  }
}

// ---- Ring tracking ---------------------------------------------------------------------

struct Span {
  uint32_t from, to;
};

// The input written since the previous pass: one span, or two when the
// ring wrapped or the element moved to its next buffer.
uint32_t new_spans(const AprRing& r, Span* spans) {
  if (r.start == r.prev_start) {
    if (r.pos >= r.prev_pos) {
      spans[0] = {r.prev_pos, r.pos};
      return 1;
    }
    spans[0] = {r.prev_pos, r.end};
    spans[1] = {r.start, r.pos};
    return 2;
  }
  spans[0] = {r.prev_pos, r.prev_end};
  spans[1] = {r.start, r.pos};
  return 2;
}

// A destination starts with its first buffer, from its descriptor.
bool first_buffer(tag_HKD_DEVICE_INFO* info, uint32_t element, AprRing* d) {
  uint32_t s = 0, e = 0;
  if (!lld_StreamGetStartEnd(info, element, 0, &s, &e) || e <= s) return false;
  d->start = s << 7;
  d->end = e << 7;
  d->pos = d->start;
  d->index = 0;
  return true;
}

bool track_source(tag_HKD_DEVICE_INFO* info, AprInstance& a) {
  AprRing& s = a.src;
  if (!read_ring(info, a.srcElement, &s.start, &s.end, &s.pos)) {
    descriptor_error(a.srcElement);
    return false;
  }
  if (!s.seen) {
    s.prev_start = s.start;
    s.prev_end = s.end;
    s.prev_pos = s.start;
    s.seen = 1;
  }
  return true;
}

// ---- Output instances --------------------------------------------------------------------

// The input's sample width: 2 or 4 bytes, 0 unknown.
uint32_t input_width(tag_HKD_DEVICE_INFO* info, uint32_t element) {
  if (((reg(info, APR_REG_I2S_SEL) >> 24) & 0x7F) == element && (reg(info, APR_REG_I2S_FMT) & (1u << 20))) {
    return (reg(info, APR_REG_I2S_FMT) >> 18) & 3 ? 4 : 2;
  }
  if (((reg(info, APR_REG_SPDIF_SEL) >> 24) & 0x7F) == element && (reg(info, APR_REG_SPDIF_FMT) & (1u << 31))) {
    return (reg(info, APR_REG_SPDIF_FMT) >> 14) & 3 ? 4 : 2;
  }
  return 0;
}

bool set_fifo_lag(tag_HKD_DEVICE_INFO* info, AprInstance& a) {
  if (!lld_IsStreamElementIndexActive(info, a.srcElement)) return false;
  uint32_t d[8];
  lld_StreamReadSGDescriptor(info, a.srcElement, d);
  uint32_t target = a.srcElement;
  if (d[2] & (1u << 24)) {
    target = (d[2] >> 25) & 0x7F;
    if (!lld_IsStreamElementIndexActive(info, target)) return false;
  }
  if (a.dstElement && !lld_IsStreamElementIndexInitialized(info, a.dstElement)) return false;
  uint32_t lag = ((a.sampleRate * a.latencyMs) & 0x3FFFFFFF) / 250;
  if (a.sampleBytes == 4) lag *= 2;
  uint32_t depth = 0;
  lld_StreamGetFifoDepth(info, target, &depth);
  if (lag < depth) lag = depth;
  a.fifoLagBytes = lag;
  int32_t active = lld_StreamGetActiveIndex(info, target);
  lld_StreamControlElementAdjustFifoLag(info, target, active < 0 ? 0 : static_cast<uint32_t>(active), lag);
  a.lagSet = 1;
  return true;
}

// Copies from the source ring into the work buffer, converting by the
// mode, as far as the work buffer holds; the rest stays for the next pass.
void take_input(AprInstance& a, uint8_t* work) {
  AprRing& s = a.src;
  Span spans[2];
  uint32_t n = new_spans(s, spans);
  uint32_t unit_in = s.mode == APR_WIDEN32 ? 8 : 4;
  uint32_t unit_out = s.mode == APR_COPY ? unit_in : 2 * unit_in;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t from = spans[k].from, to = spans[k].to;
    uint32_t units = (to - from) / unit_in;
    uint32_t room = (APR_WORK_BYTES - a.workFill) / unit_out;
    if (units > room) units = room;
    uint32_t bytes = units * unit_in;
    invalidate_data_cache(kaddr(from), bytes);
    const uint8_t* in = kview(from);
    uint8_t* out = work + a.workFill;
    for (uint32_t u = 0; u < units; ++u) {
      const uint8_t* iu = in + u * unit_in;
      uint8_t* ou = out + u * unit_out;
      std::memcpy(ou, iu, unit_in);
      if (s.mode != APR_COPY) {
        if (a.sharesDestination) {
          std::memcpy(ou + unit_in, iu, unit_in);
        } else {
          std::memset(ou + unit_in, 0, unit_in);
        }
      }
    }
    a.workFill += units * unit_out;
    uint32_t stop = from + bytes;
    if (stop < to) {
      // The work buffer is full: the rest waits for the next pass. A first
      // span still belongs to the ring seen before.
      if (k == 1) {
        s.prev_start = s.start;
        s.prev_end = s.end;
      }
      s.prev_pos = stop;
      return;
    }
  }
  s.prev_start = s.start;
  s.prev_end = s.end;
  s.prev_pos = s.pos;
}

// A destination that already streams when its first bytes come: its reader
// goes round the ring on its own (its start did not wait for the
// validation). The writing then starts where the reader is, so that the
// distance between them is known rather than left to where the reader stood.
// A destination still waiting for its validation keeps its first buffer:
// the validation starts the reader there. True when the reader was met.
bool meet_reader(tag_HKD_DEVICE_INFO* info, uint32_t element, AprRing* d) {
  const SiElement* el = lld_strmif_element(element);
  if (!el || el->config.state != VYR_SI_STATE_STREAMING || !lld_IsStreamElementIndexActive(info, element)) return false;
  uint32_t start = 0, end = 0, pos = 0;
  if (!read_ring(info, element, &start, &end, &pos)) return false;
  if (pos == end) {
    uint32_t s = 0, e = 0;
    if (!lld_StreamGetNextStartEnd(info, element, start >> 7, &s, &e) || e <= s) return false;
    start = s << 7;
    end = e << 7;
    pos = start;
  }
  d->start = start;
  d->end = end;
  d->pos = pos;
  return true;
}

// Writes n bytes of `from` (silence for none) into the destination ring from
// its position on; sharing a destination, only the instance's channel pair
// of each frame. False when the next destination buffer cannot be had (the
// instance is stopped).
bool put(tag_HKD_DEVICE_INFO* info, uint32_t instance, uint32_t element, AprRing& d, const uint8_t* from, uint32_t n,
         uint32_t frame, uint32_t pair_from, uint32_t pair_to) {
  uint32_t done = 0;
  while (done < n) {
    if (d.pos >= d.end) {
      uint32_t s = 0, e = 0;
      if (!lld_StreamGetNextStartEnd(info, element, d.start >> 7, &s, &e) || e <= s) {
        descriptor_error(element);
        hkd_apr_stop(info, instance);
        return false;
      }
      d.start = s << 7;
      d.end = e << 7;
      d.pos = d.start;
    }
    uint32_t m = d.end - d.pos;
    if (m > n - done) m = n - done;
    uint8_t* out = kview(d.pos);
    if (!from) {
      std::memset(out, 0, m);
    } else if (pair_from == 0 && pair_to == frame) {
      std::memcpy(out, from + done, m);
    } else {
      for (uint32_t k = 0; k < m; ++k) {
        uint32_t in_frame = (done + k) % frame;
        if (in_frame >= pair_from && in_frame < pair_to) out[k] = from[done + k];
      }
    }
    flush_data_cache(kaddr(d.pos), m);
    d.pos += m;
    done += m;
  }
  return true;
}

// The silence a reader met gets before the sound: at least the lag the
// validation would have kept, and a quarter of the buffer, so that the
// passes' unevenness on a busy host lets the reader neither catch up with
// the writing nor fall a lap behind it.
uint32_t meeting_lead(const AprRing& d, uint32_t needed, uint32_t frame) {
  uint32_t lead = (d.end - d.start) / 4;
  if (lead < needed) lead = needed;
  lead -= lead % frame;
  return lead > (d.end - d.start) / 2 ? 0 : lead;
}

// Whether the writing of n more bytes keeps step with a reader that streams
// round the destination's one buffer on its own: from the reader's place
// on, the writing so far and the n bytes end an eighth of the buffer short
// of a lap. A pass or a sound that came late, or a reader that ran on while
// the writing waited, leaves them out of step for good: the reader then
// hears, in every frame of sound the writing brings, the part it reaches
// before the writing (a lap old) or the part the writing laid over it before
// it came (a lap new). A reader in another buffer, or not streaming, is in
// step.
bool in_step(tag_HKD_DEVICE_INFO* info, uint32_t element, const AprRing& d, uint32_t n) {
  const SiElement* el = lld_strmif_element(element);
  if (!el || el->config.state != VYR_SI_STATE_STREAMING || !lld_IsStreamElementIndexActive(info, element)) return true;
  uint32_t start = 0, end = 0, pos = 0;
  if (!read_ring(info, element, &start, &end, &pos) || start != d.start || end != d.end) return true;
  const uint64_t size = end - start;
  const uint64_t ahead = (uint64_t{d.pos - start} + size - (pos - start)) % size;
  return ahead + n <= size - size / 8;
}

// How far the writing is ahead of a reader that streams round the
// destination's one buffer on its own, in bytes; false for a reader in
// another buffer, or not streaming.
bool ahead_of_reader(tag_HKD_DEVICE_INFO* info, uint32_t element, const AprRing& d, uint32_t* ahead, uint32_t* reader) {
  const SiElement* el = lld_strmif_element(element);
  if (!el || el->config.state != VYR_SI_STATE_STREAMING || !lld_IsStreamElementIndexActive(info, element)) return false;
  uint32_t start = 0, end = 0, pos = 0;
  if (!read_ring(info, element, &start, &end, &pos) || start != d.start || end != d.end) return false;
  const uint64_t size = end - start;
  *ahead = static_cast<uint32_t>((uint64_t{d.pos - start} + size - (pos - start)) % size);
  *reader = pos;
  return true;
}

// A pass that came late: the reader ran on past the end of the writing
// (it is further ahead now than the last pass left it, so the reader went
// round past it), while the pass brings the sound given meanwhile. The
// pass's bytes up to the reader's place had their time and are not heard;
// the rest goes on from the reader's place, in time, when it keeps the
// reader at least half the meeting's lead away from the end of the
// writing (and an eighth of the buffer short of a lap). Answers the bytes
// of the pass the reader passed (whole frames, the writing moved past
// them), or -1 when the reader is to be met.
int32_t caught_up(tag_HKD_DEVICE_INFO* info, uint32_t element, AprRing& d, uint32_t w, uint32_t lead, uint32_t frame) {
  uint32_t ahead = 0, reader = 0;
  if (!ahead_of_reader(info, element, d, &ahead, &reader) || ahead <= d.ahead) return -1;
  const uint32_t size = d.end - d.start;
  uint32_t passed = size - ahead;
  passed += (frame - passed % frame) % frame;
  if (w <= passed || w - passed < lead / 2 || w - passed > size - size / 8) return -1;
  d.pos = d.start + (d.pos - d.start + passed) % size;
  return static_cast<int32_t>(passed);
}

// Writes w bytes of the work buffer into the destination ring; false when
// the next destination buffer cannot be had (the instance is stopped).
bool give_output(tag_HKD_DEVICE_INFO* info, uint32_t instance, AprInstance& a, const uint8_t* work, uint32_t w) {
  AprRing& d = a.dst;
  uint32_t element = d.no_element ? a.srcElement : a.dstElement;
  uint32_t frame = a.sampleBytes * a.channels;
  uint32_t needed = a.channels == 4 ? 2 * a.fifoLagBytes : a.fifoLagBytes;
  // A reader met (at the first bytes, or again once the writing is out of
  // step with it) gets silence first, and the sound after it; of a pass
  // larger than the rest of the lap only its newest bytes, the others late.
  // A pass that came late with the sound given meanwhile goes on in time
  // from the reader's place instead, without silence.
  const bool watched = !d.no_element && !a.sharesDestination;
  const bool out_of_step = watched && (d.received == 0 || !in_step(info, element, d, w));
  int32_t passed = -1;
  if (out_of_step && d.received > 0) {
    passed = caught_up(info, element, d, w, meeting_lead(d, needed, frame), frame);
    if (passed > 0) {
      work += passed;
      w -= static_cast<uint32_t>(passed);
      d.received += static_cast<uint32_t>(passed);
    }
  }
  const bool meets = out_of_step && passed < 0 && meet_reader(info, element, &d);
  if (meets) {
    const uint32_t lead = meeting_lead(d, needed, frame);
    const uint32_t size = d.end - d.start;
    uint32_t room = size - size / 8 - lead;
    room -= room % frame;
    if (w > room) {
      work += w - room;
      w = room;
    }
    if (!put(info, instance, element, d, nullptr, lead, frame, 0, frame)) return false;
  }
  // Sharing a destination, each instance fills its own channel pair.
  uint32_t pair_from = 0, pair_to = frame;
  if (a.sharesDestination) {
    pair_from = instance == 1 ? frame / 2 : 0;
    pair_to = pair_from + frame / 2;
  }
  if (!put(info, instance, element, d, work, w, frame, pair_from, pair_to)) return false;
  d.received += w;
  uint32_t reader = 0;
  if (watched && !ahead_of_reader(info, element, d, &d.ahead, &reader)) d.ahead = 0;
  if (!d.validated && a.dstElement && d.received >= needed) {
    lld_StreamBufferValidate(info, a.dstElement, 0);
    d.validated = 1;
    if (a.sharesDestination) g_apr.inst[1 - instance].dst.validated = 1;
  }
  return true;
}

void output_pass(tag_HKD_DEVICE_INFO* info, uint32_t instance) {
  AprInstance& a = g_apr.inst[instance];
  if (!a.started) return;
  uint32_t rate = hkd_apr_output_rate(info);
  uint32_t width = input_width(info, a.srcElement);
  if (!rate || !width) return;
  if (rate != a.sampleRate || width != a.sampleBytes) {
    a.sampleRate = rate;
    a.sampleBytes = width;
    a.lagSet = 0;
    if (a.dstElement) a.src.mode = a.channels == 4 ? (width == 2 ? APR_WIDEN16 : APR_WIDEN32) : APR_COPY;
  }
  if (!a.lagSet && !set_fifo_lag(info, a)) return;
  if (!track_source(info, a)) return;
  if (!a.dst.seen) {
    if (a.dst.no_element) {
      a.dst.start = a.src.start;
      a.dst.end = a.src.end;
    } else if (!first_buffer(info, a.dstElement, &a.dst)) {
      descriptor_error(a.dstElement);
      return;
    }
    a.dst.pos = a.dst.start;
    a.dst.seen = 1;
  }
  uint8_t* work = g_apr.work[instance];
  take_input(a, work);
  uint32_t block = a.sampleBytes * a.channels * APR_BLOCK_FRAMES;
  if (a.workFill >= block) {
    uint32_t w = a.workFill - a.workFill % block;
    if (a.processingFlags) hkd_apr_run_chain(&a, work, w, instance == 1 && a.sharesDestination ? 2 : 0);
    if (!give_output(info, instance, a, work, w)) return;
    std::memmove(work, work + w, a.workFill - w);
    a.workFill -= w;
    a.workRead = 0;
  }
}

// ---- Pre-processing: the depacketizer ------------------------------------------------------

// Buffers of the decoder's input that are filled wait for validation.
void validate_filled(tag_HKD_DEVICE_INFO* info, AprInstance& a) {
  AprRing& d = a.dst;
  for (uint32_t k = 0; k < d.buffers; ++k) {
    uint32_t b = (d.next_validate + k) % d.buffers;
    if (!d.filled[b]) continue;
    lld_StreamBufferValidate(info, a.dstElement, b);
    d.filled[b] = 0;
  }
}

// Back to the first buffer with every mark cleared, and the decoder reset.
void reset_output(tag_HKD_DEVICE_INFO* info, AprInstance& a) {
  validate_filled(info, a);
  std::memset(a.dst.filled, 0, sizeof a.dst.filled);
  a.dst.next_validate = 0;
  a.parser.out_word = 0;
  a.parser.out_index = 0;
  ++a.parser.resets;
  if (!first_buffer(info, a.dstElement, &a.dst)) descriptor_error(a.dstElement);
  uint32_t v = reg(info, APR_REG_SPDIF_FMT);
  if (v & APR_PARSER_ENABLE) {
    lld_wr32(info->regbase, APR_REG_SPDIF_FMT, v & ~APR_PARSER_ENABLE);
    Hkd_AdcSoftReset(info);
    lld_wr32(info->regbase, APR_REG_SPDIF_FMT, reg(info, APR_REG_SPDIF_FMT) | APR_PARSER_ENABLE);
  }
}

// One output byte; false when the job must stop for this pass.
bool put_byte(tag_HKD_DEVICE_INFO* info, AprInstance& a, uint8_t byte) {
  AprParser& p = a.parser;
  p.out_word |= static_cast<uint32_t>(byte) << (8 * p.out_index);
  if (++p.out_index < 4) return true;
  AprRing& d = a.dst;
  std::memcpy(kview(d.pos), &p.out_word, 4);
  d.pos += 4;
  p.out_word = 0;
  p.out_index = 0;
  if (d.pos < d.end) return true;
  flush_data_cache(kaddr(d.start), d.end - d.start);
  d.filled[d.index] = 1;
  uint32_t s = 0, e = 0;
  if (!lld_StreamGetNextStartEnd(info, a.dstElement, d.start >> 7, &s, &e) || e <= s) {
    descriptor_error(a.dstElement);
    return false;
  }
  d.index = d.buffers ? (d.index + 1) % d.buffers : 0;
  d.start = s << 7;
  d.end = e << 7;
  d.pos = d.start;
  if (d.filled[d.index]) reset_output(info, a);  // no free buffer left
  return true;
}

// A 16-bit word of the frame, in stream order (its high byte first).
bool put_half(tag_HKD_DEVICE_INFO* info, AprInstance& a, uint16_t half) {
  return put_byte(info, a, static_cast<uint8_t>(half >> 8)) && put_byte(info, a, static_cast<uint8_t>(half));
}

// Hunting: 4 bytes more without a burst; the output and the decoder are
// reset once when the count reaches the sync-loss limit.
void hunt_word(tag_HKD_DEVICE_INFO* info, AprInstance& a) {
  AprParser& p = a.parser;
  p.hunt_bytes += 4;
  if (p.hunt_bytes >= APR_SYNC_LOSS_BYTES && !p.sync_lost) {
    p.sync_lost = 1;
    reset_output(info, a);
  }
}

enum : uint32_t { P_HUNT = 1, P_PB = 2, P_TYPE = 3, P_SYNC = 4, P_HEADER = 5, P_FRAME = 6 };

void burst_found(AprParser& p) {
  p.hunt_bytes = 0;
  p.sync_lost = 0;
}

// false when the job must stop for this pass.
bool parse_word(tag_HKD_DEVICE_INFO* info, AprInstance& a, uint32_t w) {
  AprParser& p = a.parser;
  uint16_t hi = static_cast<uint16_t>(w >> 16), lo = static_cast<uint16_t>(w);
  switch (p.state) {
    case P_PB:
      if (hi == 0x4E1F) {
        burst_found(p);
        p.aligned = 0;
        p.last_type = lo & 0x1F;
        p.state = p.last_type == 1 ? P_SYNC : P_HUNT;
        return true;
      }
      p.state = P_HUNT;
      hunt_word(info, a);
      return true;
    case P_TYPE:
      p.last_type = hi & 0x1F;
      p.state = p.last_type == 1 ? P_SYNC : P_HUNT;
      return true;
    case P_SYNC:
      // Aligned: {sync, CRC}; one half later: {Pd, sync}.
      if (p.aligned && hi == 0x0B77) {
        p.saved[0] = hi;
        p.saved[1] = lo;
        p.saved_count = 2;
        p.state = P_HEADER;
      } else if (!p.aligned && lo == 0x0B77) {
        p.saved[0] = lo;
        p.saved_count = 1;
        p.state = P_HEADER;
      } else {
        p.state = P_HUNT;
        hunt_word(info, a);
      }
      return true;
    case P_HEADER: {
      uint16_t header;
      if (p.aligned) {
        header = hi;
        p.saved[2] = hi;
        p.saved[3] = lo;
        p.saved_count = 4;
      } else {
        header = lo;
        p.saved[1] = hi;
        p.saved[2] = lo;
        p.saved_count = 3;
      }
      uint32_t fscod = (header >> 14) & 3, frmsizecod = (header >> 8) & 0x3F, bsid = (header >> 3) & 0x1F;
      if (fscod == 3 || bsid >= 9 || frmsizecod >= 38) {
        p.state = P_HUNT;
        return true;
      }
      uint32_t words = FrameSizeCodetable[frmsizecod * 3 + fscod];
      for (uint32_t i = 0; i < p.saved_count; ++i) {
        if (!put_half(info, a, p.saved[i])) return false;
      }
      p.words_left = words > p.saved_count ? words - p.saved_count : 0;
      p.state = p.words_left ? P_FRAME : P_HUNT;
      return true;
    }
    case P_FRAME: {
      uint16_t halves[2] = {hi, lo};
      for (uint16_t h : halves) {
        if (!p.words_left) break;
        if (!put_half(info, a, h)) return false;
        --p.words_left;
      }
      if (!p.words_left) p.state = P_HUNT;
      return true;
    }
    default:
      if (w == 0xF8724E1F) {
        burst_found(p);
        p.aligned = 1;
        p.state = P_TYPE;
      } else if (lo == 0xF872) {
        p.state = P_PB;
      } else {
        hunt_word(info, a);
      }
      return true;
  }
}

void depacketize(tag_HKD_DEVICE_INFO* info, AprInstance& a, uint32_t from, uint32_t to) {
  invalidate_data_cache(kaddr(from), to - from);
  for (uint32_t at = from; at + 4 <= to; at += 4) {
    uint32_t w;
    std::memcpy(&w, kview(at), 4);
    if (!parse_word(info, a, w)) return;
  }
}

}  // namespace

// clang-format off
const uint16_t FrameSizeCodetable[38 * 3] = {
    64,   69,   96,   64,   70,   96,   80,   87,   120,  80,   88,   120,  96,   104,  144,  96,   105,  144,
    112,  121,  168,  112,  122,  168,  128,  139,  192,  128,  140,  192,  160,  174,  240,  160,  175,  240,
    192,  208,  288,  192,  209,  288,  224,  243,  336,  224,  244,  336,  256,  278,  384,  256,  279,  384,
    320,  348,  480,  320,  349,  480,  384,  417,  576,  384,  418,  576,  448,  487,  672,  448,  488,  672,
    512,  557,  768,  512,  558,  768,  640,  696,  960,  640,  697,  960,  768,  835,  1152, 768,  836,  1152,
    896,  975,  1344, 896,  976,  1344, 1024, 1114, 1536, 1024, 1115, 1536, 1152, 1253, 1728, 1152, 1254, 1728,
    1280, 1393, 1920, 1280, 1394, 1920,
};
// clang-format on

// ---- Messages ---------------------------------------------------------------------------

uint32_t hkd_apr_output_rate(tag_HKD_DEVICE_INFO* info) {
  switch (Hkd_GetPrim_FS(info)) {
    case 0: return 44100;
    case 1:
    case 31: return 48000;
    case 2: return 32000;
    default: return 0;
  }
}

void hkd_apr_device_start() { std::memset(&g_apr, 0, sizeof g_apr); }

void hkd_apr_init(tag_HKD_DEVICE_INFO* info, uint32_t instance) {
  AprInstance& a = g_apr.inst[instance];
  std::memset(&a, 0, sizeof a);
  AGC_Reset(&a.agc);
  if (!g_apr.aprInitialised) g_apr.device = info;
  g_apr.aprInitialised |= bit(instance);
  g_apr.aprStarted &= ~bit(instance);
}

void hkd_apr_close(tag_HKD_DEVICE_INFO*, uint32_t instance) {
  g_apr.aprInitialised &= ~bit(instance);
  if (!g_apr.aprInitialised) g_apr.device = nullptr;
}

uint32_t hkd_apr_start(tag_HKD_DEVICE_INFO* info, uint32_t instance) {
  AprInstance& a = g_apr.inst[instance];
  if (!a.srcElement) return APR_NO_SOURCE;
  if (instance == APR_PREPROCESS && !a.dstElement) return APR_NO_DESTINATION;
  uint32_t rate = hkd_apr_output_rate(info);
  if (rate) a.sampleRate = rate;
  a.latencyMs = 16;
  a.workRead = a.workFill = a.sampleBytes = a.lagSet = a.sharesDestination = 0;
  a.fifoLagBytes = 0;
  if (instance == APR_PREPROCESS) {
    a.channels = 2;
    std::memset(&a.src, 0, sizeof a.src);
    std::memset(&a.dst, 0, sizeof a.dst);
    std::memset(&a.parser, 0, sizeof a.parser);
    a.parser.state = P_HUNT;
    lld_StreamGetDescrCount(info, a.dstElement, &a.dst.buffers);
    if (a.dst.buffers > APR_MAX_BUFFERS) a.dst.buffers = APR_MAX_BUFFERS;
    if (!a.started) hccp_activate(info, 0, HCCP_REASON_APR_PREPROCESS);
  } else {
    uint32_t other = 1 - instance;
    const AprInstance& o = g_apr.inst[other];
    a.channels = instance == 0 && a.dstElement && (a.processingFlags & APR_LRS) ? 4 : 2;
    bool sharing_started = false;
    if ((g_apr.aprInitialised & bit(other)) && a.dstElement && o.dstElement == a.dstElement) {
      a.channels = 4;
      a.sharesDestination = 1;
      sharing_started = o.started != 0;
    }
    if (!sharing_started) {
      std::memset(&a.src, 0, sizeof a.src);
      std::memset(&a.dst, 0, sizeof a.dst);
    } else {
      // The destination's write position follows the partner's.
      std::memset(&a.src, 0, sizeof a.src);
      a.dst = o.dst;
    }
    a.dst.no_element = a.dstElement ? 0 : 1;
    if (!(g_apr.aprStarted & 3)) hccp_activate(info, 0, HCCP_REASON_APR_TASKLET);
  }
  a.started = 1;
  g_apr.aprStarted |= bit(instance);
  return g_apr.aprStarted;
}

void hkd_apr_stop(tag_HKD_DEVICE_INFO* info, uint32_t instance) {
  g_apr.inst[instance].started = 0;
  g_apr.aprStarted &= ~bit(instance);
  if (instance == APR_PREPROCESS) {
    hccp_deactivate(info, 0, HCCP_REASON_APR_PREPROCESS);
  } else if (!(g_apr.aprStarted & 3)) {
    hccp_deactivate(info, 0, HCCP_REASON_APR_TASKLET);
  }
}

void hkd_apr_set_enabled(uint32_t instance, uint32_t flags) { g_apr.inst[instance].processingFlags = flags; }

void hkd_apr_connect_src(uint32_t instance, uint32_t element) { g_apr.inst[instance].srcElement = element; }
void hkd_apr_connect_dst(uint32_t instance, uint32_t element) { g_apr.inst[instance].dstElement = element; }

namespace {

void enable(AprInstance& a, uint32_t stage, uint32_t word) {
  if (word == 1) {
    a.processingFlags |= stage;
  } else {
    a.processingFlags &= ~stage;
  }
}

int32_t s32(uint32_t w) { return static_cast<int32_t>(w); }

}  // namespace

void hkd_apr_set(uint32_t instance, uint32_t type, const uint32_t* p) {
  AprInstance& a = g_apr.inst[instance];
  switch (type) {
    case 1:
    case 2:
      enable(a, APR_TONE, p[0]);
      enable(a, APR_LOUDNESS, p[1]);
      StereoToneCtrlInit(&a.tone, s32(p[4]), s32(p[2]), s32(p[8]), s32(p[9]), s32(p[10]));
      LoudnessConfig(&a.loudness, s32(p[6]));
      break;
    case 4:
      enable(a, APR_SRS_SURROUND, p[0]);
      SRSConfig(&a.srs, p + 1);
      break;
    case 8: {
      enable(a, APR_PEQ, p[0]);
      bool leading = true;  // every band before this one is off
      for (uint32_t i = 0; i < 5; ++i) {
        int32_t band_type = s32(p[4 * i + 1]);
        PEQInit(&a.peq[i], band_type, s32(p[4 * i + 2]), s32(p[4 * i + 3]), s32(p[4 * i + 4]),
                leading ? s32(p[21]) : 0);
        if (band_type != PEQ_OFF) leading = false;
      }
      break;
    }
    case 32:
      if (LRSInit(&a.lrs, s32(p[1]), s32(p[3]), s32(p[2])) == 0) enable(a, APR_LRS, p[0]);
      break;
    case 64:
      if (AGC_Config(&a.agc, s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4]), s32(p[5])) == 0) enable(a, APR_AGC, p[0]);
      break;
    case 128:
      enable(a, APR_SRS_TRUVOLUME, p[0]);
      SRSTVConfig(&a.srs, p + 1);
      break;
    case 256:
      enable(a, APR_SRS_DEFINITION, p[0]);
      SRSDefConfig(&a.srs, p);
      break;
    default: break;
  }
}

void hkd_apr_run_chain(AprInstance* a, void* buf, uint32_t bytes, uint32_t off) {
  uint32_t f = a->processingFlags, bps = a->sampleBytes, rate = a->sampleRate, ch = a->channels;
  if (f & APR_AGC) AGC_Proc(&a->agc, buf, buf, bytes, bps, rate, ch, off, off);
  if (f & APR_SRS_SURROUND) {
    SRSProcess(&a->srs, buf, buf, bytes, bps, rate, ch, off, off);
    if (f & APR_SRS_DEFINITION) SRSDefProcess(&a->srs, buf, buf, bytes, bps, rate, ch, off, off);
  }
  if (f & APR_SRS_TRUVOLUME) SRSTVProc(&a->srs, buf, buf, bytes, bps, rate, ch, off, off);
  if (f & APR_PEQ) {
    for (PEQ_BAND& b : a->peq) {
      if (b.type != PEQ_OFF) PEQProc(&b, buf, buf, bytes, bps, rate, ch, off, off);
    }
  }
  if (f & APR_TONE) StereoToneCtrlProc(&a->tone, buf, buf, bytes, bps, rate, ch, off, off);
  if (f & APR_LOUDNESS) LoudnessProc(&a->loudness, buf, buf, bytes, bps, rate, ch, off, off);
  // The subwoofer output lands in channels 2 and 3: only a four-channel
  // frame has them.
  if ((f & APR_LRS) && ch == 4) LRSProc(&a->lrs, buf, buf, bytes, bps, rate, ch, 0, 2);
}

uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  uint32_t instance = apr_msg_instance(word);
  if (instance >= APR_INSTANCES) return 0;
  uint32_t p[APR_PAYLOAD_WORDS] = {};
  if ((word & HKD_MSG_PAYLOAD) && payload) {
    uint32_t n = hkd_msg_length(word);
    std::memcpy(p, payload, 4 * (n < APR_PAYLOAD_WORDS ? n : APR_PAYLOAD_WORDS));
  }
  switch (apr_msg_command(word)) {
    case APR_CMD_INIT: hkd_apr_init(info, instance); break;
    case APR_CMD_CLOSE: hkd_apr_close(info, instance); break;
    case APR_CMD_START: {
      uint32_t result = hkd_apr_start(info, instance);
      hkd_put_lld_message(info, HKD_MSG_PAYLOAD | (word & ~0x1Fu) | 1u, &result);
      break;
    }
    case APR_CMD_STOP: hkd_apr_stop(info, instance); break;
    case APR_CMD_SET_ENABLED: hkd_apr_set_enabled(instance, p[0]); break;
    case APR_CMD_SET: hkd_apr_set(instance, apr_msg_type(word), p); break;
    case APR_CMD_CONNECT_SRC: hkd_apr_connect_src(instance, p[0]); break;
    case APR_CMD_CONNECT_DST: hkd_apr_connect_dst(instance, p[0]); break;
    default: break;
  }
  return 0;
}

// ---- The jobs ----------------------------------------------------------------------------

void HKIAPR_PostProcessTasklet(unsigned long) {
  tag_HKD_DEVICE_INFO* info = g_apr.device;
  if (!info || !g_apr.aprInitialised) return;
  bool stats = !g_apr.inst[APR_PREPROCESS].started;
  uint32_t began = stats ? load_begin(info) : 0;
  output_pass(info, 0);
  output_pass(info, 1);
  if (stats) load_end(info, began);
}

void hkd_apr_preprocess(tag_HKD_DEVICE_INFO* info) {
  AprInstance& a = g_apr.inst[APR_PREPROCESS];
  if (!info || !a.started) return;
  uint32_t began = load_begin(info);
  if (lld_IsStreamElementIndexActive(info, a.srcElement) && lld_IsStreamElementIndexInitialized(info, a.dstElement) &&
      track_source(info, a)) {
    bool ready = true;
    if (!a.dst.seen) {
      if (first_buffer(info, a.dstElement, &a.dst)) {
        a.dst.pos = a.dst.start;
        a.dst.seen = 1;
        invalidate_data_cache(kaddr(a.dst.start), a.dst.end - a.dst.start);
      } else {
        descriptor_error(a.dstElement);
        ready = false;
      }
    }
    AprRing& s = a.src;
    if (ready && !(s.pos == s.prev_pos && s.start == s.prev_start)) {
      const SiElement* el = lld_strmif_element(a.dstElement);
      uint32_t state = el ? el->config.state : 0;
      if ((state == 3 || state == 0) && a.dst.buffers > 1) validate_filled(info, a);
      Span spans[2];
      uint32_t n = new_spans(s, spans);
      for (uint32_t k = 0; k < n; ++k) depacketize(info, a, spans[k].from, spans[k].to);
      s.prev_start = s.start;
      s.prev_end = s.end;
      s.prev_pos = s.pos;
    }
  }
  load_end(info, began);
}

uint32_t HkiApr_GetJOffsetBase(tag_HKD_DEVICE_INFO*) {
  uint32_t instance;
  if (g_apr.aprInitialised & 1) {
    instance = 0;
  } else if (g_apr.aprInitialised & 2) {
    instance = 1;
  } else {
    return 900;
  }
  return 900 - 90 * g_apr.inst[instance].latencyMs;
}
