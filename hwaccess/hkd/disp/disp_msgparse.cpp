// The display component's message parser: the display's timing record,
// configuration flags, VBI queues, copy-generation settings, snapshot and
// CRC reporting, gamma load request and the vblank-change handshake, with
// the replies and the requests it forwards to user space.
#include <cstring>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/uapi/vyr_print_args.h"

// Splits a message word into opcode, display and a five-bit length, then updates shared state or
// calls the vblank, VBI, CRC, snapshot and genlock helpers. HkiDispParseMsg is the way in: it
// turns away a display without state and a payload that is too short before it changes anything,
// so the helpers index by display and read payload words without checks of their own. The state
// sits in g_hkd_disp, ovl_genlock and g_hkd_device_state. A timing record has to arrive before
// vblank is enabled, because enabling derives the colour field sequence from the stored mode.
HkdDispState g_hkd_disp;

namespace {

constexpr char kFile[] = "hkd/disp/disp_msgparse";
constexpr uint32_t kVbiTrace = 0x80100000;

using vyr::L;

// The result is more than trace text: display_free takes a null name as the mark of an undefined
// opcode. A per-display opcode left out of this table must therefore be listed there by hand, or
// it would pass the display check. The three VBI families span DISP_VBI_METHODS consecutive
// opcodes each, hence the range tests after the switch.
const char* name_of(uint32_t op) {
  switch (op) {
    case DISP_HKI_SET_CONFIG: return "DISP_HKI_SET_CONFIG";
    case DISP_HKI_SET_CRC_PARAM: return "DISP_HKI_SET_CRC_PARAM";
    case DISP_HKI_ENABLE_VBLANK: return "DISP_HKI_ENABLE_VBLANK";
    case DISP_HKI_VBI_PASS_THROUGH: return "DISP_HKI_VBI_PASS_THROUGH";
    case DISP_HKI_ENABLE_GENLOCK: return "DISP_HKI_ENABLE_GENLOCK";
    case DISP_HKI_SET_ASPECT_RATIO: return "DISP_HKI_SET_ASPECT_RATIO";
    case DISP_HKI_SET_SNAPSH_PARAM: return "DISP_HKI_SET_SNAPSH_PARAM";
    case DISP_HKI_CLEAR_CONFIG: return "DISP_HKI_CLEAR_CONFIG";
    case DISP_HKI_SET_GET_NABTS: return "DISP_HKI_SET_GET_NABTS";
    case DISP_HKI_SET_GET_TELETEXT: return "DISP_HKI_SET_GET_TELETEXT";
    case DISP_HKI_INITIATE_VBLANK_CHANGE: return "DISP_HKI_INITIATE_VBLANK_CHANGE";
    case DISP_HKI_CGMS_ENCODE: return "DISP_HKI_CGMS_ENCODE";
    case DISP_HKI_CGMS_SET_PARAM: return "DISP_HKI_CGMS_SET_PARAM";
    case DISP_HKI_LOAD_GAMMA_LUT: return "DISP_HKI_LOAD_GAMMA_LUT";
    case DISP_HKI_SET_STC: return "DISP_HKI_SET_STC";
    case DISP_HKI_END_VBLANK_CHANGE: return "DISP_HKI_END_VBLANK_CHANGE";
    case DISP_HKI_MODE_SET_REQUEST: return "DISP_HKI_MODE_SET_REQUEST";
    case DISP_HKI_ENABLE_HDTV_DISPLAY: return "DISP_HKI_ENABLE_HDTV_DISPLAY";
    case DISP_HKI_ENABLE_HDTV_DISPLAY_FLAG: return "DISP_HKI_ENABLE_HDTV_DISPLAY";
    case DISP_HKI_SET_DISP0_VTOTAL: return "DISP_HKI_SET_DISP0_VTOTAL";
    default: break;
  }
  if (op >= DISP_HKI_SET_VBI_ENCODER && op < DISP_HKI_SET_VBI_ENCODER + DISP_VBI_METHODS)
    return "DISP_HKI_SET_VBI_ENCODER";
  if (op >= DISP_HKI_FLUSH_VBI_ENCODER && op < DISP_HKI_FLUSH_VBI_ENCODER + DISP_VBI_METHODS)
    return "DISP_HKI_FLUSH_VBI_ENCODER";
  if (op >= DISP_HKI_CONFIG_VBI_ENCODER && op < DISP_HKI_CONFIG_VBI_ENCODER + DISP_VBI_METHODS)
    return "DISP_HKI_CONFIG_VBI_ENCODER";
  return nullptr;
}

// Opcodes whose work needs no per-display state (their display field may
// be any value).
bool display_free(uint32_t op) {
  switch (op) {
    case DISP_HKI_SET_GET_NABTS:
    case DISP_HKI_SET_GET_TELETEXT:
    case DISP_HKI_LOAD_GAMMA_LUT:
    case DISP_HKI_CLEAR_SD1_RESYNC_BIT:
    case DISP_HKI_ENABLE_HDTV_DISPLAY:
    case DISP_HKI_SET_DISP0_VTOTAL: return true;
    default:
      // An undefined opcode counts as display-free and so reaches the parser's default case, which
      // answers 0. The four opcodes compared here have no name above but do use per-display state.
      return name_of(op) == nullptr && op != DISP_HKI_SEND_CRTC_INFO && op != DISP_HKI_GET_VBI_DATA_FORMAT &&
             op != DISP_HKI_SET_SYNC && op != DISP_HKI_ENABLE_FRC;
  }
}

// Payload words each opcode reads.
uint32_t words_needed(uint32_t op) {
  // These are minimums, checked once in HkiDispParseMsg so that the cases can index the payload
  // directly. An opcode whose payload is optional or of variable length, such as the gamma load or
  // the mode-set request, stays at 0 and has to look at the given count itself.
  switch (op) {
    case DISP_HKI_SET_CONFIG:
    case DISP_HKI_SET_CRC_PARAM:
    case DISP_HKI_SET_ASPECT_RATIO:
    case DISP_HKI_SET_SNAPSH_PARAM:
    case DISP_HKI_CLEAR_CONFIG:
    case DISP_HKI_SET_STC:
    case DISP_HKI_SET_SYNC:
    case DISP_HKI_ENABLE_FRC:
    case DISP_HKI_SET_DISP0_VTOTAL: return 1;
    case DISP_HKI_ENABLE_GENLOCK: return 3;
    case DISP_HKI_CGMS_ENCODE: return 10;
    case DISP_HKI_CGMS_SET_PARAM: return 2;
    case DISP_HKI_SEND_CRTC_INFO: return DISP_CRTC_INFO_WORDS;
    default: break;
  }
  if (op >= DISP_HKI_SET_VBI_ENCODER && op < DISP_HKI_SET_VBI_ENCODER + DISP_VBI_METHODS) return 1;
  if (op >= DISP_HKI_CONFIG_VBI_ENCODER && op < DISP_HKI_CONFIG_VBI_ENCODER + DISP_VBI_METHODS) return 3;
  return 0;
}

// Keeps the request's upper bits, so the asker can match the answer, and replaces the length with
// 1. Bit 31 says that a payload follows.
void reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t value) {
  uint32_t payload[1] = {value};
  hkd_put_lld_message(info, (word & ~0x1Fu) | 0x80000001u, payload);
}

