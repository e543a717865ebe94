// Start and stop of the core services, the shared core block, the chip's
// identity, the versions and the debug ring.
#include "tvapp/chiplib/core/vyrcore_init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

// The family's chip models; the list has room for twelve and ends at the
// first 0.
// clang-format off
const uint16_t kCoreAcceptedIds[kCoreAcceptedIdCount + 1] = {
    vyr::kDeviceM433, vyr::kDeviceM423, vyr::kDevice4886, vyr::kDevice4873, vyr::kDevice4865,
    vyr::kDevice4860, vyr::kDevice4855, vyr::kDevice4845, 0};
// clang-format on

namespace {

// Aperture layouts of the chip models the core tells apart; every other
// accepted chip uses the generic layout 0.
struct LayoutOfId {
  uint16_t device_id;
  int layout;
};
// clang-format off
constexpr LayoutOfId kLayouts[] = {
    {vyr::kDeviceM423, 6},  {vyr::kDeviceM433, 7},  {vyr::kDevice4845, 8},
    {vyr::kDevice4855, 9},  {vyr::kDevice4860, 10}, {vyr::kDevice4865, 11},
};
// clang-format on

const char* const kM433Labels[4] = {" Rev A", " Rev B", " Rev C", " Rev D"};
const char* const kM423Labels[4] = {" Rev A", " Rev B", " Rev C", " Rev D"};

// ---- Process state ----
int g_initialized = 0;
uint32_t g_core_mutex = 0;
CoreSharedData* g_shared = nullptr;
int g_board_version = -1;

// A start that failed part-way undoes what it had done, so that a later
// start begins afresh (and the reference count stays true).
struct StartProgress {
  bool os_started = false;
  bool counted = false;
  bool mapped = false;
  bool vidmem = false;
};

void print_version_line(const char* label, uint32_t version) {
  if (version == 0) return;
  char text[24];
  VyrCore_FormatVersion(version, text, sizeof text);
  VyrCore_DebugPrint("%s%s", label, text);
}

// NVM register overrides of chip c (slot base 34 x c).
struct Override {
  uint32_t slot;
  uint32_t reg;
  bool keep;
  uint32_t keep_mask;
};
// clang-format off
constexpr Override kOverrides[] = {
    {23, 0xAC8, false, 0},          {0, 0x880, false, 0},           {9, 0x998, false, 0},
    {10, 0x88C, true, 0xFFFF8000},  {11, 0x89C, true, 0xFFF00000},  {1, 0x8F8, true, 0xFFFFF000},
    {2, 0x8F0, true, 0xFFE00000},   {3, 0x3608, true, 0xF8FFFFFF},  {4, 0x3688, true, 0xF8FFFFFF},
    {5, 0x3708, true, 0xF8FFFFFF},  {6, 0x8B8, true, 0xFFFFF800},   {7, 0x7ADC, true, 0xFFFFF000},
    {15, 0x8FC, false, 0},          {20, 0x3728, false, 0},         {21, 0x3730, false, 0},
    {14, 0x9BC, false, 0},          {16, 0x7004, true, 0xFFEAEAFF}, {12, 0x888, true, 0xFFFF8000},
    {13, 0x898, true, 0xFFF00000},  {31, 0xAC4, false, 0},          {32, 0x7000, false, 0},
    {33, 0x2D00, false, 0},
};
// clang-format on
constexpr uint32_t kNotSet = 0xFFFFFFFFu;

void apply_register_overrides(int chip) {
  const uint32_t base = kNvmSlotsPerChip * static_cast<uint32_t>(chip);
  uint32_t v = VyrCore_NvmGet(base + 8, kNotSet);
  if (v != kNotSet) {
    uint32_t r = VyrCore_ReadReg32(chip, 0x7A38);
    r = (v & 0x8u) ? (r | 0x01000000u) : (r & ~0x01000000u);
    VyrCore_WriteReg32(chip, 0x7A38, r);
  }
  for (const Override& o : kOverrides) {
    v = VyrCore_NvmGet(base + o.slot, kNotSet);
    if (v == kNotSet) continue;
    if (o.keep) v |= VyrCore_ReadReg32(chip, o.reg) & o.keep_mask;
    VyrCore_WriteReg32(chip, o.reg, v);
  }
}

bool scan_pci(VyrChipRecord* record) {
  for (const uint16_t* id = kCoreAcceptedIds; *id != 0; ++id) {
    OsPciDevice dev{};
    if (!Os_PciFindDevice(vyr::kPciVendorId, *id, &dev, 0)) continue;
    OsPciHeader header{};
    if (!Os_PciReadHeader(&dev, &header)) continue;
    record->device_id = header.device_id;
    record->revision = header.revision;
    record->irq_line = header.interrupt_line;
    return true;
  }
  return false;
}

void print_model(const VyrChipRecord& record) {
  const char* const* labels = nullptr;
  if (record.device_id == vyr::kDeviceM433) {
    VyrCore_DebugPrint("\nVyr Corvane M433");
    labels = kM433Labels;
  } else if (record.device_id == vyr::kDeviceM423) {
    VyrCore_DebugPrint("\nVyr Corvane M423");
    labels = kM423Labels;
  }
  if (labels && record.revision >= 1 && record.revision <= 4) VyrCore_DebugPrint("%s", labels[record.revision - 1]);
  VyrCore_DebugPrint("    (Device ID: %x   Revision: %d)\n", record.device_id, record.revision);
}

// Undoes a failed start (in the reverse order of the steps done).
void undo_start(const StartProgress& p) {
  if (p.vidmem) VyrCore_VideoMemProcessExit(0);
  if (p.mapped) VyrCore_UnmapApertures();
  if (p.counted && g_shared) {
    if (__atomic_sub_fetch(&g_shared->ref_count, 1u, __ATOMIC_ACQ_REL) == 0) Os_Heartbeat(0);
  }
  if (g_shared) {
    VyrCore_MemSharedFree(kCoreSharedName, g_shared);
    g_shared = nullptr;
  }
  VyrCore_ApertureAttach(nullptr, nullptr);
}

// Steps 3 to 20 of the start, under the core mutex.
int start_locked(StartProgress* p) {
  if (g_shared) return 1;
  VyrProcessAperture* table = VyrCore_ProcessApertures(0);
  if (table) std::memset(table, 0, sizeof(VyrProcessAperture) * kVyrApertures);
  if (!Os_Initialize(1)) {
    VyrCore_DebugPrint("\n** Error initializing OS modules **");
    return 0;
  }
  p->os_started = true;
  int existed = 0;
  g_shared = static_cast<CoreSharedData*>(VyrCore_MemSharedAlloc(kCoreSharedName, kCoreSharedSize, &existed));
  if (!g_shared) {
    VyrCore_DebugPrint("\n** Error allocating system shared memory **");
    return 0;
  }
  const int first = existed ? 0 : 1;
  if (first) {
    std::memset(g_shared, 0, kCoreSharedSize);
    // Without the configuration file the store starts empty: the warning
    // says so and the start goes on at once (a pause on the console tells
    // nobody more).
    if (VyrCore_NvmLoadFile() != 0) VyrCore_DebugPrint("\n** Warning: Can not access NVM config file. **\n");
    Os_Heartbeat(1);
  }
  __atomic_add_fetch(&g_shared->ref_count, 1u, __ATOMIC_ACQ_REL);
  p->counted = true;
  VyrChipRecord& record = g_shared->chip[0];
  if (first && !scan_pci(&record)) {
    VyrCore_DebugPrint("\n** Error reading chip information from PCI bus **");
    return 0;
  }
  print_model(record);
  VyrCore_ApertureAttach(&record, &g_shared->ref_count);
  p->mapped = true;
  if (!VyrCore_MapApertures(first, VyrCore_LayoutIndexOf(record.device_id))) {
    VyrCore_DebugPrint("\n** Error initializing apertures access **");
    return 0;
  }
  VyrCore_I2cInit();
  // Board hook for the start: nothing to do on this board.
  if (!VyrCore_InitMemoryController(0, 0, first)) {
    VyrCore_DebugPrint("\n** Hardware initialization failed. **");
    return 0;
  }
  const uint32_t total = VyrCore_MemChannelSize(0) + VyrCore_MemChannelSize(1);
  VyrProcessAperture* video = table ? &table[kAperVideoMemory] : nullptr;
  VyrCore_VideoMemInit(0, video ? video->AperBase : nullptr, total, VyrCore_MemChannels(), VyrCore_MemChannelSize(0),
                       VyrCore_MemChannelSize(1), kMipsWindowSize);
  p->vidmem = true;
  if (!VyrCore_BoardModulesControl(1, g_shared->ref_count)) {
    VyrCore_DebugPrint("\n** Error initializing OEM modules **");
    return 0;
  }
  if (first) {
    if (!VyrCore_PartitionMemory(total)) {
      VyrCore_DebugPrint("\n** Error configuring MIPS memory **");
      return 0;
    }
    apply_register_overrides(0);
  }
  VyrCore_DebugPrint("\nBoard Version: %s", VyrCore_BoardName(VyrCore_GetBoardVersion()));
  print_version_line("\n\nCore Version: ", VyrCore_GetCoreVersion());
  print_version_line("\nLLD Version:  ", VyrCore_GetLldVersion());
  print_version_line("\nHKD Version:  ", VyrCore_GetHkdVersion());
  VyrCore_DebugPrint("\n\nCore initialization completed.\n\n");
  return 1;
}

// ---- Debug ring ----
VyrCoreDebugRing* g_ring_shared = nullptr;
VyrCoreDebugRing* g_ring_local = nullptr;
uint32_t g_ring_mutex = 0;

char* ring_text(VyrCoreDebugRing* ring) { return reinterpret_cast<char*>(ring + 1); }

void ring_free_all() {
  if (g_ring_shared) VyrCore_MemSharedFree(kCoreDebugRingName, g_ring_shared);
  g_ring_shared = nullptr;
  std::free(g_ring_local);
  g_ring_local = nullptr;
  if (g_ring_mutex) VyrCore_MutexDelete(g_ring_mutex);
  g_ring_mutex = 0;
}

}  // namespace

