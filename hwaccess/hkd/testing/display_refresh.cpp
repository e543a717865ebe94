// Display 0 showing a video decoder and its vertical blank on the board
// clock (see display_refresh.h).
#include "hwaccess/hkd/testing/display_refresh.h"

#include <atomic>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"

namespace hkdtest {
namespace {

std::atomic<bool> g_vblanks{false};
std::atomic<uint64_t> g_next_vblank{0};
std::atomic<uint32_t> g_vline_bit{0};
std::atomic<bool> g_listening{false};

// The listener's next deadline: UINT64_MAX while the blanks are off, and never a time already
// past, since an overdue blank is answered with the current time.
uint64_t vblank_next(void*) {
  if (!g_vblanks.load()) return UINT64_MAX;
  const uint64_t now = pc::now_ns(), next = g_next_vblank.load();
  return next < now ? now : next;
}

// Works off every overdue period, stepping by whole periods so the beat does not drift when the
// call comes late: 40 ms past the deadline gives three rounds, for 0, 16.7 and 33.4 ms.
void vblank_on_time(void*, uint64_t now) {
  while (g_vblanks.load() && now >= g_next_vblank.load()) {
    g_next_vblank += kRefreshNs;
    chip::intc::set_status(chip::intc::kGenIntStatus, 1);
    if (const uint32_t vline = g_vline_bit.load()) chip::intc::set_status(chip::intc::kGenIntStatus, vline);
  }
}

}  // namespace

uint32_t show_decoder(uint32_t vdc_name) {
  HkCpu cpu;
  IntsOff off;
  const uint32_t r = vblank_with_refresh(&vyr_dev.info, 0);
  ovl_overlay_display[0] = 0;
  HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, vdc_name);
  HKI_EnableOverlay(&vyr_dev.info, 0, 1);
  return r;
}

int start_vblanks(uint32_t vline_bit) {
  g_vline_bit = vline_bit;
  // The deadline is set before the flag, because a listener left from an earlier start would
  // otherwise act on the old deadline.
  g_next_vblank = pc::now_ns() + kRefreshNs;
  g_vblanks = true;
  return g_listening.exchange(true) ? 0 : pc::add_listener({vblank_next, vblank_on_time, nullptr});
}

void stop_vblanks() { g_vblanks = false; }

}  // namespace hkdtest
