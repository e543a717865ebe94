// VBI input decoding and the VBI service settings of the capture channels:
// captions and XDS on 525-line inputs, teletext, VPS and WSS on 625-line
// inputs and GemStar guide data, sliced from each captured VBI field (or
// from the picture's first lines) into the rings user space reads, with
// the service's notice; and the opcodes that choose the services, rings,
// lines and notices.
#include <cstring>

#include "hwaccess/hfw/vbi/hfw_vbi.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/vc/hki_vc.h"

using namespace hkivc;

namespace {

// Slices the lines of a captured field into rings and GemStar buffers in video memory and keeps
// the settings that steer this. ProcessVbiData runs the passes for one field, while vc_vbi_message
// changes the enables, line masks, ring places and notice counters those passes read. A ring's
// write index lives in the channel's VcRing and is copied to header word 0; word 1 is the reader's
// index and is only read here, and word 2 carries the overflow bit. Notices go out only while the
// service's callback counter is above zero.
constexpr uint32_t kNoCaption = 0xFFFFFFFFu;
constexpr uint32_t kRingHeader = 16;
// Three lead bytes (0, picture counter, line index) and 45 bytes for the slicer's output.
constexpr uint32_t kTtxEntry = 48;
// The same three lead bytes, then 15 bytes of VPS data.
constexpr uint32_t kVpsEntry = 18;
// The same three lead bytes, then the 16-bit WSS value, low byte first.
constexpr uint32_t kWssEntry = 5;
// A caption ring holds its four header words and at least one entry.
constexpr uint32_t kMinCaptionRingBytes = 20;

uint32_t slicer_mode(uint32_t channel) {
  return vc_vbi_data_format[channel] ? HFW_VBI_CC_INTERLEAVED : HFW_VBI_CC_FILTERED;
}

// The ring's header and entries in video memory, or none.
uint32_t* ring_at(tag_HKD_DEVICE_INFO* info, const VcRing& r, uint32_t entry_bytes) {
  // A ring that was never set up has size 0; returning here also keeps the callers' modulo by
  // r.size from dividing by zero.
  if (r.size == 0) return nullptr;
  // Keeps the byte length below within 32 bits: with 48-byte entries the largest size accepted is
  // 89478484. A larger one would wrap, and vc_vmem would be asked for fewer bytes than the ring
  // spans.
  if (r.size > (0xFFFFFFFFu - kRingHeader) / entry_bytes) return nullptr;
  return reinterpret_cast<uint32_t*>(vc_vmem(info, r.offset, kRingHeader + r.size * entry_bytes));
}

void notify(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t opcode, uint32_t value) {
  vc_send(info, channel, opcode, 1, &value);
}

// A caption word into the caption (or XDS) ring: 4-byte entries after the
// 4-word header, the write index modulo size - 4, no overflow check.
void caption_to_ring(tag_HKD_DEVICE_INFO* info, VcChannel* ch, bool xds, uint32_t word) {
  VcRing& r = xds ? ch->svc.xds : ch->svc.cc;
  const int32_t callbacks = xds ? ch->svc.xds_callbacks : ch->svc.cc_callbacks;
  // For the caption rings r.size counts words, header included, so more than 4 means at least one
  // entry and a modulo that is never by zero.
  if (r.size > 4) {
    if (uint32_t* ring = reinterpret_cast<uint32_t*>(vc_vmem(info, r.offset, 4 * r.size))) {
      const uint32_t entries = r.size - 4;
      if (r.write >= entries) r.write = 0;
      // The entry is written before header word 0 moves past it. A ring of 16 words has 12
      // entries, so after index 11 the next write goes to index 0, whatever the reader has
      // consumed.
      ring[4 + r.write] = word;
      r.write = (r.write + 1) % entries;
      ring[0] = r.write;
    }
  }
  // The notice carries the caption word itself and is sent even when the ring is too small or not
  // in video memory.
  if (callbacks > 0) notify(info, ch->index, xds ? VC_HKI_XDS_DATA : VC_HKI_CC_DATA, word);
}

// The next entry of a teletext, VPS or WSS ring, or none (full: one
// overflow counted and the ring's overflow bit set).
uint8_t* reserve(tag_HKD_DEVICE_INFO* info, VcRing& r, uint32_t entry_bytes, uint32_t** header) {
  uint32_t* ring = ring_at(info, r, entry_bytes);
  *header = ring;
  if (!ring) return nullptr;
  if (r.write >= r.size) r.write = 0;
  // One slot stays empty so that equal indices can only mean an empty ring: a ring of 3 entries
  // holds 2 unread ones.
  if ((r.write + 1) % r.size == ring[1]) {
    ++r.overflows;
    ring[2] |= 1;
    return nullptr;
  }
  // The write index does not move yet. If slicing into this slot fails, the caller simply does not
  // publish, and the next line gets the same slot.
  return reinterpret_cast<uint8_t*>(ring) + kRingHeader + r.write * entry_bytes;
}

// Call only after reserve returned an entry: that guarantees a non-null header and a non-zero
// size. The entry must be complete by then, since the new index shows it to the reader.
void publish(VcRing& r, uint32_t* header) {
  r.write = (r.write + 1) % r.size;
  header[0] = r.write;
}

// The index counts from the first line in the buffer, not from the top of the television field,
// and must be checked against line_count by the caller.
uint8_t* line_at(VcChannel* ch, uint8_t* buffer, uint32_t index) {
  return TranslateKseg1ToKseg0(buffer + index * ch->vbi.line_length);
}

// One caption slice of a line: 0 and the two bytes in the low half.
int slice_caption(VcChannel* ch, uint8_t* line, uint32_t count, uint32_t* bytes) {
  uint32_t out = 0;
  const int r = HfwVBI_DualSliceCC_Data(slicer_mode(ch->index), line, &ch->svc, count, &out, ch->index);
  InValidateCacheWithoutWriteBack(line, count);
  *bytes = out >> 16;
  return r;
}

// Searches the first two lines of the picture and stops at the first caption found. The line
// number reported is the picture window's start less the VBI window's first line, plus 0 or 1: a
// start of 22 and a first_line of 0 give 22 for the top line.
void caption_active(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* picture, bool xds) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch || !picture) return;
  const uint32_t base = (vc_rd(info, vcreg::WINDOW_VSTART[channel]) & 0xFFF) - ch->vbi.first_line;
  const uint32_t pitch = ch->surfaces[0].pitch1;
  // The pitch serves both as the distance between lines and as the sample count for the slicer, so
  // zero leaves nothing to slice.
  if (pitch == 0) return;
  for (uint32_t k = 0; k < 2; ++k) {
    uint8_t* line = TranslateKseg1ToKseg0(picture + k * pitch);
    uint32_t bytes = 0;
    if (slice_caption(ch, line, pitch, &bytes) != 0) continue;
    // Bits 0-15 hold the two caption bytes, 16-23 the line and 24-31 the picture counter;
    // ProcessVbiData525i builds the same layout.
    const uint32_t word = bytes | ((base + k) & 0xFF) << 16 | static_cast<uint32_t>(ch->vbi.picture_counter) << 24;
    ch->svc.last_caption = word;
    caption_to_ring(info, ch, xds, word);
    return;
  }
}

