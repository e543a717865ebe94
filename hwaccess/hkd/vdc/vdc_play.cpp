// Virtual decoders and play control: the decoder contexts, the start of all
// decoders, the hardware reset of a physical decoder, the per-stream
// restart, the hold and release of the engine and the play-control step of
// every display refresh.
#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "hwaccess/uapi/vyr_print_args.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "hwaccess/hkd/disp/disp.h"

// One block of state serves every decoder: the contexts of all virtual decoders, and for each
// physical decoder its active list, the context now running it (current) and whether its engine
// was started. The bitrate total and window start have no decoder index, so all decoders share one
// pair.
VdcDeviceState g_vdc;

uint32_t vdc_physical_count() { return g_vdc.physical_count; }

namespace {

using namespace vyrvdc;

constexpr uint32_t kMemConfig = 0x848;
constexpr uint32_t kSiRoute = 0x3428;
constexpr uint32_t kRefreshMark = 0x12FC;
constexpr uint32_t kSeverePictureErrors = 0x38u | 0x00F00000u;  // bits 3-5 and 20-23
// Compared with >=, so the 91st error since the count was last cleared already forces a restart.
constexpr uint32_t kMaxAccumulatedErrors = 91;
// The single-decoder chip models (by device id).
constexpr uint16_t kSingleDecoderDevices[] = {vyr::kDeviceM423};

using vyr::L;

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
// The log gets the value read back, which can differ from the one written. Each write through here
// therefore also costs a read of the same register.
void wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, lld_rd32(info->regbase, offset));
}

uint32_t physical_count(tag_HKD_DEVICE_INFO* info) {
  for (uint16_t id : kSingleDecoderDevices) {
    if (vyr::DeviceIdOf(info->chip_id) == id) return 1;
  }
  return VDC_PHYSICAL;
}

uint32_t error_report_word(const VdcCntxt* c) { return vdc_message_word(c->index, VDC_DECODE_ERROR_REPORT, 1, 0); }

void send_error_report(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t code) {
  HKI_SndMsg(info, error_report_word(c), &code);
}

// The stream controller's route of connections to the decoders: a 7-bit
// field per decoder.
void route_connection(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t connection) {
  // Decoder 0 has bits 0-6 and decoder 1 bits 8-14. Connection 5 for decoder 1 puts 0x05 in the
  // second byte and leaves the field of decoder 0 as it was.
  const uint32_t shift = physical ? 8 : 0;
  uint32_t v = rd(info, kSiRoute);
  v = (v & ~(0x7Fu << shift)) | (connection & 0x7Fu) << shift;
  wr(info, kSiRoute, v);
}

// Waits for `done` within `reads` reads of a register; false at the end.
template <class F>
bool poll(uint32_t reads, F done) {
  // The bound is a number of reads, not a time. The condition is tested before the count runs on,
  // so a bit that is already set costs a single call.
  for (uint32_t i = 0; i < reads; ++i) {
    if (done()) return true;
  }
  return false;
}

// The engine settles: +0x140 keeps one value and the busy bits of +0x44
// stay clear for a run of steady reads, within a bounded number of reads.
bool settle(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c) {
  uint32_t steady = 0;
  uint32_t last = vdc_rd(info, c, kRegEngineState);
  for (uint32_t i = 0; i < VDC_SETTLE_MAX_READS; ++i) {
    const uint32_t v = vdc_rd(info, c, kRegEngineState);
    const bool idle = (vdc_rd(info, c, kRegStatus) & kStatusBusy) == 0;
    // A changed value or a busy read starts the run again from zero. The new value becomes the
    // reference, so the next equal read counts as the first steady one.
    steady = (v == last && idle) ? steady + 1 : 0;
    last = v;
    if (steady >= VDC_SETTLE_STEADY_READS) return true;
  }
  return false;
}

// A word of video memory, or 0 outside it.
uint32_t video_word(tag_HKD_DEVICE_INFO* info, uint32_t address) {
  if (!hkd_fb_range_ok(info, address, 4)) return 0;
  uint32_t w;
  std::memcpy(&w, const_cast<const uint8_t*>(info->fb_base) + address, 4);
  return w;
}

