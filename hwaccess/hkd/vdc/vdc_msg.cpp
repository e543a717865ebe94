// The decoder host's message interface: the parser of component 21, its
// replies and the switching of the decoders' interrupt sources.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/vyr_print_args.h"
#include "hwaccess/uapi/vyr_strmif.h"

namespace {

// Bits 20 and 23. The same mask is set and cleared for either physical decoder; only the status
// register it applies to differs.
constexpr uint32_t kMpegIrqBits = 0x900000;

using vyr::L;

// Physical decoder 0 has its own register; every nonzero number selects the MPEG_1 one.
uint32_t mpeg_status_register(uint32_t physical) {
  return physical ? MPEG_1_INTERRUPT_STATUS : MPEG_0_INTERRUPT_STATUS;
}

// Commands that read payload words; the parser reads them as they come.
uint32_t payload_words_needed(uint32_t command) {
  // HKI_ParseVDCCommand only tests the result for nonzero, to make sure a payload pointer exists
  // before a handler reads through it. A new command whose handler reads p must therefore be
  // listed here as well as in Parse::run; otherwise p can be null when the handler uses it.
  switch (command) {
    case VDC_EXTENSION_DATA_ENABLE:
    case VDC_SELECT_FRAMES:
    case VDC_CONNECT_SI:
    case VDC_ASSIGN_STC:
    case VDC_INITIALIZE:
    case VDC_SET_DECODE_ERROR_CNTRL:
    case VDC_MUTE_P_FRAMES:
    case VDC_SET_ERROR_POLICY:
    case VDC_SHIFT_STC:
    case VDC_SET_EMERGENCY_BUFFER:
    case VDC_SET_INPUTFLUSH_BUFFER:
    case VDC_BITRATE_REPORTS_ON: return 1;
    case VDC_SET_USER_DATA_PARAMS:
    case VDC_SET_EXTENSION_DATA_PARAMS: return 3;
    case VDC_SET_PICTURE_BUFFER_PARAMS: return 7;
    case VDC_SET_FRAME_LAYOUT_ALT:
    case VDC_SET_FRAME_LAYOUT: return VDC_LAYOUT_WORDS;
    default: return 0;
  }
}

// One decoded message together with the decoder context it addresses. HKI_ParseVDCCommand fills it
// by position, so the order of the fields matters. The handlers are const because they change only
// what info and c point to, never the message itself.
struct Parse {
  tag_HKD_DEVICE_INFO* info;
  uint32_t word;
  // Null when the message word does not carry the payload flag. Only handlers of commands listed
  // in payload_words_needed may read it.
  const uint32_t* p;
  uint32_t physical;
  uint32_t virt;
  uint32_t command;
  uint32_t arg;
  // Identifies the request in later replies. Handlers that cannot answer at once store it in the
  // context.
  uint32_t slot;
  VdcCntxt* c;

  // "OpCode <name>  PhysDec %ld  VirtDec %ld\n", one space with `tight`.
  void log(const char* name, bool tight = false) const {
    hki_printf(VDC_INFO_LEVEL, tight ? "OpCode %s PhysDec %ld  VirtDec %ld\n" : "OpCode %s  PhysDec %ld  VirtDec %ld\n",
               name, L(physical), L(virt));
  }
  void log_arg(const char* name, uint32_t value) const {
    hki_printf(VDC_INFO_LEVEL, "OpCode %s(%ld)  PhysDec %ld  VirtDec %ld\n", name, L(value), L(physical), L(virt));
  }

  void reset_sync() const { ResetPtsStcSync(c); }
  void notify_reset() const { HkiDlm_NotifySourceReset(info, DLM_SOURCE_VDC, c->index); }

  // Activation: on the physical decoder's active list once, then active.
  void activate() const {
    // The flag is down while the list is searched and changed, and goes up again only once the
    // context is linked.
    c->active = 0;
    bool listed = false;
    for (HKI_LIST_ELEMENT* e = g_vdc.active[physical].head; e; e = e->next) listed |= e == &c->link;
    // The link is embedded in the context, so appending it a second time would break the chain and
    // count the decoder twice. A repeated START thus leaves both the list and active_count as they
    // are.
    if (!listed) {
      HKI_AddToTail(&g_vdc.active[physical], &c->link);
      ++g_vdc.active_count[physical];
    }
    c->active = 1;
  }

