// The chip's four I2C master controllers: ports shared by up to eight
// processes at one bus clock, one transaction at a time per port, each chunk
// waiting for the controller's interrupt. Served to user space by ioctl
// 0x1D and exported to kernel code.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus28_req;

inline constexpr int LLD_I2C_PORTS = 4;
inline constexpr int LLD_I2C_SLOTS = 8;
// Longest transfer of one request (bytes).
inline constexpr uint32_t LLD_I2C_MAX_LENGTH = 65536;
// How long a chunk may wait for its interrupt (ticks): far beyond the
// slowest chunk the prescaler allows (32 bytes at about 760 Hz take 0.4 s).
inline constexpr long LLD_I2C_CHUNK_TICKS = HK_HZ;

// Sub-operations of the request record {op, arguments, result}.
enum : uint32_t { LLD_I2C_INIT = 1, LLD_I2C_OPEN = 2, LLD_I2C_CLOSE = 3, LLD_I2C_READ = 4, LLD_I2C_WRITE = 5 };
// Read and write flags.
inline constexpr uint32_t LLD_I2C_NO_START = 0x1;
inline constexpr uint32_t LLD_I2C_NO_STOP = 0x2;

void I2cInit(vyr_device* dev);
void I2cProcessExit(hk_file* client);
void I2cIsr(void* ctx, int port);
int I2cOperation(vyrhw_bus28_req* req);

// Handle (port x 256 + 1) or 0.
uint32_t lld_i2c_open(tag_HKD_DEVICE_INFO* info, uint32_t port, uint32_t clock_rate, uint32_t timeout);
int lld_i2c_close(uint32_t handle);
// address_info: byte 0 the device address byte as sent, bytes 1-2 the
// sub-address bytes, byte 3 how many address bytes to send (1-3). 0 done, 1 failed.
int lld_i2c_read(uint32_t handle, uint32_t address_info, uint8_t* buffer, uint32_t length, uint32_t flags);
int lld_i2c_write(uint32_t handle, uint32_t address_info, const uint8_t* buffer, uint32_t length, uint32_t flags);
