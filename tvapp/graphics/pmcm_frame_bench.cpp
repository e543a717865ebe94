// Benchmark: one GUI frame of the composition manager, PMCM_ComposeNow from
// entry to return, on the host machine with the chip model's 2D engine and
// display, as the running set composes a full-screen GUI redraw: the
// 960 x 540 GUI surface (copy mode 1, one dirty rectangle over all of it,
// squares of opaque, half and no alpha) into the back buffer, the flip,
// which waits for the display's next vertical blank, and the same area
// again into the buffer taken off the screen. Frames asked for at any
// moment of the display's period (as the GUI's redraws come) give the
// frame's median against the goal (at most 16 ms); frames back to back (an
// animation) give the rate the flips allow. There is no peer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/chip/models/video/engine2d_model.h"
#include "platform/fs/workdir.h"
#include "platform/testing/bench_result.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/bench_chip_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/pmcm.h"

namespace {

constexpr uint32_t kWidth = 960, kHeight = 540;
constexpr int kFrames = 30;
constexpr double kGoalMs = 16.0;

using Clock = std::chrono::steady_clock;

// The GUI's picture: squares of 30 px, opaque, half-transparent and clear.
uint32_t gui_pixel(uint32_t x, uint32_t y) {
  switch ((x / 30 + y / 30) % 3) {
    case 0: return 0xFF2040E0u;
    case 1: return 0x80E0C020u ^ (x * 0x010203u & 0x00FFFFFFu);
    default: return 0;
  }
}

}  // namespace

int main() {
  chiptest::BenchChip bench;
  HwlProcessContext* chip = bench.open("pmcm_frame_bench");
  if (!chip) return 1;
  // The panel's display on the full-HD mode, as the set runs it.
  HWL_HANDLE display = nullptr;
  uint32_t already = 0;
  if (HwlDisp_Open(&display, chip, 1, HWL_MODE_SHARED, &already) != 0 || HwlDisp_SetMode(display, 51) != 0) {
    std::fprintf(stderr, "pmcm_frame_bench: the display did not take its mode\n");
    return 1;
  }
  // The set runs in /KOVA, where the composition finds its ticker font.
  if (bfs::chdir("/KOVA") != 0) {
    std::fprintf(stderr, "pmcm_frame_bench: the board has no /KOVA\n");
    return 1;
  }
  uint32_t handle = 0;
  const HWL_RECT main_window{0, 0, 1080, 1920}, pip_window{540, 1440, 270, 480};
  if (PMCM_Initialize(PMCM_INSTANCE_1, &handle, main_window, pip_window) != 0) {
    std::fprintf(stderr, "pmcm_frame_bench: the composition manager did not start\n");
    return 1;
  }
  // The GUI's surface, in a context of its own as the GUI's is.
  BclContext* gui = nullptr;
  uint32_t surface = 0;
  const uint32_t format[] = {kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclBuffers, 1, kBclEnd};
  uint32_t count = 0;
  BclConfig** configs = bclChooseFormat(format, &count);
  const uint32_t attributes[] = {kBclWidth,         kWidth, kBclHeight, kHeight, kBclShareable, 1,
                                 kBclDisplayBuffer, 0,      kBclEnd};
  if (bclCreateContext(&gui, 0x3E00003) != 0 || configs == nullptr || count == 0 ||
      bclCreateSurface(gui, configs[0], attributes, &surface) != 0) {
    std::fprintf(stderr, "pmcm_frame_bench: no GUI surface\n");
    return 1;
  }
  bclDestroyFormat(configs);
  uint32_t pitch = 0;
  bclGetSurfaceAttribute(surface, kBclPitch, &pitch);
  auto* pixels = static_cast<uint32_t*>(bclGetSurfacePointer(surface));
  if (pixels == nullptr) {
    std::fprintf(stderr, "pmcm_frame_bench: the GUI surface has no pixels\n");
    return 1;
  }
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) pixels[y * pitch + x] = gui_pixel(x, y);
  }

  PmcmDirtyRect dirty{};
  PmcmSurface record{};
  record.width = kWidth;
  record.height = kHeight;
  record.surface = surface;
  record.dirtyRects = &dirty;
  record.copyMode = 1;
  record.visible = 1;
  if (PMCM_SetRendSurface(handle, &record, 0) != 0 || PMCM_Start(handle) != 0) {
    std::fprintf(stderr, "pmcm_frame_bench: the GUI surface was not taken\n");
    return 1;
  }
  // One frame as the GUI asks for it: the redrawn area under the surface
  // lock, then composed.
  auto frame = [&] {
    PMCM_LockRendSurface(handle, &record, 1);
    dirty = {kWidth, kHeight, 0, 0, nullptr};
    record.dirty = 1;
    PMCM_LockRendSurface(handle, &record, 0);
    const auto t0 = Clock::now();
    PMCM_ComposeNow(handle);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  frame();
  const chip::engine2d::Stats before = chip::engine2d::stats();
  frame();
  const uint32_t engine_pixels = chip::engine2d::stats().pixels - before.pixels;
  // Pauses of 0 to 16 ms before the frames, a fixed sequence.
  uint32_t seed = 20251230;
  std::vector<double> any_moment, back_to_back;
  for (int i = 0; i < kFrames; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % 16000));
    any_moment.push_back(frame());
  }
  for (int i = 0; i < kFrames; ++i) back_to_back.push_back(frame());
  const double any = vyrbench::median(any_moment), animation = vyrbench::median(back_to_back);
  std::printf(
      "one GUI frame of the composition manager: a full-screen %u x %u redraw, %u pixels through the 2D "
      "engine, the flip waiting for the display; median of %d frames\n",
      kWidth, kHeight, engine_pixels, kFrames);
  std::printf("  asked for at any moment   PMCM_ComposeNow %8.3f ms/frame   goal <= %.0f ms %s\n", any, kGoalMs,
              any <= kGoalMs ? "met" : "missed");
  std::printf("  back to back (animation)  PMCM_ComposeNow %8.3f ms/frame   %.1f frames/s\n", animation,
              animation > 0 ? 1000.0 / animation : 0.0);
  vyrbench::result("gui_frame_any_moment", any, vyrbench::kNoPeer, "ms", "ours<=16");
  vyrbench::result("gui_frame_back_to_back", animation, vyrbench::kNoPeer, "ms");
  PMCM_RemoveRendSurface(handle, &record);
  PMCM_Terminate(handle);
  bclDestroySurface(surface);
  bclDestroyContext(gui);
  HwlDisp_Close(display);
  HwlClose(chip);
  bfs::chdir("/");
  return 0;
}
