// The interrupt dispatch: each event's kernel callback (the bus master's
// transfer end, the I2C buses, the audio and MOD blocks' small routines),
// its record to the subscribed user queues, the peer interrupt and the
// heart beat.
#include "hwaccess/lld/module/lld_irq_dispatch.h"

#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/clock/lld_reglog.h"
#include "hwaccess/lld/clock/lld_rtc.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_irq_lists.h"
#include "hwaccess/lld/lld_os.h"

namespace {

constexpr uint32_t kAudHandled = 0x0C0D;
constexpr uint32_t kModHandled = 0x0C05;

// The small block routines: the handled bits leave the enabled set, become
// the pending set and are switched off until the block's owner serves them.
void small_block(tag_HKD_DEVICE_INFO* info, lld_irq_block_state* s, uint32_t bits, uint32_t handled, uint32_t block) {
  uint32_t b = bits & handled;
  if (!s || !b) return;
  s->enabled &= ~b;
  s->pending = b;
  lld_irq_clear(info, 0, b, block);
}

// The kernel callback of an event's row.
void kernel_callback(tag_HKD_DEVICE_INFO* info, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t* result) {
  if (block == 0 && status_reg == GEN_INT_STATUS) {
    if ((bits & 0x10000u) && lld_bm_transfer_complete_isr(info)) *result |= 2;
  } else if (block == 0 && status_reg == PCU_INT_STATUS) {
    constexpr uint32_t kBusBits[3] = {0x10000, 0x20000, 0x400000};
    for (int bus = 0; bus < 3; ++bus) {
      if (bits & kBusBits[bus]) I2cIsr(nullptr, bus);
    }
  } else if (block == 7 && status_reg == 0) {
    small_block(info, lld_aud_state, bits, kAudHandled, 7);
  } else if (block == 8 && status_reg == 0) {
    small_block(info, lld_mod_state, bits, kModHandled, 8);
  }
}

}  // namespace

uint32_t lld_interrupt_handler(tag_HKD_DEVICE_INFO* info, HkdIrqResultStack* events, uint32_t block) {
  uint32_t result = 0;
  if (!info || !events) return 0;
  for (uint32_t i = 0; i < events->count; ++i) {
    const HkdIrqResult& e = events->records[i];
    kernel_callback(info, block, e.status_register, e.bits, &result);
    if (!e.bits) continue;
    uint64_t t = lld_read_timer(info);
    lld_irq_record r = {
        1, 24, block, e.status_register, e.bits, 1, static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)};
    lld_irq_push(info, &r);
  }
  return result;
}

uint32_t lld_peer_interrupt_handler(tag_HKD_DEVICE_INFO* info) {
  if (lld_frame_ops()->resolve_interrupt_events(info, 1, lld_irq_tables, lld_irq_events)) {
    for (int b = 0; b < LLD_IRQ_BLOCKS; ++b) {
      if (lld_irq_tables[b] && lld_irq_events[b] && lld_irq_events[b]->count)
        lld_interrupt_handler(info, lld_irq_events[b], static_cast<uint32_t>(b));
    }
  }
  return 1;
}

void lld_heart_beat_handler(tag_HKD_DEVICE_INFO* info) {
  RtcHeartBeat(info);
  lld_sign_of_life_print(info);
}

void lld_notification_handler(tag_HKD_DEVICE_INFO*) {}
