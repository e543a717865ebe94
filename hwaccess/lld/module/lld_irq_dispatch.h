// The interrupt dispatch: the per-event step of every interrupt (the kernel
// callback of the event's room, then a notification to the subscribed user
// queues), the peer interrupt and the heart beat, which the firmware frame's
// interrupt service and scheduler call.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_irq_lists.h"

// The per-event step; bit 1 of the answer asks to wake the bus-master waiters.
uint32_t lld_interrupt_handler(tag_HKD_DEVICE_INFO* info, HkdIrqResultStack* events, uint32_t block);
uint32_t lld_peer_interrupt_handler(tag_HKD_DEVICE_INFO* info);
void lld_heart_beat_handler(tag_HKD_DEVICE_INFO* info);
void lld_notification_handler(tag_HKD_DEVICE_INFO* info);
