// One-ioctl wrappers of the chip library's services. Unless stated, a
// wrapper answers 0, or 2 when the ioctl gives any non-zero result.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/hwaccess_ioctl.h"

// Hardware resources (component id and instance name the resource).
int VyrCore_HwResourceAlloc(uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance);
int VyrCore_HwResourceFree(uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance);

// Stream-interface service: word 0 of the record is the sub-command;
// answers the record's word 26, or 2 after a message on failure.
int Os_Strmif_Service(vyrhw_strmif_req* record);

// Notification queues. A queue handle is chip << 16 | (queue index + 1).
uint32_t Os_QueueHandle(int chip, int32_t index);
uint32_t Os_MsgQueueCreate(int chip);           // the handle, 0 on failure
int Os_MsgQueueDelete(uint32_t handle);
int Os_MsgQueueFlush(uint32_t handle);
// Waits for a message (time-out in ms, -1 for ever): 0 with the message,
// 1 when none came, 2 on failure.
int Os_MsgQueueWait(uint32_t handle, int32_t timeout_ms, vyrhw_msg* message);
int Os_MsgQueuePoll(uint32_t handle, int* ready);  // *ready = 1 when a message waits
int Os_MsgPost(const vyrhw_msg* message);         // 0, or 1 on failure
int Os_MsgActivate(uint32_t handle, bool on, uint32_t msg_class);
int Os_MsgActivateIrq(uint32_t handle, bool on, uint32_t block, uint32_t status_reg, uint32_t status_bits);
int Os_IntSet(uint32_t handle, bool on, uint32_t status_reg, uint32_t status_bits, uint32_t block);

// Local interrupts of the kernel: off answers the saved status word.
uint32_t Os_IntsDisable();
int Os_IntsEnable();

// Small services of the driver.
int Os_SetInfoWord(uint32_t word);
uint32_t Os_GetMemClock();   // the frequency, 0 on failure
uint32_t Os_GetMipsClock();  // the frequency, 0 on failure
int Os_CacheInvalidate(uint32_t address, uint32_t length);
int Os_BlockPower(uint32_t chip, uint32_t on_off, uint32_t mask_a, uint32_t mask_b);  // 0
int Os_FirmwareInit(bool start);
uint32_t Os_GetVersion(uint32_t selector);  // the version, 0 on failure
uint32_t Os_ReadZero();                     // 0
int Os_VdcBuffers(uint32_t emergency, uint32_t input_flush);
int Os_PrintRegAccess(uint32_t arg);
int Os_LogRegAccess(uint32_t arg0, uint32_t arg1);
int Os_SignOfLife(uint32_t on);
int Os_Heartbeat(uint32_t on);
int Os_RegisterCleanup(const char* name);  // the 80-character block name
int Os_GetRefFreq(uint32_t* hz);           // 0, or 2 after a message
