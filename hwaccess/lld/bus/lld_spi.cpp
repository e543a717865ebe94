// SPI controller and serial flash.
#include "hwaccess/lld/bus/lld_spi.h"

#include <cstring>

#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/clock/lld_pm.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

uint32_t g_result = 0;

namespace {

// Controller registers, in the system block (physical 0x1E000000, the set's
// uncached kernel addresses 0xBE000000).
constexpr uint32_t kSysBlockPhys = 0x1E000000, kSysBlockLen = 0x10000;
constexpr uint32_t kData = 0x1000, kControl = 0x1004, kDivider = 0x1008, kChipSelect = 0x100C;
// Control bits.
constexpr uint32_t kStart = 1u << 0, kActive = 1u << 4, kDmaEnable = 1u << 5, kDmaTransfer = 1u << 19;
constexpr uint32_t kBitCountShift = 16, kBitCountMask = 0x3Fu << kBitCountShift;
// DMA engine registers (main register window).
constexpr uint32_t kDmaIntEnable = 0x2878, kDmaIntStatus = 0x287C, kDmaMemory = 0x2890, kDmaDevice = 0x2894,
                   kDmaStart = 0x2898, kDmaSetup = 0x289C;
constexpr uint32_t kDmaDone = 1u << 1, kDmaError = 1u << 17;
constexpr uint32_t kDmaPiece = 0x8000;  // bytes per DMA start (the length field has 16 bits)
constexpr uint32_t kTimestampHigh = 0x2970;
constexpr int kInterrupted = -512;

constexpr uint8_t kWriteEnable = 0x06, kReadStatus = 0x05, kFastRead = 0x0B, kPageProgram = 0x02, kChipErase = 0xC7;
constexpr uint32_t kPage = 256;

constexpr lld_spi_config kDefaults = {20000000, 1, 0, 0, 0, 0, 0};

struct DevSpi {
  uint32_t handle;  // 0: closed
  hk_file* owner;
  lld_wait_q xfer_q;
  uint32_t cleared_word;
  uint32_t irq_count;
  lld_spi_config config;
  uint8_t busy;
  uint8_t done;
  lld_wait_q dma_q;
  uint8_t dma_done;
};

// Kernel data.
DevSpi devSpi;
volatile uint8_t* g_sys = nullptr;
volatile uint8_t* g_regs = nullptr;

uint32_t ctl_rd(uint32_t off) { return lld_rd32(g_sys, off); }
void ctl_wr(uint32_t off, uint32_t v) { lld_wr32(g_sys, off, v); }
uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

void* user(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

// A kernel buffer of a transfer: its bus address when DMA is to reach it.
struct Buffer {
  uint8_t* data;
  uint32_t bus;
};

// ---- Transfers ----

int begin(uint32_t handle) {
  if (handle == 0 || handle != devSpi.handle) return 1;
  IntsOff off;
  if (devSpi.busy) return 1;
  devSpi.busy = 1;
  return 0;
}

// Every transfer ends here, also an interrupted one: the controller stops,
// the chip select is released unless the next transfer continues the
// command, and the SPI is free again.
void end(bool leave_active) {
  IntsOff off;
  ctl_wr(kControl, ctl_rd(kControl) & ~(kStart | kActive));
  if (!leave_active) ctl_wr(kChipSelect, 0);
  devSpi.busy = 0;
}

void assert_cs(uint32_t cs) { ctl_wr(kChipSelect, cs + 1); }

// Sleeps until the count becomes non-zero; -512 on a signal.
int wait_for(const uint8_t* count, lld_wait_q* q, const char* failure) {
  IntsOff off;
  while (*count == 0) {
    if (lld_os_signal_detected()) {
      lld_print(7, "%s", failure);
      return kInterrupted;
    }
    lld_wait_on_q(q);
  }
  return 0;
}

// One programmed-I/O step of 1 to 4 bytes, packed most significant first.
int step(uint32_t out, uint32_t bytes, uint32_t* in) {
  ctl_wr(kControl, ctl_rd(kControl) & ~kStart);
  devSpi.done = 0;
  ctl_wr(kData, out);
  uint32_t ctrl = (ctl_rd(kControl) & ~kBitCountMask) | (bytes * 8) << kBitCountShift;
  ctl_wr(kControl, ctrl);
  ctl_wr(kControl, ctrl | kStart);
  int r = wait_for(&devSpi.done, &devSpi.xfer_q, "wait_event_interruptible failed\n");
  if (r == 0 && in) *in = ctl_rd(kData);
  return r;
}

uint32_t pack(const uint8_t* p, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

int pio_out(const uint8_t* data, uint32_t len) {
  for (uint32_t i = 0; i < len; i += 4) {
    uint32_t n = len - i < 4 ? len - i : 4;
    if (int r = step(pack(data + i, n), n, nullptr)) return r;
  }
  return 0;
}

// The device address the DMA engine writes to or reads from: the data
// register as the bus sees it.
uint32_t dma_device_address() {
  int k = static_cast<int>(rd(0x2804) & 0xFu) - 1;
  int shift = 16 + (k < 0 ? 0 : k);
  uint32_t mask = ~0u << shift;
  return ((rd(0x2800) << 16) & mask) | 0x1000;
}

int dma_pieces(const Buffer& buf, uint32_t len, bool to_memory, const char* failure) {
  for (uint32_t off = 0; off < len;) {
    uint32_t n = len - off < kDmaPiece ? len - off : kDmaPiece;
    ctl_wr(kControl, (ctl_rd(kControl) & 0xFFFFu) | kDmaTransfer);
    wr(kDmaMemory, buf.bus + off);
    wr(kDmaDevice, dma_device_address());
    ctl_wr(kControl, ctl_rd(kControl) | kDmaEnable);
    devSpi.dma_done = 0;
    wr(kDmaStart, n | 2u << 16 | 1u << 26 | (to_memory ? 1u : 0u) << 27 | 1u << 28 | 1u << 31);
    int r = wait_for(&devSpi.dma_done, &devSpi.dma_q, failure);
    ctl_wr(kControl, ctl_rd(kControl) & ~kDmaEnable);
    if (r) return r;
    if (g_result) return 1;
    off += n;
  }
  return 0;
}

// A DMA transfer; a buffer the engine cannot reach (a few bytes of the
// driver's own, such as a status byte) goes through a block it can.
int dma(const Buffer& buf, uint32_t len, bool to_memory, const char* failure) {
  if (buf.bus) return dma_pieces(buf, len, to_memory, failure);
  vyrhw_mem_req block = {len, 0, 0};
  if (!lld_osmem_alloc_contiguous(&vyr_dev.info, current_filp, &block, LLD_MEM_KERNEL)) return 1;
  uint8_t* bounce = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block.address));
  if (!to_memory) std::memcpy(bounce, buf.data, len);
  int r = dma_pieces({bounce, block.bus_address}, len, to_memory, failure);
  if (r == 0 && to_memory) std::memcpy(buf.data, bounce, len);
  lld_osmem_free_contiguous(&vyr_dev.info, current_filp, &block, LLD_MEM_KERNEL);
  return r;
}

// Raw read of `len` bytes on a chip select.
int raw_read(uint32_t handle, uint32_t cs, const Buffer& buf, uint32_t len) {
  if (begin(handle)) return 1;
  ctl_wr(kControl, ctl_rd(kControl) | kActive);
  assert_cs(cs);
  int r = 0;
  if (devSpi.config.dma == 1) {
    r = dma(buf, len, true, "wait_event_interruptible failed\n");
    if (r == 0) invalidate_data_cache(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buf.data)), len);
  } else {
    lld_print(7, "Spi data in: ");
    for (uint32_t i = 0; i < len && r == 0; i += 4) {
      uint32_t n = len - i < 4 ? len - i : 4;
      uint32_t in = 0;
      r = step(0, n, &in);
      for (uint32_t k = 0; r == 0 && k < n; ++k) buf.data[i + k] = static_cast<uint8_t>(in >> (8 * (n - 1 - k)));
      ctl_wr(kData, 0);
    }
  }
  end(false);
  lld_print(7, "lld_spi_read(%d)\n", static_cast<int>(len));
  return r;
}