// ---- Start and stop ----------------------------------------------------------------

int VyrCore_Initialize() {
  if (g_initialized) return 0;
  g_initialized = 1;
  if (VyrCore_InitServices()) return 0;
  g_initialized = 0;
  return 1;
}

int VyrCore_InitServices() {
  if (!g_core_mutex) {
    g_core_mutex = VyrCore_MutexCreate(kCoreMutexKey);
    if (!g_core_mutex) return 0;
  }
  VyrCore_MutexLock(g_core_mutex, kCoreMutexTimeout);
  StartProgress progress;
  int ok = start_locked(&progress);
  if (!ok) undo_start(progress);
  VyrCore_MutexUnlock(g_core_mutex);
  if (!ok && progress.os_started) {
    // The OS layer's stop closes the device, which ends this process's
    // membership of the core mutex as well.
    VyrCore_MutexDelete(g_core_mutex);
    g_core_mutex = 0;
    Os_Initialize(0);
  }
  return ok;
}

int VyrCore_Terminate() {
  VyrCore_TerminateServices();
  g_initialized = 0;
  return 0;
}

int VyrCore_TerminateServices() {
  VyrCore_DebugPrint("\nTerminating core services...");
  if (!g_shared) {
    VyrCore_DebugPrint("\nWarning: Core services already terminated. Exiting.\n");
    return 1;
  }
  // The reference count and the last user's work are changed under the
  // core mutex, so that a process stopping cannot race one that starts.
  if (g_core_mutex) VyrCore_MutexLock(g_core_mutex, kCoreMutexTimeout);
  // Board hook for the stop: nothing to do on this board.
  VyrCore_BoardModulesControl(0, g_shared->ref_count);
  VyrCore_VideoMemProcessExit(0);
  VyrCore_UnmapApertures();
  if (__atomic_sub_fetch(&g_shared->ref_count, 1u, __ATOMIC_ACQ_REL) == 0) {
    if (g_shared->nvm_dirty) VyrCore_NvmWriteFile();
    Os_Heartbeat(0);
  }
  if (g_core_mutex) {
    VyrCore_MutexUnlock(g_core_mutex);
    if (VyrCore_MutexDelete(g_core_mutex) != 0) VyrCore_DebugPrint("\nError: VyrCore_MutexDelete failed.");
    g_core_mutex = 0;
  }
  if (VyrCore_MemSharedFree(kCoreSharedName, g_shared) != 0) VyrCore_DebugPrint("\nError: Freeing core shared memory.");
  g_shared = nullptr;
  VyrCore_ApertureAttach(nullptr, nullptr);
  Os_Initialize(0);
  VyrCore_DebugPrint("\nCore terminate completed.\n");
  return 1;
}

