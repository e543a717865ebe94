// Computer (VGA) and component sources measured from captured frames: the
// capture window moved to the source's origin, the buffers filled, the
// capture paused and the pixels scanned for the first bright rows and
// columns; the sampling phase with the least frame-to-frame noise; the
// line length from the width of the active picture. Also the capture
// restarted with the signal's window, the stored position offsets applied
// and the capture memory cleared to black.
//
// Pixels are read and written in video memory through its CPU mapping; a
// buffer the capture reports outside the mapped video memory is neither
// read nor written.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
// A row or column counts as bright only when its sum passes 65536. That takes 86 full white RGB
// pixels (86 * 765 = 65790) or 258 luma samples of 255, so a few stray bright pixels do not make
// an edge.
constexpr uint32_t kBright = 0x10000;  // a line of samples summing above it is bright
constexpr uint32_t kPhases = 32;
constexpr uint32_t kPhaseBuffers = 4;
constexpr uint32_t kMaxBuffers = 16;
constexpr uint32_t kEdgeLimit = 50;  // a VGA edge further than this from the window is not taken

// ---- Pixels in video memory --------------------------------------------------------------------------

struct VideoMemory {
  // With a null base, holds() refuses each range, so an unmapped aperture gives dark samples and
  // fills that do nothing rather than a fault.
  uint8_t* base = nullptr;
  uint32_t size = 0;
  VideoMemory()
      : base(static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture))),
        size(VyrCore_GetAperSize(kChip, kVideoMemoryAperture)) {}
  // The offset is compared first so that size - offset cannot wrap, and the length is never added
  // to the offset. With a size of 0x1000, 16 bytes at 0xFF0 fit and 17 do not.
  bool holds(uint64_t offset, uint64_t bytes) const { return base && offset <= size && bytes <= size - offset; }
  // A range that is only partly inside the mapping is not filled at all; it is not cut down to the
  // part that fits.
  void fill(uint32_t offset, uint64_t bytes, uint8_t value) const {
    if (holds(offset, bytes)) std::memset(base + offset, value, static_cast<size_t>(bytes));
  }
};

// A captured picture: an RGB buffer of 4 bytes a pixel or a luma plane of
// one byte a pixel, `lines` lines of `pitch` bytes from `offset`.
struct Picture {
  // Borrowed: the VideoMemory must outlive the picture. It is null in a default picture, which is
  // why sample() and pixel() test valid before they use it.
  const VideoMemory* memory = nullptr;
  uint32_t offset = 0;
  uint32_t pitch = 0;
  uint32_t lines = 0;
  bool rgb = true;
  // False until a buffer has been found. Such a picture samples as 0 everywhere, so the edge scans
  // find nothing and the measurements keep the window they had.
  bool valid = false;

  // One sample: the three colour bytes summed, or the luma byte; 0 outside
  // the picture or the mapped memory.
  uint32_t sample(uint32_t row, uint32_t column) const {
    if (!valid || row >= lines) return 0;
    const uint32_t bytes = rgb ? 4 : 1;
    // The whole pixel must fit in the line, or the read would run on into the next one. With a
    // pitch of 2560 in RGB, column 639 ends at byte 2560 and is read; column 640 gives 0.
    if (uint64_t{column} * bytes + bytes > pitch) return 0;
    const uint64_t at = uint64_t{offset} + uint64_t{row} * pitch + uint64_t{column} * bytes;
    if (!memory->holds(at, bytes)) return 0;
    const uint8_t* p = memory->base + at;
    return rgb ? uint32_t{p[0]} + p[1] + p[2] : p[0];
  }
  // Steps 4 bytes a pixel whatever the rgb flag says, so it is for packed pictures only. Null
  // means outside the picture or the mapping, and the caller has to test for it.
  const uint8_t* pixel(uint32_t row, uint32_t column) const {
    const uint64_t at = uint64_t{offset} + uint64_t{row} * pitch + uint64_t{column} * 4;
    if (!valid || row >= lines || uint64_t{column} * 4 + 4 > pitch || !memory->holds(at, 4)) return nullptr;
    return memory->base + at;
  }
  // The brightness tests: the samples added one by one until the sum passes
  // the threshold.
  bool bright_row(uint32_t row, uint32_t width) const {
    // The early return keeps the sum from overflowing: it stops at the first sample past the
    // threshold, at most 765 above it.
    uint32_t sum = 0;
    for (uint32_t c = 0; c < width; ++c) {
      sum += sample(row, c);
      if (sum > kBright) return true;
    }
    return false;
  }
  bool bright_column(uint32_t column, uint32_t height) const {
    uint32_t sum = 0;
    // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
    // and a height of 0 reads nothing.
    for (uint32_t r = height; r-- > 0;) {
      sum += sample(r, column);
      if (sum > kBright) return true;
    }
    return false;
  }
};