// Clears bit 31 and the length but keeps the other bits. A request that came without payload and
// with length 0 is thus echoed unchanged.
void empty_reply(tag_HKD_DEVICE_INFO* info, uint32_t word) { hkd_put_lld_message(info, word & ~0x8000001Fu, nullptr); }

// Copies the record field by field and derives the rest from it. The totals arrive less one, so
// 863 and 624 stand for 864 dots by 625 lines. The caller has checked that all the words are
// there.
void store_crtc_info(HkdDispDisplay& disp, const uint32_t* w) {
  ModeInfo& m = disp.mode;
  m.uwHTotal = w[0];
  m.uwVTotal = w[1];
  m.uwInterlaceEn = static_cast<uint8_t>(w[2]);
  m.ulHStart = w[3];
  m.uwYStart = w[4];
  m.ulHEnd = w[5];
  m.ulYEnd = w[6];
  m.ulScale = w[11];
  m.ulScaleFixed = w[12];
  m.ulScaleOne = w[13];
  m.dtoClockType = static_cast<uint8_t>(w[14]);
  m.ulModeIndex = w[15];
  m.ulRateBase = w[16];
  m.ulDtoIncrement = w[17];
  m.ulDtoCorrection = w[18];
  m.ulDtoDenominator = w[19];
  m.ulDclkHz = w[20];
  m.ulXclkHz = w[21];
  m.ulOutputFormat = w[22];
  m.ulSynthesiser = w[27];
  m.ulPullLimit = w[28];
  // The limit is held to 2..2500 only when both words are nonzero: 9000 becomes 2500 and 1 becomes
  // 2. With w[27] zero, the raw value stored above stays.
  if (w[27] != 0 && w[28] != 0) m.ulPullLimit = w[28] < 2 ? 2 : w[28] > 2500 ? 2500 : w[28];
  m.ulNominalHz = w[29];
  m.ulPixelDoubling = w[30];
  // The sum and product are formed in 64 bits and then cut to 32. A cut product of zero would
  // divide by zero, so it yields all ones instead. A base of 13,500,000 over 864 x 625 gives 25.
  const uint64_t dots = (uint64_t{m.uwHTotal} + 1) * (uint64_t{m.uwVTotal} + 1);
  const uint32_t product = static_cast<uint32_t>(dots);
  m.ulRatePerFrame = product == 0 ? 0xFFFFFFFFu : m.ulRateBase / product;
  disp.h_start = w[3];
  disp.h_end = w[5];
  m.uwFmultNumerator = 1;
  m.uwFmultDenominator = 1;
  // Must follow the store of ulModeIndex, which disp_mode_kind looks up. The kind is at most 15,
  // so the shift stays in range, and a mode outside the table sets bit 0.
  m.DisplayTypeMask = 1u << disp_mode_kind(&m);
}

