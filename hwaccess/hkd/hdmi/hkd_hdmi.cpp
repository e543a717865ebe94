// The HDMI receiver component's parser and receiver control (hkd_hdmi.h).
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"

#include <cstring>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

// There is a single control block, which is why most functions here accept only hwInst 0.
HkdHdmiControlBlock g_hkd_hdmi;

// After this powerMode is 0, so a start or stop prints the powered-down warning until
// HkdHdmi_Reset sets mode 2.
void hkd_hdmi_module_init() { std::memset(&g_hkd_hdmi, 0, sizeof g_hkd_hdmi); }

namespace {

constexpr uint32_t kHdmiError = 0x80000001;
constexpr uint32_t kHdmiIrqSource = 68;
constexpr uint32_t kHdmiIrqBit = 0x200;
constexpr uint32_t kMuteColour = 0xE04B;  // three bytes
constexpr uint32_t kIntrMask = 0xE041;    // seven bytes
constexpr uint32_t kPllIndex = 0x0008;
constexpr uint32_t kPllData = 0x000C;
constexpr uint32_t kAnyLength = 0xFFFFFFFFu;

// Hardware bit b becomes event b + 1, so bit 0 gives event 1 and bit 51 gives event 52. Bits 52 to
// 55 have no event and give 0.
constexpr uint8_t event_table_entry(uint32_t bit) { return bit < 52 ? static_cast<uint8_t>(bit + 1) : 0; }

// A null name prints as UNKNOWN! but does not by itself make the opcode invalid.
struct OpcodeRow {
  const char* name;
  uint32_t words;  // the payload words required; kAnyLength any
};

// The opcode is the row's position, so rows must not be moved or left out. Opcodes from 19 up give
// null. Row 17 has no name but still requires one payload word.
const OpcodeRow* opcode_row(uint32_t opcode) {
  // clang-format off
  static constexpr OpcodeRow kRows[] = {
      {"HDMI_HKI_INIT", 0},         {"HDMI_HKI_SHUTDOWN", 0},   {"HDMI_HKI_START", 1},
      {"HDMI_HKI_STOP", 1},         {"HDMI_HKI_CONNECT", 3},    {"HDMI_HKI_DISCONNECT", 3},
      {"HDMI_HKI_CONNECT_DBG", 14}, {"HDMI_HKI_SET_PORT", 1},   {nullptr, kAnyLength},
      {"HDMI_HKI_GET_VERSION", kAnyLength}, {"HDMI_HKI_INFO", kAnyLength}, {"HDMI_HKI_INFO_RQST", 1},
      {nullptr, kAnyLength},        {"HDMI_HKI_SET_POWER_MODE", 1}, {"HDMI_HKI_GET_POWER_MODE", 0},
      {"HDMI_HKI_SET_UNMUTE_MODE", 2}, {"HDMI_HKI_GET_UNMUTE_MODE", 1}, {nullptr, 1},
      {nullptr, kAnyLength},
  };
  // clang-format on
  return opcode < sizeof kRows / sizeof kRows[0] ? &kRows[opcode] : nullptr;
}

// Null when the frame buffer is not mapped or the range check refuses offset and length; callers
// test this before they read.
uint8_t* hdmi_vmem(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes) {
  if (!info->fb_base || !hkd_fb_range_ok(info, offset, bytes)) return nullptr;
  return const_cast<uint8_t*>(info->fb_base) + offset;
}

void wr8(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint8_t value) {
  lld_wr8(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
uint32_t rd32(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
// Clears before it sets, so a bit named in both masks ends up set. Bits in neither mask keep their
// value.
void rmw32(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t clear, uint32_t set) {
  hkd_reg_write(info, offset, (rd32(info, offset) & ~clear) | set);
}

// A reply of `count` words to the word the dispatcher handed over.
void reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t count, uint32_t* words, const char* who, int line) {
  // The low five bits hold the payload length, so they are replaced by the reply's count while the
  // bits above them stay. A request with length 0 is answered, for one word, with length 1 and the
  // payload flag set.
  const uint32_t r = (word & ~0x1Fu) | HKD_MSG_PAYLOAD | count;
  const uint32_t result = hkd_put_lld_message(info, r, words);
  if (result) hk_printk("%s:%d -- ERROR sending response (%d)\n", who, line, static_cast<int>(result));
}

// True means the caller must return without acting.
bool bad_instance(uint32_t hwInst, const char* who) {
  if (hwInst == 0) return false;
  hki_printf(kHdmiError, "%s: hwInst out of range (%d)\n", who, static_cast<int>(hwInst));
  return true;
}

// The result is only printed. Callers cannot see a failure and update their own state regardless.
void control(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t command, const char* who) {
  const int result = HfwHDMI_Control(info, hwInst, command);
  hki_printf(kHdmiError, "\n%s: HfwHDMI_Control(%d, %d, %d)\n", who, static_cast<int>(hwInst),
             static_cast<int>(command), result);
}

// A warning only; the command is still sent.
void warn_if_powered_down(const char* who) {
  if (g_hkd_hdmi.powerMode == 0) hk_printk("\nWARNING: %s called when core powered down\n", who);
}

}  // namespace

// clang-format off
const uint8_t HW_INT_TO_FW_INT_BITS[56] = {
#define VYR_ROW(b) event_table_entry(b), event_table_entry(b + 1), event_table_entry(b + 2), event_table_entry(b + 3), \
                   event_table_entry(b + 4), event_table_entry(b + 5), event_table_entry(b + 6), event_table_entry(b + 7)
    VYR_ROW(0), VYR_ROW(8), VYR_ROW(16), VYR_ROW(24), VYR_ROW(32), VYR_ROW(40), VYR_ROW(48),
#undef VYR_ROW
};
// clang-format on

const char* getOpcodeName(uint32_t opcode) {
  // Covers both an opcode beyond the table and a row without a name, so the result can always be
  // printed.
  const OpcodeRow* row = opcode_row(opcode);
  return row && row->name ? row->name : "UNKNOWN!";
}

const char* GetHfwEventName(uint32_t event) {
  // clang-format off
  static constexpr const char* kNames[53] = {
      "HFW_HDMI_EVENT_INVALID", "HFW_HDMI_EVENT_SW_INT", "HFW_HDMI_EVENT_SET_MUTE", "HFW_HDMI_EVENT_UNPLUG",
      "HFW_HDMI_EVENT_PLL_UNLOCK", "HFW_HDMI_EVENT_PCLK_CHANGE", "HFW_HDMI_EVENT_SCDT_CHANGE",
      "HFW_HDMI_EVENT_CKDT_CHANGE", "HFW_HDMI_EVENT_HDMI_DVI", "HFW_HDMI_EVENT_FS_CHANGE", "HFW_HDMI_EVENT_AAC_DONE",
      "HFW_HDMI_EVENT_AUDIO_LINK_ERROR", "HFW_HDMI_EVENT_SPDIF_ERROR", "HFW_HDMI_EVENT_ECC_ERROR", nullptr, nullptr,
      nullptr, "HFW_HDMI_EVENT_AUDIOMODE_CHANGE", "HFW_HDMI_EVENT_INVALID_DSD", "HFW_HDMI_EVENT_STATIC_DSD",
      "HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK", "HFW_HDMI_EVENT_AUDIO_FIFO_UNDER", "HFW_HDMI_EVENT_AUDIO_FIFO_OVER",
      "HFW_HDMI_EVENT_AUDIO_FIFO_EMPTY", "HFW_HDMI_EVENT_AUDIO_FIFO_FULL", "HFW_HDMI_EVENT_VIDEO_COLORMODE_CHANGE",
      "HFW_HDMI_EVENT_VIDEO_COLORDEPTH_CHANGE", "HFW_HDMI_EVENT_VIDEO_DPHASE_CHANGE",
      "HFW_HDMI_EVENT_INTERLACE_PROGRESSIVE_CHANGE", "HFW_HDMI_EVENT_HSYNC_CHANGE", "HFW_HDMI_EVENT_VSYNC_CHANGE",
      "HFW_HDMI_EVENT_POLARITY_CHANGE", "HFW_HDMI_EVENT_VSYN_DETECT", "HFW_HDMI_EVENT_GOT_AUDIO",
      "HFW_HDMI_EVENT_NO_AVI", "HFW_HDMI_EVENT_AUDIO_ECC_ERROR", "HFW_HDMI_EVENT_AUDIO_NCTS_ERROR",
      "HFW_HDMI_EVENT_AUDIO_N_CHANGE", "HFW_HDMI_EVENT_AUDIO_CTS_CHANGE", "HFW_HDMI_EVENT_VFIFO_UNDERFLOW",
      "HFW_HDMI_EVENT_VFIFO_OVERFLOW", "HFW_HDMI_EVENT_NEW_CP", "HFW_HDMI_EVENT_NEW_AVI", "HFW_HDMI_EVENT_NEW_ACP",
      "HFW_HDMI_EVENT_NEW_SPD", "HFW_HDMI_EVENT_NEW_AUDIO", "HFW_HDMI_EVENT_NEW_MPEG",
      "HFW_HDMI_EVENT_NEW_UNRECOGNIZE", "HFW_HDMI_EVENT_NEW_CTS", "HFW_HDMI_CEC_TX_DONE", "HFW_HDMI_CEC_RX_READY",
      "HFW_HDMI_REFCLK_CHANGE", "HFW_HDMI_EVENT_B_CHANGE",
  };
  // clang-format on
  return event < 53 && kNames[event] ? kNames[event] : "UNKNOWN";
}

// ---- Parser ------------------------------------------------------------------------------

uint32_t HKI_ParseHdmiCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  // Returns 0 when a command was handed on or is not known here, and an error code only for a bad
  // argument or a wrong length. What the command itself achieved is not reported.
  if (!info) return HDMI_HKI_BAD_ARGUMENT;
  uint32_t inner = word;
  // Without the payload flag or a payload pointer the count is 0. The length check below then
  // refuses the opcodes that read p, so p is not read when it is null.
  uint32_t count = (word & HKD_MSG_PAYLOAD) && payload ? hkd_msg_length(word) : 0;
  const uint32_t* p = payload;
  if (hkd_msg_command(word) == FRAMEHKD_TRAP) {
    // The long form: payload word 0 is the video-memory offset of the
    // record {inner word, inner payload length in words, payload}.
    if (!count) return HDMI_HKI_BAD_ARGUMENT;
    // The 8-byte header is checked first, because its length field is needed to check the whole
    // record.
    const uint8_t* head = hdmi_vmem(info, payload[0], 8);
    if (!head) return HDMI_HKI_BAD_ARGUMENT;
    const HkdTrapRecord* rec = reinterpret_cast<const HkdTrapRecord*>(head);
    // The limit of 1024 words is tested before the multiplication, so the byte count cannot wrap;
    // the largest record is 8 + 4096 = 4104 bytes.
    if (rec->length > 1024 || !hdmi_vmem(info, payload[0], 8 + 4 * rec->length)) return HDMI_HKI_BAD_ARGUMENT;
    inner = rec->word;
    count = rec->length;
    p = rec->payload;
  }
  // Bits 5 to 15 hold the opcode and bits 19 and 20 the instance. A word of 0x80041 gives opcode
  // 2, instance 1 and, in its low five bits, length 1.
  const uint32_t opcode = (inner >> 5) & 0x7FF;
  const uint32_t hwInst = (inner >> 19) & 3;
  const OpcodeRow* row = opcode_row(opcode);
  // Unknown opcodes and the two unused rows are ignored and still count as success.
  if (!row || opcode == 8 || opcode == 12) return 0;
  if (row->words != kAnyLength && count != row->words) {
    hki_printf(kHdmiError, "%s: payload of %d words refused\n", getOpcodeName(opcode), static_cast<int>(count));
    return HDMI_HKI_BAD_LENGTH;
  }
  switch (opcode) {
    case HDMI_HKI_INIT: HkdHdmi_Reset(info, hwInst); break;
    case HDMI_HKI_SHUTDOWN: HkdHdmi_Shutdown(info, hwInst); break;
    // Bit 1 of the payload selects video and bit 0 audio, so 3 starts both and 0 starts neither.
    case HDMI_HKI_START: HkdHdmi_Start(info, hwInst, p[0] & 2, p[0] & 1); break;
    case HDMI_HKI_STOP: HkdHdmi_Stop(info, hwInst, p[0] & 2, p[0] & 1); break;
    case HDMI_HKI_CONNECT: HkdHdmi_Connect(info, hwInst, p); break;
    case HDMI_HKI_DISCONNECT: HkdHdmi_Disconnect(info, hwInst, p); break;
    case HDMI_HKI_CONNECT_DBG: HkdHdmi_DbgConnect(info, hwInst, p); break;
    case HDMI_HKI_SET_PORT: HkdHdmi_SetPort(info, hwInst, p[0]); break;
    // Commands that answer get the outer word, not the inner one, because the reply must match the
    // message the dispatcher handed over, also in the long form.
    case HDMI_HKI_INFO_RQST: HkdHdmi_Info(info, hwInst, word, p); break;
    case HDMI_HKI_SET_POWER_MODE: HkdHdmi_SetPowerMode(info, hwInst, p); break;
    case HDMI_HKI_GET_POWER_MODE: HkdHdmi_GetPowerMode(info, hwInst, word); break;
    case HDMI_HKI_SET_UNMUTE_MODE: HkdHdmi_SetUnmuteMode(info, hwInst, p[0], p[1]); break;
    case HDMI_HKI_GET_UNMUTE_MODE: HkdHdmi_GetUnmuteMode(info, hwInst, word, p[0]); break;
    case HDMI_HKI_UNMUTE: HkdHdmi_Unmute(info, hwInst, p[0]); break;
    case HDMI_HKI_DEBUG_PIN: Silicon_debug_pin(info); break;
    default: break;  // GET_VERSION and INFO: nothing to do
  }
  return 0;
}

// ---- Start, stop, ports and power ----------------------------------------------------------

void HkdHdmi_Reset(tag_HKD_DEVICE_INFO* info, uint32_t hwInst) {
  // Order matters here. The control block is cleared and given its defaults before the receiver is
  // initialised with a reference to it, and the timer job and the interrupt come last, once there
  // is a complete block for them to work on.
  if (bad_instance(hwInst, __func__)) return;
  HkdHdmiControlBlock& b = g_hkd_hdmi;
  std::memset(&b, 0, sizeof b);
  // Mode 2 is the automatic mode of HkdHdmi_SetPowerMode, so a later request for mode 2 counts as
  // unchanged and sends no command.
  b.powerMode = 2;
  b.audioState = 1;
  b.videoState = 1;
  b.gamutIndex = 255;
  b.pDevice = info;
  b.active = 1;
  HfwHDMI_Init(info, 0, HkdHdmi_Notify, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&b)));
  hccp_activate(info, 0, HCCP_REASON_HDMI_TIMER);
  hkd_irq_set(info, kHdmiIrqSource, kHdmiIrqBit);
}

