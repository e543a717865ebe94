#include "hwaccess/lld/lld_irq.h"

#include <initializer_list>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq_lists.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/lld_timer_regs.h"

lld_irq_block_state* lld_aud_state = nullptr;
lld_irq_block_state* lld_mod_state = nullptr;
HkdIsrList* lld_irq_tables[LLD_IRQ_BLOCKS];
HkdIrqResultStack* lld_irq_events[LLD_IRQ_BLOCKS];

namespace {

lld_irq_block_state g_aud;
lld_irq_block_state g_mod;

constexpr uint32_t kIrqSetWord = 0x80000045;    // component 0, command 2, 5 words
constexpr uint32_t kIrqClearWord = 0x80000065;  // component 0, command 3, 5 words
constexpr uint32_t kClearClientWord = 0x80;     // component 0, command 4, no payload

int firmware_switch(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t status_reg, uint32_t bits, uint32_t block) {
  uint32_t payload[5] = {status_reg, bits, block, 0, 0};
  lld_frame_ops()->put_message(info, word, payload);
  return 1;
}

int counted_set(tag_HKD_DEVICE_INFO* info, void* client, uint32_t status_reg, uint32_t bits, uint32_t block) {
  IntsOff off;
  uint32_t counted = lld_frame_ops()->increment_ref_counts(status_reg, bits, block, lld_irq_tables, client);
  lld_frame_ops()->route_and_set_irq(info, status_reg, counted, block, lld_irq_tables);
  return 1;
}

int counted_clear(tag_HKD_DEVICE_INFO* info, void* client, uint32_t status_reg, uint32_t bits, uint32_t block) {
  IntsOff off;
  uint32_t dropped = lld_frame_ops()->decrement_ref_counts(status_reg, bits, block, lld_irq_tables, client);
  lld_frame_ops()->route_and_clear_irq(info, status_reg, dropped, block, lld_irq_tables);
  return 1;
}

int switch_source(tag_HKD_DEVICE_INFO* info, void* client, uint32_t status_reg, uint32_t bits, uint32_t block,
                  bool on) {
  if (block <= 1) return firmware_switch(info, on ? kIrqSetWord : kIrqClearWord, status_reg, bits, block);
  if (block == 7 || block == 8) {
    return on ? counted_set(info, client, status_reg, bits, block)
              : counted_clear(info, client, status_reg, bits, block);
  }
  return 0;
}

}  // namespace

void lld_init_interrupt_data(tag_HKD_DEVICE_INFO* info) {
  volatile uint8_t* regs = info ? info->regbase : nullptr;
  if (regs) {
    lld_wr32(regs, LLD_IRQ_ENABLE, 0);
    lld_wr32(regs, LLD_IRQ_ENABLE2, 0);
  }
  lld_timestamp_low_reg = HKD_TIMESTAMP_LOW;
  lld_timestamp_high_reg = HKD_TIMESTAMP_HIGH;
  g_aud = {};
  g_mod = {};
  lld_aud_state = info && info->window7 ? &g_aud : nullptr;
  lld_mod_state = info && info->window8 ? &g_mod : nullptr;
  for (int b = 0; b < LLD_IRQ_BLOCKS; ++b) {
    bool exists = b == 0 || b == 7 || b == 8;
    lld_irq_tables[b] = exists ? lld_frame_ops()->isr_list(static_cast<uint32_t>(b)) : nullptr;
    lld_irq_events[b] = exists ? lld_frame_ops()->irq_stack(static_cast<uint32_t>(b)) : nullptr;
    if (lld_irq_tables[b]) lld_frame_ops()->init_isr_list(lld_irq_tables[b]);
  }
}

int lld_irq_set(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t block) {
  return switch_source(info, info->current_client, status_reg, bits, block, true);
}

int lld_irq_clear(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t block) {
  return switch_source(info, info->current_client, status_reg, bits, block, false);
}

int lld_irq_enable_message(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t status_reg, uint32_t bits,
                           uint32_t block) {
  return switch_source(info, client, status_reg, bits, block, true);
}

int lld_irq_disable_message(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t status_reg, uint32_t bits,
                            uint32_t block) {
  return switch_source(info, client, status_reg, bits, block, false);
}

