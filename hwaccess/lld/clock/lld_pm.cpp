// Power management of the functional blocks' clocks, the XCLK power saving
// and the data-cache maintenance.
#include "hwaccess/lld/clock/lld_pm.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/clock/lld_pll_ops.h"
#include "hwaccess/lld/clock/lld_pll_records.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

// ---- The clock table ------------------------------------------------------------------

struct ClockRow {
  uint8_t block;  // bit of the 64-bit block mask
  uint8_t pll_register;
  uint32_t mask;
};
// Searched in this order.
constexpr ClockRow kClocks[] = {
    {0, 77, 0x1},        {1, 77, 0x2},        {2, 77, 0x4},        {44, 77, 0x8},       {3, 77, 0x10},
    {4, 77, 0x20},       {7, 77, 0x80},       {45, 77, 0x100},     {9, 77, 0x200},      {10, 77, 0x400},
    {11, 77, 0x1000},    {14, 77, 0x8000},    {15, 77, 0x10000},   {16, 77, 0x20000},   {17, 77, 0x40000},
    {18, 77, 0x80000},   {19, 77, 0x100000},  {46, 77, 0x200000},  {47, 77, 0x400000},  {35, 77, 0x4000000},
    {48, 77, 0x8000000}, {61, 77, 0x2000},    {5, 77, 0x10000000}, {6, 77, 0x20000000}, {12, 77, 0x80000000},
    {63, 77, 0x800000},  {41, 77, 0x2000000}, {26, 158, 0x440},    {60, 91, 0x800000},  {59, 91, 0x38},
    {49, 45, 0x1},       {37, 45, 0x4},       {38, 45, 0x8},       {39, 45, 0x10},      {40, 45, 0x20},
    {20, 45, 0x100},     {21, 45, 0x200},     {22, 45, 0x400},     {23, 45, 0x800},     {24, 45, 0x1000},
    {25, 45, 0x2000},    {30, 45, 0x40000},   {31, 45, 0x80000},   {33, 45, 0x200000},  {34, 45, 0x400000},
    {43, 45, 0x800000},  {51, 45, 0x1000000}, {53, 45, 0x4000000}, {54, 45, 0x8000000}, {55, 45, 0x10000000},
    {42, 45, 0x40},
};
constexpr int kClockRows = sizeof kClocks / sizeof kClocks[0];
static_assert(kClockRows == 51);

// Blocks whose clock is a gate of the video firmware library's PLL code.
struct GateRow {
  uint8_t block;
  uint8_t gate;
};
// clang-format off
constexpr GateRow kGates[] = {
    {20, 5},  {21, 6},  {22, 7},  {23, 8},  {24, 9},  {25, 10}, {30, 12}, {31, 13}, {33, 14},
    {34, 15}, {38, 1},  {39, 2},  {40, 3},  {42, 4},  {43, 16}, {53, 18}, {54, 19}, {55, 20},
};
// clang-format on

// Switched off by any release, whatever the other users.
constexpr uint64_t kAlwaysOff = 1ull << 0 | 1ull << 1 | 1ull << 3 | 1ull << 4 | 1ull << 7 | 1ull << 9 | 1ull << 10 |
                                1ull << 14 | 1ull << 16 | 1ull << 17 | 1ull << 45;

// The four PLL registers the clocks live in, in the order of the saved words.
constexpr uint8_t kSavedRegisters[4] = {77, 45, 91, 158};

// ---- State (kernel data) -----------------------------------------------------------------

PmUsageSlot g_usage[64][PM_PROCESS_SLOTS];
uint32_t g_deferred = 0;
uint32_t g_saved[4];
uint64_t g_cache_lines = 0;

int row_of(uint32_t block) {
  for (int r = 0; r < kClockRows; ++r) {
    if (kClocks[r].block == block) return r;
  }
  return -1;
}

int gate_of(uint32_t block) {
  for (const GateRow& g : kGates) {
    if (g.block == block) return g.gate;
  }
  return -1;
}

uint32_t* saved_word(uint8_t pll_register) {
  for (int i = 0; i < 4; ++i) {
    if (kSavedRegisters[i] == pll_register) return &g_saved[i];
  }
  return nullptr;
}

bool read_gate(tag_HKD_DEVICE_INFO* info, int gate, uint32_t* value) {
  IntsOff off;
  const LldPllOps* ops = lld_pll_ops();
  if (ops && ops->get_clock_gate(info, static_cast<uint32_t>(gate), value) == HFW_PLL_OK) return true;
  lld_print(3, "[LLD]:PmPowerSaving - Could not read from PLL gating %d.\n", gate);
  return false;
}

