// The capture interrupt and the buffer manager: every captured picture to
// the display-list manager as a picture descriptor, the hardware's address
// slots reprogrammed, buffer hold and release for the user side, the VBI
// and ANC field rings, the danger-zone test and the HV-delay samples.
#include <cstring>

#include "hwaccess/hfw/md/hfw_md.h"
#include "hwaccess/hfw/vga/hfw_vga.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/vc/hki_vc.h"

using namespace hkivc;

namespace {

// Turns capture interrupts into picture descriptors for the display list and into fresh buffer
// addresses for the hardware. VCHKI_Interrupt_Handler splits the status word by channel, serves
// the VBI, ANC and sync bits, and then runs VCHKI_BufMngr for each completed slot. That takes a
// buffer off the channel's free list, passes it through the step helpers in a Capture record and
// returns it to the tail, on early exits too. The helpers depend on their order, as later ones use
// the addresses, surface and field sequence set by earlier ones. Locking and releasing write only
// a buffer's state, which the list walks act on at later interrupts. The value here means "no
// address" from the ring managers.
constexpr uint32_t kNone = 0xFFFFFFFFu;

bool vga_phase_on(const VcChannel* ch) {
  return ch->vga_mode == 1 || ch->vga_mode == 2 || ch->vga_mode == 4 || ch->vga_mode == 5;
}

// The failure text is used as a format and must take one unsigned long. The event is logged
// whether or not the handler succeeded.
void md_event(tag_HKD_DEVICE_INFO* info, uint32_t c, uint32_t event, uint32_t sw, const char* failure) {
  const int r = HfwModeDetect_EventHandler(info, c, event, nullptr);
  if (r == 0) {
    hki_printf(VC_MODE_TRACE, "Call to HfwModeDetect_EventHandler suceeded.\n");
  } else {
    hki_printf(VC_MODE_ERROR, "Error: HfwModeDetect_EventHandler failed with %d.\n", r);
    hki_printf(VC_MODE_ERROR, failure, static_cast<unsigned long>(r));
  }
  hkd_log_SwEvent(info, 0x2100 + c, sw);
}

// The one-shot ends at the next slot-0 interrupt.
void end_one_shot(tag_HKD_DEVICE_INFO* info, VcChannel* ch) {
  const uint32_t c = ch->index;
  vc_wr(info, vcreg::PITCH[c], ch->saved_pitch);
  // Both control bits go off before the field mode and the slot words are restored and come back
  // on as the last step, so the slots change while the two bits are clear.
  vc_wr(info, vcreg::CONTROL_A[c], vc_rd(info, vcreg::CONTROL_A[c]) & ~0x10u);
  vc_wr(info, vcreg::CONTROL_B[c], vc_rd(info, vcreg::CONTROL_B[c]) & ~1u);
  vc_field(info, vcreg::CONTROL_B[c], 4, 2, ch->field_mode);
  // Each plane's slot 0 from its own saved word (plane 2 from plane 2's).
  vc_wr(info, vcreg::PLANE1_SLOT[c], ch->one_shot_saved[0]);
  vc_wr(info, vcreg::PLANE2_SLOT[c], ch->one_shot_saved[1]);
  // From here on VCHKI_BufMngr treats the channel's interrupts as ordinary pictures again.
  ch->one_shot_pending = 0;
  vc_wr(info, vcreg::ONE_SHOT[c], 0);
  vc_wr(info, vcreg::CONTROL_A[c], vc_rd(info, vcreg::CONTROL_A[c]) | 0x10u);
  vc_wr(info, vcreg::CONTROL_B[c], vc_rd(info, vcreg::CONTROL_B[c]) | 1u);
}

char field_letter(uint32_t pair) { return pair == 1 ? 'T' : pair == 2 ? 'B' : 'F'; }

void apply_dither(tag_HKD_DEVICE_INFO* info, VcChannel* ch) {
  const VcDitherTable& t = g_hkd_vc.dither;
  if (!t.enable || t.count == 0) return;
  const uint32_t n = t.count < 10 ? t.count : 10;
  uint32_t key = ovl_dither_level;
  const VcDitherEntry* found = nullptr;
  // A single entry must match the level exactly. With more, the level is clamped to the first and
  // last key and the last entry not above it wins: keys 10, 20 and 30 with level 25 pick 20, level
  // 5 picks 10 and level 40 picks 30. This relies on keys in ascending order.
  if (n == 1) {
    if (key == t.entries[0].key) found = &t.entries[0];
  } else {
    if (key < t.entries[0].key) key = t.entries[0].key;
    if (key > t.entries[n - 1].key) key = t.entries[n - 1].key;
    for (uint32_t i = 0; i < n; ++i) {
      if (t.entries[i].key <= key) found = &t.entries[i];
    }
  }
  // Sources 4 and 6 leave the dither registers as they are.
  if (!found || ch->source == 4 || ch->source == 6) return;
  const uint32_t c = ch->index;
  vc_field(info, vcreg::SCALER_CONTROL[c], 10, 2, found->mode & 3);
  if (found->dither_switch == 1) {
    // Clears bits 1 to 3 and keeps the rest, because bit 0 of this register is written by
    // to_display_list from the contrast set-up.
    uint32_t f = vc_rd(info, vcreg::VBI_FORMAT[c]) & ~0xEu;
    if (found->flag_b) f |= 8;
    if (found->flag_a) f |= 2;
    vc_wr(info, vcreg::VBI_FORMAT[c], f);
    if (found->pattern_switch) vc_wr(info, vcreg::DITHER_PATTERN, found->flag_a ? 0x2AAAAAAAu : 0x002AAAAAu);
  } else {
    vc_wr(info, vcreg::VBI_FORMAT[c], vc_rd(info, vcreg::VBI_FORMAT[c]) & ~0xEu);
    vc_wr(info, vcreg::DITHER_PATTERN, 0);
  }
  if (found->lane_switch == 1) {
    uint32_t lanes = 0;
    for (uint32_t k = 0; k < 20; ++k) {
      // Packs twenty flags five to a byte: flag 7 lands in byte 1, bit 2, which is bit 10.
      if (found->lanes[k]) lanes |= 1u << (8 * (k / 5) + k % 5);
    }
    // Bit 2 of each group is not a lane for the register. If one is set, the pattern is written,
    // chosen by whether some group has bit 1, and then these bits are removed. With none set the
    // pattern register keeps its value.
    if (lanes & 0x04040404u) {
      vc_wr(info, vcreg::ADC_DITHER_PATTERN, (lanes & 0x02020202u) ? 0x2AAAAAAAu : 0x002AAAAAu);
      lanes &= ~0x04040404u;
    }
    vc_wr(info, vcreg::ADC_DITHER_LANES, lanes);
  }
}

// Runs once for each picture that gets past the drop count while a measurement is open. State 0
// waits for a first sample; states 1 to 4 remember which one it was and wait for the two that
// follow it, -1 meaning not yet taken.
void hv_delay(tag_HKD_DEVICE_INFO* info, VcChannel* ch) {
  if (!ch->hv_measuring) return;
  // Indexed by state, which is the first sample's number plus one. If sample 2 came first the
  // state is 3 and samples 3 and 0 are used, so the first sample itself does not enter the result.
  static constexpr uint32_t kPairs[5][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}, {0, 1}};
  if (ch->hv_state == 0) {
    for (uint32_t k = 0; k < 4; ++k) {
      if (ch->hv_samples[k] != -1) {
        ch->hv_state = k + 1;
        break;
      }
    }
    return;
  }
  // A state outside the table would index past kPairs, so the measurement starts over with empty
  // samples.
  if (ch->hv_state > 4) {
    for (int32_t& s : ch->hv_samples) s = -1;
    ch->hv_state = 0;
    return;
  }
  const int32_t a = ch->hv_samples[kPairs[ch->hv_state][0]];
  const int32_t b = ch->hv_samples[kPairs[ch->hv_state][1]];
  if (a == -1 || b == -1) return;
  const uint32_t first = static_cast<uint32_t>(a), second = static_cast<uint32_t>(b);
  ch->hv_results[0] = first & 0xFFF;
  ch->hv_results[1] = (first >> 16) & 0xFFF;
  ch->hv_results[2] = (second >> 16) & 0xFFF;
  // Closes the measurement, so one request gives one report.
  ch->hv_measuring = 0;
  // Two words of packed results, then the four raw samples, where -1 still marks one that was not
  // taken.
  uint32_t words[6] = {ch->hv_results[0] | ch->hv_results[1] << 16, ch->hv_results[2],
                       static_cast<uint32_t>(ch->hv_samples[0]),    static_cast<uint32_t>(ch->hv_samples[1]),
                       static_cast<uint32_t>(ch->hv_samples[2]),    static_cast<uint32_t>(ch->hv_samples[3])};
  vc_send(info, ch->index, VC_HKI_HV_DELAY, 6, words);
}

