// The capture component's message parser and its start: the channel
// records, START and STOP, the one-shot, display binding, pause and resume,
// windows, buffers, the VBI data format and the ADC dither. The VBI service
// opcodes are in vc_vbi.cpp, mode detection in vc_mode.cpp, the resolution
// report and VGA phase in vc_vga.cpp, the capture scaler in vc_scaler.cpp
// and the gamut metadata in vc_gamut.cpp.
#include "hwaccess/hkd/vc/hki_vc.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"

HkdVcState g_hkd_vc;
uint32_t g_vc_heartbeats;

using namespace hkivc;

namespace {

// The display-list manager's record of each VBI field record.
tag_VBI_RECORD g_vbi_pass[HKD_CAPTURES][VC_BUFFERS];

// Interrupt bits of capture 0; capture 1 has the same layout 16 bits higher, so its VBI bits are
// 0x300000.
constexpr uint32_t kVideoIrq = 0xF;
constexpr uint32_t kVbiIrq = 0x30;
constexpr uint32_t kAncIrq = 0x180;
constexpr uint32_t kModeIrq = 0x1E00;

// Turns a START or STOP mask (1 video, 2 VBI, 4 ANC) into capture 0's interrupt bits: mask 3 with
// mode detection gives 0xF | 0x30 | 0x1E00 = 0x1E3F. The caller shifts the result to its channel.
uint32_t start_irqs(uint32_t mask, bool mode_detection) {
  uint32_t bits = 0;
  if (mask & 1) bits |= kVideoIrq;
  if (mask & 2) bits |= kVbiIrq;
  if (mask & 4) bits |= kAncIrq;
  if (mode_detection) bits |= kModeIrq;
  return bits;
}

// Restarts the phase accumulation with the display's current increments. These lie in pairs, so
// display 1 takes entries 2 and 3. The thresholds and the enable flag set by configure_sch are
// left as they are.
void rearm_sch(tag_SCH_PHASE* s, uint32_t display) {
  s->control = 0;
  s->nominal_increment = g_hkd_disp.sc_increment[2 * display];
  s->nominal_correction = g_hkd_disp.sc_increment[2 * display + 1];
  s->reference = 512;
  s->sum = 0;
  s->count = 0;
  s->primed = 0;
  s->last_field = 170;
}

// Sets the loop's fixed parameters and leaves it disabled; the nominal increments are not touched
// here.
void configure_sch(tag_SCH_PHASE* s) {
  s->step = 4;
  s->period = 1023;
  s->coarse_threshold = 56;
  s->fine_threshold = 8;
  s->count_limit = 64;
  s->reference = 512;
  s->offset_base = 42;
  s->enabled = 0;
}

void fill_surface(VcSurface* s, uint32_t format, uint32_t height, uint32_t width, uint32_t p1, uint32_t p2,
                  uint32_t pitch1, uint32_t pitch2, uint32_t buffer_count) {
  *s = {};
  s->height = height;
  s->width = width;
  s->height2 = height;
  s->format = format;
  s->plane1 = p1;
  s->pitch1 = pitch1;
  s->plane1_heights[0] = s->plane1_heights[1] = height;
  // One plane's bytes: a pitch of 1920 and a height of 1080 give 2073600, doubled 4147200.
  const uint32_t size = pitch1 * height;
  s->size_doubled = 2 * size;
  s->size1 = size;
  s->size1_again = size;
  if (format == 16) {
    // The second address of a plane is one line below the first, where the other field of an
    // interleaved picture begins.
    s->plane1_second = p1 + pitch1;
    s->plane2 = p2;
    s->plane2_second = p2 + pitch2;
    s->pitch2 = pitch2;
    s->plane2_heights[0] = s->plane2_heights[1] = height;
    s->planes = 2;
    s->planar_byte = 1;
    s->planar_word = 1;
  } else {
    s->planes = buffer_count;
  }
}

// START: the whole channel afresh.
void vc_start(tag_HKD_DEVICE_INFO* info, VcChannel* ch, const uint32_t* w) {
  // The parser has already checked the three buffer counts against VC_BUFFERS; the loops below
  // index fixed arrays with them and check nothing again. The address tables in the message are
  // eight words apart: VBI from 6, ANC from 14, plane 1 from 22, plane 2 from 30.
  const uint32_t c = ch->index;
  hki_printf(VC_TRACE, "OpCode VC_HKI_START VC %d CapPortSource %d, No. of Buffers %d\n", static_cast<int>(c),
             static_cast<int>(ch->source), static_cast<int>(ch->buffer_count));
  hkd_log_SwEvent(info, 0x2000 + c, w[1]);
  // All ones means that no mute colour is to be set. Otherwise the colour is black in the captured
  // colour space: zeros for RGB, 0x80/0x10/0x80 for YCbCr.
  if (w[56] != 0xFFFFFFFFu) {
    const bool rgb = (vc_rd(info, vcreg::FORMAT) >> 17) & 1;
    if (rgb) {
      Hdmi_SetMuteColors(info, w[56], 0, 0, 0);
    } else {
      Hdmi_SetMuteColors(info, w[56], 0x80, 0x10, 0x80);
    }
  }
  ch->sequence = 0;
  ch->captured = 0xFFFFFFFFu;
  ch->buffer_count = w[1];
  ch->source = w[54];
  ch->md_allowed = w[55];
  ch->channel_word = w[48];
  ch->vga_mode = w[49];
  ch->start_mask = w[50];

  VcVbiContext& v = ch->vbi;
  const uint32_t window = vc_rd(info, vcreg::VBI_WINDOW[c]);
  v.line_length = (vc_rd(info, vcreg::VBI_LINE_LENGTH[c]) >> 16) & 0xFFF;
  v.first_line = window & 0xFFF;
  const uint32_t last = (window >> 16) & 0xFFF;
  v.line_count = last >= v.first_line ? last - v.first_line + 1 : 0;
  v.picture_counter = 0;
  ch->drop = 8;
  ch->start_bytes[0] = static_cast<uint8_t>(w[51]);
  ch->start_bytes[1] = static_cast<uint8_t>(w[53]);

  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    // A display follows a capture through this table, so a restart renews the phase loop of each
    // display bound to the channel and no other.
    if (g_hkd_vc.binding[d] != c) continue;
    hki_printf(VC_TRACE, "DISP %ld VC %ld\n", static_cast<long>(d), static_cast<long>(c));
    // The register holds the total less one: 524 reads as 525 lines.
    v.display_lines = (vc_rd(info, vcreg::DISPLAY_VTOTAL[d]) & 0xFFF) + 1;
    HkdDispDisplay* disp = disp_display(d);
    rearm_sch(&disp->sch, d);
    if (disp->vbi_pass_through) disp->vbi_pass_rearm = 1;
  }

