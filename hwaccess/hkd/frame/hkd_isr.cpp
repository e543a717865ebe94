// Interrupt event resolution and routing: the service lists of blocks 0, 7
// and 8, the resolvers of every firmware line, the per-client reference
// counts of each interrupt bit and the enable and disable routing of each
// status register to its enable and mask registers.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/smc/smc_isr.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;

// The services' routines of the lists, reached through their operations.
void vdc_picture(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status) {
  hkd_service_ops()->vdc_picture(info, status_register, status);
}
void vc_interrupt(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status) {
  hkd_service_ops()->vc_interrupt(info, status_register, status);
}
void vlbop_interrupt(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status) {
  hkd_service_ops()->vlbop_interrupt(info, status_register, status);
}

// ---- Service lists: the one place where routines enter ----

HkdIsrListEntry g_block0_rows[] = {
    {0x44, hkd_display_event_dispatch, "GEN_INT_STATUS", 0, 0, 0, 0, 0x2E070A3F, {}, {}},
    {0x0A0C, nullptr, "EXT_PCI_INT_STATUS", 0, 0, 0, 0, 0, {}, {}},
    {0x0C3C, nullptr, "VIPH_C2S_COUNT", 0, 0, 0, 0, 0, {}, {}},
    {0x0C38, nullptr, "VIPH_S2C_COUNT", 0, 0, 0, 0, 0, {}, {}},
    {0x241C, HkiAudIsrHandler, "AUD_INT_STATUS", 0, 0, 0, 0, kAll, {}, {}},
    {0x0A14, nullptr, "M432_PCU_INT_STATUS", 0, 0, 0, 0, 0, {}, {}},
    {0x0A1C, nullptr, "SB_INT_STATUS", 0, 0, 0, 0, 0, {}, {}},
    {0x204C, vdc_picture, "MPEG_0_INTERRUPT_STATUS", 0, 0, kAll, 0, 0x10900000, {}, {}},
    {0x2054, nullptr, "MPEG_0_DECODE_ERROR_INT_STATUS", 0, 0, 0, 0, 0, {}, {}},
    {0x224C, vdc_picture, "MPEG_1_INTERRUPT_STATUS", 0, 0, kAll, 0, 0x10900000, {}, {}},
    {0x02254, nullptr, "MPEG_1_DECODE_ERROR_INT_STATUS", 0, 0, 0, 0, 0, {}, {}},
    {0x3B0C, vc_interrupt, "M434_CAP_INT_STATUS", 0, 0, 0, 0, 0x1FFF1FFF, {}, {}},
    {0x3400, nullptr, "STRM_INT_STATUS0", 0, 0, 0, 0, 0, {}, {}},
    {0x3404, nullptr, "STRM_INT_STATUS1", 0, 0, 0, 0, 0, {}, {}},
    {0x3408, nullptr, "STRM_INT_STATUS2", 0, 0, 0, 0, 0, {}, {}},
    {0x340C, nullptr, "STRM_INT_STATUS3", 0, 0, 0, 0, 0, {}, {}},
    {0x7984, MpIntIsr_TD1, "TPS_IN1_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x7988, MpIntIsr_TD2, "TPS_IN2_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x798C, MpIntIsr_TD3, "TPS_IN3_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x7990, MpIntIsr_TD4, "TPS_IN4_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x7984, MpIntIsr_TD1, "TPS_IN1_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x7988, MpIntIsr_TD2, "TPS_IN2_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x798C, MpIntIsr_TD3, "TPS_IN3_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x7990, MpIntIsr_TD4, "TPS_IN4_INT", 0, 0, 0, 0, 0x807FC800, {}, {}},
    {0x724C, Hki_StcErrExceeded, "TPS_STC_ERR_EXCEEDED_STATUS", 0, 0, 0, 0, kAll, {}, {}},
    {0x79B4, nullptr, "TPS_IN1_CHK_PID_INT_SRC1", 0, 0, 0, 0, 0, {}, {}},
    {0x79B8, nullptr, "TPS_IN2_CHK_PID_INT_SRC1", 0, 0, 0, 0, 0, {}, {}},
    {0x79BC, nullptr, "TPS_IN3_CHK_PID_INT_SRC1", 0, 0, 0, 0, 0, {}, {}},
    {0x79C0, nullptr, "TPS_IN4_CHK_PID_INT_SRC1", 0, 0, 0, 0, 0, {}, {}},
    {0x79C4, nullptr, "TPS_IN1_CHK_PID_INT_SRC2", 0, 0, 0, 0, 0, {}, {}},
    {0x79C8, nullptr, "TPS_IN2_CHK_PID_INT_SRC2", 0, 0, 0, 0, 0, {}, {}},
    {0x79CC, nullptr, "TPS_IN3_CHK_PID_INT_SRC2", 0, 0, 0, 0, 0, {}, {}},
    {0x79D0, nullptr, "TPS_IN4_CHK_PID_INT_SRC2", 0, 0, 0, 0, 0, {}, {}},
    {0x7478, nullptr, "TPS_IN1_SFU_INT1", 0, 0, 0, 0, 0, {}, {}},
    {0x747C, nullptr, "TPS_IN2_SFU_INT1", 0, 0, 0, 0, 0, {}, {}},
    {0x7480, nullptr, "TPS_IN3_SFU_INT1", 0, 0, 0, 0, 0, {}, {}},
    {0x7484, nullptr, "TPS_IN4_SFU_INT1", 0, 0, 0, 0, 0, {}, {}},
    {0x7488, nullptr, "TPS_IN1_SFU_INT2", 0, 0, 0, 0, 0, {}, {}},
    {0x748C, nullptr, "TPS_IN2_SFU_INT2", 0, 0, 0, 0, 0, {}, {}},
    {0x7490, nullptr, "TPS_IN3_SFU_INT2", 0, 0, 0, 0, 0, {}, {}},
    {0x7494, nullptr, "TPS_IN4_SFU_INT2", 0, 0, 0, 0, 0, {}, {}},
    {0x7994, nullptr, "TPS_IN1_EXTR_PID_INT_SRC1", 0, 0, 0, 0, 0, {}, {}},
    {0x79A4, nullptr, "TPS_IN1_EXTR_PID_INT_SRC2", 0, 0, 0, 0, 0, {}, {}},
    {0x360C, ISR_SMC_0_Handler, "SMC_0_STATUS", 0, 0, 0, 0, 0x1FFF, {}, {}},
    {0x368C, ISR_SMC_1_Handler, "SMC_1_STATUS", 0, 0, 0, 0, 0x1FFF, {}, {}},
    {0x370C, ISR_SMC_2_Handler, "SMC_2_STATUS", 0, 0, 0, 0, 0x1FFF, {}, {}},
    {0x1078, vlbop_interrupt, "VLB_OP_INT_STATUS", 0, 0, 0, 0, 0x71003, {}, {}},
    {0x2920, hkd_timer_interrupt, "TIMER_INTRR_STATS_REG", 0, 0, 0, 0, 0x3F, {}, {}},
    {0x2920, hkd_timer_interrupt, "TIMER_INTRR_STATS_REG", 0, 0, 0, 0, 0x3F, {}, {}},
    {0x0984, hkd_host_write_detect, "HOST_WRITE_DETECT_FLAGS_STATUS", 0, 0, 0, 0, kAll, {}, {}},
};
static_assert(sizeof g_block0_rows / sizeof g_block0_rows[0] == 50);

HkdIsrListEntry g_block7_rows[] = {{0, nullptr, "audAUD_INTERRUPT", 0, 0, 0, 0, 0, {}, {}}};
HkdIsrListEntry g_block8_rows[] = {{0, nullptr, "modMOD_INTERRUPT", 0, 0, 0, 0, 0, {}, {}}};

HkdIsrList g_list0 = {50, g_block0_rows, {255}};
HkdIsrList g_list7 = {1, g_block7_rows, {255}};
HkdIsrList g_list8 = {1, g_block8_rows, {255}};

HkdIrqResult g_records0[50];
HkdIrqResult g_records7[1];
HkdIrqResult g_records8[1];
HkdIrqResult g_line_records[50];
HkdIrqResultStack g_stack0 = {0, 50, g_records0};
HkdIrqResultStack g_stack7 = {0, 1, g_records7};
HkdIrqResultStack g_stack8 = {0, 1, g_records8};

// Transport input registers.
constexpr uint32_t regTPS_IN_INT_M416[4] = {0x7984, 0x7988, 0x798C, 0x7990};
constexpr uint32_t regTPS_IN_INT_MASK_MIPS_M416[4] = {0x7964, 0x7968, 0x796C, 0x7970};
constexpr uint32_t regTPS_IN_INT_MASK_CPU_M416[4] = {0x7974, 0x7978, 0x797C, 0x7980};
constexpr uint32_t regTPS_IN_SFU_INT_M416[8] = {0x7478, 0x747C, 0x7480, 0x7484, 0x7488, 0x748C, 0x7490, 0x7494};
constexpr uint32_t regTPS_IN_SFU_INT_EN_M416[8] = {0x7458, 0x745C, 0x7460, 0x7464, 0x7468, 0x746C, 0x7470, 0x7474};
constexpr uint32_t regTPS_IN_CHK_PID_INT_SRC1[4] = {0x79B4, 0x79B8, 0x79BC, 0x79C0};
constexpr uint32_t regTPS_IN_CHK_PID_INT_SRC2[4] = {0x79C4, 0x79C8, 0x79CC, 0x79D0};
constexpr uint32_t regTPS_IN_EXTR_PID_INT_SRC1[4] = {0x7994, 0x7998, 0x799C, 0x79A0};
constexpr uint32_t regTPS_IN_EXTR_PID_INT_SRC2[4] = {0x79A4, 0x79A8, 0x79AC, 0x79B0};
constexpr uint32_t maskTPS_STC_ERR_EXCEEDED_M416[4] = {0xF, 0xF0, 0x100, 0x1000};
constexpr uint32_t regSTRM_INT_STATUS[4] = {0x3400, 0x3404, 0x3408, 0x340C};
constexpr uint32_t regSTRM_INT_EXT_INTERRUPT_ENABLES_M416[4] = {0x34EC, 0x34F0, 0x34F4, 0x34F8};
constexpr uint32_t regSI_IntRoute_M416[4] = {0x34C0, 0x34C4, 0x34C8, 0x34CC};
constexpr uint32_t kTpsGate = 0x7AD4;

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
void wr(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { lld_wr32(info->regbase, off, v); }
// A logged routing write.
void lw(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { hkd_reg_write(info, off, v); }
void lor(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t bits) { lw(info, off, rd(info, off) | bits); }
void landn(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t bits) { lw(info, off, rd(info, off) & ~bits); }

uint32_t gen_enable(uint32_t side) { return side ? HKD_GEN_ENABLE_SIDE1 : HKD_GEN_ENABLE_SIDE0; }
uint32_t pcu_enable(uint32_t side) { return side ? HKD_PCU_ENABLE_SIDE1 : HKD_PCU_ENABLE_SIDE0; }
uint32_t sb_enable(uint32_t side) { return side ? HKD_SB_ENABLE_SIDE1 : HKD_SB_ENABLE_SIDE0; }
uint32_t ext_pci_enable(uint32_t side) { return side ? HKD_EXT_PCI_ENABLE_SIDE1 : HKD_EXT_PCI_ENABLE_SIDE0; }
uint32_t tps_mask_reg(uint32_t side, int input) {
  return side ? regTPS_IN_INT_MASK_CPU_M416[input] : regTPS_IN_INT_MASK_MIPS_M416[input];
}

void push(HkdIrqResultStack* s, uint32_t reg, uint32_t status, uint32_t bits) {
  if (!s) return;
  if (s->count >= s->capacity) {
    hki_printf(HKD_PRINT_IRQ_ERROR, " **** OUT OF ROOM ON INTERRUPT RESULT STACK !!! ****\n");
    return;
  }
  s->records[s->count++] = {reg, status, bits};
}

uint32_t self_ack_of(uint32_t reg, uint32_t block) {
  HkdIsrListEntry* row = get_isr_list_entry(reg, block, g_hkd_isr_lists);
  return row ? row->self_ack : 0;
}

// Acknowledges the served bits the row's routine does not acknowledge itself.
void ack(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t served) {
  uint32_t v = served & ~self_ack_of(reg, 0);
  if (v) wr(info, reg, v);
}

// Records the bits of a register for their routines and acknowledges them.
void serve(tag_HKD_DEVICE_INFO* info, HkdIrqResultStack* s, uint32_t reg, uint32_t bits) {
  push(s, reg, bits, bits);
  ack(info, reg, bits);
}

int index_of(const uint32_t* table, int n, uint32_t reg) {
  for (int i = 0; i < n; ++i) {
    if (table[i] == reg) return i;
  }
  return -1;
}

HkdIrqResultStack* block_stack(HkdIrqResultStack** stacks, uint32_t block) {
  return stacks && block < HKD_IRQ_BLOCKS ? stacks[block] : nullptr;
}

uint32_t host_write_detect_step(tag_HKD_DEVICE_INFO* info, uint32_t side, uint32_t p, HkdIrqResultStack* s) {
  if (!(p & 0x1000000u) || !(rd(info, pcu_enable(side)) & 0x1000000u)) return 0;
  uint32_t d = rd(info, HOST_WRITE_DETECT_FLAGS_STATUS) & rd(info, 0x980);
  serve(info, s, HOST_WRITE_DETECT_FLAGS_STATUS, d);
  return 1;
}

uint32_t timer_step(tag_HKD_DEVICE_INFO* info, uint32_t side, uint32_t p, HkdIrqResultStack* s) {
  if (!(p & 0x10u) || !(rd(info, pcu_enable(side)) & 0x10u)) return 0;
  uint32_t b = ((rd(info, HKD_TIMER_CTRL_B) >> 20) & 0x3Fu) & rd(info, TIMER_INTRR_STATS_REG);
  push(s, TIMER_INTRR_STATS_REG, b, b);
  uint32_t a = b & ~self_ack_of(TIMER_INTRR_STATS_REG, 0);
  // Reloading a timer acknowledges its status.
  if (a) wr(info, HKD_TIMER_CTRL_A, rd(info, HKD_TIMER_CTRL_A) | (a << 8));
  if (b & 0x20u) hki_printf(0x40000000, "TIMER_INTRR_STATS_REG__TIMER5_INTRR_REG__MASK\n");
  return 1;
}

uint32_t flexbus_step(tag_HKD_DEVICE_INFO* info, uint32_t v, HkdIrqResultStack* s) {
  uint32_t a = v & rd(info, 0x2BF4);
  if (!a) return 0;
  push(s, HKD_FLEXBUS_STATUS, a, a);
  wr(info, HKD_FLEXBUS_STATUS, a);
  return 1;
}

// The audio (block 7) and MOD (block 8) blocks: status in word 0, enable in
// word 1 of their windows.
uint32_t small_block_step(tag_HKD_DEVICE_INFO* info, uint32_t side, uint32_t sb, uint32_t block,
                          HkdIrqResultStack** stacks) {
  uint32_t bit = block == 7 ? 0x100u : 0x200u;
  volatile uint8_t* base = block == 7 ? info->window7 : info->window8;
  if (!(sb & bit) || !(rd(info, sb_enable(side)) & bit) || !base) return 0;
  uint32_t c = lld_rd32(base, 0) & lld_rd32(base, 4);
  push(block_stack(stacks, block), 0, c, c);
  HkdIsrListEntry* row = get_isr_list_entry(0, block, g_hkd_isr_lists);
  uint32_t v = c & ~(row ? row->self_ack : 0);
  if (v) lld_wr32(base, 0, v);
  return 1;
}

void clear_stack(HkdIrqResultStack* s) {
  if (s) s->count = 0;
}

}  // namespace

HkdIsrList* g_hkd_isr_lists[HKD_IRQ_BLOCKS] = {&g_list0, nullptr, nullptr,  nullptr, nullptr,
                                               nullptr,  nullptr, &g_list7, &g_list8};
HkdIrqResultStack* g_hkd_irq_stacks[HKD_IRQ_BLOCKS] = {&g_stack0, nullptr, nullptr,   nullptr,  nullptr,
                                                       nullptr,   nullptr, &g_stack7, &g_stack8};
HkdIrqResultStack g_hkd_irq_line_stack = {0, 50, g_line_records};

HkdIsrList* hkd_isr_list(uint32_t block) { return block < HKD_IRQ_BLOCKS ? g_hkd_isr_lists[block] : nullptr; }

void init_interrupt_data(HkdIsrList* list) {
  if (!list || list->map[0] != 255) return;
  std::memset(list->map, 0, sizeof list->map);
  for (uint32_t i = 0; i < list->count; ++i) {
    HkdIsrListEntry& row = list->rows[i];
    if (row.status_register && row.status_register / 4 < HKD_ISR_MAP_BYTES)
      list->map[row.status_register / 4] = static_cast<uint8_t>(i);
    std::memset(row.total, 0, sizeof row.total);
    for (HkdIsrClient& c : row.clients) {
      std::memset(c.count, 0, sizeof c.count);
      c.id = -1;
    }
  }
}

void hkd_init_interrupt_data() {
  for (HkdIsrList* l : g_hkd_isr_lists) init_interrupt_data(l);
}

void hkd_irq_lists_reset() {
  for (HkdIsrList* l : g_hkd_isr_lists) {
    if (!l) continue;
    l->map[0] = 255;
    for (uint32_t i = 0; i < l->count; ++i) {
      HkdIsrListEntry& row = l->rows[i];
      row.cpu_enabled = row.host_enabled = row.host_notify = 0;
    }
  }
}

HkdIsrListEntry* get_isr_list_entry(uint32_t status_register, uint32_t block, HkdIsrList** lists) {
  if (!lists || block >= HKD_IRQ_BLOCKS || !lists[block]) return nullptr;
  HkdIsrList* l = lists[block];
  uint32_t index = status_register / 4 < HKD_ISR_MAP_BYTES ? l->map[status_register / 4] : 0;
  if (index == 255 || index >= l->count) index = 0;
  return &l->rows[index];
}

uint32_t hkd_isr_cpu_enabled(const HkdIsrListEntry* row) { return row ? row->cpu_enabled : 0; }
uint32_t hkd_isr_host_enabled(const HkdIsrListEntry* row) { return row ? row->host_enabled : 0; }
uint32_t hkd_isr_both_enabled(const HkdIsrListEntry* row) { return row ? row->cpu_enabled | row->host_enabled : 0; }
uint32_t hkd_isr_fw_owned(const HkdIsrListEntry* row) { return row ? row->fw_owned : 0; }
void hkd_isr_set_enabled(HkdIsrListEntry* row, uint32_t side, uint32_t bits) {
  if (row) (side ? row->host_enabled : row->cpu_enabled) |= bits;
}
void hkd_isr_clear_enabled(HkdIsrListEntry* row, uint32_t side, uint32_t bits) {
  if (row) (side ? row->host_enabled : row->cpu_enabled) &= ~bits;
}

uint32_t irq_remap_bits(uint32_t status_register, uint32_t bits) {
  struct Move {
    int from, to;
  };
  static constexpr Move kToEnable[] = {{7, 8}, {8, 10}, {10, 14}, {11, 7}, {12, 9}, {14, 13}};
  bool to_enable = status_register == AUD_INT_STATUS;
  if (!to_enable && status_register != AUD_INT_ENABLE) return bits;
  uint32_t moved_mask = 0, moved = 0;
  for (const Move& m : kToEnable) {
    int from = to_enable ? m.from : m.to;
    int to = to_enable ? m.to : m.from;
    moved_mask |= 1u << from;
    if (bits & (1u << from)) moved |= 1u << to;
  }
  return (bits & ~moved_mask) | moved;
}

// ---- Resolvers ----

uint32_t resolve_interrupt_events(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**, HkdIrqResultStack** stacks) {
  HkdIrqResultStack* s0 = block_stack(stacks, 0);
  clear_stack(s0);
  clear_stack(block_stack(stacks, 7));
  clear_stack(block_stack(stacks, 8));
  uint32_t flags = rd(info, GEN_INT_STATUS) & rd(info, gen_enable(side)) & 0x7FFFFFFFu & ~(side ? 0x10u : 0x20u);
  uint32_t answer = 1;
  if (flags & HKD_SUMMARY_BITS) wr(info, HKD_IRQ_DONE, 5);
  if (flags & 0x1000u) hkd_service_ops()->vlbop_isr(info, 0);
  if (flags & 0x2E070A3Fu) {
    push(s0, GEN_INT_STATUS, flags, flags);
    ack(info, GEN_INT_STATUS, flags & 0x2E070A3Fu);
  }
  struct Decoder {
    uint32_t bit, st, en, err_st, err_en;
  };
  for (Decoder d : {Decoder{0x400, 0x204C, 0x2048, 0x2054, 0x2050}, Decoder{0x200, 0x224C, 0x2248, 0x02254, 0x02250}}) {
    if (!(flags & d.bit)) continue;
    uint32_t st = rd(info, d.st), en = rd(info, d.en);
    push(s0, d.st, st, st & en);
    if ((st & en) & 0x20u) {
      uint32_t e = rd(info, d.err_st);
      uint32_t f = e & rd(info, d.err_en);
      push(s0, d.err_st, e, f);
      ack(info, d.err_st, f);
    }
    ack(info, d.st, st & en);
  }
  if (flags & 0x10000000u) {
    uint32_t sb = rd(info, SB_INT_STATUS);
    uint32_t a = small_block_step(info, side, sb, 7, stacks);
    answer = a | small_block_step(info, side, sb, 8, stacks);
  }
  if (flags & 0x100u) {
    uint32_t st = rd(info, M434_CAP_INT_STATUS), en = rd(info, M434_CAP_INT_ENABLE);
    push(s0, M434_CAP_INT_STATUS, st, st & en);
    ack(info, M434_CAP_INT_STATUS, st & en);
  }
  if (flags & 0x8000u) {
    uint32_t p = rd(info, PCU_INT_STATUS);
    uint32_t pe = rd(info, pcu_enable(side));
    uint32_t a = host_write_detect_step(info, side, p, s0);
    a |= timer_step(info, side, p, s0);
    uint32_t f = p & pe & 0x430000u;
    if (f) {
      serve(info, s0, PCU_INT_STATUS, f);
      a |= 1;
    }
    if ((p & 0x100u) && (pe & 0x100u)) a |= flexbus_step(info, rd(info, HKD_FLEXBUS_STATUS), s0);
    answer = a;
  }
  if (flags & 0x400000u) {
    uint32_t e = rd(info, AUD_INT_STATUS);
    uint32_t f = irq_remap_bits(AUD_INT_ENABLE, rd(info, AUD_INT_ENABLE));
    push(s0, AUD_INT_STATUS, e, e & f);
    ack(info, AUD_INT_STATUS, e & f);
  }
  if (flags & 0x800000u) {
    uint32_t e = rd(info, EXT_PCI_INT_STATUS), f = rd(info, ext_pci_enable(side));
    push(s0, EXT_PCI_INT_STATUS, e, e & f);
    ack(info, EXT_PCI_INT_STATUS, e & f);
  }
  if (flags & 0x1000000u) {
    for (uint32_t reg : {0x0C38u, 0x0C3Cu}) {
      uint32_t v = rd(info, reg);
      if (!(v & 0x1000000u)) continue;
      push(s0, reg, v, v);
      if (v & ~self_ack_of(reg, 0)) {
        wr(info, reg, rd(info, reg) | 0x1000000u);
        wr(info, reg, rd(info, reg) & ~0x1000000u);
      }
    }
  }
  if (flags & (side ? 0x200000u : 0x100000u)) {
    for (uint32_t reg : regSTRM_INT_STATUS) {
      uint32_t v = rd(info, reg);
      if (!v) continue;
      serve(info, s0, reg, v);
    }
  }
  if ((flags & (side ? 0x80u : 0x40u)) && (rd(info, kTpsGate) & 1u)) {
    uint32_t f = rd(info, regTPS_IN_INT_M416[0]) & ~rd(info, tps_mask_reg(side, 0));
    if (f & 0x800u) {
      uint32_t e = rd(info, 0x724C) & 0xFu;
      serve(info, s0, 0x724C, e);
      f &= ~0x800u;
    }
    if (uint32_t m = f & 0x807FCB00u) {
      serve(info, s0, 0x7984, m);
    }
    if (f & 0x3800000u) {
      uint32_t v = rd(info, 0x79C4);
      serve(info, s0, 0x79C4, v);
    }
    if (f & 0x3C000000u) {
      uint32_t v = rd(info, 0x79B4);
      serve(info, s0, 0x79B4, v);
    }
    if (f & 0x40000000u) {
      uint32_t v = rd(info, 0x79C4);
      for (uint32_t bit : {0x1000000u, 0x2000000u}) {
        if (v & bit) {
          serve(info, s0, 0x79C4, bit);
        }
      }
    }
    if (f & 0x2u) {
      uint32_t v = rd(info, 0x7994);
      for (uint32_t bit : {0x1000000u, 0x2000000u}) {
        if (v & bit) {
          serve(info, s0, 0x7994, bit);
        }
      }
    }
    if (f & 0x400u) {
      for (uint32_t reg : {0x7478u, 0x7488u}) {
        uint32_t v = rd(info, reg);
        if (!v) continue;
        serve(info, s0, reg, v);
      }
    }
  }
  return answer;
}

uint32_t resolve_interrupt_events_pcu(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                      HkdIrqResultStack* stack) {
  clear_stack(stack);
  uint32_t p = rd(info, PCU_INT_STATUS);
  uint32_t a = host_write_detect_step(info, side, p, stack);
  return a | timer_step(info, side, p, stack);
}

uint32_t resolve_interrupt_events_timer(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                        HkdIrqResultStack* stack) {
  clear_stack(stack);
  return timer_step(info, side, 0x10, stack);
}

uint32_t resolve_interrupt_events_host_write_detect(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                                    HkdIrqResultStack* stack) {
  clear_stack(stack);
  return host_write_detect_step(info, side, 0x1000000u, stack);
}

uint32_t resolve_interrupt_events_flexbus(tag_HKD_DEVICE_INFO* info, uint32_t, HkdIsrList**, HkdIrqResultStack* stack) {
  clear_stack(stack);
  return flexbus_step(info, rd(info, HKD_FLEXBUS_STATUS), stack);
}

uint32_t resolve_interrupt_events_sb(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                     HkdIrqResultStack** stacks) {
  clear_stack(block_stack(stacks, 7));
  clear_stack(block_stack(stacks, 8));
  uint32_t sb = rd(info, SB_INT_STATUS);
  uint32_t a = small_block_step(info, side, sb, 7, stacks);
  return a | small_block_step(info, side, sb, 8, stacks);
}

uint32_t resolve_interrupt_events_daio0(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                        HkdIrqResultStack** stacks) {
  clear_stack(block_stack(stacks, 7));
  return small_block_step(info, side, 0x100, 7, stacks);
}

uint32_t resolve_interrupt_events_daio1(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList**,
                                        HkdIrqResultStack** stacks) {
  clear_stack(block_stack(stacks, 8));
  return small_block_step(info, side, 0x200, 8, stacks);
}

// ---- Reference counts ----

uint32_t increment_ref_counts(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                              void* client) {
  if (!bits) return 0;
  HkdIsrListEntry* row = get_isr_list_entry(status_register, block, lists);
  if (!row) return 0;
  int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(client));
  hki_printf(0x20000001, "%lx: +(%lx,%lx)\n", static_cast<unsigned long>(id),
             static_cast<unsigned long>(status_register), static_cast<unsigned long>(bits));
  HkdIsrClient* rec = nullptr;
  for (int i = 0; i < HKD_IRQ_CLIENTS; ++i) {
    if (row->clients[i].id == id) {
      rec = &row->clients[i];
      hki_printf(0x20000001, "~~%ld~~\n", static_cast<long>(i));
      break;
    }
  }
  if (!rec) {
    for (int i = 0; i < HKD_IRQ_CLIENTS; ++i) {
      if (row->clients[i].id == -1) {
        rec = &row->clients[i];
        rec->id = id;
        std::memset(rec->count, 0, sizeof rec->count);
        hki_printf(0x20000001, "->>> %ld\n", static_cast<long>(i));
        break;
      }
    }
  }
  if (!rec) {
    hki_printf(HKD_PRINT_IRQ_ERROR, "can't fit client %lx: no more IRQ enabled!!!\n", static_cast<unsigned long>(id));
    return 0;
  }
  for (int b = 0; b < 32; ++b) {
    if (!(bits & (1u << b))) continue;
    // Counts are 8-bit: they stop at their top rather than wrap to 0.
    if (rec->count[b] < 255) ++rec->count[b];
    if (row->total[b] < 255) ++row->total[b];
  }
  return bits;
}

uint32_t decrement_ref_counts(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                              void* client) {
  if (!bits) return 0;
  HkdIsrListEntry* row = get_isr_list_entry(status_register, block, lists);
  if (!row) return 0;
  int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(client));
  hki_printf(0x20000001, "%lx: -(%lx,%lx)\n", static_cast<unsigned long>(id),
             static_cast<unsigned long>(status_register), static_cast<unsigned long>(bits));
  HkdIsrClient* rec = nullptr;
  for (HkdIsrClient& c : row->clients) {
    if (c.id == id) {
      rec = &c;
      break;
    }
  }
  if (!rec) {
    hki_printf(HKD_PRINT_IRQ_ERROR, "don't know client %lx: no IRQ disabled!!!\n", static_cast<unsigned long>(id));
    return 0;
  }
  uint32_t dropped = 0;
  bool any_left = false;
  for (int b = 0; b < 32; ++b) {
    uint32_t m = 1u << b;
    if ((bits & m) && rec->count[b]) --rec->count[b];
    if (rec->count[b]) any_left = true;
    if ((bits & m) && row->total[b]) {
      if (--row->total[b] == 0) dropped |= m;
    }
  }
  if (!any_left) {
    rec->id = -1;
    hki_printf(0x20000001, "<<<-\n");
  }
  return dropped;
}

