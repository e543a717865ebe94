// The idle entries of the firmware frame's component interface table that
// belong to the capture family: the graphics component's parser accepts
// every message and answers none, the third vertical-blank entry and the
// loopback hand-over to graphics do nothing.
#include "hwaccess/hkd/vc/hki_vc.h"

uint32_t gfxhki_parse_message(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void c3hki_vblank_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void LBtoGFX() {}