bool display_active(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  return (vc_rd(info, dispreg::CRTC_GEN_CNTL) >> (d ? 20 : 16)) & 1;
}

// One capture interrupt's channel, its buffers and the figures its steps hand on.
struct Capture {
  tag_HKD_DEVICE_INFO* info;
  uint32_t slot_bits;
  VcChannel* ch;
  uint32_t c;
  HKI_LIST* list;
  // Off the free list from captured_buffer until a later step puts it back, so each exit in
  // between has to return it.
  VcBuffer* p = nullptr;  // the captured buffer
  // Stays on the free list while the hardware fills it. Null when no suitable buffer was found.
  VcBuffer* n = nullptr;  // the next buffer for the hardware
  bool bm2 = false;
  // The slots: what is reported, what the picture holds, what N goes to.
  uint32_t reported = 0, picture = 0, next = 0, sample = 0;
  // Slot words of planes 1 and 2. The rep pair goes into the descriptor and the messages, the pic
  // pair into the surface.
  uint32_t rep1 = 0, rep2 = 0, pic1 = 0, pic2 = 0;
  VcSurface* surface = nullptr;
};

// The index test passes over list entries beyond the configured buffer count. A released buffer is
// not usable yet: next_buffer must first turn it into a free one. An armed buffer is usable, which
// is how it comes to be captured and then held.
bool usable(const VcChannel* ch, const VcBuffer* b) {
  return b->index < ch->buffer_count && b->state != VC_BUF_HELD && b->state != VC_BUF_RELEASED;
}