void write_gate(tag_HKD_DEVICE_INFO* info, int gate, uint32_t value) {
  IntsOff off;
  const LldPllOps* ops = lld_pll_ops();
  if (!ops || ops->set_clock_gate(info, static_cast<uint32_t>(gate), value) != HFW_PLL_OK)
    lld_print(3, "[LLD]:PmPowerSaving - Could not write %d to PLL gating %d.\n", static_cast<int>(value), gate);
}

PmUsageSlot* slot_of(int row, uint32_t process) {
  for (PmUsageSlot& s : g_usage[row]) {
    if (s.process == process) return &s;
  }
  return nullptr;
}

// Requests or releases every block of `mask` for `process`.
void apply(tag_HKD_DEVICE_INFO* info, uint32_t release, uint64_t mask, uint32_t process) {
  for (uint32_t b = 0; b < 64; ++b) {
    const uint64_t bit = 1ull << b;
    if (!(mask & bit)) continue;
    const int row = row_of(b);
    if (row < 0) continue;  // a block without a clock
    const ClockRow& c = kClocks[row];
    const int gate = gate_of(b);
    lld_print(7, "[LLD]:PmPowerSaving - clock:0x%08llX\n", static_cast<unsigned long long>(bit));
    uint32_t value = 0;
    if (gate >= 0) {
      read_gate(info, gate, &value);
    } else {
      value = lld_pllr(info, c.pll_register);
    }
    PmUsageSlot* slot = slot_of(row, process);
    enum { kOff, kOn, kUnchanged } action;
    if (release) {
      if (!slot) continue;
      if (slot->count > 0) --slot->count;
      if (slot->count == 0) *slot = {0, PM_FREE_SLOT};
      uint32_t users = 0;
      for (const PmUsageSlot& s : g_usage[row]) {
        if (s.process != PM_FREE_SLOT) users += s.count;
      }
      lld_print(7, "[LLD]:FindGateUsage - Use count: %d\n", static_cast<int>(users));
      action = users == 0 || (kAlwaysOff & bit) ? kOff : kUnchanged;
    } else {
      if (!slot) slot = slot_of(row, PM_FREE_SLOT);
      if (!slot) {
        lld_print(3, "LLD_PWRM: Max number of procs reached\n");
        continue;
      }
      if (slot->process == PM_FREE_SLOT) *slot = {0, process};
      ++slot->count;
      action = kOn;
    }
    if (g_deferred) {
      uint32_t* w = saved_word(c.pll_register);
      if (w && action == kOn) *w |= c.mask;
      if (w && action == kOff) *w &= ~c.mask;
      continue;
    }
    if (gate >= 0) {
      write_gate(info, gate, action == kUnchanged ? value : action == kOn ? 1 : 0);
    } else {
      const uint32_t next = action == kUnchanged ? value : action == kOn ? (value | c.mask) : (value & ~c.mask);
      lld_pllw(info, c.pll_register, next);
    }
  }
}

}  // namespace

// ---- Block clocks ---------------------------------------------------------------------------

void PmInit(tag_HKD_DEVICE_INFO* info) {
  for (auto& row : g_usage) {
    for (PmUsageSlot& s : row) s = {0, PM_FREE_SLOT};
  }
  g_deferred = 0;
  std::memset(g_saved, 0, sizeof g_saved);
  if (!info || !info->regbase) return;
  for (int r = 0; r < kClockRows; ++r) {
    const ClockRow& c = kClocks[r];
    PmUsageSlot& first = g_usage[r][0];
    if (int gate = gate_of(c.block); gate >= 0) {
      uint32_t value = 0;
      if (read_gate(info, gate, &value) && value) first = {0, PM_ON_AT_START};
    } else if ((lld_pllr(info, c.pll_register) & c.mask) == c.mask) {
      first = {1, PM_ON_AT_START};
    }
  }
  // The demodulator's power registers 0xF008-0xF00A, through its port.
  for (uint32_t w : {0x80F008FFu, 0x80F009FFu, 0x80F00AFFu}) lld_wr32(info->regbase, 0x4400, w);
  lld_wr32(info->regbase, 0xB90, 0x40000000);
}