int raw_write(uint32_t handle, uint32_t cs, const Buffer& buf, uint32_t len, bool leave_active) {
  if (begin(handle)) return 1;
  assert_cs(cs);
  int r;
  if (devSpi.config.dma == 1) {
    // The buffer comes from the caller's copy: no cache holds newer bytes.
    r = dma(buf, len, false, "DMA wait_event_interruptible failed\n");
  } else {
    ctl_wr(kControl, ctl_rd(kControl) | kActive);
    r = pio_out(buf.data, len);
  }
  end(leave_active && r != kInterrupted);
  lld_print(7, "lld_spi_write(%d)\n", static_cast<int>(len));
  return r;
}

// A flash command: the command word (instruction << 24 | address) as one
// 32-bit step when given, then the data bytes.
int write_flash(uint32_t handle, uint32_t cs, bool with_command, uint32_t command, const uint8_t* data, uint32_t len,
                bool leave_active) {
  if (with_command && len > kPage) return 1;
  if (begin(handle)) return 1;
  ctl_wr(kControl, ctl_rd(kControl) | kActive);
  assert_cs(cs);
  lld_print(7, "%s", cs == 0 ? "Writing to SPI_CS0\n" : "Writing to SPI_CS1\n");
  lld_print(7, "Preparing data\n");
  int r = 0;
  if (with_command) {
    r = step(command, 4, nullptr);
    lld_print(7, "Data int the TR register =0x%08x\n", command);
  }
  if (r == 0) r = pio_out(data, len);
  end(leave_active && r != kInterrupted);
  return r;
}

