// Memory controller set-up and memory partition.
#include "tvapp/chiplib/core/vyrcore_mem.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kMB = 1u << 20;
constexpr uint32_t kMaxMonitorSize = 0x100000;
constexpr uint32_t kMinGap = 256;
constexpr uint32_t kPlainFlags = 0x10001;
constexpr uint32_t kPlainFlagsPanelChips = 0x1;
constexpr uint32_t kKeptFlag = 0x20000;

// What the set-up found in this process.
uint32_t g_channels = 0;
uint32_t g_size[2] = {0, 0};

uint32_t channel_bytes(uint32_t banks, uint32_t ranks, uint32_t row_bits, uint32_t column_bits) {
  constexpr uint32_t kBusBytes = 16 / 8;
  return kBusBytes * (1u << row_bits) * (1u << column_bits) * banks * ranks;
}

// A block of the partition in video-memory channel 1.
struct Block {
  void* address = nullptr;
  uint32_t phys = 0;
  bool held() const { return address != nullptr; }
};

Block allocate(uint32_t size, uint32_t alignment, uint32_t flags) {
  Block b;
  uint32_t channel = 1;
  uint32_t offset = 0;
  b.address = VyrCore_VideoMemAlloc(0, &channel, size, alignment, &offset, flags);
  if (b.address) b.phys = offset;
  return b;
}

void release(Block* b) {
  if (b->held()) VyrCore_VideoMemFree(0, b->address);
  b->address = nullptr;
}

}  // namespace

VyrCoreDram VyrCore_DecodeDram(uint32_t reg840, uint32_t reg848) {
  VyrCoreDram d{};
  d.type = (reg840 >> 28) & 7u;
  const uint32_t banks = 1u << (((reg848 >> 5) & 3u) + 1);
  const uint32_t ranks = (reg848 & 0x80u) ? 2 : 1;
  const uint32_t rows = ((reg848 >> 2) & 7u) + 10;
  const uint32_t columns = (reg848 & 3u) + 8;
  d.raw_size[0] = (d.type == 3 || d.type == 7) ? 0 : channel_bytes(banks, ranks, rows, columns);
  d.raw_size[1] = (d.type == 1 || d.type == 5) ? 0 : channel_bytes(1, 1, 10, 8);
  d.size[0] = d.raw_size[0];
  d.size[1] = d.raw_size[1];
  d.channels = 2;
  if (d.size[0] == 0 || d.size[1] == 0) d.channels = 1;
  if (d.size[0] == 0) {
    d.size[0] = d.size[1];
    d.size[1] = 0;
  }
  return d;
}

int VyrCore_InitMemoryController(int chip, int keep_top_bits, int first_user) {
  uint32_t config = VyrCore_ReadReg32(chip, 0x10);
  if (keep_top_bits) config &= 0x0FFFFFFFu;
  VyrCore_DebugPrint("\nXTAL = %d Hz", static_cast<int>(VyrCore_GetXtalFreq()));
  VyrCore_DebugPrint("\nXCLK = %d Hz", static_cast<int>(VyrCore_GetXClk()));
  VyrCore_DebugPrint("\nMCLK = %d Hz", static_cast<int>(VyrCore_GetMClk()));
  VyrCore_DebugPrint("\nMIPS = %d Hz\n", static_cast<int>(VyrCore_GetMipsClk()));
  const VyrCoreDram d = VyrCore_DecodeDram(VyrCore_ReadReg32(chip, 0x840), VyrCore_ReadReg32(chip, 0x848));
  g_channels = d.channels;
  g_size[0] = d.size[0];
  g_size[1] = d.size[1];
  const uint32_t total = g_size[0] + g_size[1];
  VyrCore_DebugPrint("\nMemory Configuration: ");
  VyrCore_DebugPrint(d.type != 0 ? "32-bit " : "64-bit ");
  VyrCore_DebugPrint("%d-Channel ", static_cast<int>(g_channels));
  VyrCore_DebugPrint("\nChannel 0 Size: %08x (%d MB)", g_size[0], static_cast<int>(g_size[0] / kMB));
  if (g_channels == 2)
    VyrCore_DebugPrint("\nChannel 1 Size: %08x (%d MB)", g_size[1], static_cast<int>(g_size[1] / kMB));
  VyrCore_DebugPrint("\nTotal mem Size: %08x (%d MB)\n", total, static_cast<int>(total / kMB));
  if (total - kMinDramSize > kMaxDramSize - kMinDramSize) {
    VyrCore_DebugPrint("\n** Error detecting memory for chip %d **", chip);
    return 0;
  }
  uint32_t updated = config | 0x60000000u;
  if (!(config & 0x80000000u)) {
    VyrCore_WriteReg32(chip, 0x818, 1);
    VyrCore_ReadReg32(chip, 0x738);
    VyrCore_WriteReg32(chip, 0x304, 0x31000000);
    updated |= 0x80000000u;
  }
  if (first_user) {
    VyrCore_WriteReg32(chip, 0x30, 0x7333A010);
    // Memory hook of the board: nothing to do on this board.
  }
  VyrCore_WriteReg32(chip, 0x10, updated);
  return 1;
}