// One reset attempt after the engine left reset: the emergency stream is
// decoded into a frame store and the test picture must read back.
bool test_decode(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  // These registers are loaded again from the context on each attempt, because every attempt
  // follows a new reset pulse.
  if (c->frame_store_set) {
    vdc_wr(info, c, kRegLumaBase, c->luma_base);
    vdc_wr(info, c, kRegChromaBase, c->chroma_base);
    vdc_wr(info, c, kRegConfig, c->config_shadow);
  }
  // Bit 1 is clear while MakeSIBuffer prepares the emergency stream and set again afterwards.
  // ResetDecoder has routed connection 1 to this decoder and clears the bit once its attempts are
  // over.
  wr(info, VYR_SI_ENABLE0, rd(info, VYR_SI_ENABLE0) & ~2u);
  MakeSIBuffer(info);
  wr(info, VYR_SI_ENABLE0, rd(info, VYR_SI_ENABLE0) | 2u);
  vdc_wr(info, c, kRegFifo, 0);
  vdc_wr(info, c, kRegThrottle, c->config_shadow);
  vdc_wr(info, c, kRegControl, vdc_rd(info, c, kRegControl) | kControlEnable);
  if (!poll(1001, [&] { return (vdc_rd(info, c, kRegIntStatus) & kIntStarted) != 0; })) return false;
  vdc_wr(info, c, kRegIntStatus, kIntStarted);
  // If the last submitted picture is in buffer 0 it may still be on screen, so the test picture
  // goes to the second store instead.
  const bool into_second = c->last_submitted && c->last_submitted->desc.buffer_index == 0;
  vdc_wr(info, c, kRegBufferControl, into_second ? 0x1104u : 4u);
  if (!poll(5001, [&] { return (vdc_rd(info, c, kRegIntStatus) & kIntTestDone) != 0; })) return false;
  uint32_t base = c->luma_base;
  if (into_second) {
    // The count is the divisor of the next line, so a context without frame buffers fails the test
    // here.
    if (c->frame_buffers == 0) return false;
    // The luma stores lie one after another and split the space below the chroma base evenly. With
    // luma at 0x100000, chroma at 0x400000 and 3 buffers, the second store starts at 0x200000.
    base = c->luma_base + (c->chroma_base - c->luma_base) / c->frame_buffers;
  }
  const uint32_t pitch = config_pitch(c->config_shadow);
  auto at = [&](uint32_t x, uint32_t y) { return video_word(info, GetTileAddr(info, c, base, x, y, pitch, 0)); };
  // Four-byte samples at x 0 and 12 on rows 0 and 15 cover the corners of one 16 by 16 block, so
  // both the first and the last row must have been decoded.
  return at(0, 0) == kTestPictureTop && at(12, 0) == kTestPictureTop && at(0, 15) == kTestPictureBottom &&
         at(12, 15) == kTestPictureBottom;
}

// Data left in a connection's descriptor is dropped: the read position
// moves past it (inside the ring between StartAddr and EndAddr).
bool drop_buffered(VdcSiEntry d[4]) {
  const uint32_t left = d[1].a & 0xFFFFFFu;
  if (left == 0) return false;
  const uint32_t start = d[1].b & vyrsi::kAddrMask;
  const uint32_t end = d[2].a & vyrsi::kAddrMask;
  uint32_t ptr = d[0].a + left;
  // Wraps at the end of the ring. With a ring from 0x1000 to 0x2000, a read position of 0x1F00 and
  // 0x300 bytes left, the result is 0x1000 + 0x1200 % 0x1000 = 0x1200. An empty ring, or a
  // position outside it, keeps the plain sum.
  if (end > start && d[0].a >= start && d[0].a < end) ptr = start + (d[0].a - start + left) % (end - start);
  d[0].a = ptr;
  // Only the 24-bit byte count is cleared; the upper bits stay, since they hold the number of the
  // linked element.
  d[1].a &= ~0xFFFFFFu;
  return true;
}

// ResetDecoder calls this while the enable bit of the connection is clear and restores that bit
// afterwards. Both descriptors are read before either is written, and nothing is written when both
// are already empty.
void drop_decoder_input(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c) {
  VdcSiEntry own[4], linked[4];
  const uint32_t connection = c->si_connection;
  vdc_si_read(info, connection, own);
  const uint32_t named = (own[1].a >> 25) & 0x7Fu;  // the element its entry 1 links
  vdc_si_read(info, named, linked);
  const bool a = drop_buffered(own);
  const bool b = drop_buffered(linked);
  if (!a && !b) return;
  vdc_si_write(info, connection, own);
  vdc_si_write(info, named, linked);
}

// ---- Play control helpers ----

uint32_t display_rate(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c) {
  // The first overlay in the mask with a valid display decides the rate. With no such overlay the
  // result is 0, which start_stream treats like any rate other than 50 or 60.
  const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, c->index);
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (!(mask & (1u << o))) continue;
    const uint32_t d = ovl_overlay_display[o];
    if (d < HKD_DISPLAYS) return (subformat[ovl_display_record[d].mode_index % HKD_SUBFORMATS] >> 24) & 0x7Fu;
  }
  return 0;
}

// Changes to control_shadow reach the engine only when this runs, so a bit that must be seen to go
// on and off needs one call for each state.
void write_control(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) { vdc_wr(info, c, kRegControl, c->control_shadow); }

// Run states 0 and 4: the engine stops, is reset and gets its interrupts back.
void stop_and_reset(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t physical) {
  c->control_shadow &= ~kControlEnable;
  write_control(info, c);
  // Interrupts are off before the reset because test_decode polls and acknowledges the interrupt
  // status itself.
  DisableMpegInterrupts(info, physical);
  ResetDecoder(info, c);
  c->stall_no_input = c->stall_input_pending = c->stall_slow = 0;
  // ResetDecoder writes the control register directly, past the shadow, so the shadow has to be
  // put back before interrupts return.
  write_control(info, c);
  EnableMpegInterrupts(info, physical);
}