int instruction(uint32_t handle, uint32_t cs, uint8_t code) {
  if (code != 1 && code != 2 && code != 3 && code != 4 && code != 5 && code != 6 && code != 0xC7) {
    lld_print(7, "MMON->spiWriteInstruc ERROR. unknown instruction. \n");
    return 1;
  }
  int r = write_flash(handle, cs, false, 0, &code, 1, false);
  if (r) lld_print(7, "\n lld_spiWriteInstruc Error!\n");
  return r;
}

// Reads the status register: 0 with the status, else the failure.
int read_status(uint32_t handle, uint32_t cs, uint8_t* status) {
  uint8_t code = kReadStatus;
  int r = write_flash(handle, cs, false, 0, &code, 1, true);
  if (r == 0) r = raw_read(handle, cs, {status, 0}, 1);
  if (r) lld_print(7, "lld_spiReadStatusRegister ERROR\n");
  return r;
}

int bulk_erase(uint32_t handle, uint32_t cs) {
  if (instruction(handle, cs, kWriteEnable)) {
    lld_print(7, "\n lld_spiBulkErase Error spiWriteInstruc!\n");
    return 1;
  }
  if (instruction(handle, cs, kChipErase)) {
    lld_print(7, "\n lld_spiBulkErase Error bulk erase!\n");
    return 1;
  }
  uint8_t last = 1;
  do {
    uint8_t st = 0;
    int r = read_status(handle, cs, &st);
    if (r == kInterrupted) return r;  // a signal pending would fail every further request
    if (r == 0) last = st;
  } while (last & 1u);
  lld_print(7, "\n lld_spiBulkErase total memery set to 1 !\n");
  return 0;
}

// Polls read status until the write in progress is over.
int wait_until_written(uint32_t handle, uint32_t cs) {
  for (int i = 0; i < LLD_SPI_PROGRAM_POLLS; ++i) {
    uint8_t st = 0;
    int r = read_status(handle, cs, &st);
    if (r == kInterrupted) return r;
    if (r == 0 && !(st & 1u)) return 0;
  }
  return 1;
}

