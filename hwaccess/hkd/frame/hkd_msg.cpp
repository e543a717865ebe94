// Firmware message dispatch: component messages from user space and from
// kernel code are checked, decoded (large ones arrive as a trap record in
// video memory), handed to their component's parser with local interrupts
// off, or executed as frame commands. Replies and unsolicited messages go
// back through hkd_put_lld_message.
#include <cstring>

#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/apr/apr.h"
#include "hwaccess/hkd/fe/fe_hki.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/smc/smc_isr.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/hkd/stc/pvr.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// The services' parsers and the display callback, reached through their
// operations.
uint32_t vc_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->vc_parse(i, w, p); }
uint32_t gfx_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->gfx_parse(i, w, p); }
void c3_vblank(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t d) { hkd_service_ops()->c3_vblank(i, w, d); }
uint32_t avdc_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->avdc_parse(i, w, p); }
uint32_t hdmi_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->hdmi_parse(i, w, p); }
uint32_t disp_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->disp_parse(i, w, p); }
uint32_t ic_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->ic_parse(i, w, p); }
uint32_t ovl_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->ovl_parse(i, w, p); }
uint32_t vdc_parse(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return hkd_service_ops()->vdc_parse(i, w, p); }

}  // namespace

const HkdInterface g_Hkd_Interface = {HKI_SmcHandler, vc_parse, gfx_parse, c3_vblank, avdc_parse};

