// Services of the driver and the firmware frame that the module frame calls
// at load, unload, open and release, and which are built in their own
// source files as they come. Until then each is an empty step, all of them
// kept together in lld_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Firmware frame (hwaccess/hkd/frame): lld_init_hkd_tasklets, hkd_init_device
// (1 when the firmware device started), hkd_deinit_device (1), hkd_put_message.
#include "hwaccess/hkd/frame/hkd_frame.h"
// Firmware interrupt core and routing (built in hwaccess/hkd/frame/hkd_irq.cpp,
// hkd_isr.cpp) and the interrupt clients (built in lld_irq.cpp).
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_irq.h"

// Kernel objects, memory and power: start at load, per-process clean-up at
// release, end at unload.
void PmInit(tag_HKD_DEVICE_INFO* info);
void PmProcessExit(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Hardware resource registry.
int lld_hw_init(void* ignored, vyr_device* dev);
int lld_oshw_free_all(hk_file* client, vyr_device* dev);

// The display-list manager (built in hwaccess/hkd/frame/dlm.cpp) and the
// video-decoder host (hwaccess/hkd/vdc), its picture handler among them.
#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/vdc/vdc.h"

// Firmware services built later that the firmware frame calls: interrupt
// core and routing, components' start, parsers and idle-task jobs, the
// heartbeat, and the audio post-processing tasklet.
uint32_t HkiAudIsrInit(tag_HKD_DEVICE_INFO* info);
uint32_t HkiPVRIsrInit(tag_HKD_DEVICE_INFO* info);
uint32_t fehki_init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiClockRecoveryInit(tag_HKD_DEVICE_INFO* info);
uint32_t ISR_SMC_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HkiAudParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HKI_SmcHandler(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HkiParseStcCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HkiPVRParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t fehki_parse(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void hkd_fe_monitor(tag_HKD_DEVICE_INFO* info);
void hkd_apr_preprocess(tag_HKD_DEVICE_INFO* info);
void HKIAPR_PostProcessTasklet(unsigned long data);

// Interrupt service routines built later, entered in the firmware's
// interrupt service lists, and the routines the timer interrupt and the
// interrupt glue call on every tick, heartbeat and event.
void HkiAudIsrHandler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD1(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD2(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD3(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD4(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void Hki_StcErrExceeded(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ISR_SMC_0_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ISR_SMC_1_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ISR_SMC_2_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void HkiAdcFsDetection(tag_HKD_DEVICE_INFO* info);
void RtcHeartBeat(tag_HKD_DEVICE_INFO* info);
void lld_sign_of_life_print(tag_HKD_DEVICE_INFO* info);

// ---- Routines of the ioctl commands, served by later services ----------------
// Each keeps the name and arguments its service specifies; until the service
// is built its step here does nothing and answers a neutral value.
struct vyrhw_int_client_req;
struct vyrhw_words3;
struct vyrhw_strmif_req;
struct vyrhw_rtc_req;
struct vyrhw_xclk_req;

// Hardware resource reservations: 1 done, 0 failed.
int lld_oshw_alloc(hk_file* client, vyr_device* dev, const vyrhw_words3* req);
int lld_oshw_free(hk_file* client, vyr_device* dev, const vyrhw_words3* req);

// Real-time clock on the kernel copy of its record.
int RtcOperation(vyrhw_rtc_req* req);

// Power management and caches.
void PmPowerSaving(tag_HKD_DEVICE_INFO* info, uint32_t release, uint32_t mask_low, uint32_t mask_high,
                   uint32_t splash);
void invalidate_data_cache(uint32_t address, uint32_t length);
// XCLK power saving on the record {delay unit, wake table}: the wake index, or -1.
int32_t lld_xclk_power_saving(tag_HKD_DEVICE_INFO* info, vyrhw_xclk_req* req);

// Register-access log, sign of life and heartbeat.
void lld_print_reg_access_buff();
void lld_log_registers_access(uint32_t access, uint32_t value);
int lld_sign_of_life_print_en(uint32_t enable);
int lld_enable_heart_beat(tag_HKD_DEVICE_INFO* info, uint32_t on);

// Clocks and PLL register access (built in lld_clock.cpp).
#include "hwaccess/lld/lld_clock.h"

// The buses and devices (built in their own files: start at load, per-process
// clean-up at release, interrupt routines and the ioctl operations).
#include "hwaccess/lld/lld_bm.h"
#include "hwaccess/lld/lld_cec.h"
#include "hwaccess/lld/lld_gpio.h"
#include "hwaccess/lld/lld_i2c.h"
#include "hwaccess/lld/lld_i2wire.h"
#include "hwaccess/lld/lld_pwm.h"
#include "hwaccess/lld/lld_spi.h"
// Stream interface, ioctl 0x26 (built in lld_strmif.cpp).
#include "hwaccess/lld/lld_strmif.h"

// Firmware event log of register writes (the video firmware libraries log
// every register write with the value read back): hwaccess/hkd/dbg/hkd_dbg.h.