void PmPowerSaving(tag_HKD_DEVICE_INFO* info, uint32_t release, uint32_t mask_low, uint32_t mask_high, uint32_t) {
  if (!info || !info->regbase) return;
  if (mask_high == 0xFFFFFFFFu && mask_low == 0xFFFFFFFDu) {
    for (int i = 0; i < 4; ++i) g_saved[i] = lld_pllr(info, kSavedRegisters[i]);
    lld_print(7, "XMP Read = 0x%08llX.\n", static_cast<unsigned long long>(g_saved[0]));
    lld_print(7, "CLK Read = 0x%08llX.\n", static_cast<unsigned long long>(g_saved[1]));
    lld_print(7, "CLK1 Read = 0x%08llX.\n", static_cast<unsigned long long>(g_saved[2]));
    lld_print(7, "CLK2 Read = 0x%08llX.\n", static_cast<unsigned long long>(g_saved[3]));
    g_deferred = 1;
    return;
  }
  if (mask_high == 0xFFFFFFFFu && mask_low == 0xFFFFFFFEu) {
    // Only words saved by entering the mode are written back: without them
    // every block's clock would go off.
    if (!g_deferred) return;
    lld_print(7, "XMP Write = 0x%08X.\n", g_saved[0]);
    lld_print(7, "CLK Write = 0x%08X.\n", g_saved[1]);
    lld_print(7, "CLK1 Write = 0x%08X.\n", g_saved[2]);
    lld_print(7, "CLK2 Write = 0x%08X.\n", g_saved[3]);
    g_deferred = 0;
    for (int i = 0; i < 4; ++i) lld_pllw(info, kSavedRegisters[i], g_saved[i]);
    return;
  }
  const uint32_t process = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lld_os_get_usermode_process_id()));
  apply(info, release, static_cast<uint64_t>(mask_high) << 32 | mask_low, process);
}

void PmProcessExit(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  const uint32_t process = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(client));
  if (info && info->regbase) apply(info, 1, ~0ull, process);
  for (auto& row : g_usage) {
    for (PmUsageSlot& s : row) {
      if (s.process == process) s = {0, PM_FREE_SLOT};
    }
  }
}

const PmUsageSlot* lld_pm_usage(uint32_t block) {
  int row = block < 64 ? row_of(block) : -1;
  return row < 0 ? nullptr : g_usage[row];
}

bool lld_pm_deferred() { return g_deferred != 0; }

// ---- Cache maintenance ------------------------------------------------------------------------

namespace {

// The cache instructions of the processor; the host's memory is coherent, so
// their stand-in only counts the lines.
void cache_line(uint32_t) { ++g_cache_lines; }

void walk_lines(uint32_t address, uint32_t length) {
  // The walk compares signed, as the line addresses are kernel addresses;
  // a range that wraps would never end.
  const int64_t end = static_cast<int64_t>(static_cast<int32_t>(address)) + length;
  if (end > INT32_MAX) return;
  for (int64_t line = static_cast<int32_t>(address & ~15u); line < end; line += 16) {
    cache_line(static_cast<uint32_t>(line));
  }
}

}  // namespace

void invalidate_data_cache(uint32_t address, uint32_t length) { walk_lines(address, length); }
void flush_data_cache(uint32_t address, uint32_t length) { walk_lines(address, length); }
uint64_t lld_pm_cache_lines() { return g_cache_lines; }

// ---- XCLK power saving ---------------------------------------------------------------------

