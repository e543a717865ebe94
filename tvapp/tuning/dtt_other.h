// The tuning module "other" (id 29): 26 opcodes, its instance handle the
// constant 16. Every opcode answers 0 but a refused path of opcode 24 (-1);
// only the backlight (14) and the file index (15) look at the direction.
//
//   1-11  LCD debug bits: 1 0x1758 bit 3, 2 0x1758 bits 4-5, 3 0x1758 bit 14,
//         4 0x176C bit 22, 5 and 6 nothing, 7-10 the whole of 0x954 take
//         [0]; 11 with [1] = 1 strobes [0] into the low byte of 0x179C
//   12    [0] register byte offset, [1] first bit, [2] width: [3] = the field
//   13    the same with [3] the value written (not cut to the width)
//   14    set: the backlight level [0] (0 to 100); get: refused with a line
//   15    set: the file index [0] to board control; get: [0] = board control's
//   20    a transfer of the file named in words 0-7 with [8] bytes starts
//   21    a package of `count` words to a file board control keeps in memory
//   22    a package of `count` words to a file it writes directly
//   23    the transfer ends
//   24    the NUL-terminated path over the words is opened for reading
//         (only regular files beneath the board root): [0] = its size
//   25    the next [0] words of that file into [0...] (at most one values
//         array); at its end the file is closed
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

int32_t DttOther_Handler(DttParamRequest* request);
int32_t DttOther_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttOther_Close(HWL_HANDLE handle);

// Bit fields of chip 0's registers (0 always): a width of 32 or more takes
// the whole register; bits shifted past bit 31 are dropped.
int32_t DttOther_WriteRegBits(uint32_t offset, uint32_t first_bit, uint32_t width, uint32_t value);
int32_t DttOther_ReadRegBits(uint32_t offset, uint32_t first_bit, uint32_t width, uint32_t* value);

// Whether a file the tool reads is open.
bool DttOther_FileOpen();
