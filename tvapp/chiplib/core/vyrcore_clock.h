// Clocks and the time base of the chip library: the crystal frequency, the
// PLL output frequencies (computed by the kernel's PLL service from the PLL
// registers), the memory and MIPS clocks, milliseconds since boot from the
// chip's 64-bit free-running counter, the boot-stage print, and the user
// side of the sixteen PLL requests of the device.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/hwaccess_ioctl.h"

// The board's crystal is the reference the kernel reports (the one its
// PLL service, timers and audio clocks run from), so that user
// milliseconds, PLL inputs and audio clocks agree with the kernel's. The
// nominal value stands in only while the device cannot be reached.
inline constexpr uint32_t kVyrNominalXtalFreq = 54000000;
inline constexpr uint32_t kVyrTicksPerSecond = 1000;
// Counter registers of the register aperture (a down-counter: elapsed =
// its complement).
inline constexpr uint32_t kTimeBaseLowReg = 0x296C;
inline constexpr uint32_t kTimeBaseHighReg = 0x2970;

// PLL numbers of the clock queries.
inline constexpr uint32_t kPllPixel = 1;  // display pixel PLL
inline constexpr uint32_t kPllPcu = 5;    // PCU PLL
inline constexpr uint32_t kPllXpll = 8;   // XPLL, source of the XCLK
inline constexpr uint32_t kXclkConfig = 37;

// The crystal frequency in Hz: the reference the kernel reports.
uint32_t VyrCore_GetXtalFreq();
uint32_t VyrCore_GetTicksPerSecond();

// Elapsed counter ticks (never 0: a counter of all ones counts as one tick).
uint64_t VyrCore_ReadTimeBase(int chip);
// Milliseconds since the counter started (chip 0): ticks x 1000 / (crystal / 2).
uint64_t VyrCore_GetTimeMs();
// Hundredths of a second from the low 32 bits of the millisecond count (so
// it wraps when the milliseconds pass 2^32).
uint64_t VyrCore_GetTimeCs();
// Prints "\nBOOTSTAGE%02d:%ldms\n" to standard output from the counter's low
// word (single precision) and answers the milliseconds.
long VyrCore_PrintBootStage(int chip, int stage);

// Clock queries (get-PLL requests). Each answers the frequency in Hz; when
// the request fails it prints its failure line with the result code to
// standard output and answers 0 (no frequency).
uint32_t VyrCore_GetPllFreq(int chip, uint32_t pll);
uint32_t VyrCore_GetPClk(int chip, uint32_t pll, uint32_t reference);  // PLL 1 only
uint32_t VyrCore_GetPCUCIClk(int chip, uint32_t config_index);
uint32_t VyrCore_GetXClk();
// As the driver reports them (0 when the request fails).
uint32_t VyrCore_GetMClk();
uint32_t VyrCore_GetMipsClk();

// Not available: each prints why and changes nothing; 1.
int VyrCore_SetMClk(uint32_t hz);
int VyrCore_SetMIPSClk(uint32_t hz);
int VyrCore_SetXClk(uint32_t hz);

// Runs the OS layer's timer-clock set-up; 1.
int VyrCore_InitTimerClock();

// System parameters: 1 crystal, 2 MIPS window size (0x800000), 3..5 one,
// 6 and 7 256. Answers 1 with the value, or 0 (value 0) for any other.
int VyrCore_GetSystemParam(uint32_t which, uint32_t* out);

// ---- PLL requests ------------------------------------------------------------------
// Each passes its caller's parts in one 608-byte request to the kernel's
// PLL service and copies the parts back. Result: 0 when the service answers
// 1 (its success), 2 when the device cannot be reached, else the service's
// code. The parts are those of vyrhw_pll_req: description 212 bytes,
// settings blocks 1 (80 bytes) and 2 (116 bytes), I/O range 7 words, tune
// range 6 words, initialisation block 72 bytes, test block 4 words,
// property block 8 words.

int VyrCore_PllSet(int chip, void* description, void* block1, void* block2);
int VyrCore_PllGet(int chip, void* description, void* block1, void* block2);
int VyrCore_PllSetIORange(int chip, void* description, uint32_t* io_range);
int VyrCore_PllGetIORange(int chip, void* description, uint32_t* io_range);
int VyrCore_PllSetTuneRange(int chip, void* description, uint32_t* tune_range);
int VyrCore_PllGetTuneRange(int chip, void* description, uint32_t* tune_range);
int VyrCore_PllInit(int chip, void* description, void* init_block);
int VyrCore_PllTest(int chip, void* description, uint32_t* test_block);
int VyrCore_PllSetProperty(int chip, void* description, uint32_t* property_block);
int VyrCore_PllGetProperty(int chip, void* description, uint32_t* property_block);
int VyrCore_PllSetPostDivider(int chip, uint32_t selector, uint32_t value);
int VyrCore_PllGetPostDivider(int chip, uint32_t selector, uint32_t* value);
int VyrCore_PllSetClockGate(int chip, uint32_t selector, uint32_t value);
int VyrCore_PllGetClockGate(int chip, uint32_t selector, uint32_t* value);
int VyrCore_PllSetClockMux(int chip, uint32_t selector, uint32_t value);
int VyrCore_PllGetClockMux(int chip, uint32_t selector, uint32_t* value);