void HkdHdmi_Shutdown(tag_HKD_DEVICE_INFO* info, uint32_t hwInst) {
  // Switched off ahead of the clear below, so this interrupt source is not left enabled on a
  // zeroed block.
  hkd_irq_clear(info, kHdmiIrqSource, kHdmiIrqBit);
  if (bad_instance(hwInst, __func__)) return;
  // Also clears active and powerMode and forgets the gamut callback. Mute colours are refused from
  // here until the next reset.
  std::memset(&g_hkd_hdmi, 0, sizeof g_hkd_hdmi);
  hccp_deactivate(info, 0, HCCP_REASON_HDMI_TIMER);
}

// Any nonzero value selects a stream; the parser passes 2 for video and 1 for audio. Video is
// started before audio.
void HkdHdmi_Start(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t video, uint32_t audio) {
  if (bad_instance(hwInst, __func__)) return;
  warn_if_powered_down(__func__);
  if (video) control(info, hwInst, HFW_HDMI_COMMAND_VIDEO_START, __func__);
  if (audio) control(info, hwInst, HFW_HDMI_COMMAND_AUDIO_START, __func__);
}

// The two streams are stopped independently. The unmute policy's audioHeld mark is not changed.
void HkdHdmi_Stop(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t video, uint32_t audio) {
  if (bad_instance(hwInst, __func__)) return;
  warn_if_powered_down(__func__);
  if (video) control(info, hwInst, HFW_HDMI_COMMAND_VIDEO_STOP, __func__);
  if (audio) control(info, hwInst, HFW_HDMI_COMMAND_AUDIO_STOP, __func__);
}

