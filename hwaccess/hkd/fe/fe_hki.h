// The kernel side of the two front ends (component 24): one record per
// front end, the component's commands, and the lock monitor that the
// scheduler's idle task runs: it polls the demodulator's FAT and FDC lock
// bits and times the tuner's take-over-point (TOP) re-evaluation with a
// growing interval, and reports what it sees to user space.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t HKD_COMPONENT_FE = 24;
inline constexpr int FE_HKI_COUNT = 2;
inline constexpr uint32_t FE_INDIRECT_REG = 0x4400;
inline constexpr uint32_t FE_FAT_LOCK_REG = 0xF091;
inline constexpr uint32_t FE_FDC_LOCK_REG = 0xF097;

enum : uint32_t {
  FE_HKI_SET_CONFIG = 1,
  FE_HKI_OPEN = 2,
  FE_HKI_CLOSE = 3,
  FE_HKI_ENABLE_LOCK_MONITOR = 4,
  FE_HKI_DISABLE_LOCK_MONITOR = 5,
  FE_HKI_ENABLE_MSVC_CALLBACK = 6,
  FE_HKI_DISABLE_MSVC_CALLBACK = 7,
  FE_HKI_SET_TEST = 8,
  FE_HKI_COMMAND = 9,
  FE_HKI_TOP_RESET = 10,
  FE_HKI_AUX_SET = 11,
  FE_HKI_AUX_CLEAR = 12,
  FE_HKI_UNDEFINED = 8,  // the result of an unknown command
};

// Events, also the event numbers of the outgoing messages.
enum : uint32_t {
  FE_HKI_FAT_LOCK = 0x10,
  FE_HKI_FAT_UNLOCK = 0x20,
  FE_HKI_FDC_LOCK = 0x40,
  FE_HKI_FDC_UNLOCK = 0x80,
  FE_HKI_TOP = 0x100,
  FE_HKI_MULTI = 0x200,
};

struct FeHkiRecord {
  uint32_t reserved;
  uint32_t open;
  uint32_t monitorEnabled;
  uint32_t cleared;
  uint32_t auxFlag;
  uint32_t topResetRequest;
  uint32_t config;
  uint32_t testValue;
};
static_assert(sizeof(FeHkiRecord) == 32);

struct FeHkiMonitor {
  uint32_t busy;
  uint32_t lastFe;
  uint32_t topCounter;
  uint32_t topStep;
  uint32_t pollCounter;
  uint32_t eventMask;
  uint32_t fatLock;
  uint32_t fdcLock;
};

extern FeHkiRecord g_fe_hki[FE_HKI_COUNT];
extern FeHkiMonitor g_fe_monitor;

uint32_t fehki_init(tag_HKD_DEVICE_INFO* info);
uint32_t fehki_parse(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void hkd_fe_monitor(tag_HKD_DEVICE_INFO* info);
uint8_t _hkd_fe_reg_read(tag_HKD_DEVICE_INFO* info, uint32_t address);
void _hkd_fe_reg_write(tag_HKD_DEVICE_INFO* info, uint32_t address, uint8_t data);
