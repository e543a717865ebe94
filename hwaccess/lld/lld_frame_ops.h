// The firmware frame's operations the driver core calls: the frame registers
// them at module load (lld_register_frame_ops), the way a driver registers
// its callbacks with a subsystem's core, and the core starts and stops the
// firmware device, posts messages, serves the chip's interrupt lines and
// reaches the firmware's interrupt service lists only through them. The core
// includes no header of the frame.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_irq_lists.h"

struct LldFrameOps {
  // Firmware device start (1 when it started, else 0) and stop (always 1).
  int (*init_device)(tag_HKD_DEVICE_INFO* info);
  int (*deinit_device)(tag_HKD_DEVICE_INFO* info);
  // The idle task's job reasons start afresh (after a client's clean-ups are set).
  void (*reset_flags)();
  // The high-priority tasklets are set up (module load).
  void (*init_tasklets)();
  // A message word and its payload into the frame's dispatcher.
  int32_t (*put_message)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  // The frame's handler of interrupt line `line`.
  uint32_t (*interrupt_handler)(tag_HKD_DEVICE_INFO* info, int line);

  // The interrupt service lists and result stacks of a block (null where the
  // block has none), and a list's initialisation.
  HkdIsrList* (*isr_list)(uint32_t block);
  HkdIrqResultStack* (*irq_stack)(uint32_t block);
  void (*init_isr_list)(HkdIsrList* list);
  // Per-client reference counts and the routing to the enable registers.
  uint32_t (*increment_ref_counts)(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                                   void* client);
  uint32_t (*decrement_ref_counts)(uint32_t status_register, uint32_t bits, uint32_t block, HkdIsrList** lists,
                                   void* client);
  uint32_t (*route_and_set_irq)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                                HkdIsrList** lists);
  uint32_t (*route_and_clear_irq)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t block,
                                  HkdIsrList** lists);
  uint32_t (*resolve_interrupt_events)(tag_HKD_DEVICE_INFO* info, uint32_t side, HkdIsrList** lists,
                                       HkdIrqResultStack** stacks);
  uint32_t (*irq_enable)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                         uint32_t block);
  uint32_t (*irq_disable)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t bits, uint32_t side,
                          uint32_t block);
};

// Keeps the table (the caller's, for the module's life); a null table takes
// the operations away again.
void lld_register_frame_ops(const LldFrameOps* ops);
// The registered table; null before the frame registered.
const LldFrameOps* lld_frame_ops();