namespace {

uint32_t* fw() { return g_hkd_device_state.frame; }

// ---- The component to parser table: the one place to add a parser ----

struct ParserRow {
  HkdParser parser;
  bool status_used;
};

uint32_t via_smc(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return g_Hkd_Interface.smc_handler(i, w, p); }
uint32_t via_vc(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return g_Hkd_Interface.parse_vc(i, w, p); }
uint32_t via_gfx(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return g_Hkd_Interface.gfx_parse(i, w, p); }
uint32_t via_avdc(tag_HKD_DEVICE_INFO* i, uint32_t w, uint32_t* p) { return g_Hkd_Interface.parse_avdc(i, w, p); }

// clang-format off
constexpr ParserRow kParsers[HKD_MAX_COMPONENT + 1] = {
    {nullptr, true},                // 0 frame (executed here)
    {nullptr, true},                // 1
    {nullptr, true},                // 2
    {HkiApr_ParseMsg, true},        // 3 APR
    {hdmi_parse, true},             // 4 HDMI
    {HkiAudParseMsg, true},         // 5 ADC
    {nullptr, true},                // 6
    {HkiAudParseMsg, true},         // 7 AP
    {via_avdc, false},              // 8 AVDC
    {disp_parse, true},             // 9 DISP
    {ic_parse, true},               // 10 IC
    {nullptr, true},                // 11
    {nullptr, true},                // 12
    {ovl_parse, true},              // 13 OVL
    {nullptr, true},                // 14
    {via_smc, false},               // 15 SMC
    {nullptr, true},                // 16
    {HkiParseStcCommand, false},    // 17 STC
    {HkiPVRParseMsg, true},         // 18 TSPF
    {nullptr, true},                // 19
    {via_vc, false},                // 20 VC
    {vdc_parse, false},             // 21 VDC
    {via_gfx, false},               // 22 GFX
    {nullptr, true},                // 23
    {fehki_parse, true},            // 24 FE
    {nullptr, true},                // 25
    {nullptr, true},                // 26
    {nullptr, true},                // 27
};
// clang-format on

// Payload words a frame command reads; a shorter message is refused.
struct PayloadNeed {
  uint32_t command;
  uint32_t words;
};
// clang-format off
constexpr PayloadNeed kPayloadNeeds[] = {
    {FRAMEHKD_IRQ_SET, 3},      {FRAMEHKD_IRQ_CLEAR, 3},     {FRAMEHKD_CONFIG_SET, 1},
    {FRAMEHKD_CONFIG_CLEAR, 1}, {FRAMEHKD_TRACE_CONSUMED, 1}, {FRAMEHKD_DEBUG_LEVEL, 1},
    {FRAMEHKD_SYNC_SETREGS, 4}, {HKD_GLOBAL_INIT, 1},        {FRAMEHKD_STACK_MASK, 1},
    {FRAMEHKD_EXEC_MASK, 1},    {FRAMEHKD_LATENCY_MASK, 1},  {FRAMEHKD_HITMISS_MASK, 1},
    {FRAMEHKD_GET_STATS, 1},
};
// clang-format on

uint32_t payload_words(uint32_t word, const uint32_t* payload) {
  return (word & HKD_MSG_PAYLOAD) && payload ? hkd_msg_length(word) : 0;
}

// A reply carries the request's reply slot.
uint32_t reply(tag_HKD_DEVICE_INFO* info, uint32_t request, uint32_t word, uint32_t* payload) {
  return hkd_put_lld_message(info, word | (request & HKD_MSG_SLOT_MASK), payload);
}

void toggle(uint32_t index, uint32_t component) {
  IntsOff off;
  fw()[index] ^= (1u << (component & 31)) & HKD_PRINT_CLASSES;
}

void switch_latency_irq(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  if (fw()[index]) {
    hkd_irq_set(info, TIMER_INTRR_STATS_REG, 0x4);
  } else {
    hkd_irq_clear(info, TIMER_INTRR_STATS_REG, 0x4);
  }
}

int32_t comm_test(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  if (payload_words(word, payload) != 2) return hkd_put_lld_message(info, word, payload) ? -1 : 0;
  uint32_t offset = payload[0];
  uint32_t count = payload[1];
  if (!info->fb_base) {
    hki_printf(HKD_PRINT_ERROR, "FRAMEHKD_COMM_TEST: pdevice->fb_base=NULL\n");
    return hkd_put_lld_message(info, word & ~(HKD_MSG_PAYLOAD | 0x1Fu), nullptr) ? -1 : 0;
  }
  // The reply holds at most 31 words, read from inside video memory only.
  if (count > 31 || !hkd_fb_range_ok(info, offset, count * 4)) {
    hki_printf(HKD_PRINT_ERROR, "FRAMEHKD_COMM_TEST: offset %lx count %lu refused\n",
               static_cast<unsigned long>(offset), static_cast<unsigned long>(count));
    return hkd_put_lld_message(info, word & ~(HKD_MSG_PAYLOAD | 0x1Fu), nullptr) ? -1 : 0;
  }
  uint32_t words[31];
  std::memcpy(words, const_cast<const uint8_t*>(info->fb_base) + offset, count * 4);
  return hkd_put_lld_message(info, (word & ~0x1Fu) | count, words) ? -1 : 0;
}

int32_t config_set(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  (void)info;
  uint32_t n = hkd_msg_length(word);
  uint32_t value = payload[0];
  if (n >= 2) {
    // The optional payload, copied so that no configuration reads past it.
    uint32_t rest[3] = {0, 0, 0};
    std::memcpy(rest, payload + 1, 4 * (n - 1 < 3 ? n - 1 : 3));
    uint32_t consumed;
    if (value == HKD_CFG_EVENT_BUFFER) {
      consumed = hkd_config_event_buffer(rest);
    } else if (value == HKD_CFG_TRACE_BUFFER) {
      consumed = hkd_config_trace_buffer(rest);
    } else if (value == HKD_CFG_EVENT_MASK) {
      consumed = hkd_config_event_mask_buffer(rest);
    } else {
      hki_printf(HKD_PRINT_ERROR, "error static configuration bit %lxwith optional payload\n",
                 static_cast<unsigned long>(value));
      return -1;
    }
    if (n - 1 != consumed) {
      hki_printf(HKD_PRINT_ERROR, "error static configuration bit %lxrequires optional payload size %lx\n",
                 static_cast<unsigned long>(value), static_cast<unsigned long>(consumed));
      return -1;
    }
  }
  IntsOff off;
  fw()[HKD_FW_CONFIG] |= value;
  return 0;
}

int32_t frame_command(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t command, uint32_t* payload) {
  uint32_t have = payload_words(word, payload);
  for (const PayloadNeed& need : kPayloadNeeds) {
    if (need.command == command && have < need.words) {
      hki_printf(HKD_PRINT_ERROR, "error command (0x%x) needs %lu payload words\n", static_cast<unsigned>(command),
                 static_cast<unsigned long>(need.words));
      return -1;
    }
  }
  switch (command) {
    case FRAMEHKD_IRQ_SET:
    case FRAMEHKD_IRQ_CLEAR:
      if (payload[2] == 1) payload[2] = 0;
      if (command == FRAMEHKD_IRQ_SET) {
        hkd_irq_set_from_lld(info, payload[0], payload[1], payload[2]);
      } else {
        hkd_irq_clear_from_lld(info, payload[0], payload[1], payload[2]);
      }
      return 0;
    case FRAMEHKD_IRQ_CLEAR_CLIENT:
      hki_printf(HKD_PRINT_INFO, "FRAMEHKD_IRQ_CLEAR_CLIENT %lx\n",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->current_client)));
      hkd_irq_clean_after_client(info, info->current_client);
      return 0;
    case FRAMEHKD_HEARTBEAT_OFF: hccp_deactivate(info, 0, HCCP_REASON_HEARTBEAT); return 0;
    case FRAMEHKD_HEARTBEAT_ON: hccp_activate(info, 0, HCCP_REASON_HEARTBEAT); return 0;
    case FRAMEHKD_COMM_TEST: return comm_test(info, word, payload);
    case FRAMEHKD_VBLANK_TICK: {
      IntsOff off;
      fw()[HKD_FW_TICK_PERIOD] = fw()[HKD_FW_TICK_COUNTDOWN] = 10 * hkd_msg_length(word);
      fw()[HKD_FW_TICK_MESSAGE] = word & ~(0x1Fu | HKD_MSG_SLOT_MASK);
      return 0;
    }
    case FRAMEHKD_CONFIG_SET: return config_set(info, word, payload);
    case FRAMEHKD_CONFIG_CLEAR: {
      if (payload[0] & HKD_CFG_TRACE_BUFFER) hkd_flush_trace(info, word);
      IntsOff off;
      fw()[HKD_FW_CONFIG] &= ~payload[0];
      return 0;
    }
    case FRAMEHKD_CONFIG_GET: {
      uint32_t value;
      {
        IntsOff off;
        value = fw()[HKD_FW_CONFIG];
      }
      reply(info, word, 0x800864C1, &value);
      return 0;
    }
    case FRAMEHKD_TRACE_CONSUMED:
      if (payload[0] == 0xFFFFFFFFu) {
        hkd_flush_trace(info, word);
      } else {
        hkd_trace_buffer_consumed(info, payload[0]);
      }
      return 0;
    case FRAMEHKD_DEBUG_LEVEL: {
      uint32_t classes;
      {
        IntsOff off;
        fw()[HKD_FW_PRINT_MASK] = (fw()[HKD_FW_PRINT_MASK] & 0xF2C95944u) | (payload[0] & HKD_PRINT_CLASSES);
        hki_dlevel(payload[0] >> 28);
        classes = fw()[HKD_FW_PRINT_MASK] & HKD_PRINT_CLASSES;
      }
      if (classes) {
        hccp_activate(info, 0, HCCP_REASON_TRACE_CHECK);
      } else {
        hccp_deactivate(info, 0, HCCP_REASON_TRACE_CHECK);
      }
      return 0;
    }
    case FRAMEHKD_SYNC_SETREGS:
      payload[3] = word;
      hkd_irq_sync_setregs_add(info, payload);
      return 0;
    case HKD_GLOBAL_INIT: {
      IntsOff off;
      if (payload[0] == 1) {
        hkd_init_device(info);
      } else if (payload[0] == 2) {
        hkd_deinit_device(info);
      } else {
        hki_printf(HKD_PRINT_ERROR, "error HKD_GLOBAL_INIT_FIELD %ld in HKD_GLOBAL_INIT\n",
                   static_cast<long>(payload[0]));
        return -1;
      }
      return 0;
    }
    case FRAMEHKD_STACK_MASK: toggle(HKD_FW_STACK_MASK, payload[0]); return 0;
    case FRAMEHKD_EXEC_MASK: toggle(HKD_FW_EXEC_MASK, payload[0]); return 0;
    case FRAMEHKD_LATENCY_MASK:
      toggle(HKD_FW_LATENCY, payload[0]);
      switch_latency_irq(info, HKD_FW_LATENCY);
      return 0;
    case FRAMEHKD_HITMISS_MASK: {
      volatile uint8_t* r = info->regbase;
      hkd_reg_write(info, 0x3810, lld_rd32(r, 0x3810) & ~(1u << 16));
      hkd_reg_write(info, 0x3810, lld_rd32(r, 0x3810) | (1u << 21));
      hkd_reg_write(info, 0x3810, lld_rd32(r, 0x3810) | (1u << 20));
      toggle(HKD_FW_HITMISS, payload[0]);
      switch_latency_irq(info, HKD_FW_HITMISS);
      return 0;
    }
    case FRAMEHKD_GET_TIMER_REGS: {
      uint32_t regs[2] = {HKD_TIMESTAMP_LOW, HKD_TIMESTAMP_HIGH};
      reply(info, word, 0x80086662, regs);
      return 0;
    }
    case FRAMEHKD_GET_STATS: {
      if (payload[0] >= static_cast<uint32_t>(HKD_PERF_RECORDS)) {
        hki_printf(HKD_PRINT_ERROR, "error FRAMEHKD_GET_STATS record %lu\n", static_cast<unsigned long>(payload[0]));
        return -1;
      }
      uint32_t record[HKD_PERF_WORDS];
      {
        IntsOff off;
        std::memcpy(record, g_hkd_device_state.perf[payload[0]], sizeof record);
      }
      reply(info, word, 0x80086689, record);
      return 0;
    }
    default: break;
  }
  if (command >= FRAMEHKD_MUTEX_FIRST && command <= FRAMEHKD_MUTEX_LAST) {
    hki_printf(HKD_PRINT_INFO, "Mutex Collector Msg (offset=%d)\n", static_cast<int>(command - FRAMEHKD_MUTEX_FIRST));
    hkd_put_lld_message(info, word, payload);
    return 0;
  }
  hki_printf(HKD_PRINT_ERROR, "error invalid command (0x%x)\n", static_cast<unsigned>(command));
  return -1;
}

}  // namespace

