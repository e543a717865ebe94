// The chip's six general-purpose timers (0x2900 control A, 0x2904 control B,
// 0x2920 interrupt status, 0x2940 + 4n reload values, 0x2960 + 4n counts).
//
// Control A is a strobe register that reads 0: bit n stops timer n, bit n + 8
// reloads it from its reload value and clears its status bit, bit n + 16
// starts it. Control B holds the state: bit n + 4 runs timer n, bit n + 20
// enables its interrupt, bit 30 chains timer 4 to timer 3. A running timer
// counts down at half the reference clock; when it reaches 0 it sets its
// status bit, reloads and goes on. An expiry of a timer whose interrupt is
// enabled raises kernel line 101 while the PCU enable (0xA34) has bit 4 set.
//
// Timers 3 and 4 form the free-running 64-bit time stamp counter
// (0x296C/0x2970), which the chip model keeps counting from power-on; their
// control bits are kept but their counts are that counter's.
//
// Time comes from the clock source: with the manual clock a listener steps
// through every expiry exactly; in real time a model thread (started on
// demand in the process that created the chip) delivers them.
#pragma once

#include <cstdint>

namespace chip::timers {

inline constexpr uint32_t kTimerCtrlA = 0x2900;
inline constexpr uint32_t kTimerCtrlB = 0x2904;
inline constexpr uint32_t kTimerStatus = 0x2920;
inline constexpr uint32_t kTimerLoad0 = 0x2940;
inline constexpr uint32_t kTimerCount0 = 0x2960;
inline constexpr uint32_t kPcuEnable = 0xA34;
inline constexpr int kTimerIrq = 101;
inline constexpr int kTimerCount = 6;

// Installs the timers' registers (called when the chip is created).
void install();
// Stops the model's thread (called when the chip is destroyed).
void stop();
// Expiries delivered by timer n since the chip was created (for tests).
uint32_t expiries(int n);
// The clock moment until which the real-time thread sleeps (its next expiry; UINT64_MAX: until woken; 0: none
// sleeps), for tests.
uint64_t driver_asleep_until();

}  // namespace chip::timers
