// GPIO pins.
#include "hwaccess/lld/bus/lld_gpio.h"

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

// Lends out GPIO pins by group and mask, reaching the registers through a table indexed by group
// number. g_in_use holds the pins of each group that cannot be claimed, and g_claims records which
// process holds which pins; open and close keep the two in step. Calls that take a handle pass
// through claim_of, and writes and direction changes must also stay inside the claim's mask.
// GpioInit has to run first, since it sets the register base and fills g_in_use.
struct Group {
  uint32_t direction, input, output, usable, enable;
};
// By group number; groups 3 to 5 do not exist (usable 0).
// clang-format off
constexpr Group kGroups[LLD_GPIO_GROUPS] = {
    {0x888, 0x8A0, 0x884, 0x7FFF, 0x88C},        {0x898, 0x8A4, 0x894, 0xFFFFF, 0x89C},
    {0x8EC, 0x8F4, 0x8E8, 0x7F, 0x8F0},          {},
    {},                                          {},
    {0x8B4, 0x8BC, 0x8B0, 0xFFFF, 0x8B8},        {0x7AE0, 0x7AE4, 0x7AE4, 0xFFF, 0x7ADC},
    {0xA74, 0xA7C, 0xA78, 0x3F, 0xA70},          {0xAB4, 0xABC, 0xAB8, 0x7FFF, 0xAB0},
    {0xA94, 0xA9C, 0xA98, 0xFFFFFFF, 0xA90},     {0x9F8, 0xA04, 0xA00, 0x3FFFFFFF, 0x9F4},
    {0xB74, 0xB7C, 0xB78, 0x1F, 0xB88},          {0x9C8, 0x9D0, 0x9CC, 0x1FFFFFFF, 0x9C4},
    {0xCA4, 0xCAC, 0xCA8, 0xFFFF, 0xCA0},        {0xAD4, 0xADC, 0xAD8, 0x3F, 0xAD0},
    {0xA84, 0xA8C, 0xA88, 0x7, 0xA80},           {0xAA4, 0xAAC, 0xAA8, 0x1FF, 0xAA0},
    {0xAF4, 0xAFC, 0xAF8, 0xFFF, 0xAF0},         {0x9D8, 0x9F0, 0x9DC, 0x7FFFFF, 0x9D4},
    {0x8D8, 0x99C, 0x8D4, 0x1FF, 0x8DC},         {0xCB4, 0xCBC, 0xCB8, 0x1F, 0xCB0},
    {0xAE4, 0xAEC, 0xAE8, 0x3FF, 0xAE0},         {0xB1C, 0xB24, 0xB20, 0xFFF, 0xB18},
    {0xB4C, 0xB54, 0xB50, 0x7, 0xB48},           {0xB3C, 0xB44, 0xB40, 0x3, 0xB38},
    {0xB0C, 0xB14, 0xB10, 0xFF, 0xB08},
};
// clang-format on

bool exists(uint32_t group) { return group < LLD_GPIO_GROUPS && kGroups[group].usable != 0; }

// A non-zero mask is what marks the entry as taken; the other fields count only then.
struct Claim {
  uint32_t mask;  // 0: free
  uint32_t group;
  hk_file* process;
};

// Kernel data.
uint32_t g_in_use[LLD_GPIO_GROUPS];
// The index of an entry is the upper half of its handle.
Claim g_claims[LLD_GPIO_CLAIMS];
volatile uint8_t* g_regs = nullptr;

uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

// The claim behind a handle, when the handle is well formed, names the
// claim's own group and the calling process made the claim.
Claim* claim_of(uint32_t handle) {
  // 0x00020601 splits into slot 2, group 6 and the tag 1 in the low byte.
  uint32_t slot = handle >> 16, group = (handle >> 8) & 0xFFu;
  if (group < LLD_GPIO_GROUPS && (handle & 0xFFu) == 1 && slot < LLD_GPIO_CLAIMS) {
    Claim& c = g_claims[slot];
    // A closed claim has mask 0, so its old handle fails here as long as the slot stays free.
    if (c.mask != 0 && c.group == group && c.process == lld_os_get_usermode_process_id()) return &c;
  }
  lld_print(3, "Error: Invalid GPIO handle.\n");
  return nullptr;
}

// Read-modify-write of a group register under the claim's mask.
void update(uint32_t reg, uint32_t bits, uint32_t mask) {
  // Claims of one group share its registers, so the read and the write must not be split by an
  // interrupt.
  IntsOff off;
  // With 0x01 in the register, bits 0xA0 under mask 0xF0 give 0xA1: pin 0 keeps its value.
  wr(reg, (rd(reg) & ~mask) | (bits & mask));
}

}  // namespace

