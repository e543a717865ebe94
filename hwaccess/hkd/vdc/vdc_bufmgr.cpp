// The decoder's buffer manager: for every picture header it decides
// whether the picture is decoded and shown, only decoded, or dropped;
// chooses its frame buffer; keeps the two reference pictures; attaches the
// PTS; applies fast play, frame selection, frame lock and synchronisation
// skips and the film cadence; hands the picture to show next to
// submission; and programs the decoder for the decode.
//
// The frame buffers of a context stay on its free list, whose order is the
// order of reuse: a picture to be shown moves its buffer to the tail.
#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

using namespace vyrvdc;

namespace {

constexpr uint32_t kSevere = 0x38u | 0x00F00000u;  // error bits 3-5 and 20-23
constexpr uint8_t kTypeI = 1, kTypeP = 2, kTypeB = 3;
constexpr uint32_t kDropped = 8;  // drop bits while the picture is dropped

int idx(const VdcFrameBuffer* b) { return b ? static_cast<int>(b->desc.buffer_index) : -1; }
bool valid(const VdcFrameBuffer* b) { return b && b->desc.reference_valid; }
void invalidate(VdcFrameBuffer* b) {
  if (b) b->desc.reference_valid = 0;
}

uint32_t list_length(const HKI_LIST& list) {
  uint32_t n = 0;
  for (const HKI_LIST_ELEMENT* e = list.head; e && n < VDC_FRAME_BUFFERS + 1; e = e->next) ++n;
  return n;
}

bool listed(const HKI_LIST& list, const VdcFrameBuffer* b) {
  for (const HKI_LIST_ELEMENT* e = list.head; e; e = e->next) {
    if (e == &b->link) return true;
  }
  return false;
}

// The buffer of a picture to show goes last in the order of reuse.
void to_tail(VdcCntxt* c, VdcFrameBuffer* b) {
  if (b == &c->scratch || !listed(c->free_buffers, b)) return;
  if (c->reserve_fourth_buffer && b->desc.buffer_index == 3) return;
  HKI_Remove(&c->free_buffers, &b->link);
  HKI_AddToTail(&c->free_buffers, &b->link);
}

// A field of a frame-store layout word.
uint32_t layout_field(const uint32_t* layout, uint32_t word, int lo, uint32_t mask) {
  return (layout[word] >> lo) & mask;
}

// What the fast-play counters decide for an I or P picture of an SD
// stream: rip through it (decoded, not shown) or let it be shown.
bool rip_through(VdcCntxt* c) {
  const uint32_t speed = c->speed_factor ? c->speed_factor : 1;
  if (c->fast_skip + 1 < speed) {
    ++c->fast_skip;
    return true;
  }
  c->fast_skip = c->fast_skip + 1 - speed;
  return false;
}

// One picture header's decisions and the figures its steps hand on.
struct PictureHeader {
  tag_HKD_DEVICE_INFO* info;
  uint32_t status;
  VdcCntxt* c;
  uint32_t physical = 0;
  uint8_t type = 0;
  // Working flags.
  bool mute = false, rff_absorb = false, skip = false, sd = false, fast_rip = false;
  // The picture being decoded before this header, and whether this header is its second field.
  VdcFrameBuffer* t = nullptr;
  bool second_field = false;
  // This picture's frame buffer, and whether a picture was handed on to be shown.
  VdcFrameBuffer* target = nullptr;
  bool reference_picture = false, shown = false;
  // Why the picture is skipped or ripped through, with its figure (none below 0).
  const char* why = nullptr;
  int why_arg = -1;
};

// 1., 2. The context's frame stores, the header and the working flags.
void read_header(PictureHeader& h) {
  VdcCntxt* c = h.c;
  h.physical = c->physical;
  VDCHKI_ProgCntxtReg(h.info, c);
  g_vdc.current[h.physical] = c;
  hki_printf(VDC_INFO_LEVEL, "VDC %d PicHdr: Struct %d, Type %d, TempRef %d\n", static_cast<int>(c->index),
             c->structure, c->coding_type, c->temporal_reference);
  if (c->coding_type == 4) c->coding_type = kTypeI;
  h.type = c->coding_type;
  h.sd = c->coded_width < 721;
  h.fast_rip = h.sd && c->play_type == VDC_PLAY_FAST && c->muted_p_countdown == 0;
  if (!c->coded_width || !c->coded_height) {
    c->fast_skip = 0;
    h.skip = true;
  }
}

// 3. The synchronisation gate.
void synchronisation_gate(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  if (c->end_flush) {
    c->stall_check = 0;
    uint32_t fullness = 0;
    CheckInputBufferFullness(info, c, &fullness, nullptr);
    if (fullness < 0x7000) {
      c->sync_start_countdown = 10;
      c->sync_active = 0;
    }
  } else {
    c->sync_active = c->sync_mode ? 1 : 0;
  }
}

// 5. Is this header the second field of the picture being decoded?
void second_field(PictureHeader& h) {
  const VdcCntxt* c = h.c;
  VdcFrameBuffer* t = c->decode_target;
  const bool field = c->structure == 1 || c->structure == 2;
  h.t = t;
  h.second_field = t && c->field_pair_state != 3 && c->temporal_reference == t->desc.temporal_reference && field &&
                   c->structure != c->field_pair_state;
  h.target = t;
}

// 6. A new picture and its frame buffer.
void new_picture(PictureHeader& h) {
  VdcCntxt* c = h.c;
  c->field_pair_state = 0;
  c->decoded_pictures = c->decoded_pictures == 0xFFFFFFFFu ? 1 : c->decoded_pictures + 1;
  c->drop_bits = 0;
  h.target = NextTarget(h.info, c);
  if (h.target) {
    h.target->desc.submitted = 0;
  } else {
    h.target = &c->scratch;
  }
}

// 7. The frame lock, and a repeated field that absorbs a late picture.
void frame_lock(PictureHeader& h) {
  VdcCntxt* c = h.c;
  const uint8_t type = h.type;
  VdcFrameBuffer* fourth = c->frame_buffers > 3 ? &c->buffers[3] : nullptr;
  if (c->reserve_fourth_buffer && (type == kTypeI || type == kTypeP) && c->lock_state == 3 &&
      c->forward_ref == fourth && fourth)
    c->lock_state = 0;
  if (c->lock_state == 0) c->locked = nullptr;
  hki_printf(VDC_INFO_LEVEL, "For %d, Bak %d, Locked %d, PicType %d\n", idx(c->forward_ref), idx(c->backward_ref),
             idx(c->locked), type);
  if (c->repeat_first_field && c->pending_sync_delay < 0) {
    c->pending_sync_delay = 0;
    h.rff_absorb = true;
  }
}

// 8. An I picture: the group's counts, what fast play keeps of the next
// group, and the play type, fast play and synchronisation.
void decide_i_picture(PictureHeader& h) {
  VdcCntxt* c = h.c;
  c->b_since_anchor = 0;
  if (valid(c->backward_ref)) c->closed_group = c->broken_link = 0;
  if (c->group_p == c->prev_group_p && c->group_b == c->prev_group_b) {
    c->group_repeats = 1;
  } else {
    c->prev_group_p = c->group_p;
    c->prev_group_b = c->group_b;
    c->group_repeats = 0;
  }
  c->group_p = c->group_b = 0;
  const int32_t prev_p = c->prev_group_p, prev_b = c->prev_group_b;
  const int32_t speed = c->speed_factor ? c->speed_factor : 1;
  int32_t drop = 0;
  if (c->play_type == VDC_PLAY_FAST && prev_p + prev_b < 60) {
    const int32_t g = prev_p + prev_b + 1;
    drop = g - (speed / 2 + g) / speed;
  }
  const int32_t keep_b = prev_b - drop > 0 ? prev_b - drop : 0;
  const int32_t keep_p = prev_p - (drop - (prev_b - keep_b));
  c->keep_b = static_cast<uint16_t>(keep_b);
  c->keep_p = static_cast<uint16_t>(keep_p > 0 ? keep_p : 0);
  if (c->frame_selection_mode == 4) {
    h.skip = true;
    h.why = "Skip I picture due to PlayType\n";
  } else if (h.fast_rip) {
    if (rip_through(c)) {
      h.mute = true;
      hki_printf(VDC_INFO_LEVEL, "Rip through I frame for fast play\n");
    }
  } else if (c->pending_sync_delay < 0) {
    if (h.sd) {
      c->pending_sync_delay = 0;
      h.mute = true;
      hki_printf(VDC_INFO_LEVEL, "VDC %d Rip through I frame to synchronize\n", static_cast<int>(c->index));
    } else if (c->prev_group_p + c->prev_group_b == 0) {
      h.skip = true;
      h.why = "VDC %d Skip I frame to synchronize\n";
      h.why_arg = c->index;
    }
  }
  if (h.skip) c->muted_p_countdown = c->p_mute_count;
}

// 8. A P picture: the play type, fast play and synchronisation.
void decide_p_picture(PictureHeader& h) {
  VdcCntxt* c = h.c;
  c->b_since_anchor = 0;
  c->closed_group = c->broken_link = 0;
  ++c->group_p;
  const uint32_t n = c->group_p;
  if (c->frame_selection_mode == 0 || c->frame_selection_mode > 2) {
    h.skip = true;
    h.why = "Skip P frame due to PlayType\n";
  } else if (h.fast_rip) {
    if (rip_through(c)) {
      h.mute = true;
      hki_printf(VDC_INFO_LEVEL, "Rip through P frame for fast play\n");
    }
  } else if (c->keep_p < c->prev_group_p) {
    if (!h.sd) {
      if (n > c->keep_p) {
        h.skip = true;
        h.why = "Skip P frame %d for fast play\n";
        h.why_arg = static_cast<int>(n);
      }
    } else if (c->keep_p < (n + c->keep_p * n) % (c->prev_group_p + 1u)) {
      h.mute = true;
      hki_printf(VDC_INFO_LEVEL, "Rip through P frame %d for fast play\n", static_cast<int>(n));
    }
  } else if (c->pending_sync_delay < 0) {
    if (h.sd) {
      c->pending_sync_delay = 0;
      h.mute = true;
      hki_printf(VDC_INFO_LEVEL, "VDC %d Rip through P frame to synchronize\n", static_cast<int>(c->index));
    } else if (c->group_repeats && c->prev_group_b == 0 && n == c->prev_group_p) {
      h.skip = true;
      h.why = "VDC %d Skip P frame to synchronize\n";
      h.why_arg = c->index;
    }
  }
}

// 8. A B picture: skipped unless its references, the play type, the
// buffers, the synchronisation, fast play and the frame lock allow it.
void decide_b_picture(PictureHeader& h) {
  VdcCntxt* c = h.c;
  ++c->b_since_anchor;
  if (c->four_buffer_mode && !c->dbs_working && c->b_since_anchor > 2 && h.t) h.t->desc.four_buffer_field = 0;
  if (c->decimated_stream) {
    c->closed_group = 0;
    invalidate(c->forward_ref);
    c->decimated_stream = 0;
  }
  ++c->group_b;
  if (c->prev_group_b == 0) c->group_repeats = 0;
  const uint32_t m = c->group_b;
  h.skip = true;
  if (!valid(c->backward_ref) || !(valid(c->forward_ref) || c->closed_group)) {
    h.why = "Skip B frame (ref frame missing)\n";
  } else if (c->frame_selection_mode != 2) {
    h.why = "Skip B frame due to PlayType\n";
  } else if (c->frame_buffers < 3) {
    h.why = "Skip B frame due to 2-buffer mode\n";
  } else if (c->muted_p_countdown) {
    h.why = "Skip B frame (ref frame missing)\n";
  } else if (c->pending_sync_delay < 0) {
    h.why = "VDC %d Skip B frame to synchronize\n";
    h.why_arg = c->index;
  } else if (h.fast_rip) {
    ++c->fast_skip;
    h.why = "Skip B frame for fast play\n";
  } else if (c->keep_b < c->prev_group_b &&
             (c->keep_b == 0 || c->keep_b < (m + c->keep_b * m) % (c->prev_group_b + 1u))) {
    h.why = "Skip B frame %d for fast play\n";
    h.why_arg = static_cast<int>(m);
  } else if (c->lock_state == 4) {
    h.why = "Skip B frame for 3 buffer capturing\n";
  } else {
    h.skip = false;
  }
}

// 8. The decision by coding type, and why.
void decide_by_type(PictureHeader& h) {
  h.reference_picture = h.type == kTypeI || h.type == kTypeP;
  if (!h.skip) {
    if (h.type == kTypeI) {
      decide_i_picture(h);
    } else if (h.type == kTypeP) {
      decide_p_picture(h);
    } else if (h.type == kTypeB) {
      decide_b_picture(h);
    } else {
      h.skip = true;
      h.why = "Illegal picture coding type %d\r\n";
      h.why_arg = h.type;
    }
  }
  if (h.why) {
    if (h.why_arg >= 0) {
      hki_printf(VDC_INFO_LEVEL, h.why, h.why_arg);
    } else {
      hki_printf(VDC_INFO_LEVEL, "%s", h.why);
    }
  }
}

// 9. A decoded picture needs a frame buffer of its own; a skipped one
// drops the references, a locked one takes the lock's buffer.
void own_frame_buffer(PictureHeader& h) {
  VdcCntxt* c = h.c;
  if (!h.skip && h.target == &c->scratch) {
    hki_printf(VDC_INFO_LEVEL, "No free buffers, skip frame\n");
    lld_print(3, "No free buffers, skip frame\n");
    h.skip = true;
  }
  if (h.skip) {
    c->pending_sync_delay = c->pending_sync_delay >= 0 || c->structure == 3 ? 0 : -1;
    c->drop_bits = kDropped;
    hki_printf(VDC_INFO_LEVEL, "VDC %d Skipping this picture\n", static_cast<int>(c->index));
    if (h.reference_picture) {
      invalidate(c->forward_ref);
      invalidate(c->backward_ref);
    }
    h.target = &c->scratch;
  } else if (c->lock_state == 1) {
    if (c->reserve_fourth_buffer && c->frame_buffers > 3) {
      h.target = &c->buffers[3];
    } else {
      c->locked = h.target;
    }
    c->lock_state = 2;
  }
}

// 10, 11. The descriptor of the picture.
void picture_descriptor(PictureHeader& h) {
  VdcCntxt* c = h.c;
  tag_PICT_DESC& d = h.target->desc;
  d.reference_valid = h.type != kTypeB && !h.skip ? 1 : 0;
  c->decode_target = h.target == &c->scratch ? nullptr : h.target;
  d.nTimesShown = 0;
  d.nFieldSequenceLength = 0;
  d.nFieldSequence = 0;
  d.muted = 0;
  d.progressive_frame = c->progressive_frame;
  d.four_buffer_field = c->four_buffer_mode && !c->progressive_frame ? 1 : 0;
  d.mpeg1 = c->mpeg1;
  d.temporal_reference = c->temporal_reference;
  if (!h.skip) {
    d.decode_errors[0] = d.decode_errors[1] = 0;
    d.decoded_picture_counter = c->decoded_pictures;
    std::memset(d.dc_readback, 0, sizeof d.dc_readback);
  }
  d.field_repeat = 1;
  d.field_picture = c->structure != 3 ? 1 : 0;
  d.pts_valid = 0;
}

// 12. The PTS of the picture: the one the scan held back, or the
// hardware's own; the first PTS seen again rebases the refresh cycles.
void picture_pts(PictureHeader& h) {
  tag_HKD_DEVICE_INFO* info = h.info;
  VdcCntxt* c = h.c;
  tag_PICT_DESC& d = h.target->desc;
  if (c->pes_parser_off) return;
  const uint32_t flags = vdc_rd(info, c, kRegPtsFlags);
  const uint32_t extra = vdc_rd(info, c, kRegPtsExtra);
  const uint32_t trick = (extra >> 5) & 7u;
  if ((flags & (1u << 10)) && (trick == 1 || trick == 4)) d.field_repeat = static_cast<uint8_t>(extra & 0x1Fu);
  if (c->scan_pts_pending) {
    d.pts = c->scan_pts;
    d.pts_bit0 = c->scan_pts_bit0;
    d.pts_valid = 1;
    c->scan_pts_pending = 0;
  }
  if ((flags & (1u << 7)) || (h.status & kIntPts)) {
    const uint32_t word = vdc_rd(info, c, kRegPts);
    const uint64_t hw = (static_cast<uint64_t>(word) << 1) | ((extra >> 29) & 1u);
    if (hw != c->last_hw_pts) {
      int32_t position = c->scan_position;
      if (position == 0 && d.pts_valid) position = -1;
      if (position == 1) {
        d.pts = word;
        d.pts_bit0 = static_cast<uint8_t>(hw & 1u);
        d.pts_valid = 1;
        c->last_hw_pts = hw;
      } else if (position == -1) {
        c->scan_pts = word;
        c->scan_pts_bit0 = static_cast<uint8_t>(hw & 1u);
        c->scan_pts_pending = 1;
      } else {
        c->last_hw_pts = hw;
      }
    }
  }
  if (d.pts_valid) {
    const uint64_t pts = (static_cast<uint64_t>(d.pts) << 1) | d.pts_bit0;
    if (!c->first_pts_seen) {
      c->first_pts = pts;
      c->first_pts_seen = 1;
    }
    if (pts == c->first_pts && c->refresh_cycle > 40) {
      const uint32_t old = c->refresh_cycle;
      auto rebase = [old](uint32_t v) { return v < old ? 1u : v - old + 2; };
      c->refresh_cycle = 2;
      c->active_cycle = rebase(c->active_cycle);
      c->next_active_cycle = rebase(c->next_active_cycle);
      if (c->postpone_mark) c->postpone_mark = rebase(c->postpone_mark);
    }
  }
}

// 13. The stream's description.
void stream_description(PictureHeader& h) {
  VdcCntxt* c = h.c;
  tag_PICT_DESC& d = h.target->desc;
  d.physical_decoder = c->physical;
  d.virtual_decoder = c->virtual_decoder;
  d.aspect_ratio = c->aspect_ratio;
  d.display_format = c->display_format;
  d.coded_width = c->coded_width;
  d.coded_height = c->coded_height;
  d.display_width = c->display_width;
  d.display_height = c->display_height;
  for (int k = 0; k < 3; ++k) {
    d.centre_h[k] = c->centre_h[k];
    d.centre_v[k] = c->centre_v[k];
  }
  d.reg98 = c->reg98;
  if (c->frame_selection_mode == 0) c->end_flush = 1;
}

// 14. Display order: an anchor shows the anchor before it.
void display_order(PictureHeader& h) {
  VdcCntxt* c = h.c;
  if (h.skip) return;
  VdcFrameBuffer* show = nullptr;
  if (h.reference_picture) {
    show = c->end_flush ? c->decode_target : c->backward_ref;
    c->forward_ref = c->backward_ref;
    c->backward_ref = c->decode_target;
    if (c->muted_p_countdown) {
      c->countdown_muted = 1;
      invalidate(show);
      h.mute = true;
      if (h.type == kTypeP) {
        --c->muted_p_countdown;
      } else if (c->decode_target) {
        c->muted_p_countdown = 0;
      }
    }
  } else {
    show = c->decode_target;
  }
  if (!show) return;
  show->desc.submitted = h.mute ? 1 : 0;
  if (h.mute) return;
  show->desc.fields_not_shown_before = c->fields_not_shown_total;
  show->desc.fields_not_shown_since = c->fields_not_shown_since;
  c->fields_not_shown_since = 0;
  if (c->end_flush) {
    c->saved = show;
  } else {
    c->waiting = show;
  }
  to_tail(c, show);
  c->unprepared = show;
  h.shown = true;
}

// 15. The field pair, user data, the field pattern and the throttle.
void field_pair_and_throttle(PictureHeader& h) {
  tag_HKD_DEVICE_INFO* info = h.info;
  VdcCntxt* c = h.c;
  c->field_pair_state = c->run_state != VDC_RUN_STOPPED ? (c->field_pair_state | c->structure) : 0;
  CollectUserData(info, h.physical);
  SetPictureInfo(info, c, &h.target->desc);
  if (!h.second_field && !h.shown) {
    c->fields_not_shown_total = static_cast<uint8_t>(c->fields_not_shown_total + h.target->desc.nFieldSequenceLength);
    c->fields_not_shown_since = static_cast<uint8_t>(c->fields_not_shown_since + h.target->desc.nFieldSequenceLength);
  }
  SetVdcThrottle(info, c);
  h.target->desc.frame_layout = c->layout_in_effect;
  if (h.mute) {
    c->waiting = nullptr;
    hki_printf(VDC_INFO_LEVEL, "Setting DisplayPictureInfo = NULL\n");
  }
}

// 16. A complete frame's time on screen: the repeats, the film cadence of
// 23.976 and 24 Hz with what it takes up of a synchronisation delay, and
// slow play.
void time_on_screen(const PictureHeader& h, tag_PICT_DESC& d) {
  VdcCntxt* c = h.c;
  if (d.nTimesShown == 3 && h.rff_absorb) d.nTimesShown = 1;
  if (d.field_repeat > 1) d.nTimesShown = static_cast<uint8_t>(d.nTimesShown * d.field_repeat);
  if ((c->frame_rate_code == 1 || c->frame_rate_code == 2) && c->play_type != VDC_PLAY_FAST && c->frame_period < 3004) {
    uint32_t n;
    if (c->film_cadence == 63) {
      d.nFieldSequence = 15;
      d.nTimesShown = d.nFieldSequenceLength = 2;
      n = 2;
    } else {
      d.nFieldSequence = 63;
      d.nTimesShown = d.nFieldSequenceLength = 3;
      if (d.pts_valid) d.pts -= 375;
      n = 3;
    }
    c->film_cadence = d.nFieldSequence;
    const int32_t ds = c->pending_sync_delay;
    if (ds < 0) {
      const int32_t sum = static_cast<int32_t>(n) + ds;
      if (h.sd && (sum == 0 || sum == 1)) {
        d.nFieldSequence = 3;
        d.nTimesShown = d.nFieldSequenceLength = 1;
        c->pending_sync_delay = ds + static_cast<int32_t>(n) - 1;
      } else if (n == 3) {
        d.nFieldSequence = 15;
        d.nTimesShown = d.nFieldSequenceLength = 2;
        c->pending_sync_delay = ds + 1;
      }
    }
    if (c->sync_mode == 0) d.pts_valid = 0;
  }
  if (c->play_type == VDC_PLAY_SLOW) {
    d.nTimesShown = static_cast<uint8_t>(d.nTimesShown * (c->speed_factor ? c->speed_factor : 1));
    if ((d.nTimesShown & 1u) == 0) {
      if (d.nFieldSequence == 25) ++d.nTimesShown;
      if (d.nFieldSequence == 38) --d.nTimesShown;
    }
  }
  if (d.nFieldSequence == 3 && (d.nTimesShown == 2 || d.nTimesShown == 3)) {
    d.nFieldSequence = d.nTimesShown == 2 ? 15 : 63;
    d.nFieldSequenceLength = d.nTimesShown;
  }
}

// 16. A complete frame: its time on screen, then its submission.
void complete_frame(PictureHeader& h) {
  VdcCntxt* c = h.c;
  if (c->field_pair_state != 3) return;
  VdcFrameBuffer* w = c->end_flush ? c->saved : c->waiting;
  if (w && w == c->unprepared) time_on_screen(h, w->desc);
  if (c->pending_sync_delay > 0) {
    c->next_active_cycle += static_cast<uint32_t>(c->pending_sync_delay);
    c->active_cycle += static_cast<uint32_t>(c->pending_sync_delay);
    hki_printf(VDC_INFO_LEVEL, "VDC %d Sync delay of %d refresh periods\n", static_cast<int>(c->index),
               static_cast<int>(c->pending_sync_delay));
    c->submission_postponed = 1;
    c->pending_sync_delay = 0;
  }
  if (w && w == c->unprepared) {
    c->refresh_total += w->desc.nTimesShown;
    if (c->countdown_muted) w->desc.muted = 1;
  }
  c->unprepared = nullptr;
  c->countdown_muted = 0;
  if (!c->end_flush) {
    if (c->refresh_cycle >= c->next_active_cycle) {
      SubmitPicture(h.info, c);
    } else {
      hki_printf(VDC_INFO_LEVEL, "VDC %d Postpone submission\n", static_cast<int>(c->index));
      c->active_cycle = c->next_active_cycle;
    }
  }
}

}  // namespace

