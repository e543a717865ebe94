// The chip's interrupt status and enable registers, and the records of the
// firmware's interrupt service lists: one row per status register with its
// routine, its enabled bits per side and per-bit reference counts per
// client, and the result records the resolvers push. The firmware's
// interrupt core (hwaccess/hkd/frame/hkd_irq.h) keeps them; the driver
// core's interrupt glue reads them and reaches the lists through the frame's
// operations (lld_frame_ops.h).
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
