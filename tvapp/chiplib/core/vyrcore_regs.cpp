// Register and aperture access of the chip library.
#include "tvapp/chiplib/core/vyrcore_regs.h"

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// The process's entry of an aperture, or null for a chip or aperture that
// does not exist.
const VyrProcessAperture* entry_of(int chip, int aperture) {
  // Both bounds matter because the index comes straight from callers: a negative aperture would
  // index before the table. The table pointer itself is checked next, as it can be null.
  if (aperture < 0 || aperture >= kVyrApertures) return nullptr;
  const VyrProcessAperture* table = VyrCore_ProcessApertures(chip);
  return table ? &table[aperture] : nullptr;
}

// A missing entry counts as an invalid aperture, so callers can switch on the kind without a null
// check and dereference `e` only once the kind has matched.
uint32_t kind_of(const VyrProcessAperture* e) { return e ? e->access : kAperInvalid; }

// The CPU address of `width` bytes at `offset` of a directly mapped
// aperture, or null when the aperture is not mapped or the bytes lie outside
// it (an unmapped or out-of-range access would fault on the set too; here it
// reads 0 and writes nothing).
volatile uint8_t* mapped_at(const VyrProcessAperture* e, uint32_t offset, uint32_t width) {
  if (!e || e->access != kAperMemory || !e->AperBase) return nullptr;
  // The size is compared with the width first so that the subtraction cannot wrap. Adding offset
  // and width instead could wrap: offset 0xFFFFFFFE with width 4 would give 2 and pass, whereas
  // here, with size 0x1000, it is compared with 0xFFC and rejected.
  if (e->size < width || offset > e->size - width) return nullptr;
  return static_cast<volatile uint8_t*>(e->AperBase) + offset;
}

// Width-sized access at any alignment: aligned accesses go to the chip in
// one piece; misaligned ones are split into bytes (little-endian), as the
// processor's unaligned-access emulation does.
uint32_t read_at(volatile uint8_t* p, uint32_t width) {
  // Alignment is judged on the CPU address, not on the aperture offset, since the address is what
  // the processor accesses.
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (width == 1) return chip::read8(p);
  if (width == 2 && (a & 1u) == 0) return chip::read16(p);
  if (width == 4 && (a & 3u) == 0) return chip::read32(p);
  uint32_t v = 0;
  // Bytes 0x11, 0x22, 0x33, 0x44 at rising addresses give 0x44332211. These are separate chip
  // accesses, so the value can mix two states of a register that changes in between.
  for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(chip::read8(p + i)) << (8 * i);
  return v;
}

void write_at(volatile uint8_t* p, uint32_t width, uint32_t value) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (width == 1) {
    chip::write8(p, static_cast<uint8_t>(value));
  } else if (width == 2 && (a & 1u) == 0) {
    chip::write16(p, static_cast<uint16_t>(value));
  } else if (width == 4 && (a & 3u) == 0) {
    chip::write32(p, value);
  } else {
    // The lowest byte goes first, mirroring read_at. The chip sees `width` separate byte writes,
    // so the register passes through partly updated values.
    for (uint32_t i = 0; i < width; ++i) chip::write8(p + i, static_cast<uint8_t>(value >> (8 * i)));
  }
}

uint32_t reg_read(int chip, uint32_t offset, uint32_t width) {
  volatile uint8_t* p = mapped_at(entry_of(chip, kAperRegisters), offset, width);
  // A refused access and a register that holds 0 look the same to the caller.
  return p ? read_at(p, width) : 0;
}

void reg_write(int chip, uint32_t offset, uint32_t width, uint32_t value) {
  if (volatile uint8_t* p = mapped_at(entry_of(chip, kAperRegisters), offset, width)) write_at(p, width, value);
}

// Bit position of a byte within its 32-bit word: offset 6 is byte 2 of the word at 4, so the shift
// is 16.
uint32_t lane_shift(uint32_t offset) { return 8 * (offset & 3u); }

}  // namespace

// ---- Direct register access -------------------------------------------------------

uint32_t VyrCore_ReadReg8(int chip, uint32_t offset) { return reg_read(chip, offset, 1); }