void HkdHdmi_Connect(tag_HKD_DEVICE_INFO*, uint32_t hwInst, const uint32_t* payload) {
  if (bad_instance(hwInst, __func__)) return;
  // The output number is checked and a wrong one printed; no receiver command or state change
  // follows.
  if (payload[0] != 1 && payload[0] != 2)
    hki_printf(kHdmiError, "%s: output incorrect (%d)\n", __func__, static_cast<int>(payload[0]));
}

// The command is accepted, with its three-word length checked by the parser, and has no effect.
void HkdHdmi_Disconnect(tag_HKD_DEVICE_INFO*, uint32_t, const uint32_t*) {}

void HkdHdmi_SetPort(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t port) {
  if (port < 1 || port > 5) {
    hk_printk("\nUnknown Port %d\n", static_cast<int>(port));
    return;
  }
  // The select commands are consecutive from HFW_HDMI_COMMAND_SEL_PORT_AUTO: port 1 sends that
  // command itself and port 3 the one two above it.
  control(info, hwInst, HFW_HDMI_COMMAND_SEL_PORT_AUTO + (port - 1), __func__);
}

void HkdHdmi_SetPowerMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload) {
  if (!info || !payload) {
    hk_printk("\n\n%s: WANRING -- BAD PARAMETER (pDevice=%p, pData=%p)\n", __func__, static_cast<void*>(info),
              static_cast<const void*>(payload));
    return;
  }
  if (hwInst != 0) {
    hk_printk("\n\nWARNING -- BAD HWINST \n");
    return;
  }
  HkdHdmiControlBlock& b = g_hkd_hdmi;
  const uint32_t mode = payload[0];
  // A repeated mode sends nothing, so the receiver is not disturbed and the timer job keeps its
  // state.
  if (mode == b.powerMode) return;
  switch (mode) {
    case 1: control(info, hwInst, HFW_HDMI_COMMAND_POWER_FORCE_ON, __func__); break;
    case 2: control(info, hwInst, HFW_HDMI_COMMAND_POWER_AUTO, __func__); break;
    case 0: control(info, hwInst, HFW_HDMI_COMMAND_POWER_FORCE_OFF, __func__); break;
    // An unknown mode leaves both the receiver and the stored mode as they were.
    default: return;
  }
  b.powerMode = mode;
  // The mode is remembered even before a reset, but the timer job is switched only for an active
  // receiver. Modes 1 and 2 need the periodic job; mode 0 turns it off.
  if (!b.active) return;
  if (mode) {
    hccp_activate(info, 0, HCCP_REASON_HDMI_TIMER);
  } else {
    hccp_deactivate(info, 0, HCCP_REASON_HDMI_TIMER);
  }
}