  // Shared by SINGLE_STEP_START, which also activates the decoder and restarts its picture count,
  // and PLAY_NEXT_PICTURE, which leaves the active list and the count alone and goes straight to
  // the running state.
  void step_start(bool from_start, uint32_t reply_slot) const {
    if (from_start) {
      activate();
      c->run_state = VDC_RUN_STARTING;
    } else {
      c->run_state = VDC_RUN_RUNNING;
    }
    c->step_pending = 1;
    c->play_type = VDC_PLAY_STEP;
    c->decode_cycle_state = VDC_CYCLE_DECODING;
    c->step_reply_slot = reply_slot;
    reset_sync();
    if (from_start) {
      // The event number is offset by 0x4000 for each physical decoder: 0x3D12 for decoder 0,
      // 0x7D12 for decoder 1.
      hkd_log_SwEvent(info, 0x3D12 + (physical << 14), 0);
      c->decoded_pictures = 0;
    }
  }

  // Also reached from speed() with argument 0. It does not touch sync_mode, so it does not undo
  // the 0 that speed() stores there.
  void speed_normal() const {
    log("SET_SPEED_NORMAL");
    c->play_type = VDC_PLAY_NORMAL;
    c->speed_factor = 1;
    c->fast_skip = 0;
  }

  // The argument is the factor less one: 0 means normal speed, 3 gives a factor of 4. Slow and
  // fast differ only in the play type and the logged name.
  void speed(const char* name, uint8_t type) const {
    if (arg == 0) return speed_normal();
    log_arg(name, arg + 1);
    c->play_type = type;
    c->sync_mode = 0;
    c->speed_factor = static_cast<uint8_t>(arg + 1);
    c->fast_skip = 0;
  }

  void reply(uint32_t reply_word, uint32_t* payload) const { HKI_SndMsg(info, reply_word, payload); }

  void lock_frame() const {
    log("LOCK_FRAME");
    // The number of words in the list goes into the reply word, so {2} is sent as a one-word reply
    // and {0, 255} as a two-word reply. The buffer holds two words, which is the most a list may
    // have.
    auto send = [&](std::initializer_list<uint32_t> words) {
      uint32_t out[2] = {};
      uint32_t n = 0;
      for (uint32_t w : words) out[n++] = w;
      reply(vdc_message_word(c->index, VDC_LOCK_FRAME_REPLY, n, slot), out);
    };
    // Argument 1 is answered on the spot: 2 when no fourth buffer is reserved, 1 when lock_state
    // is already nonzero, 0 when the lock is accepted.
    if (arg == 1) {
      if (!c->reserve_fourth_buffer) {
        send({2});
      } else if (c->lock_state != 0) {
        send({1});
      } else {
        c->lock_state = 1;
        send({0});
      }
      return;
    }
    // For other arguments an accepted request gets no reply here; its slot is kept in
    // lock_reply_slot. A second request must not overwrite that slot, so it is answered at once
    // with 0 and 255.
    if (c->lock_state == 0) {
      c->lock_state = 1;
      c->lock_reply_slot = slot;
    } else {
      send({0, 255});
    }
  }

  void select_frames(uint32_t v) const {
    // Leaving mode 4 sets the cycle flags afresh. This happens before v is examined, so it also
    // applies when v selects mode 4 again or is unknown.
    if (c->frame_selection_mode == 4) {
      c->next_active_cycle = 1;
      c->refresh_cycle = 0;
      c->active_cycle = 1;
    }
    // An MPEG temporal reference has ten bits, so values 0 to 0x3FF name a single picture and the
    // modes start at 0x400. For example, 5 selects mode 3 with temporal reference 5.
    if (v < 0x400) {
      hki_printf(VDC_INFO_LEVEL, "OpCode SELECT_FRAMES(TEMP_REF%ld)  PhysDec %ld  VirtDec %ld\n", L(v), L(physical),
                 L(virt));
      c->frame_selection_mode = 3;
      c->selected_temporal_reference = static_cast<uint16_t>(v);
      return;
    }
    static constexpr const char* kNames[] = {"ALL_FRAMES", "I_AND_P_FRAMES", "I_FRAMES", "WHAAT??", "PARSE_ONLY"};
    // The table is indexed by v - 0x400, so its fourth entry must stay in place to keep PARSE_ONLY
    // at index 4. Values above 0x404 never index the table.
    const char* name = v <= 0x404 && v != 0x403 ? kNames[v - 0x400] : "WHAAT??";
    hki_printf(VDC_INFO_LEVEL, "OpCode SELECT_FRAMES(%s)  PhysDec %ld  VirtDec %ld\n", name, L(physical), L(virt));
    switch (v) {
      // The stored modes run opposite to the command values: 0x400 gives 2, 0x401 gives 1 and
      // 0x402 gives 0.
      case 0x400: c->frame_selection_mode = 2; break;
      case 0x401: c->frame_selection_mode = 1; break;
      case 0x402: c->frame_selection_mode = 0; break;
      // Both 0x403 and 0x404 end in mode 4. This one only drops the picture references, while
      // 0x404 goes through VDCHKI_Restart.
      case 0x403:
        c->frame_selection_mode = 4;
        c->forward_ref = c->backward_ref = c->decode_target = nullptr;
        break;
      case 0x404:
        c->frame_selection_mode = 4;
        VDCHKI_Restart(info, c);
        break;
      default: break;
    }
  }

