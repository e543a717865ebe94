// The overlay engine's entries not built yet that its neighbours call (see
// ovl_neighbours.h): each is a named empty step that records its call in
// the step journal (platform/steps) and answers what a test scripted, else
// 0. Building an entry moves it from here into its own file.
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

#include "platform/steps/step_journal.h"

uint32_t ovlhki_overlay_busy(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return static_cast<uint32_t>(steps::step("ovlhki_overlay_busy", info, overlay));
}
uint32_t ovlhki_overlay_running(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return static_cast<uint32_t>(steps::step("ovlhki_overlay_running", info, overlay));
}