// The captured buffer P: the head that is in use and not held; false when
// the list has none.
bool captured_buffer(Capture& x) {
  HKI_LIST* list = x.list;
  // The cast from list element to buffer requires the link to be the first member of VcBuffer. The
  // caller has checked that the list is not empty.
  VcBuffer* p = reinterpret_cast<VcBuffer*>(HKI_RemoveFromHead(list));
  // Unusable buffers rotate to the tail. After nine of them the search ends with the list complete
  // again, so a list full of held buffers cannot loop forever.
  for (uint32_t turns = 0; !usable(x.ch, p);) {
    HKI_AddToTail(list, &p->link);
    if (++turns >= 9) {
      hki_printf(VC_ERROR, "ERROR CAP - No free buffers\n");
      return false;
    }
    p = reinterpret_cast<VcBuffer*>(HKI_RemoveFromHead(list));
  }
  x.p = p;
  return true;
}

// The next buffer N for the hardware: the first usable one, armed for a
// hold when one is asked, else the one after it (a released one freed).
void next_buffer(Capture& x) {
  VcChannel* ch = x.ch;
  HKI_LIST* list = x.list;
  HKI_LIST_ELEMENT* e = HKI_ReWalk(list);
  while (e) {
    if (usable(ch, reinterpret_cast<VcBuffer*>(e))) break;
    e = HKI_Walk(list);
  }
  // No usable buffer leaves N null, and program_slots then does not touch the hardware's slot.
  if (!e) return;
  VcBuffer* first = reinterpret_cast<VcBuffer*>(e);
  // The armed state is picked up by capture_then_hold once this buffer has been captured. Clearing
  // the request makes it apply to one buffer.
  if (ch->hold_request) {
    first->state = VC_BUF_HOLD_ARMED;
    hki_printf(VC_TRACE, "Capture then hold %d\n", static_cast<int>(first->index));
    ch->hold_request = 0;
    x.n = first;
    return;
  }
  // The first usable buffer is the one captured_buffer takes next, so the hardware is given one
  // behind it.
  for (e = HKI_Walk(list); e; e = HKI_Walk(list)) {
    VcBuffer* b = reinterpret_cast<VcBuffer*>(e);
    // Looser than usable(): a released buffer is accepted here and becomes free as it is chosen.
    // Released buffers that are not chosen stay released.
    if (b->index < ch->buffer_count && b->state != VC_BUF_HELD) {
      if (b->state == VC_BUF_RELEASED) {
        b->state = VC_BUF_FREE;
        hki_printf(VC_TRACE, "Capture to Release %d \n", static_cast<int>(b->index));
      }
      x.n = b;
      break;
    }
  }
}

// The slots by the interrupt's slot bit; false for another bit.
bool choose_slots(Capture& x) {
  // Slot numbers do not follow the bits: 0x1, 0x2, 0x4 and 0x8 report slots 0, 2, 1 and 3, while
  // the sample number runs 0 to 3. In buffer mode 2, bit 0x2 programs slot 0 instead of 3, and bit
  // 0x4 programs slot 2 instead of 0.
  const bool bm2 = x.bm2;
  switch (x.slot_bits) {
    case 0x1:
      x.reported = 0;
      x.picture = 2;
      x.next = 1;
      x.sample = 0;
      return true;
    case 0x2:
      x.reported = 2;
      x.picture = 1;
      x.next = bm2 ? 0 : 3;
      x.sample = 1;
      return true;
    case 0x4:
      x.reported = 1;
      x.picture = bm2 ? 0 : 3;
      x.next = bm2 ? 2 : 0;
      x.sample = 2;
      return true;
    case 0x8:
      x.reported = 3;
      x.picture = 0;
      x.next = 2;
      x.sample = 3;
      return true;
    default: return false;
  }
}

// The slots read and N's programmed, the HV-delay sample and the subphase.
void program_slots(Capture& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  VcChannel* ch = x.ch;
  const uint32_t c = x.c;
  tag_PICT_DESC& pd = x.p->picture;
  // Slot registers of a plane lie four bytes apart, so slot 2 is at the base plus 8.
  const uint32_t s1 = vcreg::PLANE1_SLOT[c], s2 = vcreg::PLANE2_SLOT[c];
  x.rep1 = vc_rd(info, s1 + 4 * x.reported);
  x.rep2 = vc_rd(info, s2 + 4 * x.reported);
  x.pic1 = vc_rd(info, s1 + 4 * x.picture);
  x.pic2 = vc_rd(info, s2 + 4 * x.picture);
  if (x.n) {
    vc_wr(info, s1 + 4 * x.next, ch->plane_address[0][x.n->index]);
    vc_wr(info, s2 + 4 * x.next, ch->plane_address[1][x.n->index]);
  }
  if (ch->hv_measuring) ch->hv_samples[x.sample] = static_cast<int32_t>(vc_rd(info, vcreg::MEASURE[c]));
  // The subphase is latched at bit 0x1 but attached to the picture of bit 0x8. Pictures of the
  // other bits keep subphase_valid at 0, as VCHKI_BufMngr set it. Sources 1 and 3 read ten bits
  // from the register; the rest take the display's own value.
  if (x.slot_bits == 0x1) {
    ch->latched_subphase = (ch->source == 1 || ch->source == 3) ? (vc_rd(info, vcreg::SUBPHASE[c]) >> 1) & 0x3FF
                                                                : disp_display(c)->sch.control;
  } else if (x.slot_bits == 0x8) {
    pd.subphase = ch->latched_subphase;
    pd.subphase_valid = 1;
  }
}

