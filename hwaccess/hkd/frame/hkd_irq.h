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
#include "hwaccess/lld/lld_irq_lists.h"

// ---- Service lists (their records and the registers: lld_irq_lists.h) -------------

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