VdcFrameBuffer* NextTarget(tag_HKD_DEVICE_INFO*, VdcCntxt* c) {
  const bool b_picture = c->coding_type == kTypeB;
  for (HKI_LIST_ELEMENT* e = c->free_buffers.head; e; e = e->next) {
    auto* b = reinterpret_cast<VdcFrameBuffer*>(e);
    if (b == c->locked || b == c->backward_ref || b == c->saved) continue;
    if (b_picture && b == c->forward_ref) continue;
    return b;
  }
  lld_print(3, "out of buffers, %d elements in list\n", static_cast<int>(list_length(c->free_buffers)));
  return nullptr;
}

void SetVdcThrottle(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  // 1. The picture in macroblocks.
  const uint32_t h = c->coded_height ? c->coded_height : 1088;
  const uint32_t pixels = static_cast<uint32_t>(c->coded_width) * h;
  uint32_t m = pixels < 30720 ? 120 : pixels / 256;
  // 2. The frame-store layout in effect and the config word.
  const bool main = c->max_frame_size < m;
  const uint32_t* layout = main ? c->layout_main : c->layout_alt;
  uint32_t shadow = c->config_shadow & ~0x7Fu & ~(0x1Fu << 8);
  shadow |= layout_field(layout, 12, 4, 0x7F) | layout_field(layout, 10, 6, 0x1F) << 8;
  if (main) shadow |= 1u << 15;
  c->config_shadow = shadow;
  c->layout_in_effect = layout;
  vdc_wr(info, c, kRegConfig, shadow);
  // 3. The decoder's speed limit from the display's time budget.
  int64_t g = 384;
  const uint32_t instance = c->virtual_decoder + VDC_VIRTUAL * c->physical;
  if (DLM_QueryOVL(info, DLM_SOURCE_VDC, instance) == 0) {
    int64_t budget = -1, load = 0;
    bool any = false;
    for (const tag_DLM_THROTTLE_ROW& row : g_hkd_dlm.throttle) {
      if (!row.valid) continue;
      if (!any) budget = 2ll * row.refresh_period_us;
      any = true;
      const int64_t v = static_cast<int64_t>(row.offset_scale) + row.offset_us + row.word1 + row.word2 * 16ll / h;
      int64_t w = v + row.refresh_period_us;
      if (c->frame_rate_code >= 1 && c->frame_rate_code <= 5) {
        if (c->field_pair_state == 3) {
          w = static_cast<int64_t>(row.offset_us) + row.word1 + (static_cast<int64_t>(h) - 16) * row.word2 / h +
              row.refresh_period_us - row.offset_scale;
        } else {
          m /= 2;
        }
      }
      if (w < budget) budget = w;
      if (v > load) load = v;
    }
    if (!any) {
      budget = 33332;
      load = 0;
    }
    const int64_t engine_mhz = lld_GetXClock(info) / 1000000;
    if (m == 0) m = 1;
    const int64_t computed = ((budget - load) * engine_mhz * 85 / 100 - 256) / m;
    g = computed > 384 ? computed : 384;
  }
  // 4. The limit.
  const uint32_t value = (g >= 8192 ? 0x1FFFu : static_cast<uint32_t>(g)) << 16 | 0x80000100u;
  vdc_wr(info, c, kRegThrottle, value);
  LogValue(c->reg_block + kRegThrottle, value);
}