// 1-4: the addresses, the picture's surface, the VBI records of the
// picture and of the display, the picture counter.
void surface_vbi_and_counter(Capture& x) {
  VcChannel* ch = x.ch;
  tag_PICT_DESC& pd = x.p->picture;
  // Done before the surface and the descriptor take the words, so the messages to the user side
  // carry the corrected addresses too. A saved pitch of 720 moves them back by 2880.
  if (ch->pitch_adjust) {
    const uint32_t back = 4 * ch->saved_pitch;
    x.rep1 -= back;
    x.rep2 -= back;
    x.pic1 -= back;
    x.pic2 -= back;
  }
  // One surface for each buffer index, kept in the channel. The descriptor gets a pointer to it,
  // so its contents last until the same buffer is captured again.
  VcSurface* surface = &ch->surfaces[x.p->index];
  x.surface = surface;
  surface->plane1 = x.pic1;
  surface->plane1_second = x.pic1 + surface->pitch1;
  surface->plane2 = x.pic2;
  surface->plane2_second = x.pic2 + surface->pitch2;

  // 3: the VBI records of the picture and of the display.
  VcVbiContext& v = ch->vbi;
  // Seven bits wide: 127 is followed by 0.
  v.picture_counter = static_cast<uint8_t>((v.picture_counter + 1) & 0x7F);
  pd.vbi_field = nullptr;
  pd.vbi = nullptr;
  // A sequence of -1 means that no VBI field has a record, and both pointers stay null.
  if (v.sequence != -1) {
    // The field record is the one after the current sequence. Sequence 3 gives field 4, and pass
    // 3, or pass 4 in buffer mode 2, wrapping at VC_BUFFERS.
    const uint32_t t = static_cast<uint32_t>(v.sequence) % VC_BUFFERS;
    pd.vbi_field = &v.field[(t + 1) % VC_BUFFERS];
    pd.vbi = v.pass[x.bm2 ? (t + 1) % VC_BUFFERS : t];
  }
  // 4: the picture counter.
  HkiDlm_DcNotifyPdReady(x.info, VC_COMPONENT, x.c, ch->captured);
  // The start value would wrap to 0 on the increment. Resetting it first gives the first picture
  // number 1, and 0 is never handed out.
  if (ch->captured == kNone) ch->captured = 0;
  pd.decoded_picture_counter = ++ch->captured;
  std::memset(pd.dc_readback, 0, sizeof pd.dc_readback);
}

// 5: the field sequence.
void field_sequence(const Capture& x) {
  VcChannel* ch = x.ch;
  tag_PICT_DESC& pd = x.p->picture;
  const bool bm2 = x.bm2;
  // Sequence codes are 1 for top, 2 for bottom and 3 for a whole frame. Mode 2 shows a frame as
  // two fields; mode 1 shows one field, or a frame when the video type is 2.
  if (ch->field_mode == 2) {
    pd.nTimesShown = 2;
    pd.nFieldSequenceLength = 2;
    pd.nFieldSequence = 3;
  } else if (ch->field_mode == 1) {
    pd.nTimesShown = 1;
    pd.nFieldSequenceLength = 1;
    if (ch->video_type == 2) {
      pd.nFieldSequence = 3;
    } else {
      // Status bit 4 tells the field, and buffer mode 2 reverses its meaning: with the bit set the
      // code is 2 normally and 1 in that mode.
      const bool odd = (vc_rd(x.info, vcreg::STATUS[x.c]) >> 4) & 1;
      pd.nFieldSequence = bm2 ? (odd ? 1 : 2) : (odd ? 2 : 1);
    }
  } else {
    pd.nFieldSequence = static_cast<uint8_t>(ch->last_sequence);
  }
  ch->last_sequence = pd.nFieldSequence;
  // Polarity uses the opposite numbering, so top is 2 and bottom is 1. The caption steps test
  // polarity, not the sequence.
  if (pd.nFieldSequence == 1) pd.polarity = 2;
  if (pd.nFieldSequence == 2) pd.polarity = 1;
  char text[4] = {};
  // At most three letters, which leaves the terminator in the four-byte text.
  uint32_t len = pd.nFieldSequenceLength < 3 ? pd.nFieldSequenceLength : 3;
  // Two bits a field, lowest first, where 0 also prints as F: sequence 3 with length 2 prints
  // "FF".
  for (uint32_t i = 0; i < len; ++i) text[i] = field_letter((pd.nFieldSequence >> (2 * i)) & 3);
  hki_printf(VC_TRACE, "VC %d New Buffer, nTimesShown %d, nFieldSequenceLength %d, nFieldSequence %s, VCBufNo %d\n",
             static_cast<int>(x.c), pd.nTimesShown, pd.nFieldSequenceLength, text, static_cast<int>(x.p->index));
}