int VyrCore_IsInitialized() { return g_initialized; }
CoreSharedData* VyrCore_GetCoreShared() { return g_shared; }

void VyrCore_HostForgetCore() {
  g_initialized = 0;
  g_core_mutex = 0;
  g_shared = nullptr;
  g_board_version = -1;
  g_ring_shared = nullptr;
  g_ring_local = nullptr;
  g_ring_mutex = 0;
  VyrCore_ApertureAttach(nullptr, nullptr);
}

int VyrCore_InitChips(int chip) {
  if (!g_initialized) return 1;
  if (chip == 1) chip = 0;
  if (!VyrCore_InitMemoryController(chip, 1, 1)) {
    VyrCore_DebugPrint("\n** Error initializing chip %d **", chip);
    return 1;
  }
  return 0;
}

// ---- Identity and versions ------------------------------------------------------------

uint32_t VyrCore_GetDeviceId(int) {
  if (!g_initialized || !g_shared) return 0xFFFFFFFFu;
  const VyrChipRecord& r = g_shared->chip[0];
  return static_cast<uint32_t>(r.revision) << 16 | r.device_id;
}

uint32_t VyrCore_GetSharedInfoWord(int) { return g_shared ? g_shared->mips_base : 0; }

int VyrCore_GetBoardVersion() {
  if (g_board_version < 0) {
    uint32_t field = (VyrCore_ReadReg32(0, 0x48) >> 20) & 7u;
    g_board_version = (field == 2 || field == 3) ? 3 : field == 4 ? 2 : field == 5 ? 4 : 1;
  }
  return g_board_version;
}

