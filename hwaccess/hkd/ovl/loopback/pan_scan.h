// Pan-and-scan: which part of a picture each of its fields shows and where
// on the display it lands (aspect fit by bars, fill and zoom, the MPEG-2
// centre offsets, the 1088-line crop, crops, offsets, parity and shifts),
// and the parameters of the anamorphic (horizontally varying) stretch.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"

// Fills vlb->PanScanResult and the anamorphic results from the descriptor;
// source is kPanScanFromCapture or kPanScanFromDecoder.
void PanScanAlgorithm(PanScanDescriptor* descriptor, VLB_Info* vlb, const ModeInfo* mode, uint32_t source);

// The anamorphic stretch of a source a pixels wide over a window b pixels
// wide, the picture's aspect factor c and the display's d (16.16): fills
// the record's four results, or clears them when there is none.
void AnamorphicAlgorithm(AnamorphicOptionRecord* record, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The MPEG-1 pel aspect ratios (height over width, 16.16) by code; codes 0
// and 15 are 1.0.
uint32_t ovl_mpeg1_pel_aspect(uint32_t code);
