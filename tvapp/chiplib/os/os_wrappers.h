// One-ioctl wrappers of the chip library's services. Unless stated, a
// wrapper answers 0, or 2 when the ioctl gives any non-zero result.
#pragma once

#include <cstddef>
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
uint32_t Os_MsgQueueCreate(int chip);  // the handle, 0 on failure
int Os_MsgQueueDelete(uint32_t handle);
int Os_MsgQueueFlush(uint32_t handle);
// Waits for a message (time-out in ms, -1 for ever): 0 with the message,
// 1 when none came, 2 on failure.
int Os_MsgQueueWait(uint32_t handle, int32_t timeout_ms, vyrhw_msg* message);
int Os_MsgQueuePoll(uint32_t handle, int* ready);  // *ready = 1 when a message waits
int Os_MsgPost(const vyrhw_msg* message);          // 0, or 1 on failure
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

// Atomic register access: the request is the 12-byte entry array of the
// kernel's atomic access (header entry, then the operations); 2 on failure.
int Os_AtomicRegAccess(void* request);

// ---- PLL requests (one 608-byte record each, see vyrhw_pll_req) -----------------
//
// Each wrapper copies the caller's description (212 bytes) and blocks into
// the record, issues its PLL command, copies the blocks the kernel returns
// back to the caller and answers the record's result word: the PLL
// library's status, 1 for success. A device that cannot be opened ("Os_ :
// can't open KMOD") or a failed ioctl ("Os_ : can't do ioctl") answers 2.
// A null block goes in as zeroes and receives nothing.
//
// Block sizes: description 212, settings block 1 80, settings block 2 116,
// I/O range 28, tune range 24, initialisation block 72, test block 16,
// property block 32.
// One part of the record: where the caller's bytes go, and whether the
// kernel's answer is copied back into them.
struct OsPllPart {
  void* caller;  // null: left zero, nothing copied back
  size_t offset;
  size_t size;
  bool back;
};
// Issues one PLL command with the given parts (the record starts zeroed);
// the result word, or 2 as above. Every PLL request of the library goes
// through here.
int Os_PllRequest(uint32_t command, const OsPllPart* parts, size_t count);

int Os_PllSet(const void* description, const void* block1, void* block2);  // block 2 back
int Os_PllGet(void* description, void* block1, void* block2);              // all three back
int Os_PllSetIORange(const void* description, void* io_range);             // range back
int Os_PllGetIORange(const void* description, void* io_range);
int Os_PllSetTuneRange(const void* description, void* tune_range);
int Os_PllGetTuneRange(const void* description, void* tune_range);
int Os_PllInit(void* description, const void* init_block);  // description back
int Os_PllTest(const void* description, const void* test_block);
int Os_PllSetProperty(const void* description, const void* property_block);
int Os_PllGetProperty(const void* description, void* property_block);  // block back
int Os_PllSetPostDivider(uint32_t selector, uint32_t value);
int Os_PllGetPostDivider(uint32_t selector, uint32_t* value);
int Os_PllSetClockGate(uint32_t selector, uint32_t value);
int Os_PllGetClockGate(uint32_t selector, uint32_t* value);
int Os_PllSetClockMux(uint32_t selector, uint32_t value);
int Os_PllGetClockMux(uint32_t selector, uint32_t* value);

// ---- Board buses: {sub-operation, arguments, result} records ----------------------
//
// Each answers the result word of the record as the kernel left it. The
// result word starts as the failure answer of its operation (0, no handle,
// for the opens; 1 for the others), so that a request the kernel does not
// serve, or a device that cannot be opened, never reads as success.

// I2C (28-byte record). The first form of open carries one word (the core
// passes the memory clock) and the kernel answers it with 0; the second
// opens a port: {chip, port, clock in Hz, time-out}, answering the handle.
// Read and write: {handle, address word (byte 0 the device's bus address,
// bytes 1-2 sub-address bytes, byte 3 their count), buffer, length, flags
// (bit 0 no start, bit 1 no stop)}: 0 done, 1 failed.
int Os_I2cInit(uint32_t word);
uint32_t Os_I2cOpen(uint32_t chip, uint32_t port, uint32_t clock_hz, uint32_t timeout);
int Os_I2cClose(uint32_t handle);
int Os_I2cRead(uint32_t handle, uint32_t address, void* buffer, uint32_t length, uint32_t flags);
int Os_I2cWrite(uint32_t handle, uint32_t address, const void* buffer, uint32_t length, uint32_t flags);

// GPIO (20-byte record): open {chip, group, pin mask} answers the handle;
// read stores the group's input pins through `value`; write and direction
// take the record's order {value or direction bits, pin mask}.
uint32_t Os_GpioOpen(uint32_t chip, uint32_t group, uint32_t mask);
int Os_GpioClose(uint32_t handle);
int Os_GpioRead(uint32_t handle, uint32_t* value);
int Os_GpioWrite(uint32_t handle, uint32_t value, uint32_t mask);
int Os_GpioSetDirection(uint32_t handle, uint32_t direction, uint32_t mask);

// Backlight PWM (20-byte record {op, chip, frequency in Hz, duty in %,
// result}): 0 done, 1 failed.
int Os_BlPwmSetConfig(uint32_t chip, uint32_t frequency_hz, uint32_t duty_percent);
int Os_BlPwmEnable(uint32_t chip);
int Os_BlPwmDisable(uint32_t chip);

// ---- Power and memory layout ---------------------------------------------------------

// XCLK power saving: the record {argument word, 25-word wake table} goes to
// the kernel, which leaves its result word (the wake index, or -1 when it
// could not start) in the record's first word. 2 when the request fails.
int Os_XclkShutdown(vyrhw_xclk_req* record);

// The operating system's memory layout {boot monitor size, start of the
// OS memory, memory size}. The answer is valid when 1 <= monitor size <=
// 0x100000 and monitor size <= start <= size: 0, with the record filled;
// 2 when the request fails or the answer is not valid.
int Os_GetMemInfo(vyrhw_mem_info* info);
// The memory size of the layout above; 0 when the answer is not valid.
uint32_t Os_GetMemSize();

// ---- System time (the board's clock; the host's own clock is never set) -----------

int Os_SetSystemTime(uint32_t seconds);   // 0, or 2
int Os_GetSystemTime(uint32_t* seconds);  // 0 with the seconds, or 2
