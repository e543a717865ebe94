// Picture handling: the interrupt handler of both decoders, the readout of
// the stream headers, the field pattern and time on screen of a decoded
// picture, its submission to the display-list manager and the decoder's
// error recovery.
#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

using namespace vyrvdc;

namespace {

constexpr uint32_t kSevere = 0x38u | 0x00F00000u;  // error bits 3-5 and 20-23
constexpr uint32_t kIntClearStrobe = 16;
// The overlays' mute controls (bit 12: the overlay shows muted video).
constexpr uint32_t kOverlayMute[HKD_OVERLAYS] = {0x1220, 0x1A20, 0x1620};

// The field code of a picture by its key (see TableOfTruth).
constexpr uint32_t field_code(uint32_t key) {
  // The key holds ps in bit 5, structure in bits 2-3, tff in bit 1 and rff in bit 0. Bit 4 does
  // not affect the result, so keys that differ only there share a code. A code spends two bits on
  // a field, the first field in the highest pair: 1 is top, 2 bottom, 3 a whole frame.
  const uint32_t ps = (key >> 5) & 1u, structure = (key >> 2) & 3u, tff = (key >> 1) & 1u, rff = key & 1u;
  if (structure == 1) return 1;
  if (structure == 2) return 2;
  if (structure == 0) return 3;
  // Here a repeat shows the whole frame again: 15 is the frame twice (3, 3) and 63 three times (3,
  // 3, 3).
  if (ps) return rff == 0 ? 3 : tff ? 63 : 15;
  // Interlaced frames alternate the fields, and rff repeats the first one at the end: 9 is bottom,
  // top; 38 is bottom, top, bottom; 6 is top, bottom; 25 is top, bottom, top.
  if (!tff) return rff ? 38 : 9;
  return rff ? 25 : 6;
}

struct Table {
  uint32_t entry[64];
  constexpr Table() : entry() {
    for (uint32_t k = 0; k < 64; ++k) entry[k] = field_code(k);
  }
};
constexpr Table kTable;
static_assert(kTable.entry[0x2C] == 3 && kTable.entry[0x3D] == 15 && kTable.entry[0x3F] == 63 &&
              kTable.entry[0x0E] == 6);

// The fields of a pattern as letters, the first field first.
void pattern_text(uint8_t pattern, char (&out)[8]) {
  // Counts the two-bit pairs up to the highest set bit, then walks down from there. Pattern 6 (01
  // 10) has two pairs and becomes "TB", 38 (10 01 10) becomes "BTB", and pattern 0 gives an empty
  // string.
  int pairs = 0;
  for (uint32_t v = pattern; v; v >>= 2) ++pairs;
  int n = 0;
  for (int k = pairs - 1; k >= 0 && n < 7; --k) {
    const uint32_t f = (pattern >> (2 * k)) & 3u;
    out[n++] = f == 1 ? 'T' : f == 2 ? 'B' : f == 3 ? 'F' : '-';
  }
  out[n] = 0;
}

int32_t signed16(uint32_t v) { return static_cast<int16_t>(v & 0xFFFFu); }

// Sends a two-word message from the context's index. A non-zero slot addresses the requester
// waiting on it; slot 0 makes the message an unsolicited report.
void send(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t command, uint32_t slot, uint32_t a, uint32_t b) {
  uint32_t payload[2] = {a, b};
  HKI_SndMsg(info, vdc_message_word(c->index, command, 2, slot), payload);
}

// The picture is decoded: errors, reports, the end of a step, the lock.
void picture_decoded(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  // Cleared before the target is checked, so that a skipped picture, which has no target, is not
  // finished a second time by the next header. Pending steps and locks then wait for a picture
  // that has a target.
  c->decode_in_progress = 0;
  VdcFrameBuffer* t = c->decode_target;
  if (!t) return;
  const uint32_t p = c->physical;
  // a, b. The scan event and the dynamic-contrast readback.
  VDCHKI_ScanEvent(info, c, p, c->picture_control_shadow, 1);
  if (HKI_IsDcCapable(info, DLM_SOURCE_VDC, c->index)) {
    // The picture may have gone to the display lists before its decode ended. If its descriptor
    // has left the queue by then, the display side is notified with the picture's counter;
    // otherwise the statistics are read back into the descriptor.
    if (t == c->last_submitted && HKI_IsDlmPicDescEmpty(info, DLM_SOURCE_VDC, c->index)) {
      HkiDlm_DcNotifyPdReady(info, DLM_SOURCE_VDC, c->index, t->desc.decoded_picture_counter);
    } else {
      HkiDlm_DcReadback(info, DLM_SOURCE_VDC, c->index, t->desc.dc_readback);
    }
  }
  // c. The decode errors.
  const uint32_t errors = vdc_rd(info, c, kRegDecodeErrors);
  // Until the picture is submitted, its errors travel in the descriptor: a frame fills both
  // entries, a first field entry 0 and the field completing a pair entry 1. Once it is the last
  // one submitted, they go out as a report instead.
  if (t != c->last_submitted) {
    if (c->structure == 3) {
      t->desc.decode_errors[0] = t->desc.decode_errors[1] = errors;
    } else if (c->field_pair_state == 3) {
      t->desc.decode_errors[1] = errors;
    } else {
      t->desc.decode_errors[0] = errors;
    }
  } else if (errors) {
    // The last argument packs the buffer above the structure: a frame (3) in buffer 2 gives 0x203.
    ReportError(info, c->index, errors, static_cast<uint32_t>(t->desc.buffer_index) << 8 | c->structure);
  }
  // d. An I picture with broken data.
  if (c->coding_type == 1 && (errors & (1u << 1 | 1u << 2 | 1u << 12 | 1u << 14))) {
    c->closed_group = c->broken_link = 0;
    if (!c->forward_ref || !c->forward_ref->desc.reference_valid) {
      c->muted_p_countdown = 30;
      t->desc.muted = 1;
    }
    if (c->frame_selection_mode == 0) {
      // The old forward reference must move back before t replaces it; in the other order both
      // pointers would name the broken picture.
      c->backward_ref = c->forward_ref;
      c->forward_ref = t;
    }
  }
  // e. A complete frame: its CRC and reports.
  uint32_t crc = 0;
  const uint32_t word = static_cast<uint32_t>(c->coding_type & 3u) << 30 | 0x30000000u |
                        (static_cast<uint32_t>(c->coded_height) & 0xFFFu) << 16 |
                        (static_cast<uint32_t>(c->coded_width) & 0xFFFu) << 4 | (t->desc.buffer_index & 0xFu);
  if (c->field_pair_state == 3) {
    // The CRC is read before bit 4 of the flush control is pulsed. For a first field this block is
    // skipped, and crc stays 0 in whatever is sent below.
    crc = vdc_rd(info, c, kRegCrc);
    vdc_wr(info, c, kRegFlushControl, vdc_rd(info, c, kRegFlushControl) | 0x10u);
    vdc_wr(info, c, kRegFlushControl, vdc_rd(info, c, kRegFlushControl) & ~0x10u);
    if (c->crc_reports) send(info, c, VDC_PICTURE_CRC_REPORT, 0, crc, word);
    if (c->frame_reports) {
      uint32_t stc = 0;
      ReadSTC(info, c, &stc, nullptr);
      send(info, c, VDC_FRAME_REPORT, 0, stc, word);
    }
  }
  // f. A pause or a step ends with this picture.
  if (c->play_type == VDC_PLAY_PAUSED || c->play_type == VDC_PLAY_STEP) {
    // The enable bit is cleared in the shadow first and the shadow then written, so later writes
    // made from the shadow do not switch the decoder on again.
    c->control_shadow &= ~kControlEnable;
    vdc_wr(info, c, kRegControl, c->control_shadow);
    c->play_type = VDC_PLAY_PAUSED;
    c->decode_cycle_state = VDC_CYCLE_IDLE;
    if (c->step_pending) {
      // A step asked for with a reply slot is answered there with the CRC message; one without a
      // slot is announced as done. Clearing step_pending afterwards limits it to one answer.
      if (c->step_reply_slot) {
        send(info, c, VDC_PICTURE_CRC_REPORT, c->step_reply_slot, crc, word);
      } else {
        send(info, c, VDC_STEP_DONE_REPORT, 0, crc, word);
      }
      c->step_pending = 0;
    }
  }
  // g. A deferred frame lock is answered with the picture it locked.
  if (c->lock_state == 2) {
    // With a reserved fourth buffer the requester has had its reply already, so this one goes out
    // on slot 0. A B picture, which MPEG does not use as a reference, ends the lock at once (state
    // 0); other types go to state 3. Without the reserve the requester is answered on its own slot
    // and the state becomes 4.
    if (c->reserve_fourth_buffer) {
      send(info, c, VDC_LOCK_FRAME_REPLY, 0, crc, word);
      c->lock_state = c->coding_type == 3 ? 0 : 3;
    } else {
      send(info, c, VDC_LOCK_FRAME_REPLY, c->lock_reply_slot, crc, word);
      c->lock_state = 4;
    }
  }
  // h. The picture saved at the end of the stream.
  if (c->saved) {
    // The saved picture is moved rather than copied, so it is taken once. If it has been submitted
    // already it is dropped; if the display is still busy with earlier pictures it stays in
    // waiting.
    c->waiting = c->saved;
    c->saved = nullptr;
    if (c->waiting->desc.submitted) {
      c->waiting = nullptr;
    } else if (c->refresh_cycle >= c->next_active_cycle) {
      // Setting repeat keeps SubmitPicture from cutting the picture down to a single field.
      c->repeat = 1;
      SubmitPicture(info, c);
    }
  }
}

// A decoded picture's kind for the dynamic-contrast set-up: 1 for a single
// field, 2 for two fields, 3 for three, 0 for a frame.
uint32_t field_kind(uint32_t code) {
  // Repeated frames count their repetitions: 15 gives 2 and 63 gives 3, while a frame shown once
  // (3) gives 0. The result fits two bits, which SetPictureInfo relies on when it puts a flag in
  // bit 2 beside it.
  switch (code) {
    case 1:
    case 2: return 1;
    case 6:
    case 9:
    case 15: return 2;
    case 25:
    case 38:
    case 63: return 3;
    default: return 0;
  }
}

}  // namespace