// ---- The instance and its capture ------------------------------------------------------------------

struct Capture {
  // Points into gpAVSM and is not owned. The decode pointer stays null for an instance that is not
  // analogue or has no decoder, and the entry points return success on that without touching the
  // capture.
  AVSM_INSTANCE_CONTEXT* ctx = nullptr;
  AVSM_ANALOG_VIDEO_DECODE* decode = nullptr;
  HWL_HANDLE VcHandle = nullptr;
};

// 4 for a handle that is not the stream manager's, else 0; an analogue
// instance's capture when its video sink is connected.
int32_t capture_of(uint32_t handle, Capture* c) {
  // The entry points call this before they take gpAVSM->mutex, because this is where a null gpAVSM
  // is caught.
  if (!avsm_is_module_handle(handle) || !gpAVSM) return AVSM_ERROR_BAD_HANDLE;
  const uint32_t instance = avsm_instance_of(handle);
  if (instance >= AVSM_INSTANCES) return AVSM_ERROR_BAD_HANDLE;
  c->ctx = &gpAVSM->instanceContext[instance];
  if (c->ctx->graphType == AVSM_GRAPH_ANALOG) c->decode = c->ctx->graph.analog.videoDecode;
  if (c->decode) c->VcHandle = c->decode->hVcConnected;
  return AVSM_SUCCESS;
}

// A start, and a stop made only to restart, are left out while the capture is stopped.
void stop(const Capture& c) {
  // Leaves a capture that was stopped elsewhere as it is. start() makes the same test, so a stop,
  // set window, start sequence on a stopped capture changes the window without setting it running.
  if (c.decode->stopped) return;
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_Stop( VcHandle, HWL_VC_CAP_VIDEO|HWL_VC_CAP_VBI )",
              HwlVc_Stop(VcHandle, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI));
}
void start(const Capture& c) {
  if (c.decode->stopped) return;
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_Start( VcHandle, HWL_VC_CAP_VIDEO|HWL_VC_CAP_VBI )",
              HwlVc_Start(VcHandle, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI));
}
// Does not look at the stopped flag as stop() and start() do; AVSM_ClearVCMemory tests it itself
// before it pauses.
void pause(const Capture& c) {
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_Pause(VcHandle, (HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO))",
              HwlVc_Pause(VcHandle, HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO));
}
void resume(const Capture& c) {
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_Resume(VcHandle, (HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO))",
              HwlVc_Resume(VcHandle, HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO));
}
void set_window(const Capture& c, HWL_RECT VideoWindow) {
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_SetVideoRectangle( VcHandle, VideoWindow )", HwlVc_SetVideoRectangle(VcHandle, VideoWindow));
}

// The capture's packed buffers: their offsets (at most 16) and count.
uint32_t packed_buffers(const Capture& c, uint32_t* BufferArray, uint32_t* Pitch) {
  HWL_HANDLE VcHandle = c.VcHandle;
  uint32_t NumBuffers = 0;
  if (AVSM_TRY_AS("HwlVc_GetVideoBuffers(VcHandle, &BufferArray[0], &NumBuffers, &Pitch)",
                  HwlVc_GetVideoBuffers(VcHandle, &BufferArray[0], &NumBuffers, &Pitch[0])) != 0) {
    // A failed query is reported as no buffers, so callers need only the count to know whether
    // there is anything to read.
    return 0;
  }
  return NumBuffers < kMaxBuffers ? NumBuffers : kMaxBuffers;
}