void start_stream(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t physical) {
  hkd_log_SwEvent(info, 0x3D13 + (physical << 14), 0);
  hki_printf(VDC_INFO_LEVEL, "Restart: Look for a sequence header\n");
  vdc_wr(info, c, kRegLumaBase, c->luma_base);
  vdc_wr(info, c, kRegChromaBase, c->chroma_base);
  // Must come before the writes below: it rebuilds control_shadow and the buffer lists but leaves
  // the control register to the caller.
  VDCHKI_Restart(info, c);
  if (ovlhki_get_wfrc_mode(info) == 1 && c->vtimer_period == 0) {
    const uint32_t freq = HkiVTimer_GetFrequency(info, c->vtimer_number);
    const uint32_t rate = display_rate(info, c);
    // Worked out only while the period is still 0, so a later restart keeps it. A 27 MHz timer
    // gives 450000 ticks at 60 Hz; an unknown rate falls back to 59.94 Hz, 450450 ticks.
    c->vtimer_period = rate == 50 || rate == 60 ? freq / rate : static_cast<uint32_t>(freq / 59.94);
    if (HkiVTimer_SetPeriod(info, c->vtimer_number, c->vtimer_period) != 0)
      hki_printf(HKD_PRINT_ERROR, "VDCHKI_PlayCntrl: HkiVTimer_SetPeriod(%d) FAILED\n",
                 static_cast<int>(c->vtimer_period));
  }
  c->run_state = VDC_RUN_RUNNING;
  c->first_seqhdr_pending = 1;
  c->coded_width = c->coded_height = c->display_width = c->display_height = 0;
  c->dbs_working = 0;
  c->picture_shown = 0;
  c->stall_no_input = c->stall_input_pending = c->stall_slow = 0;
  vdc_wr(info, c, kRegBufferControl, 4);
  write_control(info, c);
  // The reset leaves this decoder on connection 1. The real connection is routed before the enable
  // bit is set, so that decoding starts on the stream's own data.
  route_connection(info, physical, c->si_connection);
  c->control_shadow |= kControlEnable;
  write_control(info, c);
  vdc_wr(info, c, kRegFifo, 0);
}

// The address of the byte `back` bytes before the read position, in the
// compressed-data ring between StartAddr and EndAddr.
struct Ring {
  uint32_t ptr, start, end;
  uint32_t at(uint32_t back) const {
    if (end > start && ptr >= start && ptr < end) {
      const uint32_t size = end - start;
      // Adding the size before subtracting keeps the unsigned sum from going below zero. In a ring
      // from 0x1000 to 0x1100 with the position at 0x1010, 0x20 bytes back is 0x10F0.
      return start + (ptr - start + size - back % size) % size;
    }
    return ptr - back;
  }
};

// The end flush: the decoder's last picture lacks only its end, which
// waits in the last bytes of the input. A stuffing block before them and
// the read position moved back over it make the decoder complete it.
void try_end_flush(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  IntsOff off;
  const uint32_t macroblocks = (vdc_rd(info, c, kRegMacroblocks) >> 8) & 0x7FFFu;
  const uint32_t picture = static_cast<uint32_t>(c->coded_width) * c->coded_height / 256;
  // At least nine tenths of the picture must be decoded. A 720 by 480 picture has 1350 macroblocks
  // and passes from 1215 on. Before a sequence header has given the size, the picture is 0 and
  // nothing is done.
  if (picture == 0 || static_cast<uint64_t>(macroblocks) * 10 < static_cast<uint64_t>(picture) * 9) return;
  VdcSiEntry d[4];
  vdc_si_read(info, c->si_connection, d);
  if (d[0].b & vyrsi::kLocation) return;  // system memory: not ours to rewrite
  const Ring ring{d[0].a, d[1].b & vyrsi::kAddrMask, d[2].a & vyrsi::kAddrMask};
  uint8_t* vm = const_cast<uint8_t*>(info->fb_base);
  // All 128 positions are checked before the first byte is read or written, because with a ring
  // they need not be contiguous.
  for (uint32_t back = 1; back <= 128; ++back) {
    if (!hkd_fb_range_ok(info, ring.at(back), 1)) return;
  }
  bool end_code = false;
  // Looks for 00 00 01 B7 starting 20 down to 4 bytes back, so the whole code lies within the last
  // 20 bytes.
  for (uint32_t back = 20; back >= 4 && !end_code; --back) {
    end_code = vm[ring.at(back)] == 0 && vm[ring.at(back - 1)] == 0 && vm[ring.at(back - 2)] == 1 &&
               vm[ring.at(back - 3)] == 0xB7;
  }
  if (!end_code) return;
  static constexpr uint8_t kHead[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB4};
  // Overwrites the bytes from 128 down to 21 back. The last 20 bytes, where the end code was
  // found, stay as they are and are read again after the stuffing.
  for (uint32_t i = 0; i < 108; ++i) vm[ring.at(128 - i)] = i < 8 ? kHead[i] : 0xFF;
  d[0].a = ring.at(128);
  vdc_si_write(info, c->si_connection, d);
}

}  // namespace

