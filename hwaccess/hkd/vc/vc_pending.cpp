// Empty steps of the capture service (see vc_pending.h).
#include "hwaccess/hkd/vc/vc_pending.h"

#include "platform/steps/step_journal.h"

// Each function hands its own name and its arguments unchanged to steps::step and touches neither
// registers nor channel state itself. VCHKI_GetGamutRange alone passes the step's result on, cut
// to 32 bits, so a step answering 0 tells the caller that no range is valid.
void VCHKI_OnSourceConnect(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t port) {
  steps::step("VCHKI_OnSourceConnect", info, channel, port);
}
void VCHKI_OnSourceDisconnect(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  steps::step("VCHKI_OnSourceDisconnect", info, channel);
}
void VCHKI_SetScalerCoefficients(tag_HKD_DEVICE_INFO* info, uint32_t channel, const uint32_t* words, uint32_t count) {
  steps::step("VCHKI_SetScalerCoefficients", info, channel, words, count);
}
void VCHKI_GetGamut(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t* reply) {
  steps::step("VCHKI_GetGamut", info, channel, reply);
}
uint32_t VCHKI_GetGamutRange(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* range) {
  return static_cast<uint32_t>(steps::step("VCHKI_GetGamutRange", info, channel, range));
}