  // The frame stores must lie in video memory: the host reads and writes
  // the test picture, the scan events and the decoded pictures there.
  void picture_buffer_params() const {
    log("SET_PICTURE_BUFFER_PARAMS");
    // Payload order: buffer count in the low byte of word 0, maximum width and height, the two
    // lossy limit dimensions, then offset and size.
    const uint32_t buffers = p[0] & 0xFFu, offset = p[5], size = p[6];
    hki_printf(VDC_INFO_LEVEL, "Use %ld buffers. Frame store size %ld, offset 0x%08lx\n", L(buffers), L(size),
               static_cast<unsigned long>(offset));
    hki_printf(VDC_INFO_LEVEL, "Max frame size %ld x %ld. Lossy limit %ld x %ld\n", L(p[1]), L(p[2]), L(p[3]), L(p[4]));
    // Checked before any field is written, so a refused command leaves the earlier buffer settings
    // in force.
    if (buffers > VDC_FRAME_BUFFERS || !hkd_fb_range_ok(info, offset, size)) {
      hki_printf(HKD_PRINT_ERROR, "SET_PICTURE_BUFFER_PARAMS: %ld buffers of %ld bytes at 0x%08lx refused\n",
                 L(buffers), L(size), static_cast<unsigned long>(offset));
      return;
    }
    c->frame_buffers = static_cast<uint8_t>(buffers);
    c->luma_base = offset;
    const uint32_t twice = 2u * size;
    // The multiplication and shift by 32 take two thirds of twice, and halving that gives two
    // thirds of size: chroma follows luma as in a 4:2:0 frame. With size 622080 (720 x 576 x 1.5),
    // twice is 1244160, two thirds of it 829440, and half of that 414720, which is 720 x 576.
    c->chroma_base = offset + static_cast<uint32_t>((static_cast<uint64_t>(twice) * 0xAAAAAAABu) >> 32) / 2u;
    c->lossy_limit = p[3] * p[4];
    // Only the product of the dimensions is kept. BuildReply compares it with 768 x 576 to choose
    // the size it reports.
    c->max_frame_size = p[1] * p[2];
    // Set last, when the bases and limits above are already valid.
    c->frame_store_set = 1;
  }

