// The HDMI transmitter (an EP936 on I2C bus 0 at 0x72): reset and set up at
// every display power-on, its outputs switched off and on and muted.
//
// Every register transaction opens bus 0 (50 kHz), sends or reads under the
// I2C bus lock (the named mutex 0x4F44988F, which the audio codec shares)
// and closes the bus again. A write of n - 1 data bytes to a register puts
// {register, 0x00, data ...} on the bus: callers count the 0x00 in n. Bits 0
// and 1 of the second byte of register 0x20 set mean the outputs are off;
// bit 1 alone is the mute.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/chiplib/os/os_thread.h"

inline constexpr uint8_t kEp936Address = 0x72;
inline constexpr uint32_t kI2cBusLockKey = 0x4F44988F;
inline constexpr uint8_t kEp936Control = 0x20;

// Register transactions: the bus's result (0 success).
int ep936_WriteRegs(uint8_t address, uint8_t reg, const uint8_t* data, uint32_t n);
int ep936_ReadRegs(uint8_t address, uint8_t reg, uint8_t* buffer, uint32_t n);
// The same at the current device address.
int ep936_Write(uint8_t reg, const uint8_t* data, uint32_t n);
int ep936_Read(uint8_t reg, uint8_t* buffer, uint32_t n);
// The I2C bus lock (without a time-out).
void ep936_Lock();
void ep936_Unlock();
// Keeps a and b and sets the device address to 0x72.
void ep936_SetAddress(uint32_t a, uint32_t b);

// Called by BCM_SetDisplayPower(1) after the panel is on: LCD power off,
// the reset pulse, the outputs off, then the start-up thread.
void bcm_hdmitx_PowerUp();
// Starts hdmitx_startup_thread (priority code 0x400000).
void bcm_hdmitx_start();
// The start-up thread: LCD power on, the register set-up, the outputs on.
void hdmitx_startup_thread(void* arg);
void bcm_hdmitx_Setup();

// Output control on register 0x20 (read, changed, written back).
void bcm_hdmitx_EnableOutput(uint32_t on);
void bcm_hdmitx_MuteOutput(uint32_t unmuted);  // 0 mutes, 1 unmutes
void bcm_hdmitx_OutputOff();                   // (0x02, 0x03), without reading first

// The control register's shadow: the last two bytes read or written.
void bcm_hdmitx_GetShadow(uint8_t out[2]);
// The last start-up thread (null before the first).
VyrCore_TaskId bcm_hdmitx_GetThread();

// Host: waits (at most timeout_ms of real time) until every start-up thread
// has ended, then reaps them; true when none is left.
bool bcm_hdmitx_HostJoin(int timeout_ms = bcm::kHostJoinMs);
// Host: forgets the bus lock, the reset line's handle, the shadow and the
// address, as a new start of the program (after HostJoin; tests).
void bcm_hdmitx_HostForget();