void ProgramBufferCntrl(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  // 1. The display and the overlays that decode behind its scan.
  uint32_t overlays = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, c->index);
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (ovl_engine_state[o].delayed_picture) overlays &= ~(1u << o);
  }
  uint32_t display = 0;
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (overlays & (1u << o)) {
      display = ovl_overlay_display[o] < HKD_DISPLAYS ? ovl_overlay_display[o] : 0;
      overlays &= ~(1u << o);
      break;
    }
  }
  // 2. The word.
  if (c->dbs_working == 0 && c->picture_shown) c->dbs_working = c->decode_behind_scan;
  const bool dbs = c->dbs_working != 0;
  const VdcFrameBuffer* target = c->decode_target ? c->decode_target : &c->scratch;
  uint32_t w = vdc_rd(info, c, kRegBufferControl);
  w &= ~(2u | 8u | 0xFFF00u | 3u << 20 | 0xFu << 24 | 0xFu << 28);
  w |= kBufferDecode;
  w |= (target->desc.buffer_index & 0xFu) << 8;
  if (c->backward_ref) w |= (c->backward_ref->desc.buffer_index & 0xFu) << 12;
  if (c->forward_ref) w |= (c->forward_ref->desc.buffer_index & 0xFu) << 16;
  if (c->field_pair_state == 3 && c->structure != 3) w |= 2u;
  if (dbs) {
    w |= kControlEnable | (overlays & 7u) << 28;
  } else {
    w &= ~kControlEnable;
  }
  w |= c->drop_bits | 1u << 23 | display << 20;
  // 3. The buffer kinds: the last buffer of an odd number is a half one.
  auto kind = [&](const VdcFrameBuffer* b, uint32_t bits) {
    if (b && c->frame_buffers == (b->desc.buffer_index | 1u)) return 0u;
    return bits;
  };
  w |= kind(target, 3u << 24) | kind(c->backward_ref, 1u << 27) | kind(c->forward_ref, 1u << 26);
  if (c->decode_target) c->decode_target->desc.buffer_kind = kind(target, 1) ? 1 : 2;
  // 4. The control register, and what is decoded.
  if (vdc_rd(info, c, kRegControl) != c->control_shadow) vdc_wr(info, c, kRegControl, c->control_shadow);
  const uint32_t picture = vdc_rd(info, c, kRegPicture);
  const uint32_t t = (picture >> 2) & 3u;
  const char letter = t == 3 ? 'B' : t == 2 ? 'P' : 'I';
  const int reference = static_cast<int>((picture >> 16) & 0x3FFu);
  if (c->drop_bits) {
    hki_printf(VDC_INFO_LEVEL, "Discard picture %c[%d]\n", letter, reference);
  } else {
    hki_printf(VDC_INFO_LEVEL, "Decode picture %c[%d] into buffer %d\n", letter, reference,
               static_cast<int>(target->desc.buffer_index));
  }
  // 5. The engine goes on now, or waits for the display.
  c->picture_control_shadow = w;
  const uint32_t due = c->field_pair_state == 3 ? c->active_cycle : c->active_cycle - 1;
  if (!c->sync_delay_answer && c->refresh_cycle >= due && c->coded_width) {
    c->decode_cycle_state = VDC_CYCLE_RELEASED;
    if (c->field_pair_state == 3) c->active_cycle = c->next_active_cycle;
  }
  if (c->error_flags & kSevere) c->decode_cycle_state = VDC_CYCLE_DECODING;
  c->decoder_held = !(c->decode_cycle_state == VDC_CYCLE_RELEASED && c->coded_width);
  if (c->decoder_held) {
    HoldDecoder(info, c);
    c->decode_cycle_state = VDC_CYCLE_DECODING;
    hki_printf(VDC_INFO_LEVEL, "HoldDecoder\n");
  } else {
    ReleaseDecoder(info, c);
    c->decode_cycle_state = VDC_CYCLE_RELEASED;
  }
  // 6. Without decode-behind-scan the decode starts now.
  if (!(w & kControlEnable)) vdc_wr(info, c, kRegBufferControl, w);
}

