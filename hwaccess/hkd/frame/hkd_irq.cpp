// The firmware interrupt core: the handler of the firmware lines, the
// frame's own service routines (display events, timers), the work of the
// vertical blank (tick message, register sync), and the enables and
// disables with per-client reference counts.
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hfw/vdec/hfw_vdec.h"
#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_irq_lists.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/module/lld_irq_dispatch.h"

namespace {

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
void wr(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { lld_wr32(info->regbase, off, v); }

// Performance counters of the processor: data-cache hits and misses,
// instruction-cache hits and misses, write hits and misses.
constexpr uint32_t kPerfCounters[6] = {0x3818, 0x381C, 0x3820, 0x3824, 0x3828, 0x382C};
// Their places in a performance record.
constexpr int kPerfSlot[6] = {5, 6, 3, 4, 7, 8};
constexpr int kPerfRecordInterrupts = 2;

// Module-wide accumulators of the handler's statistics.
struct Accumulators {
  uint32_t last_counter;
  uint32_t words[HKD_PERF_WORDS];
};
Accumulators g_acc;

// Routine tags of block 0's rows, for the routine-time reports.
// clang-format off
constexpr uint32_t kRoutineTags[50] = {
    13, 28, 28, 28, 28, 28, 28, 28, 21, 0x10015, 0x20015, 0x30015, 20, 28, 28, 28, 28,
    28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28,
    28, 28, 28, 28, 0,  0,  0,  0,  0,  0,  0,  0};
// clang-format on

// Register-sync records: per display a free and a pending list.
struct SyncRecord {
  HKI_LIST_ELEMENT link;
  uint32_t offset;
  uint32_t count;
  uint32_t display;
  uint32_t word;
};
constexpr int kSyncRecords = 256;
SyncRecord g_sync_records[2][kSyncRecords];
HKI_LIST g_sync_free[2];
HKI_LIST g_sync_pending[2];

constexpr uint32_t kVblankSubstituteLoad = 450009;

uint32_t ticks_per_ms(tag_HKD_DEVICE_INFO* info) { return info->ref_freq / 2 / 1000; }

uint32_t us_of(tag_HKD_DEVICE_INFO* info, uint32_t ticks) {
  uint32_t per_ms = ticks_per_ms(info);
  return per_ms ? static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000u / per_ms) : 0;
}

bool uses_line_stack(int line) { return line >= 0 && line < 32 && (HKD_LINE_STACK_LINES & (1u << line)); }

// The blocks whose stacks a line's resolver fills: only those are served,
// so that a stack left from an earlier resolution is never served twice.
bool line_fills(int line, uint32_t block) {
  switch (line) {
    case 0: return true;
    case 6: return block == 7 || block == 8;
    case 7: return block == 7;
    case 8: return block == 8;
    default: return block == 0;
  }
}

// Serves the result records of one block's stack.
uint32_t serve_block(tag_HKD_DEVICE_INFO* info, uint32_t block, HkdIrqResultStack* stack, uint32_t entry_state) {
  uint32_t result = 0;
  uint32_t* fw = g_hkd_device_state.frame;
  for (uint32_t i = 0; i < stack->count; ++i) {
    HkdIrqResult& r = stack->records[i];
    HkdIsrListEntry* row = get_isr_list_entry(r.status_register, block, g_hkd_isr_lists);
    if (!row) continue;
    uint32_t handled = row->fw_owned & row->cpu_enabled & r.status;
    if (handled && row->routine) {
      bool timed = (fw[HKD_FW_CONFIG] & HKD_CFG_ISR_TIME) != 0;
      uint32_t t0 = timed ? rd(info, HKD_TIMESTAMP_LOW) : 0;
      // Routines run with the interrupt state the handler was entered with.
      uint32_t st = lld_os_disable_ints();
      lld_os_restore_ints(entry_state);
      row->routine(info, r.status_register, r.status);
      lld_os_restore_ints(st);
      hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, row->name);
      if (timed && block == 0) {
        uint32_t elapsed = t0 - rd(info, HKD_TIMESTAMP_LOW);
        uint32_t index = static_cast<uint32_t>(row - hkd_isr_list(0)->rows);
        if (elapsed) {
          uint32_t payload[2] = {hkd_irq_routine_tag(index), elapsed};
          hkd_put_lld_message(info, 0x80086462, payload);
        }
      }
    }
    IntsOff off;
    r.bits &= ~handled;
    if (handled & row->host_notify) hkd_irq_notify_host(info, r.status_register, r.status, block);
  }
  IntsOff off;
  if (stack->count) {
    result |= lld_interrupt_handler(info, stack, block);
    hki_printf(HKD_PRINT_IRQ_TRACE, " lld %05d %s\n", 0, "LLD_INTERRUPT");
  }
  return result;
}