VdcCntxt* vdc_context(uint32_t physical, uint32_t virtual_decoder) {
  // The masks fold any number into the table, so the result is never null, but a number out of
  // range silently names another decoder's context.
  return &g_vdc.contexts[physical & 1u][virtual_decoder & 3u];
}

uint32_t VDCHKI_InitVirtualDecoder(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t virtual_decoder) {
  VdcCntxt* c = vdc_context(physical, virtual_decoder);
  // The context keeps its place on the active list.
  const HKI_LIST_ELEMENT link = c->link;
  // Without the saved link, clearing the context would cut off the elements behind it on the list
  // that VDCHKI_WalkList follows.
  std::memset(c, 0, sizeof *c);
  c->link = link;
  if ((rd(info, kMemConfig) >> 5) & 3u) c->config_shadow = kConfigTilingA;
  c->control_shadow = 0x48000;
  c->physical = static_cast<uint8_t>(physical & 1u);
  c->virtual_decoder = static_cast<uint8_t>(virtual_decoder & 3u);
  // VDCHKI_WalkList takes the physical decoder back from bit 2 of a decoder index. With four
  // virtual decoders each, physical 1 and virtual 2 give 6, and 6 >> 2 is 1 again.
  c->index = static_cast<uint8_t>(c->physical * VDC_VIRTUAL + c->virtual_decoder);
  c->reg_block = block(c->physical);
  c->mpeg1 = 1;
  c->pes_parser_off = 0;
  return 0;
}

uint32_t VDCHKI_Init(tag_HKD_DEVICE_INFO* info) {
  IntsOff off;
  std::memset(&g_vdc, 0, sizeof g_vdc);
  hki_printf(VDC_INFO_LEVEL, ">>>>>>Initializing the video decoders\n");
  g_vdc.physical_count = static_cast<uint8_t>(physical_count(info));
  for (uint32_t p = 0; p < g_vdc.physical_count; ++p) {
    HKI_CreateList(&g_vdc.active[p]);
    g_vdc.engine_started[p] = 0;
    g_vdc.active_count[p] = 0;
    for (uint32_t v = 0; v < VDC_VIRTUAL; ++v) VDCHKI_InitVirtualDecoder(info, p, v);
    // The reset acts on the engine, so one context per physical decoder is enough. engine_started
    // must already be 0 here, as it makes ResetDecoder set the clock bits for the reset.
    ResetDecoder(info, vdc_context(p, 0));
  }
  return 0;
}

// Only the parser register is written. The rest is shadows and bookkeeping, so the caller must
// write control_shadow to the engine afterwards, as start_stream does.
void VDCHKI_Restart(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  vdc_wr(info, c, kRegParser, vdc_rd(info, c, kRegParser) & ~(1u << 12));
  c->control_shadow = (c->control_shadow & ~(1u << 19)) | (c->pes_parser_off ? 1u << 19 : 0u);
  c->picture_control_shadow = 4;
  c->last_macroblocks = VDC_NO_MACROBLOCKS;
  c->frame_period = 3003;
  c->decode_cycle_state = VDC_CYCLE_RELEASED;
  c->muted_p_countdown = c->p_mute_count;
  c->dbs_working = c->decode_behind_scan;
  c->prev_group_p = c->prev_group_b = c->keep_p = c->keep_b = 1000;
  c->b_since_anchor = 0;
  c->lock_state = 0;
  c->refresh_cycle = 0;
  // VDCHKI_WalkList counts the refresh before the play step, so the next refresh is cycle 1 and
  // already reaches next_active_cycle.
  c->next_active_cycle = 1;
  c->active_cycle = 1;
  c->postpone_mark = 0;
  c->decimated_stream = 0;
  c->decode_in_progress = 0;
  c->decoder_held = 0;
  c->end_flush = 0;
  c->group_repeats = 0;
  c->accumulated_errors = 0;
  c->submission_postponed = c->submission_postponed_prev = 0;
  // The picture roles are dropped because the buffers they name go back on the free list below.
  c->forward_ref = c->backward_ref = c->decode_target = c->waiting = c->saved = nullptr;
  c->four_buffer_mode = !c->reserve_fourth_buffer && c->frame_buffers >= 4 ? 1 : 0;
  // The free list in index order; the buffer last submitted (perhaps still
  // on screen) goes last; the reserved fourth buffer never enters it.
  const uint32_t listed = c->reserve_fourth_buffer && c->frame_buffers > 3 ? 3 : c->frame_buffers;
  HKI_CreateList(&c->free_buffers);
  VdcFrameBuffer* last = nullptr;
  for (uint32_t i = 0; i < c->frame_buffers && i < VDC_FRAME_BUFFERS; ++i) {
    VdcFrameBuffer* b = &c->buffers[i];
    b->desc.buffer_index = static_cast<uint8_t>(i);
    if (i >= listed) continue;
    // With three buffers and buffer 1 submitted last, the list becomes 0, 2, 1, which leaves the
    // longest time before that picture is overwritten.
    if (b == c->last_submitted) {
      last = b;
      continue;
    }
    HKI_AddToTail(&c->free_buffers, &b->link);
  }
  if (last) HKI_AddToTail(&c->free_buffers, &last->link);
  c->first_seqhdr_pending = 1;
  c->coded_width = c->coded_height = c->display_width = c->display_height = 0;
  c->field_pair_state = 0;
}

