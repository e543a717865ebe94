// Register access of the kernel side: byte offsets in a chip window, through
// the chip's register bus.
#pragma once

#include <cstdint>

#include "platform/chip/chip.h"

inline uint32_t lld_rd32(volatile uint8_t* base, uint32_t off) { return chip::read32(base + off); }
inline uint16_t lld_rd16(volatile uint8_t* base, uint32_t off) { return chip::read16(base + off); }
inline uint8_t lld_rd8(volatile uint8_t* base, uint32_t off) { return chip::read8(base + off); }
inline void lld_wr32(volatile uint8_t* base, uint32_t off, uint32_t v) { chip::write32(base + off, v); }
inline void lld_wr16(volatile uint8_t* base, uint32_t off, uint16_t v) { chip::write16(base + off, v); }
inline void lld_wr8(volatile uint8_t* base, uint32_t off, uint8_t v) { chip::write8(base + off, v); }