uint32_t hkd_check_message_word(uint32_t word, const uint32_t* payload) {
  if (hkd_msg_component(word) > HKD_MAX_COMPONENT) return 7;
  if (word & HKD_MSG_PAYLOAD) {
    if (!payload) return 6;
    if (hkd_msg_length(word) == 0) return 4;
  }
  return 0;
}

uint32_t hkd_decode_message_word(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload, uint32_t* byte_length,
                                 uint32_t* component, uint32_t* command, uint32_t* trap_word) {
  uint32_t r = hkd_check_message_word(word, payload);
  if (r) return r;
  *component = hkd_msg_component(word);
  *command = hkd_msg_command(word);
  if (*component == 0 && *command == FRAMEHKD_TRAP) {
    if (!trap_word) {
      hki_printf(HKD_PRINT_ERROR, "error trap_message pointer is NULL\n");
      return 6;
    }
    if (!(word & HKD_MSG_PAYLOAD) || !payload) return 6;
    // The record must lie inside video memory.
    if (!hkd_fb_range_ok(info, payload[0], 8)) {
      hki_printf(HKD_PRINT_ERROR, "error trap record %lx outside video memory\n",
                 static_cast<unsigned long>(payload[0]));
      return 11;
    }
    *trap_word = word;
    HkdTrapRecord* rec = reinterpret_cast<HkdTrapRecord*>(const_cast<uint8_t*>(info->fb_base) + payload[0]);
    uint32_t nested_word = rec->word;
    r = hkd_decode_message_word(info, nested_word, rec->payload, byte_length, component, command, nullptr);
    if (r) return r;
    *byte_length = 4 * rec->length;
    return 0;
  }
  *byte_length = 4 * hkd_msg_length(word);
  return 0;
}