const char* VyrCore_BoardName(int version) {
  switch (version) {
    case 0: return "Vyr Generic\n";
    case 1: return "OEM Generic\n";
    case 2: return "Vyr CES (P703)\n";
    case 3: return "Vyr QUAL (P701)\n";
    case 4: return "Vyr HWL (P702)\n";
    default: return "Unknown\n";
  }
}

int VyrCore_LayoutIndexOf(uint16_t device_id) {
  for (const LayoutOfId& l : kLayouts) {
    if (l.device_id == device_id) return l.layout;
  }
  return 0;
}

uint32_t VyrCore_GetCoreVersion() { return kCoreVersion; }
uint32_t VyrCore_GetLldVersion() { return Os_GetVersion(VYRHW_VERSION_LLD); }
uint32_t VyrCore_GetHkdVersion() { return Os_GetVersion(VYRHW_VERSION_HKD); }

uint32_t VyrCore_GetDriverWord() {
  if (!g_initialized) return 0;
  uint32_t word = 0;
  return Os_Ioctl(VYRHWIOC_READ_ZERO, &word) == 0 ? word : 0;
}

int VyrCore_Heartbeat(uint32_t on) { return Os_Heartbeat(on) == 0 ? 0 : 2; }
int VyrCore_NoOperation() { return 1; }