// Indexed by the six-bit key that SetPictureInfo builds; the masks there keep the index below 64.
const uint32_t TableOfTruth[64] = {
    kTable.entry[0],  kTable.entry[1],  kTable.entry[2],  kTable.entry[3],  kTable.entry[4],  kTable.entry[5],
    kTable.entry[6],  kTable.entry[7],  kTable.entry[8],  kTable.entry[9],  kTable.entry[10], kTable.entry[11],
    kTable.entry[12], kTable.entry[13], kTable.entry[14], kTable.entry[15], kTable.entry[16], kTable.entry[17],
    kTable.entry[18], kTable.entry[19], kTable.entry[20], kTable.entry[21], kTable.entry[22], kTable.entry[23],
    kTable.entry[24], kTable.entry[25], kTable.entry[26], kTable.entry[27], kTable.entry[28], kTable.entry[29],
    kTable.entry[30], kTable.entry[31], kTable.entry[32], kTable.entry[33], kTable.entry[34], kTable.entry[35],
    kTable.entry[36], kTable.entry[37], kTable.entry[38], kTable.entry[39], kTable.entry[40], kTable.entry[41],
    kTable.entry[42], kTable.entry[43], kTable.entry[44], kTable.entry[45], kTable.entry[46], kTable.entry[47],
    kTable.entry[48], kTable.entry[49], kTable.entry[50], kTable.entry[51], kTable.entry[52], kTable.entry[53],
    kTable.entry[54], kTable.entry[55], kTable.entry[56], kTable.entry[57], kTable.entry[58], kTable.entry[59],
    kTable.entry[60], kTable.entry[61], kTable.entry[62], kTable.entry[63],
};

