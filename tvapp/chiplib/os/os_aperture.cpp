// Aperture discovery and mapping: the register window is found by its PCI
// identity, the video-memory, bridge and bridge-window apertures by the
// chip's own registers, the sub-windows of the bridge are programmed, and
// the apertures behind the chip's other PCI functions come from their BARs.
#include "tvapp/chiplib/os/os_aperture.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/chip.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"

namespace {

// Must stay a power of two: page_round and the in-page masks use kPage - 1 as a bit mask.
constexpr uint32_t kPage = 4096;
constexpr uint32_t kSizeUnit = 0x8000;  // size codes count from 32 KB

// Both pointers stay null until VyrCore_ApertureAttach. The record is shared by the processes,
// while g_table and g_labels below belong to this process alone.
VyrChipRecord* g_record = nullptr;
const volatile uint32_t* g_user_count = nullptr;
// A zeroed entry has access 0, which is kAperMemory, so access alone does not show that something
// is mapped; VirtBase has to be checked as well.
VyrProcessAperture g_table[kVyrChips][kVyrApertures];
// 24 bytes hold the 13 characters of the prefix, eight hex digits and the terminator.
char g_labels[kVyrChips][kVyrApertures][24];

// ---- The device list ----

constexpr uint32_t kNo = kVyrNoFunction;
constexpr uint32_t kAll = kVyrSubWindowRow;

// Main function per board index: the generic boards (0..5) and the boards
// of the chip models the core tells apart (6..11).
// clang-format off
constexpr uint32_t kMain[kVyrBoardIndexes] = {
    vyr::kDeviceM433, vyr::kDeviceM433, vyr::kDeviceM433, vyr::kDeviceM433, vyr::kDeviceM433, vyr::kDeviceM433,
    vyr::kDeviceM423, vyr::kDeviceM433, vyr::kDevice4845, vyr::kDevice4855, vyr::kDevice4860, vyr::kDevice4865};
// clang-format on

constexpr VyrDeviceRow row_of_every_board(uint32_t id, uint32_t role, uint32_t count, uint32_t bars,
                                          std::initializer_list<uint32_t> apertures) {
  // device_id stays 0 here; VyrCore_MapApertures fills it from ids. The caller keeps count equal
  // to the length of the aperture list, at most 8.
  VyrDeviceRow r{};
  for (uint32_t& x : r.ids) x = id;
  r.role = role;
  r.aperture_count = count;
  r.bar_mask = bars;
  uint32_t i = 0;
  for (uint32_t a : apertures) r.apertures[i++] = a;
  return r;
}

// The id 0 passed here is a placeholder that the loop replaces with the board's column of kMain.
constexpr VyrDeviceRow main_row() {
  VyrDeviceRow r = row_of_every_board(0, 1, 3, 0x0D, {1, 0, 2});
  for (int i = 0; i < kVyrBoardIndexes; ++i) r.ids[i] = kMain[i];
  return r;
}

// The row order matters. The main row comes first, so aperture 2 is mapped before the role 8 row
// places sub-windows 14 to 20 inside it. The empty last row ends the walks over the list.
constexpr VyrDeviceRow kDeviceListTemplate[kVyrDeviceRows + 1] = {
    main_row(),
    row_of_every_board(kNo, 2, 1, 0x04, {22}),
    row_of_every_board(vyr::kSubFunctionClass1, 3, 3, 0x13, {10, 11, 12}),
    row_of_every_board(vyr::kSubFunctionClass2, 4, 1, 0x01, {3}),
    row_of_every_board(vyr::kSubFunctionClass3, 5, 1, 0x01, {7}),
    row_of_every_board(vyr::kSubFunctionClass4, 6, 1, 0x01, {8}),
    row_of_every_board(kNo, 7, 4, 0x00, {13, 4, 5, 6}),
    row_of_every_board(kAll, 8, 8, 0x00, {14, 15, 16, 17, 18, 19, 20, 9}),
    VyrDeviceRow{},
};

VyrDeviceRow g_devices[kVyrDeviceRows + 1];
bool g_devices_ready = false;

// The template is constant, but device_id depends on the board, so the process works on a writable
// copy. The copy is made once; later calls keep the ids already filled in.
void ensure_device_list() {
  if (g_devices_ready) return;
  std::memcpy(g_devices, kDeviceListTemplate, sizeof g_devices);
  g_devices_ready = true;
}

// ---- Bridge sub-windows ----

struct SubWindowProgram {
  uint32_t base_reg, base, size_reg, code;
};
// Bases are in 64 KB units and codes count from 32 KB: base 0x100 with code 9 is a window at
// offset 0x1000000 of 0x8000 << 9 = 16 MB.
constexpr SubWindowProgram kSubWindowProgram[] = {
    {10272, 0x000, 10276, 11}, {10280, 0x100, 10284, 9}, {10288, 0x1E0, 10292, 6},
    {10296, 0x1C0, 10300, 6},  {10304, 0x000, 10308, 0}, {10312, 0x000, 10316, 0},
};

struct SubWindow {
  uint32_t aperture, base_reg, size_reg;
};
// Sub-window 14 appears here but not in kSubWindowProgram: its registers are read as found and
// left unwritten. The entry with aperture 23, equal to kVyrApertures, ends the list.
constexpr SubWindow kSubWindows[] = {
    {15, 10272, 10276}, {16, 10280, 10284}, {17, 10288, 10292}, {18, 10296, 10300},
    {19, 10304, 10308}, {20, 10312, 10316}, {14, 10240, 10244}, {23, 0, 0},
};

// Fixed sub-windows of aperture 2 for rows that stand for the bridge itself.
struct FixedWindow {
  uint32_t aperture, offset, size;
};
// clang-format off
constexpr FixedWindow kFixedWindows[] = {
    {14, 0x600000, 0x10000},    {15, 0, 0x4000000},         {16, 0x1000000, 0x1000000},
    {17, 0x1E00000, 0x200000},  {18, 0x1C00000, 0x200000},  {19, 0, 0x8000},
    {20, 0, 0x8000},
};
// clang-format on

constexpr uint32_t kRegWindowCandidates[] = {0x18000000, 0};

// Rounds up to whole pages: 0x1010 gives 0x2000 and 0x1000 stays 0x1000. A value above 0xFFFFF000
// wraps to 0, which VyrCore_MapApertureRange refuses.
uint32_t page_round(uint32_t n) { return (n + kPage - 1) & ~(kPage - 1); }

// Register access of the first process, through its mapping of aperture 0.
uint32_t reg_read(uint32_t off) {
  return chip::read32(static_cast<uint8_t*>(g_table[0][kAperRegisters].AperBase) + off);
}
void reg_write(uint32_t off, uint32_t value) {
  chip::write32(static_cast<uint8_t*>(g_table[0][kAperRegisters].AperBase) + off, value);
}
// Only the low four bits are the code, so the largest result is 0x8000 << 15 = 1 GB and the shift
// fits in 32 bits. Code 11 gives 64 MB.
uint32_t size_of_code(uint32_t reg) { return kSizeUnit << (reg_read(reg) & 0xF); }

// Dereferences g_record without a check; the public entry points test it before they get here.
VyrSharedAperture& shared(int aperture) { return g_record->apertures[aperture]; }

void set_shared(int aperture, uint32_t phys, uint32_t size, uint32_t access, uint32_t parent = 0) {
  shared(aperture) = {phys, size, access, parent};
}

// Releases a mapping of its own. Sub-windows and I/O space have a null VirtBase and are passed
// over, which also makes a second call harmless.
void unmap_one(int chip, int aperture) {
  VyrProcessAperture& p = g_table[chip][aperture];
  if (p.access != kAperMemory || !p.VirtBase) return;
  // The offset inside the first page is recovered from the two addresses, so that the length
  // released equals the length VyrCore_MapAperture asked for. With an offset of 0x10 and a size of
  // 0x1000, both are 0x2000.
  uint32_t in_page = static_cast<uint32_t>(static_cast<uint8_t*>(p.AperBase) - static_cast<uint8_t*>(p.VirtBase));
  VyrCore_UnmapAperture(chip, aperture, p.VirtBase, page_round(p.size + in_page));
  p.VirtBase = nullptr;
  p.access = kAperInvalid;
}

// Step 3: the register window is where the main function's identity reads back.
bool find_register_window(uint32_t identity) {
  for (uint32_t base : kRegWindowCandidates) {
    // The zero entry ends the candidate list.
    if (base == 0) break;
    set_shared(kAperRegisters, base, kAperRegWindowSize, kAperMemory);
    // Mapping has to succeed first, because reg_read goes through the AperBase that it sets. On a
    // match the mapping is kept for the register reads that follow.
    if (VyrCore_MapAperture(0, kAperRegisters) && reg_read(kAperIdentityReg) == identity) return true;
    unmap_one(0, kAperRegisters);
    shared(kAperRegisters).access = kAperInvalid;
  }
  return false;
}

void program_bridge() {
  for (const SubWindowProgram& w : kSubWindowProgram) {
    // The low half takes the new base first, then the second write clears the upper half.
    // 0xABCD1234 with base 0 becomes 0xABCD0000 and then 0.
    reg_write(w.base_reg, (reg_read(w.base_reg) & 0xFFFF0000u) | w.base);
    reg_write(w.base_reg, reg_read(w.base_reg) & 0xFFFFu);
    // Only the four code bits change: 0x12345675 with code 11 becomes 0x1234567B.
    reg_write(w.size_reg, (reg_read(w.size_reg) & 0xFFFFFFF0u) | w.code);
  }
  const VyrSharedAperture bridge = shared(kAperBridge);
  for (const SubWindow& w : kSubWindows) {
    if (w.aperture == kVyrApertures) break;
    // The register holds an offset from the bridge in 64 KB units. With the bridge at 0x04000000,
    // a base of 0x100 puts aperture 16 at 0x05000000. These values are read back from the
    // registers, not taken from the program table.
    set_shared(static_cast<int>(w.aperture), bridge.phys + (reg_read(w.base_reg) << 16), size_of_code(w.size_reg),
               kAperSubWindow, kAperBridge);
  }
}

// The size of a BAR, probed the standard way: all ones written, the value
// read back, the old value restored.
uint32_t probe_bar(const OsPciDevice* dev, int bar, uint32_t old, uint32_t mask) {
  uint32_t where = 0x10 + 4u * static_cast<uint32_t>(bar);
  uint32_t ones = 0xFFFFFFFFu, back = 0;
  Os_PciConfigWrite(dev, where, &ones, 4);
  Os_PciConfigRead(dev, where, &back, 4);
  // The full old value goes back, including the type bits that the mask removes from the address.
  Os_PciConfigWrite(dev, where, &old, 4);
  back &= mask;
  // Address bits below the size read back as 0, so the lowest set bit is the size: 0xFFF00000 has
  // bit 20 lowest, which is 1 MB. If no bit is set the size is 0, and VyrCore_MapAperture then
  // maps nothing.
  for (int bit = 2; bit < 32; ++bit) {
    if (back & (1u << bit)) return 1u << bit;
  }
  return 0;
}

void describe_fixed_windows(const VyrDeviceRow& row) {
  const VyrSharedAperture bridge = shared(kAperBridge);
  for (uint32_t k = 0; k < row.aperture_count; ++k) {
    int a = static_cast<int>(row.apertures[k]);
    const FixedWindow* fixed = nullptr;
    for (const FixedWindow& w : kFixedWindows) {
      if (static_cast<int>(w.aperture) == a) fixed = &w;
    }
    if (!fixed || fixed->offset >= bridge.size) {
      shared(a).access = kAperInvalid;
      continue;
    }
    uint32_t size = fixed->size;
    if (size > bridge.size - fixed->offset) size = bridge.size - fixed->offset;
    set_shared(a, bridge.phys + fixed->offset, size, kAperSubWindow, kAperBridge);
  }
}

void describe_bars(const VyrDeviceRow& row, const OsPciDevice* dev, const OsPciHeader& header) {
  uint32_t k = 0;
  for (int bar = 0; bar < 6 && k < row.aperture_count; ++bar) {
    // Set bits of bar_mask take the row's apertures in order. Mask 0x13 selects BARs 0, 1 and 4,
    // which for the row {10, 11, 12} become those three apertures.
    if (!(row.bar_mask & (1u << bar))) continue;
    int a = static_cast<int>(row.apertures[k++]);
    uint32_t value = header.bar[bar];
    // An unassigned BAR ends the row; its remaining apertures keep the invalid mark set by the
    // caller.
    if (value == 0) {
      VyrCore_DebugPrint("\n** Error getting base addr for device %x **", row.device_id);
      return;
    }
    // Bit 0 of a BAR marks I/O space. I/O BARs have two flag bits below the address and memory
    // BARs have four, hence the two masks.
    bool io = value & 1u;
    uint32_t mask = io ? 0xFFFFFFFCu : 0xFFFFFFF0u;
    set_shared(a, value & mask, probe_bar(dev, bar, value, mask), io ? kAperIo : kAperMemory);
  }
}

// Step 8: the apertures behind the chip's other PCI functions.
void describe_functions() {
  for (const VyrDeviceRow& row : g_devices) {
    if (row.device_id == 0) break;
    // The main function's apertures and the bridge's sub-windows were already described from the
    // chip's registers.
    if (row.role == 1 || row.role == 8) continue;
    OsPciDevice dev = {0, row.device_id};
    OsPciHeader header;
    if (!Os_PciReadHeader(&dev, &header)) {
      VyrCore_DebugPrint("\n** Error reading CFG space for device %x **", row.device_id);
      continue;
    }
    if (header.device_id != (row.device_id & 0xFFFFu)) continue;
    for (uint32_t k = 0; k < row.aperture_count; ++k) shared(static_cast<int>(row.apertures[k])).access = kAperInvalid;
    if (row.device_id == kVyrNoFunction) continue;  // not on this board: its apertures stay invalid
    if (row.device_id == kVyrSubWindowRow) {
      describe_fixed_windows(row);
      continue;
    }
    describe_bars(row, &dev, header);
  }
}

// Runs in the first process only. Each step relies on the one before: every later size and base is
// read through the register window, and program_bridge needs the bridge's physical base.
bool build_shared_table(uint32_t main_id) {
  // Apertures that no later step describes stay invalid. VyrCore_MapAperture accepts those without
  // mapping them, so an absent function does not fail the whole start.
  for (VyrSharedAperture& a : g_record->apertures) a.access = kAperInvalid;
  // The identity word has the device id in the upper half and the vendor id in the lower, as in
  // PCI configuration space.
  if (!find_register_window(main_id << 16 | vyr::kPciVendorId)) return false;
  set_shared(kAperVideoMemory, 0, size_of_code(kAperVideoSizeReg), kAperMemory);
  if (!VyrCore_MapAperture(0, kAperVideoMemory)) return false;
  set_shared(kAperBridge, reg_read(kAperBridgeBaseReg) << 16, size_of_code(kAperBridgeSizeReg), kAperMemory);
  if (!VyrCore_MapAperture(0, kAperBridge)) return false;
  program_bridge();
  set_shared(kAperBridgeWindow, reg_read(kAperWindowBaseReg) << 16, size_of_code(kAperWindowSizeReg), kAperMemory);
  if (!VyrCore_MapAperture(0, kAperBridgeWindow)) return false;
  describe_functions();
  return true;
}

const char* access_name(uint32_t access) {
  switch (access) {
    case kAperMemory: return "MM";
    case kAperIo: return "IO";
    default: return "INVALID";
  }
}

uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void print_table() {
  VyrCore_DebugPrint("\nAper  PhysBase  Size      VirtBase  AperBase  Access");
  for (int a = 0; a < kVyrApertures; ++a) {
    const VyrProcessAperture& p = g_table[0][a];
    // I/O apertures are printed although they are not mapped: their AperBase still holds the
    // physical base.
    if (!p.AperBase || p.access == kAperInvalid) continue;
    VyrCore_DebugPrint("\n%02d    %08x  %08x  %08x  %08x  %s", a, shared(a).phys, shared(a).size, word_of(p.VirtBase),
                       word_of(p.AperBase), access_name(p.access));
  }
  VyrCore_DebugPrint("\n\n");
}

}  // namespace