void VyrCore_WriteReg8(int chip, uint32_t offset, uint32_t value) { reg_write(chip, offset, 1, value & 0xFFu); }

uint32_t VyrCore_ReadReg16(int chip, uint32_t offset) {
  if (offset & 1u) VyrCore_DebugPrint("\n** VyrCore_ReadReg16 WARNING: RegByteIndex not WORD Aligned **\n");
  return reg_read(chip, offset, 2);
}

void VyrCore_WriteReg16(int chip, uint32_t offset, uint32_t value) {
  if (offset & 1u) VyrCore_DebugPrint("\n** VyrCore_WriteReg16 WARNING: RegByteIndex not WORD Aligned **\n");
  reg_write(chip, offset, 2, value & 0xFFFFu);
}

uint32_t VyrCore_ReadReg32(int chip, uint32_t offset) {
  if (offset & 3u) VyrCore_DebugPrint("\n** VyrCore_ReadReg32 WARNING: RegByteIndex not DWORD Aligned **\n");
  return reg_read(chip, offset, 4);
}

void VyrCore_WriteReg32(int chip, uint32_t offset, uint32_t value) {
  if (offset & 3u) VyrCore_DebugPrint("\n** VyrCore_WriteReg32 WARNING: RegByteIndex not DWORD Aligned **\n");
  reg_write(chip, offset, 4, value);
}

// ---- Aperture access --------------------------------------------------------------

uint32_t VyrCore_AperReadReg32(int chip, int aperture, uint32_t offset) {
  if (offset & 3u) VyrCore_DebugPrint("\n** VyrCore_AperReadReg32 WARNING: RegByteIndex not DWORD Aligned **\n");
  const VyrProcessAperture* e = entry_of(chip, aperture);
  switch (kind_of(e)) {
    case kAperMemory:
      // The register aperture takes the direct path, which makes its own alignment check, so a
      // misaligned offset is warned about twice.
      if (aperture == kAperRegisters) return VyrCore_ReadReg32(chip, offset);
      if (volatile uint8_t* p = mapped_at(e, offset, 4)) return read_at(p, 4);
      return 0;
    // VyrCore_BridgeRead comes back into this function for the bridge window of chip 0, whatever
    // chip was asked for here. Without the test below, a bridge window that was itself of this
    // kind would recurse without end.
    case kAperIo:
      // The bridge window itself is never reached through the bridge.
      return aperture == kAperBridgeWindow ? 0 : VyrCore_BridgeRead(offset, 4);
    default: return 0;
  }
}

void VyrCore_AperWriteReg32(int chip, int aperture, uint32_t offset, uint32_t value) {
  if (offset & 3u) VyrCore_DebugPrint("\n** VyrCore_AperWriteReg32 WARNING: RegByteIndex not DWORD Aligned **\n");
  const VyrProcessAperture* e = entry_of(chip, aperture);
  switch (kind_of(e)) {
    case kAperMemory:
      if (aperture == kAperRegisters) {
        VyrCore_WriteReg32(chip, offset, value);
      } else if (volatile uint8_t* p = mapped_at(e, offset, 4)) {
        write_at(p, 4, value);
      }
      break;
    case kAperIo:
      // Same guard against endless recursion as in the read.
      if (aperture != kAperBridgeWindow) VyrCore_BridgeWrite(offset, value, 4);
      break;
    default: break;
  }
}

