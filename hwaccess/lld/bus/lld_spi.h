// The SPI master and the two serial NOR flashes on its chip selects, seen as
// one 16 MiB space. One process at a time opens it; raw transfers move bytes
// by programmed I/O driven by the SPI interrupt or by the chip's DMA; flash
// transfers use the flash instructions (fast read, page program, write
// enable, read status, chip erase). Served to user space by ioctl 0x49.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus28_req;

// The configuration (ioctl 0x49 operations 6 and 7).
struct lld_spi_config {
  uint32_t clock_hz;     // at most 25 MHz
  uint32_t mode_a;       // 0 sets control bit 6
  uint32_t mode_b;       // 1 sets control bit 1
  uint32_t mode_c;       // non-zero sets control bit 2
  uint32_t dma;          // 1: raw transfers by DMA
  uint32_t chip_select;  // 0 the first flash, 1 the second
  uint32_t mode_d;       // 1 sets control bit 3
};
static_assert(sizeof(lld_spi_config) == 28);

enum : uint32_t {
  LLD_SPI_NOP = 1,
  LLD_SPI_OPEN = 2,
  LLD_SPI_CLOSE = 3,
  LLD_SPI_READ = 4,
  LLD_SPI_WRITE = 5,
  LLD_SPI_SET_CONFIG = 6,
  LLD_SPI_GET_CONFIG = 7,
};
inline constexpr uint32_t LLD_SPI_KIND_RAW = 0;
inline constexpr uint32_t LLD_SPI_KIND_FLASH = 1;

inline constexpr uint32_t LLD_SPI_MAX_CLOCK = 25000000;
inline constexpr uint32_t LLD_SPI_FLASH_BYTES = 8u << 20;  // each device
inline constexpr uint32_t LLD_SPI_SPACE = 2 * LLD_SPI_FLASH_BYTES;
// Longest transfer of one request (bytes).
inline constexpr uint32_t LLD_SPI_MAX_LENGTH = 65536;
// Status reads a page program may take before it counts as failed.
inline constexpr int LLD_SPI_PROGRAM_POLLS = 100000;

void SpiInit(vyr_device* dev);
void SpiProcessExit(hk_file* client);
void SpiIsr(uint32_t status);
void lld_spi_dma(uint32_t status);
// The result of the operation (also stored in the record), except that a
// handle is answered only in the record (its value may read as negative):
// 0 for opens, and -512 for a transfer interrupted by a signal.
int SpiOperation(vyrhw_bus28_req* req);

// DMA completion result: 0 done, 1 error.
extern uint32_t g_result;