  for (uint32_t b = 0; b < ch->buffer_count; ++b) {
    ch->plane_address[0][b] = w[22 + b];
    ch->plane_address[1][b] = w[30 + b];
    fill_surface(&ch->surfaces[b], w[52], w[5], w[4], w[22 + b], w[30 + b], w[38], w[39], ch->buffer_count);
    hki_printf(VC_TRACE, "Buff %d at %08x P=%ld H=%ld W=%ld\n", static_cast<int>(b), static_cast<unsigned>(w[22 + b]),
               static_cast<long>(w[38]), static_cast<long>(w[5]), static_cast<long>(w[4]));
  }
  ch->width = w[4];
  ch->height = w[5];
  // An empty window, as STOP leaves it, gets its origin back at 0,0; a window set before START is
  // kept.
  if (ch->window.height == 0 || ch->window.width == 0) {
    ch->window.left = 0;
    ch->window.top = 0;
  }

  v.count = w[2];
  for (uint32_t b = 0; b < v.count; ++b) {
    v.current[b] = v.base[b] = w[6 + b];
    hki_printf(VC_TRACE, "VbiBuffer[%i]:%lu\n", static_cast<int>(b), static_cast<unsigned long>(w[6 + b]));
  }
  v.slot[0] = 1;
  v.slot[1] = 0;
  v.pair_open = 0;
  v.next_base = 0;
  // -1 marks VBI capture as off, the value STOP and the initialisation also use; counting starts
  // at 0 when the VBI bit is in the start mask.
  v.sequence = (w[50] & 2) ? 0 : -1;
  for (uint32_t b = 0; b < VC_BUFFERS; ++b) v.pass[b] = &g_vbi_pass[c][b];

  VcAncRing& a = ch->anc;
  // Clears the whole ring first, so address entries beyond the new count hold zeros and not an
  // earlier run's buffers.
  a = {};
  a.count = w[3];
  for (uint32_t b = 0; b < a.count; ++b) {
    a.address[b] = w[14 + b];
    hki_printf(VC_TRACE, "ANCBuffer[%i]:%lu\n", static_cast<int>(b), static_cast<unsigned long>(w[14 + b]));
  }
  a.state[0] = VC_ANC_EVEN;
  a.state[1] = VC_ANC_ODD;
  a.queued = 0;
  a.last = 1;
  v.field[0] = {};
  hki_printf(VC_TRACE, "BufferHeight:%lu\n", static_cast<unsigned long>(ch->surfaces[0].height));
  hki_printf(VC_TRACE, "ImageWidth:%lu\n", static_cast<unsigned long>(ch->surfaces[0].width));
  hki_printf(VC_TRACE, "Pitch:%lu\n", static_cast<unsigned long>(ch->surfaces[0].pitch1));