int lld_irq_enable(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t flag, uint32_t block) {
  if (bits == 0) return 1;
  if (block == 7 && lld_aud_state)
    return static_cast<int>(lld_frame_ops()->irq_enable(info, status_reg, bits, flag, 7));
  if (block == 8 && lld_mod_state)
    return static_cast<int>(lld_frame_ops()->irq_enable(info, status_reg, bits, flag, 8));
  return 0;
}

int lld_irq_disable(tag_HKD_DEVICE_INFO* info, uint32_t status_reg, uint32_t bits, uint32_t flag, uint32_t block) {
  if (bits == 0) return 1;
  if (block == 7 && lld_aud_state)
    return static_cast<int>(lld_frame_ops()->irq_disable(info, status_reg, bits, flag, 7));
  if (block == 8 && lld_mod_state)
    return static_cast<int>(lld_frame_ops()->irq_disable(info, status_reg, bits, flag, 8));
  if (block == 0 && info->regbase)
    return static_cast<int>(lld_frame_ops()->irq_disable(info, status_reg, bits, flag, 0));
  return 0;
}

void lld_irq_reset_device_int(tag_HKD_DEVICE_INFO* info) {
  for (int b = 0; b < LLD_IRQ_BLOCKS; ++b) {
    HkdIsrList* t = lld_irq_tables[b];
    if (!t) continue;
    for (uint32_t i = 0; i < t->count; ++i) {
      uint32_t reg = t->rows[i].status_register;
      if (!reg) continue;
      for (uint32_t flag : {0u, 1u}) {
        lld_irq_disable(info, reg, 0xFFFFFFFFu, flag, static_cast<uint32_t>(b));
        lld_irq_disable(info, reg, 0xFFFFFFFFu, flag, static_cast<uint32_t>(b));
      }
    }
  }
}

uint32_t lld_irq_disable_device_int(tag_HKD_DEVICE_INFO* info) {
  if (!info || !info->regbase) return 0;
  uint32_t v = lld_rd32(info->regbase, LLD_IRQ_ENABLE);
  lld_wr32(info->regbase, LLD_IRQ_ENABLE, v & ~LLD_IRQ_MASTER);
  return (v & LLD_IRQ_MASTER) ? 1 : 0;
}

void lld_irq_enable_device_int(tag_HKD_DEVICE_INFO* info) {
  if (!info || !info->regbase) return;
  lld_wr32(info->regbase, LLD_IRQ_ENABLE, lld_rd32(info->regbase, LLD_IRQ_ENABLE) | LLD_IRQ_MASTER);
}

void lld_irq_restore_device_int(tag_HKD_DEVICE_INFO* info, uint32_t state) {
  if (state) lld_irq_enable_device_int(info);
  else lld_irq_disable_device_int(info);
}

int lld_irq_user_add_client(tag_HKD_DEVICE_INFO*, hk_file*, const vyrhw_int_client_req*) {
  lld_print(5, "lld_irq_user_add_client not implemented!!!.\n");
  return 0;
}
int lld_irq_user_remove_client(tag_HKD_DEVICE_INFO*, hk_file*) {
  lld_print(5, "lld_irq_user_remove_client not implemented!!!.\n");
  return 0;
}
int lld_irq_local_remove_client(tag_HKD_DEVICE_INFO*, hk_file*) {
  lld_print(5, "lld_irq_user_remove_client not implemented!!!.\n");
  return 0;
}
int lld_irq_enable_sources(tag_HKD_DEVICE_INFO*, hk_file*, uint32_t) {
  lld_print(5, "lld_irq_enable_sources not implemented!!!.\n");
  return 0;
}
int lld_irq_client_valid(tag_HKD_DEVICE_INFO*, hk_file*) {
  lld_print(5, "lld_irq_client valid not implemented!!!.\n");
  return 0;
}
int lld_irq_status_ready(tag_HKD_DEVICE_INFO*, hk_file*) {
  lld_print(5, "lld_irq_status_ready not implemented!!!.\n");
  return 0;
}
int lld_irq_get_status(tag_HKD_DEVICE_INFO*, hk_file*, void*) {
  lld_print(5, "lld_irq_get_status not implemented!!!.\n");
  return 0;
}

int lld_oshw_free_irqs(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  lld_print(6, "lld_oshw_free_irqs: clearing for client = %lX\n",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(client)));
  info->current_client = client;
  lld_frame_ops()->put_message(info, kClearClientWord, nullptr);
  return 1;
}