// The GemStar buffer after the current one that is free.
void next_gem_buffer(VcGemStar& g) {
  if (g.count < 1 || g.count > VC_BUFFERS || g.current >= g.count) return;
  // Kept so that the caller can still report the state of the buffer it has just filled once
  // current has moved on.
  g.previous = g.current;
  // Starts behind the current buffer and wraps, without trying the current one itself: with 2
  // buffers and current 1, only buffer 0 is looked at. State 0 means free.
  for (uint32_t k = 1; k < g.count; ++k) {
    const uint32_t b = (g.current + k) % g.count;
    if (g.state[b] == 0) {
      g.current = b;
      g.reuse[b] = 0;
      ++g.changes;
      return;
    }
  }
  // No other buffer is free, so current stays and the next field overwrites it. That is counted in
  // reuse unless its state is 4 or 8; a lone buffer in state 0 is counted too.
  if (g.state[g.current] == 8) return;
  if (g.state[g.current] != 4) ++g.reuse[g.current];
}

}  // namespace

// Returns the address unchanged, and the two cache functions below are empty, so their calls in
// the slicing code have no effect with these definitions.
uint8_t* TranslateKseg1ToKseg0(uint8_t* address) { return address; }
void InValidateCacheWithoutWriteBack(const void*, uint32_t) {}
void InValidateCacheWithoutWriteBackDeloop(const void*, uint32_t) {}

