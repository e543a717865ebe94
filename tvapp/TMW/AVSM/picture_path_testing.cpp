// The kernel overlay engine's part of a decoded picture's way to the panel
// (see picture_path_testing.h).
#include "tvapp/TMW/AVSM/picture_path_testing.h"

#include <atomic>

#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/models/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"

namespace {

constexpr uint64_t kRefreshNs = 16683333;  // 59.94 Hz

std::atomic<bool> g_vblanks{false};
std::atomic<uint64_t> g_next_vblank{0};
std::atomic<bool> g_listener_added{false};

uint64_t vblank_next(void*) {
  if (!g_vblanks.load()) return UINT64_MAX;
  const uint64_t now = pc::now_ns(), next = g_next_vblank.load();
  return next < now ? now : next;
}

void vblank_on_time(void*, uint64_t now) {
  while (g_vblanks.load() && now >= g_next_vblank.load()) {
    g_next_vblank += kRefreshNs;
    chip::intc::set_status(chip::intc::kGenIntStatus, 1);
  }
}

}  // namespace

namespace picturetest {

uint32_t show_decoder(uint32_t vdc_name) {
  uint32_t r = 0;
  {
    HkCpu cpu;
    IntsOff off;
    r = hkdtest::vblank_with_refresh(&vyr_dev.info, 0);
    ovl_overlay_display[0] = 0;
    HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, vdc_name);
    HKI_EnableOverlay(&vyr_dev.info, 0, 1);
  }
  if (r == 0) {
    g_next_vblank = pc::now_ns() + kRefreshNs;
    g_vblanks = true;
    if (!g_listener_added.exchange(true)) pc::add_listener({vblank_next, vblank_on_time, nullptr});
  }
  return r;
}

void stop_vblanks() { g_vblanks = false; }

}  // namespace picturetest
