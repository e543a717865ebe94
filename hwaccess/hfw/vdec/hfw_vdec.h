// The analogue video decoder's gain monitor: the AGC mode and gain the
// decoder command parser sets, and the supervision step the periodic timer
// interrupt runs on every tick while the monitor is on and the mode is one
// of the two automatic ones (1 and 2).
//
// The user side's decoding engine names its operations HfwVdec_ too; the
// names here are the kernel's own three and no other, so that the one host
// process that holds both sides links each name once.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

// Decoder registers (byte offsets in the register aperture).
inline constexpr uint32_t HFW_VDEC_AGC_CONTROL = 0xA880;
inline constexpr uint32_t HFW_VDEC_AGC_LOOP = 0xA408;
inline constexpr uint32_t HFW_VDEC_AGC_FILTER = 0xA8A0;
inline constexpr uint32_t HFW_VDEC_AGC_BOOST = 0xA3B8;
inline constexpr uint32_t HFW_VDEC_AGC_GAIN = 0xA3C0;
inline constexpr uint32_t HFW_VDEC_AGC_MODE_STATUS = 0xA294;  // bits 16-18 the mode, bit 31 set by the monitor
inline constexpr uint32_t HFW_VDEC_READOUT_INDEX = 0xA8AC;
inline constexpr uint32_t HFW_VDEC_READOUT = 0xA850;
inline constexpr uint32_t HFW_VDEC_AGC_REFERENCE = 0xA380;
inline constexpr uint32_t HFW_VDEC_AGC_STATUS = 0xA384;
inline constexpr uint32_t HFW_VDEC_MODE_STATUS_NEUTRAL = 0xFFFF7800;  // the stored mode applies
inline constexpr uint32_t HFW_VDEC_BOOST_ON = 0x1CA0;
inline constexpr uint32_t HFW_VDEC_BOOST_LIMIT = 663;  // relative level g below which the boost is on

// Stores the enable; answers 1.
uint32_t HfwVdec_MonitorEn(tag_HKD_DEVICE_INFO* dev, uint32_t enable);
// Stores mode and gain; modes 0, 3 and 4 write their settled register set at
// once, the other modes nothing. Answers 1.
uint32_t HfwVdec_SetAgc(tag_HKD_DEVICE_INFO* dev, uint32_t mode, uint32_t gain);
// One supervision step (the timer tick).
void HfwVdec_MonitorAgc(tag_HKD_DEVICE_INFO* dev);