void HkdHdmi_GetPowerMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word) {
  // Another instance gets no reply at all, not an error reply.
  if (hwInst != 0) return;
  uint32_t mode = g_hkd_hdmi.powerMode;
  reply(info, word, 1, &mode, __func__, __LINE__);
}

// ---- Unmute policy -------------------------------------------------------------------------

void HkdHdmi_SetUnmuteMode(tag_HKD_DEVICE_INFO*, uint32_t hwInst, uint32_t outputMask, uint32_t mode) {
  // Only bit 0 of the mask matters here. It is the same output that the get and unmute commands
  // name by the number 1.
  if (hwInst != 0 || !(outputMask & 1)) return;
  g_hkd_hdmi.unmuteMode = mode;
  // Changing the policy forgets audio that was being held; it does not start it. A later
  // HkdHdmi_Unmute then finds nothing to release.
  g_hkd_hdmi.audioHeld = 0;
}

void HkdHdmi_GetUnmuteMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word, uint32_t outputId) {
  if (hwInst != 0) return;
  // A wrong output is printed and gets no reply.
  if (outputId != 1) {
    hk_printk("%s:%d -- Invalid outputId (%d)\n", __func__, __LINE__, static_cast<int>(outputId));
    return;
  }
  uint32_t mode = g_hkd_hdmi.unmuteMode;
  reply(info, word, 1, &mode, __func__, __LINE__);
}

