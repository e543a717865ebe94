// The middleware's settings file: board control's NVM id 2
// (/mnt/nvram/TMW_NVRAM.dat, at most 65,536 bytes), by byte offset.
#pragma once

#include <cstdint>

// 0; 3 when the offset is above 0xFFFF; 22 when board control refuses or
// fails the transfer. Bytes beyond the file's end read as zeros.
int32_t Ace_NvmReadBuffer(uint32_t offset, void* buffer, uint32_t length);
int32_t Ace_NvmWriteBuffer(uint32_t offset, const void* buffer, uint32_t length);
// Writes the file to flash: board control's result, as it is. Called while
// the thread holds the middleware API mutex (watched, ace_mutex.h), it
// answers 0 and the flush waits until the thread lets go of the mutex: every
// key's dispatch waits for that mutex, and a busy disk's flush takes long.
int32_t Ace_NvmFlush();
// Flushes board control's NVM file `id` (a BcmNvmId: the channel maps') the
// same way: under the API mutex noted (0), else board control's result.
int32_t Ace_NvmFlushFile(uint32_t id);
// The flushes noted under the API mutex, done (run as the mutex is let go);
// nothing when none waits.
void Ace_NvmFlushNoted();

// Cuts the file to `length` bytes when it is longer: 0, or 22 when board
// control fails the truncation.
int32_t Ace_NvmCut(uint32_t length);

// The file set aside (true) for the rest of the run when it could not be
// read at start-up: writes and flushes then answer 0 and leave it as it is,
// so that the settings live in RAM alone; reads still go to board control.
// Each start of the settings block decides it afresh.
void Ace_NvmSetAside(bool aside);
bool Ace_NvmIsSetAside();