// ---- Routing ----

namespace {

void summary_mirror_after_enable(tag_HKD_DEVICE_INFO* info) {
  uint32_t m = rd(info, HKD_GEN_ENABLE_SIDE0) & HKD_SUMMARY_BITS;
  if (m) {
    lw(info, HKD_SUMMARY_MIRROR, m);
    lw(info, HKD_IRQ_DONE, 1);
  }
}

// The general enable bit a status register's routing uses (0: none).
bool route_enable(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t bits, uint32_t side) {
  uint32_t ge = gen_enable(side), pe = pcu_enable(side);
  uint32_t tps_bit = side ? 0x80u : 0x40u;
  // The PCU sources reach the processor through general enable bit 15.
  auto pcu = [&] { lor(info, ge, 0x8000u); };
  int i;
  switch (reg) {
    case 0x44: {
      uint32_t b = bits & (side ? 0x2E070A2Fu : 0x2E070A1Fu);
      lw(info, 0x44, b);
      lor(info, ge, b);
      return true;
    }
    case 0x984:
      lw(info, 0x984, bits);
      lor(info, 0x980, bits);
      lor(info, pe, 0x1000000u);
      pcu();
      return true;
    case 0x0A14: {
      uint32_t b = bits & 0x430000u;
      lw(info, 0x0A14, b);
      lor(info, pe, b);
      pcu();
      return true;
    }
    case 0x0C38:
    case 0x0C3C: {
      uint32_t b = bits & 0x1000000u;
      lor(info, reg, b);
      landn(info, reg, b);
      lw(info, reg, 0x2000000u);
      lor(info, ge, 0x1000000u);
      return true;
    }
    case 0x1078:
      lw(info, 0x1078, bits);
      lor(info, 0x107C, bits);
      lor(info, ge, 0x1000u);
      return true;
    case 0x204C:
    case 0x224C: {
      uint32_t en = reg == 0x204C ? 0x2048u : 0x2248u;
      lw(info, reg, bits);
      lw(info, en, rd(info, en) | bits | 1u);
      lor(info, ge, reg == 0x204C ? 0x400u : 0x200u);
      return true;
    }
    case 0x2054:
    case 0x02254: {
      bool d0 = reg == 0x2054;
      lw(info, reg, bits);
      lw(info, d0 ? 0x204C : 0x224C, 0x20u);
      lor(info, d0 ? 0x2048 : 0x2248, 0x21u);
      lor(info, d0 ? 0x2050 : 0x02250, bits);
      lor(info, ge, d0 ? 0x400u : 0x200u);
      return true;
    }
    case 0x241C:
      lw(info, 0x241C, bits);
      lor(info, 0x2418, irq_remap_bits(0x241C, bits));
      lor(info, ge, 0x400000u);
      return true;
    case 0x2920:
      lor(info, HKD_TIMER_CTRL_A, (bits & 0x3Fu) << 8);
      lor(info, HKD_TIMER_CTRL_B, bits << 20);
      lor(info, pe, 0x10u);
      pcu();
      return true;
    case 0x2BF8: {
      uint32_t b = bits & 0xFFu;
      lw(info, 0x2BF8, b);
      lor(info, pe, 0x100u);
      lor(info, 0x2BF4, bits);
      pcu();
      return true;
    }
    case 0x3B0C:
      lw(info, 0x3B0C, bits);
      lor(info, 0x3B08, bits);
      lor(info, ge, 0x100u);
      return true;
    case 0x724C:
      for (int n = 0; n < 4; ++n) {
        if (uint32_t part = bits & maskTPS_STC_ERR_EXCEEDED_M416[n]) {
          lw(info, 0x724C, part);
          landn(info, tps_mask_reg(side, n), 0x800u);
        }
      }
      lor(info, ge, tps_bit);
      return true;
    default: break;
  }
  if ((i = index_of(regSTRM_INT_STATUS, 4, reg)) >= 0) {
    lw(info, reg, bits);
    lor(info, regSTRM_INT_EXT_INTERRUPT_ENABLES_M416[i], bits);
    if (side) lor(info, regSI_IntRoute_M416[i], bits);
    else landn(info, regSI_IntRoute_M416[i], bits);
    lor(info, ge, side ? 0x200000u : 0x100000u);
    return true;
  }
  if ((i = index_of(regTPS_IN_INT_M416, 4, reg)) >= 0) {
    uint32_t b = bits & ~0x800u;
    lw(info, reg, b);
    landn(info, tps_mask_reg(side, i), b);
    lor(info, ge, tps_bit);
    return true;
  }
  if ((i = index_of(regTPS_IN_SFU_INT_M416, 8, reg)) >= 0) {
    lw(info, reg, bits);
    lor(info, regTPS_IN_SFU_INT_EN_M416[i], bits);
    landn(info, tps_mask_reg(side, i % 4), 0x400u);
    lor(info, ge, tps_bit);
    return true;
  }
  if ((i = index_of(regTPS_IN_CHK_PID_INT_SRC1, 4, reg)) >= 0) {
    lw(info, reg, bits);
    uint32_t m = ((bits & 0x3Fu) ? 1u << 28 : 0) | ((bits & 0x3F00u) ? 1u << 29 : 0) |
                 ((bits & 0x3F0000u) ? 1u << 27 : 0) | ((bits & 0x3F000000u) ? 1u << 26 : 0);
    landn(info, tps_mask_reg(side, i), m);
    lor(info, ge, tps_bit);
    return true;
  }
  if ((i = index_of(regTPS_IN_CHK_PID_INT_SRC2, 4, reg)) >= 0) {
    lw(info, reg, bits);
    uint32_t m = ((bits & 0x3Fu) ? 1u << 23 : 0) | ((bits & 0x3F00u) ? 1u << 24 : 0) |
                 ((bits & 0x3F0000u) ? 1u << 25 : 0) | ((bits & 0x3000000u) ? 1u << 30 : 0);
    landn(info, tps_mask_reg(side, i), m);
    lor(info, ge, tps_bit);
    return true;
  }
  if (reg == regTPS_IN_EXTR_PID_INT_SRC1[0] || reg == regTPS_IN_EXTR_PID_INT_SRC2[0]) {
    lw(info, reg, bits);
    landn(info, tps_mask_reg(side, 0), 0xFFu);
    lor(info, ge, tps_bit);
    return true;
  }
  return false;
}

// Undoes a register's routing; false for a register without routing.
bool route_disable(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t bits, uint32_t side, HkdIsrListEntry* row) {
  uint32_t ge = gen_enable(side), pe = pcu_enable(side);
  // What stays enabled of the row on either side: the decoder and capture
  // blocks have one enable register for both.
  uint32_t left = hkd_isr_both_enabled(row) & ~bits;
  int i;
  switch (reg) {
    case 0x44:
      // Bit 31 of the general enable is the driver's master switch, not a source.
      landn(info, ge, bits & 0x7FFFFFFFu);
      return true;
    case 0x984: landn(info, 0x980, bits); return true;
    case 0x0A14: landn(info, pe, bits & 0x430000u); return true;
    case 0x0C38:
    case 0x0C3C:
      if (!left) landn(info, reg, 0x2000000u);
      return true;
    case 0x1078: landn(info, 0x107C, bits); return true;
    case 0x204C:
    case 0x224C: lw(info, reg == 0x204C ? 0x2048 : 0x2248, left | 1u); return true;
    case 0x2054:
    case 0x02254: landn(info, reg == 0x2054 ? 0x2050 : 0x02250, bits); return true;
    case 0x241C: landn(info, 0x2418, irq_remap_bits(0x241C, bits)); return true;
    case 0x2920: landn(info, HKD_TIMER_CTRL_B, (bits & 0x3Fu) << 20); return true;
    case 0x2BF8: landn(info, 0x2BF4, bits); return true;
    case 0x3B0C: lw(info, 0x3B08, left); return true;
    case 0x724C:
      for (int n = 0; n < 4; ++n) {
        if (bits & maskTPS_STC_ERR_EXCEEDED_M416[n]) lor(info, tps_mask_reg(side, n), 0x800u);
      }
      return true;
    default: break;
  }
  if ((i = index_of(regSTRM_INT_STATUS, 4, reg)) >= 0) {
    landn(info, regSTRM_INT_EXT_INTERRUPT_ENABLES_M416[i], bits);
    return true;
  }
  if ((i = index_of(regTPS_IN_INT_M416, 4, reg)) >= 0) {
    lor(info, tps_mask_reg(side, i), bits & ~0x800u);
    return true;
  }
  if ((i = index_of(regTPS_IN_SFU_INT_M416, 8, reg)) >= 0) {
    landn(info, regTPS_IN_SFU_INT_EN_M416[i], bits);
    return true;
  }
  // The PID-check and PID-extraction sources: disabling sets back the mask
  // bits their enable cleared, and touches no other block's registers.
  if ((i = index_of(regTPS_IN_CHK_PID_INT_SRC1, 4, reg)) >= 0) {
    uint32_t m = ((bits & 0x3Fu) ? 1u << 28 : 0) | ((bits & 0x3F00u) ? 1u << 29 : 0) |
                 ((bits & 0x3F0000u) ? 1u << 27 : 0) | ((bits & 0x3F000000u) ? 1u << 26 : 0);
    if (!left) lor(info, tps_mask_reg(side, i), m);
    return true;
  }
  if ((i = index_of(regTPS_IN_CHK_PID_INT_SRC2, 4, reg)) >= 0) {
    uint32_t m = ((bits & 0x3Fu) ? 1u << 23 : 0) | ((bits & 0x3F00u) ? 1u << 24 : 0) |
                 ((bits & 0x3F0000u) ? 1u << 25 : 0) | ((bits & 0x3000000u) ? 1u << 30 : 0);
    if (!left) lor(info, tps_mask_reg(side, i), m);
    return true;
  }
  if (reg == regTPS_IN_EXTR_PID_INT_SRC1[0] || reg == regTPS_IN_EXTR_PID_INT_SRC2[0]) {
    if (!left) lor(info, tps_mask_reg(side, 0), 0xFFu);
    return true;
  }
  return false;
}

}  // namespace