// Demands the exact length, since a short record would leave the mode half old and half new.
// Storing comes first because the field period is worked out from the stored mode.
uint32_t send_crtc_info(tag_HKD_DEVICE_INFO*, HkdDispDisplay& disp, uint32_t word, const uint32_t* w) {
  if ((word & 0x1F) != DISP_CRTC_INFO_WORDS) return DISP_BAD;
  store_crtc_info(disp, w);
  ModeInfo& m = disp.mode;
  // Rounds to the nearest kHz, so a clock below 500 Hz becomes 0: 499 + 500 is 999, and 999 / 1000
  // is 0.
  const uint32_t khz = (m.ulDclkHz + 500) / 1000;
  float scale;
  // This word carries the bits of a float. They are copied out for the trace, while the stored
  // ulScale keeps the raw word.
  std::memcpy(&scale, &w[11], sizeof scale);
  const uint32_t frame = (m.uwHTotal + 1) * (m.uwVTotal + 1);
  // An interlaced frame is halved to get one field: 864 x 625 is 540,000 dots, half is 270,000,
  // and times 1000 over 13,500 kHz gives 20,000 us. At 0 kHz the earlier period stays, though the
  // rest of the record has been stored.
  if (khz != 0) m.ulFieldPeriodUs = ((frame >> (m.uwInterlaceEn & 31)) * 1000) / khz;
  hki_printf(
      DISP_TRACE,
      "DISP_HKI_SEND_CRTC_INFO %ld %ld %ld %ld %ld %ld %ld %f %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld ; %ld\n",
      L(w[0]), L(w[1]), L(w[2]), L(w[3]), L(w[4]), L(w[5]), L(w[6]), static_cast<double>(scale), L(w[12]), L(w[13]),
      L(w[14]), L(w[15]), L(w[16]), L(w[17]), L(w[18]), L(w[19]), L(w[20]), L(w[21]), L(w[22]), L(m.ulFieldPeriodUs));
  if (khz == 0) hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "HkiDispParseMsg: DCLKInKHz = 0, div. by zero!!");
  return 0;
}