int read_bytes(uint32_t handle, uint32_t address, const Buffer& buf, uint32_t len) {
  struct Part {
    uint32_t cs, address, offset, len;
  } parts[2];
  int count = 0;
  uint32_t end_address = address + len;
  if (address < LLD_SPI_FLASH_BYTES && end_address > LLD_SPI_FLASH_BYTES) {
    lld_print(7, "reading across CS1->CS2\n");
    uint32_t first = LLD_SPI_FLASH_BYTES - address;
    parts[count++] = {0, address, 0, first};
    parts[count++] = {1, 0, first, len - first};
  } else if (address >= LLD_SPI_FLASH_BYTES) {
    lld_print(7, "reading from CS2\n");
    parts[count++] = {1, address - LLD_SPI_FLASH_BYTES, 0, len};
  } else {
    parts[count++] = {0, address, 0, len};
  }
  for (int i = 0; i < count; ++i) {
    const Part& p = parts[i];
    if (count == 2) lld_print(7, "%s", i == 0 ? "now reading from CS1\n" : "now reading from CS2\n");
    uint8_t dummy = 0;
    int r = write_flash(handle, p.cs, true, static_cast<uint32_t>(kFastRead) << 24 | p.address, &dummy, 1, true);
    if (r) {
      lld_print(7, "lld_spi_read_bytes ERROR writeSpiFlash\n");
      return r;
    }
    r = raw_read(handle, p.cs, {buf.data + p.offset, buf.bus ? buf.bus + p.offset : 0}, p.len);
    if (r) {
      lld_print(7, "lld_spi_read_bytes ERROR readSpiFlash\n");
      return r;
    }
  }
  return 0;
}

int write_data(uint32_t handle, const uint8_t* data, uint32_t len, uint32_t address) {
  if (len == 0) {
    lld_print(7, "\n*********************************\n\nlld_spi_write_data BULK ERASE\n\n**********************\n");
    return bulk_erase(handle, devSpi.config.chip_select);
  }
  for (uint32_t done = 0; done < len;) {
    uint32_t at = address + done;
    uint32_t n = kPage - at % kPage;
    if (n > len - done) n = len - done;
    uint32_t cs = at < LLD_SPI_FLASH_BYTES ? 0 : 1;
    uint32_t local = at - cs * LLD_SPI_FLASH_BYTES;
    int r = instruction(handle, cs, kWriteEnable);
    if (r == 0)
      r = write_flash(handle, cs, true, static_cast<uint32_t>(kPageProgram) << 24 | local, data + done, n, false);
    // The flash takes its program time: the next page waits until the
    // write in progress is over.
    if (r == 0) r = wait_until_written(handle, cs);
    if (r) {
      lld_print(7, "\n lld_spi_Write_Bytes Error!\n");
      lld_print(7, "MMON->spiWriteData Error spiWriteBytes >!\n");
      return r;
    }
    done += n;
  }
  return 0;
}

// ---- Configuration, open and close ----

void apply_config() {
  IntsOff off;
  ctl_wr(kControl, ctl_rd(kControl) & ~(kStart | kActive));
  ctl_wr(kData, 0);
  uint32_t pins = rd(0xCB0);
  if (pins != 0) {
    uint32_t d = pins & ~(0x1u | 0x8u | 0x10u);
    wr(0xCB0, d);
    wr(0xCB4, (rd(0xCB4) & d) | (~d & 0x17u));
    wr(0xCB8, (rd(0xCB8) & d) | 1u);
  } else {
    wr(0xCB0, 0);
    wr(0xCB4, 0x17);
    wr(0xCB8, 1);
  }
  const lld_spi_config& c = devSpi.config;
  uint32_t ctrl = (c.mode_a == 0 ? 1u << 6 : 0) | (c.mode_b == 1 ? 1u << 1 : 0) | (c.mode_c ? 1u << 2 : 0) |
                  (c.mode_d == 1 ? 1u << 3 : 0);
  ctl_wr(kControl, ctrl);
  lld_print(7, "SPI_CTRL: 0x%08x\n", ctrl);
  if (c.dma == 1) {
    wr(kDmaSetup, (rd(kDmaSetup) & 0xCFFFF8FFu) | 0x700u);
    wr(kDmaIntStatus, rd(kDmaIntStatus) | kDmaDone | kDmaError);
    wr(kDmaIntEnable, rd(kDmaIntEnable) | kDmaDone | kDmaError);
  } else {
    wr(kDmaIntEnable, rd(kDmaIntEnable) & ~(kDmaDone | kDmaError));
  }
  uint32_t xclk = lld_GetXClock(&vyr_dev.info);
  uint32_t divider = (xclk / (2 * c.clock_hz) - 1) & 0xFFFFu;
  ctl_wr(kDivider, divider);
  lld_print(7, "SPI_CLK_DIVIDE: 0x%08x (xclk %d)\n", divider, static_cast<int>(xclk));
}

