// Loopback pass planning: whether a picture loops back, which processing
// stage it takes (Adv, NRP, NRHD, HDMFD, EGAD), how many passes the plan
// has, how many of them halve the width, and the passes' ratios.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/lld/lld_device.h"

// The loopback feature mask's bits the planner reads.
inline constexpr uint32_t kLbMaskAdv = 1u << 0;
inline constexpr uint32_t kLbMaskEgad = 1u << 4;
inline constexpr uint32_t kLbMaskNrp = 1u << 6;
inline constexpr uint32_t kLbMaskNrhd = 1u << 8;
inline constexpr uint32_t kLbMaskHdmfd = 1u << 11;
inline constexpr uint32_t kLbMaskHdProgressive = 1u << 17;
// The display whose HD stages may run.
inline constexpr uint32_t kLbHdDisplayKind = 144;

// Fills vlb->LoopbackCntrl and the state's TotalNumOfPasses for the picture
// of vlb->PanScanResult on overlay 0 to 2.
void LoopbackAlgorithm(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay);

// A width halved by one pre-down-scale pass of ratio h_ratio (16.16).
uint32_t ovl_lb_halve_width(uint32_t width, uint32_t h_ratio);
// Whether the picture's surface format is one the loopback takes (11, 12,
// 13, 16), and the format (0 without a surface).
uint32_t ovl_lb_picture_format(const tag_PICT_DESC* picture);
bool ovl_lb_format_supported(uint32_t format);
// 0x4865, 0x4872 and 0x4884.
bool ovl_lb_newer_chip(uint32_t device_word);