namespace {

// Entries in a teletext, VPS or WSS ring that user space has not read.
uint32_t ring_available(tag_HKD_DEVICE_INFO* info, const VcRing* r, uint32_t entry) {
  const uint32_t* ring = ring_at(info, *r, entry);
  if (!ring) return 0;
  // The read index comes from video memory, so it is reduced to the ring's range before the
  // subtraction.
  const uint32_t read = ring[1] % r->size;
  const uint32_t write = r->write % r->size;
  // When the write index has wrapped below the read index, the unread entries run over the ring's
  // end: size 20, read 10 and write 2 give 20 - 8 = 12.
  return write >= read ? write - read : r->size - (read - write);
}

}  // namespace

// ---- Decoding -------------------------------------------------------------------------------

void ProcessVbiData(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t field, uint8_t* buffer) {
  // The GemStar pass has to follow the 525-line pass, because it uses the last_caption and
  // caption_line_offset that pass leaves for the same field.
  ProcessVbiData625i(info, channel, ignored, field, buffer);
  ProcessVbiData525i(info, channel, ignored, field, buffer);
  ProcessVbiDataGemStar(info, channel, ignored, field, buffer);
}

void ProcessVbiData525i(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t field, uint8_t* buffer) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch || !buffer) return;
  VcVbiContext& v = ch->vbi;
  // Cleared before the early returns, so that the GemStar pass cannot take an earlier field's
  // caption for this one's.
  ch->svc.last_caption = kNoCaption;
  // Field 0 feeds the caption ring, and any other field feeds the XDS ring.
  const bool xds = field != 0;
  VcRing& ring = xds ? ch->svc.xds : ch->svc.cc;
  if (!ring.enable || v.line_length == 0) return;
  uint32_t word = kNoCaption;
  if (v.cc_count == 0) {
    // Without configured reference lines the caption is expected at a fixed place: index 11, or 13
    // for pictures taller than 240 lines, less the window's first line. A first_line of 2 with
    // height 240 gives 9.
    const int32_t fixed = (ch->height > 240 ? 13 : 11) - static_cast<int32_t>(v.first_line);
    ch->svc.caption_line_offset = fixed >= 0 ? static_cast<uint32_t>(fixed) * v.line_length : 0;
    // Tries the expected line and the two above it, for example 11, 10 and 9. An index past
    // line_count is skipped rather than ending the loop, since a later, smaller one may still lie
    // in the buffer.
    for (int32_t tries = 0; tries < 3 && word == kNoCaption; ++tries) {
      const int32_t l = fixed - tries;
      if (l < 0 || static_cast<uint32_t>(l) >= v.line_count) continue;
      uint32_t bytes = 0;
      if (slice_caption(ch, line_at(ch, buffer, static_cast<uint32_t>(l)), v.line_length, &bytes) == 0) {
        word = bytes | (static_cast<uint32_t>(l) & 0xFF) << 16 | static_cast<uint32_t>(v.picture_counter) << 24;
      }
    }
    if (word == kNoCaption) {
      // Asks for the caption to be looked for in the picture's own first lines. Only this
      // fixed-line search sets the flag; a miss on configured lines does not.
      ring.in_picture = 1;
      return;
    }
  } else {
    ch->svc.caption_line_offset = v.cc_start * v.line_length;
    // With reference lines set, the search runs downwards from cc_start, is cut off at the end of
    // the buffer and ends at the first line that slices.
    for (uint32_t l = v.cc_start; l < v.cc_start + v.cc_count && l < v.line_count && word == kNoCaption; ++l) {
      uint32_t bytes = 0;
      if (slice_caption(ch, line_at(ch, buffer, l), v.line_length, &bytes) == 0) {
        word = bytes | (l & 0xFF) << 16 | static_cast<uint32_t>(v.picture_counter) << 24;
      }
    }
    if (word == kNoCaption) return;
  }
  ch->svc.last_caption = word;
  caption_to_ring(info, ch, xds, word);
}

void ProcessVbiData525iCCActive(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t, uint8_t* picture) {
  caption_active(info, channel, picture, false);
}

void ProcessVbiData525iXDSActive(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t, uint8_t* picture) {
  caption_active(info, channel, picture, true);
}

