// The chip's interrupt lines and what each callback does: the main line to
// the firmware frame's handler, the block lines with their block enable, and
// the bus lines to the I2C, 2-wire, SPI and CEC services.
#include "hwaccess/lld/module/lld_irq_lines.h"

#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/lld/bus/lld_spi.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

tag_HKD_DEVICE_INFO* info_of(void* dev_id) { return &static_cast<vyr_device*>(dev_id)->info; }
volatile uint8_t* regs_of(void* dev_id) { return static_cast<vyr_device*>(dev_id)->regbase; }

// Shared bus interrupt status register of the I2C, 2-wire and SPI
// controllers (PCU_INT_STATUS; GEN_INT_STATUS bit 16 is the bus master's).
constexpr uint32_t kBusIntStatus = 0x0A14;
// CEC status and enable in the system block (kernel addresses 0xBE00016C, 0xBE000168).
constexpr uint32_t kCecStatusPhys = 0x1E00016C;
constexpr uint32_t kCecEnablePhys = 0x1E000168;
constexpr uint32_t kSpiDmaStatus = 0x287C;

hk_irqreturn_t main_callback(int, void* dev_id) {
  vyr_device* dev = static_cast<vyr_device*>(dev_id);
  uint32_t r = lld_frame_ops()->interrupt_handler(&dev->info, 0);
  if ((r & 1u) && lld_check_wait_q(&dev->int_wait_q)) lld_wakeup_wait_q(&dev->int_wait_q);
  if ((r & 2u) && lld_check_wait_q(&dev->bm_wait_q)) lld_wakeup_wait_q(&dev->bm_wait_q);
  return HK_IRQ_HANDLED;
}

// Lines whose block enable is set before the firmware line is served.
template <uint32_t EnableReg, uint32_t Bit, int Line>
hk_irqreturn_t block_callback(int, void* dev_id) {
  volatile uint8_t* regs = regs_of(dev_id);
  lld_wr32(regs, EnableReg, lld_rd32(regs, EnableReg) | Bit);
  lld_frame_ops()->interrupt_handler(info_of(dev_id), Line);
  return HK_IRQ_HANDLED;
}

template <int Line>
hk_irqreturn_t line_callback(int, void* dev_id) {
  lld_frame_ops()->interrupt_handler(info_of(dev_id), Line);
  return HK_IRQ_HANDLED;
}

template <uint32_t Bit, int Bus>
hk_irqreturn_t i2c_callback(int, void* dev_id) {
  volatile uint8_t* regs = regs_of(dev_id);
  if (lld_rd32(regs, kBusIntStatus) & Bit) lld_wr32(regs, kBusIntStatus, Bit);
  I2cIsr(nullptr, Bus);
  return HK_IRQ_HANDLED;
}

hk_irqreturn_t two_wire_callback(int, void* dev_id) {
  volatile uint8_t* regs = regs_of(dev_id);
  if (lld_rd32(regs, kBusIntStatus) & 0x20000000u) lld_wr32(regs, kBusIntStatus, 0x20000000u);
  I2WireIsr(dev_id);
  return HK_IRQ_HANDLED;
}

hk_irqreturn_t spi_callback(int, void* dev_id) {
  SpiIsr(lld_rd32(regs_of(dev_id), kBusIntStatus));
  return HK_IRQ_HANDLED;
}

hk_irqreturn_t spi_dma_callback(int, void*) {
  uint32_t st = chip::reg_read(kSpiDmaStatus);
  if (st & ((1u << 17) | (1u << 1))) lld_spi_dma(st);
  return HK_IRQ_HANDLED;
}

hk_irqreturn_t cec_callback(int, void*) {
  uint32_t enable = chip::phys_read32(kCecEnablePhys);
  uint32_t pending = chip::phys_read32(kCecStatusPhys) & enable;
  if (pending) {
    chip::phys_write32(kCecStatusPhys, pending);
    CecIsr(nullptr, pending, enable);
  }
  return HK_IRQ_HANDLED;
}

constexpr unsigned long kFastShared = HK_IRQF_FAST | HK_IRQF_SHARED;  // 0x22000000

struct IrqRow {
  int irq;
  unsigned long flags;
  hk_irq_handler_t callback;
  bool cookie;  // the device record as cookie
  const char* name;
};

// The chip's interrupt lines and what each callback does.
constexpr IrqRow kIrqTable[] = {
    {LLD_IRQ_MAIN, HK_IRQF_SHARED, main_callback, true, "hwaccess"},
    {LLD_IRQ_AUDIO, kFastShared, block_callback<0xA38, 0x100, 7>, true, "hwaccess-aud"},
    {LLD_IRQ_MOD, kFastShared, block_callback<0xA38, 0x200, 8>, true, "hwaccess-mod"},
    {LLD_IRQ_TIMER, kFastShared, block_callback<0xA34, 0x10, 5>, true, "hwaccess-tmr"},
    {LLD_IRQ_115, kFastShared, block_callback<0xA34, 0x40000, 2>, true, "hwaccess-115"},
    {LLD_IRQ_HOST_WRITE, kFastShared, block_callback<0xA34, 0x1000000, 9>, true, "hwaccess-hwd"},
    {LLD_IRQ_130, kFastShared, line_callback<11>, true, "hwaccess-130"},
    {LLD_IRQ_131, kFastShared, line_callback<11>, true, "hwaccess-131"},
    {LLD_IRQ_I2C0, kFastShared, i2c_callback<0x10000, 0>, true, "hwaccess-i2c0"},
    {LLD_IRQ_I2C1, kFastShared, i2c_callback<0x20000, 1>, true, "hwaccess-i2c1"},
    {LLD_IRQ_I2C2, kFastShared, i2c_callback<0x400000, 2>, true, "hwaccess-i2c2"},
    {LLD_IRQ_I2C3, kFastShared, i2c_callback<0x10000000, 3>, true, "hwaccess-i2c3"},
    {LLD_IRQ_2WIRE, kFastShared, two_wire_callback, true, "hwaccess-2w"},
    {LLD_IRQ_SPI, kFastShared, spi_callback, true, "hwaccess-spi"},
    {LLD_IRQ_SPI_DMA, HK_IRQF_FAST, spi_dma_callback, false, "hwaccess-spidma"},
    {LLD_IRQ_CEC, kFastShared, cec_callback, true, "hwaccess-cec"},
};

}  // namespace

int lld_os_request_irq(tag_HKD_DEVICE_INFO*, void* client) {
  int main_ok = 0;
  for (const IrqRow& row : kIrqTable) {
    int r = hk_request_irq(row.irq, row.callback, row.flags, row.name, row.cookie ? client : nullptr);
    if (row.irq == LLD_IRQ_MAIN) main_ok = r == 0;
  }
  return main_ok;
}

void lld_os_free_irq(tag_HKD_DEVICE_INFO*, void* client) {
  for (const IrqRow& row : kIrqTable) hk_free_irq(row.irq, row.cookie ? client : nullptr);
}