// Holds the physical engine, whichever virtual decoder runs on it. The register is changed by read
// and write since each decoder has its own bit; decoder_held is left to the caller.
void HoldDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  wr(info, kHoldRegister, rd(info, kHoldRegister) | hold_bit(c->physical));
}

void ReleaseDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  wr(info, kHoldRegister, rd(info, kHoldRegister) & ~hold_bit(c->physical));
  // With bit 5 set in the shadow, the picture control is written once more, after the hold bit is
  // gone.
  if (c->picture_control_shadow & (1u << 5)) vdc_wr(info, c, kRegBufferControl, c->picture_control_shadow);
}

// Returns 0 when the test picture was decoded and 1 otherwise. Failures also run through the whole
// end part, so the input enable and the clock register are put back in every case.
uint32_t ResetDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  IntsOff off;
  const uint32_t p = c->physical;
  const uint32_t connection = c->si_connection;
  const uint32_t enable_reg = VyrSiEnableReg(connection);
  const uint32_t enable_bit = VyrSiElementBit(connection);
  // Only the state of this connection's bit is kept. Its input stays off during the test, and the
  // end part restores that one bit without touching its neighbours.
  const uint32_t enabled = rd(info, enable_reg) & enable_bit;
  wr(info, enable_reg, rd(info, enable_reg) & ~enable_bit);
  // True until step 6 of the play control marks the engine as started.
  const bool save = !g_vdc.engine_started[p];
  // PLL register 77 (through the index register 0x8 and the data register
  // 0xC) gets its decoder clock bits 15-16 for the reset: read after the
  // index is set, so that the other clocks of the register stay as they
  // are, and put back at the end with the index.
  uint32_t saved8 = 0, saved77 = 0;
  if (save) {
    saved8 = rd(info, 0x8);
    wr(info, 0x8, 77);
    saved77 = rd(info, 0xC);
    wr(info, 0xC, saved77 | (3u << 15));
  }
  // A held engine could not decode the test stream, so any hold is lifted first.
  ReleaseDecoder(info, c);
  vdc_wr(info, c, kRegControl, vdc_rd(info, c, kRegControl) & ~kControlEnable);
  vdc_wr(info, c, kRegFifo, 0x100);
  vdc_wr(info, c, kRegFlushControl, 13);
  uint32_t result = 1;
  if (!settle(info, c)) {
    // A bounded wait: an engine that never settles fails the reset.
    hki_printf(HKD_PRINT_ERROR, "ResetDecoder: decoder %d did not settle\n", static_cast<int>(p));
  } else {
    uint32_t route = rd(info, kSiRoute);
    const uint32_t own = p ? 8 : 0, other = p ? 0 : 8;
    route = (route & ~(0x7Fu << own)) | 1u << own;
    // Two decoders must not share connection 1 during the test, so the other one moves to 2. For
    // decoder 0 a route of 0x0100 becomes 0x0201. This route stays after the reset, until
    // start_stream sets the real one.
    if (((route >> other) & 0x7Fu) == 1) route = (route & ~(0x7Fu << other)) | 2u << other;
    wr(info, kSiRoute, route);
    for (int attempt = 0; attempt < 4; ++attempt) {
      vdc_wr(info, c, kRegControl, kControlReset);
      if (!poll(101, [&] { return (vdc_rd(info, c, kRegControl) & kControlReset) == 0; })) {
        hki_printf(HKD_PRINT_ERROR, "ResetDecoder: decoder %d stays in reset\n", static_cast<int>(p));
        // A reset bit that does not clear ends the attempts at once; only a failed test decode is
        // tried again, up to four times in all.
        break;
      }
      if (test_decode(info, c)) {
        result = 0;
        break;
      }
      hki_printf(HKD_PRINT_ERROR, "ResetDecoder: decoder %d test decode %d failed\n", static_cast<int>(p), attempt + 1);
    }
  }
  vdc_wr(info, c, kRegControl, vdc_rd(info, c, kRegControl) & ~kControlEnable);
  vdc_wr(info, c, kRegFifo, 0x100);
  wr(info, VYR_SI_ENABLE0, rd(info, VYR_SI_ENABLE0) & ~2u);
  drop_decoder_input(info, c);
  wr(info, enable_reg, (rd(info, enable_reg) & ~enable_bit) | enabled);
  // Writing back the bits that are set acknowledges what the test decode left, before the caller
  // turns interrupts on again.
  vdc_wr(info, c, kRegIntStatus, vdc_rd(info, c, kRegIntStatus));
  vdc_wr(info, c, kRegFlushControl, 26);
  vdc_wr(info, c, kRegFlushControl, 10);
  vdc_wr(info, c, kRegPacing, 1024);
  if (save) {
    // The index is selected again so that the saved value lands in register 77 whatever the index
    // is by now; only then does the old index return.
    wr(info, 0x8, 77);
    wr(info, 0xC, saved77);
    wr(info, 0x8, saved8);
  }
  return result;
}

