// What the video decoder's files share: the records of a valid handle, the
// decoder mutex and the message helpers.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

struct VdcRecords {
  HwlProcessContext* context;
  HwlVdcHandle* handle;
  HwlVdcChipBlock* block;
  HwlVdcInstance* instance;
  uint32_t number;  // instance number
  uint32_t group;
};

// The handle check: 3 for a bad handle.
int Vdc_Check(HWL_HANDLE handle, VdcRecords* out);
inline bool Vdc_Powered(const VdcRecords& r) { return r.block->powered[r.group] != 0; }

// Takes the decoder mutex of the process, created on first use, into
// `lock`: 0, 9 when it cannot be created, 13 when it cannot be taken.
int Vdc_Lock(HwlProcessContext* context, VyrCoreMutexGuard* lock);

// Fire-and-forget messages: with an inline argument, or with a payload.
int Vdc_Send(const VdcRecords& r, uint32_t opcode, uint32_t inline_arg = 0);
int Vdc_SendWords(const VdcRecords& r, uint32_t opcode, const uint32_t* words, uint32_t count);
// Send and wait for `reply_words` words (0: a reply without payload).
int Vdc_SendReceive(const VdcRecords& r, uint32_t opcode, uint32_t inline_arg, uint32_t* reply, uint32_t reply_words,
                    int32_t timeout_ms);

// The collection of a report kind of the instance, dispatched to the
// handle's callbacks; the callback and cookie of a report kind, stored.
int Vdc_Collect(const VdcRecords& r, uint32_t opcode);
void Vdc_StoreCallback(const VdcRecords& r, uint32_t opcode, HwlVdcCallback callback, void* cookie);

#define VDC_PRINT(level, ...) Hwl_DebugPrint(HWL_VDC, level, __VA_ARGS__)
