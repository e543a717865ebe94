// The hardware resource registry and the per-component clean-up functions.
//
// Every chip component of the chip library reserves the hardware it drives
// (ioctl 0x22) when it opens an instance and gives it back (0x23) when it
// closes. The registry keeps, per resource kind, which client holds which
// resource id and how many times. Releasing a reservation runs the kind's
// clean-up with a count of 1; when a client's file is released (the
// process closed the device or died), every reservation it still holds
// runs the clean-up with its whole count and the forced flag, which also
// stops the hardware the component drove. The clean-ups repair the
// components' shared records in the chip library's frame block `HWLFramex`
// (registered with ioctl 0x2B), addressed through hwaccess/uapi/hwl_framex.h.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

// Component codes (`HWL_COMPONENT`) that name the resource kinds.
enum : uint32_t {
  LLD_HW_FRAMEWORK = 0,
  LLD_HW_1394 = 1,
  LLD_HW_AADC = 2,
  LLD_HW_APR = 3,
  LLD_HW_HDMI = 4,
  LLD_HW_ADC = 5,
  LLD_HW_AM = 6,
  LLD_HW_AP = 7,
  LLD_HW_AVDC = 8,
  LLD_HW_DISP = 9,
  LLD_HW_IC = 10,
  LLD_HW_I2SI = 11,
  LLD_HW_I2SO = 12,
  LLD_HW_OVL = 13,
  LLD_HW_SI = 14,
  LLD_HW_SMC = 15,
  LLD_HW_SPDIF = 16,
  LLD_HW_STC = 17,
  LLD_HW_TSPF = 18,
  LLD_HW_TSPI = 19,
  LLD_HW_VC = 20,
  LLD_HW_VDC = 21,
  LLD_HW_GFX = 22,
  LLD_HW_CA = 23,
  LLD_HW_FE = 24,
  LLD_HW_CE = 25,
};

// A clean-up: (firmware context, client, clean-up block or null, resource
// id, references to drop, forced). Its result is not used.
using LldCleanup = int (*)(tag_HKD_DEVICE_INFO* info, hk_file* client, void* block, uint32_t resource_id,
                           uint32_t count, uint32_t forced);

struct LldHwKind {
  uint32_t kind;
  uint32_t max_clients;
  LldCleanup cleanup;
};
// The 28 rows in component order; rows 26 and 27 are empty.
extern const LldHwKind lld_hw_kind_table[LLD_HW_KINDS];

// The first open of the device builds the slot arrays. Answers 1.
int lld_hw_init(void* ignored, vyr_device* dev);
// ioctl 0x22 and 0x23 on the kernel copy of {chip, kind, resource id}: 1
// done, 0 refused.
int lld_oshw_alloc(hk_file* client, vyr_device* dev, const vyrhw_words3* req);
int lld_oshw_free(hk_file* client, vyr_device* dev, const vyrhw_words3* req);
// The release of a client's file: every reservation it still holds. Answers 1.
int lld_oshw_free_all(hk_file* client, vyr_device* dev);
// The entry of a kind and its index, or null.
HW_RESOURCE* lld_oshw_find_kind(vyr_device* dev, uint32_t kind, int* index);

// ---- The clean-ups ----------------------------------------------------------------

int lld_framework_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_1394_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_aadc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_apr_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_adc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_am_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_ap_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_avdc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_disp_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_ic_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_i2si_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_i2so_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_ovl_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_si_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_smc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_spdif_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_stc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_tspf_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_tspi_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_vc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_vdc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
int lld_ca_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void*, uint32_t, uint32_t, uint32_t);
