// The firmware's interrupt core: the interrupt service lists (one row per
// status register, with its firmware routine, its enabled bits per side and
// per-bit reference counts per client), the resolvers that turn a hardware
// interrupt into result records, the routing of enables and disables to
// the chip's enable and mask registers, and the handler that serves the
// firmware lines.
//
// Sides: side 0 is the chip's own processor, on which this driver runs;
// side 1 is a host processor that can take the same interrupts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// ---- Registers ------------------------------------------------------------------

inline constexpr uint32_t GEN_INT_STATUS = 0x44;
inline constexpr uint32_t HKD_GEN_ENABLE_SIDE0 = 0xA28;
inline constexpr uint32_t HKD_GEN_ENABLE_SIDE1 = 0x40;
inline constexpr uint32_t PCU_INT_STATUS = 0x0A14;
inline constexpr uint32_t HKD_PCU_ENABLE_SIDE0 = 0xA34;
inline constexpr uint32_t HKD_PCU_ENABLE_SIDE1 = 0xA10;
inline constexpr uint32_t SB_INT_STATUS = 0x0A1C;
inline constexpr uint32_t HKD_SB_ENABLE_SIDE0 = 0xA38;
inline constexpr uint32_t HKD_SB_ENABLE_SIDE1 = 0xA18;
inline constexpr uint32_t EXT_PCI_INT_STATUS = 0x0A0C;
inline constexpr uint32_t HKD_EXT_PCI_ENABLE_SIDE0 = 0xA30;
inline constexpr uint32_t HKD_EXT_PCI_ENABLE_SIDE1 = 0xA08;
inline constexpr uint32_t HKD_SUMMARY_MIRROR = 0xA40;
inline constexpr uint32_t HKD_IRQ_DONE = 0x3838;
inline constexpr uint32_t HKD_SUMMARY_BITS = 0x2FCF5F0C;
inline constexpr uint32_t MPEG_0_INTERRUPT_STATUS = 0x204C;
inline constexpr uint32_t MPEG_0_INTERRUPT_ENABLE = 0x2048;
inline constexpr uint32_t MPEG_1_INTERRUPT_STATUS = 0x224C;
inline constexpr uint32_t MPEG_1_INTERRUPT_ENABLE = 0x2248;
inline constexpr uint32_t AUD_INT_STATUS = 0x241C;
inline constexpr uint32_t AUD_INT_ENABLE = 0x2418;
inline constexpr uint32_t M434_CAP_INT_STATUS = 0x3B0C;
inline constexpr uint32_t M434_CAP_INT_ENABLE = 0x3B08;
inline constexpr uint32_t HOST_WRITE_DETECT_FLAGS_STATUS = 0x0984;
inline constexpr uint32_t HKD_FLEXBUS_STATUS = 0x2BF8;
inline constexpr uint32_t VLB_OP_INT_STATUS = 0x1078;

// ---- Service lists ----------------------------------------------------------------

using HkdIsrRoutine = void (*)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);

inline constexpr int HKD_IRQ_CLIENTS = 8;
inline constexpr int HKD_IRQ_BLOCKS = 22;  // blocks 0..21 of the firmware
inline constexpr uint32_t HKD_ISR_MAP_BYTES = 8193;

struct HkdIsrClient {
  uint8_t count[32];  // per bit
  int32_t id;         // the client (its open file), -1 free
};

struct HkdIsrListEntry {
  uint32_t status_register;  // 0 for the audio and MOD blocks
  HkdIsrRoutine routine;
  const char* name;
  uint32_t cpu_enabled;   // side 0
  uint32_t host_enabled;  // side 1
  uint32_t self_ack;      // the routine acknowledges these itself
  uint32_t host_notify;   // firmware-owned bits a user client also enabled
  uint32_t fw_owned;      // bits the routine serves
  uint8_t total[32];      // per bit: enables outstanding
  HkdIsrClient clients[HKD_IRQ_CLIENTS];
};
static_assert(sizeof(HkdIsrClient) == 36);
static_assert(sizeof(HkdIsrListEntry) == 8 * 4 + 32 + 8 * 36);

struct HkdIsrList {
  uint32_t count;
  HkdIsrListEntry* rows;
  uint8_t map[HKD_ISR_MAP_BYTES];  // status register / 4 -> row; byte 0 = 255: not initialised
};