void VDCHKI_PictureHandler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status) {
  if (!info) return;
  if (status_register != MPEG_0_INTERRUPT_STATUS && status_register != MPEG_1_INTERRUPT_STATUS) {
    hki_printf(HKD_PRINT_ERROR, "Illegal value for StatusRegister\n");
    return;
  }
  const uint32_t p = status_register == MPEG_1_INTERRUPT_STATUS ? 1 : 0;
  const uint32_t blk = block(p);
  // 1. The decoder's interrupt clear, and the context it works for.
  hkd_reg_write(info, blk + kRegIntClear, kIntClearStrobe);
  // The strobe is raised and dropped before the context is looked up, so the interrupt is cleared
  // even when no context owns the decoder.
  hkd_reg_write(info, blk + kRegIntClear, 0);
  if (!info->dev_state) {
    hki_printf(HKD_PRINT_ERROR, "pdevice->context is NULL\n");
    return;
  }
  VdcCntxt* c = g_vdc.current[p];
  if (!c) {
    hki_printf(HKD_PRINT_ERROR, "Cntxt is NULL\n");
    // The status is written back here too. It goes through the block address because vdc_wr needs
    // a context.
    hkd_reg_write(info, blk + kRegIntStatus, status);
    return;
  }
  c->last_macroblocks = VDC_NO_MACROBLOCKS;
  // 2. A decoder that does not run keeps no user data.
  if (vdc_rd(info, c, kRegIntEnable) == 0) {
    DiscardUserData(info, p);
    vdc_wr(info, c, kRegIntStatus, status);
    return;
  }
  // 3, 4. The picture before is decoded.
  uint32_t events = status;
  // Without a picture header, the decoded bit is the one event acted on. The other bits are still
  // acknowledged, since the final write uses status and not events.
  if (!(events & kIntPictureHeader)) events &= kIntPictureDecoded;
  // A header that arrives while a decode is in progress implies that the previous picture is over.
  // That picture has to be finished first: picture_decoded reads the coding type, structure, coded
  // size and target, which the header step below replaces.
  if ((events & kIntPictureDecoded) || ((events & kIntPictureHeader) && c->decode_in_progress))
    picture_decoded(info, c);
  // 5. A new picture header.
  if (events & kIntPictureHeader) {
    vdc_wr(info, c, kRegMacroblocks, 0x80000000u);
    vdc_wr(info, c, kRegMacroblocks, 0);
    // The errors are saved before the register is zeroed. VdcGetRegs then edits the saved copy: a
    // refused sequence header sets bit 3, an accepted new one clears bits 4 and 5. For this reason
    // the severe-error test comes after that call.
    c->error_flags = vdc_rd(info, c, kRegDecodeErrors);
    vdc_wr(info, c, kRegDecodeErrors, 0);
    c->drop_bits = 0;
    VdcGetRegs(info, c, status);
    if ((c->error_flags & kSevere) && !c->ignore_errors) {
      hki_printf(VDC_INFO_LEVEL, "Severe error - skip all pictures\n");
      // With the size at 0, the next valid sequence header differs from the stored one and is
      // taken afresh, which restores the size.
      c->coded_width = c->coded_height = 0;
    }
    VDCHKI_BufMngr(info, status, c);
    // Set for skipped pictures as well; picture_decoded copes with them by returning on a null
    // target.
    c->decode_in_progress = 1;
  }
  // 6. Every status bit the handler was given is served.
  vdc_wr(info, c, kRegIntStatus, status);
}

