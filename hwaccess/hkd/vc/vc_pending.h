// The capture scaler coefficients, the HDMI gamut metadata and the source
// connection of an HDMI channel, as the capture service calls them. They
// are built on their own; until then they are the empty steps of
// vc_pending.cpp (recorded in platform/steps, answering 0).
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Opcode 73 on a channel fed by the HDMI receiver (port 0), STOP of such a
// channel.
void VCHKI_OnSourceConnect(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t port);
void VCHKI_OnSourceDisconnect(tag_HKD_DEVICE_INFO* info, uint32_t channel);
// Opcode 74: the coefficient record's words.
void VCHKI_SetScalerCoefficients(tag_HKD_DEVICE_INFO* info, uint32_t channel, const uint32_t* words, uint32_t count);
// Opcode 93: the eight reply words.
void VCHKI_GetGamut(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t* reply);
// The channel's current gamut range set (100 bytes) for a captured
// picture: non-zero when one is valid.
uint32_t VCHKI_GetGamutRange(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* range);
