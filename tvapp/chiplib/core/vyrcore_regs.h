// Register and aperture access of the chip library: every user-space part
// reaches the chip's registers and memory windows through these calls.
//
// The apertures are mapped into the process by the aperture mapping (see
// tvapp/chiplib/os/os_aperture.h); register offsets are byte offsets from
// the start of an aperture. Aperture 0 is the register aperture, 1 video
// memory, 21 the bridge window. Access kinds of the process table:
//   0  mapped directly into the process;
//   1  reached through the bridge window (aperture 21), on board version 1 only;
//   2+ not accessible: reads give 0, writes do nothing (3: unmapped).
//
// All accesses go through the chip accessors (chip::read32 ...), never
// through a dereferenced register pointer, so registers with hardware
// behaviour act as on the set.
//
// Read-modify-write sequences made of separate calls can interleave with
// other threads and processes; sequences that must not (the PLL index and
// data registers, descriptor tables) go to the kernel as one atomic request,
// which it runs with local interrupts off.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Direct register access on aperture 0 ----------------------------------------

// A misaligned 16- or 32-bit offset is warned about on the core console;
// the access then goes ahead byte by byte, as the processor's unaligned-
// access emulation does (bytes in little-endian order). An offset outside
// the mapped register aperture, or an aperture that is not mapped, reads 0
// and ignores writes.
uint32_t VyrCore_ReadReg8(int chip, uint32_t offset);
void VyrCore_WriteReg8(int chip, uint32_t offset, uint32_t value);
uint32_t VyrCore_ReadReg16(int chip, uint32_t offset);
void VyrCore_WriteReg16(int chip, uint32_t offset, uint32_t value);
uint32_t VyrCore_ReadReg32(int chip, uint32_t offset);
void VyrCore_WriteReg32(int chip, uint32_t offset, uint32_t value);

// ---- Aperture access -------------------------------------------------------------

// 32-bit access by the aperture's kind (0: the mapping, 1: the bridge,
// others: nothing). The 8- and 16-bit forms read the containing 32-bit word
// (offset AND NOT 3) and take or replace their lane at bit 8 x (offset AND
// 3); a 16-bit lane at offset AND 3 = 3 keeps only its low byte (bits 24 to
// 31 of the word).
uint32_t VyrCore_AperReadReg32(int chip, int aperture, uint32_t offset);
void VyrCore_AperWriteReg32(int chip, int aperture, uint32_t offset, uint32_t value);
uint32_t VyrCore_AperReadReg16(int chip, int aperture, uint32_t offset);
void VyrCore_AperWriteReg16(int chip, int aperture, uint32_t offset, uint32_t value);
uint32_t VyrCore_AperReadReg8(int chip, int aperture, uint32_t offset);
void VyrCore_AperWriteReg8(int chip, int aperture, uint32_t offset, uint32_t value);

// Access through the bridge window (aperture 21 of chip 0), on board
// version 1 only (else reads give 0 and writes do nothing). Widths 1, 2, 4.
uint32_t VyrCore_BridgeRead(uint32_t offset, uint32_t width);
void VyrCore_BridgeWrite(uint32_t offset, uint32_t value, uint32_t width);

// The CPU address of the aperture's first byte, or null when its kind is
// not 0; its size in bytes, or 0 when its kind is not 0.
void* VyrCore_GetAperVirtBaseAddr(int chip, int aperture);
uint32_t VyrCore_GetAperSize(int chip, int aperture);
// The physical base recorded in the shared chip record (as a pointer-sized
// value), or null when the shared entry is invalid (kind 3) or the core's
// shared block is not attached.
void* VyrCore_GetSharedAperBase(int chip, int aperture);

// ---- Atomic register access (one kernel request) -----------------------------------