void VdcGetRegs(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t status) {
  Log(0x2094);
  Log(0x209C);
  const uint32_t a = vdc_rd(info, c, kRegSequence);
  const uint32_t b = vdc_rd(info, c, kRegSequenceExt);
  const uint32_t pw = vdc_rd(info, c, kRegPicture);
  const uint32_t size = vdc_rd(info, c, kRegCodedSize);
  const uint32_t mpeg1 = vdc_rd(info, c, kRegStatus) & kStatusMpeg1 ? 1 : 0;
  // 1. The end of a sequence.
  if (status & kIntSequenceEnd) {
    hki_printf(VDC_INFO_LEVEL, "Sequence End Code\n");
    // Done before the sequence header is examined, so a header signalled in the same status counts
    // as a first one.
    c->first_seqhdr_pending = 1;
  }
  // 2. A sequence header, checked before anything takes it.
  if (status & kIntSequenceHeader) {
    c->closed_group = c->broken_link = 0;
    c->display_size_coded = 0;
    c->centre_count = 0;
    std::memset(c->centre_h, 0, sizeof c->centre_h);
    std::memset(c->centre_v, 0, sizeof c->centre_v);
    c->mpeg1_transition = 0;
    // Accepted sizes run from 64x64 to 1920x1088, with neither side more than four times the
    // other. 1080 lines are coded as 1088, a multiple of 16. 480x100 is refused because 480
    // exceeds 4 * 100.
    const uint32_t w = size & 0x3FFFu, h = (size >> 16) & 0x3FFFu;
    bool bad = false;
    if (w < 64 || w > 1920 || h < 64 || h > 1088 || w > 4 * h || h > 4 * w) {
      hki_printf(VDC_INFO_LEVEL, "Resolution out of range\n");
      bad = true;
    } else if ((a & 0x7F00u) || (((a >> 20) & 0x3Fu) != 20 && ((a >> 20) & 0x3Fu) != 21)) {
      // Bits 8-14 of the sequence word must be clear and bits 20-25 must hold 20 or 21. A word
      // with 0x48 in bits 16-23 and 1 in bits 24-25 gives 20 and passes.
      bad = true;
    }
    if (bad) {
      // Bit 3 belongs to kSevere, so the picture handler also sees the refused header as a severe
      // error unless errors are ignored.
      c->error_flags |= 8u;
      VDCHKI_Restart(info, c);
      c->first_seqhdr_pending = 1;
      c->coded_width = c->coded_height = 0;
    } else {
      // 3. A header that differs from the one taken is taken afresh.
      const uint8_t rate = static_cast<uint8_t>((a >> 4) & 0xFu);
      const uint8_t aspect = static_cast<uint8_t>(a & 0xFu);
      const uint8_t progressive = static_cast<uint8_t>((a >> 26) & 1u);
      if (!c->first_seqhdr_pending &&
          (w != c->coded_width || h != c->coded_height || rate != c->frame_rate_code || aspect != c->aspect_ratio ||
           progressive != c->progressive_sequence || mpeg1 != c->mpeg1)) {
        c->first_seqhdr_pending = 1;
        // Reached for a change in mid-stream, not for a header already awaited as the first one.
        if (w <= 768 && h <= 576 && rate < 6 && vdc_rd(info, c, kRegSequenceA8) < 21) {
          hki_printf(VDC_INFO_LEVEL, "There may be a transition to MPEG-1\n");
          c->mpeg1_transition = 1;
        }
      }
      // 4. The report of the header.
      if (c->seqhdr_report_mode == 2 || (c->seqhdr_report_mode == 1 && c->first_seqhdr_pending)) {
        // Mode 2 reports each accepted header, mode 1 just those about to be taken, so this must
        // run before first_seqhdr_pending is cleared. The third word carries bit 1 of the picture
        // word in bit 4, bits 24-26 of the extension word in bits 0-2, and bit 8 for a stream that
        // is not MPEG-1.
        uint32_t payload[5] = {size, vdc_rd(info, c, kRegSequenceA4),
                               (((pw >> 1) << 4) & 0x10u) | ((b >> 24) & 7u) | (mpeg1 ? 0u : 0x100u), a, b};
        HKI_SndMsg(info, vdc_message_word(c->index, VDC_SEQHDR_REPORT, 5, 0), payload);
      }
      // 5. The header taken.
      if (c->first_seqhdr_pending) {
        // The overlay side gets both the old and the new rate code, so the call precedes the
        // assignment to frame_rate_code. A failure is logged and the header is taken all the same.
        if (ovl_onfrc_event(info, c->frame_rate_code, rate) != 0)
          hki_printf(HKD_PRINT_ERROR, "VdcGetRegs: ovl_onfrc_event failed\n");
        c->aspect_ratio = aspect;
        c->frame_rate_code = rate;
        c->coded_width = static_cast<uint16_t>(w);
        c->coded_height = static_cast<uint16_t>(h);
        c->sequence_byte = static_cast<uint8_t>(a >> 16);
        c->progressive_sequence = progressive;
        // Pictures of the old sequence can no longer serve for prediction. The pointers stay; just
        // their validity is withdrawn.
        if (c->forward_ref) c->forward_ref->desc.reference_valid = 0;
        if (c->backward_ref) c->backward_ref->desc.reference_valid = 0;
        c->error_flags &= ~0x30u;
        hkd_log_SwEvent(info, 0x3D02, size);
        hkd_log_SwEvent(info, 0x3D06, a);
        hkd_log_SwEvent(info, 0x3D07, b);
        hki_printf(VDC_INFO_LEVEL, "VDC %d First Sequence Header detected %d x %d\n", static_cast<int>(c->index),
                   static_cast<int>(w), static_cast<int>(h));
        const uint8_t sd_format = rate == 3 ? 5 : 6;
        // A default by size, for streams that do not code a format of their own: 720x576 at rate
        // code 3 gets 5, 720x480 at code 4 gets 6, and 1280x720 gets 1. The display extension may
        // replace it below.
        c->display_format = w <= 720 || h == 480 ? sd_format : 1;
        c->display_width = c->coded_width;
        c->display_height = c->coded_height;
        c->mpeg1 = mpeg1;
        if (status & kIntSequenceDisplayExt) {
          if (b & 0x80000000u) c->display_format = static_cast<uint8_t>(b >> 16);
          const uint32_t display = vdc_rd(info, c, kRegDisplaySize);
          // Both dimensions must be non-zero; otherwise the coded size set above remains the
          // display size. display_size_coded also decides whether frame-centre offsets are read in
          // step 6's picture header part.
          if ((display & 0x3FFFu) && ((display >> 16) & 0x3FFFu)) {
            c->display_width = static_cast<uint16_t>(display & 0x3FFFu);
            c->display_height = static_cast<uint16_t>((display >> 16) & 0x3FFFu);
            c->display_size_coded = 1;
          } else {
            hki_printf(VDC_INFO_LEVEL, "Display picture size was coded as 0\n");
            c->error_flags &= ~0x20u;
          }
          c->end_flush = (pw >> 1) & 1u;
        }
        c->first_seqhdr_pending = 0;
      }
    }
  }
  // 6. A group of pictures.
  if (status & kIntGop) {
    const uint32_t gop = vdc_rd(info, c, kRegGop);
    c->gop_time_code = gop >> 7;
    c->closed_group = gop & 1u;
    c->broken_link = (gop >> 1) & 1u;
    // Neither a closed group nor one with a broken link may predict from pictures before it, so
    // both references lose their validity.
    if (c->closed_group || c->broken_link) {
      if (c->forward_ref) c->forward_ref->desc.reference_valid = 0;
      if (c->backward_ref) c->backward_ref->desc.reference_valid = 0;
    }
  }
  // 7. The picture header.
  c->coding_type = static_cast<uint8_t>((pw >> 2) & 7u);
  c->structure = static_cast<uint8_t>((pw >> 7) & 3u);
  c->top_field_first = (pw >> 9) & 1u;
  c->extension_bit11 = (pw >> 11) & 1u;
  c->repeat_first_field = (pw >> 12) & 1u;
  c->progressive_frame = (pw >> 13) & 1u;
  c->temporal_reference = static_cast<uint16_t>((pw >> 16) & 0x3FFu);
  if (c->display_size_coded && (status & kIntPictureDisplayExt)) {
    // Up to three offsets follow. Error bit 8 discards the count, and with it the offsets.
    uint32_t n = c->error_flags & (1u << 8) ? 0 : (pw >> 26) & 3u;
    int32_t h[3] = {}, v[3] = {};
    // The offsets are in sixteenths of a sample, so eight times the size is half the picture: 5760
    // for a width of 720.
    const int32_t wl = 8 * c->coded_width, hl = 8 * c->coded_height;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t pair = vdc_rd(info, c, kRegCentre + 4 * k);
      h[k] = signed16(pair);
      v[k] = signed16(pair >> 16);
      // One offset out of range drops them all: n = 0 ends the loop and selects zeros below.
      if (h[k] > wl || h[k] < -wl || v[k] > hl || v[k] < -hl) n = 0;
    }
    c->centre_count = static_cast<uint8_t>(n);
    // Spreads n offsets over three entries by repeating the last one: one offset fills all three,
    // and two offsets A and B become A, B, B. A picture without the extension keeps the offsets
    // stored before.
    static constexpr uint8_t kFrom[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0, 1, 2}};
    for (int k = 0; k < 3; ++k) {
      c->centre_h[k] = static_cast<int16_t>(n ? h[kFrom[n][k]] : 0);
      c->centre_v[k] = static_cast<int16_t>(n ? v[kFrom[n][k]] : 0);
    }
  }
  c->reg98 = vdc_rd(info, c, kRegPicture98);
  if (c->mpeg1) {
    // MPEG-1 has no picture coding extension, so the bits read above are replaced by those of a
    // plain progressive frame. SetPictureInfo then builds key 0x3C, which gives code 3.
    c->structure = 3;
    c->progressive_sequence = 1;
    c->display_size_coded = 0;
    c->progressive_frame = 1;
    c->top_field_first = 0;
    c->repeat_first_field = 0;
  }
}