// The full set-up runs only on the change from off to on, so a repeated enable keeps the callbacks
// already registered. What lies outside that branch, the primed flags and the settled flag, is
// reset on a repeat too.
void enable_vblank(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t on) {
  HkdDispDisplay& disp = g_hkd_disp.display[d];
  tag_DISP_CALLBACK_LIST& list = g_hkd_disp.vblank[d];
  if (on) {
    if (!list.enabled) {
      disp.resync_request = 0xFFFF;
      const uint32_t kind = disp_mode_kind(&disp.mode);
      disp.colour_field_enabled = kind >= 1 && kind <= 3 ? 1 : 0;
      // The sequence is 4 fields long for kind 1 and 8 for kinds 2 and 3. Other kinds have none,
      // and the zero modulus goes with the enabled flag being 0.
      disp.colour_field_modulus = kind == 1 ? 4 : (kind == 2 || kind == 3) ? 8 : 0;
      disp.colour_field_counter = 0;
      disp.crc_state = 0;
      hkd_irq_set(info, DISP_IRQ_SOURCE, DISP_IRQS[d]);
      // The lists are emptied before the handler is added below, or it would be dropped again.
      // Entry 2 is the combined list, and it is emptied along with the display's own.
      hki_init_vblank_callback(info, d);
      hki_init_vline_callback(info, d);
      g_hkd_disp.vblank[d].enabled = g_hkd_disp.vblank[2].enabled = 1;
      g_hkd_disp.vline[d].enabled = g_hkd_disp.vline[2].enabled = 1;
      hki_add_vblank_callback(info, hkd_irq_vblank_handler, 0, d);
    }
    for (tag_DISP_VBI_QUEUE& q : disp.vbi) q.primed = 0;
  } else if (list.enabled) {
    hkd_irq_clear(info, DISP_IRQ_SOURCE, DISP_IRQS[d]);
    hki_init_vblank_callback(info, d);
    hki_init_vline_callback(info, d);
    g_hkd_disp.vline[d].enabled = 0;
    g_hkd_disp.vblank[d].enabled = 0;
    hki_remove_vblank_callback(info, hkd_irq_vblank_handler, 0, d);
  }
  ovl_genlock[d].vblank_settled = 0;
}

// Bits 0, 1 and 2 switch on the CRC, the snapshots and the mode-set forwarding. Bits add to those
// already set, so 1 followed by 2 leaves config at 3; only clear_config takes them away.
void set_config(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t bits) {
  HkdDispDisplay& disp = g_hkd_disp.display[d];
  if (bits & 1u) {
    disp_enableCRC(info, d, 1);
    disp.crc_state = 0;
  }
  if (bits & 2u) {
    // Resets the whole record, so a period set earlier falls back to 1. DISP_HKI_SET_SNAPSH_PARAM
    // has to come after this message to last.
    disp.snapshot = {};
    disp.snapshot.Freq = 1;
    disp.snapshot.enabled = 1;
    SS_Struct ss = {};
    ss.WhichDisplay = d;
    ss.kind = 2;
    ss.trigger_flag = disp.capture_index;
    ss.latched = 1;
    ss.stc_select[0] = ovl_genlock[d].stc_select[0];
    ss.stc_select[1] = ovl_genlock[d].stc_select[1];
    ss.timing = &disp.mode;
    ovl_snapshot(info, &ss);
    // The interrupt goes on last, once the record and the trigger are set up.
    hkd_irq_set(info, DISP_IRQ_SOURCE, DISP_SNAPSHOT_BIT[d]);
  }
  if (bits & 4u) disp.mode_set_forwarding = 1;
  disp.config |= bits;
}

// Undoes set_config bit by bit and leaves unnamed bits alone. The snapshot period is kept, but the
// next enable resets it anyway.
void clear_config(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t bits) {
  HkdDispDisplay& disp = g_hkd_disp.display[d];
  if (bits & 1u) disp_enableCRC(info, d, 0);
  if (bits & 2u) {
    disp.snapshot.enabled = 0;
    hkd_irq_clear(info, DISP_IRQ_SOURCE, DISP_SNAPSHOT_BIT[d]);
  }
  if (bits & 4u) disp.mode_set_forwarding = 0;
  disp.config &= ~bits;
}

