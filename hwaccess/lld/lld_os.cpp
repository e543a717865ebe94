#include "hwaccess/lld/lld_os.h"

#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/lld/bus/lld_spi.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_regs.h"

uint32_t lld_timestamp_low_reg = 0x296C;
uint32_t lld_timestamp_high_reg = 0x2970;

namespace {

// Every sleep gives other clients the CPU; on waking the driver serves its
// own client again.
class ClientAsleep {
 public:
  ClientAsleep() : saved_(current_filp) { current_filp = lld_no_client(); }
  ~ClientAsleep() { current_filp = saved_; }
  ClientAsleep(const ClientAsleep&) = delete;
  ClientAsleep& operator=(const ClientAsleep&) = delete;

 private:
  hk_file* saved_;
};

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

uint32_t lld_os_disable_ints() { return hk_local_irq_save(); }

void lld_os_restore_ints(uint32_t status) { hk_local_irq_restore(status); }

void lld_os_enable_ints() { hk_status_write((hk_status_read() & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE); }

uint32_t lld_get_reffreq(tag_HKD_DEVICE_INFO*) { return hk_boot_ref_freq(); }

void lld_delay() {
  ClientAsleep asleep;
  hk_schedule_yield();
}

uint64_t lld_read_timer_regs(tag_HKD_DEVICE_INFO* info, uint32_t low_offset, uint32_t high_offset) {
  uint32_t st = lld_os_disable_ints();
  uint32_t low = ~lld_rd32(info->regbase, low_offset);
  uint32_t high = high_offset ? ~lld_rd32(info->regbase, high_offset) : 0;
  uint32_t low2 = ~lld_rd32(info->regbase, low_offset);
  if (high_offset && low2 < low) {
    // The low word wrapped between the reads: the high word moved on.
    high = ~lld_rd32(info->regbase, high_offset);
    low = low2;
  }
  lld_os_restore_ints(st);
  return static_cast<uint64_t>(high) << 32 | low;
}

uint64_t lld_read_timer(tag_HKD_DEVICE_INFO* info) {
  return lld_read_timer_regs(info, lld_timestamp_low_reg, lld_timestamp_high_reg);
}

void* lld_os_malloc(uint32_t size) { return hk_kmalloc(size); }
void lld_os_free(void* p) { hk_kfree(p); }

uint32_t lld_os_copy_from_user(void* to, const void* from, uint32_t bytes) {
  return static_cast<uint32_t>(hk_copy_from_user(to, from, bytes));
}

uint32_t lld_os_copy_to_user(void* to, const void* from, uint32_t bytes) {
  return static_cast<uint32_t>(hk_copy_to_user(to, from, bytes));
}

int lld_os_init_lock(lld_os_lock* lock, int32_t count) {
  lock->count = count;
  lock->wakeups = 0;
  hk_init_waitqueue_head(&lock->wq);
  return 1;
}

int lld_os_get_lock(lld_os_lock* lock) {
  uint32_t st = lld_os_disable_ints();
  if (--lock->count < 0) {
    ClientAsleep asleep;
    while (lock->wakeups == 0) hk_sleep_on(&lock->wq, -1, false);
    --lock->wakeups;
  }
  lld_os_restore_ints(st);
  return 1;
}

int lld_os_release_lock(lld_os_lock* lock) {
  uint32_t st = lld_os_disable_ints();
  if (++lock->count <= 0) {
    ++lock->wakeups;
    hk_wake_up(&lock->wq);
  }
  lld_os_restore_ints(st);
  return 1;
}

hk_file* lld_os_get_usermode_process_id() { return current_filp; }

int lld_os_signal_detected() { return hk_signal_pending() ? 1 : 0; }

int lld_init_wait_q(lld_wait_q* q) {
  hk_init_waitqueue_head(q);
  return 0;
}

int lld_check_wait_q(lld_wait_q* q) { return hk_waitqueue_active(q) ? 1 : 0; }

int lld_wait_on_q(lld_wait_q* q) {
  ClientAsleep asleep;
  hk_sleep_on(q, -1, true);
  return 0;
}

long lld_timeout_wait_on_q(lld_wait_q* q, long ticks) {
  ClientAsleep asleep;
  return hk_sleep_on(q, ticks < 0 ? 0 : ticks, true);
}

int lld_wakeup_wait_q(lld_wait_q* q) {
  hk_wake_up_interruptible(q);
  return 0;
}

int lld_force_wakeup_wait_q(lld_wait_q* q) {
  hk_wake_up(q);
  return 0;
}

void lld_wait_for_interrupt(lld_wait_q* q) {
  // Called with interrupts off; the sleep turns them on, and they stay on.
  ClientAsleep asleep;
  hk_sleep_on(q, -1, true);
  lld_os_enable_ints();
}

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

void lld_os_request_flexbus_irq() {}
void lld_os_free_flexbus_irq() {}