namespace {

// True for the two kinds that can be accessed; the lane helpers use it to leave before they touch
// a word.
bool lane_kind(int chip, int aperture) {
  uint32_t k = kind_of(entry_of(chip, aperture));
  return k == kAperMemory || k == kAperIo;
}

uint32_t aper_read_lane(int chip, int aperture, uint32_t offset, uint32_t lane_mask) {
  if (!lane_kind(chip, aperture)) return 0;
  // Rounding the offset down keeps the 32-bit access aligned, so it never warns. With word
  // 0xAABBCCDD at 4, a 16-bit read at 6 gives 0xAABB, and one at 7 gives 0xAA.
  uint32_t word = VyrCore_AperReadReg32(chip, aperture, offset & ~3u);
  return (word >> lane_shift(offset)) & lane_mask;
}

void aper_write_lane(int chip, int aperture, uint32_t offset, uint32_t lane_mask, uint32_t value) {
  if (!lane_kind(chip, aperture)) return;
  uint32_t s = lane_shift(offset);
  // A narrow write reads the whole word and writes it back, so the neighbouring bytes are
  // rewritten with what was just read, and a change made to them in between is lost. Writing byte
  // 0xAA at offset 5 over 0x11223344 has shift 8 and stores 0x1122AA44.
  uint32_t word = VyrCore_AperReadReg32(chip, aperture, offset & ~3u);
  // Bits of the lane that fall beyond bit 31 are dropped with the shift.
  word = (word & ~(lane_mask << s)) | ((value & lane_mask) << s);
  VyrCore_AperWriteReg32(chip, aperture, offset & ~3u, word);
}

}  // namespace

uint32_t VyrCore_AperReadReg16(int chip, int aperture, uint32_t offset) {
  if (offset & 1u) VyrCore_DebugPrint("\n** VyrCore_AperReadReg16 WARNING: RegByteIndex not WORD Aligned **\n");
  return aper_read_lane(chip, aperture, offset, 0xFFFFu);
}

void VyrCore_AperWriteReg16(int chip, int aperture, uint32_t offset, uint32_t value) {
  if (offset & 1u) VyrCore_DebugPrint("\n** VyrCore_AperWriteReg16 WARNING: RegByteIndex not WORD Aligned **\n");
  aper_write_lane(chip, aperture, offset, 0xFFFFu, value);
}

uint32_t VyrCore_AperReadReg8(int chip, int aperture, uint32_t offset) {
  return aper_read_lane(chip, aperture, offset, 0xFFu);
}

void VyrCore_AperWriteReg8(int chip, int aperture, uint32_t offset, uint32_t value) {
  aper_write_lane(chip, aperture, offset, 0xFFu, value);
}

// ---- Bridge -------------------------------------------------------------------------

uint32_t VyrCore_BridgeRead(uint32_t offset, uint32_t width) {
  // Checked on each call, before the window is touched. Past this point the access is an ordinary
  // one to aperture 21, so widths 1 and 2 become accesses to the containing word.
  if (VyrCore_GetBoardVersion() != 1) return 0;
  switch (width) {
    case 1: return VyrCore_AperReadReg8(0, kAperBridgeWindow, offset);
    case 2: return VyrCore_AperReadReg16(0, kAperBridgeWindow, offset);
    case 4: return VyrCore_AperReadReg32(0, kAperBridgeWindow, offset);
    default: return 0;
  }
}

void VyrCore_BridgeWrite(uint32_t offset, uint32_t value, uint32_t width) {
  if (VyrCore_GetBoardVersion() != 1) return;
  switch (width) {
    case 1: VyrCore_AperWriteReg8(0, kAperBridgeWindow, offset, value & 0xFFu); break;
    case 2: VyrCore_AperWriteReg16(0, kAperBridgeWindow, offset, value & 0xFFFFu); break;
    case 4: VyrCore_AperWriteReg32(0, kAperBridgeWindow, offset, value); break;
    default: break;
  }
}

// ---- Aperture facts ------------------------------------------------------------------

void* VyrCore_GetAperVirtBaseAddr(int chip, int aperture) {
  const VyrProcessAperture* e = entry_of(chip, aperture);
  // The dereference is reached only for a directly mapped entry, which also rules out null.
  return kind_of(e) == kAperMemory ? e->AperBase : nullptr;
}

uint32_t VyrCore_GetAperSize(int chip, int aperture) {
  const VyrProcessAperture* e = entry_of(chip, aperture);
  return kind_of(e) == kAperMemory ? e->size : 0;
}

// Reads the shared record rather than the process table, so the answer does not depend on this
// process having the aperture mapped. The result is a physical address in pointer form and must
// not be dereferenced.
void* VyrCore_GetSharedAperBase(int chip, int aperture) {
  CoreSharedData* sh = VyrCore_GetCoreShared();
  if (!sh || chip < 0 || chip >= kVyrChips || aperture < 0 || aperture >= kVyrApertures) return nullptr;
  const VyrSharedAperture& a = sh->chip[chip].apertures[aperture];
  if (a.access == kAperInvalid) return nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(a.phys));
}