// 7-9: the descriptor, the video-buffer-ready notice, captions expected
// inside the picture.
void descriptor_and_captions(Capture& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  VcChannel* ch = x.ch;
  const uint32_t c = x.c;
  tag_PICT_DESC& pd = x.p->picture;
  // A window counts only with both sides non-zero; otherwise the full channel size is used.
  const bool window = ch->window.width && ch->window.height;
  const uint16_t width = static_cast<uint16_t>(window ? ch->window.width : ch->width);
  const uint16_t height = static_cast<uint16_t>(window ? ch->window.height : ch->height);
  // The two start bytes are stored crossed over.
  pd.channel_bytes[0] = ch->start_bytes[1];
  pd.coded_width = pd.display_width = width;
  pd.coded_height = pd.display_height = height;
  pd.channel_bytes[1] = ch->start_bytes[0];
  pd.plane1 = x.rep1;
  pd.plane2 = x.rep2;
  pd.surface = x.surface;
  if (ch->svc.video_notify) vc_send(info, c, VC_HKI_VIDEO_BUFFER_READY, 1, &x.rep1);

  // 9: captions expected inside the picture.
  const VcVbiContext& v = ch->vbi;
  // The flag is cleared after one picture of the right polarity, even if the memory could not be
  // mapped, so stale data is not decoded later.
  if (ch->svc.xds.in_picture && pd.polarity == 2) {
    if (uint8_t* at = vc_vmem(info, x.rep1, 2 * x.surface->pitch1 + v.line_length)) {
      ProcessVbiData525iXDSActive(info, c, 0, 0, at);
    }
    ch->svc.xds.in_picture = 0;
  }
  if (ch->svc.cc.in_picture && pd.polarity == 1) {
    if (uint8_t* at = vc_vmem(info, x.rep1, 2 * x.surface->pitch1 + v.line_length)) {
      ProcessVbiData525iCCActive(info, c, 0, 0, at);
    }
    ch->svc.cc.in_picture = 0;
  }
}

// 10-14: the HV-delay report, the danger zone, sequence number, field
// offsets, gamut, the contrast read-back.
void reports_and_readback(const Capture& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  VcChannel* ch = x.ch;
  const uint32_t c = x.c;
  tag_PICT_DESC& pd = x.p->picture;
  hv_delay(info, ch);
  // 1 is a request and 2 means it was served, so the test runs once for each request. Displays
  // that are off keep their earlier verdict.
  if (ch->danger == 1 && c < HKD_CAPTURES) {
    ch->danger = 2;
    for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
      if (!display_active(info, d)) continue;
      SS_Struct ss{};
      ss.WhichDisplay = d;
      ovl_snapshot(info, &ss);
      vchki_update_dz(info, c, d, ss.line);
    }
  }
  // 12-14: sequence number, field offsets, gamut, the contrast read-back.
  pd.sequence_number = ch->sequence++;
  for (uint32_t i = 0; i < 3; ++i) {
    const bool shown = i < pd.nFieldSequenceLength;
    // Offsets are in sixteenths of a pixel and negative: a left edge of 8 gives -128. The 16-bit
    // field holds edges up to 2048. Entries past the sequence length are zeroed because the
    // descriptor is reused.
    pd.centre_h[i] = shown ? static_cast<int16_t>(-16 * static_cast<int32_t>(ch->window.left)) : 0;
    pd.centre_v[i] = shown ? static_cast<int16_t>(-16 * static_cast<int32_t>(ch->window.top)) : 0;
  }
  pd.gamut_valid = VCHKI_GetGamutRange(info, c, pd.gamut) ? 1u : 0u;
  HkiDlm_DcReadback(info, VC_COMPONENT, c, pd.dc_readback);
}

// 15-17: the ADC dither, the display list, the contrast set-up; the buffer
// back on the free list.
void to_display_list(const Capture& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  const uint32_t c = x.c;
  tag_PICT_DESC& pd = x.p->picture;
  apply_dither(info, x.ch);
  HKI_AddToDispList(info, VC_COMPONENT, c, &pd);
  const uint32_t field_code = pd.nFieldSequence == 1 ? 1u : pd.nFieldSequence == 2 ? 2u : 0u;
  // Codes 1 and 2 mean decimation by 2 and 4; 0 and 3 count as none.
  const uint32_t decimation_bits = (vc_rd(info, vcreg::CONTROL_B[c]) >> 19) & 3;
  const uint32_t decimation = decimation_bits == 1 ? 2u : decimation_bits == 2 ? 4u : 1u;
  // Code 3, a whole frame, counts as progressive here, as does 0.
  const bool progressive = pd.nFieldSequence == 0 || pd.nFieldSequence > 2;
  const HkiIcSourceWindow source_window = {0, 0, pd.display_width, pd.display_height};
  uint32_t dc_setup = 0;
  HkiDlm_DcSetup(info, VC_COMPONENT, c, &source_window, field_code, &dc_setup, decimation, progressive ? 1u : 0u);
  // Replaces bit 0 alone, so the dither bits that apply_dither has just written survive. The
  // set-up word starts at 0, which clears the bit unless the call sets it.
  vc_wr(info, vcreg::VBI_FORMAT[c], (vc_rd(info, vcreg::VBI_FORMAT[c]) & ~1u) | (dc_setup & 1u));
  // The descriptor lives inside the buffer, so the buffer goes to the tail, behind the others
  // waiting for reuse.
  HKI_AddToTail(x.list, &x.p->link);
}

