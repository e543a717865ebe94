// The middleware's settings file: board control's NVM id 2
// (/mnt/nvram/TMW_NVRAM.dat, at most 65,536 bytes), by byte offset.
#pragma once

#include <cstdint>

// 0; 3 when the offset is above 0xFFFF; 22 when board control refuses or
// fails the transfer. Bytes beyond the file's end read as zeros.
int32_t Ace_NvmReadBuffer(uint32_t offset, void* buffer, uint32_t length);
int32_t Ace_NvmWriteBuffer(uint32_t offset, const void* buffer, uint32_t length);
// Writes the file to flash: board control's result, as it is.
int32_t Ace_NvmFlush();
