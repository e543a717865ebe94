// The memory controller and the memory partition: the DRAM geometry is
// decoded from the controller's configuration registers, checked and the
// controller's set-up finished; the first process then reserves in the
// video-memory allocator what the boot monitor and the operating system
// occupy, marks the top 8 MB as the MIPS window and hands two small buffers
// to the kernel's video decoder.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMipsWindowSize = 0x800000;
inline constexpr uint32_t kMinDramSize = 16u << 20;
inline constexpr uint32_t kMaxDramSize = 256u << 20;
inline constexpr uint32_t kVdcBufferSize = 128;

// The geometry registers decoded: DRAM type (0x840 bits 28..30), the raw
// sizes of the two channels and, after the set-up's rule, the channels in
// use (an empty channel 0 takes channel 1's size).
struct VyrCoreDram {
  uint32_t type;
  uint32_t raw_size[2];
  uint32_t channels;
  uint32_t size[2];
};
VyrCoreDram VyrCore_DecodeDram(uint32_t reg840, uint32_t reg848);

// 1 on success, 0 when the DRAM size is implausible (below 16 MB or above
// 256 MB).
int VyrCore_InitMemoryController(int chip, int keep_top_bits, int first_user);
uint32_t VyrCore_GetChannelSize(int chip, int channel);
uint32_t VyrCore_GetTotalMemSize();
uint32_t VyrCore_GetChannelCount();
uint32_t VyrCore_GetMipsWindowSize(int any);

// What the set-up found in this process (channel count 0 before it ran).
uint32_t VyrCore_MemChannels();
uint32_t VyrCore_MemChannelSize(int channel);

// First user: 1 on success, 0 on failure.
int VyrCore_PartitionMemory(uint32_t total);
// The partition's work on a layout already asked of the driver: the boot
// monitor's size, the start and the end of the operating system's memory.
int VyrCore_PartitionLayout(uint32_t total, uint32_t monitor_size, uint32_t os_start, uint32_t os_end);

uint32_t VyrCore_GetRefreshCount(uint32_t xclk);  // 0: the current XCLK
void VyrCore_SetRefresh(uint32_t xclk);
void VyrCore_MemControlSet();
void VyrCore_MemControlClear();
uint32_t VyrCore_InitDramSequence();
// Sends the memory-clock shutdown request with up to eight triplets of the
// list (ended by a triplet whose first word is 0): the MIPS clock in MHz.
uint32_t VyrCore_MemClockShutdown(int any, const uint32_t* list);