uint32_t hkd_put_lld_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  uint32_t r = hkd_check_message_word(word, payload);
  if (r) return r;
  IntsOff off;
  lld_msg_push_from_hkd(info, word, payload);
  return 0;
}

int32_t hkd_put_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  hki_printf(HKD_PRINT_INFO, "lld_message=%lx\n", static_cast<unsigned long>(word));
  uint32_t byte_length = 0, component = 0, command = 0, trap_word = 0;
  if (!info || hkd_decode_message_word(info, word, payload, &byte_length, &component, &command, &trap_word) != 0)
    return -1;
  if (component != 0) {
    uint32_t status;
    {
      IntsOff off;
      const ParserRow& row = kParsers[component];
      if (!row.parser) {
        hki_printf(HKD_PRINT_ERROR, "error invalid component\n");
        status = 7;
      } else {
        status = row.parser(info, word, payload);
        if (!row.status_used) status = 0;
      }
      // The trap acknowledgement: the trap word without its payload.
      if (trap_word) hkd_put_lld_message(info, trap_word & ~HKD_MSG_PAYLOAD, nullptr);
    }
    return status == 0 ? 0 : -1;
  }
  if (trap_word) {
    // A trap names a component's message; a frame command never comes so.
    hki_printf(HKD_PRINT_ERROR, "error trap for a frame command (0x%x)\n", static_cast<unsigned>(command));
    return -1;
  }
  return frame_command(info, word, command, payload);
}