void VDCHKI_BufMngr(tag_HKD_DEVICE_INFO* info, uint32_t status, VdcCntxt* c) {
  PictureHeader h{info, status, c};
  read_header(h);
  synchronisation_gate(info, c);
  // 4. Which picture the hardware PTS belongs to.
  ScanCompressedVideo(info, c);
  // 5. The second field of the picture being decoded keeps its decisions.
  second_field(h);
  if (!h.second_field) {
    new_picture(h);
    frame_lock(h);
    decide_by_type(h);
    own_frame_buffer(h);
    picture_descriptor(h);
    picture_pts(h);
    stream_description(h);
    display_order(h);
  }
  field_pair_and_throttle(h);
  complete_frame(h);
  // 17. The decode.
  const bool to_show = h.second_field ? c->drop_bits == 0 : h.shown;
  c->decode_cycle_state = to_show ? VDC_CYCLE_DECODING : VDC_CYCLE_RELEASED;
  if (!to_show) c->dbs_working = 0;
  ProgramBufferCntrl(info, c);
  c->sync_delay_answer = 0;
}

void VDCHKI_ProgCntxtReg(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  vdc_wr(info, c, kRegLumaBase, c->luma_base);
  vdc_wr(info, c, kRegChromaBase, c->chroma_base);
  vdc_wr(info, c, kRegErrorControl, c->decode_error_control);
}

