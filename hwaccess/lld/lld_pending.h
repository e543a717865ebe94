// Services of the driver and the firmware frame that the module frame calls
// at load, unload, open and release, and which are built in their own
// source files as they come. Until then each is an empty step, all of them
// kept together in lld_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Firmware frame.
void lld_init_hkd_tasklets();
int hkd_init_device(tag_HKD_DEVICE_INFO* info);    // 0 when the firmware device started
int hkd_deinit_device(tag_HKD_DEVICE_INFO* info);  // 0 when it stopped
// Firmware interrupt core: serves firmware line `line`; answers bit 0 to
// wake interrupt-status readers, bit 1 to wake bus-master waiters.
uint32_t hkd_interrupt_handler(tag_HKD_DEVICE_INFO* info, int line);

// Notification queues.
void lld_init_message_queues();
void lld_clear_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Interrupt clients.
void lld_init_interrupt_data(tag_HKD_DEVICE_INFO* info);
uint32_t lld_irq_disable_device_int(tag_HKD_DEVICE_INFO* info);
void lld_irq_enable_device_int(tag_HKD_DEVICE_INFO* info);
void lld_irq_restore_device_int(tag_HKD_DEVICE_INFO* info, uint32_t state);
int lld_irq_local_remove_client(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Kernel objects, memory, buses and devices: start at load, per-process
// clean-up at release, end at unload.
void SemInit(vyr_device* dev);
void EventInit(vyr_device* dev);
void SemCleanup();
void EventCleanup();
void SemProcessExit(hk_file* client);
void EventProcessExit(hk_file* client);
void VidMemInit(vyr_device* dev);
void VidMemProcessExit(hk_file* client, int last_client);
void PmInit(tag_HKD_DEVICE_INFO* info);
void PmProcessExit(tag_HKD_DEVICE_INFO* info, hk_file* client);
void I2cInit(vyr_device* dev);
void I2cProcessExit(hk_file* client);
void I2WireInit(vyr_device* dev);
void I2WireProcessExit(hk_file* client);
void SpiInit(vyr_device* dev);
void SpiProcessExit(hk_file* client);
void GpioInit(vyr_device* dev);
void GpioProcessExit(hk_file* client);
void BlPwmInit(vyr_device* dev);
void BlPwmProcessExit(hk_file* client);
void CecInit(vyr_device* dev);
void CecProcessExit(hk_file* client);

// Hardware resource registry.
int lld_hw_init(void* ignored, vyr_device* dev);
int lld_oshw_free_irqs(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_oshw_free_all(hk_file* client, vyr_device* dev);

// Kernel memory: the process's shared mappings and contiguous blocks, and
// all shared blocks at the last release.
void lld_osmem_unmap_all_shared(hk_file* client);
void lld_osmem_free_all_shared();
void lld_osmem_free_all_contiguous(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Bus master.
void lld_bm_local_close_all(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Clocks: the chip's PLL registers.
void lld_pllw(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t value);

// Interrupt service routines of the bus drivers.
void I2cIsr(void* ctx, int bus);
void I2WireIsr(void* ctx);
void SpiIsr(uint32_t status);
void lld_spi_dma(uint32_t status);
void CecIsr(void* ctx, uint32_t pending, uint32_t enable);