namespace {

// A wake condition as the sleeping sequence tests it.
struct WakeEntry {
  volatile uint8_t* address;  // a register of the window or a DRAM byte
  uint32_t mask;
  uint32_t width;  // 1, 2 or 4 bytes
};

// The request is one buffer shared by all callers (the sequence runs from
// it), and so is the table the sequence reads.
WakeEntry g_wake[XCLK_WAKE_ENTRIES];
uint32_t g_wake_table[25];

// The routine's relocatable part: on the set the code that runs while the
// memory sleeps; here its stand-in image of the same size, copied to the
// code area as the set copies its code. Its first word is where the
// exception vectors point (the exception printer).
constexpr uint32_t kCodeBytes = 1024;
struct CodeImage {
  uint32_t words[kCodeBytes / 4];
};
constexpr CodeImage make_code_image() {
  CodeImage c{};
  for (uint32_t i = 0; i < kCodeBytes / 4; ++i) c.words[i] = 0x786C636Bu ^ i;  // "kclx" and a count
  return c;
}
constexpr CodeImage kCodeImage = make_code_image();

constexpr uint32_t kVectorOffsets[3] = {0x0, 0x180, 0x200};
constexpr uint32_t kPollLimit = 1000000;

uint32_t width_of(uint32_t size) { return size == 0 ? 1 : size == 1 ? 2 : 4; }

uint32_t width_mask(uint32_t width) { return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// Where a wake entry's address reads: a register offset, a physical DRAM
// address, or their uncached kernel addresses. Null: nowhere this chip has.
volatile uint8_t* wake_address(tag_HKD_DEVICE_INFO* info, uint32_t address, uint32_t width) {
  if (address <= 0x10000) {
    if (address % width != 0 || address + width > LLD_REG_WINDOW_LEN) return nullptr;
    return info->regbase + address;
  }
  uint32_t phys = address;
  if (address >= 0xA0000000u) {
    if (address >= 0xC0000000u) return nullptr;
    phys = address - 0xA0000000u;
    if (phys >= LLD_REG_WINDOW_PHYS && phys < LLD_REG_WINDOW_PHYS + LLD_REG_WINDOW_LEN) {
      return wake_address(info, phys - LLD_REG_WINDOW_PHYS, width);
    }
  }
  if (phys % width != 0 || !hk_phys_to_virt(phys) || !hk_phys_to_virt(phys + width - 1)) return nullptr;
  return static_cast<volatile uint8_t*>(hk_phys_to_virt(phys));
}

// Checks the table {address, mask, size} x 8 ended by an address of 0 and
// fills the entries; the number of entries, or 0 when the table could
// never wake the set (no entry, an entry nothing answers at, or no bit any
// entry could see).
uint32_t check_wake_table(tag_HKD_DEVICE_INFO* info, const uint32_t* table) {
  uint32_t n = 0;
  bool can_wake = false;
  for (; n < XCLK_WAKE_ENTRIES && table[3 * n] != 0; ++n) {
    const uint32_t width = width_of(table[3 * n + 2]);
    volatile uint8_t* at = wake_address(info, table[3 * n], width);
    if (!at) return 0;
    g_wake[n] = {at, table[3 * n + 1], width};
    can_wake = can_wake || (table[3 * n + 1] & width_mask(width)) != 0;
  }
  return can_wake ? n : 0;
}

bool wake_matches(const WakeEntry& e) {
  uint32_t v = e.width == 1 ? chip::read8(e.address) : e.width == 2 ? chip::read16(e.address) : chip::read32(e.address);
  return (v & e.mask) != 0;
}

// The sequence's busy-waits: `units` times the delay unit's rounds.
void wait_units(uint32_t units, uint32_t unit) {
  volatile uint32_t spin = 0;
  for (uint64_t n = static_cast<uint64_t>(units) * unit; n > 0; --n) spin = spin + 1;
}

class Sequence {
 public:
  Sequence(tag_HKD_DEVICE_INFO* info, uint32_t unit, bool small)
      : info_(info),
        unit_(unit),
        small_(small),
        uart_(static_cast<volatile uint8_t*>(hk_ioremap_nocache(0x1E000000, 0x10000))) {}
  ~Sequence() {
    if (uart_) hk_iounmap(const_cast<uint8_t*>(uart_));
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  void wait(uint32_t units) const { wait_units(units, unit_); }
  uint32_t pll(uint32_t index) const { return lld_pllr(info_, index); }
  void pll(uint32_t index, uint32_t value) const { lld_pllw(info_, index, value); }
  void pll_set(uint32_t index, uint32_t bits) const { pll(index, pll(index) | bits); }
  void pll_clear(uint32_t index, uint32_t bits) const { pll(index, pll(index) & ~bits); }
  uint32_t reg(uint32_t offset) const { return lld_rd32(info_->regbase, offset); }
  void reg(uint32_t offset, uint32_t value) const { lld_wr32(info_->regbase, offset, value); }
  void reg_set(uint32_t offset, uint32_t bits) const { reg(offset, reg(offset) | bits); }
  void reg_clear(uint32_t offset, uint32_t bits) const { reg(offset, reg(offset) & ~bits); }
  bool small() const { return small_; }

  // A poll of the chip; the model answers at once, a chip that never does
  // is not waited for forever.
  template <typename F>
  void poll(F done) const {
    for (uint32_t i = 0; i < kPollLimit && !done(); ++i) {
    }
  }

  // The console UART, written directly: the system's own console sleeps.
  void uart(char ch) const {
    if (!uart_) return;
    for (uint32_t i = 0; i < kPollLimit && !(chip::read8(uart_ + 0x15) & (1u << 6)); ++i) {
    }
    chip::write8(uart_ + 0x10, static_cast<uint8_t>(ch));
  }

 private:
  tag_HKD_DEVICE_INFO* info_;
  uint32_t unit_;
  bool small_;
  volatile uint8_t* uart_;
};

constexpr uint32_t kHeldPlls[6] = {0x16, 0x19, 0x1C, 0x2E, 0x02, 0x28};

}  // namespace

int32_t xclk_shutdown(tag_HKD_DEVICE_INFO* info, void* code_area, const uint32_t* wake_table, uint32_t delay_unit,
                      uint32_t small_chip) {
  const Sequence s(info, delay_unit, small_chip != 0);

  // 1. Keep the words the three exception vectors hold, copy the
  //    relocatable part and point the vectors at its exception printer.
  auto* vectors = static_cast<uint8_t*>(hk_phys_to_virt(0));
  uint32_t saved_vectors[3] = {};
  for (int v = 0; vectors && v < 3; ++v) saved_vectors[v] = *reinterpret_cast<uint32_t*>(vectors + kVectorOffsets[v]);
  auto* copy = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(code_area) & ~uintptr_t{15}) + 16);
  std::memcpy(copy, &kCodeImage, kCodeBytes);
  for (int v = 0; vectors && v < 3; ++v) {
    *reinterpret_cast<uint32_t*>(vectors + kVectorOffsets[v]) =
        0x08000000u | ((static_cast<uint32_t>(reinterpret_cast<uintptr_t>(copy)) >> 2) & 0x03FFFFFFu);  // j printer
  }