void account(tag_HKD_DEVICE_INFO* info, uint32_t entry_counter, const uint32_t perf_before[6]) {
  IntsOff off;
  wr(info, HKD_IRQ_DONE, 1);
  g_acc.words[1] += us_of(info, entry_counter - rd(info, HKD_TIMESTAMP_LOW));
  for (int k = 0; k < 6; ++k) g_acc.words[kPerfSlot[k]] += rd(info, kPerfCounters[k]) - perf_before[k];
  ++g_acc.words[0];
  if (g_acc.words[2] > 999999u) {
    std::memcpy(g_hkd_device_state.perf[kPerfRecordInterrupts], g_acc.words, sizeof g_acc.words);
    std::memset(g_acc.words, 0, sizeof g_acc.words);
  }
}

void vblank_substitute_step(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  if (s.vblank_substitute_state == 1) {
    s.vblank_substitute_state = 2;
    hkd_timer_start(info, 1, kVblankSubstituteLoad);
    // Timer 1 stands in for the display's vertical blank.
    hkd_irq_set(info, TIMER_INTRR_STATS_REG, 0x2);
    hkd_put_lld_message(info, s.vblank_substitute_message & ~HKD_MSG_PAYLOAD, nullptr);
  } else if (s.vblank_substitute_state == 2) {
    s.vblank_substitute_state = 0;
    wr(info, HKD_TIMER_CTRL_A, rd(info, HKD_TIMER_CTRL_A) | 0x2);
    hkd_irq_clear(info, TIMER_INTRR_STATS_REG, 0x2);
  }
}

}  // namespace

void hkd_irq_module_init() {
  std::memset(&g_acc, 0, sizeof g_acc);
  hkd_irq_lists_reset();
}

uint32_t hkd_irq_routine_tag(uint32_t row) { return row < 50 ? kRoutineTags[row] : 28; }

uint32_t hkd_interrupt_handler(tag_HKD_DEVICE_INFO* info, int line) {
  if (!info || !info->regbase) return 1;
  uint32_t entry_state = hk_status_read();
  uint32_t st = lld_os_disable_ints();
  uint32_t entry_counter = rd(info, HKD_TIMESTAMP_LOW);
  g_acc.words[2] += us_of(info, g_acc.last_counter - entry_counter);
  g_acc.last_counter = entry_counter;
  uint32_t perf_before[6];
  for (int k = 0; k < 6; ++k) perf_before[k] = rd(info, kPerfCounters[k]);

  HkdIrqResultStack* line_stack = &g_hkd_irq_line_stack;
  uint32_t pending;
  switch (line) {
    case 0:
      hccp_start_high_priority_task(info);
      pending = resolve_interrupt_events(info, 0, g_hkd_isr_lists, g_hkd_irq_stacks);
      break;
    case 1:
    case 11: pending = resolve_interrupt_events_pcu(info, 0, g_hkd_isr_lists, line_stack); break;
    case 5: pending = resolve_interrupt_events_timer(info, 0, g_hkd_isr_lists, line_stack); break;
    case 6: pending = resolve_interrupt_events_sb(info, 0, g_hkd_isr_lists, g_hkd_irq_stacks); break;
    case 7: pending = resolve_interrupt_events_daio0(info, 0, g_hkd_isr_lists, g_hkd_irq_stacks); break;
    case 8: pending = resolve_interrupt_events_daio1(info, 0, g_hkd_isr_lists, g_hkd_irq_stacks); break;
    case 9: pending = resolve_interrupt_events_host_write_detect(info, 0, g_hkd_isr_lists, line_stack); break;
    case 10: pending = resolve_interrupt_events_flexbus(info, 0, g_hkd_isr_lists, line_stack); break;
    default:
      lld_os_restore_ints(st);
      hk_printk("Unhandled IRQ (%ld)\n", static_cast<long>(line));
      return 1;
  }
  lld_os_restore_ints(st);
  if (!pending) {
    if (line == 0) hccp_stop_high_priority_task(info);
    return 1;
  }

  uint32_t result = 1;
  for (uint32_t block = 0; block < static_cast<uint32_t>(HKD_IRQ_BLOCKS); ++block) {
    if (!g_hkd_isr_lists[block]) continue;
    HkdIrqResultStack* stack = block == 0 && uses_line_stack(line) ? line_stack : g_hkd_irq_stacks[block];
    if (!stack || !line_fills(line, block)) continue;
    result |= serve_block(info, block, stack, entry_state);
  }
  if (line == 0) hccp_stop_high_priority_task(info);
  account(info, entry_counter, perf_before);
  return result;
}