void enable_hdtv(tag_HKD_DEVICE_INFO* info, uint32_t word) {
  // The switch is the lowest bit of the length field and not a payload word, so an even length
  // turns the output off.
  const uint32_t on = word & 1u;
  hki_printf(DISP_TRACE, "OpCode DISP_HKI_ENABLE_HDTV_DISPLAY %ld\n", L(on));
  disp_field(info, dispreg::OUTPUT_ENABLE, 31, 1, on);
  disp_field(info, dispreg::CRTC_GEN_CNTL, 16, 1, on);
}

}  // namespace

// Null for a display field beyond the table. The parser calls this for display-free opcodes too,
// which must not use the result.
HkdDispDisplay* disp_display(uint32_t display) {
  return display < HKD_DISPLAYS ? &g_hkd_disp.display[display] : nullptr;
}
const ModeInfo* disp_mode_info(uint32_t display) {
  return display < HKD_DISPLAYS ? &g_hkd_disp.display[display].mode : nullptr;
}

// The kind is the low four bits of the table entry. A null mode or an index past the table gives
// 0, the same as an entry whose kind is 0.
uint32_t disp_mode_kind(const ModeInfo* mode) {
  return mode && mode->ulModeIndex < HKD_SUBFORMATS ? subformat[mode->ulModeIndex] & 0xFu : 0;
}
// The rate sits in bits 24 to 30 of the same entry; bit 31 is masked off.
uint32_t disp_mode_rate(const ModeInfo* mode) {
  return mode && mode->ulModeIndex < HKD_SUBFORMATS ? (subformat[mode->ulModeIndex] >> 24) & 0x7Fu : 0;
}