// 18: capture then hold: held while four buffers stay for the capture.
void capture_then_hold(Capture& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  VcChannel* ch = x.ch;
  VcBuffer* p = x.p;
  const uint32_t c = x.c;
  // Set before the hold test, so VCHKI_LockLastBuffer can find any picture that reached the
  // display list, not just armed ones.
  ch->last_captured = p;
  if (p->state != VC_BUF_HOLD_ARMED) return;
  uint32_t held = 0;
  for (const VcBuffer& b : ch->buffers) {
    if (&b != p && b.state == VC_BUF_HELD && b.index < ch->buffer_count) ++held;
  }
  // The captured buffer does not count as held here. With six buffers and two others held, 6 - 2 =
  // 4 and the hold is granted; with three others held it is refused and the buffer is freed.
  if (ch->buffer_count - held >= 4) {
    p->state = VC_BUF_HELD;
    hkd_log_SwEvent(info, 0x2200 + c, p->index);
  } else {
    p->state = VC_BUF_FREE;
    // Address 0 in the message below tells the user side that the hold was refused. The descriptor
    // has its own copy of the address and is not affected.
    x.rep1 = 0;
  }
  if (ch->vga_mode != 0 && p->state == VC_BUF_HELD) {
    uint32_t words[2] = {x.pic1, x.rep1};
    vc_send(info, c, VC_HKI_VGA_PHASE_HELD, 2, words);
  } else {
    vc_send(info, c, VC_HKI_BUFFER_HELD, 1, &x.rep1);
  }
  hki_printf(VC_TRACE, "After Capture then hold \n");
}

}  // namespace

// ---- The interrupt -------------------------------------------------------------------------

void VCHKI_Interrupt_Handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  if (!info) return;
  // The enabled capture bits of both channels (the frame has acknowledged
  // them in the status register already).
  status &= 0x1FFF1FFFu;
  // Channel 1's bits are the same as channel 0's, sixteen places higher.
  for (uint32_t c = 0; c < HKD_CAPTURES; ++c) {
    const uint32_t s = (status >> (16 * c)) & 0x1FFF;
    if (!s) continue;
    VcChannel* ch = &g_hkd_vc.channel[c];
    if (s & 0x10) {
      const uint32_t a = VCHKI_VbiBufMngr(info, c, 0);
      // The manager handles the filled buffer and answers the address for the next field of this
      // parity; kNone leaves the register alone.
      if (a != kNone) {
        hki_printf(VC_VBI_TRACE, "M434_CAP0_VBI0_INT->M434_CAP0_VBI_EVEN_OFFSET %lx\n",
                   static_cast<unsigned long>(vc_rd(info, vcreg::VBI_EVEN[c])));
        vc_wr(info, vcreg::VBI_EVEN[c], a);
      }
    }
    if (s & 0x20) {
      const uint32_t a = VCHKI_VbiBufMngr(info, c, 1);
      if (a != kNone) {
        hki_printf(VC_VBI_TRACE, "M434_CAP0_VBI1_INT->M434_CAP0_VBI_ODD_OFFSET %lx\n",
                   static_cast<unsigned long>(vc_rd(info, vcreg::VBI_ODD[c])));
        vc_wr(info, vcreg::VBI_ODD[c], a);
      }
    }
    if (s & 0x80) {
      // The last argument selects the even field here, whereas the VBI manager's selects the odd
      // one.
      const uint32_t a = VCHKI_AncBufMngr(info, c, 1);
      if (a != kNone) vc_wr(info, vcreg::ANC_EVEN[c], a);
    }
    if (s & 0x100) {
      const uint32_t a = VCHKI_AncBufMngr(info, c, 0);
      if (a != kNone) vc_wr(info, vcreg::ANC_ODD[c], a);
    }
    if (s & 0x40) {
      vc_wr(info, vcreg::PITCH[c], ch->saved_pitch);
      vc_wr(info, vcreg::CONTROL_B[c], vc_rd(info, vcreg::CONTROL_B[c]) & ~(3u << 17));
    }
    if (s & 0x200)
      md_event(info, c, EVENT_SYNC_ACTIVE, 1,
               c ? "Hfw_Error_EVENT_SYNC_ACTIVEVC1:%lu\n" : "Hfw_Error_EVENT_SYNC_ACTIVEVC0:%lu\n");
    if (s & 0x400)
      md_event(info, c, EVENT_SYNC_LOSS, 0,
               c ? "Hfw_Error_EVENT_SYNC_LOSS_VC1:%lu\n" : "Hfw_Error_EVENT_SYNC_LOSS_VC0:%lu\n");
    if (s & 0x800) {
      md_event(info, c, EVENT_RESOLUTION_CHANGE, 3,
               c ? "Hfw_Error_EVENT_RESOLUTION_CHANGE_VC1:%lu\n" : "Hfw_Error_EVENT_RESOLUTION_CHANGE_VC0:%lu\n");
    }
    if (s & 0x1000) hkd_log_SwEvent(info, 0x2100 + c, 2);
    // One picture for each slot that completed, in slot order.
    for (uint32_t bit = 1; bit <= 8; bit <<= 1) {
      if (s & bit) VCHKI_BufMngr(info, bit, ch);
    }
  }
  if (status & 0xF) {
    VCHKI_ResolutionMonitor(info, status & 0xF);
  } else if (status & 0xF0000) {
    // Channel 1's bits are passed unshifted, so the word itself shows which channel it concerns.
    VCHKI_ResolutionMonitor(info, status & 0xF0000);
  }
}

// ---- The buffer manager --------------------------------------------------------------------

