// Test support of the composition manager: the overlay's board of the 2D
// layer's tests (graphics_testing.h) with display 1 on the 1920 x 1080
// mode, board control's output configuration answered by a stand-in, and
// the manager's entries that flip or wait for its thread run while the
// display gives vertical blanks; its frames composed by the thread or at
// once, and the buffers read once the frame under way has ended.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/testing/source_location.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm_internal.h"

namespace pmcmtest {

inline constexpr uint32_t kFullHdMode = 51;
inline constexpr uint32_t kInstance0 = 0x000C;
inline constexpr uint32_t kInstance1 = 0x010C;
inline constexpr HWL_RECT kMain{0, 0, 1080, 1920};
inline constexpr HWL_RECT kPip{540, 1440, 270, 480};

// The output configuration's aspect word that BCM_GetOutputConfig gives
// (3, 16:9, at every set-up); its result is the step "BCM_GetOutputConfig".
void set_output_aspect(uint32_t aspect);

// A GUI picture: blue squares of 32 px on transparent ones.
uint32_t gui_pattern(uint32_t x, uint32_t y, uint32_t seed);

class PmcmBoard : public graphicstest::GraphicsBoard {
 protected:
  void SetUp() override;
  void TearDown() override;
  void initialize(uint32_t instance, uint32_t* handle, HWL_RECT main = kMain);
  void terminate(uint32_t handle);
  // `n` frames of the composition thread, each asked for by a refresh.
  bool frames(uint32_t n);
  // The frame under way ended (it holds the composition lock) and the
  // engine has drawn all it was given: the buffers can be read.
  static void settle();
  void compose_now(uint32_t n = 1);
  static uint32_t buffer_pixel(uint32_t buffer, uint32_t x, uint32_t y);
  // The buffer last shown.
  static uint32_t shown_buffer() { return pmcm_global().frontIndex ? 1 : 0; }
  // A 32-bit shareable surface (any context may read it, as the
  // composition's does the GUI's).
  uint32_t surface(uint32_t width, uint32_t height);

  HWL_HANDLE display_ = nullptr;
  // Records lent to the manager live as long as the fixture: the thread may
  // compose them until tear-down.
  PmcmSurface gui_{};
  PmcmDirtyRect dirty_{};
  PmcmEnvArea area_{};
  PmcmEnvNode node_{};
};

// Moves the board's clock `step_ms` at a time until `done` holds: false once
// `bound_ms` of board time have gone by without it. Each step is followed
// by a nap of a millisecond, so the set's threads run on what the step
// brought; a loaded host stretches the naps and so the wait in real time,
// but the bound is the board's and never trips early.
template <typename Done>
bool advance_until(Done done, uint64_t bound_ms, const char* what, uint64_t step_ms = 10,
                   vyrtest::source_location where = vyrtest::source_location::current()) {
  for (uint64_t t = 0; t < bound_ms; t += step_ms) {
    if (done()) return true;
    pc::advance(step_ms * 1000000ull);
    timespec nap{0, 1000000};
    ::nanosleep(&nap, nullptr);
  }
  if (done()) return true;
  std::fprintf(stderr, "%s:%u: waited %llu ms of board time for %s: it never came\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<unsigned long long>(bound_ms), what);
  return false;
}

// The ticker band of a buffer (rows 49 to 49 + text height + 11), row by row.
std::vector<uint32_t> band(uint32_t buffer);

}  // namespace pmcmtest
