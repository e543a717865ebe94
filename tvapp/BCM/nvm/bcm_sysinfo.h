// The flash variable block: name=value text variables of the set (panel
// identity, firmware version strings, the new-version flag) in one erase
// block of the raw flash partition /dev/mtd5, mirrored in a RAM image.
//
// Block format (16-bit fields big-endian): bytes 0-1 the magic 0xDEAF,
// 2-3 the checksum (a 16-bit sum, seeded with 0xDEAF, of the big-endian
// words from byte 8 to the end of the block), 4-5 the used length of the
// records from byte 8 on, 6 the state (0 clean, 2 an update was being
// written, 3 a removal was being written, 1 to be re-formatted), 7 not
// used; from byte 8 the records back to back, each {total length L
// (1 to 255), the name, then optionally "=" and the value}.
//
// A change is built whole in RAM and written to another erase block than
// the one holding the current copy; only then are the other blocks erased.
// A load takes the highest block whose checksum holds, so a power cut at
// any moment leaves the old or the new variables. A partition that is
// wholly erased gets one empty valid block on its first load.
#pragma once

#include <cstdint>

// Copies the variable's value into buffer as a zero-terminated string of
// at most size - 1 characters (a longer value is cut; empty for a variable
// without value). 0, or 2 (block not usable, name absent, no room for the
// terminator).
int32_t bcm_sysinfo_Get(const char* name, char* buffer, uint32_t size);
// Creates, replaces or shortens a variable (no value, or an empty one: the
// name alone) and writes the block to flash. 0 (stored), 3 (empty or
// unprintable name, a name with "=", a record above 255 bytes, no room;
// nothing changes), 4 (block not usable, or the flash write failed).
int32_t bcm_sysinfo_Set(const char* name, const char* value);

// The load and validation that every get and set runs first: 0 when the
// block is usable.
int32_t bcm_sysinfo_Load();
// The checksum of a block image of `size` bytes.
uint16_t bcm_sysinfo_Checksum(const uint8_t* image, uint32_t size);

// On the host, for tests: forgets the RAM image and the geometry, as a
// fresh start of the program does.
void bcm_sysinfo_HostForget();