uint32_t VCHKI_BufMngr(tag_HKD_DEVICE_INFO* info, uint32_t slot_bits, VcChannel* ch) {
  if (!info || !ch) return 6;
  // No picture is taken while a one-shot is pending, and the slot-0 interrupt that ends it yields
  // none either.
  if (ch->one_shot_pending) {
    if (slot_bits == 1) end_one_shot(info, ch);
    return 0;
  }
  if (ch->skip > 0) {
    --ch->skip;
    hki_printf(VC_TRACE, "CAP - Skip\n");
    return 0;
  }
  Capture x{info, slot_bits, ch, ch->index, &ch->free_list};
  if (!HKI_GetHead(x.list)) {
    // An empty list makes the next eight slot interrupts return early through the skip count.
    ch->skip = 8;
    hki_printf(VC_ERROR, "ERROR CAP - No free buffers\n");
    return 6;
  }
  if (!captured_buffer(x)) return 6;
  next_buffer(x);
  tag_PICT_DESC& pd = x.p->picture;
  // The descriptor still holds the values of the buffer's previous capture, so the flags set only
  // in some cases are cleared first.
  pd.subphase_valid = 0;
  pd.capture_chosen = 0;
  x.bm2 = ch->buffer_mode == 2;
  if (!choose_slots(x)) {
    HKI_AddToTail(x.list, &x.p->link);
    return 5;
  }
  program_slots(x);
  surface_vbi_and_counter(x);
  field_sequence(x);
  // 6: the first pictures after a start are dropped.
  if (ch->drop) {
    --ch->drop;
    HKI_AddToTail(x.list, &x.p->link);
    return 0;
  }
  descriptor_and_captions(x);
  reports_and_readback(x);
  to_display_list(x);
  capture_then_hold(x);
  // 19: the VGA phase detector's new picture.
  hki_printf(VC_TRACE, "status= 0x%x, $=%ld =%lx %d\n", static_cast<unsigned>(slot_bits),
             static_cast<long>(ch->captured), static_cast<unsigned long>(x.rep1), static_cast<int>(x.p->index));
  // Sent last, when the picture has been queued and any hold decided.
  if (vga_phase_on(ch)) HfwVGA_EventHandler(info, x.c, ch->vga_kind, HFW_VGA_EVENT_FRAME, nullptr);
  return 0;
}

VcBuffer* VCHKI_LockLastBuffer(tag_HKD_DEVICE_INFO* info, VcChannel* ch) {
  if (!info || !ch) return nullptr;
  if (!ch->last_captured) {
    hki_assert(VC_ASSERT, __FILE__, __LINE__, "Attempt to lock previous VC buffer before first one was captured.");
    return nullptr;
  }
  VcBuffer* b = ch->last_captured;
  // The buffer stays on the free list; usable() makes the capture pass over it until it has been
  // released and freed.
  b->state = VC_BUF_HELD;
  hki_printf(VC_TRACE, "VCHKI_LockLastBuffer %d;0x%08x", static_cast<int>(b->index),
             static_cast<unsigned>(ch->surfaces[b->index].plane1));
  return b;
}

uint32_t VCHKI_ReleaseBuffer(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t index, uint32_t) {
  if (!info || !ch) return 6;
  if (index >= VC_BUFFERS) return VC_BAD;
  // Marks the buffer only. It becomes free when next_buffer picks it for the hardware, and until
  // then captured_buffer passes over it.
  ch->buffers[index].state = VC_BUF_RELEASED;
  hki_printf(VC_TRACE, "VCHKI_ReleaseBuffer %d;0x%08x", static_cast<int>(index),
             static_cast<unsigned>(ch->surfaces[index].plane1));
  return 0;
}

void vchki_update_dz(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t display, uint32_t snapshot_line) {
  if (channel >= HKD_CAPTURES || display >= HKD_DISPLAYS) return;
  const ModeInfo* mode = disp_mode_info(display);
  // Without a mode the line time counts as 0, and the fixed 4000 us margin alone is compared with
  // the period.
  const uint32_t ticks = mode ? disphki_get_27M_ticks(mode, snapshot_line) : 0;
  const uint32_t period = HKI_GetRefreshPeriodIn_us(info, display);
  // 27 ticks make one microsecond. With a period of 16667 us, 270000 ticks give 10000 + 4000 and
  // no danger, while 351000 give 13000 + 4000 and danger.
  vc_danger_zone[channel][display] = ticks / 27 + 4000 < period ? 0 : 1;
}

// ---- ANC and VBI field rings ---------------------------------------------------------------

uint32_t VCHKI_AncBufMngr(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t even) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch) return kNone;
  VcAncRing& a = ch->anc;
  if (a.count == 0 || a.count > VC_BUFFERS) return kNone;
  // The register still holds the address of the field just filled, which identifies the buffer. An
  // address outside the ring ends the call with nothing changed.
  const uint32_t reg = vc_rd(info, even ? vcreg::ANC_EVEN[channel] : vcreg::ANC_ODD[channel]);
  uint32_t cur = VC_BUFFERS;
  for (uint32_t b = 0; b < a.count; ++b) {
    if (a.address[b] == reg) {
      cur = b;
      break;
    }
  }
  if (cur == VC_BUFFERS) return kNone;
  // The low twelve bits are the byte count from the status register; bit 16 marks an odd field.
  a.info[cur] = ((vc_rd(info, vcreg::STATUS[channel]) >> 16) & 0xFFF) + (even ? 0 : 0x10000u);
  uint32_t free = VC_BUFFERS;
  // Searches round the ring from the buffer after the last one handed out, and reaches that one
  // itself at the end.
  for (uint32_t k = 1; k <= a.count; ++k) {
    const uint32_t b = (a.last + k) % a.count;
    if (a.state[b] == VC_ANC_FREE) {
      free = b;
      break;
    }
  }
  if (free != VC_BUFFERS && free != cur) {
    a.state[cur] = VC_ANC_FILLED;
    if (a.queued < VC_BUFFERS) a.queue[a.queued++] = static_cast<uint16_t>(cur);
    a.state[free] = even ? VC_ANC_EVEN : VC_ANC_ODD;
    a.last = free;
    return a.address[free];
  }
  // With no free buffer, one the user side may still be reading is left alone. Otherwise the same
  // buffer is filled again and marked overwritten; the state test keeps it from entering the queue
  // twice.
  if (a.state[cur] == VC_ANC_REPORTED) return kNone;
  if (a.state[cur] != VC_ANC_OVERWRITTEN && a.queued < VC_BUFFERS) a.queue[a.queued++] = static_cast<uint16_t>(cur);
  a.state[cur] = VC_ANC_OVERWRITTEN;
  return a.address[cur];
}