// The first packed buffer as a picture of the instance's window height.
Picture first_packed(const Capture& c, const VideoMemory& memory) {
  uint32_t buffers[kMaxBuffers] = {}, pitch = 0;
  Picture p;
  // On no buffers the picture is returned still invalid, which the scans treat as all dark.
  if (packed_buffers(c, buffers, &pitch) == 0) return p;
  p = Picture{&memory, buffers[0], pitch, c.ctx->VideoSignalInfo.VideoWindow.height, true, true};
  return p;
}

struct Planar {
  uint32_t plane1Offset = 0, plane2Offset = 0, plane1Size = 0, plane2Size = 0, Pitch = 0, numBuffers = 0,
           BufferHeight = 0;
};

bool planar_buffers(const Capture& c, Planar* b) {
  HWL_HANDLE VcHandle = c.VcHandle;
  uint32_t& plane1Offset = b->plane1Offset;
  uint32_t& plane2Offset = b->plane2Offset;
  uint32_t& plane1Size = b->plane1Size;
  uint32_t& plane2Size = b->plane2Size;
  uint32_t& Pitch = b->Pitch;
  uint32_t& numBuffers = b->numBuffers;
  uint32_t& BufferHeight = b->BufferHeight;
  // Both pitch arguments point at the same variable, so one pitch serves for the two planes. True
  // means the query succeeded; the buffer count can still be 0, which first_luma tests separately.
  return AVSM_TRY_AS(
             "HwlVc_GetPlanarBuffers(VcHandle, HWL_VC_VIDEO_BUFFER, &plane1Offset, &plane2Offset, "
             "&plane1Size, &plane2Size, &Pitch, &Pitch, &numBuffers, &BufferHeight)",
             HwlVc_GetPlanarBuffers(VcHandle, HWL_VC_VIDEO_BUFFER, &plane1Offset, &plane2Offset, &plane1Size,
                                    &plane2Size, &Pitch, &Pitch, &numBuffers, &BufferHeight)) == 0;
}

// The luma plane of the first planar buffer.
Picture first_luma(const Capture& c, const VideoMemory& memory) {
  Planar b;
  Picture p;
  if (!planar_buffers(c, &b) || b.numBuffers == 0) return p;
  // The line count comes from the buffer height the capture reports, not from the signal's window
  // as for a packed picture; scan rows past it read as 0.
  p = Picture{&memory, b.plane1Offset, b.Pitch, b.BufferHeight, false, true};
  return p;
}

// The first bright row from the top, or from the bottom (down to row 1).
bool first_row_from_top(const Picture& p, uint32_t height, uint32_t width, uint32_t* row) {
  // The row is written only when one is found, so on false the caller's variable keeps its earlier
  // value. A fully dark picture costs a read of all height * width samples.
  for (uint32_t r = 0; r < height; ++r) {
    if (p.bright_row(r, width)) {
      *row = r;
      return true;
    }
  }
  return false;
}
bool first_row_from_bottom(const Picture& p, uint32_t height, uint32_t width, uint32_t* row) {
  // Runs from height - 1 to 1: a height of 480 tests rows 479 to 1. Row 0 is never tried, and
  // heights of 0 and 1 return false without the counter wrapping into the loop.
  for (uint32_t r = height; r-- > 1;) {
    if (p.bright_row(r, width)) {
      *row = r;
      return true;
    }
  }
  return false;
}
bool first_column_from_left(const Picture& p, uint32_t height, uint32_t width, uint32_t* column) {
  for (uint32_t c = 0; c < width; ++c) {
    if (p.bright_column(c, height)) {
      *column = c;
      return true;
    }
  }
  return false;
}
bool first_column_from_right(const Picture& p, uint32_t height, uint32_t width, uint32_t* column) {
  // The same countdown as for rows, ending at column 1, so a width of 0 or 1 finds nothing.
  for (uint32_t c = width; c-- > 1;) {
    if (p.bright_column(c, height)) {
      *column = c;
      return true;
    }
  }
  return false;
}