void hkd_irq_notify_host(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status, uint32_t block) {
  uint64_t t = lld_read_timer(info);
  uint32_t payload[5] = {status_register, status, block, static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)};
  hkd_put_lld_message(info, 0x80000025, payload);
}

void hkd_display_event_dispatch(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status) {
  HkdIsrListEntry* row = get_isr_list_entry(GEN_INT_STATUS, 0, g_hkd_isr_lists);
  uint32_t flags = status & ((hkd_isr_fw_owned(row) & hkd_isr_cpu_enabled(row)) | 0x200u);
  if (flags & 0x04000002u) {
    const HkdServiceOps* s = hkd_service_ops();
    s->disp_vline(info, status_register, flags);
    s->ovl_vline();
    if (s->ovl_wfrc_mode(info) == 1) s->ovl_vtimer_vline(info);
    hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, "VLINE");
  }
  if (flags & 0x02060001u) {
    if (flags & 1u) vblank_substitute_step(info);
    hkd_service_ops()->disp_vblank(info, status_register, flags);
    lld_notification_handler(info);
    hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, "VBLANK");
  }
  if (flags & 0x08000004u) {
    hkd_service_ops()->disp_vsync(info, status_register, flags);
    hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, "VSYNC");
  }
  if (flags & 0x20000008u) {
    hkd_service_ops()->disp_snapshot(info, status_register, flags);
    hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, "SNAPSHOT");
  }
  if (flags & 0x10u) hki_printf(HKD_PRINT_IRQ_TRACE, " hkd %05d %s\n", 0, "COMMPORT");
  if (status & 0x200u) {
    uint8_t bytes[7];
    for (uint32_t i = 0; i < 7; ++i) bytes[i] = lld_rd8(info->regbase, 0x0E031 + i);
    for (uint32_t i = 0; i < 6; ++i) lld_wr8(info->regbase, 0x0E031 + i, bytes[i]);
    lld_wr8(info->regbase, 0x0E037, static_cast<uint8_t>(bytes[6] & 0x0F));
    hkd_service_ops()->hdmi_isr(info, 0, bytes);
  }
  if (flags & 0x800u) hki_printf(0x40000000, "GEN_INT_STATUS__FP2_DETECT_STAT__MASK\n");
  if (flags & 0x10000u) hki_printf(0x40000000, "GEN_INT_STATUS__BUSMASTER_EOL_INT__MASK\n");
}

void hkd_timer_interrupt(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  if (status & 0x1u) hki_printf(0x40000000, "TIMER_INTRR_STATS_REG__TIMER0_INTRR_REG__MASK\n");
  if (status & 0x8u) hki_printf(0x40000000, "TIMER_INTRR_STATS_REG__TIMER3_INTRR_REG__MASK\n");
  if (status & 0x10u) hki_printf(0x40000000, "TIMER_INTRR_STATS_REG__TIMER4_INTRR_REG__MASK\n");
  if (status & 0x2u) {
    // Timer 1 is the vertical-blank substitute while that runs, and the
    // first virtual timer otherwise.
    if (g_hkd_device_state.vblank_substitute_state == 2) {
      hkd_service_ops()->disp_vblank(info, GEN_INT_STATUS, 1);
    } else if (g_hkd_device_state.vtimer[0].running) {
      HkiVTimer_IrqHandler(info, 1);
    }
  }
  if (status & 0x4u) {
    if (hkd_service_ops()->ovl_wfrc_mode(info) == 1) HkiVTimer_IrqHandler(info, 2);
    LogHitMiss(info);
    LogLatency(info);
  }
  if (status & 0x20u) {
    hccp_run_next_task(info);
    hkd_service_ops()->vc_mode_heartbeat(info, nullptr);
    HkiAdcFsDetection(info);
    HfwVdec_MonitorAgc(info);
  }
}