void HkdHdmi_Unmute(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t outputId) {
  if (hwInst != 0) return;
  if (outputId != 1) {
    hk_printk("%s:%d -- Invalid outputId (%d)\n", __func__, __LINE__, static_cast<int>(outputId));
    return;
  }
  HkdHdmiControlBlock& b = g_hkd_hdmi;
  // Acts only in unmute mode 1 and only while audio is held, so a repeated unmute sends no second
  // start command.
  if (b.unmuteMode != 1 || b.audioHeld != 1) return;
  control(info, hwInst, HFW_HDMI_COMMAND_AUDIO_START, __func__);
  b.audioHeld = 0;
  // Only state 3 is moved on to 0; other audio states are left to whatever set them.
  if (b.audioState == 3) b.audioState = 0;
}

// ---- Interrupts, heartbeat, gamut callback, mute colours -------------------------------------

void HkdHdmi_Isr(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint8_t* status) {
  if (!info || !status) return;
  for (uint32_t i = 0; i < 7; ++i) {
    // A bit counts only if it is raised in the status and also enabled in the interrupt mask,
    // which is read afresh for each byte.
    const uint8_t pending = static_cast<uint8_t>(status[i] & lld_rd8(info->regbase, kIntrMask + i));
    for (uint32_t j = 0; j < 8; ++j) {
      if (!(pending & (1u << j))) continue;
      // The seven bytes form one run of 56 bits. Byte 2 bit 3 is bit 19 and gives event 20, while
      // byte 6 bits 4 to 7 give 0 and are skipped.
      const uint32_t event = HW_INT_TO_FW_INT_BITS[8 * i + j];
      // An instance other than 0 is passed on as 1. Several pending bits are delivered one at a
      // time, lowest first.
      if (event) HfwHDMI_ISRHandler(info, hwInst != 0, event);
    }
  }
}