// The caller's record: the instance's signal information with a window.
void give_signal(const AVSM_INSTANCE_CONTEXT* ctx, const HWL_RECT& window, AvsmVideoSignalInfo* out) {
  // These two checks keep the memcpy below valid: the caller's record must be large enough to take
  // the copy, and the window must land on its position entry. A change to either structure that
  // breaks this stops the build.
  static_assert(sizeof(AvsmVideoSignalInfo) >= sizeof(VideoSignalInfo));
  static_assert(offsetof(AvsmVideoSignalInfo, capture[AVSM_CAPTURE_POSITION]) ==
                offsetof(VideoSignalInfo, VideoWindow));
  if (!out) return;
  // The window is replaced in a local copy. The instance's own signal information stays as it was,
  // so a measured window reaches the caller only.
  VideoSignalInfo signal = ctx->VideoSignalInfo;
  signal.VideoWindow = window;
  std::memcpy(out, &signal, sizeof signal);
}

// Keeps a computed edge inside 16 bits before it is cast to uint16_t, where it would otherwise
// wrap: -5 becomes 0 rather than 65531.
int clamp16(int32_t v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v; }

}  // namespace

// ---- Clearing and restarting -------------------------------------------------------------------------

int32_t AVSM_ClearVCMemory(uint32_t handle) {
  // Takes no lock itself: the measurements call it while they already hold gpAVSM->mutex.
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  if (c.ctx->graphType != AVSM_GRAPH_ANALOG) return 1;
  if (!c.decode) return AVSM_SUCCESS;
  // Remembered so that only a capture paused here is resumed at the end. The pause keeps new
  // pixels from being written over the cleared ones during the fill.
  const bool running = c.decode->stopped == 0;
  if (running) pause(c);
  const VideoMemory memory;
  if (c.ctx->VideoSignalInfo.ColorSpaceFormat == 1 && c.decode->pixelFormat != 1) {
    tmw_console("\n========AVSM_ClearVCMemory======%s=========================\n", "CLEAR_MODE_RGB");
    uint32_t buffers[kMaxBuffers] = {}, pitch = 0;
    const uint32_t n = packed_buffers(c, buffers, &pitch);
    // Widened to 64 bits before the multiplication. 480 lines at a pitch of 2560 clear 1228800
    // bytes in each buffer.
    const uint64_t bytes = uint64_t{c.ctx->VideoSignalInfo.VideoWindow.height} * pitch;
    for (uint32_t i = 0; i < n; ++i) memory.fill(buffers[i], bytes, 0);
  } else {
    tmw_console("\n========AVSM_ClearVCMemory======%s=========================\n", "CLEAR_MODE_YUV");
    Planar b;
    if (planar_buffers(c, &b)) {
      memory.fill(b.plane1Offset, b.plane1Size, 0);
      // Black in YUV is zero luma with neutral chroma, and neutral is 128. Filling this plane with
      // 0 as well would give a green picture.
      memory.fill(b.plane2Offset, b.plane2Size, 128);
    }
  }
  if (running) resume(c);
  return AVSM_SUCCESS;
}

int32_t AVSM_RestartCapture(uint32_t handle) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  stop(c);
  // The window comes from the stored signal information, so a restart drops a window set by the
  // position offsets or by a measurement unless it has been stored there since.
  const VideoSignalInfo VideoSignalInfo = c.ctx->VideoSignalInfo;
  HWL_HANDLE VcHandle = c.VcHandle;
  AVSM_TRY_AS("HwlVc_SetVideoRectangle( VcHandle, (HWL_RECT) VideoSignalInfo.VideoWindow )",
              HwlVc_SetVideoRectangle(VcHandle, static_cast<HWL_RECT>(VideoSignalInfo.VideoWindow)));
  start(c);
  return AVSM_SUCCESS;
}