  // With the scaler running, the channel's width is what the scaler puts out and replaces the
  // width from the message. The surfaces filled above keep the message's width.
  if (vc_rd(info, vcreg::SCALER_CONTROL[c]) & 3) {
    ch->scaler_on = 1;
    ch->width = vc_rd(info, vcreg::SCALER_WIDTH[c]) & 0x1FFF;
  } else {
    ch->scaler_on = 0;
  }
  if (c == 0 && (w[50] & 2) && ch->scaler_on && vc_vbi_data_format[0] == 1)
    vc_field(info, vcreg::VBI_FORMAT[0], 10, 2, 1);

  // Kept because a one-shot may double the pitch register; its line offset and doubled pitch are
  // worked out from this value.
  ch->saved_pitch = vc_rd(info, vcreg::PITCH[c]);
  const uint32_t control_b = vc_rd(info, vcreg::CONTROL_B[c]);
  ch->field_mode = (control_b >> 4) & 3;
  ch->buffer_mode = (control_b >> 7) & 3;

  // For capture 1 with mask 1 and no mode detection this is 0xF << 16 = 0xF0000.
  const uint32_t mask = start_irqs(w[50], ch->md_allowed != 0) << (16 * c);
  ch->danger = 1;
  ch->last_captured = nullptr;
  ch->last_width = ch->last_height = 0;
  ch->reported_width = ch->reported_height = 0;
  for (VcBuffer& b : ch->buffers) b.state = VC_BUF_FREE;
  ch->skip = 0;
  ch->hold_request = 0;
  ch->one_shot_pending = 0;
  // What the display-list manager keeps per capture: the buffer count and
  // the field mode (one field a buffer is 1).
  vc_drop_state.value[c] = ch->buffer_count;
  vc_drop_state.mode = ch->field_mode;

  // The interrupt bits are set after the channel state is filled in, so a handler that runs at
  // once finds the new buffers and counters.
  hkd_irq_set(info, vcreg::INT_STATUS, mask);
  if (w[50] & 1) HkiDlm_NotifySourceReset(info, VC_COMPONENT, c);
  VCHKI_EnableModeDetection(info, c);
}

// The mask has START's meaning and selects which interrupts and services end. The window, the
// reported sizes, the display rearm flags and mode detection are reset whatever the mask says.
void vc_stop(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t mask) {
  const uint32_t c = ch->index;
  hki_printf(VC_TRACE, "OpCode VC_HKI_STOP\n");
  if (mask & 2) ch->vbi.sequence = -1;
  if (mask & 4) ch->anc.last = 0;
  // Mode detection's bits are left out here; VCHKI_DisableModeDetection below deals with that
  // part.
  const uint32_t bits = start_irqs(mask, false) << (16 * c);
  if (bits) hkd_irq_clear(info, vcreg::INT_STATUS, bits);
  if (mask & 1) HkiDlm_NotifySourceReset(info, VC_COMPONENT, c);
  // The zero size also makes the next START put the window's origin back to 0,0.
  ch->window.height = 0;
  ch->window.width = 0;
  ch->last_width = ch->last_height = 0;
  ch->reported_width = ch->reported_height = 0;
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    if (g_hkd_vc.binding[d] == c) disp_display(d)->vbi_pass_rearm = 0;
  }
  ch->danger = 3;
  VCHKI_DisableModeDetection(info, c);
  if (ch->source == 6) VCHKI_OnSourceDisconnect(info, c);
}