uint32_t VyrCore_GetChannelSize(int, int channel) {
  if (channel != 0 && channel != 1) return 0;
  return VyrCore_DecodeDram(VyrCore_ReadReg32(0, 0x840), VyrCore_ReadReg32(0, 0x848)).raw_size[channel];
}

uint32_t VyrCore_GetTotalMemSize() { return VyrCore_GetChannelSize(0, 0) + VyrCore_GetChannelSize(0, 1); }

uint32_t VyrCore_GetChannelCount() {
  uint32_t type = (VyrCore_ReadReg32(0, 0x840) >> 28) & 7u;
  return (type == 0 || type == 4) ? 2 : 1;
}

uint32_t VyrCore_GetMipsWindowSize(int) { return kMipsWindowSize; }

uint32_t VyrCore_MemChannels() { return g_channels; }
uint32_t VyrCore_MemChannelSize(int channel) { return (channel == 0 || channel == 1) ? g_size[channel] : 0; }

int VyrCore_PartitionMemory(uint32_t total) {
  vyrhw_mem_info info{};
  bool valid = Os_Ioctl(VYRHWIOC_GET_MEM_INFO, &info) == 0 && info.first >= 1 && info.first <= kMaxMonitorSize &&
               info.linux_start >= info.first && info.size >= info.linux_start;
  if (!valid) {
    VyrCore_DebugPrint("\nCould not get OS memory configuration.");
    return 0;
  }
  return VyrCore_PartitionLayout(total, info.first, info.linux_start, info.size);
}

int VyrCore_PartitionLayout(uint32_t total, uint32_t monitor_size, uint32_t os_start, uint32_t os_end) {
  const uint32_t gap = os_start - monitor_size;
  const uint32_t os_size = os_end - os_start;
  VyrCore_DebugPrint("\nPMON memory size is %08x (%dKB)", monitor_size, static_cast<int>(monitor_size / 1024));
  VyrCore_DebugPrint("\nOS memory start at  %08x (%dMB)", os_start, static_cast<int>(os_start / kMB));
  VyrCore_DebugPrint("\nOS memory size is   %08x (%dMB)", os_size, static_cast<int>(os_size / kMB));

  // The MIPS window: the top 8 MB, on a 1 MB boundary.
  if (CoreSharedData* shared = VyrCore_GetCoreShared()) {
    shared->mips_base = (total - kMipsWindowSize) & 0xFFF00000u;
    shared->mips_end = shared->mips_base + kMipsWindowSize;
  }
  const uint32_t base = (total - kMipsWindowSize) & 0xFFF00000u;
  VyrCore_WriteReg32(0, 0x828, VyrCore_ReadReg32(0, 0x828) | 0x80000000u);
  VyrCore_WriteReg32(0, 0x850, ((base >> 20) & 0xFFu) * 0x01010101u);

  const uint16_t device = static_cast<uint16_t>(VyrCore_GetDeviceId(0) & 0xFFFFu);
  const uint32_t plain =
      (device == vyr::kDeviceM433 || device == vyr::kDeviceM423) ? kPlainFlagsPanelChips : kPlainFlags;
  const uint32_t kept = plain + kKeptFlag;

  Block monitor, gap_block, os;
  const bool with_gap = gap >= kMinGap;
  if (with_gap) {
    if (monitor_size != 0) {
      monitor = allocate(monitor_size, 0, kept);
      if (!monitor.held() || monitor.phys != 0) {
        // A monitor block anywhere but at 0 would hide other memory for good.
        release(&monitor);
        VyrCore_DebugPrint("\nCould not reserve video memory for PMON.");
        return 0;
      }
    }
    gap_block = allocate(gap & ~0xFFu, 0, plain);
    if (!gap_block.held()) {
      VyrCore_DebugPrint("\nCould not reserve video memory for the GAP.");
      release(&monitor);
      return 0;
    }
    VyrCore_VideoMemSetName(monitor.address, "PMON Code Buffer");
    VyrCore_VideoMemSetName(gap_block.address, "Gap Buffer");
    os = allocate(os_size, 0, kept);
  } else {
    os = allocate(os_end, 0, kept);
    if (os.held() && os.phys != 0) release(&os);
  }
  release(&gap_block);  // the gap goes back to the allocator
  if (!os.held()) {
    release(&monitor);
    VyrCore_DebugPrint("\nCould not reserve video memory for OS");
    return 0;
  }
  VyrCore_VideoMemSetName(os.address, "OS buffer");

  // The video decoder's buffers: the kernel takes their addresses on a
  // 128-byte boundary, so they are placed on one.
  Block emergency = allocate(kVdcBufferSize, kVdcBufferSize, kept);
  Block flush = allocate(kVdcBufferSize, kVdcBufferSize, kept);
  if (!emergency.held() || !flush.held()) {
    VyrCore_DebugPrint("\nCould not reserve video memory for VDC emergency buffer or VDC input flush buffer.");
    release(&emergency);
    release(&flush);
    release(&monitor);
    release(&os);
    return 0;
  }
  VyrCore_DebugPrint("\nVDC Emergency Buffer memory size is %d Bytes, VDC Input flush buffer is %ld Bytes)",
                     static_cast<int>(kVdcBufferSize), static_cast<long>(kVdcBufferSize));
  VyrCore_VideoMemSetName(emergency.address, "VDC Emergency Buffer");
  VyrCore_VideoMemSetName(flush.address, "VDC Input Flush Buffer");
  if (Os_VdcBuffers(emergency.phys & ~(kVdcBufferSize - 1), flush.phys & ~(kVdcBufferSize - 1)) != 0)
    VyrCore_DebugPrint("\nCould't pass extra memory for VDC.");
  return 1;
}