// The stored VGA and component position offsets re-applied to the capture window.
int32_t AVSM_ApplyVgaAutoSyncOffset(uint32_t handle) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  // The wait comes before the lock, so the mutex is free for others in the meantime.
  VyrCore_Sleep(150);
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  AVSM_INSTANCE_CONTEXT* ctx = c.ctx;
  const uint32_t path = ctx->SourcePath;
  int32_t horizontal = 0, vertical = 0;
  // A property that cannot be read counts as no offset; the window is still set again with
  // whatever remains.
  if (BCM_GetPathProperty(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &horizontal) != 0) horizontal = 0;
  if (BCM_GetPathProperty(path, KOVA_PROP_VIDEO_VERTICAL_POSITION, &vertical) != 0) vertical = 0;
  uint32_t destinations = 0, input = 0;
  int32_t source = -1;
  BCM_GetDestination(static_cast<int32_t>(path), &destinations);
  BCM_GetSource(static_cast<int32_t>(path), &source, &input);
  InputConfig config{};
  BCM_GetInputConfig(source, input, &config);
  const bool vga = config.InputKind == BCM_INPUT_KIND_VGA;

  const VideoSignalInfo& signal = ctx->VideoSignalInfo;
  HWL_RECT window = signal.VideoWindow;
  // The shift is subtracted, so a positive position moves the window's left edge left and the
  // picture right. From a left of 100, a position of 5 gives 95 for VGA or colour space format 1,
  // and 90 for the rest, where it counts double.
  const int32_t shift = vga || signal.ColorSpaceFormat == 1 ? horizontal : 2 * horizontal;
  window.left = static_cast<uint16_t>(clamp16(static_cast<int32_t>(signal.VideoWindow.left) - shift));
  int32_t top = static_cast<int32_t>(signal.VideoWindow.top) + vertical;
  // The top may not rise above the end of AuxWindow. With that window at 10 and 12 lines high, a
  // top of 20 moved by -5 would be 15 and is held at 22.
  const int32_t belowVbi = static_cast<int32_t>(signal.AuxWindow.top) + signal.AuxWindow.height;
  if (top < belowVbi) top = belowVbi;
  window.top = static_cast<uint16_t>(clamp16(top));
  if (vga) tmw_console("%s : Applying VGA auto-sync offset\n", "AVSM_SetVideoWindow");
  // The rectangle is changed between a stop and a start, the order used wherever this code sets a
  // window.
  stop(c);
  set_window(c, window);
  start(c);
  return AVSM_SUCCESS;
}

// ---- Measurements --------------------------------------------------------------------------------------

