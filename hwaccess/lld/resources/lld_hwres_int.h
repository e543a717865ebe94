// What the registry and the clean-ups share: the frame block as words, the
// chip's registers and the component messages they send.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_msg.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwl_framex.h"

// The registered clean-up block when it can hold the component area, else
// null.
void* lld_hw_frame_block();

inline uint32_t lld_hw_address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The frame block as 32-bit words at byte offsets. User processes write the
// block, so every value read from it is checked before it indexes anything;
// an offset outside the component area reaches a scratch word, never memory
// beyond the block.
class FrameBlock {
 public:
  explicit FrameBlock(void* block) : b_(static_cast<uint8_t*>(block)) {}
  uint32_t& word(uint32_t offset) const {
    if (offset < kHwlComponentAreaStart || offset > kHwlComponentAreaEnd - 4 || offset % 4 != 0) return scratch();
    return *reinterpret_cast<uint32_t*>(b_ + offset);
  }
  // Word `index` (from 0) of the record at `offset`.
  uint32_t& word(uint32_t offset, uint32_t index) const { return word(offset + 4 * index); }
  int32_t& sword(uint32_t offset, uint32_t index) const { return reinterpret_cast<int32_t&>(word(offset, index)); }
  void clear(uint32_t offset, uint32_t bytes) const {
    for (uint32_t i = 0; i < bytes / 4; ++i) word(offset, i) = 0;
  }
  uint8_t* at(uint32_t offset) const { return b_ + offset; }

 private:
  static uint32_t& scratch();
  uint8_t* b_;
};

// The chip's main register window. Offsets that came from the frame block
// are refused unless they name a register of the window.
class ChipRegs {
 public:
  explicit ChipRegs(tag_HKD_DEVICE_INFO* info) : base_(info ? info->regbase : nullptr) {}
  static bool valid(uint32_t offset) { return offset <= 0xFFFC && offset % 4 == 0; }
  uint32_t rd(uint32_t offset) const { return base_ && valid(offset) ? lld_rd32(base_, offset) : 0; }
  void wr(uint32_t offset, uint32_t value) const {
    if (base_ && valid(offset)) lld_wr32(base_, offset, value);
  }
  void set(uint32_t offset, uint32_t bits) const { wr(offset, rd(offset) | bits); }
  void clear(uint32_t offset, uint32_t bits) const { wr(offset, rd(offset) & ~bits); }
  void toggle(uint32_t offset, uint32_t bits) const { wr(offset, rd(offset) ^ bits); }

 private:
  volatile uint8_t* base_;
};

// A component message word: component, command and payload length.
constexpr uint32_t lld_hw_message(uint32_t component, uint32_t command, uint32_t words = 0) {
  return (words ? HKD_MSG_PAYLOAD : 0u) | (component & 0x3Fu) << 21 | (command & 0xFFFFu) << 5 | (words & 0x1Fu);
}
static_assert(lld_hw_message(9, 3) == 0x1200060);
static_assert(lld_hw_message(21, 21) == 0x2A002A0 && lld_hw_message(21, 0x8015) == 0x2B002A0);
static_assert(lld_hw_message(0, 4) == 0x80);