uint32_t VyrCore_GetRefreshCount(uint32_t xclk) {
  if (xclk == 0) xclk = VyrCore_GetXClk();
  double count = (static_cast<double>(xclk) * 7.8 / 1000000.0) / 64.0 + 1.0;
  return static_cast<uint32_t>(count);
}

void VyrCore_SetRefresh(uint32_t xclk) {
  uint32_t count = VyrCore_GetRefreshCount(xclk);
  VyrCore_WriteReg32(0, 0x840, (VyrCore_ReadReg32(0, 0x840) & 0xFFFFFF00u) | (count & 0xFFu));
}

void VyrCore_MemControlSet() {
  uint32_t v = VyrCore_ReadReg32(0, 0x8D0);
  VyrCore_WriteReg32(0, 0x878, (v & 0x7FFFFFFFu) | 0xCA000000u);
}

void VyrCore_MemControlClear() {
  uint32_t v = VyrCore_ReadReg32(0, 0x8D0);
  VyrCore_WriteReg32(0, 0x878, v & 0x35FFFFFFu);
}

uint32_t VyrCore_InitDramSequence() {
  struct Write {
    uint32_t reg, value;
  };
  static constexpr Write kFirst[] = {
      {0x30, 0x7333A010},  {0x840, 0x410E440B}, {0x844, 0xFA7BBE5F}, {0x848, 0x8400ADAD}, {0x84C, 0xD330D330},
      {0x850, 0},          {0x854, 0xFFFFFFFF}, {0x85C, 0xD258F24A}, {0x860, 0xD2A5},     {0x864, 0xFA85DA3E},
      {0x868, 0xD249F22C}, {0x86C, 0xD287},     {0x870, 0xFA85DA3B}, {0x874, 0x66000000}, {0x878, 0x47788},
      {0x87C, 0x66000000}, {0x8C0, 0x47788},    {0x8C4, 0x20F44F44}, {0x8C8, 0xBFF46028}, {0x8CC, 0x594DD9},
      {0x8D0, 0x1000},
  };
  for (const Write& w : kFirst) {
    VyrCore_WriteReg32(0, w.reg, w.value);
    VyrCore_ReadReg32(0, w.reg);
  }
  for (uint32_t value : {2u, 0u}) {
    for (uint32_t index = 164; index <= 167; ++index) {
      VyrCore_WriteReg32(0, 0x8, index);
      VyrCore_WriteReg32(0, 0xC, value);
    }
  }
  // clang-format off
  static constexpr Write kSecond[] = {
      {0x848, 0x8800ADAD}, {0x848, 0x8000ADAD}, {0x858, 0x314000},   {0x858, 0x80314000},
      {0x858, 0x310132},   {0x858, 0x80310132}, {0x858, 0x310032},   {0x858, 0x80310032},
  };
  // clang-format on
  for (const Write& w : kSecond) VyrCore_WriteReg32(0, w.reg, w.value);
  VyrCore_WriteReg32(0, 0x858, 0x310032);
  VyrCore_ReadReg32(0, 0x858);
  VyrCore_WriteReg32(0, 0x840, 0x450E440B);
  return VyrCore_ReadReg32(0, 0x840);
}

uint32_t VyrCore_MemClockShutdown(int, const uint32_t* list) {
  vyrhw_xclk_req req;
  std::memset(&req, 0, sizeof req);
  const uint32_t mhz = VyrCore_GetMipsClk() / 1000000u;
  req.arg = mhz;
  uint32_t at = 0;
  for (int t = 0; list && t < 8 && list[3 * t] != 0; ++t) {
    req.params[at++] = list[3 * t];
    req.params[at++] = list[3 * t + 1];
    req.params[at++] = list[3 * t + 2];
  }
  req.params[at] = 0;
  Os_Ioctl(VYRHWIOC_XCLK_SHUTDOWN, &req);
  return mhz;
}
