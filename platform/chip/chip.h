// The host's model of the chip: its physical address space, its registers
// with hardware behaviour, its PCI functions and its interrupt outputs.
//
// Physical memory is a set of regions, each backed by a memory file so that
// the kernel's mapping and any number of user mappings of one physical page
// alias, as on hardware. Register regions (the register window, the
// host-bridge window, the system block) can give individual 32-bit registers
// a behaviour; everything else is plain memory.
//
// All register access of project code goes through chip_read*/chip_write*:
// no project code dereferences a pointer into a register region.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/vyr_chip_ids.h"

namespace chip {

// ---- Machine configuration -------------------------------------------------

inline constexpr uint32_t kRegWindowPhys = 0x18000000;
inline constexpr uint32_t kRegWindowSize = 0x10000;
inline constexpr uint32_t kHostBridgePhys = 0x1A000000;
inline constexpr uint32_t kHostBridgeSize = 0x10000;
inline constexpr uint32_t kSystemBlockPhys = 0x1E000000;  // kseg1 0xBE000000
inline constexpr uint32_t kSystemBlockSize = 0x10000;

// The bus bridge's window (aperture 2, whose sub-windows the chip library
// programs) and aperture 21: plain memory in the model.
inline constexpr uint32_t kBridgeWindowPhys = 0x14000000;
inline constexpr uint32_t kBridgeWindowSize = 0x4000000;
inline constexpr uint32_t kAperture21Phys = 0x1B000000;
inline constexpr uint32_t kAperture21Size = 0x10000;

// The default board: 256 MiB of DRAM. The memory-configuration registers
// describe it twice, as the two sides of the software read them: the kernel
// takes type 1 as a 32-bit bus and maps all 256 MiB from physical 0; the
// chip library decodes one 16-bit channel of 128 MiB, which it partitions
// between the boot monitor, Linux (see the board's boot information), video
// memory and the MIPS window at its top.
struct Config {
  uint32_t device_word = vyr::kDeviceWordM433Rev1;  // revision << 16 | device id
  uint32_t dram_bytes = 256u << 20;                 // DRAM from physical 0
  uint32_t memcfg_840 = 0x10000000;                 // memory type in bits 28..30
  uint32_t memcfg_848 = 0x00000032;                 // geometry: 4 banks, 14 row and 10 column bits
  uint32_t ref_freq_hz = 54000000;                  // reference crystal
  uint32_t straps_48 = 0;                           // strap register
  uint8_t irq_line = 65;                            // PCI interrupt line of the main function
  // Register 0x7AD4 at power-on: bit 0 is the gate through which the
  // transport processor's interrupts reach the driver. The bare chip's
  // tests open it where they need it; the set's board has it open.
  uint32_t tps_gate_7ad4 = 0;
};

// Powers the bare chip up: the physical regions, the default registers and
// the chip's PCI functions, with no block's model installed (the chip with
// its blocks is chip::create, platform/chip/models/chip_blocks.h). Returns 0
// or negative.
int power_up(const Config& cfg);
void power_down();
bool exists();
const Config& config();

// ---- Physical memory ---------------------------------------------------------

// Adds a region of physical memory (plain memory unless `registers`).
int add_region(const char* name, uint32_t phys, uint32_t size, bool registers);

// The kernel's view of a physical range (valid in every process), or nullptr
// when the range is not wholly inside one region.
uint8_t* kernel_view(uint32_t phys, uint32_t len);

// The memory file and file offset behind a physical range, for mapping it
// into a process. Returns the descriptor or -1.
int region_file(uint32_t phys, uint32_t len, uint32_t* file_offset);

// Translates an address in any mapping of chip memory (kernel view or a
// registered user mapping of the calling process) to its physical address.
bool phys_of(const volatile void* addr, uint32_t* phys);

// User mappings, registered by the device node so that accessors can
// translate user pointers.
void note_user_mapping(void* addr, uint32_t len, uint32_t phys);
void forget_user_mapping(void* addr);
void forget_user_mappings_of(int pid);

// ---- Accessors (the only way project code touches chip registers) --------

uint32_t read32(const volatile void* addr);
uint16_t read16(const volatile void* addr);
uint8_t read8(const volatile void* addr);
void write32(volatile void* addr, uint32_t value);
void write16(volatile void* addr, uint16_t value);
void write8(volatile void* addr, uint8_t value);

// By physical address.
uint32_t phys_read32(uint32_t phys);
void phys_write32(uint32_t phys, uint32_t value);

// By byte offset in the register window.
inline uint32_t reg_read(uint32_t off) { return phys_read32(kRegWindowPhys + off); }
inline void reg_write(uint32_t off, uint32_t v) { phys_write32(kRegWindowPhys + off, v); }

// The stored value of a register, bypassing its behaviour (for models and
// tests), and setting it without triggering a behaviour.
uint32_t peek(uint32_t phys);
void poke(uint32_t phys, uint32_t value);
// Waits until no register access of another thread runs its behaviour: a
// model thread that a hook woke sees the access's stored value written back
// before it raises bits of that register (nothing from inside an access).
void settle_accesses();
inline uint32_t reg_peek(uint32_t off) { return peek(kRegWindowPhys + off); }
inline void reg_poke(uint32_t off, uint32_t v) { poke(kRegWindowPhys + off, v); }

// ---- Register behaviours ---------------------------------------------------

// A read hook answers the value the access sees; it may change the stored
// value. A write hook receives the written value and the mask of the bits
// the access writes (narrow writes) and updates the stored value. Hooks run
// under the model's lock; their context must live in shared memory.
using ReadHook = uint32_t (*)(void* ctx, uint32_t phys, uint32_t* stored);
using WriteHook = void (*)(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask);

int set_behaviour(uint32_t phys, ReadHook read, WriteHook write, void* ctx);
// A behaviour whose read keeps no state and reads none of the models' (the
// free-running counter's halves, worked out from the clock): the read runs
// without the model's lock, with no context, and the stored word stays as
// it is. Writes run as set_behaviour's.
int set_unlocked_read(uint32_t phys, ReadHook read, WriteHook write);
void clear_behaviour(uint32_t phys);
// The behaviour a register has now (null hooks when none), so that a model
// whose bits share a register with another model's can pass the accesses on.
void behaviour_of(uint32_t phys, ReadHook* read, WriteHook* write, void** ctx);

// Ready-made behaviours.
int make_read_only(uint32_t phys, uint32_t value);     // writes are ignored
int make_write_one_to_clear(uint32_t phys);            // written ones clear bits
int make_self_clearing(uint32_t phys, uint32_t bits);  // these bits read 0 after a write

// The merge of a narrow write into a stored value (default behaviour).
constexpr uint32_t merge(uint32_t stored, uint32_t value, uint32_t mask) { return (stored & ~mask) | (value & mask); }

// ---- Write observation ------------------------------------------------------
//
// One model may watch the writes to the register regions (the display
// block's write log does): the observer sees every write after it took
// effect, with the physical address of its 32-bit word, the value and lane
// mask written and the word as stored afterwards. Null removes it.
using WriteObserver = void (*)(uint32_t phys, uint32_t value, uint32_t mask, uint32_t stored);
void set_write_observer(WriteObserver observer);

// ---- PCI functions ---------------------------------------------------------

struct PciFunction {
  uint16_t vendor;
  uint16_t device;
  uint8_t revision;
  uint8_t irq_line;
  uint32_t bar_start[6];  // 0: not implemented
  uint32_t bar_size[6];
  bool bar_io[6];
};

// The bus in enumeration order. power_up() puts the chip's main function on
// it; tests can rebuild it.
void pci_clear();
int pci_add(const PciFunction& f);  // index on the bus, or -1 when full
int pci_count();
// Configuration space of function `index` (standard header with BAR sizing).
uint32_t pci_config_read(int index, uint32_t offset, int width);
void pci_config_write(int index, uint32_t offset, int width, uint32_t value);

// ---- Interrupts --------------------------------------------------------------

// The host kernel's interrupt controller. `raise` marks a kernel interrupt
// line pending; `kick` delivers pending lines when the caller may run them.
struct IrqSink {
  void (*raise)(int kernel_irq);
  void (*kick)();
};
void set_irq_sink(const IrqSink& sink);

// Raises a kernel interrupt line from a model or a test and delivers it.
// Inside a hook, the delivery waits until the access completes.
void raise_irq(int kernel_irq);

// ---- Time --------------------------------------------------------------------

// Ticks of the free-running counter (half the reference clock) since power-on.
uint64_t counter_ticks();

}  // namespace chip