// Returns 0 for a handled, ignored or undefined message and DISP_BAD for a refused one. The VBI
// configuration and the sync setting return what their helpers answer.
uint32_t HkiDispParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t op = disp_msg_opcode(word);
  const uint32_t d = disp_msg_display(word);
  const uint32_t length = word & 0x1Fu;
  // Without bit 31 the length field holds a plain value and not a word count, so no payload words
  // count as given. Opcodes such as DISP_HKI_ENABLE_VBLANK read that value from length.
  const uint32_t given = (word & 0x80000000u) && payload ? length : 0;
  if (const char* name = name_of(op)) {
    if (op != DISP_HKI_SET_SYNC && op != DISP_HKI_CLEAR_SD1_RESYNC_BIT && op != DISP_HKI_ENABLE_HDTV_DISPLAY &&
        op != DISP_HKI_SET_DISP0_VTOTAL)
      hki_printf(DISP_TRACE, "OpCode %s DISP%ld\n", name, L(d));
  }
  // Per-display state exists for displays 0 and 1 only.
  if (d >= HKD_DISPLAYS && !display_free(op)) return DISP_BAD;
  // From here on w holds at least the words the opcode needs, and disp is non-null for opcodes
  // that keep per-display state.
  if (given < words_needed(op)) return DISP_BAD;
  const uint32_t* w = payload;
  HkdDispDisplay* disp = disp_display(d);

  if (op >= DISP_HKI_SET_VBI_ENCODER && op < DISP_HKI_SET_VBI_ENCODER + DISP_VBI_METHODS) {
    const uint32_t m = op - DISP_HKI_SET_VBI_ENCODER;
    disp_vbi_written(info, d, m, w[0]);
    const tag_DISP_VBI_QUEUE& q = disp->vbi[m];
    hki_printf(DISP_TRACE, "RECEIVE Size %lx Rd %lx Wr %lx\n", static_cast<unsigned long>(w[0]),
               static_cast<unsigned long>(q.read), static_cast<unsigned long>(q.write));
    return 0;
  }
  if (op >= DISP_HKI_FLUSH_VBI_ENCODER && op < DISP_HKI_FLUSH_VBI_ENCODER + DISP_VBI_METHODS) {
    const uint32_t m = op - DISP_HKI_FLUSH_VBI_ENCODER;
    // For methods 5 and 6 the render bit is cleared before the queue is flushed.
    if (m == 5 || m == 6) disp_clear_bits(info, dispreg::SD1_VBI_RENDER_CNTL, 1u << 2);
    disp_vbi_flush(info, d, m);
    return 0;
  }
  if (op >= DISP_HKI_CONFIG_VBI_ENCODER && op < DISP_HKI_CONFIG_VBI_ENCODER + DISP_VBI_METHODS) {
    hki_printf(DISP_TRACE, "CONFIG Offset %lx, Size %lx, RendBuff %lx\n", static_cast<unsigned long>(w[0]),
               static_cast<unsigned long>(w[1]), static_cast<unsigned long>(w[2]));
    return disp_vbi_config(info, d, op - DISP_HKI_CONFIG_VBI_ENCODER, w[0], w[1], w[2]);
  }

  switch (op) {
    case DISP_HKI_SET_CONFIG: set_config(info, d, w[0]); return 0;
    case DISP_HKI_SET_CRC_PARAM:
      disp_setCRC_Param(info, d, 1, w[0] & 1u);
      disp_setCRC_Param(info, d, 2, (w[0] >> 1) & 0x1Fu);
      return 0;
    case DISP_HKI_ENABLE_VBLANK: enable_vblank(info, d, length); return 0;
    case DISP_HKI_SEND_CRTC_INFO: return send_crtc_info(info, *disp, word, w);
    case DISP_HKI_VBI_PASS_THROUGH: {
      const uint32_t capture = disp->capture_index & 0xFFu;
      // Refused before the flags change, so they cannot claim a pass-through that the display-list
      // manager was never told about.
      if (capture >= HKD_CAPTURES) return DISP_BAD;
      const uint32_t on = length != 0 ? 1 : 0;
      disp->vbi_pass_through = disp->vbi_pass_rearm = on;
      hkd_service_ops()->dlm_set_vbi_pass_through(info, DLM_SOURCE_CAPTURE, capture, on, d);
      return 0;
    }
    // The record is filled and its old phases are wiped before the state machine is started, so it
    // begins with the new settings. A nonzero enable word is passed on as 1.
    case DISP_HKI_ENABLE_GENLOCK: {
      tag_GENLOCK_RECORD& g = ovl_genlock[d];
      g.followed_overlay = w[0];
      g.enable = w[1];
      g.report = w[2];
      std::memset(g.phase, 0, sizeof g.phase);
      g.vblank_settled = 0;
      GenlockStateMachine(info, d, w[1] != 0 ? 1 : 0);
      return 0;
    }
    case DISP_HKI_SET_ASPECT_RATIO: disp->aspect_ratio = w[0]; return 0;
    case DISP_HKI_SET_SNAPSH_PARAM: disp->snapshot.Freq = w[0]; return 0;
    case DISP_HKI_CLEAR_CONFIG: clear_config(info, d, w[0]); return 0;
    case DISP_HKI_SET_GET_NABTS: reply(info, word, 38); return 0;
    case DISP_HKI_SET_GET_TELETEXT: reply(info, word, 42); return 0;
    case DISP_HKI_GET_VBI_DATA_FORMAT: {
      const uint32_t capture = disp->capture_index;
      // A capture index out of range is answered with all ones and not refused, so the asker still
      // gets its reply.
      const uint32_t format = capture >= HKD_CAPTURES ? 0xFFFFFFFFu : vc_vbi_data_format[capture];
      hki_printf(kVbiTrace, "OpCode DISP_HKI_GET_VBI_DATA_FORMAT %ld\n", L(d));
      hki_printf(kVbiTrace, "   Format %lx\n", static_cast<unsigned long>(format));
      reply(info, word, format);
      return 0;
    }
    case DISP_HKI_INITIATE_VBLANK_CHANGE:
      if (d == 0) {
        // The whole request word is kept and nothing is sent yet, so the asker waits for an answer
        // at a later vertical blank. There is one slot: a second request before that replaces the
        // first.
        g_hkd_device_state.vblank_substitute_message = word;
        g_hkd_device_state.vblank_substitute_state = 1;
      } else {
        hki_printf(DISP_ERROR, "DISP_HKI_INITIATE_VBLANK_CHANGE not supported for Display %ld \n", L(d));
        // Answered at once, or the asker would wait for a reply that display 1 never produces.
        empty_reply(info, word);
      }
      ovl_genlock[d].vblank_settled = 0;
      return 0;
    case DISP_HKI_CGMS_ENCODE: std::memcpy(disp->cgms.words, w, sizeof disp->cgms.words); return 0;
    case DISP_HKI_CGMS_SET_PARAM:
      // A kind other than 3 is accepted with 0 and ignored.
      if (w[0] == 3) disp->cgms.enable = w[1];
      return 0;
    case DISP_HKI_LOAD_GAMMA_LUT:
      if (d == 0) {
        g_hkd_disp.gamma_pending = 1;
        g_hkd_disp.gamma_state = 0;
        // The table number is optional. Without a payload the load is still marked pending and
        // uses the numbers set before.
        if (given >= 1) g_hkd_disp.gamma_lut = g_hkd_disp.gamma_second = static_cast<uint8_t>(w[0]);
      } else {
        hki_printf(DISP_ERROR, "DISP_HKI_LOAD_GAMMA_LUT not supported for Display %ld \n", L(d));
        empty_reply(info, word);
      }
      return 0;
    case DISP_HKI_SET_STC:
      // Each selector is four bits wide, the first from bit 16 and the second from bit 0:
      // 0x00030002 gives 3 and 2.
      ovl_genlock[d].stc_select[0] = static_cast<uint8_t>((w[0] >> 16) & 0xFu);
      ovl_genlock[d].stc_select[1] = static_cast<uint8_t>(w[0] & 0xFu);
      return 0;
    case DISP_HKI_END_VBLANK_CHANGE:
      // Ending the change also drops a request that is still waiting on display 0. The settled
      // flag is set for either display.
      if (d == 0) g_hkd_device_state.vblank_substitute_state = 0;
      ovl_genlock[d].vblank_settled = 1;
      return 0;
    case DISP_HKI_SET_SYNC: return hki_disp_set_sync(info, w[0], d);
    case DISP_HKI_MODE_SET_REQUEST:
      if (disp->mode_set_forwarding) {
        // The message sent always has 20 words, matching the 0x14 in the low five bits of its
        // word. A shorter request is padded with zeros and a longer one is cut.
        uint32_t request[20] = {};
        std::memcpy(request, w, (given < 20 ? given : 20) * 4);
        // A failed send is only traced; the caller still gets 0. With forwarding off, the request
        // is dropped in the same way without an error.
        if (hkd_put_lld_message(info, 0x81200174u | d << 17, request) != 0)
          hki_printf(DISP_ERROR, "disp error sending ModeSetRequest\n");
      }
      return 0;
    case DISP_HKI_ENABLE_FRC:
      ovl_genlock[d].frc_enabled = w[0] != 0 ? 1 : 0;
      hki_printf(DISP_TRACE, "Received DISP_HKI_ENABLE_FRC status: %ld.\n", L(w[0]));
      return 0;
    case DISP_HKI_CLEAR_SD1_RESYNC_BIT:
      g_hkd_disp.sd1_resync_countdown = 0;
      disp_clear_bits(info, dispreg::SD1_MAIN_CNTL, 1u << 1);
      return 0;
    case DISP_HKI_ENABLE_HDTV_DISPLAY: enable_hdtv(info, word); return 0;
    // Stores the length field itself, so the value can be 0 to 31.
    case DISP_HKI_ENABLE_HDTV_DISPLAY_FLAG: disp->hdtv_display = length; return 0;
    case DISP_HKI_SET_DISP0_VTOTAL:
      g_hkd_disp.vtotal_request = w[0];
      // The same word serves as the on/off switch: a request with one payload word has length 1,
      // whose low bit turns the output on.
      enable_hdtv(info, word);
      return 0;
    default: hki_printf(DISP_TRACE, "DISP HKI: Message undefined\n"); return 0;
  }
}