void hkd_host_write_detect(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}

void hkd_irq_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t display) {
  hkd_service_ops()->disp_vbi(info, 0, display);
  uint32_t* fw = g_hkd_device_state.frame;
  if (display == 0 && (fw[HKD_FW_CONFIG] & HKD_CFG_VBLANK_TICK) && fw[HKD_FW_TICK_PERIOD] != 0) {
    if (fw[HKD_FW_TICK_COUNTDOWN] <= 1) {
      fw[HKD_FW_TICK_COUNTDOWN] = fw[HKD_FW_TICK_PERIOD];
      hkd_put_lld_message(info, fw[HKD_FW_TICK_MESSAGE] & ~HKD_MSG_PAYLOAD, nullptr);
    } else {
      --fw[HKD_FW_TICK_COUNTDOWN];
    }
  }
  if (display > 1) return;
  SyncRecord* r = reinterpret_cast<SyncRecord*>(HKI_RemoveFromHead(&g_sync_pending[display]));
  if (!r) return;
  hki_printf(0x40000200, "SYNC_SETREGS Get %ld Offset %lx Size %ld Disp %ld\n", static_cast<long>(r->word),
             static_cast<unsigned long>(r->offset), static_cast<long>(r->count), static_cast<long>(r->display));
  hkd_put_lld_message(info, r->word & ~HKD_MSG_PAYLOAD, nullptr);
  HKI_AddToTail(&g_sync_free[display], &r->link);
}

void hkd_irq_sync_setregs_config(tag_HKD_DEVICE_INFO*) {
  IntsOff off;
  for (int d = 0; d < 2; ++d) {
    HKI_CreateList(&g_sync_free[d]);
    HKI_CreateList(&g_sync_pending[d]);
    for (SyncRecord& r : g_sync_records[d]) {
      std::memset(&r, 0, sizeof r);
      HKI_AddToTail(&g_sync_free[d], &r.link);
    }
  }
}

void hkd_irq_sync_setregs_add(tag_HKD_DEVICE_INFO* info, uint32_t* payload) {
  IntsOff off;
  uint32_t offset = payload[0], count = payload[1], display = payload[2];
  SyncRecord* r = display < 2 ? reinterpret_cast<SyncRecord*>(HKI_RemoveFromHead(&g_sync_free[display])) : nullptr;
  if (!r) {
    hki_printf(0x80000200, "SYNC_SETREGS Error: no more free buffers available\n");
    return;
  }
  // The pairs must lie in video memory; their registers in the register window.
  if (!hkd_fb_range_ok(info, offset, 0) || count > (0xFFFFFFFFu - offset) / 8 ||
      !hkd_fb_range_ok(info, offset, count * 8)) {
    hki_printf(0x80000200, "SYNC_SETREGS Error: offset %lx size %ld outside video memory\n",
               static_cast<unsigned long>(offset), static_cast<long>(count));
    HKI_PushBacktoHead(&g_sync_free[display], &r->link);
    return;
  }
  const uint8_t* fb = const_cast<const uint8_t*>(info->fb_base);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t pair[2];
    std::memcpy(pair, fb + offset + 8 * i, sizeof pair);
    hki_printf(0x40000200, "SYNC_SETREGS %lx <- %lx\n", static_cast<unsigned long>(pair[0]),
               static_cast<unsigned long>(pair[1]));
    if (pair[0] > LLD_REG_WINDOW_LEN - 4) continue;
    hkd_reg_write(info, pair[0], pair[1]);
  }
  r->offset = offset;
  r->count = count;
  r->display = display;
  r->word = payload[3];
  hki_printf(0x40000200, "SYNC_SETREGS Add %ld Offset %lx Size %ld Disp %ld\n", static_cast<long>(r->word),
             static_cast<unsigned long>(offset), static_cast<long>(count), static_cast<long>(display));
  HKI_AddToTail(&g_sync_pending[display], &r->link);
}