// Gives one play step to the first active context on the list and ends there; contexts ahead of it
// that are not active are set idle and passed over. The result is 1 only if that step left the
// engine released for another picture.
uint32_t VDCHKI_WalkList(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t decoder_index, VdcWalkCallback callback,
                         uint32_t value) {
  const uint32_t p = (decoder_index >> 2) & 1u;
  for (HKI_LIST_ELEMENT* e = g_vdc.active[p].head; e; e = e->next) {
    // The cast holds only while the link is the first member of the context.
    auto* c = reinterpret_cast<VdcCntxt*>(e);
    if (!c->active) {
      c->decode_cycle_state = VDC_CYCLE_IDLE;
      c->field_pair_state = 0;
      hki_printf(VDC_INFO_LEVEL, "Decoder %d has not been activated\n", static_cast<int>(c->index));
      continue;
    }
    c->walk_callback = callback;
    c->walk_value = value;
    ++c->refresh_cycle;
    hki_printf(VDC_INFO_LEVEL, "RefreshCycle %d, NextActiveCycle %d, ActiveCycle %d\n",
               static_cast<int>(c->refresh_cycle), static_cast<int>(c->next_active_cycle),
               static_cast<int>(c->active_cycle));
    VDCHKI_PlayCntrl(info, c, p);
    return c->decode_cycle_state == VDC_CYCLE_RELEASED ? 1 : 0;
  }
  hki_printf(VDC_INFO_LEVEL, "Nothing released\n");
  return 0;
}

void calculateBitrate(tag_HKD_DEVICE_INFO* info, uint32_t bytes, uint32_t physical) {
  // The report goes to the context that runs the engine, so VDCHKI_PlayCntrl sets current before
  // it calls this.
  VdcCntxt* c = g_vdc.current[physical & 1u];
  if (!c) return;
  const uint32_t now = static_cast<uint32_t>(hkd_timestamp64_of(info) / 27000);
  if (c->bitrate_restart) {
    g_vdc.bitrate_total = bytes;
    g_vdc.bitrate_start_ms = now;
    c->bitrate_restart = 0;
  } else if (now - g_vdc.bitrate_start_ms < c->bitrate_interval_ms) {
    g_vdc.bitrate_total += bytes;
  } else {
    const uint32_t elapsed = now - g_vdc.bitrate_start_ms;
    // Bytes times 8 bits times 1000 over milliseconds gives bits per second: 500000 bytes in 1000
    // ms are 4000000. The product needs 64 bits, as 600000 bytes would already overflow 32.
    uint32_t rate = elapsed ? static_cast<uint32_t>(static_cast<uint64_t>(g_vdc.bitrate_total) * 8000 / elapsed) : 0;
    g_vdc.bitrate_start_ms = now;
    g_vdc.bitrate_total = 0;
    HKI_SndMsg(info, vdc_message_word(c->index, VDC_BITRATE_REPORT, 1, 0), &rate);
  }
}