// One entry of the atomic register-access request: entry 0 is the header
// (operation count x 16 in `op`, the other words unused), then one entry per
// operation: `op` = register byte offset x 16 + code.
struct VyrCoreRegOp {
  uint32_t op;
  uint32_t value;  // written by write operations, filled by read operations
  uint32_t mask;   // used by code 6
};
static_assert(sizeof(VyrCoreRegOp) == 12, "an atomic access entry is 12 bytes");
static_assert(offsetof(VyrCoreRegOp, value) == 4 && offsetof(VyrCoreRegOp, mask) == 8);

// Operation codes (the kernel skips any other code).
inline constexpr uint32_t kRegOpRead32 = 1;
inline constexpr uint32_t kRegOpWrite32 = 2;
inline constexpr uint32_t kRegOpOr = 3;
inline constexpr uint32_t kRegOpAnd = 4;
inline constexpr uint32_t kRegOpXor = 5;
inline constexpr uint32_t kRegOpMaskWrite = 6;  // (register AND mask) OR value
inline constexpr uint32_t kRegOpMceWrite = 7;   // write synchronised with the microcode engine
inline constexpr uint32_t kRegOpRead8 = 8;
inline constexpr uint32_t kRegOpWrite8 = 9;
inline constexpr uint32_t kRegOpRead16 = 10;
inline constexpr uint32_t kRegOpWrite16 = 11;

constexpr VyrCoreRegOp VyrCore_RegOpHeader(uint32_t count) { return {count << 4, 0, 0}; }
constexpr VyrCoreRegOp VyrCore_RegOp(uint32_t offset, uint32_t code, uint32_t value, uint32_t mask = 0) {
  return {offset << 4 | (code & 0xFu), value, mask};
}

// Passes the request (header and operations) to the kernel and answers its
// result (0, or the kernel's negative error); read results are in the
// request afterwards.
int VyrCore_AtomicRegAccess(int chip, VyrCoreRegOp* request);

// ---- Indirect PLL registers (index register 0x8, data register 0xC) ---------------

inline constexpr uint32_t kPllIndexReg = 0x8;
inline constexpr uint32_t kPllDataReg = 0xC;

// One atomic request each: the index (low 8 bits, the register's upper 24
// bits kept) and then the data register.
void VyrCore_WritePllReg(int chip, uint32_t index, uint32_t value);
uint32_t VyrCore_ReadPllReg(int chip, uint32_t index);

// ---- Strap fields ------------------------------------------------------------------

// Descriptor: bits 0-7 expected value, 8-15 field mask, 16-20 bit position,
// 24-31 index in the strap register list. Index 2 with mask 3 names a
// three-bit field of register 0x8F0 at position 3 x (bits 17-20).
inline constexpr int kStrapRegisters = 20;
// clang-format off
inline constexpr uint32_t kStrapRegisterList[kStrapRegisters] = {
    0x880, 0x8F8, 0x8F0, 0x3608, 0x3688, 0x3708, 0x8B8, 0x7ADC, 0 /* no register */, 0x998,
    0x88C, 0x89C, 0x888, 0x898,  0x9BC,  0x8FC,  0x7004, 0xAC8, 0xACC,            0xAC4};
// clang-format on
inline constexpr int kStrapNoRegister = 8;

constexpr uint32_t VyrCore_StrapDescriptor(uint32_t reg_index, uint32_t position, uint32_t mask, uint32_t expected) {
  return reg_index << 24 | (position & 0x1F) << 16 | (mask & 0xFF) << 8 | (expected & 0xFF);
}

// 1 when the field holds the expected value, else 0 (also for an index
// outside the list; the list's "no register" entry reads as 0).
int VyrCore_TestStrapField(int chip, uint32_t descriptor);

// ---- Video-memory pointers ---------------------------------------------------------

// A pointer inside a physically contiguous block of the OS layer converted
// to the same memory as the CPU sees it through aperture 1 (its physical
// address plus the aperture's base); null when the pointer lies in no such
// block or aperture 1 is not mapped directly.
void* VyrCore_VideoMemToVirt(int chip, const void* pointer);
// Invalidates the data cache over the block memory behind the pointer
// (kernel request), when found; always 0.
int VyrCore_VideoMemCacheInvalidate(int chip, const void* pointer, uint32_t length);
