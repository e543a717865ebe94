// Board control's debug console: the board's own commands typed on the
// console or sent over the hostlink and the factory port (trace level, test
// events, heap tracing, panel power, front-end, chip and codec registers,
// picture and window tests, properties, CPU profiling and a few others).
// A text that is not one of them answers 1, and the hostlink passes it on
// to the middleware as the console-text board event.
#pragma once

#include <cstdint>

// 0 when the text was a board command (whatever its outcome, except where
// a command says so), 1 when it was not one or could not be carried out.
// Words are read into 16-character buffers: a longer word is cut at 15.
int dbg_UserEvent(const char* text);

// The CPU profiling thread and one measurement with its printout.
void MipsProfilingTask(void* arg);
void bcm_mips_ShowPerformance(uint32_t rounds, uint32_t milliseconds, uint32_t detailed);

// The demodulator front end's indirect registers, through chip register 0x4400.
uint32_t bcm_dfe_ReadReg(int chip, uint32_t reg);
void bcm_dfe_WriteReg(int chip, uint32_t reg, uint32_t byte);
// register := (register AND NOT mask) OR (value << shift), in one atomic request.
void bcm_SetRegField(int chip, uint32_t reg, uint32_t mask, uint32_t shift, uint32_t value);

// True once the console asked the profiling thread to end (its counted
// wait ends early then, and it sends no further firmware request).
bool bcm_console_ProfilingStopping();

// Host: ends a profiling thread the console started, as "mipsprof 0" does
// (the thread finishes the firmware request it waits in and is joined,
// never cancelled): shut-down, tests.
void bcm_console_HostEnd();