int32_t AVSM_AutoPhase(uint32_t handle, int32_t* phase) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  const HWL_RECT window = c.ctx->VideoSignalInfo.VideoWindow;
  const VideoMemory memory;
  uint32_t buffers[kMaxBuffers] = {}, pitch = 0;
  uint32_t n = packed_buffers(c, buffers, &pitch);
  // Four buffers give three neighbouring pairs to compare. With fewer than two there is no pair,
  // the noise is 0 at each phase and phase 1 is kept.
  if (n > kPhaseBuffers) n = kPhaseBuffers;
  const uint32_t firstRow = window.top + window.height / 6u;
  // The compared block is half the window each way, capped at 100 to bound the work done per
  // phase: 480 lines give 100 rows, 120 lines give 60.
  const uint32_t rows = window.height / 2u < 100u ? window.height / 2u : 100u;
  const uint32_t firstColumn = window.left + window.width / 8u;
  const uint32_t columns = window.width / 2u < 100u ? window.width / 2u : 100u;

  // Failure here still returns success, with a phase of 0. The search itself yields 1 to 32, so 0
  // tells the caller that nothing was measured, and the stored phase property is left alone.
  if (HwlVc_SetVGAPhaseDetectMode(c.VcHandle, 0, 0) != 0) {
    tmw_console("%s: Unable to VGA Phase Detect Mode!\n", "AVSM_AutoPhase");
    if (phase) *phase = 0;
    return AVSM_SUCCESS;
  }
  Picture pictures[kPhaseBuffers];
  for (uint32_t k = 0; k < n; ++k) pictures[k] = Picture{&memory, buffers[k], pitch, window.height, true, true};

  uint32_t best = 1;
  uint64_t least = 0;
  for (uint32_t p = 1; p <= kPhases; ++p) {
    AVSM_TRY(HwlVc_SetPhaseAdjust(c.VcHandle, p, 1));
    VyrCore_SleepUs(500);
    uint64_t noise = 0;
    for (uint32_t k = 1; k < n; ++k) {
      for (uint32_t r = firstRow; r < firstRow + rows; ++r) {
        for (uint32_t col = firstColumn; col < firstColumn + columns; ++col) {
          const uint8_t* a = pictures[k - 1].pixel(r, col);
          const uint8_t* b = pictures[k].pixel(r, col);
          if (!a || !b) continue;
          // Absolute differences are summed so that opposite changes do not cancel: one byte going
          // from 10 to 14 and another from 14 to 10 count 8, not 0. The bytes are widened to int
          // first so the difference can be negative.
          for (int i = 0; i < 3; ++i) noise += static_cast<uint64_t>(std::abs(int{a[i]} - int{b[i]}));
        }
      }
    }
    // Ties keep the lower phase.
    if (p == 1 || noise < least) {
      least = noise;
      best = p;
    }
  }
  tmw_console("\n\n%s: The best phase is %d, \n\n", "AVSM_AutoPhase", static_cast<int>(best));
  if (phase) *phase = static_cast<int32_t>(best);
  // The loop ends with phase 32 set, so the chosen phase leaves this method only through this
  // property and the caller's pointer.
  BCM_SetPathProperty(c.ctx->SourcePath, KOVA_PROP_VIDEO_PHASE, static_cast<int32_t>(best));
  return AVSM_SUCCESS;
}

int32_t AVSM_AutoSync(uint32_t handle, AvsmVideoSignalInfo* info) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  HWL_RECT window = c.ctx->VideoSignalInfo.VideoWindow;
  tmw_console("AVSM_AutoSync started\n");
  tmw_console("%s:   Original Video Window: (l:%d, t:%d) - (%d, %d)\n", "AVSM_AutoSync", window.left, window.top,
              window.height, window.width);
  // The rectangle's order is top, left, height, width. With the origin at 0, 0 a row or column
  // number in the buffer is also a position in the source, so the edges found can serve as the
  // window's top and left directly.
  const HWL_RECT scan{0, 0, window.height, window.width};
  stop(c);
  // Clears what earlier frames left in the buffers; old bright pixels would otherwise be taken for
  // the edge of the new picture.
  AVSM_ClearVCMemory(handle);
  set_window(c, scan);
  start(c);
  VyrCore_Sleep(100);
  // The sleep gives the capture time to fill the buffers, and the pause holds them still while the
  // pixels are scanned.
  pause(c);
  const VideoMemory memory;
  const Picture picture = first_packed(c, memory);

  uint32_t row = 0, column = 0;
  // An edge at row 0 is treated like no edge, and the stored top is kept.
  if (first_row_from_top(picture, window.height, window.width, &row) && row != 0) {
    const int32_t candidate = static_cast<int32_t>(row) + 1;
    // With a stored top of 40, a first bright row of 34 gives 35, 5 away, and is taken; row 100
    // gives 101, 61 away, and is refused. A distance of exactly 50 is refused too.
    if (std::abs(candidate - static_cast<int32_t>(window.top)) < static_cast<int32_t>(kEdgeLimit)) {
      window.top = static_cast<uint16_t>(candidate);
    }
  }
  if (first_column_from_left(picture, window.height, window.width, &column) && column != 0) {
    // The column is used as found, without the 1 that is added to the row.
    const int32_t candidate = static_cast<int32_t>(column);
    if (std::abs(candidate - static_cast<int32_t>(window.left)) < static_cast<int32_t>(kEdgeLimit)) {
      window.left = static_cast<uint16_t>(candidate);
    }
  }
  tmw_console("%s:  Shifted Video Window: (l:%d, t:%d) - (%d, %d)\n", "AVSM_AutoSync", window.left, window.top,
              window.height, window.width);
  stop(c);
  set_window(c, window);
  start(c);
  give_signal(c.ctx, window, info);
  return AVSM_SUCCESS;
}

