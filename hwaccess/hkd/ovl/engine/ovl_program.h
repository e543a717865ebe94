// The overlay-to-display programming: one display buffer (DisplayOutput)
// on one overlay scaler, through the overlay set-up and the scaler's
// register writer, with the scaler's loopback reader switched off; and the
// colour control: the setting of a colour matrix and its registers.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;

// Flags: bits 0 and 1 the scaler (0 OV0, 1 OV1, 2 OV2), bit 7 a reset of
// the scaler's register record (cleared, forced, written). 1 always.
uint32_t ProgramOverlayToDisplay(tag_HKD_DEVICE_INFO* info, uint32_t flags, DisplayOutput* output, ModeInfo* mode);

// The register record and the descriptor the programming keeps for all
// scalers (tests read them).
OverlayRegFields* ovl_program_regfields();
const OverlayDescriptor* ovl_program_descriptor();

// The setting into scaler s's colour-converter registers (0x12C0-0x12D4
// and 0x1278 on OV0, 0x800 higher on OV1, 0x400 higher on OV2); kind 0 or
// a scaler above 2 writes nothing.
void SetColConRegister(tag_HKD_DEVICE_INFO* info, const ColConSetting* setting, uint32_t scaler);