void ProcessVbiData625i(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t field, uint8_t* buffer) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch || !buffer) return;
  VcVbiContext& v = ch->vbi;
  VcVbiServices& s = ch->svc;
  if (v.line_length == 0) return;
  // The line masks have 32 bits, so lines beyond index 31 cannot be selected.
  const uint32_t lines = v.line_count < 32 ? v.line_count : 32;
  const uint32_t mode = slicer_mode(channel);

  if (s.ttx.enable) {
    uint32_t written = 0;
    // Teletext has a line mask for each field, whereas VPS and WSS use mask[0] alone.
    const uint32_t mask = s.ttx.mask[field ? 1 : 0];
    for (uint32_t l = 0; l < lines; ++l) {
      if (!(mask & (1u << l))) continue;
      uint32_t* header = nullptr;
      uint8_t* entry = reserve(info, s.ttx, kTtxEntry, &header);
      // A full or unreachable ring ends the teletext for this field, which limits the overflow
      // count to one a field.
      if (!entry) break;
      // The slot may hold an old entry or the remains of a failed slice, so its payload is cleared
      // first.
      std::memset(entry + 3, 0, kTtxEntry - 3);
      uint8_t* line = line_at(ch, buffer, l);
      const int r = HfwVBI_SliceTT_Data(mode, line, &s, v.line_length, entry + 3, 45);
      InValidateCacheWithoutWriteBack(line, v.line_length);
      if (r != 0) continue;
      entry[0] = 0;
      entry[1] = v.picture_counter;
      entry[2] = static_cast<uint8_t>(l);
      publish(s.ttx, header);
      ++written;
    }
    // One notice for the whole field, carrying the number of entries added; a field that adds none
    // stays silent.
    if (s.ttx_callbacks > 0 && written) notify(info, channel, VC_HKI_TTX_DATA, written);
  }
  // VPS and WSS are sliced from field 0 only.
  if (field != 0) return;

  if (s.vps.enable) {
    uint32_t written = 0;
    for (uint32_t l = 0; l < lines; ++l) {
      if (!(s.vps.mask[0] & (1u << l))) continue;
      uint32_t* header = nullptr;
      uint8_t* entry = reserve(info, s.vps, kVpsEntry, &header);
      if (!entry) break;
      std::memset(entry + 3, 0, kVpsEntry - 3);
      uint8_t* line = line_at(ch, buffer, l);
      const int r = HfwVBI_SliceVPS_Data(mode, line, v.line_length, entry + 3);
      InValidateCacheWithoutWriteBack(line, v.line_length);
      if (r != 0) continue;
      entry[0] = 0;
      entry[1] = v.picture_counter;
      entry[2] = static_cast<uint8_t>(l);
      publish(s.vps, header);
      ++written;
    }
    if (s.vps_callbacks > 0 && written) notify(info, channel, VC_HKI_VPS_DATA, written);
  }

  if (s.wss.enable) {
    for (uint32_t l = 0; l < 32; ++l) {
      if (!(s.wss.mask[0] & (1u << l))) continue;
      // A selected line past the buffer ends the function; WSS is the last service, so nothing
      // else is skipped.
      if (l >= v.line_count) return;
      uint8_t* line = line_at(ch, buffer, l);
      uint32_t value = 0;
      const int r = HfwVBI_SliceWSS_Data(mode, line, v.line_length, &value);
      InValidateCacheWithoutWriteBack(line, v.line_length);
      if (r != 0) continue;
      value &= 0xFFFF;
      // The WSS ring is optional: with offset and size both zero the value goes out in the notice
      // alone.
      if (s.wss.offset || s.wss.size) {
        uint32_t* header = nullptr;
        // Unlike teletext and VPS, a full ring does not stop the loop: the overflow is counted for
        // this line and its value is still sent below.
        if (uint8_t* entry = reserve(info, s.wss, kWssEntry, &header)) {
          entry[0] = 0;
          entry[1] = v.picture_counter;
          entry[2] = static_cast<uint8_t>(l);
          entry[3] = static_cast<uint8_t>(value);
          entry[4] = static_cast<uint8_t>(value >> 8);
          publish(s.wss, header);
        }
      }
      if (s.wss_callbacks > 0) notify(info, channel, VC_HKI_WSS_DATA, value);
    }
  }
}