// Runs once per refresh for the context chosen by VDCHKI_WalkList. Steps 1 to 6 run in every
// state, up to an early return in step 6; steps 8 to 13 are reached only in state 2 and while
// running. Most changes to control_shadow wait for the compare in step 13.
void VDCHKI_PlayCntrl(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t physical) {
  const uint32_t p = physical & 1u;
  // 1. This context runs the engine now.
  c->vtimer_number = 1;
  wr(info, kRefreshMark, rd(info, kRefreshMark) | (1u << 29));
  g_vdc.current[p] = c;
  hki_printf(VDC_INFO_LEVEL, "DecodeCntrl %08x\n", vdc_rd(info, c, kRegControl));

  // 2. Progress since the last refresh.
  const uint32_t progress = vdc_rd(info, c, kRegProgress);
  // The low half counts units of 8 bytes, so 0x100 means 2048 bytes; the errors are in bits 16-30.
  const uint32_t bytes = (progress & 0xFFFFu) * 8;
  const uint32_t errors = (progress >> 16) & 0x7FFFu;
  if (c->bitrate_interval_ms) calculateBitrate(info, bytes, p);
  hki_printf(VDC_INFO_LEVEL, "PhysDec %d has processed %ld bytes, error count %ld\n", static_cast<int>(p), L(bytes),
             L(errors));
  c->accumulated_errors += errors;
  uint32_t fullness = 0, free_bytes = 0;
  CheckInputBufferFullness(info, c, &fullness, &free_bytes);
  const uint32_t fifo = vdc_rd(info, c, kRegFifo) & 0xFFu;

  // 3. End of stream: the synchronisation start and the end flush.
  if (c->end_flush) {
    if (c->sync_start_countdown) --c->sync_start_countdown;
    if (c->sync_start_countdown == 0) c->sync_active = c->sync_mode;
    if (bytes || fullness || fifo) {
      // The flush is tried on the fourth refresh with a picture in progress and no byte left
      // anywhere. Data in the ring or the FIFO starts the count again, and so does an attempt.
      c->stall_check = 0;
    } else if (c->decode_in_progress && ++c->stall_check >= 4) {
      try_end_flush(info, c);
      c->stall_check = 0;
    }
  }

  // 4. Extension and user data selections.
  vdc_wr(info, c, kRegExtensionSelect,
         c->run_state != VDC_RUN_STOPPED && c->run_state != VDC_RUN_RESTART ? c->extension_selectors : 0);
  c->control_shadow = (c->control_shadow & ~0x1Fu) | (c->user_data_mask & 0x1Fu);

  // 5. Errors.
  const bool too_many = c->accumulated_errors >= kMaxAccumulatedErrors;
  if (c->error_flags || too_many) {
    hki_printf(VDC_INFO_LEVEL, "Decode error status %08x\n", c->error_flags);
    if (c->error_reports) {
      // When the count is too high but none of bits 20-23 is set, the report carries 0xFFFFFFFE
      // instead of the flags: 91 errors with flags 0x8 send 0xFFFFFFFE, with 0x100000 the flags
      // themselves.
      send_error_report(info, c, too_many && (c->error_flags & 0xFFFFFFu) < 0x100000u ? 0xFFFFFFFEu : c->error_flags);
      // Once reported, bits 20-23 no longer cause a restart unless auto_recover is set. Too many
      // errors still do.
      if (!c->auto_recover) c->error_flags &= ~0x00F00000u;
    }
    if (c->ignore_errors) c->error_flags &= ~0x38u;
    if ((c->error_flags & kSeverePictureErrors) || too_many) {
      // An error must not bring a stopped decoder back to life.
      if (c->run_state != VDC_RUN_STOPPED) {
        c->run_state = VDC_RUN_RESTART;
        hki_printf(VDC_INFO_LEVEL, "Error Handler Restarting Decoder\n");
        hki_printf(VDC_INFO_LEVEL, "AccumErrorCount %ld, error status %08lx\n", L(c->accumulated_errors),
                   static_cast<unsigned long>(c->error_flags));
      }
      c->accumulated_errors = 0;
      if (c->picture_shown) c->dbs_working = c->decode_behind_scan;
    }
    c->error_flags = 0;
  }

  // 6. The first start of the engine goes through a reset, at the next
  // refresh.
  if (c->run_state == VDC_RUN_STARTING && !g_vdc.engine_started[p]) {
    // The first start takes three refreshes: this one asks for a restart, the next resets the
    // engine and returns to the starting state, and the third finds the mark set and reaches
    // start_stream.
    g_vdc.engine_started[p] = 1;
    c->run_state = VDC_RUN_RESTART;
    return;
  }

  // 7. Run states.
  switch (c->run_state) {
    case VDC_RUN_STOPPED:
      stop_and_reset(info, c, p);
      // The reply waits until the engine has stopped, and clearing the slot makes sure it is sent
      // once.
      if (c->stop_reply_slot) {
        HKI_SndMsg(info, vdc_message_word(c->index, VDC_STOP_PLAYBACK, 0, c->stop_reply_slot), nullptr);
        c->stop_reply_slot = 0;
      }
      c->decode_cycle_state = VDC_CYCLE_DECODING;
      c->pts_correction = 0;
      // From the next refresh on, VDCHKI_WalkList passes over this context and can serve another
      // one on the list.
      c->active = 0;
      return;
    case VDC_RUN_STARTING: start_stream(info, c, p); return;
    case VDC_RUN_RESTART:
      stop_and_reset(info, c, p);
      c->run_state = VDC_RUN_STARTING;
      c->decode_cycle_state = VDC_CYCLE_DECODING;
      return;
    case 2:
    case VDC_RUN_RUNNING: break;
    default: return;
  }

  // 8. Play type.
  if (c->play_type == VDC_PLAY_PAUSED) {
    c->decode_cycle_state = VDC_CYCLE_IDLE;
    c->dbs_working = 0;
  } else if (c->play_type <= VDC_PLAY_STEP) {
    if (c->play_type == VDC_PLAY_STEP) c->dbs_working = 0;
    c->control_shadow |= kControlEnable;
    c->control_shadow = (c->control_shadow & ~(1u << 19)) | (c->pes_parser_off ? 1u << 19 : 0u);
    if (ovlhki_get_wfrc_mode(info) == 1 && c->coded_width) {
      // The error may be negative; the unsigned addition wraps to the right result, so 450450 with
      // an error of -50 gives 450400.
      const uint32_t period = c->vtimer_period + static_cast<uint32_t>(c->scaled_pts_error);
      if (HkiVTimer_SetPeriod(info, c->vtimer_number, period) != 0)
        hki_printf(HKD_PRINT_ERROR, "HkiVTimer_SetPeriod(%d) FAILED, (%d + %d)\n", static_cast<int>(period),
                   static_cast<int>(c->vtimer_period), static_cast<int>(c->scaled_pts_error));
    }
  }

  // 9. Submission cycle.
  if (c->postpone_mark && c->refresh_cycle >= c->postpone_mark) {
    // A postponement moves the next picture one refresh later. Cycles 7 and 7 become 8 and 8,
    // while an active cycle of 6 with a next one of 7 stays at 6 and only the next becomes 8.
    if (c->active_cycle == c->next_active_cycle) ++c->active_cycle;
    ++c->next_active_cycle;
    c->postpone_mark = 0;
  }
  c->repeat = 0;
  if (c->refresh_cycle >= c->next_active_cycle) {
    if (c->waiting) {
      SubmitPicture(info, c);
    } else if (c->stall_no_input >= 2 && fifo == 0 && c->backward_ref && c->backward_ref != c->decode_target) {
      c->waiting = c->backward_ref;
      c->backward_ref = nullptr;
      c->repeat = 1;
      SubmitPicture(info, c);
    }
  }

  // 10. Stall counters.
  hki_printf(VDC_INFO_LEVEL, "Fifo %x, MbCount %d\n", fifo, static_cast<int>(vdc_rd(info, c, kRegMbProgress) / 384));
  // The engine is due one refresh before the active cycle, or on it when field_pair_state is 3.
  // For active cycle 12 that is 11 or 12.
  const uint32_t due = c->field_pair_state == 3 ? c->active_cycle : c->active_cycle - 1;
  if (bytes || c->submission_postponed || c->refresh_cycle < due) {
    c->stall_no_input = c->stall_input_pending = 0;
    // Counts as slow when data still moves with fewer than one error per 100 bytes, yet the active
    // cycle is more than 10 refreshes past.
    if (c->refresh_cycle > c->active_cycle + 10 && errors * 100 < bytes && !(c->drop_bits & 8)) {
      ++c->stall_slow;
    } else {
      c->stall_slow = 0;
    }
  } else {
    ++c->stall_no_input;
    // Counts refreshes in a row with data stuck in the FIFO; an empty FIFO sets it back to 0.
    c->stall_input_pending = fifo ? c->stall_input_pending + 1 : 0;
  }

  // 11. A long delay between pictures.
  if (c->stall_no_input >= 120 || c->stall_slow >= 50) {
    // Stuck input (255) goes before slow progress (253), and 0 means that no input came at all.
    // Stuck input alone does not enter this step until stall_no_input has reached 120.
    const uint32_t code = c->stall_input_pending >= 50 ? 255 : c->stall_slow >= 50 ? 253 : 0;
    hki_printf(VDC_INFO_LEVEL, "Long delay between pictures\n");
    if (c->error_reports) {
      auto multiple = [](uint32_t n, uint32_t of) { return n != 0 && n % of == 0; };
      // Reports repeat only at multiples of the limits, for example at 50 and 100 slow refreshes,
      // and not on every refresh in between.
      const bool report =
          multiple(c->stall_input_pending, 50) || multiple(c->stall_no_input, 120) || multiple(c->stall_slow, 50);
      if (report) send_error_report(info, c, code);
    }
    // Without input no reset is needed: bit 17 is pulsed while the engine is disabled, one
    // register write per edge. The counters start again, so the next search is at least 120
    // refreshes away.
    if (code == 0 && !c->end_flush) {
      hki_printf(VDC_INFO_LEVEL, "Starting search for new sequence header\n");
      c->control_shadow &= ~kControlEnable;
      write_control(info, c);
      c->control_shadow |= 1u << 17;
      write_control(info, c);
      c->control_shadow &= ~(1u << 17);
      write_control(info, c);
      c->control_shadow |= kControlEnable;
      write_control(info, c);
      c->first_seqhdr_pending = 1;
      c->stall_no_input = c->stall_input_pending = c->stall_slow = 0;
      c->display_width = c->display_height = 0;
    } else if (code != 0 && (!c->error_reports || c->auto_recover)) {
      hki_printf(VDC_INFO_LEVEL, "****** Restart VDC driver ******\n");
      c->run_state = VDC_RUN_RESTART;
      c->control_shadow &= ~kControlEnable;
      write_control(info, c);
      return;
    }
  }

  // 12. Release of the engine for the next picture.
  if (c->refresh_cycle >= due && c->decoder_held && !c->submission_postponed) {
    VDCHKI_ScanEvent(info, c, p, c->picture_control_shadow, 0);
    ReleaseDecoder(info, c);
    c->decoder_held = 0;
    hki_printf(VDC_INFO_LEVEL, "Release decoder\n");
    // This is the state that VDCHKI_WalkList turns into its result of 1.
    c->decode_cycle_state = VDC_CYCLE_RELEASED;
    if (c->field_pair_state == 3) c->active_cycle = c->next_active_cycle;
  }

  // 13. The macroblock count, and the control register as the shadow says.
  c->last_macroblocks = (vdc_rd(info, c, kRegMacroblocks) >> 8) & 0x7FFFu;
  if (vdc_rd(info, c, kRegControl) != c->control_shadow) write_control(info, c);
}
