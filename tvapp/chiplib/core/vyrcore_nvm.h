// The NVM configuration store and the board pins.
//
// The store keeps 4096 numbered 32-bit configuration values in the core's
// shared block (CoreSharedData), shared by every process of the chip
// library. The first process that starts the core services loads it from
// "/etc/m410_nvm.conf"; the last one to stop (or any caller, on request)
// writes it back through "/etc/m410_nvm.new".
//
// File format (plain text): hexadecimal numbers without prefix, read in
// pairs {slot, value}; a value of two or more capital X ("XXXXXXXX") marks
// the slot unset; '#' and ';' comment to the end of the line, "/*" ... "*/"
// block comments; other words, white space and punctuation are ignored. The
// store writes its own lines as " %03x %08x\n", and where it writes a slot
// or value against a neighbouring token, a blank between them.
//
// Selecting or releasing a board pin's function changes a pin-multiplexing
// register and records the register's new value in the store, so that the
// choice is applied again at the next start.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr const char kNvmConfigFile[] = "/etc/m410_nvm.conf";
inline constexpr const char kNvmNewFile[] = "/etc/m410_nvm.new";
inline constexpr uint32_t kNvmSizeMbSlot = 24;  // per-chip slot: a size in MB (default 8)

// 0 and the value when the slot is below 4096 and set, else 1.
int VyrCore_NvmRead(uint32_t slot, uint32_t* out);
// The slot's value when the core services are started and the slot is set,
// else the default (callers use -1 as "not set").
uint32_t VyrCore_NvmGet(uint32_t slot, uint32_t default_value);
// 1 when the core services are not started or the slot is 4096 or more;
// else stores the value (slot set) and answers 0. A changed value (or a
// slot that was unset) marks the store dirty.
int VyrCore_NvmSet(uint32_t slot, uint32_t value);
// 1 when not started or the slot is above 4095; else the slot becomes
// unset (value 0) and 0 is answered. Clearing a set slot marks the store
// dirty, so that the clear reaches the file.
int VyrCore_NvmClear(uint32_t slot);
// (slot 34 x chip + 24, default 8) AND 0xFF, as a size in bytes.
uint32_t VyrCore_NvmGetSizeMb(int chip);

// Loads the store from the configuration file: the parser's result, or 1
// when the file cannot be opened (every slot then becomes unset). The dirty
// flag is cleared in both cases.
int VyrCore_NvmLoadFile();
// 1 when the core services are not started, else VyrCore_NvmWriteFile.
int VyrCore_NvmSave();
// Writes a dirty store back: 0 when there is nothing to write or the
// write-back succeeded, 1 on failure (the store stays dirty). The new
// contents are written completely to "/etc/m410_nvm.new" first and read
// back, and must load to the store's values (else the new file is removed);
// except on board version 1 they then replace the configuration file in
// one step.
int VyrCore_NvmWriteFile();
// The parser: loads the store from `in` when `out` is null, else copies `in`
// to `out` with the store's values in place of the file's and the set slots
// missing from the file appended. A null `in` reads as an empty file.
// Answers 0, or 1 on an error (an X sequence at a slot position, a slot
// above 4095, a value wider than 32 bits, a missing value, or - when
// loading - no pair at all).
int VyrCore_NvmLoad(FILE* in, FILE* out);

// ---- Board pins ------------------------------------------------------------------

inline constexpr int kPinFirst = 1;
inline constexpr int kPinLast = 56;

// 2 (out = 0) for a pin outside 1..56; else 0, with out = 1 when any row of
// the pin is in its selected state.
int VyrCore_PinRead(int chip, int pin, uint32_t* out);
// 2 for a pin outside 1..56; 5 when a value could not be recorded in the
// store (the pin is then released); else 0.
int VyrCore_PinSelect(int chip, int pin);
// 2 for a pin outside 1..56; 5 when a value could not be recorded; else 0.
int VyrCore_PinRelease(int chip, int pin);