void SetPictureInfo(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, tag_PICT_DESC* d) {
  // 1, 2. The field code of the picture.
  if (c->frame_rate_code == 0 && !(c->progressive_frame && (!c->top_field_first || c->repeat_first_field)))
    c->progressive_sequence = 0;
  // The layout must match the one field_code takes apart. A progressive frame with tff 0 and rff 1
  // in a progressive sequence gives 0x3D and code 15.
  const uint32_t key = (c->progressive_sequence & 1u) << 5 | (c->progressive_frame & 1u) << 4 |
                       (c->structure & 3u) << 2 | (c->top_field_first & 1u) << 1 | (c->repeat_first_field & 1u);
  const uint32_t code = TableOfTruth[key] & 0xFFu;
  // 3. The dynamic-contrast set-up: display size, field kind, whole frame.
  const uint32_t kind = field_kind(code);
  const HkiIcSourceWindow window = {0, 0, static_cast<uint16_t>(c->display_width),
                                    static_cast<uint16_t>(c->display_height)};
  uint32_t dc_setup = 0;
  HkiDlm_DcSetup(info, DLM_SOURCE_VDC, c->index, &window, kind, &dc_setup, 1, c->structure == 3 ? 1u : 0u);
  // Bits 0-1 take the kind and bit 2 is set when the set-up answered 1; the rest of the register
  // is kept. Kind 2 with that answer writes 6 into the low three bits.
  vdc_wr(info, c, kRegDcKind, (vdc_rd(info, c, kRegDcKind) & ~7u) | kind | (dc_setup == 1 ? 4u : 0u));
  // 4. The pattern and the counts.
  const bool rate_1_5 = c->frame_rate_code >= 1 && c->frame_rate_code <= 5;
  // Appends the code to what the descriptor already holds. A top field leaves 1, and the bottom
  // field after it gives 1 << 2 | 2 = 6, the complete pair. The descriptor must therefore start at
  // 0 for a new picture.
  uint32_t pattern = (static_cast<uint32_t>(d->nFieldSequence) << 2 | code) & 0xFFu;
  if (pattern == 64) {
    hki_printf(HKD_PRINT_ERROR, "Error illegal nFieldSequence\n");
    pattern = 3;
  }
  d->nFieldSequence = static_cast<uint8_t>(pattern);
  switch (pattern) {
    case 1:
    case 2:
      // A lone field adds to counts that must start at 0. When its partner arrives, the pattern is
      // 6 or 9 and the counts are set to 2 outright.
      ++d->nTimesShown;
      ++d->nFieldSequenceLength;
      break;
    case 6:
    case 9: d->nTimesShown = d->nFieldSequenceLength = 2; break;
    case 15:
      d->nTimesShown = rate_1_5 ? 4 : 2;
      d->nFieldSequenceLength = 2;
      break;
    case 25:
    case 38: d->nTimesShown = d->nFieldSequenceLength = 3; break;
    case 63:
      d->nTimesShown = rate_1_5 ? 6 : 3;
      d->nFieldSequenceLength = 3;
      break;
    case 3:
      d->nTimesShown = rate_1_5 ? 2 : 1;
      d->nFieldSequenceLength = 1;
      break;
    default:
      // Two fields of the same parity end here, for example 1 << 2 | 1 = 5, and get no time on
      // screen.
      hki_printf(HKD_PRINT_ERROR, "BMAN>>???? %x %d\n", pattern, static_cast<int>(key));
      d->nTimesShown = d->nFieldSequenceLength = 0;
      break;
  }
  // 5. The frame-centre offsets.
  if (c->structure == 1 || c->structure == 2) {
    // A field picture brings one offset. The first field has nTimesShown 1 and uses entry 0; the
    // field completing the pair has 2 and uses entry 1.
    const uint32_t at = d->nTimesShown ? d->nTimesShown - 1u : 0u;
    if (at < 3) {
      d->centre_h[at] = c->centre_h[0];
      d->centre_v[at] = c->centre_v[0];
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      d->centre_h[k] = c->centre_h[k];
      d->centre_v[k] = c->centre_v[k];
    }
  }
}