void VDCHKI_BufMngrCntxt(tag_HKD_DEVICE_INFO* info, uint32_t physical) {
  VdcCntxt* c = g_vdc.current[physical & 1u];
  if (!c) return;
  VDCHKI_ProgCntxtReg(info, c);
  const uint32_t shift = (physical & 1u) ? 8 : 0;
  uint32_t route = lld_rd32(info->regbase, 0x3428);
  route = (route & ~(0x7Fu << shift)) | (c->si_connection & 0x7Fu) << shift;
  hkd_reg_write(info, 0x3428, route);
  const uint32_t reg = (physical & 1u) ? 0x2344 : 0x2144;
  hkd_reg_write(info, reg, lld_rd32(info->regbase, reg) & ~(1u << 8));
}

void DumpBufferList(tag_HKD_DEVICE_INFO*, VdcCntxt* c, const char* prefix) {
  hki_printf(VDC_INFO_LEVEL, "%s", prefix ? prefix : "");
  uint32_t n = 0;
  for (const HKI_LIST_ELEMENT* e = c->free_buffers.head; e && n <= VDC_FRAME_BUFFERS; e = e->next, ++n)
    hki_printf(VDC_INFO_LEVEL, " %d", reinterpret_cast<const VdcFrameBuffer*>(e)->desc.buffer_index);
  hki_printf(VDC_INFO_LEVEL, "  Total %d elements in list\n", static_cast<int>(n));
}