void HkdHdmi_Timer(tag_HKD_DEVICE_INFO* info, uint32_t elapsed) { HfwHDMI_HeartBeat(info, elapsed); }

// Returns 1 when stored and 0 for another instance. There is one place, so a new callback replaces
// the old one. A reset clears the whole block, so the callback has to be registered again
// afterwards.
uint32_t HkdHdmi_RegisterGamutChangeCallback(tag_HKD_DEVICE_INFO*, uint32_t hwInst,
                                             void (*callback)(tag_HKD_DEVICE_INFO*, uint32_t, uint8_t*),
                                             uint32_t data) {
  if (hwInst != 0) return 0;
  g_hkd_hdmi.gamutCallback = callback;
  g_hkd_hdmi.gamutCallbackData = data;
  return 1;
}

void Hdmi_SetMuteColors(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t c0, uint32_t c1, uint32_t c2) {
  if (hwInst != 0) {
    hk_printk("\n\nWARNING -- BAD HWINST \n");
    return;
  }
  if (!g_hkd_hdmi.active) {
    hk_printk("\n\nWARNING -- ATTEMPT TO SET MUTE COLORS ON INACTIVE HDMI \n");
    return;
  }
  // Each colour is cut to its low byte, so 0x1FF is written as 0xFF.
  wr8(info, kMuteColour, static_cast<uint8_t>(c0));
  wr8(info, kMuteColour + 1, static_cast<uint8_t>(c1));
  wr8(info, kMuteColour + 2, static_cast<uint8_t>(c2));
}

// ---- Debug aids and the core's reset -------------------------------------------------------

void HkdHdmi_DbgConnect(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload) {
  if (!info || !payload || hwInst > 2) {
    hk_printk("%s:%d -- ERROR in params (%p %ld %p)\n", __func__, __LINE__, static_cast<void*>(info),
              static_cast<long>(hwInst), static_cast<const void*>(payload));
    return;
  }
  // A nonzero first word turns the debug output off with both settings at 0; zero turns it on, and
  // the third word then picks bi-phase or flat. The parser has already required 14 words, so these
  // reads stay within the payload.
  if (payload[0]) {
    const HFW_HDMI_SPDIF_DEBUG off = {{0, 0}};
    HfwHDMI_DebugAudioSpdif(info, hwInst, &off);
    return;
  }
  static constexpr char kUnder[] = "____________________________________________________________________\n";
  static constexpr char kCaret[] = "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n";
  // 68 characters, the line break and the closing zero make 70, which keeps the two rulers equally
  // wide.
  static_assert(sizeof kUnder == 70 && sizeof kCaret == 70);
  const bool biphase = payload[2] != 0;
  hk_printk("%s%s", kUnder, kCaret);
  hk_printk("%s:%d -- ENABLING SPDIF DEBUG (%s)", __func__, __LINE__, biphase ? "bi-phase" : "pull flat");
  // Bi-phase gives {0, 1} and flat gives {1, 1}. The second value is 1 in both cases, unlike the
  // off setting above.
  const HFW_HDMI_SPDIF_DEBUG on = {{biphase ? 0u : 1u, 1u}};
  const int result = HfwHDMI_DebugAudioSpdif(info, hwInst, &on);
  hk_printk(" result = %d\n", result);
  hk_printk("%s%s", kUnder, kCaret);
}

// The index register selects which PLL register the data register reaches, so the index must be
// written first. Nothing may change the index between the two writes.
void setreg_pll32(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t value) {
  hkd_reg_write(info, kPllIndex, index);
  hkd_reg_write(info, kPllData, value);
}