// Borrows the channel's address slots for a single capture: saves the slots, points them at the
// one-shot target, then starts the channel with its video interrupts set. The saved words and
// one_shot_pending are what the end of the capture needs to put the old addresses back.
void vc_one_shot(tag_HKD_DEVICE_INFO* info, VcChannel* ch, const uint32_t* w) {
  const uint32_t c = ch->index;
  hki_printf(VC_TRACE, "OpCode VC_HKI_ONE_SHOT\n");
  std::memcpy(ch->one_shot_words, w, sizeof ch->one_shot_words);
  // Bit 4 of CONTROL_A is held clear while addresses, pitch and field mode change and is set again
  // as the last step, so the new values are in place together.
  vc_wr(info, vcreg::CONTROL_A[c], vc_rd(info, vcreg::CONTROL_A[c]) & ~0x10u);
  const uint32_t one_shot = vc_rd(info, vcreg::ONE_SHOT[c]);
  ch->one_shot_pending = 1;
  const uint32_t p1 = vcreg::PLANE1_SLOT[c], p2 = vcreg::PLANE2_SLOT[c];
  // A channel that stores one field a buffer needs both fields in one picture when bit 6 of
  // CONTROL_B is set; otherwise one pair of addresses is enough.
  const bool both = ch->field_mode == 1 && ((vc_rd(info, vcreg::CONTROL_B[c]) >> 6) & 1);
  ch->one_shot_current_field = (vc_rd(info, vcreg::CONTROL_B[c]) >> 6) & 1;
  if (c == 0) {
    ch->one_shot_saved[0] = vc_rd(info, p1);
    ch->one_shot_saved[1] = vc_rd(info, p2);
    ch->one_shot_saved[2] = vc_rd(info, p1 + 8);
    ch->one_shot_saved[3] = vc_rd(info, p2 + 8);
    if (both) {
      vc_wr(info, p1, w[0]);
      vc_wr(info, p2, w[1]);
      vc_wr(info, p1 + 8, w[2]);
      vc_wr(info, p2 + 8, w[3]);
      // Twice the pitch makes each field skip the other's lines. With a pitch of 1440 the register
      // gets 2880, and a field starting 1440 bytes further on fills the lines between.
      vc_wr(info, vcreg::PITCH[c], 2 * ch->saved_pitch);
      // Changes only the register's field bits (4-5) to 2; ch->field_mode keeps the earlier mode.
      vc_field(info, vcreg::CONTROL_B[c], 4, 2, 2);
    } else {
      vc_wr(info, p1, w[0]);
      vc_wr(info, p2, w[1]);
    }
  } else {
    // VC1 programs plane 1 from the one-shot address register; it keeps
    // both planes' slot 0 (and slot 2) so that the end restores each plane
    // from its own saved word.
    ch->one_shot_saved[0] = vc_rd(info, p1);
    ch->one_shot_saved[1] = vc_rd(info, p2);
    ch->one_shot_saved[2] = vc_rd(info, p1 + 8);
    ch->one_shot_saved[3] = vc_rd(info, p2 + 8);
    vc_wr(info, p1, one_shot);
    if (both) {
      // The second field starts one original line below the first: 0x100000 with a pitch of 0x800
      // gives 0x100800.
      vc_wr(info, p1 + 8, one_shot + ch->saved_pitch);
      vc_wr(info, vcreg::PITCH[c], 2 * ch->saved_pitch);
      vc_field(info, vcreg::CONTROL_B[c], 4, 2, 2);
    }
  }
  uint32_t b = vc_rd(info, vcreg::CONTROL_B[c]);
  // Sets bit 0 and clears bit 1 in one write.
  vc_wr(info, vcreg::CONTROL_B[c], (b | 1u) & ~2u);
  hkd_irq_set(info, vcreg::INT_STATUS, kVideoIrq << (16 * c));
  vc_wr(info, vcreg::CONTROL_A[c], vc_rd(info, vcreg::CONTROL_A[c]) | 0x10u);
}

uint32_t vc_set_disp_index(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t w0) {
  hki_printf(VC_TRACE, "OpCode VC_HKI_SET_DISP_INDEX %lx\n", static_cast<unsigned long>(w0));
  // Bit 4 asks for unbinding and the rest is the display number: 0x01 binds display 1, 0x11
  // unbinds it. Any other high bit makes the number too large and is refused.
  const uint32_t display = w0 & ~0x10u;
  if (display >= HKD_DISPLAYS) return VC_BAD;
  if (w0 & 0x10u) {
    const uint32_t bound = g_hkd_vc.binding[display];
    g_hkd_vc.binding[display] = 0xFFFF;
    // The callback is removed for the capture that was bound, which need not be the one the
    // message names. The bound check skips a display that had none (0xFFFF).
    if (bound < HKD_CAPTURES) hki_remove_vblank_callback(info, vbi_vblank_handler, bound, display);
  } else {
    g_hkd_vc.binding[display] = static_cast<uint16_t>(ch->index);
    hki_add_vblank_callback(info, vbi_vblank_handler, ch->index, display);
    configure_sch(&disp_display(display)->sch);
  }
  return 0;
}