void GpioInit(vyr_device* dev) {
  g_regs = dev->regbase;
  // Unusable pins start out as taken: group 0 begins with ~0x7FFF = 0xFFFF8000. Missing groups get
  // 0 and are refused by exists() instead.
  for (uint32_t g = 0; g < LLD_GPIO_GROUPS; ++g) g_in_use[g] = exists(g) ? ~kGroups[g].usable : 0;
  for (Claim& c : g_claims) c = {0, 0, nullptr};
}

uint32_t lld_gpio_open(tag_HKD_DEVICE_INFO* info, uint32_t group, uint32_t mask) {
  if (group >= LLD_GPIO_GROUPS || mask == 0 || info != &vyr_dev.info) {
    lld_print(3, "Error: gpio_open invalid parameter.\n");
    return 0;
  }
  // A claim is granted whole or not at all: one unusable or taken pin refuses the entire mask.
  if (!exists(group) || (mask & ~kGroups[group].usable) || (mask & g_in_use[group])) return 0;
  for (uint32_t slot = 0; slot < LLD_GPIO_CLAIMS; ++slot) {
    Claim& c = g_claims[slot];
    if (c.mask) continue;
    c = {mask, group, lld_os_get_usermode_process_id()};
    g_in_use[group] |= mask;
    IntsOff off;
    uint32_t en = kGroups[group].enable;
    // Group 2 works the other way round and for pin 0 only: claiming it clears bit 0, while its
    // other pins leave the register alone.
    if (group != 2) wr(en, rd(en) | mask);
    else if (mask & 1u) wr(en, rd(en) & ~1u);
    // Slot 2 of group 6 gives 0x20601. The tag keeps even slot 0 of group 0 from yielding 0, which
    // means failure.
    return slot << 16 | group << 8 | 1;
  }
  // All 128 slots are taken; no pin has been marked.
  return 0;
}

int lld_gpio_close(uint32_t handle) {
  Claim* c = claim_of(handle);
  if (!c) return 1;
  // The claim's group and mask are still needed for the enable register, so the record is cleared
  // last.
  g_in_use[c->group] &= ~c->mask;
  uint32_t en = kGroups[c->group].enable;
  {
    IntsOff off;
    // Undoes what open did, including the reversed bit of group 2.
    if (c->group != 2) wr(en, rd(en) & ~c->mask);
    else if (c->mask & 1u) wr(en, rd(en) | 1u);
  }
  *c = {0, 0, nullptr};
  return 0;
}

// Returns all usable pins of the group, not only those claimed. On a bad handle `value` is left as
// it was.
int lld_gpio_read(uint32_t handle, uint32_t* value) {
  Claim* c = claim_of(handle);
  if (!c) return 1;
  *value = rd(kGroups[c->group].input) & kGroups[c->group].usable;
  return 0;
}

int lld_gpio_write(uint32_t handle, uint32_t value, uint32_t mask) {
  Claim* c = claim_of(handle);
  // One pin outside the claim refuses the whole write; value bits outside `mask` are ignored.
  if (!c || (mask & ~c->mask)) return 1;
  update(kGroups[c->group].output, value, mask);
  return 0;
}

int lld_gpio_set_dir(uint32_t handle, uint32_t direction, uint32_t mask) {
  Claim* c = claim_of(handle);
  if (!c || (mask & ~c->mask)) return 1;
  update(kGroups[c->group].direction, direction, mask);
  return 0;
}

void GpioProcessExit(hk_file* client) {
  for (uint32_t slot = 0; slot < LLD_GPIO_CLAIMS; ++slot) {
    const Claim& c = g_claims[slot];
    // Rebuilds the handle that open returned. lld_gpio_close compares the claim with the calling
    // process, so that must be `client`.
    if (c.mask && c.process == client) lld_gpio_close(slot << 16 | c.group << 8 | 1);
  }
}

int GpioOperation(vyrhw_bus20_req* req) {
  // Record words after the sub-operation: open {chip, group, mask}; close
  // {handle}; read {handle, value pointer}; write {handle, value, mask};
  // set direction {handle, direction bits, mask}.
  const uint32_t* a = req->arg;
  switch (req->op) {
    case LLD_GPIO_OPEN:
      req->result = a[0] != 0 ? 0 : static_cast<int32_t>(lld_gpio_open(&vyr_dev.info, a[1], a[2]));
      break;
    case LLD_GPIO_CLOSE: req->result = lld_gpio_close(a[0]); break;
    case LLD_GPIO_READ: {
      // The copy to the user happens even after a refused read, which then delivers this 0.
      uint32_t value = 0;
      req->result = lld_gpio_read(a[0], &value);
      lld_os_copy_to_user(reinterpret_cast<void*>(static_cast<uintptr_t>(a[1])), &value, sizeof value);
      break;
    }
    case LLD_GPIO_WRITE: req->result = lld_gpio_write(a[0], a[1], a[2]); break;
    case LLD_GPIO_SET_DIR: req->result = lld_gpio_set_dir(a[0], a[1], a[2]); break;
    default: req->result = 1; break;
  }
  return 0;
}