void VyrCore_ApertureAttach(VyrChipRecord* record, const volatile uint32_t* user_count) {
  g_record = record;
  g_user_count = user_count;
}

VyrProcessAperture* VyrCore_ProcessApertures(int chip) {
  return chip >= 0 && chip < kVyrChips ? g_table[chip] : nullptr;
}

// Until VyrCore_MapApertures has filled the ids, the first row's device_id is 0 and the list looks
// empty to a reader that stops there.
const VyrDeviceRow* VyrCore_DeviceList() {
  ensure_device_list();
  return g_devices;
}

void* VyrCore_MapApertureRange(int chip, int aperture, uint32_t phys, uint32_t size) {
  if (chip < 0 || chip >= kVyrChips || aperture < 0 || aperture >= kVyrApertures) return nullptr;
  if ((phys & (kPage - 1)) || (size & (kPage - 1)) || size == 0) return nullptr;
  // The label is written before the mapping is tried, so it is there even when the mapping fails.
  // Chip 0, aperture 21 gives "CoreAperture_00000015".
  std::snprintf(g_labels[chip][aperture], sizeof g_labels[chip][aperture], "%s%08x", "CoreAperture_",
                static_cast<uint32_t>(chip) << 16 | static_cast<uint32_t>(aperture));
  return Os_MapPhysical(phys, size);
}