// Bits 0-4, 8-12, 16-20 and 24-28 of the lane register from 20 flags.
void program_lanes(tag_HKD_DEVICE_INFO* info, const uint32_t* flags) {
  uint32_t lanes = 0;
  for (uint32_t k = 0; k < 20; ++k) {
    // Five flags fill the low bits of each byte: flag 7 is byte 1, bit 2, so register bit 10.
    if (flags[k]) lanes |= 1u << (8 * (k / 5) + k % 5);
  }
  // Bit 2 of any lane chooses the shared pattern register, whose value depends on whether any lane
  // has bit 1. Bit 2 is then taken out of all four bytes before the lanes are written: flags 6 and
  // 7 give 0x600, hence pattern 0x2AAAAAAA and lanes 0x200.
  bool bit2 = false, bit1 = false;
  for (uint32_t byte = 0; byte < 4; ++byte) {
    bit2 = bit2 || ((lanes >> (8 * byte)) & 4);
    bit1 = bit1 || ((lanes >> (8 * byte)) & 2);
  }
  if (bit2) {
    vc_wr(info, vcreg::ADC_DITHER_PATTERN, bit1 ? 0x2AAAAAAAu : 0x002AAAAAu);
    lanes &= ~0x04040404u;
  }
  vc_wr(info, vcreg::ADC_DITHER_LANES, lanes);
}

void vc_set_adc_dither(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t word, const uint32_t* w) {
  uint8_t* rec = vc_vmem(info, w[0], 29 * 4);
  // Offset 0 counts as no record, though it may pass the range test; in either case nothing is
  // programmed and no reply is sent.
  if (!rec || w[0] == 0) return;
  uint32_t r[29];
  std::memcpy(r, rec, sizeof r);
  const uint32_t c = ch->index;
  // Sources 4 and 6 skip the programming, but the sender still gets its reply below.
  if (ch->source != 4 && ch->source != 6) {
    const uint32_t mode = r[5];
    vc_field(info, vcreg::SCALER_CONTROL[c], 10, 2, mode & 3);
    if (mode == 3) {
      // Bits 1-3 are cleared first so that a choice from an earlier record does not linger; the
      // record then sets bit 3 and bit 1 as it asks.
      uint32_t f = vc_rd(info, vcreg::VBI_FORMAT[c]) & ~0xEu;
      if (r[8]) f |= 8;
      if (r[7]) f |= 2;
      vc_wr(info, vcreg::VBI_FORMAT[c], f);
      if (r[6]) vc_wr(info, vcreg::DITHER_PATTERN, r[7] ? 0x2AAAAAAAu : 0x002AAAAAu);
    } else {
      vc_wr(info, vcreg::VBI_FORMAT[c], vc_rd(info, vcreg::VBI_FORMAT[c]) & ~0xEu);
      vc_wr(info, vcreg::DITHER_PATTERN, 0);
    }
    program_lanes(info, &r[9]);
  }
  uint32_t one = 1;
  hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | 1, &one);
}

// Takes a copy of the table, so the sender may reuse its video memory once the reply arrives. A
// bad or zero offset leaves the old table and sends no reply.
void vc_load_dither(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w) {
  uint8_t* table = vc_vmem(info, w[0], sizeof(VcDitherTable));
  if (!table || w[0] == 0) return;
  std::memcpy(&g_hkd_vc.dither, table, sizeof g_hkd_vc.dither);
  uint32_t one = 1;
  hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | 1, &one);
}

// Answers with the request's own word, its length bits replaced by `count`, so channel and opcode
// match the question. The count must fit in five bits (at most 31).
void reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t count, uint32_t* words) {
  hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | count, words);
}

}  // namespace

// ---- Helpers -----------------------------------------------------------------------------

uint32_t vc_rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
void vc_wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) { hkd_reg_write(info, offset, value); }
// Read, change, write: the other bits of the register survive, and excess bits of `value` are cut
// off. lo 10, width 2, value 1 writes 0x400 under mask 0xC00. The width must be below 32, or the
// shift is undefined.
void vc_field(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t lo, uint32_t width, uint32_t value) {
  const uint32_t mask = ((1u << width) - 1) << lo;
  vc_wr(info, offset, (vc_rd(info, offset) & ~mask) | ((value << lo) & mask));
}
// Turns a video-memory offset into a pointer after checking the whole range of `bytes`, and gives
// null when it does not fit. Callers must pass the full size they will touch and test the result.
uint8_t* vc_vmem(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes) {
  if (!info || !info->fb_base || !hkd_fb_range_ok(info, offset, bytes)) return nullptr;
  return const_cast<uint8_t*>(info->fb_base) + offset;
}
void vc_send(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t opcode, uint32_t length, const uint32_t* payload) {
  hkd_put_lld_message(info, vc_notice_word(channel, opcode, length), const_cast<uint32_t*>(payload));
}
// Null for a number out of range; the two getters below turn that into a null mode and a source of
// 0xFFFFFFFF.
VcChannel* vc_channel(uint32_t channel) { return channel < HKD_CAPTURES ? &g_hkd_vc.channel[channel] : nullptr; }