  // 2.
  for (uint32_t p : kHeldPlls) s.pll_set(p, 3u);
  // 3. The copy's lines into the caches; the wake table into the fixed table.
  for (uint32_t line = 0; line < kCodeBytes; line += 16) {
    flush_data_cache(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(copy)) + line, 16);
    s.wait(2);
  }
  if (wake_table != g_wake_table) std::memcpy(g_wake_table, wake_table, sizeof g_wake_table);
  const uint32_t entries = check_wake_table(info, g_wake_table);
  volatile uint32_t touch = 0;
  for (uint32_t w : g_wake_table) touch = touch + w;

  // 4. Memory to sleep.
  s.reg_set(0x8D0, 0x7FFFu);
  s.reg(0x878, 0xFFFFFFFFu);
  s.pll_clear(0x4F, 1u << 1);
  s.pll(0x4F, (s.pll(0x4F) & ~0xBu) | 0x6u);
  s.poll([&] { return ((s.reg(0x840) >> 22) & 3u) == 2u; });
  s.pll_clear(0x4F, 1u << 3);
  s.pll_clear(0x4F, 1u << 2);
  s.reg_clear(0x840, 1u << 26);

  // 5. Clock-down pairs.
  if (s.small()) {
    s.pll_set(0x26, 0x02020202u);
  } else {
    for (uint32_t p = 0x24; p <= 0x27; ++p) s.pll_set(p, 1u << 1);
  }
  s.wait(100);
  if (s.small()) {
    s.pll_set(0x26, 0x01010101u);
  } else {
    for (uint32_t p = 0x24; p <= 0x27; ++p) s.pll_set(p, 1u << 0);
  }
  s.wait(100);

  // 6.
  s.reg_clear(0xFE0, 0xFFu);
  s.reg_clear(0x864, 1u << 9);
  s.reg_set(0xFF4, 1u << 25);
  s.pll(0x0D, (s.pll(0x0D) & ~7u) | 5u);
  const uint32_t saved_14 = s.pll(0x14) & (7u << 21);
  s.pll(0x14, (s.pll(0x14) & ~(7u << 21)) | (4u << 21));
  s.reg_clear(0x840, 1u << 26);
  s.pll_set(0x34, 1u << 30);
  s.wait(1000);
  s.pll_set(0x99, 3u);
  s.pll_set(0x0B, 1u << 1);
  s.pll_clear(0x0B, 1u << 0);
  s.wait(50);

  // 7. Wait for a wake condition.
  int32_t woken_by = -1;
  uint32_t failed = 0;
  while (woken_by < 0 && failed < XCLK_HOST_FAILED_TESTS && entries > 0) {
    for (uint32_t i = 0; i < entries; ++i) {
      if (wake_matches(g_wake[i])) {
        woken_by = static_cast<int32_t>(i);
        break;
      }
      s.wait(20);
      if (++failed % 1000 == 1) s.uart('z');
      if (failed >= XCLK_HOST_FAILED_TESTS) break;
    }
  }

  // 8. Wake.
  s.pll_set(0x0B, 1u << 0);
  s.wait(10);
  s.pll_clear(0x0B, 1u << 1);
  s.wait(100);
  s.pll_clear(0x0B, 1u << 0);
  s.wait(1500);
  s.pll_set(0x0B, 1u << 6);
  s.wait(10);
  s.poll([&] { return (s.pll(0x0B) & (1u << 30)) != 0; });
  s.pll_clear(0x0B, 1u << 6);
  s.wait(1500);
  s.pll_clear(0x99, 3u);
  s.pll_clear(0x34, 3u << 30);
  s.pll(0x0D, 1);
  s.wait(500);

  // 9.
  for (uint32_t v : {7u, 6u, 2u}) s.reg(0x860, v);
  s.wait(1500);
  s.reg(0xFC8, 0x10);
  s.wait(1000);
  s.reg(0xFC8, 0);
  s.wait(1000);
  s.pll(0x14, (s.pll(0x14) & ~(7u << 21)) | saved_14);
  s.reg_clear(0xFF4, 1u << 25);
  s.reg_set(0x864, 1u << 9);
  s.reg(0xFE0, (s.reg(0xFE0) & ~0xFFu) | 0x22u);

  // 10. Step 5 undone in reverse.
  if (s.small()) {
    s.pll(0x26, s.pll(0x26) & 0xFEFEFEFEu);
  } else {
    for (uint32_t p = 0x24; p <= 0x27; ++p) s.pll_clear(p, 1u << 0);
  }
  s.wait(100);
  if (s.small()) {
    s.pll(0x26, s.pll(0x26) & 0xFDFDFDFDu);
  } else {
    for (uint32_t p = 0x24; p <= 0x27; ++p) s.pll_clear(p, 1u << 1);
  }
  s.wait(100);

  // 11. Wake the memory.
  s.pll_clear(0x4F, (1u << 3) | (1u << 4));
  s.pll_set(0x4F, 1u << 3);
  s.poll([&] { return (s.pll(0x4F) & (1u << 5)) != 0; });
  s.wait(5);
  s.reg_set(0x840, 1u << 26);
  s.reg(0x8D0, s.reg(0x8D0) & ((1u << 12) | (1u << 15) | 0xFFFF0000u));
  s.reg(0x878, 0);

  // 12. The vectors as they were; the PLLs released.
  for (int v = 0; vectors && v < 3; ++v) *reinterpret_cast<uint32_t*>(vectors + kVectorOffsets[v]) = saved_vectors[v];
  for (uint32_t p : kHeldPlls) s.pll_clear(p, 3u);
  s.wait(1500);
  return woken_by;
}