int32_t AVSM_AutoClock(uint32_t handle, int32_t* clock, AvsmVideoSignalInfo*) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  AVSM_INSTANCE_CONTEXT* ctx = c.ctx;
  const HWL_RECT window = ctx->VideoSignalInfo.VideoWindow;
  const uint32_t path = ctx->SourcePath;
  // Set to 0 before measuring. The offset found is handed back through the clock pointer and not
  // stored here.
  BCM_SetPathProperty(path, KOVA_PROP_VIDEO_CLOCK, 0);
  const VideoMemory memory;

  // Two captures are needed. This one, from the source's origin, shows the left edge but is only
  // window.width wide, so with a left margin the right edge can lie beyond it. The second starts
  // 50 columns right of the stored left to bring the right edge in.
  const HWL_RECT whole{0, 0, window.height, window.width};
  stop(c);
  AVSM_ClearVCMemory(handle);
  set_window(c, whole);
  start(c);
  VyrCore_Sleep(200);
  pause(c);
  uint32_t column = 0;
  const bool left = first_column_from_left(first_packed(c, memory), window.height, window.width, &column);
  const int32_t cutoff = left && column != 0 ? static_cast<int32_t>(column) : 0;
  // Counts the active columns left of where the second capture starts. With a stored left of 140
  // and the first bright column at 138, this is 190 - 138 = 52. When no left edge is found the
  // cutoff is 0 and the whole 190 counts.
  const int32_t leftPart = (static_cast<int32_t>(window.left) + 50) - cutoff;
  tmw_console("%s: cutoff = %d, leftPart = %d\n", "AVSM_AutoClock", cutoff, leftPart);

  const HWL_RECT shifted{0, static_cast<uint16_t>(window.left + 50), window.height, window.width};
  resume(c);
  stop(c);
  AVSM_ClearVCMemory(handle);
  set_window(c, shifted);
  start(c);
  VyrCore_Sleep(200);
  pause(c);
  int32_t result = 0;
  uint32_t right = 0;
  if (first_column_from_right(first_packed(c, memory), window.height, window.width, &right)) {
    const int32_t rightPart = static_cast<int32_t>(right);
    // The 1 makes the last bright column count. With a left part of 52 and the right edge at
    // column 589 the active line is 642 columns.
    const int32_t total = leftPart + rightPart + 1;
    tmw_console("%s: rightPart=%ld, total = %ld\n", "AVSM_AutoClock", static_cast<long>(rightPart),
                static_cast<long>(total));
    if (total != 0) {
      const float ratio = static_cast<float>(window.width) / static_cast<float>(static_cast<uint32_t>(total));
      tmw_console("%s: LineWidth = %d, Valid_Length = %d\n", "AVSM_AutoClock", window.width, total);
      uint32_t htotal = 0;
      BCM_GetVGAHtotal(static_cast<int32_t>(path), &htotal);
      // Scales the total line length by expected over measured width and keeps the difference,
      // truncated towards zero. For 640 expected, 642 measured and a total of 800, 800 * 640 / 642
      // is about 797.5, so the offset is -2.
      const int32_t offset = static_cast<int32_t>(static_cast<float>(htotal) * ratio - static_cast<float>(htotal));
      const int32_t diff = std::abs(offset);
      tmw_console("%s: htotal = %d, clock_offset = %d, diff = %d\n", "AVSM_AutoClock", static_cast<int>(htotal), offset,
                  diff);
      // An offset of 0 or 1 either way is too small to act on and one beyond 50 is not believed;
      // both give 0, as does a picture with no right edge.
      if (diff >= 2 && diff <= 50) result = offset;
    }
  }
  resume(c);
  if (clock) *clock = result;
  return AVSM_SUCCESS;
}

