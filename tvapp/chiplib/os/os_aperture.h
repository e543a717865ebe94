// The chip's apertures: windows of physical address space behind its PCI
// functions and behind its own bus bridge (23 per chip). The first process
// that starts the core finds where each aperture lies and how large it is,
// programs the bridge's sub-windows and records the result in the shared
// chip record; every process then maps the apertures it needs through the
// `hwaccess` device and keeps a private table of its mappings.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kVyrApertures = 23;
inline constexpr int kVyrChips = 1;  // the set has one chip

// Access kinds of an aperture.
inline constexpr uint32_t kAperMemory = 0;     // memory-mapped ("MM")
inline constexpr uint32_t kAperIo = 1;         // I/O space ("IO")
inline constexpr uint32_t kAperSubWindow = 2;  // a window inside another aperture
inline constexpr uint32_t kAperInvalid = 3;

// Apertures with a fixed meaning.
inline constexpr int kAperRegisters = 0;
inline constexpr int kAperVideoMemory = 1;
inline constexpr int kAperBridge = 2;
inline constexpr int kAperBridgeWindow = 21;

// One entry of the shared table (the same for every process).
struct VyrSharedAperture {
  uint32_t phys;
  uint32_t size;
  uint32_t access;
  uint32_t parent;  // for sub-windows: the aperture they lie in
};
static_assert(sizeof(VyrSharedAperture) == 16);

// The chip record of the core's shared block: identity of the chip found on
// the bus, then the shared aperture table.
inline constexpr size_t kVyrChipRecordSize = 656;
struct VyrChipRecord {
  uint16_t device_id;
  uint16_t revision;
  uint32_t irq_line;
  VyrSharedAperture apertures[kVyrApertures];
  uint8_t reserved[kVyrChipRecordSize - 8 - kVyrApertures * sizeof(VyrSharedAperture)];
};
static_assert(sizeof(VyrChipRecord) == kVyrChipRecordSize);
static_assert(offsetof(VyrChipRecord, apertures) == 8);

// One entry of the process's table.
struct VyrProcessAperture {
  void* VirtBase;  // the mapped pages (null for sub-windows)
  void* AperBase;  // the CPU address of the aperture's first byte
  uint32_t size;
  uint32_t access;
};
static_assert(sizeof(VyrProcessAperture) == 16);

// The core's start-up hands over the chip record inside its shared block
// and that block's user count (read to decide whether the table is
// printed). Until then nothing can be mapped.
void VyrCore_ApertureAttach(VyrChipRecord* record, const volatile uint32_t* user_count);

// The process's table of a chip (null for a chip that does not exist); the
// core zeroes it before mapping.
VyrProcessAperture* VyrCore_ProcessApertures(int chip);

// Builds (first process, `first` non-zero) and maps the apertures for the
// board index 0..11 (the column of the device list): 1, or 0 on failure.
int VyrCore_MapApertures(int first, int board_index);
// Maps one aperture described in the shared table: 1, or 0 when it failed.
int VyrCore_MapAperture(int chip, int aperture);
// Unmaps every mapped memory aperture of chip 0: 1.
int VyrCore_UnmapApertures();

// The mapping itself: a page-aligned physical range of whole pages mapped
// read-write and shared through the device; null on failure.
void* VyrCore_MapApertureRange(int chip, int aperture, uint32_t phys, uint32_t size);
void VyrCore_UnmapAperture(int chip, int aperture, void* virt, uint32_t size);
// The label of a mapping: "CoreAperture_" and chip << 16 | aperture.
const char* VyrCore_ApertureLabel(int chip, int aperture);

// ---- The chip's layout -----------------------------------------------------------

inline constexpr int kVyrBoardIndexes = 12;
inline constexpr int kVyrDeviceRows = 8;
inline constexpr uint32_t kVyrNoFunction = 0xFFFF;        // the board has no such function
inline constexpr uint32_t kVyrSubWindowRow = 0xFFFFFFFF;  // fixed sub-windows of aperture 2

// A row of the device list: a PCI function and the apertures behind it.
struct VyrDeviceRow {
  uint32_t device_id;  // in use, filled from the board's column at start-up
  uint32_t ids[kVyrBoardIndexes];
  uint32_t role;
  uint32_t aperture_count;
  uint32_t bar_mask;
  uint32_t apertures[8];
};

// The list as used by this process (ended by a row whose id is 0).
const VyrDeviceRow* VyrCore_DeviceList();

// Register window candidates and the bridge registers that describe
// apertures 1, 2 and 21 (base in 64 KB units, size as a code: 0x8000 << code).
inline constexpr uint32_t kAperRegWindowSize = 0x10000;
inline constexpr uint32_t kAperIdentityReg = 0xF00;
inline constexpr uint32_t kAperWindowBaseReg = 16392;  // aperture 21
inline constexpr uint32_t kAperWindowSizeReg = 16396;
inline constexpr uint32_t kAperBridgeBaseReg = 16400;  // aperture 2
inline constexpr uint32_t kAperBridgeSizeReg = 16404;
inline constexpr uint32_t kAperVideoSizeReg = 16412;  // aperture 1