namespace {

// The overlays read a submitted picture from the tiled frame store itself:
// format 13, the buffers' luma lines one after the other from the luma base
// (the config word's lines a buffer), their Cr Cb lines from the chroma base.
void describe_store(VdcCntxt* c, tag_PICT_DESC* d) {
  // The record lives in the context and is rewritten at each submission; the descriptor just
  // points to it, so the context has to outlive the descriptor's use.
  VideoSurface& s = c->store_surface;
  s = {};
  const uint32_t pitch = vyrvdc::config_pitch(c->config_shadow);
  const uint32_t lines = (c->config_shadow & 0x7Fu) * 16u;
  s.Width = d->coded_width;
  s.Height = d->coded_height;
  s.AllocatedHeight = lines;
  s.Format = 13;
  s.Tiled = 1;
  s.LumaBase = c->luma_base;
  s.ChromaBase = c->chroma_base;
  s.LumaPitch = s.ChromaPitch = pitch;
  // Chroma has half the lines of luma at the same pitch. With a pitch of 1920 and 1088 lines, luma
  // takes 2088960 bytes, chroma 1044480, and together they make 3133440.
  s.LumaHeight = lines;
  s.ChromaHeight = lines / 2;
  s.LumaSize = pitch * lines;
  s.ChromaSize = pitch * lines / 2;
  s.TotalSize = s.LumaSize + s.ChromaSize;
  s.BufferCount = c->frame_buffers;
  d->surface = &s;
}

}  // namespace