// The configuration's values must lie in their ranges: the clock (from 1 Hz
// to 25 MHz, so that the divider exists) and the chip select.
bool config_in_range(const lld_spi_config& c) {
  return c.clock_hz >= 1 && c.clock_hz <= LLD_SPI_MAX_CLOCK && c.chip_select <= 1;
}

uint32_t spi_open(uint32_t device, uint32_t cs) {
  if (device != 0 || cs > 1) return 1;
  {
    IntsOff off;
    if (devSpi.handle) {
      lld_print(7, "lld_spi_open failed!\n");
      return 0;
    }
    devSpi.done = devSpi.dma_done = 0;
    devSpi.irq_count = 0;
    devSpi.cleared_word = 0;
    devSpi.busy = 0;
    devSpi.config.chip_select = cs;
    devSpi.owner = lld_os_get_usermode_process_id();
    devSpi.handle = device + 256 * rd(kTimestampHigh) + 1;
  }
  apply_config();
  lld_print(7, "lld_spi_open SC=%u", cs);
  lld_print(7, "lld_spi_open ok.\n");
  return devSpi.handle;
}

int spi_close(uint32_t handle) {
  wr(kDmaIntEnable, rd(kDmaIntEnable) & ~(kDmaDone | kDmaError));
  IntsOff off;
  if (handle == 0 || handle != devSpi.handle || devSpi.busy || devSpi.owner != lld_os_get_usermode_process_id())
    return 1;
  devSpi.handle = 0;
  devSpi.owner = nullptr;
  lld_print(7, "lld_spi_close\n");
  return 0;
}

// A kernel buffer for a transfer: DMA-reachable memory when the
// configuration moves raw bytes by DMA.
bool take_buffer(uint32_t len, Buffer* buf, vyrhw_mem_req* block) {
  *buf = {nullptr, 0};
  if (devSpi.config.dma == 1) {
    *block = {len, 0, 0};
    if (!lld_osmem_alloc_contiguous(&vyr_dev.info, current_filp, block, LLD_MEM_KERNEL)) return false;
    *buf = {reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block->address)), block->bus_address};
    return true;
  }
  buf->data = static_cast<uint8_t*>(lld_os_malloc(len));
  return buf->data != nullptr;
}

void give_buffer(const Buffer& buf, vyrhw_mem_req* block) {
  if (buf.bus) lld_osmem_free_contiguous(&vyr_dev.info, current_filp, block, LLD_MEM_KERNEL);
  else lld_os_free(buf.data);
}

int spi_read(const uint32_t* a) {
  uint32_t handle = a[0], len = a[2], address = a[3], kind = a[4];
  if (kind > LLD_SPI_KIND_FLASH || len > LLD_SPI_MAX_LENGTH) return 1;
  if (kind == LLD_SPI_KIND_FLASH && (address >= LLD_SPI_SPACE || len > LLD_SPI_SPACE - address)) return 1;
  if (handle == 0 || handle != devSpi.handle) return 1;
  if (len == 0) return 0;
  Buffer buf;
  vyrhw_mem_req block{};
  if (!take_buffer(len, &buf, &block)) return 1;
  int r = kind == LLD_SPI_KIND_FLASH ? read_bytes(handle, address, buf, len)
                                     : raw_read(handle, devSpi.config.chip_select, buf, len);
  if (r == 0 && lld_os_copy_to_user(user(a[1]), buf.data, len) != 0) r = 1;
  give_buffer(buf, &block);
  return r;
}

