// Interrupt clients and the driver's interrupt glue: the block tables and
// event lists set up at module start, switching interrupt sources on and
// off for clients and the driver's master interrupt switch. The per-event
// step that serves the rooms is the module's (module/lld_irq_dispatch.h).
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_irq_lists.h"

inline constexpr int LLD_IRQ_BLOCKS = 23;         // block index 0..22
inline constexpr uint32_t LLD_IRQ_ENABLE = 0x40;  // bit 31: the driver's master switch
inline constexpr uint32_t LLD_IRQ_ENABLE2 = 0xA28;
inline constexpr uint32_t LLD_IRQ_MASTER = 0x80000000u;

// The audio (block 7) and MOD (block 8) block state.
struct lld_irq_block_state {
  uint32_t pending;
  uint32_t enabled;
};
// Null when the block does not exist on the chip.
extern lld_irq_block_state* lld_aud_state;
extern lld_irq_block_state* lld_mod_state;
// The block tables and event lists (null for blocks without them).
extern HkdIsrList* lld_irq_tables[LLD_IRQ_BLOCKS];
extern HkdIrqResultStack* lld_irq_events[LLD_IRQ_BLOCKS];

void lld_init_interrupt_data(tag_HKD_DEVICE_INFO* info);
int lld_irq_set(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t block);
int lld_irq_clear(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t block);
int lld_irq_enable_message(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t status_reg, uint32_t bits,
                           uint32_t block);
int lld_irq_disable_message(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t status_reg, uint32_t bits,
                            uint32_t block);
int lld_irq_enable(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t flag, uint32_t block);
int lld_irq_disable(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t flag, uint32_t block);
void lld_irq_reset_device_int(tag_HKD_DEVICE_INFO* info);
uint32_t lld_irq_disable_device_int(tag_HKD_DEVICE_INFO* info);
void lld_irq_enable_device_int(tag_HKD_DEVICE_INFO* info);
void lld_irq_restore_device_int(tag_HKD_DEVICE_INFO* info, uint32_t state);

// Commands of the interrupt family that the driver answers with a line and 0.
struct vyrhw_int_client_req;
int lld_irq_user_add_client(tag_HKD_DEVICE_INFO* info, hk_file* client, const vyrhw_int_client_req* req);
int lld_irq_user_remove_client(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_irq_local_remove_client(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_irq_enable_sources(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t sources);
int lld_irq_client_valid(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_irq_status_ready(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_irq_get_status(tag_HKD_DEVICE_INFO* info, hk_file* client, void* user_buffer);

// Release of a client's interrupt subscriptions (device release): the
// firmware drops every enable the client still holds. Answers 1.
int lld_oshw_free_irqs(tag_HKD_DEVICE_INFO* info, hk_file* client);