void SubmitPicture(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  VdcFrameBuffer* w = c->waiting;
  // 1. Nothing to show, or only one field of it yet.
  if (!w || pict_single_field(&w->desc)) return;
  tag_PICT_DESC& d = w->desc;
  // 2. A picture whose PTS has not come due waits.
  c->sync_delay_answer = SyncDelay(info, c);
  if (c->sync_delay_answer) {
    // The picture stays in waiting and can be offered again. Both cycle counters move by one, so
    // their distance is unchanged.
    c->submission_postponed = 1;
    ++c->next_active_cycle;
    ++c->active_cycle;
    return;
  }
  // 3. When it starts.
  d.back_door_request = 2;
  // Request 2 means the picture starts at once, 1 that it follows pictures still on screen. At
  // refresh 100 with next_active_cycle 103, it starts at 103 with request 1, and two refreshes on
  // screen move next_active_cycle to 105.
  uint32_t start = c->refresh_cycle;
  if (c->refresh_cycle < c->next_active_cycle) {
    start = c->next_active_cycle;
    d.back_door_request = 1;
  }
  c->postpone_mark = start;
  c->next_active_cycle = start + d.nTimesShown;
  // 4. A picture without size shows as muted video.
  if (!d.coded_width || !d.coded_height || !d.display_width || !d.display_height) d.muted = 1;
  bool queue = true;
  if (d.muted) {
    // The lowest overlay showing this source decides, as the loop stops at the first match. If it
    // already shows muted video, nothing is queued, yet the picture still counts as submitted and
    // keeps its time slot.
    const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, c->index);
    for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
      if (!(mask & (1u << o))) continue;
      if (lld_rd32(info->regbase, kOverlayMute[o]) & (1u << 12)) queue = false;
      break;
    }
    if (!queue) {
      // A zero mark also disables the polarity step further down.
      c->postpone_mark = 0;
    } else {
      // A placeholder size, so that the queued descriptor has no zero dimension.
      d.coded_width = d.coded_height = d.display_width = d.display_height = 100;
      std::memset(d.centre_h, 0, sizeof d.centre_h);
      std::memset(d.centre_v, 0, sizeof d.centre_v);
    }
  }
  if (queue) {
    // 5. Outside normal play of all frames a picture shows one field.
    if (!(c->play_type == VDC_PLAY_NORMAL && c->frame_selection_mode == 2) && !c->repeat) {
      d.four_buffer_field = 0;
      // An odd sum of toggle and refresh count picks the bottom field, an even one the top. At
      // refresh 101 a toggle of 0 gives 2, a toggle of 1 gives 1.
      const uint8_t one_field = ((c->parity_toggle + c->refresh_cycle) & 1u) ? 2 : 1;
      if (d.nFieldSequence == 6 || d.nFieldSequence == 9) {
        d.nFieldSequence = one_field;
        d.nFieldSequenceLength = 1;
      } else if (d.nFieldSequence == 25 || d.nFieldSequence == 38) {
        // In a progressive frame both fields show the same instant, so the whole frame can stand
        // in place of the three fields. nTimesShown is left alone, and the picture keeps its time
        // on screen.
        d.nFieldSequence = d.progressive_frame ? 3 : one_field;
        d.nFieldSequenceLength = 1;
      }
    }
    // 6. To the display lists, with the frame store's surface record.
    d.four_buffer_mode = c->four_buffer_mode;
    // The surface must be filled in and attached before the descriptor is handed to the
    // display-list manager on the next line.
    describe_store(c, &d);
    HKI_AddToDispList(info, DLM_SOURCE_VDC, c->index, &d);
    if (ovlhki_get_wfrc_mode(info) == 1) ComparePtsToStc(info, &d, nullptr, 0, c->index, 2);
    if (!d.muted) {
      // A muted picture does not become last_submitted, so picture_decoded goes on storing its
      // errors in the descriptor.
      c->last_submitted = w;
      c->picture_shown = 1;
    }
  }
  // 7. Submitted; a picture that started at once on the wrong field waits
  // one refresh.
  d.submitted = 1;
  c->submission_postponed_prev = c->submission_postponed;
  c->submission_postponed = 0;
  if (c->postpone_mark && d.back_door_request == 2) {
    // Patterns ending in 3 (3, 15, 63) are whole frames and have no field parity to correct.
    if ((d.nFieldSequence & 3u) == 3) {
      c->postpone_mark = 0;
    } else {
      // Compared before the increment: if the two counters were equal they must stay equal. The
      // toggle flips as well, so that later single-field choices follow the shifted refresh.
      const bool level = c->active_cycle == c->next_active_cycle;
      ++c->next_active_cycle;
      if (level) c->active_cycle = c->next_active_cycle;
      c->postpone_mark = 0;
      hki_printf(VDC_INFO_LEVEL, "Polarity delay\n");
      c->parity_toggle ^= 1u;
    }
  }
  // 8. The record of it.
  const uint32_t event = (c->index & 7u) | (d.muted ? 8u : 0u) | (d.nTimesShown & 0xFu) << 4 |
                         (d.nFieldSequenceLength & 3u) << 8 | (d.nFieldSequence & 0x3Fu) << 10 |
                         (d.buffer_index & 0xFu) << 16 | (d.temporal_reference & 0x3FFu) << 20;
  // Decoder 1 logs under 0x7D11, decoder 0 under 0x3D11. Context 1, unmuted, two refreshes, two
  // fields, pattern 6, buffer 0 and temporal reference 7 give the event word 0x701A21.
  hkd_log_SwEvent(info, 0x3D11 + (static_cast<uint32_t>(c->physical) << 14), event);
  char fields[8];
  pattern_text(d.nFieldSequence, fields);
  if (d.muted) {
    hki_printf(VDC_INFO_LEVEL,
               "VDC %d Muted nTimesShown %d, nFieldSequenceLength %d, nFieldSequence %s, Buf %d Ref %d\n",
               static_cast<int>(c->index), d.nTimesShown, d.nFieldSequenceLength, fields, d.buffer_index,
               d.temporal_reference);
  } else {
    hki_printf(VDC_INFO_LEVEL,
               "VDC %d Submitted nTimesShown %d, nFieldSequenceLength %d, nFieldSequence %s, Buf %d Ref %d "
               "FourBufferMode %d\n",
               static_cast<int>(c->index), d.nTimesShown, d.nFieldSequenceLength, fields, d.buffer_index,
               d.temporal_reference, static_cast<int>(d.four_buffer_mode));
  }
  hki_printf(VDC_INFO_LEVEL, "Set NextActiveCycle = %d\n", static_cast<int>(c->next_active_cycle));
  c->waiting = nullptr;
}