int32_t lld_xclk_power_saving(tag_HKD_DEVICE_INFO* info, vyrhw_xclk_req* req) {
  if (!info || !info->regbase || !req) return -1;
  std::memcpy(g_wake_table, req->params, sizeof g_wake_table);
  // A delay unit beyond the limit, or a table that could never end the
  // sleep, is refused before anything is touched.
  if (req->arg > XCLK_MAX_DELAY_UNIT || check_wake_table(info, g_wake_table) == 0) {
    lld_print(3, "lld_xclk_power_saving: delay unit %lu or wake table refused\n", static_cast<unsigned long>(req->arg));
    return -1;
  }
  uint32_t region = 0x21;
  uint32_t offset = 0;
  void* area = lld_video_mem_alloc(info, &region, kCodeBytes + 16, 16, &offset, 3);
  if (!area) {
    lld_print(3, "\n*** Error: Could not allocate video memory for XCLK power saving ***\n");
    return -1;
  }
  const uint16_t device = vyr::DeviceIdOf(info->chip_id);
  const uint32_t small_chip = device == vyr::kDeviceM423 || device == vyr::kDeviceM433 ? 1 : 0;
  int32_t woken_by;
  {
    IntsOff off;
    woken_by = xclk_shutdown(info, area, g_wake_table, req->arg, small_chip);
    lld_video_mem_free(info, area);
  }
  return woken_by;
}