void VyrCore_FormatVersion(uint32_t version, char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%x.%x.%x.%x", version >> 24, (version >> 16) & 0xFFu, (version >> 8) & 0xFFu,
                version & 0xFFu);
}

// ---- Debug ring ------------------------------------------------------------------------

int VyrCore_DebugRingCreate(int create) {
  if (create) {
    if (!g_ring_shared) {
      int existed = 0;
      g_ring_shared =
          static_cast<VyrCoreDebugRing*>(VyrCore_MemSharedAlloc(kCoreDebugRingName, kCoreDebugSharedBytes, &existed));
      if (g_ring_shared && !existed) {
        g_ring_shared->port = 0;
        g_ring_shared->capacity = kCoreDebugSharedBytes - sizeof(VyrCoreDebugRing);
        g_ring_shared->fill = 0;
      }
    }
    if (!g_ring_local) {
      g_ring_local = static_cast<VyrCoreDebugRing*>(std::calloc(1, kCoreDebugLocalBytes));
      if (g_ring_local) g_ring_local->capacity = kCoreDebugLocalBytes - sizeof(VyrCoreDebugRing);
    }
    if (!g_ring_mutex) g_ring_mutex = VyrCore_MutexCreate(kCoreDebugMutexKey);
    if (g_ring_shared && g_ring_local && g_ring_mutex) return 1;
  }
  ring_free_all();
  return create ? 0 : 1;
}

VyrCoreDebugRing* VyrCore_DebugRingOf(int use_local) { return use_local ? g_ring_local : g_ring_shared; }

int VyrCore_DebugRingAppend(VyrCoreDebugRing* ring, const char* text) {
  if (!ring || !text || ring->fill > ring->capacity) return 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  const uint32_t free_bytes = ring->capacity - ring->fill;
  if (length > free_bytes) {
    std::memset(ring_text(ring) + ring->fill, 0, free_bytes);
    if (ring->port == 3) return 0;
    ring->fill = 0;
    if (length >= ring->capacity) return 0;
  } else if (length == free_bytes) {
    return 0;
  }
  std::memcpy(ring_text(ring) + ring->fill, text, length + 1);
  ring->fill += length;
  return 1;
}

uint32_t VyrCore_DebugRingRead(int use_local, int print, int reset, char** text) {
  VyrCoreDebugRing* ring = VyrCore_DebugRingOf(use_local);
  if (text) *text = nullptr;
  if (!ring) return 0;
  if (print) {
    for (uint32_t at = 0; at < ring->fill; at += 100) VyrCore_DebugPrint("%.100s", ring_text(ring) + at);
  }
  if (g_ring_mutex) VyrCore_MutexLock(g_ring_mutex, -1);
  if (reset) ring->fill = 0;
  uint32_t fill = ring->fill;
  if (g_ring_mutex) VyrCore_MutexUnlock(g_ring_mutex);
  if (text) *text = ring_text(ring);
  return fill;
}

int VyrCore_DebugSelectPort(uint32_t port) {
  if (port > 4) return 1;
  if (port == 0) {
    VyrCore_DebugPrint("\n\rDebug output will be directed to default port.");
  } else if (port <= 2) {
    VyrCore_DebugPrint("\n\rDebug output will be directed to serial port.");
  } else if (g_ring_shared) {
    VyrCore_DebugPrint("\n\rDebug output will be directed to internal buffer.");
  } else {
    VyrCore_DebugPrint("\n\rDebug: This port can not be selected.");
  }
  if (g_ring_shared) g_ring_shared->port = port;
  return 0;
}