void vc_collect_anc(VcChannel* ch, uint32_t* reply) {
  VcAncRing& a = ch->anc;
  reply[0] = 0;
  if (a.count == 0 || a.count > VC_BUFFERS) return;
  for (uint32_t b = 0; b < a.count; ++b) {
    // Buffers reported by the previous collection become free now, so the user side has until its
    // next request to read them.
    if (a.state[b] == VC_ANC_REPORTED) a.state[b] = VC_ANC_FREE;
  }
  uint32_t n = 0;
  for (uint32_t i = 0; i < a.queued && i < VC_BUFFERS; ++i) {
    const uint32_t b = a.queue[i];
    if (b >= VC_BUFFERS || (a.state[b] != VC_ANC_FILLED && a.state[b] != VC_ANC_OVERWRITTEN)) continue;
    // 0xFFFF in place of a byte count tells the reader that the data was overwritten.
    const uint32_t bytes = a.state[b] == VC_ANC_OVERWRITTEN ? 0xFFFFu : (a.info[b] & 0xFFF);
    // Word 0 holds the count, so entries start at 1. Buffer 3 with an odd field of 0x120 bytes
    // reads 0x01200103.
    reply[1 + n++] = bytes << 16 | ((a.info[b] >> 16) & 1) << 8 | b;
    a.state[b] = VC_ANC_REPORTED;
  }
  a.queued = 0;
  reply[0] = n;
}

uint32_t VCHKI_VbiBufMngr(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t odd) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch) return kNone;
  VcVbiContext& v = ch->vbi;
  if (v.count < 1 || v.count > VC_BUFFERS) {
    hki_assert(VC_ASSERT, __FILE__, __LINE__, "pVbiBufCntxt->NumVbiBuffers is out of range");
    return kNone;
  }
  // Reduced to 0 or 1 because it serves both as an array index and as the mark bit below.
  odd = odd ? 1 : 0;
  const uint32_t address = v.current[v.slot[odd] % v.count];
  const uint32_t bytes = v.line_length * (v.line_count ? v.line_count : 1);
  uint8_t* buffer = v.line_length ? vc_vmem(info, address, bytes) : nullptr;
  if (buffer) {
    uint8_t& mark = buffer[v.line_length - 1];
    // The last byte of the first line carries the field parity in bit 0, written before the user
    // side is notified and the data is decoded.
    mark = static_cast<uint8_t>((mark & ~1u) | odd);
  }
  if (ch->svc.vbi_notify) {
    uint32_t a = address;
    vc_send(info, channel, VC_HKI_VBI_BUFFER_READY, 1, &a);
  }
  hki_printf(VC_VBI_TRACE, "CAP VBI %lx %lx:%lx\n", static_cast<unsigned long>(channel),
             static_cast<unsigned long>(odd), static_cast<unsigned long>(address));
  if (buffer) ProcessVbiData(info, channel, 0, odd, buffer);
  if (v.sequence != -1) {
    // In field mode 2 the second field joins the open record, its code below the first one's: odd
    // (2) and then even (1) gives 2 << 2 | 1 = 9. Otherwise a new record starts.
    if (v.pair_open && ch->field_mode == 2) {
      VcVbiField& r = v.field[static_cast<uint32_t>(v.sequence) % VC_BUFFERS];
      r.kind = 2;
      r.fields = static_cast<uint8_t>(r.fields << 2);
      r.second = address;
      r.fields |= odd ? 2 : 1;
      v.pair_open = 0;
    } else {
      v.pair_open = v.pair_open ? 0 : 1;
      // A start value of -1 never gets here, so the sequence stays within 0 and VC_BUFFERS - 1 and
      // can index the records directly.
      v.sequence = (v.sequence + 1) % static_cast<int32_t>(VC_BUFFERS);
      VcVbiField& r = v.field[static_cast<uint32_t>(v.sequence)];
      r = {};
      r.kind = 1;
      r.first = address;
      r.fields = odd ? 2 : 1;
    }
  }
  // Both parities draw from one ring, so consecutive fields get consecutive buffers. The slot
  // remembers this field's new buffer for its next interrupt, and the caller writes the returned
  // address to the hardware.
  v.next_base = (v.next_base + 1) % v.count;
  v.current[v.next_base] = v.base[v.next_base];
  v.slot[odd] = v.next_base;
  hki_printf(VC_VBI_TRACE, "CAP VBI %d, %d, %d, %lx\n", static_cast<int>(channel), static_cast<int>(odd),
             static_cast<int>(v.next_base), static_cast<unsigned long>(v.base[v.next_base]));
  return v.base[v.next_base];
}