uint32_t hkd_irq_enable(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                        uint32_t block) {
  if (!info || !info->regbase) return 0;
  if (bits == 0) return 1;
  if (block == 0 || block == 1) {
    if (!route_enable(info, status_register, bits, side)) return 0;
    hkd_isr_set_enabled(get_isr_list_entry(status_register, 0, g_hkd_isr_lists), side, bits);
    summary_mirror_after_enable(info);
    return 1;
  }
  if (block == 7 || block == 8) {
    volatile uint8_t* base = block == 7 ? info->window7 : info->window8;
    if (!base) return 0;
    lld_wr32(base, 4, lld_rd32(base, 4) | bits);
    hkd_log_RegWriteEvent(info, 4, lld_rd32(base, 4));
    lor(info, sb_enable(side), block == 7 ? 0x100u : 0x200u);
    lor(info, gen_enable(side), 0x10000000u);
    hkd_isr_set_enabled(get_isr_list_entry(0, block, g_hkd_isr_lists), side, bits);
    summary_mirror_after_enable(info);
    return 1;
  }
  return 0;
}

uint32_t hkd_irq_disable(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                         uint32_t block) {
  if (bits == 0) return 1;
  if (!info || !info->regbase) return 0;
  if (block == 0 || block == 1) {
    HkdIsrListEntry* row = get_isr_list_entry(status_register, 0, g_hkd_isr_lists);
    if (!route_disable(info, status_register, bits, side, row)) return 0;
    hkd_isr_clear_enabled(row, side, bits);
    uint32_t now = rd(info, HKD_GEN_ENABLE_SIDE0) & HKD_SUMMARY_BITS;
    if (uint32_t gone = rd(info, HKD_SUMMARY_MIRROR) & ~now) {
      lw(info, HKD_IRQ_DONE, 1);
      landn(info, HKD_SUMMARY_MIRROR, gone);
    }
    return 1;
  }
  if (block == 7 || block == 8) {
    if (side != 0) return 1;
    volatile uint8_t* base = block == 7 ? info->window7 : info->window8;
    if (!base) return 0;
    lld_wr32(base, 4, lld_rd32(base, 4) & ~bits);
    hkd_log_RegWriteEvent(info, 4, lld_rd32(base, 4));
    hkd_isr_clear_enabled(get_isr_list_entry(0, block, g_hkd_isr_lists), side, bits);
    return 1;
  }
  return 0;
}

uint32_t route_and_set_irq(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                           HkdIsrList** lists) {
  HkdIsrListEntry* row = get_isr_list_entry(status_register, block == 1 ? 0 : block, lists);
  hki_printf(0x20000001, "set %s=%lx\n", row ? row->name : "?", static_cast<unsigned long>(bits));
  return hkd_irq_enable(info, status_register, bits, 0, block);
}

uint32_t route_and_clear_irq(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                             HkdIsrList** lists) {
  HkdIsrListEntry* row = get_isr_list_entry(status_register, block == 1 ? 0 : block, lists);
  hki_printf(0x20000001, "clear %s=%lx\n", row ? row->name : "?", static_cast<unsigned long>(bits));
  return hkd_irq_disable(info, status_register, bits, 0, block);
}