int32_t AVSM_YUVAutoSync(uint32_t handle, AvsmVideoSignalInfo* info) {
  Capture c;
  if (const int32_t r = capture_of(handle, &c)) return r;
  VyrCoreMutexGuard lock(gpAVSM->mutex);
  if (!c.decode) return AVSM_SUCCESS;
  AVSM_INSTANCE_CONTEXT* ctx = c.ctx;
  HWL_RECT window = ctx->VideoSignalInfo.VideoWindow;
  const uint32_t height = window.height, width = window.width;
  tmw_console("%s:   Original Video Window: (l:%d, t:%d) - (%d, %d)\n", "AVSM_YUVAutoSync", window.left, window.top,
              window.height, window.width);
  const bool vga = ctx->InputConfig.InputKind == BCM_INPUT_KIND_VGA;
  // VGA is scanned from the source's origin, other inputs from the window they already have, so
  // for those the edges found are relative to that window.
  const HWL_RECT scan = vga ? HWL_RECT{0, 0, window.height, window.width} : window;
  const VideoMemory memory;

  stop(c);
  set_window(c, scan);
  start(c);
  VyrCore_Sleep(500);
  pause(c);
  Picture picture = first_luma(c, memory);
  uint32_t row = 0, column = 0;
  if (first_row_from_top(picture, height, width, &row) && row != 0) {
    // For an input other than VGA the row is added to the scan's top: 30 and row 4 give 34. Unlike
    // AVSM_AutoSync, no limit is put on how far the edge may move.
    window.top = static_cast<uint16_t>(vga ? row + 1 : scan.top + row);
  }
  if (first_column_from_left(picture, height, width, &column) && column != 0) {
    // One expression serves both cases, since the VGA scan has a left of 0.
    window.left = static_cast<uint16_t>(scan.left + column);
  }
  tmw_console("%s:  Shifted Video Window: (l:%d, t:%d) - (%d, %d)\n", "AVSM_YUVAutoSync", window.left, window.top,
              window.height, window.width);

  resume(c);
  stop(c);
  // Cleared again, because the first pass left pixels placed by the old window, and they would
  // spoil the search for the bottom and right edges.
  AVSM_ClearVCMemory(handle);
  set_window(c, window);
  start(c);
  VyrCore_Sleep(500);
  pause(c);
  picture = first_luma(c, memory);
  int32_t centredTop = -1, centredLeft = -1;
  // A bright last row means there is no dark margin below, so the top stays. When the scan finds
  // nothing, row still holds the first pass's value, but the short circuit keeps it from being
  // used.
  if (first_row_from_bottom(picture, height, width, &row) && row != height - 1) {
    // Half of the dark margin below is moved above the picture. With 480 lines and the last bright
    // row at 469 the margin is 10, so a top of 35 becomes 30; an odd margin of 11 also moves it by
    // 5.
    centredTop = static_cast<int32_t>(window.top) - static_cast<int32_t>(height - row - 1) / 2;
  }
  if (first_column_from_right(picture, height, width, &column) && column != width - 1) {
    centredLeft = static_cast<int32_t>(window.left) - static_cast<int32_t>(width - column - 1) / 2;
  }
  // -1 stands for not measured. A centred position that comes out at 0 or below is dropped in the
  // same way, leaving the edge from the first pass.
  if (centredTop > 0) window.top = static_cast<uint16_t>(centredTop);
  if (centredLeft > 0) window.left = static_cast<uint16_t>(centredLeft);
  tmw_console("%s:  TTT Shifted Video Window: (l:%d, t:%d) - (%d, %d)\n", "AVSM_YUVAutoSync", window.left, window.top,
              window.height, window.width);
  resume(c);
  stop(c);
  set_window(c, window);
  start(c);
  // Only the caller's record gets the centred window, so the caller has to store it for a later
  // AVSM_RestartCapture to use it.
  give_signal(ctx, window, info);
  return AVSM_SUCCESS;
}