  void user_data_params() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode SET_USER_DATA_PARAMS(%lx)  PhysDec %ld  VirtDec %ld\n",
               static_cast<unsigned long>(p[0]), L(physical), L(virt));
    const uint32_t m = p[0] & 0xFFu;
    // Printed from bit 4 down to bit 0, so a mask of 0x13 appears as 10011.
    hki_printf(VDC_INFO_LEVEL, "Streams %ld%ld%ld%ld%ld  ScratchOffset 0x%08lx  ScratchSize %ld\n", L((m >> 4) & 1),
               L((m >> 3) & 1), L((m >> 2) & 1), L((m >> 1) & 1), L(m & 1), static_cast<unsigned long>(p[1]), L(p[2]));
    // The collector writes its records there: the area must lie in video
    // memory.
    if (!hkd_fb_range_ok(info, p[1], p[2])) {
      hki_printf(HKD_PRINT_ERROR, "SET_USER_DATA_PARAMS: %ld bytes at 0x%08lx refused\n", L(p[2]),
                 static_cast<unsigned long>(p[1]));
      return;
    }
    c->user_data_mask = static_cast<uint8_t>(m);
    c->user_data_offset = p[1];
    c->user_data_size = p[2];
    // Writing starts again at the beginning, since a position in the old area means nothing in the
    // new one.
    c->user_data_write = 0;
  }

  void extension_data_params() const {
    log("SET_EXTENSION_DATA_PARAMS");
    // Four one-byte selectors, lowest byte first: 0x04030201 is logged as 01 02 03 04.
    const uint32_t s = p[0];
    hki_printf(VDC_INFO_LEVEL, "Streams %02x %02x %02x %02x ScratchOffset 0x%08lx  ScratchSize %ld\n", s & 0xFF,
               (s >> 8) & 0xFF, (s >> 16) & 0xFF, s >> 24, static_cast<unsigned long>(p[1]), L(p[2]));
    if (!hkd_fb_range_ok(info, p[1], p[2])) {
      hki_printf(HKD_PRINT_ERROR, "SET_EXTENSION_DATA_PARAMS: %ld bytes at 0x%08lx refused\n", L(p[2]),
                 static_cast<unsigned long>(p[1]));
      return;
    }
    // The selectors are replaced only together with an accepted area. EXTENSION_DATA_ENABLE
    // changes them alone and keeps the area and write position.
    c->extension_selectors = s;
    c->extension_data_offset = p[1];
    c->extension_data_size = p[2];
    c->extension_data_write = 0;
  }

  // A command that logs its name and sets one field.
  template <typename T, typename V>
  void log_and_set(const char* name, T& field, V value, bool tight = false) const {
    log(name, tight);
    field = static_cast<T>(value);
  }
  // A command that logs its name with the argument and sets one field to it.
  template <typename T>
  void log_arg_and_set(const char* name, T& field) const {
    log_arg(name, arg);
    field = static_cast<T>(arg);
  }

  void open_decoder() const {
    log("OPEN");
    VDCHKI_InitVirtualDecoder(info, physical, virt);
    // The flag is cleared here without touching the active list. That is why activate() searches
    // the list instead of relying on the flag.
    c->active = 0;
    c->run_state = VDC_RUN_STOPPED;
    c->stc_first = c->stc_second = 0;
  }

  // A paused decoder stays in the running state; only the play type marks the pause.
  void pause() const {
    log("PAUSE");
    c->run_state = VDC_RUN_RUNNING;
    c->play_type = VDC_PLAY_PAUSED;
  }

  void resume() const {
    log("RESUME");
    // Play continues as normal play, even if a slow or fast type was set before the pause.
    c->play_type = VDC_PLAY_NORMAL;
    c->run_state = VDC_RUN_RUNNING;
    reset_sync();
  }

  // ERROR_REPORTS_ON and ERROR_REPORTS_AUTORECOVER.
  void error_reports(const char* name, uint32_t auto_recover) const {
    log(name, true);
    c->error_reports = 1;
    // ERROR_REPORTS_OFF clears only error_reports, so auto_recover keeps its value until one of
    // the two ON commands sets it again.
    c->auto_recover = auto_recover;
  }

  void stop_playback() const {
    log("STOP_PLAYBACK");
    // Kept for a later answer. stop_immediate() also reads a nonzero value here as a stop that is
    // still pending.
    c->stop_reply_slot = slot;
    c->run_state = VDC_RUN_STOPPED;
    c->decode_cycle_state = VDC_CYCLE_DECODING;
    c->field_pair_state = 0;
    // The bit is cleared in the shadow first, so that a later write built from the shadow does not
    // switch the decoder on again.
    c->control_shadow &= ~vyrvdc::kControlEnable;
    vdc_wr(info, c, vyrvdc::kRegControl, c->control_shadow);
    vdc_wr(info, c, vyrvdc::kRegBufferControl, 0);
    // The decoder is released only after its control registers have been written, and the reset is
    // announced last, when the context is already in its stopped state.
    ReleaseDecoder(info, c);
    reset_sync();
    notify_reset();
  }

  void stop_immediate() const {
    log("STOP_IMMEDIATE");
    // With a stop pending, the newer slot replaces the old one and VDCHKI_PlayCntrl is run now.
    // Slot 0 counts as no stop pending, and then only the reset is announced.
    if (c->stop_reply_slot != 0) {
      c->stop_reply_slot = slot;
      VDCHKI_PlayCntrl(info, c, physical);
    }
    notify_reset();
  }

  void unlock_frame() const {
    log("UNLOCK_FRAME");
    // With a fourth buffer reserved, lock_state is left alone here and only the frame pointer is
    // dropped.
    if (!c->reserve_fourth_buffer) c->lock_state = 0;
    c->locked = nullptr;
  }

  void seqhdr_reports_on() const {
    log_arg("SEQHDR_REPORTS_ON", arg);
    // Mode 0 means off and is set by SEQHDR_REPORTS_OFF. Argument 0 therefore maps to mode 1 and
    // any other argument to mode 2.
    c->seqhdr_report_mode = arg == 0 ? 1 : 2;
  }

  void set_synch() const {
    log("SET_SYNCH");
    c->sync_mode = static_cast<uint8_t>(arg);
    // A new mode does not inherit the synchronised state of the old one; that and the PTS/STC
    // state start afresh.
    c->sync_active = 0;
    reset_sync();
  }

  void start() const {
    log("START", true);
    // Puts the context on the active list before the run state changes. Unlike a single step
    // start, START also announces a source reset at the end.
    activate();
    c->run_state = VDC_RUN_STARTING;
    c->decode_cycle_state = VDC_CYCLE_DECODING;
    reset_sync();
    c->decoded_pictures = 0;
    hkd_log_SwEvent(info, 0x3D04 + (physical << 14), 0);
    notify_reset();
  }

  void user_data_enable() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode USER_DATA_ENABLE(%ld%ld%ld%ld%ld)  PhysDec %ld  VirtDec %ld\n",
               L((arg >> 4) & 1), L((arg >> 3) & 1), L((arg >> 2) & 1), L((arg >> 1) & 1), L(arg & 1), L(physical),
               L(virt));
    // Changes which streams are collected but keeps the area and write position from
    // SET_USER_DATA_PARAMS.
    c->user_data_mask = static_cast<uint8_t>(arg);
  }

  void query_dynamic() const {
    log_arg("QUERY_DYNAMIC", arg);
    // Six words is the longest reply BuildReply produces. Zeroing matters because its kind 3 reply
    // leaves words 0 and 4 unwritten.
    uint32_t out[6] = {};
    uint32_t n = 0;
    BuildReply(arg, c, out, &n);
    // The reply reuses the request word, with the top bit set and the low five bits replaced by
    // the word count. A request of 0x1220 answered with five words becomes 0x80001225.
    reply(0x80000000u | (word & ~0x1Fu) | n, out);
  }

  void extension_data_enable() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode EXTENSION_DATA_ENABLE(%02x %02x %02x %02x)  PhysDec %ld  VirtDec %ld\n",
               p[0] & 0xFF, (p[0] >> 8) & 0xFF, (p[0] >> 16) & 0xFF, p[0] >> 24, L(physical), L(virt));
    c->extension_selectors = p[0];
  }

  void connect_si() const {
    log_arg("CONNECT_SI", p[0] & 0xFFu);
    // The connection indexes the stream controller's 128 elements.
    if ((p[0] & 0xFFu) >= VYR_SI_ELEMENTS) {
      hki_printf(HKD_PRINT_ERROR, "CONNECT_SI: connection %ld refused\n", L(p[0] & 0xFFu));
      return;
    }
    // The cast keeps the same low byte that was checked above, so 0x105 connects element 5. A
    // refused command keeps the previous connection.
    c->si_connection = static_cast<uint8_t>(p[0]);
  }

  void assign_stc() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode ASSIGN_STC(%ld, %ld)  PhysDec %ld  VirtDec %ld\n", L((p[0] >> 16) & 0xF),
               L(p[0] & 0xF), L(physical), L(virt));
    // The first number sits in bits 16 to 19 and the second in bits 0 to 3: 0x00020003 assigns 2
    // and 3.
    c->stc_first = static_cast<uint8_t>((p[0] >> 16) & 0xF);
    c->stc_second = static_cast<uint8_t>(p[0] & 0xF);
  }

  void initialize() const {
    // This pair belongs to the physical decoder, not to the virtual one addressed. Restore is the
    // low byte and save the next: 0x0201 means restore 1, save 2.
    g_vdc.restore[physical] = static_cast<uint8_t>(p[0]);
    g_vdc.save[physical] = static_cast<uint8_t>(p[0] >> 8);
    hki_printf(VDC_INFO_LEVEL, "OpCode INITIALIZE PhysDec %ld  Save %d Restore %d\n", L(physical), g_vdc.save[physical],
               g_vdc.restore[physical]);
    // Enabled last, so that the pair is in place before this command lets interrupts through.
    EnableMpegInterrupts(info, physical);
  }

  void decode_error_control() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode SET_DECODE_ERROR_CNTRL 0x%08lx  PhysDec %ld  VirtDec %ld\n",
               static_cast<unsigned long>(p[0]), L(physical), L(virt));
    c->decode_error_control = p[0];
  }

  void mute_p_frames() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode MUTE_P_FRAMES 0x%08lx  PhysDec %ld  VirtDec %ld\n",
               static_cast<unsigned long>(p[0]), L(physical), L(virt));
    // 0 and 255 are stored as they are, and values between them become one higher, so 3 is stored
    // as 4. Without the case for 255 the addition would wrap to 0 in the byte field.
    c->p_mute_count = p[0] == 0 ? 0 : p[0] == 255 ? 255 : static_cast<uint8_t>(p[0] + 1);
  }

  void error_policy() const {
    // The options are in the low half and the retry limit in the high half: 0x00050003 gives
    // options 3 and limit 5.
    c->error_options = static_cast<uint16_t>(p[0]);
    c->retry_limit = static_cast<uint16_t>(p[0] >> 16);
  }

  void shift_stc() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode SHIFT_STC %ld  PhysDec %ld  VirtDec %ld\n",
               static_cast<long>(static_cast<int32_t>(p[0])), L(physical), L(virt));
    // The word is a signed shift: 0xFFFFFFFF means -1.
    c->stc_shift = static_cast<int32_t>(p[0]);
  }

  void emergency_buffer() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode SET_EMERGENCY_BUFFER 0x%08lx\n", static_cast<unsigned long>(p[0]));
    // The decoder reads the emergency stream's 128 bytes there.
    if (!hkd_fb_range_ok(info, p[0], 128)) {
      hki_printf(HKD_PRINT_ERROR, "SET_EMERGENCY_BUFFER: 0x%08lx refused\n", static_cast<unsigned long>(p[0]));
      return;
    }
    // One address shared by all decoders, whichever one the message named. A refused offset leaves
    // the earlier address in use.
    g_vdc.emergency_buffer = p[0];
  }

  void inputflush_buffer() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode SET_INPUTFLUSH_BUFFER 0x%08lx\n", static_cast<unsigned long>(p[0]));
    if (!hkd_fb_range_ok(info, p[0], 128)) {
      hki_printf(HKD_PRINT_ERROR, "SET_INPUTFLUSH_BUFFER: 0x%08lx refused\n", static_cast<unsigned long>(p[0]));
      return;
    }
    // Shared by all decoders too, and subject to the same 128-byte range check.
    g_vdc.inputflush_buffer = p[0];
  }

  void bitrate_reports_on() const {
    c->bitrate_interval_ms = p[0];
    // Set along with each new interval, even when reports were already on. BITRATE_REPORTS_OFF
    // only stores an interval of 0.
    c->bitrate_restart = 1;
  }

  void not_recognized() const {
    hki_printf(VDC_INFO_LEVEL, "OpCode %ld Not Recognized  PhysDec %ld  VirtDec %ld\n", L(command), L(physical),
               L(virt));
  }

  void run();
};

