// Services that chip open and close and the FIFO throttling call and that
// other units of the chip library build in their own files as they come.
// Until then each is an empty step, all of them here in hwl_pending.cpp:
// building a service means deleting its entry there (and its declaration
// here, when the service declares it in its own header) and implementing it
// in its own file.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/frontend/scd/scd.h"

struct HwlProcessContext;

// Audio FIFO defaults at the first open of the chip: 0, or non-zero.
int FwAfo_IntoFifo(HwlProcessContext* context);
// The default audio clocks at the first open of the chip (48 kHz, 256 fs).
int FwPll_SetDefaultAudioClocks(HwlProcessContext* context);

// ---- The stream interface and the transport-stream processor's pipes ----
// (what the stream-interface FIFO throttling asks of them)

// One stream-interface buffer as callers describe it.
struct HWL_SI_BUFFER_INFO {
  uint32_t address;
  uint32_t length;  // bytes
  uint32_t valid;
  uint32_t continuous;
  int32_t notify_position;  // -1: none
};
static_assert(sizeof(HWL_SI_BUFFER_INFO) == 20);

// The buffer type of a stream interface (3: a chain of buffers); 1 for a null out.
int HwlSi_GetBufferType(void* si, uint32_t* type);
// With null `buffers` the number of buffers in the chain; else the first
// *count descriptions; 27 when the chain cannot be read, 1 for a null count.
int HwlSi_GetBufferChain(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers);
// 1 while the interface streams; 0x0E000001 without buffers; 1 for a null out.
int HwlSi_IsActive(void* si, uint32_t* active);
// The FIFO fill level in bytes; 0x0E000003 when not a FIFO, 17 when unreadable.
int HwlSi_GetFifoDepth(void* si, uint32_t* bytes);
// Arms the hardware throttle of a FIFO's buffer at a threshold depth; 7 for
// a threshold of 0 or an index of 128 or more, 0x0E000003 when not a FIFO,
// 13 when the chip information cannot be read.
int Si_EnableThrottling(void* si, uint32_t buffer_index, uint32_t threshold, uint32_t unused);
// The pipe's data source (512 bus-master input 1, 1024 input 2, other codes
// for the other sources); 27 not initialised, 3 not a pipe, 7 null out.
int Tspf_GetPipeDataSource(void* pipe, uint32_t* source);
// Switches the pipe's throttling for a stream interface's buffer on (the
// buffer index comes back) or off (for a mask of buffer indexes); always 0.
int Tspf_SetThrottleOption(void* pipe, void* si, uint32_t enable, uint32_t* index_or_mask);

// ---- The built-in demodulator driver (tuner and demodulator framework) ----

// Registers the demodulator driver of a chip with the framework (its
// operation table and its in-band receiver on the tuner instance) and
// stores the chip's record; the image becomes the chip's user value. 0, or
// the failing registration's code.
uint32_t chip_AddChip(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image);
// The demodulator's microcode image, handed to chip_AddChip.
extern const uint8_t MicrocodeImage[];
