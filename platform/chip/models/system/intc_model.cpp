#include "platform/chip/models/system/intc_model.h"

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::intc {
namespace {

constexpr uint32_t kGenEnable = 0xA28;
constexpr uint32_t kMasterReg = 0x40;
constexpr uint32_t kMaster = 0x80000000u;

struct Leaf {
  uint32_t status;
  uint32_t enable;
  uint32_t summary_bit;
};
// clang-format off
constexpr Leaf kLeaves[] = {
    {0x3B0C, 0x3B08, 1u << 8},  {0x224C, 0x2248, 1u << 9},  {0x204C, 0x2048, 1u << 10},
    {0x0A14, 0xA34, 1u << 15},  {0x241C, 0x2418, 1u << 22}, {0x0A0C, 0xA30, 1u << 23},
    {0x0A1C, 0xA38, 1u << 28},
};
// clang-format on

// The stream controller's four status registers (one bit per element),
// enabled per bit in 0x34EC.. and routed to side 0 (summary bit 20) or, with
// the element's route bit set in 0x34C0.., to side 1 (summary bit 21).
struct StreamLeaf {
  uint32_t status;
  uint32_t enable;
  uint32_t route;
};
constexpr StreamLeaf kStreamLeaves[] = {
    {0x3400, 0x34EC, 0x34C0}, {0x3404, 0x34F0, 0x34C4}, {0x3408, 0x34F4, 0x34C8}, {0x340C, 0x34F8, 0x34CC}};

// Model state (kernel-shared, like every global of the chip model).
pthread_mutex_t g_mx;
int g_asserted = 0;

// The audio enable register's bit positions, as status positions.
uint32_t audio_enable_as_status(uint32_t en) {
  struct Move {
    int enable_bit, status_bit;
  };
  constexpr Move kMoves[] = {{8, 7}, {10, 8}, {14, 10}, {7, 11}, {9, 12}, {13, 14}};
  uint32_t moved_mask = 0, out = 0;
  for (const Move& m : kMoves) {
    moved_mask |= 1u << m.enable_bit;
    if (en & (1u << m.enable_bit)) out |= 1u << m.status_bit;
  }
  return (en & ~moved_mask) | out;
}

// The register window as stored, looked up once for a summary (its words
// read as reg_peek reads them): a summary reads some thirty registers.
struct Registers {
  const volatile uint32_t* words =
      reinterpret_cast<const volatile uint32_t*>(kernel_view(kRegWindowPhys, kRegWindowSize));
  uint32_t operator[](uint32_t off) const { return words ? words[off / 4] : reg_peek(off); }
};

uint32_t summary(const Registers& regs) {
  uint32_t s = 0;
  for (const Leaf& l : kLeaves) {
    uint32_t en = regs[l.enable];
    if (l.status == 0x241C) en = audio_enable_as_status(en);
    if (regs[l.status] & en) s |= l.summary_bit;
  }
  for (const StreamLeaf& l : kStreamLeaves) {
    uint32_t active = regs[l.status] & regs[l.enable];
    uint32_t route = regs[l.route];
    if (active & ~route) s |= 1u << 20;
    if (active & route) s |= 1u << 21;
  }
  return s;
}

bool asserted_now() {
  const Registers regs;
  const uint32_t gen = regs[kGenIntStatus] | summary(regs);
  return (gen & regs[kGenEnable] & 0x7FFFFFFFu) != 0 && (regs[kMasterReg] & kMaster) != 0;
}

// Re-evaluates the line; `event` marks a new event. Raises it when wanted.
void evaluate(bool event) {
  bool raise;
  {
    hs::MutexGuard guard(&g_mx);
    bool now = asserted_now();
    raise = now && (event || !g_asserted);
    g_asserted = now ? 1 : 0;
  }
  if (raise) raise_irq(kMainIrq);
}

uint32_t gen_read(void*, uint32_t, uint32_t* stored) { return *stored | summary(Registers{}); }

void w1c_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored &= ~(value & mask);
  poke(phys, *stored);
  evaluate(false);
}

void enable_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  poke(phys, *stored);
  evaluate(false);
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  g_asserted = 0;
  set_behaviour(kRegWindowPhys + kGenIntStatus, gen_read, w1c_write, nullptr);
  for (const Leaf& l : kLeaves) {
    set_behaviour(kRegWindowPhys + l.status, nullptr, w1c_write, nullptr);
    set_behaviour(kRegWindowPhys + l.enable, nullptr, enable_write, nullptr);
  }
  for (const StreamLeaf& l : kStreamLeaves) {
    set_behaviour(kRegWindowPhys + l.status, nullptr, w1c_write, nullptr);
    set_behaviour(kRegWindowPhys + l.enable, nullptr, enable_write, nullptr);
    set_behaviour(kRegWindowPhys + l.route, nullptr, enable_write, nullptr);
  }
  set_behaviour(kRegWindowPhys + kGenEnable, nullptr, enable_write, nullptr);
  set_behaviour(kRegWindowPhys + kMasterReg, nullptr, enable_write, nullptr);
}

void set_status(uint32_t status_register, uint32_t bits) {
  reg_poke(status_register, reg_peek(status_register) | bits);
  evaluate(true);
}

void status_write(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  w1c_write(ctx, phys, stored, value, mask);
}

bool main_asserted() {
  hs::MutexGuard guard(&g_mx);
  return asserted_now();
}

}  // namespace chip::intc
