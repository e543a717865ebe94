// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"

void lld_init_hkd_tasklets() {}
int hkd_init_device(tag_HKD_DEVICE_INFO*) { return 0; }
int hkd_deinit_device(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t hkd_interrupt_handler(tag_HKD_DEVICE_INFO*, int) { return 0; }

void lld_init_message_queues() {}
void lld_clear_msg_queue(tag_HKD_DEVICE_INFO*, hk_file*) {}

// Until the interrupt clients are built, the device interrupt switch is a
// plain flag and the time-stamp counter gets its registers here.
static uint32_t g_device_int_enabled = 0;
void lld_init_interrupt_data(tag_HKD_DEVICE_INFO*) {
  lld_timestamp_low_reg = 0x296C;
  lld_timestamp_high_reg = 0x2970;
}
uint32_t lld_irq_disable_device_int(tag_HKD_DEVICE_INFO*) {
  uint32_t old = g_device_int_enabled;
  g_device_int_enabled = 0;
  return old;
}
void lld_irq_enable_device_int(tag_HKD_DEVICE_INFO*) { g_device_int_enabled = 1; }
void lld_irq_restore_device_int(tag_HKD_DEVICE_INFO*, uint32_t state) { g_device_int_enabled = state ? 1 : 0; }
int lld_irq_local_remove_client(tag_HKD_DEVICE_INFO*, hk_file*) { return 0; }

void SemInit(vyr_device*) {}
void EventInit(vyr_device*) {}
void SemCleanup() {}
void EventCleanup() {}
void SemProcessExit(hk_file*) {}
void EventProcessExit(hk_file*) {}
void VidMemInit(vyr_device*) {}
void VidMemProcessExit(hk_file*, int) {}
void PmInit(tag_HKD_DEVICE_INFO*) {}
void PmProcessExit(tag_HKD_DEVICE_INFO*, hk_file*) {}
void I2cInit(vyr_device*) {}
void I2cProcessExit(hk_file*) {}
void I2WireInit(vyr_device*) {}
void I2WireProcessExit(hk_file*) {}
void SpiInit(vyr_device*) {}
void SpiProcessExit(hk_file*) {}
void GpioInit(vyr_device*) {}
void GpioProcessExit(hk_file*) {}
void BlPwmInit(vyr_device*) {}
void BlPwmProcessExit(hk_file*) {}
void CecInit(vyr_device*) {}
void CecProcessExit(hk_file*) {}

int lld_hw_init(void*, vyr_device*) { return 1; }
int lld_oshw_free_irqs(tag_HKD_DEVICE_INFO*, hk_file*) { return 1; }
int lld_oshw_free_all(hk_file*, vyr_device*) { return 1; }

void lld_osmem_unmap_all_shared(hk_file*) {}
void lld_osmem_free_all_shared() {}
void lld_osmem_free_all_contiguous(tag_HKD_DEVICE_INFO*, hk_file*) {}

void lld_bm_local_close_all(tag_HKD_DEVICE_INFO*, hk_file*) {}

void lld_pllw(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}

void I2cIsr(void*, int) {}
void I2WireIsr(void*) {}
void SpiIsr(uint32_t) {}
void lld_spi_dma(uint32_t) {}
void CecIsr(void*, uint32_t, uint32_t) {}

// The ioctl interface: every command answers 0 until the command table is built.
int hwaccess_ioctl(hk_inode*, hk_file*, unsigned int, unsigned long) { return 0; }