// Payload presence is checked before this is called, so the cases listed in payload_words_needed
// can read p directly; the others must work from arg, slot and the context alone.
void Parse::run() {
  switch (command) {
    case VDC_OPEN: open_decoder(); return;
    case VDC_PAUSE: pause(); return;
    case VDC_RESUME: resume(); return;
    case VDC_SINGLE_STEP_START:
    case VDC_SINGLE_STEP_START_ASYNC:
      log("SINGLE_STEP_START");
      // The two variants differ only in the stored reply slot: the asynchronous one stores 0
      // instead of the message's slot.
      step_start(true, command == VDC_SINGLE_STEP_START ? slot : 0);
      return;
    case VDC_PLAY_NEXT_PICTURE:
    case VDC_PLAY_NEXT_PICTURE_ASYNC:
      log("PLAY_NEXT_PICTURE");
      step_start(false, command == VDC_PLAY_NEXT_PICTURE ? slot : 0);
      return;
    // The field has the inverse sense of the command, so enabling the parser stores 0.
    case VDC_ENABLE_PES_PARSER: log_and_set("ENABLE_PES_PARSER", c->pes_parser_off, 0); return;
    case VDC_DISABLE_PES_PARSER: log_and_set("DISABLE_PES_PARSER", c->pes_parser_off, 1); return;
    case VDC_ENABLE_CRC: log_and_set("ENABLE_CRC", c->crc_reports, 1); return;
    case VDC_DISABLE_CRC: log_and_set("DISABLE_CRC", c->crc_reports, 0); return;
    case VDC_SYNC_REPORTS_ON: log_and_set("SYNC_REPORTS_ON", c->sync_reports, 1); return;
    case VDC_SYNC_REPORTS_OFF: log_and_set("SYNC_REPORTS_OFF", c->sync_reports, 0); return;
    case VDC_SEQHDR_REPORTS_OFF: log_and_set("SEQHDR_REPORTS_OFF", c->seqhdr_report_mode, 0); return;
    case VDC_ERROR_REPORTS_ON: error_reports("ERROR_REPORTS_ON", 0); return;
    case VDC_ERROR_REPORTS_AUTORECOVER: error_reports("ERROR_REPORTS_AUTORECOVER", 1); return;
    case VDC_ERROR_REPORTS_OFF: log_and_set("ERROR_REPORTS_OFF", c->error_reports, 0, true); return;
    case VDC_FRAME_REPORTS_ON: log_and_set("FRAME_REPORTS_ON", c->frame_reports, 1, true); return;
    case VDC_FRAME_REPORTS_OFF: log_and_set("FRAME_REPORTS_OFF", c->frame_reports, 0, true); return;
    case VDC_STOP_PLAYBACK: stop_playback(); return;
    case VDC_STOP_IMMEDIATE: stop_immediate(); return;
    case VDC_DISABLE_INTERRUPTS: DisableMpegInterrupts(info, physical); return;
    case VDC_LOCK_FRAME: lock_frame(); return;
    case VDC_UNLOCK_FRAME: unlock_frame(); return;
    case VDC_DISCONNECT_SI: log_arg("DISCONNECT_SI", arg); return;
    case VDC_SEQHDR_REPORTS_ON: seqhdr_reports_on(); return;
    case VDC_SET_SYNCH: set_synch(); return;
    case VDC_SET_SPEED_SLOW: speed("SET_SPEED_SLOW", VDC_PLAY_SLOW); return;
    case VDC_SET_SPEED_FAST: speed("SET_SPEED_FAST", VDC_PLAY_FAST); return;
    case VDC_START: start(); return;
    case VDC_USER_DATA_ENABLE: user_data_enable(); return;
    case VDC_QUERY_DYNAMIC: query_dynamic(); return;
    case VDC_DECODE_BEHIND_SCAN: log_arg_and_set("DECODE_BEHIND_SCAN", c->decode_behind_scan); return;
    case VDC_FORCE_SEARCH_SH: log_arg_and_set("FORCE_SEARCH_SH", c->force_search_sh); return;
    case VDC_BYPASS_MPEG1_FIX: log_arg_and_set("BYPASS_MPEG1_FIX", c->bypass_mpeg1_fix); return;
    case VDC_RESERVE_FOURTH_BUFFER: log_arg_and_set("RESERVE_FOURTH_BUFFER", c->reserve_fourth_buffer); return;
    case VDC_DECIMATED_STREAM: log_arg_and_set("DECIMATED_STREAM", c->decimated_stream); return;
    case VDC_IGNORE_ERRORS: log_arg_and_set("IGNORE_ERRORS", c->ignore_errors); return;
    case VDC_EXTENSION_DATA_ENABLE: extension_data_enable(); return;
    case VDC_SELECT_FRAMES: select_frames(p[0]); return;
    case VDC_CONNECT_SI: connect_si(); return;
    case VDC_ASSIGN_STC: assign_stc(); return;
    case VDC_INITIALIZE: initialize(); return;
    case VDC_SET_DECODE_ERROR_CNTRL: decode_error_control(); return;
    case VDC_MUTE_P_FRAMES: mute_p_frames(); return;
    case VDC_SET_ERROR_POLICY: error_policy(); return;
    case VDC_SHIFT_STC: shift_stc(); return;
    case VDC_SET_EMERGENCY_BUFFER: emergency_buffer(); return;
    case VDC_SET_INPUTFLUSH_BUFFER: inputflush_buffer(); return;
    case VDC_SET_PICTURE_BUFFER_PARAMS: picture_buffer_params(); return;
    // The destination array sets the number of bytes copied, so it must not be larger than the
    // VDC_LAYOUT_WORDS words expected of the payload.
    case VDC_SET_FRAME_LAYOUT_ALT: std::memcpy(c->layout_alt, p, sizeof c->layout_alt); return;
    case VDC_SET_FRAME_LAYOUT: std::memcpy(c->layout_main, p, sizeof c->layout_main); return;
    case VDC_SET_USER_DATA_PARAMS: user_data_params(); return;
    case VDC_SET_EXTENSION_DATA_PARAMS: extension_data_params(); return;
    case VDC_TRICK_PLAY: log("TRICK_PLAY"); return;
    case VDC_BITRATE_REPORTS_ON: bitrate_reports_on(); return;
    case VDC_BITRATE_REPORTS_OFF: c->bitrate_interval_ms = 0; return;
    default: not_recognized(); return;
  }
}

}  // namespace