// ---- Atomic access and PLL registers ---------------------------------------------------

int VyrCore_AtomicRegAccess(int, VyrCoreRegOp* request) { return Os_Ioctl(VYRHWIOC_ATOMIC_REG_ACCESS, request); }

namespace {

uint32_t pll_access(int chip, uint32_t index, uint32_t code, uint32_t value) {
  // Index and data travel in one request so that no other user can change the index between the
  // two steps. For index 0x25 the first operation is 0x86 (offset 0x8, code 6) and computes
  // (register AND 0xFFFFFF00) OR 0x25; the data operation is 0xC1 for a read or 0xC2 for a write.
  VyrCoreRegOp req[3] = {
      VyrCore_RegOpHeader(2),
      VyrCore_RegOp(kPllIndexReg, kRegOpMaskWrite, index & 0xFFu, 0xFFFFFF00u),
      VyrCore_RegOp(kPllDataReg, code, value),
  };
  VyrCore_AtomicRegAccess(chip, req);
  // Meaningful for reads only, where the kernel has filled in the entry; the write caller ignores
  // it.
  return req[2].value;
}

}  // namespace

void VyrCore_WritePllReg(int chip, uint32_t index, uint32_t value) { pll_access(chip, index, kRegOpWrite32, value); }

uint32_t VyrCore_ReadPllReg(int chip, uint32_t index) { return pll_access(chip, index, kRegOpRead32, 0); }

// ---- Strap fields -------------------------------------------------------------------------

int VyrCore_TestStrapField(int chip, uint32_t descriptor) {
  uint32_t index = descriptor >> 24;
  // Must come before the list is indexed, as the top byte can hold up to 255.
  if (index >= static_cast<uint32_t>(kStrapRegisters)) return 0;
  // Expected bits outside the mask can never match, so such a descriptor always gives 0.
  uint64_t expected = descriptor & 0xFFu;
  uint64_t mask = (descriptor >> 8) & 0xFFu;
  uint32_t position = (descriptor >> 16) & 0x1Fu;
  // Descriptor 0x02040305 has 2 in bits 17-20, so the field sits at bit 6 with mask 7, and the
  // test asks for 5 there. Bit 16 is ignored in this form.
  if (index == 2 && mask == 3) {
    // Three-bit fields packed in register 0x8F0.
    position = 3 * ((descriptor >> 17) & 0xFu);
    mask = 7;
  }
  // The list holds 0 for "no register", which is also a valid offset, so it must not be read. That
  // entry matches only when the expected value is 0.
  uint64_t reg = index == kStrapNoRegister ? 0 : VyrCore_ReadReg32(chip, kStrapRegisterList[index]);
  // In 64 bits: a packed field's position can pass bit 31 (it then holds 0).
  return (expected << position) == ((mask << position) & reg) ? 1 : 0;
}

// ---- Video-memory pointers -------------------------------------------------------------------

void* VyrCore_VideoMemToVirt(int chip, const void* pointer) {
  uint32_t phys = Os_PhysMemToPhys(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
  // Zero is the lookup's "not found" answer.
  if (phys == 0) return nullptr;
  void* base = VyrCore_GetAperVirtBaseAddr(chip, kAperVideoMemory);
  // The physical address serves as the offset into the aperture, so it must be below its size.
  // Only the first byte is checked; the caller must keep its own length within the aperture.
  if (!base || phys >= VyrCore_GetAperSize(chip, kAperVideoMemory)) return nullptr;
  return static_cast<uint8_t*>(base) + phys;
}

int VyrCore_VideoMemCacheInvalidate(int, const void* pointer, uint32_t length) {
  uint32_t phys = Os_PhysMemToPhys(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
  // The request takes the physical address, not the caller's pointer. The length is passed on
  // without being checked against the block.
  if (phys != 0) Os_CacheInvalidate(phys, length);
  return 0;
}