const HFW_MODE_INFO* vc_channel_mode(uint32_t channel) {
  const VcChannel* ch = vc_channel(channel);
  return ch ? &ch->mode : nullptr;
}

uint32_t vc_channel_source(uint32_t channel) {
  const VcChannel* ch = vc_channel(channel);
  return ch ? ch->source : 0xFFFFFFFFu;
}

// ---- Start -------------------------------------------------------------------------------

uint32_t VCHKI_Init(tag_HKD_DEVICE_INFO* info) {
  std::memset(vc_danger_zone, 0, sizeof vc_danger_zone);
  std::memset(vc_vbi_data_format, 0, sizeof vc_vbi_data_format);
  vc_drop_state = {};
  // Everything is zeroed first; what follows sets the fields whose idle value is not zero, along
  // with the list and record links, so it must come after.
  std::memset(&g_hkd_vc, 0, sizeof g_hkd_vc);
  for (uint32_t c = 0; c < HKD_CAPTURES; ++c) {
    VcChannel& ch = g_hkd_vc.channel[c];
    ch.index = c;
    ch.danger = 0;
    // The list has to exist before the loop adds the buffers, which go in by index and so are
    // first handed out from the head as 0, 1, 2.
    HKI_CreateList(&ch.free_list);
    for (uint32_t b = 0; b < VC_BUFFERS; ++b) {
      ch.buffers[b].index = b;
      ch.buffers[b].picture.buffer_index = static_cast<uint8_t>(b);
      ch.buffers[b].state = VC_BUF_FREE;
      HKI_AddToTail(&ch.free_list, &ch.buffers[b].link);
    }
    ch.res_enable = 0;
    ch.user_lut = nullptr;
    ch.user_lut_count = 0;
    ch.vbi.cc_start = 20;
    ch.vbi.cc_count = 0;
    ch.vbi.sequence = -1;
    ch.svc.last_caption = 0xFFFFFFFFu;
    for (uint32_t b = 0; b < VC_BUFFERS; ++b) ch.vbi.pass[b] = &g_vbi_pass[c][b];
  }
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    // 0xFFFF stands for no capture, since the zero left by the memset would bind each display to
    // capture 0.
    g_hkd_vc.binding[d] = 0xFFFF;
    HkdDispDisplay* disp = disp_display(d);
    if (!disp) continue;
    tag_SCH_PHASE& s = disp->sch;
    s = {};
    configure_sch(&s);
    // Starting increments, used until a START on a bound display loads the display's own pair
    // through rearm_sch.
    s.nominal_increment = 0x15555555;
    s.nominal_correction = 0x15555556;
    s.last_field = 170;
  }
  (void)info;
  return 0;
}

// ---- Parser ------------------------------------------------------------------------------

