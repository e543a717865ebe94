// The audio codec (a WM8593 on I2C bus 0 at 0x34): powered and loaded with
// its register set on a thread of its own at start-up, switched to the input
// of the main path's source, muted with the destinations and at standby,
// and read and written by the debug console.
//
// Registers are one byte, values 16 bits sent high byte first. Each
// transaction opens bus 0 (100 kHz) under the I2C bus lock that the HDMI
// transmitter shares and makes up to five attempts per bus operation.
// Groups of register changes run under the codec lock (the named mutex
// 0x4F449890), which is always taken before the bus lock. Two SoC GPIO
// lines (bits 2 and 3 of 0xA70, 0xA74, 0xA78) drive the codec's power and
// mute pins.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_thread.h"

inline constexpr uint8_t kWm8593Address = 0x34;
inline constexpr uint32_t kWm8593LockKey = 0x4F449890;
inline constexpr int kWm8593Attempts = 5;
inline constexpr int kWm8593InitWrites = 36;

// One register access: 0, or the failing bus operation's result after five
// attempts (the value is then left as it was). A read without an output
// answers 0 at once and touches neither the bus nor the locks.
int WM8593_Read(uint8_t reg, uint16_t* value);
int WM8593_Write(uint8_t reg, uint16_t value);

void WM8593_Mute(uint32_t on);
void WM8593_power(uint32_t on);

// Creates the codec lock and starts wm8593_task (the creator's priority); 0.
int wm8593_Init();
// Loads the register set (once) and unmutes the codec.
void wm8593_task(void* arg);
// Muted and powered down.
void wm8593_Standby();
// Waits (10 ms steps, at most 1002) for the register set, then selects the
// source's input: 2 S-Video, 4 composite, 6 component, 8 to 10 HDMI, 12 VGA;
// other sources leave the codec as it is. 0.
int WM8593_SetInput(uint32_t source);

void wm8593_MuteGroupA(uint32_t mute);
void wm8593_MuteGroupB(uint32_t mute);
int wm8593_MuteAll(uint32_t ignored, uint32_t mute);  // 0
void wm8593_MuteCycle();

// The console's register access, under the codec lock.
int wm8593_ReadLocked(uint8_t reg, uint16_t* value);
int wm8593_WriteLocked(uint8_t reg, uint16_t value);
void wm8593_DumpRegs();

// Hooks of start-up and standby: nothing to do; 0.
int wm8593_InitHook();
int wm8593_StandbyHook();

// Whether the register set is loaded.
bool wm8593_IsInitialised();
// The register set in its order of writing.
struct Wm8593Setting {
  uint8_t reg;
  uint16_t value;
};
extern const Wm8593Setting kWm8593InitTable[kWm8593InitWrites];

// Host: waits (at most timeout_ms of real time) for the loading thread to
// end and reaps it; true when none is left. Forget: the initialised flag
// and the locks, as a new start of the program (tests).
bool wm8593_HostJoin(int timeout_ms = bcm::kHostJoinMs);
void wm8593_HostForget();