uint32_t VdcErrorHandler(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t picture_status, uint32_t) {
  uint32_t errors = vdc_rd(info, c, kRegDecodeErrors);
  if (errors) {
    hki_printf(VDC_INFO_LEVEL, "*** VDC Error = %lx ***\n", static_cast<unsigned long>(errors));
    vdc_wr(info, c, kRegDecodeErrors, ~errors);
  }
  if (c->error_options & (1u << 6)) {
    // The extra bits are added after the acknowledgement, so the register gets the complement of
    // what was read from it. Bit 15 then acts as bit 3 and leads to state 3.
    if (errors & (1u << 15)) errors |= 1u << 3;
    if (errors & (1u << 16)) errors |= 1u << 4;
    if (errors & (1u << 17)) errors |= 1u << 5;
    if (errors & (1u << 18)) errors |= 1u << 0;
  }
  // State 1 is final for this function; it ends when recovery_state is changed elsewhere, as
  // ResetVideoDecoder does. This also keeps the fatal report from being sent twice.
  if (c->recovery_state == 1) return 0;
  if (errors & 0x00F00000u) {
    c->recovery_state = 1;
    HKI_SndMsg(info, vdc_message_word(c->index, VDC_FATAL_ERROR_REPORT, 0, 0), nullptr);
    return 0x10;
  }
  if (errors & (3u << 24)) c->recovery_state = 2;
  // Tested second, so state 3 wins when both groups of bits are set. The switch runs in the same
  // call, so a mark already present in picture_status resumes decoding at once.
  if (errors & (3u << 3)) c->recovery_state = 3;
  switch (c->recovery_state) {
    case 2:
      // Waits for a restart mark.
      if (!(picture_status & (1u << 26))) return 0x10;
      c->recovery_state = 4;
      c->retry_count = 0;
      return 1;
    case 3:
      // Waits for a picture start.
      if (!(picture_status & (1u << 6))) return 2;
      c->recovery_state = 4;
      c->retry_count = 0;
      return 1;
    case 4:
    case 5:
    case 6: {
      // Decoding: concealed errors count against the retry limit; past it
      // the decoder skips to the next I picture, and a sequence end
      // restarts it.
      constexpr uint32_t kConcealable = 1u << 1 | 1u << 2 | 1u << 5 | 1u << 6 | 1u << 8 | 1u << 13 | 1u << 14;
      c->error_picture_type = (picture_status >> 1) & 0x1Fu;
      // The sequence end is tested before the errors, so it leaves the skipping state 6 even for a
      // damaged picture.
      if (picture_status & (1u << 3)) {
        c->recovery_state = 4;
        return 10;
      }
      // Errors outside the mask, such as bit 0 alone, count as a good picture and clear the retry
      // count.
      if (!(errors & kConcealable)) {
        c->recovery_state = 4;
        c->retry_count = 0;
        return 1;
      }
      // With a limit of 2, the first and second damaged pictures in a row return 5 and the third
      // returns 2 with state 6. With a limit of 0 the first one already skips.
      if (++c->retry_count <= c->retry_limit) {
        c->recovery_state = 5;
        return 1 | 4;
      }
      c->recovery_state = 6;
      return 2;
    }
    default: return 1;
  }
}

// Takes effect at the next VdcErrorHandler call, which holds decoding back until a restart mark
// and then clears the retry count.
void ResetVideoDecoder(tag_HKD_DEVICE_INFO*, VdcCntxt* c) { c->recovery_state = 2; }