uint32_t getreg_pll32(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  // Reading moves the index too, so a later access has to select its own register again.
  hkd_reg_write(info, kPllIndex, index);
  return rd32(info, kPllData);
}

// Returns 1 when the receiver has left reset and its registers are set, or 0 if it did not; on 0
// none of the register writes after the wait are made.
uint32_t VyrAdc_HDMI_Init(tag_HKD_DEVICE_INFO* info) {
  rmw32(info, HFW_HDMI_RESET_REG, HFW_HDMI_RESET_BIT, 0);
  // The block leaves reset at once; a bit that stays set means the block
  // does not answer, and waiting on with interrupts off would stop the set.
  uint32_t polls = 0;
  while (rd32(info, HFW_HDMI_RESET_REG) & HFW_HDMI_RESET_BIT) {
    hk_printk("Resetting HDMI\n");
    // The limit counts reads that found the bit still set, and each of them also prints a line.
    if (++polls == kHdmiResetPolls) {
      hki_printf(0x60000001, "VyrAdc_HDMI_Init: the receiver stays in reset after %d reads\n", static_cast<int>(polls));
      return 0;
    }
  }
  // Sets bit 0 and keeps the other bits; the writes that follow replace whole bytes.
  wr8(info, 0xE008, static_cast<uint8_t>(lld_rd8(info->regbase, 0xE008) | 1));
  wr8(info, 0xE009, 0x11);
  // Bit 2 is raised and dropped again at once, so these two writes belong together and in this
  // order.
  wr8(info, 0xE005, 4);
  wr8(info, 0xE005, 0);
  wr8(info, 0xE0B5, 1);
  wr8(info, 0xE137, 3);
  return 1;
}

// A fixed sequence of register writes that starts with the receiver's own reset. If that fails,
// none of the pin or PLL registers are touched.
void Silicon_debug_pin(tag_HKD_DEVICE_INFO* info) {
  hk_printk("Running setup for Silicon_debug_pin\n");
  if (!VyrAdc_HDMI_Init(info)) return;
  hk_printk("Done Init\n");
  wr8(info, 0xE127, 0xF9);
  wr8(info, 0xE129, 0x1F);
  wr8(info, 0xE125, 1);
  // This and the next write replace the values 1 and 3 that VyrAdc_HDMI_Init has just put in the
  // same registers.
  wr8(info, 0xE0B5, 0);
  wr8(info, 0xE137, 0);
  wr8(info, 0xE126, 0);
  // Clearing both top bits and then setting bit 31 leaves the two-bit field at 2, whatever it held
  // before.
  rmw32(info, 0x2768, 0xC0000000u, 0x80000000u);
  rmw32(info, 0x2444, 0, 0x3800);
  rmw32(info, 0x2448, 0, 0x3000);
  // Bits 24 and 25 are treated the same way and end at 2; bits 31 and 4 are added without clearing
  // anything else.
  rmw32(info, 0x276C, 0x03000000u, 0x02000000u | 0x80000000u | 0x10u);
  // Kept so that the message below can show the register before and after the change.
  uint32_t old = rd32(info, 0x0ACC);
  rmw32(info, 0x0ACC, 0xC0u, 0);
  hk_printk("GPIO11_SEL, %08lx, %08lx\n", static_cast<unsigned long>(old),
            static_cast<unsigned long>(rd32(info, 0x0ACC)));
  rmw32(info, 0x276C, 0, 0x40000000u);
  // The inner read selects PLL register 5 and setreg_pll32 selects it again before writing, so
  // only bit 31 changes. The next two lines do the same for bit 12 of registers 45 and 158.
  setreg_pll32(info, 5, getreg_pll32(info, 5) | 0x80000000u);
  setreg_pll32(info, 45, getreg_pll32(info, 45) | 0x1000u);
  setreg_pll32(info, 158, getreg_pll32(info, 158) | 0x1000u);
  rmw32(info, 0x25D4, 0, (1u << 22) | (1u << 25));
  // Read again, because the register has changed since the first message.
  old = rd32(info, 0x0ACC);
  rmw32(info, 0x0ACC, 0, 1u << 20);
  hk_printk("GPIO11_SEL, %08lx, %08lx\n", static_cast<unsigned long>(old),
            static_cast<unsigned long>(rd32(info, 0x0ACC)));
  rmw32(info, 0x26D4, 1u << 9, 0);
}
