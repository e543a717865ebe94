/*
 * Builds each input register's value on reading, from the group's direction and output registers
 * and the levels set by the board. install hands the shared read callback a table index as its
 * context, while set_levels takes a group number. The two differ from group 6 on, which sits at
 * index 3, so they must not be mixed.
 */
#include "platform/chip/models/buses/gpio_model.h"

#include "platform/chip/chip.h"

namespace chip::gpio {
namespace {

struct Group {
  int number;
  uint32_t direction, input, output;
};
// clang-format off
constexpr Group kGroups[] = {
    {0, 0x888, 0x8A0, 0x884},    {1, 0x898, 0x8A4, 0x894},    {2, 0x8EC, 0x8F4, 0x8E8},
    {6, 0x8B4, 0x8BC, 0x8B0},    {7, 0x7AE0, 0x7AE4, 0x7AE4}, {8, 0xA74, 0xA7C, 0xA78},
    {9, 0xAB4, 0xABC, 0xAB8},    {10, 0xA94, 0xA9C, 0xA98},   {11, 0x9F8, 0xA04, 0xA00},
    {12, 0xB74, 0xB7C, 0xB78},   {13, 0x9C8, 0x9D0, 0x9CC},   {14, 0xCA4, 0xCAC, 0xCA8},
    {15, 0xAD4, 0xADC, 0xAD8},   {16, 0xA84, 0xA8C, 0xA88},   {17, 0xAA4, 0xAAC, 0xAA8},
    {18, 0xAF4, 0xAFC, 0xAF8},   {19, 0x9D8, 0x9F0, 0x9DC},   {20, 0x8D8, 0x99C, 0x8D4},
    {21, 0xCB4, 0xCBC, 0xCB8},   {22, 0xAE4, 0xAEC, 0xAE8},   {23, 0xB1C, 0xB24, 0xB20},
    {24, 0xB4C, 0xB54, 0xB50},   {25, 0xB3C, 0xB44, 0xB40},   {26, 0xB0C, 0xB14, 0xB10},
};
// clang-format on
constexpr int kGroupCount = sizeof kGroups / sizeof kGroups[0];

// Kernel-shared, like every global of the chip model.
uint32_t g_levels[kGroupCount];

uint32_t input_read(void* ctx, uint32_t, uint32_t*) {
  int i = static_cast<int>(reinterpret_cast<intptr_t>(ctx));
  const Group& g = kGroups[i];
  uint32_t dir = peek(kRegWindowPhys + g.direction);
  uint32_t out = peek(kRegWindowPhys + g.output);
  // With direction 0x0F, output 0x35 and levels 0xA3, the low four pins give 0x5 and the others
  // 0xA0, so the read answers 0xA5.
  return (out & dir) | (__atomic_load_n(&g_levels[i], __ATOMIC_RELAXED) & ~dir);
}

void input_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}  // inputs are read-only

}  // namespace

void install() {
  for (int i = 0; i < kGroupCount; ++i) {
    g_levels[i] = 0;
    // Group 7 gets no callbacks, because input_write would discard what is written to its output.
    if (kGroups[i].input == kGroups[i].output) continue;
    set_behaviour(kRegWindowPhys + kGroups[i].input, input_read, input_write,
                  reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  }
}

void set_levels(int group, uint32_t levels) {
  for (int i = 0; i < kGroupCount; ++i) {
    // A number that is not in the table matches nothing and changes nothing.
    if (kGroups[i].number == group) __atomic_store_n(&g_levels[i], levels, __ATOMIC_RELAXED);
  }
}

}  // namespace chip::gpio