// Result records and stacks (also the event lists of the interrupt clients).
struct HkdIrqResult {
  uint32_t status_register;
  uint32_t status;
  uint32_t bits;  // still to be served
};
static_assert(sizeof(HkdIrqResult) == 12);
struct HkdIrqResultStack {
  uint32_t count;
  uint32_t capacity;
  HkdIrqResult* records;
};

// The 22 block slots (blocks 0, 7 and 8 exist) and their result stacks.
extern HkdIsrList* g_hkd_isr_lists[HKD_IRQ_BLOCKS];
extern HkdIrqResultStack* g_hkd_irq_stacks[HKD_IRQ_BLOCKS];
// The second stack of block 0 for lines 1, 5, 9, 10 and 11.
extern HkdIrqResultStack g_hkd_irq_line_stack;
inline constexpr uint32_t HKD_LINE_STACK_LINES = 0x0E22;

void hkd_init_interrupt_data();
void init_interrupt_data(HkdIsrList* list);
// Marks every list not initialised, so that the next start builds it afresh
// (module load).
void hkd_irq_lists_reset();
HkdIsrListEntry* get_isr_list_entry(uint32_t status_register, uint32_t block, HkdIsrList** lists);
HkdIsrList* hkd_isr_list(uint32_t block);

// Row accessors.
uint32_t hkd_isr_cpu_enabled(const HkdIsrListEntry* row);
uint32_t hkd_isr_host_enabled(const HkdIsrListEntry* row);
uint32_t hkd_isr_both_enabled(const HkdIsrListEntry* row);
uint32_t hkd_isr_fw_owned(const HkdIsrListEntry* row);
void hkd_isr_set_enabled(HkdIsrListEntry* row, uint32_t side, uint32_t bits);
void hkd_isr_clear_enabled(HkdIsrListEntry* row, uint32_t side, uint32_t bits);

// The bit positions of the audio enable register differ from its status
// register's: register 0x241C maps status bits to enable bits, 0x2418 back.
uint32_t irq_remap_bits(uint32_t status_register, uint32_t bits);

// Resolvers: non-zero when something was pushed or served.
uint32_t resolve_interrupt_events(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                  HkdIrqResultStack** stacks);
uint32_t resolve_interrupt_events_pcu(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                      HkdIrqResultStack* stack);
uint32_t resolve_interrupt_events_timer(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                        HkdIrqResultStack* stack);
uint32_t resolve_interrupt_events_host_write_detect(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                                    HkdIrqResultStack* stack);
uint32_t resolve_interrupt_events_flexbus(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                          HkdIrqResultStack* stack);
uint32_t resolve_interrupt_events_sb(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                     HkdIrqResultStack** stacks);
uint32_t resolve_interrupt_events_daio0(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                        HkdIrqResultStack** stacks);
uint32_t resolve_interrupt_events_daio1(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                        HkdIrqResultStack** stacks);

uint32_t increment_ref_counts(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                              void* client);
uint32_t decrement_ref_counts(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                              void* client);
uint32_t route_and_set_irq(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                           HkdIsrList** lists);
uint32_t route_and_clear_irq(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                             HkdIsrList** lists);
uint32_t hkd_irq_enable(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                        uint32_t block);
uint32_t hkd_irq_disable(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                         uint32_t block);

// ---- The handler and the frame's interrupt services ------------------------------

uint32_t hkd_interrupt_handler(tag_HKD_DEVICE_INFO* info, int line);
uint32_t hkd_irq_set(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits);
uint32_t hkd_irq_clear(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits);
uint32_t hkd_irq_set_from_lld(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block);
uint32_t hkd_irq_clear_from_lld(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block);
void hkd_irq_notify_host(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status, uint32_t block);
void hkd_irq_clean_after_client(tag_HKD_DEVICE_INFO* info, void* client);
void hkd_irq_reset_device_int(tag_HKD_DEVICE_INFO* info);
void hkd_irq_sync_setregs_config(tag_HKD_DEVICE_INFO* info);
void hkd_irq_sync_setregs_add(tag_HKD_DEVICE_INFO* info, uint32_t* payload);
void hkd_irq_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t ignored, uint32_t display);

// Service-list routines of the frame.
void hkd_display_event_dispatch(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void hkd_timer_interrupt(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void hkd_host_write_detect(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);

// The routine tag of block 0's row (component in bits 0-15, instance in 16-31).
uint32_t hkd_irq_routine_tag(uint32_t row);
// Module-wide statistics start afresh (module load).
void hkd_irq_module_init();