void VyrCore_UnmapAperture(int, int, void* virt, uint32_t size) {
  if (virt) Os_UnmapPhysical(virt, size);
}

const char* VyrCore_ApertureLabel(int chip, int aperture) {
  if (chip < 0 || chip >= kVyrChips || aperture < 0 || aperture >= kVyrApertures) return "";
  return g_labels[chip][aperture];
}

// Starts by overwriting the process entry, including VirtBase. An aperture that is already mapped
// must be unmapped first, or its old mapping can no longer be released.
int VyrCore_MapAperture(int chip, int aperture) {
  if (!g_record || chip < 0 || chip >= kVyrChips || aperture < 0 || aperture >= kVyrApertures) return 0;
  const VyrSharedAperture s = shared(aperture);
  VyrProcessAperture& p = g_table[chip][aperture];
  // VirtBase only ever holds a mapping made here, so that unmapping never
  // releases a range this table did not map.
  p = {nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(s.phys)), s.size, s.access};
  // A sub-window gets no mapping of its own: its address is the parent's AperBase plus the
  // distance between the two physical bases. The parent therefore has to be mapped first. An empty
  // window succeeds without one.
  if (s.access == kAperSubWindow) {
    if (s.size == 0) return 1;
    const VyrProcessAperture* parent = s.parent < kVyrApertures ? &g_table[chip][s.parent] : nullptr;
    if (!parent || !parent->VirtBase || !parent->size || parent->access != kAperMemory) {
      p.access = kAperInvalid;
      return 0;
    }
    p.AperBase = static_cast<uint8_t*>(parent->AperBase) + (s.phys - shared(static_cast<int>(s.parent)).phys);
    // From here the entry looks like ordinary memory to users; the null VirtBase still tells it
    // from an aperture with its own mapping.
    p.access = kAperMemory;
    return 1;
  }
  // I/O, invalid and empty apertures count as success and stay unmapped.
  if (s.access != kAperMemory || s.size == 0) return 1;
  // Physical address 0 is a real base for video memory only.
  if (s.phys == 0 && aperture != kAperVideoMemory) return 1;
  // The device maps whole pages, so a base inside a page is rounded down and the length grown.
  // Base 0x06410010 with size 0x1000 maps 0x2000 bytes from 0x06410000, and AperBase points 0x10
  // into them.
  uint32_t in_page = s.phys & (kPage - 1);
  void* v = VyrCore_MapApertureRange(chip, aperture, s.phys & ~(kPage - 1), page_round(s.size + in_page));
  if (!v) {
    p.access = kAperInvalid;
    return 0;
  }
  p.VirtBase = v;
  p.AperBase = static_cast<uint8_t*>(v) + in_page;
  return 1;
}