void ProcessVbiDataGemStar(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t field, uint8_t* buffer) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch || !buffer) return;
  VcVbiContext& v = ch->vbi;
  VcGemStar& g = ch->svc.gem;
  const uint32_t f = (field & 0xFF) ? 1 : 0;
  if (g.count < 1 || g.count > VC_BUFFERS || g.current >= g.count) return;
  if (!g.capture_line && !g.enable) return;
  // Remembered now because next_gem_buffer changes current before the notice is sent.
  const uint32_t filled = g.address[g.current];
  // Nine words: four of header, written at the end, and up to five results.
  uint32_t* out = reinterpret_cast<uint32_t*>(vc_vmem(info, filled, 9 * 4));
  if (!out) return;
  for (uint32_t k = 4; k <= 8; ++k) out[k] = 0;
  uint32_t results = 0, lines14 = 0, line5 = 0, errors = 0;
  // The GemStar slicer reads a whole GemStar line: shorter lines are not sliced.
  const bool long_lines = v.line_length >= HFW_VBI_GEMSTAR_SAMPLES;
  auto store = [&](uint32_t result, uint32_t line, bool error) {
    out[4 + results] = result;
    if (error) errors |= 1u << (4 * results);
    if (results < 4) {
      lines14 |= (line & 0xFF) << (24 - 8 * results);
    } else {
      line5 = line & 0xFF;
    }
    ++results;
  };
  for (uint32_t l = 10; l <= 25 && l - 10 < v.line_count && results < 5; ++l) {
    const VcGemStarLine* use = nullptr;
    // With capture_line set every line from 10 to 25 is tried; otherwise only those entered for
    // this field by VC_HKI_SET_GEM_LINE.
    if (!g.capture_line) {
      for (const auto& e : v.gem) {
        if (e[f].in_use && e[f].line == l) {
          use = &e[f];
          break;
        }
      }
      if (!use) continue;
      if (l == 21 && use->caption) {
        if (ch->svc.last_caption != kNoCaption) {
          store(ch->svc.last_caption & 0xFFFF, l, false);
        } else if (ch->svc.caption_line_offset + v.line_length <= v.line_length * v.line_count) {
          // The 525-line pass left no caption word, so the line at caption_line_offset is sliced
          // here, provided it lies wholly inside the buffer.
          uint32_t bytes = 0;
          if (slice_caption(ch, TranslateKseg1ToKseg0(buffer + ch->svc.caption_line_offset), v.line_length, &bytes) ==
              0) {
            store(bytes, l, false);
          }
        }
        continue;
      }
    }
    if (!long_lines) continue;
    uint8_t* line = line_at(ch, buffer, l - 10);
    uint32_t result = 0;
    const int r = HfwVBI_DualSliceGEMSTAR_Data(slicer_mode(channel), line, &result, channel);
    InValidateCacheWithoutWriteBack(line, v.line_length);
    // A result with a parity error is kept and flagged; any other failure drops the line.
    if (r == HFW_VBI_OK || r == HFW_VBI_PARITY) store(result, l, r == HFW_VBI_PARITY);
  }
  // Must run before the header is written: out[0] pairs the state of the buffer just filled with
  // the index of the one to be filled next.
  next_gem_buffer(g);
  out[0] = g.state[g.previous] | g.current << 8 | f << 16 | line5 << 24;
  out[1] = lines14;
  out[2] = errors;
  out[3] = results | static_cast<uint32_t>(v.picture_counter) << 8;
  if (ch->svc.gem_callbacks > 0) notify(info, channel, VC_HKI_GEM_DATA, filled);
}

// ---- The service opcodes --------------------------------------------------------------------

