// The firmware frame's message words, as the driver core posts them to the
// frame (lld_frame_ops.h) and the frame decodes them: the word's fields and
// the frame's own commands (component 0).
#pragma once

#include <cstdint>

// HkdMessageWord fields.
inline constexpr uint32_t HKD_MSG_PAYLOAD = 0x80000000u;
inline constexpr uint32_t HKD_MSG_SLOT_MASK = 0x78000000u;
inline constexpr uint32_t hkd_msg_component(uint32_t w) { return (w >> 21) & 0x3F; }
inline constexpr uint32_t hkd_msg_command(uint32_t w) { return (w >> 5) & 0xFFFF; }
inline constexpr uint32_t hkd_msg_length(uint32_t w) { return w & 0x1F; }
inline constexpr uint32_t HKD_MAX_COMPONENT = 27;

// Frame commands (component 0).
enum : uint32_t {
  FRAMEHKD_IRQ_NOTIFY = 1,
  FRAMEHKD_IRQ_SET = 2,
  FRAMEHKD_IRQ_CLEAR = 3,
  FRAMEHKD_IRQ_CLEAR_CLIENT = 4,
  FRAMEHKD_HEARTBEAT_OFF = 5,
  FRAMEHKD_HEARTBEAT_ON = 6,
  FRAMEHKD_COMM_TEST = 0x4321,
  FRAMEHKD_VBLANK_TICK = 0x4322,
  FRAMEHKD_ISR_TIME = 0x4323,
  FRAMEHKD_CONFIG_SET = 0x4324,
  FRAMEHKD_CONFIG_CLEAR = 0x4325,
  FRAMEHKD_CONFIG_GET = 0x4326,
  FRAMEHKD_TRACE_INFO = 0x4328,
  FRAMEHKD_TRACE_CONSUMED = 0x432A,
  FRAMEHKD_DEBUG_LEVEL = 0x432B,
  FRAMEHKD_SYNC_SETREGS = 0x432C,
  HKD_GLOBAL_INIT = 0x432D,
  FRAMEHKD_TRAP = 0x432E,
  FRAMEHKD_STACK_MASK = 0x432F,
  FRAMEHKD_EXEC_MASK = 0x4330,
  FRAMEHKD_LATENCY_MASK = 0x4331,
  FRAMEHKD_HITMISS_MASK = 0x4332,
  FRAMEHKD_GET_TIMER_REGS = 0x4333,
  FRAMEHKD_GET_STATS = 0x4334,
  FRAMEHKD_MUTEX_FIRST = 0x4400,
  FRAMEHKD_MUTEX_LAST = 0x44FF,
};