uint32_t HKI_ParseVCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  if (!info) return VC_BAD;
  uint32_t w = word;
  // Without the payload flag the low five bits are not a length; the release opcodes carry a
  // buffer index there.
  uint32_t count = (word & HKD_MSG_PAYLOAD) ? (word & 0x1F) : 0;
  const uint32_t* p = payload;
  if (hkd_msg_command(word) == FRAMEHKD_TRAP) {
    // The long form: payload word 0 is the video-memory offset of the
    // embedded record {word, byte length, payload}.
    if (!payload) return VC_BAD;
    // Two range checks: the eight header bytes first, so that the length may be read at all, then
    // header and payload together once the length is known and at most 4096.
    uint8_t* head = vc_vmem(info, payload[0], 8);
    if (!head) return VC_BAD;
    HkdTrapRecord* rec = reinterpret_cast<HkdTrapRecord*>(head);
    const uint32_t bytes = rec->length;
    if (bytes > 4096 || !vc_vmem(info, payload[0], 8 + bytes)) return VC_BAD;
    // From here on the embedded word decides opcode, channel and replies, not the outer trap word.
    // A byte length that is not a multiple of four is rounded down: 10 bytes are 2 words.
    w = rec->word;
    count = bytes / 4;
    p = rec->payload;
  }
  const uint32_t op = vc_msg_opcode(w);
  VcChannel* ch = &g_hkd_vc.channel[vc_msg_channel(w)];
  // A payload shorter than what the opcode reads is read as zeros.
  uint32_t words[64] = {};
  // At most 64 words are copied, which covers the highest index START reads (56). Handlers given
  // `words` can index it without looking at the count.
  if (p) std::memcpy(words, p, 4 * (count < 64 ? count : 64));

  switch (op) {
    case VC_HKI_START:
      // Video needs at least one buffer, while VBI and ANC may have none. Refusing here, before
      // vc_start, leaves a running channel untouched.
      if (words[1] < 1 || words[1] > VC_BUFFERS || words[2] > VC_BUFFERS || words[3] > VC_BUFFERS) {
        hki_printf(VC_ERROR, "VC_HKI_START: %lu buffers, %lu VBI, %lu ANC refused\n",
                   static_cast<unsigned long>(words[1]), static_cast<unsigned long>(words[2]),
                   static_cast<unsigned long>(words[3]));
        return VC_BAD;
      }
      vc_start(info, ch, words);
      return 0;
    case VC_HKI_STOP: vc_stop(info, ch, words[0]); return 0;
    case VC_HKI_ONE_SHOT: vc_one_shot(info, ch, words); return 0;
    case VC_HKI_SET_DISP_INDEX: return vc_set_disp_index(info, ch, words[0]);
    case VC_HKI_SET_DATA_FORMAT_VBI:
      hki_printf(VC_TRACE, "OpCode VC_HKI_SET_DATA_FORMAT_VBI\n");
      vc_vbi_data_format[ch->index] = words[0];
      if (words[0]) {
        // A nonzero format sets bit 8 and clears bits 10-11; format 0 clears bit 8 alone.
        vc_wr(info, vcreg::VBI_FORMAT[ch->index], (vc_rd(info, vcreg::VBI_FORMAT[ch->index]) | 0x100u) & ~0xC00u);
      } else {
        vc_wr(info, vcreg::VBI_FORMAT[ch->index], vc_rd(info, vcreg::VBI_FORMAT[ch->index]) & ~0x100u);
      }
      hki_printf(VC_TRACE, "  HwInst %ld, Format %lx\n", static_cast<long>(ch->index),
                 static_cast<unsigned long>(words[0]));
      return 0;
    case VC_HKI_GET_DATA_FORMAT_VBI: {
      hki_printf(VC_TRACE, "OpCode VC_HKI_GET_DATA_FORMAT_VBI\nHwInst %ld, Format %lx\n", static_cast<long>(ch->index),
                 static_cast<unsigned long>(vc_vbi_data_format[ch->index]));
      uint32_t r = vc_vbi_data_format[ch->index];
      reply(info, w, 1, &r);
      return 0;
    }
    case VC_HKI_SCH_PHASE_CONTROL:
      for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
        // Reaches each display bound to this channel, so the message does nothing when none is
        // bound.
        if (g_hkd_vc.binding[d] == ch->index) disp_display(d)->sch.control = words[0];
      }
      return 0;
    case VC_HKI_SCH_PHASE_CONTROL_EN:
      // The enable applies to display 1 alone, and only when this channel is bound to it.
      if (g_hkd_vc.binding[1] == ch->index) {
        disp_display(1)->sch.enabled = words[0];
        hki_printf(VC_TRACE, "E%lx %ld\n", static_cast<unsigned long>(ch->index), static_cast<long>(words[0]));
      }
      return 0;
    case VC_HKI_SET_CAPTURE_MODE: ch->capture_mode = words[0]; return 0;
    case VC_HKI_CAP_VID_TYPE:
      hki_printf(VC_TRACE, "Opcode VC_HKI_CAP_VID_TYPE\n");
      ch->video_type = words[0];
      return 0;
    case VC_HKI_GET_ANC_BUFFERS: {
      uint32_t r[9] = {};
      vc_collect_anc(ch, r);
      reply(info, w, 9, r);
      return 0;
    }
    case VC_HKI_ENABLE_RESOLUTION_REPORT: return VCHKI_EnableResolutionReport(info, ch->index);
    case VC_HKI_DISABLE_RESOLUTION_REPORT: return VCHKI_DisableResolutionReport(info, ch->index);
    case VC_HKI_CAPTURE_BUFFER:
    // Only leaves a request in the channel; no buffer is taken in this call.
    case VC_HKI_CAPTURE_BUFFER_2: ch->hold_request = 1; return 0;
    case VC_HKI_RELEASE_BUFFER:
    case VC_HKI_RELEASE_BUFFER_2: {
      // The index travels in the word's length bits, so no payload is needed. It can be as high as
      // 31 and is checked before it picks a buffer.
      const uint32_t index = w & 0x1F;
      if (index >= VC_BUFFERS) {
        hki_printf(VC_ERROR, "VC_HKI release buffer %ld refused\n", static_cast<long>(index));
        return VC_BAD;
      }
      hki_printf(VC_TRACE, "VC_HKI release buffer  %ld \n", static_cast<long>(index));
      return VCHKI_ReleaseBuffer(info, ch, index, 0);
    }
    case VC_HKI_SET_ACTIVE_WIN:
      hki_printf(VC_TRACE, "OpCode SET_ACTIVE_WIN\n");
      // Two 16-bit halves a word: 0x00100008 sets left 16 and top 8; the size word has width high
      // and height low.
      ch->window.top = words[0] & 0xFFFF;
      ch->window.left = words[0] >> 16;
      ch->window.height = words[1] & 0xFFFF;
      ch->window.width = words[1] >> 16;
      return 0;
    case VC_HKI_PAUSE:
    case VC_HKI_RESUME: {
      hki_printf(VC_VBI_TRACE, "OpCode VC_HKI_PAUSE, mode = %lx\n", static_cast<unsigned long>(words[0]));
      // Mask bits 0, 1 and 2 stand for register bits 0, 13 and 12: mask 5 gives 0x1001. PAUSE
      // clears the chosen bits, RESUME sets them, and the others keep their state.
      uint32_t bits = 0;
      if (words[0] & 1) bits |= 1u;
      if (words[0] & 2) bits |= 1u << 13;
      if (words[0] & 4) bits |= 1u << 12;
      const uint32_t b = vc_rd(info, vcreg::CONTROL_B[ch->index]);
      vc_wr(info, vcreg::CONTROL_B[ch->index], op == VC_HKI_PAUSE ? (b & ~bits) : (b | bits));
      return 0;
    }
    case VC_HKI_SOURCE_CONNECT:
      // Forgets the gamut records gathered from the former source, so they are not taken for the
      // new one's. The enable flag is cleared on both channels, not just this one.
      for (auto& e : ch->vbi.gem) e[0] = e[1] = {};
      ch->vbi.gem_count[0] = ch->vbi.gem_count[1] = 0;
      g_hkd_vc.channel[0].svc.gem.enable = 0;
      g_hkd_vc.channel[1].svc.gem.enable = 0;
      ch->scaler_on = 0;
      if (ch->source == 6) VCHKI_OnSourceConnect(info, ch->index, 0, 0);
      return 0;
    case VC_HKI_SET_SCALER_COEFFICIENTS:
      // The record is longer than the words copied above: read in place.
      return vcHki_set_ScalerCoefficients(info, ch->index, p, p ? count : 0);
    case VC_HKI_SET_MODE_THRESHOLD:
    case VC_HKI_ENABLE_MODE_DETECTION:
    case VC_HKI_LOAD_USER_LUT: vc_mode_message(info, ch, op, words); return 0;
    case VC_HKI_VGA_PHASE_DETECT_SETMODE:
    case VC_HKI_VGA_PHASE_DETECT_RESTART:
    case VC_HKI_VGA_PHASE: vc_vga_message(info, ch, w, op, words); return 0;
    case VC_HKI_GET_GAMUT: {
      uint32_t r[8] = {};
      VCHKI_GetGamut(info, ch->index, r);
      reply(info, w, 8, r);
      return 0;
    }
    case VC_HKI_SET_ADC_DITHER: vc_set_adc_dither(info, ch, w, words); return 0;
    case VC_HKI_LOAD_ADC_DITHER_TABLE: vc_load_dither(info, w, words); return 0;
    default: break;
  }
  // The rest of 23-72 belongs to the VBI service. The opcodes excluded here fall through to the
  // line below and are logged as not recognized.
  if (op >= 23 && op <= 72 && op != VC_HKI_VBI_BUFFER_READY && op != VC_HKI_VIDEO_BUFFER_READY &&
      op != VC_HKI_CC_DATA && op != VC_HKI_XDS_DATA && op != VC_HKI_GEM_DATA && op != VC_HKI_TTX_DATA &&
      op != VC_HKI_VPS_DATA && op != VC_HKI_WSS_DATA && op != VC_HKI_HV_DELAY) {
    vc_vbi_message(info, ch, w, op, words, count);
    return 0;
  }
  hki_printf(VC_INFO, "VC_HKI OpCode %ld Not Recognized\n", static_cast<long>(op));
  // An unknown opcode is logged but still answered with 0, so the sender cannot tell it from
  // success; VC_BAD is kept for malformed messages and refused values.
  return 0;
}
