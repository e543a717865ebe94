// The IEEE 1394 link interface control (component 1): one handle per
// process and chip on the chip's 1394 link block, which can feed the
// transport-stream processor. The transport-stream input path opens it for
// its 1394 kinds, sets the link block's two register fields through
// control requests and closes it again.
//
// One process of the chip at a time has the interface open: the chip's
// frame block holds the ownership record {owning kind, open flag}, changed
// only under a named mutex every process of the chip shares.
//
// Results: 0, 1 null pointer, 3 bad handle or context, 7 a value above 1,
// 8 a kind other than 1, 13 a mutex could not be made, 21 a chip without
// the link block or a selector not known, 23 the interface is open already.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr uint32_t HWL_1394_KIND = 1;  // the only interface kind

// The handle record, in the process's chip context; the handle given out
// points at it.
struct Hwl1394Handle {
  uint32_t kind;               // 1 while open, 0 after close
  uint32_t mutex;              // guards the record; made by the first open, kept for the process's life
  HwlProcessContext* context;  // null after close
  uint32_t typeWord;           // 0x01000000 while open
};
static_assert(sizeof(Hwl1394Handle) == 16 && offsetof(Hwl1394Handle, typeWord) == 12);

// The link's registers: bits 0-14 of 0x888 the link timing word, bit 24 of
// 0x7A38.
inline constexpr uint32_t kHwl1394TimingReg = 0x888;
inline constexpr uint32_t kHwl1394TimingMask = 0x7FFF;
inline constexpr uint32_t kHwl1394LinkReg = 0x7A38;
inline constexpr uint32_t kHwl1394LinkShift = 24;

int Hwl1394_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t kind);
int Hwl1394_Close(HWL_HANDLE handle);
// Selector 0: the timing word (0xA01 for value 0, 0xFFF for 1) and bit 24
// of 0x7A38 := value; selector 1: bit 24 := value; selector 2: nothing.
int Hwl1394_Control(HWL_HANDLE handle, uint32_t selector, uint32_t value);
// The name the transport-stream input path knows the control request by.
inline int Hwl1394_SetOption(HWL_HANDLE handle, uint32_t selector, uint32_t value) {
  return Hwl1394_Control(handle, selector, value);
}
// Writes (value << shift) & mask into the masked bits of a register.
void Hwl1394_SetRegField(uint32_t chip, uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift);