// Hands back the result of the lower call unchanged; Parse::reply ignores it.
uint32_t HKI_SndMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  return hkd_put_lld_message(info, word, payload);
}

void EnableMpegInterrupts(tag_HKD_DEVICE_INFO* info, uint32_t physical) {
  hkd_irq_set(info, mpeg_status_register(physical), kMpegIrqBits);
}

void DisableMpegInterrupts(tag_HKD_DEVICE_INFO* info, uint32_t physical) {
  hkd_irq_clear(info, mpeg_status_register(physical), kMpegIrqBits);
}

// Kind 3 yields the six-word synchronisation reply, every other kind the five-word picture format
// reply. The caller must supply room for six words and clear them beforehand.
void BuildReply(uint32_t kind, const VdcCntxt* c, uint32_t* out, uint32_t* out_words) {
  if (kind == 3) {
    out[1] = static_cast<uint32_t>(c->pts_minus_stc_ms);
    out[2] = c->last_pts_low;
    out[3] = c->last_pts_high;
    // Without synchronisation there is no measured delay to report, and the word is 1.
    out[5] = c->sync_mode != 0 ? c->last_sync_delay : 1;
    *out_words = 6;
    return;
  }
  // The 20 bytes are exactly the five reply words. Fields not set below go out as 0.
  uint8_t bytes[20] = {};
  // The index counts 16-bit units, so half(1) fills bytes 2 and 3 and half(7) fills bytes 14 and
  // 15.
  auto half = [&](int n, uint16_t v) { std::memcpy(bytes + 2 * n, &v, 2); };
  bytes[0] = c->aspect_ratio;
  half(1, c->coded_width);
  half(2, c->coded_height);
  half(3, c->display_width);
  half(4, c->display_height);
  // 255 stands for no current decode target.
  bytes[10] = c->decode_target ? c->decode_target->desc.buffer_index : 255;
  // Only the exact product 442368 selects 768 x 576; any other value, including one not yet set,
  // reports 1920 x 1088.
  const bool sd = c->max_frame_size == 768u * 576u;
  half(7, sd ? 768 : 1920);
  half(8, sd ? 576 : 1088);
  std::memcpy(out, bytes, sizeof bytes);
  *out_words = 5;
}

// Returns 0 on every path, so the caller cannot tell a refused command from one that was carried
// out.
uint32_t HKI_ParseVDCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  if (!info) return 0;
  // A payload pointer passed without the flag in the word is ignored, so handlers see null.
  Parse m{info,
          word,
          (word & HKD_MSG_PAYLOAD) ? payload : nullptr,
          vdc_msg_physical(word),
          vdc_msg_virtual(word),
          vdc_msg_command(word),
          vdc_msg_arg(word),
          vdc_msg_slot(word),
          nullptr};
  // Looked up separately because it needs the decoder numbers decoded above. It must be set before
  // run(), whose handlers use it without a check.
  m.c = vdc_context(m.physical, m.virt);
  // A command that reads payload words needs a payload to read them from.
  if (payload_words_needed(m.command) && !m.p) {
    hki_printf(HKD_PRINT_ERROR, "OpCode %ld without payload  PhysDec %ld  VirtDec %ld\n", L(m.command), L(m.physical),
               L(m.virt));
    return 0;
  }
  m.run();
  return 0;
}