void vc_vbi_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t word, uint32_t opcode, const uint32_t* w,
                    uint32_t count) {
  VcVbiServices& s = ch->svc;
  const uint32_t c = ch->index;
  auto ack = [&] { hkd_put_lld_message(info, word, nullptr); };
  auto reply2 = [&](uint32_t a, uint32_t b) {
    uint32_t r[2] = {a, b};
    // The low five bits of the message word are replaced by the payload length, 2, and the rest
    // returns to the sender as it came.
    hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | 2, r);
  };
  // These rings are sized in entries, not bytes. Disabling keeps offset and size; enabling
  // restarts the write index but leaves the header in video memory as it is.
  auto entries_ring = [&](VcRing& r) {
    r.enable = w[0];
    if (w[0]) {
      r.offset = w[1];
      r.size = w[2];
      r.write = 0;
    }
  };
  switch (opcode) {
    case VC_HKI_VIDEO_CALLBACK_ENABLE: s.video_notify = 1; break;
    case VC_HKI_VBI_CALLBACK_ENABLE: s.vbi_notify = 1; break;
    case VC_HKI_VIDEO_CALLBACK_DISABLE: s.video_notify = 0; break;
    case VC_HKI_VBI_CALLBACK_DISABLE: s.vbi_notify = 0; break;
    // The data callbacks are counted, so notices go on until every enable has been matched by a
    // disable; the video, VBI and VGA notices are plain flags.
    case VC_HKI_CC_CALLBACK_ENABLE: ++s.cc_callbacks; break;
    case VC_HKI_CC_CALLBACK_DISABLE:
      --s.cc_callbacks;
      ack();
      break;
    case VC_HKI_XDS_CALLBACK_ENABLE: ++s.xds_callbacks; break;
    case VC_HKI_XDS_CALLBACK_DISABLE:
      --s.xds_callbacks;
      ack();
      break;
    case VC_HKI_GEM_CALLBACK_ENABLE: ++s.gem_callbacks; break;
    case VC_HKI_GEM_CALLBACK_DISABLE:
      --s.gem_callbacks;
      ack();
      break;
    case VC_HKI_VGA_CALLBACK_ENABLE: s.vga_notify = 1; break;
    case VC_HKI_VGA_CALLBACK_DISABLE: s.vga_notify = 0; break;
    case VC_HKI_SET_PITCH_ADJUST: ch->pitch_adjust = static_cast<uint8_t>(w[0]); break;
    case VC_HKI_CC_SLICER_ENABLE:
    case VC_HKI_XDS_SLICER_ENABLE: {
      VcRing& r = opcode == VC_HKI_CC_SLICER_ENABLE ? s.cc : s.xds;
      // The write index advances modulo size - 4: a ring must hold its
      // header and at least one entry.
      if (w[0] && w[2] < kMinCaptionRingBytes) {
        hki_printf(VC_ERROR, "VC%d: caption ring of %lu bytes refused\n", static_cast<int>(c),
                   static_cast<unsigned long>(w[2]));
        return;
      }
      r.enable = w[0];
      if (w[0]) {
        r.offset = w[1];
        // Bytes to words: 64 bytes become 16 words, and the minimum of 20 bytes becomes 5, one
        // entry behind the header.
        r.size = w[2] / 4;
        r.write = 0;
      }
      break;
    }
    case VC_HKI_SET_GEM_BUFFERS: {
      VcGemStar& g = s.gem;
      // A count of zero only switches the service on or off and keeps the buffers already set.
      if (w[0] == 0) {
        g.enable = w[1];
        break;
      }
      // The addresses follow two lead words, so 4 buffers need 6 words. Testing the count against
      // VC_BUFFERS first also keeps the sum from wrapping.
      if (w[0] > VC_BUFFERS || 2 + w[0] > count) {
        hki_printf(VC_ERROR, "VC%d: %lu GemStar buffers in %lu words refused\n", static_cast<int>(c),
                   static_cast<unsigned long>(w[0]), static_cast<unsigned long>(count));
        return;
      }
      g.count = w[0];
      g.capture_line = w[1];
      g.current = g.previous = 0;
      for (uint32_t b = 0; b < g.count; ++b) {
        g.address[b] = w[2 + b];
        g.state[b] = 0;
      }
      break;
    }
    case VC_HKI_SET_CC_XDS_REF_LINE:
      ch->vbi.cc_start = w[0];
      ch->vbi.cc_count = w[1];
      break;
    case VC_HKI_TTX_SLICER_ENABLE: entries_ring(s.ttx); break;
    case VC_HKI_VPS_SLICER_ENABLE: entries_ring(s.vps); break;
    case VC_HKI_WSS_SLICER_ENABLE: entries_ring(s.wss); break;
    case VC_HKI_TTX_SET_PARAM: {
      // Shifting by 32 or more is undefined, so such a line number yields no bit and changes
      // nothing. Subcodes 3 and 6 take w[1] as a whole mask instead.
      const uint32_t bit = w[1] < 32 ? 1u << w[1] : 0;
      switch (w[0]) {
        case 0: s.ttx.mask[0] |= bit; break;
        case 1: s.ttx.mask[0] &= ~bit; break;
        case 3: s.ttx.mask[0] = w[1]; break;
        case 4: s.ttx.mask[1] |= bit; break;
        case 5: s.ttx.mask[1] &= ~bit; break;
        case 6: s.ttx.mask[1] = w[1]; break;
        default: break;
      }
      break;
    }
    case VC_HKI_VPS_SET_PARAM:
    case VC_HKI_WSS_SET_PARAM: {
      VcRing& r = opcode == VC_HKI_VPS_SET_PARAM ? s.vps : s.wss;
      const uint32_t bit = w[1] < 32 ? 1u << w[1] : 0;
      if (w[0] == 0) r.mask[0] |= bit;
      if (w[0] == 1) r.mask[0] &= ~bit;
      if (w[0] == 3) r.mask[0] = w[1];
      break;
    }
    case VC_HKI_TTX_GET_PARAM:
      reply2(w[0], w[0] == 3 ? s.ttx.mask[0] : w[0] == 2 ? s.ttx.status : w[0] == 6 ? s.ttx.mask[1] : 0);
      break;
    case VC_HKI_VPS_GET_PARAM:
    case VC_HKI_WSS_GET_PARAM: {
      const VcRing& r = opcode == VC_HKI_VPS_GET_PARAM ? s.vps : s.wss;
      reply2(w[0], w[0] == 2 ? r.status : w[0] == 3 ? r.mask[0] : 0);
      break;
    }
    case VC_HKI_TTX_CALLBACK_ENABLE:
    case VC_HKI_VPS_CALLBACK_ENABLE:
    case VC_HKI_WSS_CALLBACK_ENABLE: {
      const bool ttx = opcode == VC_HKI_TTX_CALLBACK_ENABLE, vps = opcode == VC_HKI_VPS_CALLBACK_ENABLE;
      int32_t& counter = ttx ? s.ttx_callbacks : vps ? s.vps_callbacks : s.wss_callbacks;
      ++counter;
      // Entries may already be waiting when the callback is enabled, so their number is sent at
      // once instead of with the next field.
      const uint32_t available = ring_available(info,
                                                ttx   ? &s.ttx
                                                : vps ? &s.vps
                                                      : &s.wss,
                                                ttx   ? kTtxEntry
                                                : vps ? kVpsEntry
                                                      : kWssEntry);
      if (available) notify(info, c, ttx ? VC_HKI_TTX_DATA : vps ? VC_HKI_VPS_DATA : VC_HKI_WSS_DATA, available);
      break;
    }
    case VC_HKI_TTX_CALLBACK_DISABLE:
      --s.ttx_callbacks;
      ack();
      break;
    case VC_HKI_VPS_CALLBACK_DISABLE:
      --s.vps_callbacks;
      ack();
      break;
    case VC_HKI_WSS_CALLBACK_DISABLE:
      --s.wss_callbacks;
      ack();
      break;
    case VC_HKI_HV_DELAY_START:
      ch->hv_measuring = 1;
      // Saved before the register is overwritten, because VC_HKI_HV_DELAY_STOP writes this value
      // back.
      ch->hv_saved = vc_rd(info, vcreg::MEASURE[c]);
      vc_wr(info, vcreg::MEASURE[c], 0x4000);
      for (int32_t& x : ch->hv_samples) x = -1;
      ch->hv_state = 0;
      break;
    case VC_HKI_HV_DELAY_STOP:
      ch->hv_measuring = 0;
      vc_wr(info, vcreg::MEASURE[c], ch->hv_saved);
      break;
    case VC_HKI_SET_GEM_LINE: {
      VcVbiContext& v = ch->vbi;
      // Line, action and field all zero clear the tables of both fields.
      if (w[0] == 0 && w[1] == 0 && w[2] == 0) {
        for (auto& e : v.gem) e[0] = e[1] = {};
        v.gem_count[0] = v.gem_count[1] = 0;
        break;
      }
      if (w[2] > 1) break;
      const uint32_t f = w[2];
      if (w[1] == 1) {
        // Takes the first free entry; if none is free, the loop ends and the line is silently
        // dropped.
        for (auto& e : v.gem) {
          if (e[f].in_use) continue;
          e[f].line = static_cast<uint8_t>(w[0]);
          e[f].in_use = 1;
          e[f].caption = static_cast<uint8_t>(w[3]);
          ++v.gem_count[f];
          break;
        }
      } else if (w[1] == 0) {
        for (auto& e : v.gem) {
          if (e[f].line != w[0]) continue;
          e[f].in_use = 0;
          if (v.gem_count[f]) --v.gem_count[f];
          break;
        }
      }
      break;
    }
    default: hki_printf(VC_INFO, "VC_HKI OpCode %ld Not Recognized\n", static_cast<long>(opcode)); break;
  }
}