uint32_t hkd_irq_set(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits) {
  IntsOff off;
  uint32_t counted = increment_ref_counts(status_register, bits, 0, g_hkd_isr_lists, info->current_client);
  return route_and_set_irq(info, status_register, counted, 0, g_hkd_isr_lists);
}

uint32_t hkd_irq_clear(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits) {
  IntsOff off;
  uint32_t dropped = decrement_ref_counts(status_register, bits, 0, g_hkd_isr_lists, info->current_client);
  return route_and_clear_irq(info, status_register, dropped, 0, g_hkd_isr_lists);
}

uint32_t hkd_irq_set_from_lld(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block) {
  IntsOff off;
  uint32_t counted = increment_ref_counts(status_register, bits, block, g_hkd_isr_lists, info->current_client);
  uint32_t r = route_and_set_irq(info, status_register, counted, block, g_hkd_isr_lists);
  if (HkdIsrListEntry* row = get_isr_list_entry(status_register, block, g_hkd_isr_lists))
    row->host_notify |= counted & row->fw_owned;
  return r;
}

uint32_t hkd_irq_clear_from_lld(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block) {
  IntsOff off;
  uint32_t dropped = decrement_ref_counts(status_register, bits, block, g_hkd_isr_lists, info->current_client);
  uint32_t r = route_and_clear_irq(info, status_register, dropped, block, g_hkd_isr_lists);
  if (HkdIsrListEntry* row = get_isr_list_entry(status_register, block, g_hkd_isr_lists))
    row->host_notify &= ~(dropped & row->fw_owned);
  return r;
}

void hkd_irq_clean_after_client(tag_HKD_DEVICE_INFO* info, void* client) {
  IntsOff off;
  int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(client));
  bool reported = false;
  for (uint32_t block = 0; block < static_cast<uint32_t>(HKD_IRQ_BLOCKS); ++block) {
    HkdIsrList* list = g_hkd_isr_lists[block];
    if (!list) continue;
    for (uint32_t i = 0; i < list->count; ++i) {
      HkdIsrListEntry& row = list->rows[i];
      if (!row.status_register) continue;
      HkdIsrClient* rec = nullptr;
      for (HkdIsrClient& c : row.clients) {
        if (c.id == id) rec = &c;
      }
      if (!rec) continue;
      hki_printf(HKD_PRINT_IRQ_ERROR, "unbalanced %lx client %lx\n", static_cast<unsigned long>(row.status_register),
                 static_cast<unsigned long>(id));
      uint32_t held = 0, dropped = 0;
      for (int b = 0; b < 32; ++b) {
        if (!rec->count[b]) continue;
        held |= 1u << b;
        row.total[b] = row.total[b] > rec->count[b] ? static_cast<uint8_t>(row.total[b] - rec->count[b]) : 0;
        if (row.total[b] == 0) dropped |= 1u << b;
        rec->count[b] = 0;
      }
      rec->id = -1;
      if (!reported) {
        reported = true;
        uint32_t payload[5] = {row.status_register, held, block, 0, 0};
        hkd_put_lld_message(info, 0x80000085, payload);
      }
      row.host_notify &= ~(dropped & row.fw_owned);
      hkd_irq_disable(info, row.status_register, dropped, 0, block);
      hkd_irq_disable(info, row.status_register, dropped, 1, block);
    }
  }
}

void hkd_irq_reset_device_int(tag_HKD_DEVICE_INFO* info) {
  HkdIsrList* list = g_hkd_isr_lists[0];
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) {
    const HkdIsrListEntry& row = list->rows[i];
    if (!row.status_register) continue;
    // The flexbus line (bit 8 of the PCU status) stays as it is.
    uint32_t bits = row.status_register == PCU_INT_STATUS ? ~0x100u : 0xFFFFFFFFu;
    hkd_irq_disable(info, row.status_register, bits, 0, 0);
    hkd_irq_disable(info, row.status_register, bits, 1, 0);
  }
}