int VyrCore_MapApertures(int first, int board_index) {
  if (!g_record || board_index < 0 || board_index >= kVyrBoardIndexes) return 0;
  ensure_device_list();
  uint32_t main_id = 0;
  for (VyrDeviceRow& row : g_devices) {
    // This walk stops on role, not on device_id, because device_id is what it is filling in.
    if (row.role == 0) break;
    row.device_id = row.ids[board_index];
    if (row.role == 1) main_id = row.device_id;
  }
  if (main_id == 0) return 0;
  if (first && !build_shared_table(main_id)) return 0;
  for (const VyrDeviceRow& row : g_devices) {
    if (row.device_id == 0) break;
    // build_shared_table has already mapped the main row. Mapping it again would overwrite
    // VirtBase and lose the first mapping. A later process has no such mappings and does not skip
    // the row.
    if (first && row.role == 1) continue;
    for (uint32_t k = 0; k < row.aperture_count; ++k) {
      int a = static_cast<int>(row.apertures[k]);
      if (!VyrCore_MapAperture(0, a)) {
        VyrCore_DebugPrint("\n** Error mapping aperture %d device %x **", a, row.device_id);
        // Mappings made before the failure stay in the table until VyrCore_UnmapApertures releases
        // them.
        return 0;
      }
    }
  }
  // The table is printed for the first user, or when no user count was attached.
  if (!g_user_count || *g_user_count < 2) print_table();
  return 1;
}

int VyrCore_UnmapApertures() {
  for (int a = 0; a < kVyrApertures; ++a) unmap_one(0, a);
  // Sub-windows lay inside the mappings just released: their addresses
  // would now point at nothing.
  for (VyrProcessAperture& p : g_table[0]) {
    // A null VirtBase with a set AperBase marks a sub-window. I/O entries keep their kind, since
    // nothing was mapped for them.
    if (p.access == kAperMemory && !p.VirtBase && p.AperBase) p.access = kAperInvalid;
  }
  return 1;
}