int spi_write(const uint32_t* a) {
  uint32_t handle = a[0], len = a[2], address = a[3], kind = a[4];
  if (kind > LLD_SPI_KIND_FLASH || len > LLD_SPI_MAX_LENGTH) return 1;
  if (kind == LLD_SPI_KIND_FLASH && (address >= LLD_SPI_SPACE || len > LLD_SPI_SPACE - address)) return 1;
  if (handle == 0 || handle != devSpi.handle) return 1;
  if (len == 0) return kind == LLD_SPI_KIND_FLASH ? write_data(handle, nullptr, 0, address) : 0;
  Buffer buf;
  vyrhw_mem_req block{};
  if (!take_buffer(len, &buf, &block)) return 1;
  int r = 1;
  if (lld_os_copy_from_user(buf.data, user(a[1]), len) == 0) {
    r = kind == LLD_SPI_KIND_FLASH ? write_data(handle, buf.data, len, address)
                                   : raw_write(handle, devSpi.config.chip_select, buf, len, address != 0);
  }
  give_buffer(buf, &block);
  return r;
}

int spi_set_config(uint32_t handle, uint32_t from) {
  lld_spi_config c;
  if (handle == 0 || handle != devSpi.handle || devSpi.busy) return 1;
  if (lld_os_copy_from_user(&c, user(from), sizeof c) != 0) return 1;
  if (!config_in_range(c)) return 3;
  {
    IntsOff off;
    if (devSpi.busy) return 1;
    devSpi.config = c;
  }
  apply_config();
  return 0;
}

int spi_get_config(uint32_t handle, uint32_t to) {
  if (handle == 0 || handle != devSpi.handle) return 1;
  return lld_os_copy_to_user(user(to), &devSpi.config, sizeof devSpi.config) == 0 ? 0 : 1;
}

}  // namespace

void SpiInit(vyr_device* dev) {
  g_regs = dev->regbase;
  g_sys = static_cast<volatile uint8_t*>(hk_ioremap_nocache(kSysBlockPhys, kSysBlockLen));
  std::memset(&devSpi, 0, sizeof devSpi);
  devSpi.config = kDefaults;
  lld_init_wait_q(&devSpi.xfer_q);
  lld_init_wait_q(&devSpi.dma_q);
  g_result = 0;
  lld_print(6, "SpiInit\n");
}

void SpiProcessExit(hk_file* client) {
  if (devSpi.handle && devSpi.owner == client) spi_close(devSpi.handle);
}

void SpiIsr(uint32_t) {
  ++devSpi.irq_count;
  ++devSpi.done;
  if (g_sys) ctl_rd(kControl);  // the read acknowledges
  lld_wakeup_wait_q(&devSpi.xfer_q);
}

void lld_spi_dma(uint32_t status) {
  if (status & kDmaError) {
    lld_print(7, "DMA error happened, and DMA_INTR_STATUS is 0x%x\n", status);
    wr(kDmaIntStatus, kDmaError);
    g_result = 1;
  } else if (status & kDmaDone) {
    wr(kDmaIntStatus, kDmaDone);
    g_result = 0;
  } else {
    return;
  }
  ++devSpi.dma_done;
  lld_wakeup_wait_q(&devSpi.dma_q);
}

int SpiOperation(vyrhw_bus28_req* req) {
  // Record words after the sub-operation: open {device, chip select};
  // close {handle}; read and write {handle, buffer, length, flash address
  // (raw write: leave the chip select active), kind}; configuration
  // {handle, 28-byte configuration}.
  const uint32_t* a = req->arg;
  int32_t r;
  switch (req->op) {
    case LLD_SPI_NOP: r = 0; break;
    case LLD_SPI_OPEN: r = static_cast<int32_t>(spi_open(a[0], a[1])); break;
    case LLD_SPI_CLOSE: r = spi_close(a[0]); break;
    case LLD_SPI_READ: r = spi_read(a); break;
    case LLD_SPI_WRITE: r = spi_write(a); break;
    case LLD_SPI_SET_CONFIG: r = spi_set_config(a[0], a[1]); break;
    case LLD_SPI_GET_CONFIG: r = spi_get_config(a[0], a[1]); break;
    default: r = 1; break;
  }
  req->result = r;
  return req->op == LLD_SPI_OPEN ? 0 : r;
}
