// Factory test patterns and the run-in colour cycle (see bcm_patterns.h).
#include "tvapp/BCM/picture/bcm_patterns.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kCaptureInstance = 0x111;
// Pausing in initialise() and resuming on pattern 0 pass this same value, so the resume matches
// the pause.
constexpr uint32_t kPauseMode = 3;

constexpr uint32_t kWhite = bcm_pg_Rgb(255, 255, 255), kBlack = bcm_pg_Rgb(0, 0, 0);
constexpr uint32_t kRed = bcm_pg_Rgb(255, 0, 0), kGreen = bcm_pg_Rgb(0, 255, 0), kBlue = bcm_pg_Rgb(0, 0, 255);
constexpr uint32_t kYellow = bcm_pg_Rgb(255, 255, 0), kCyan = bcm_pg_Rgb(0, 255, 255);
constexpr uint32_t kMagenta = bcm_pg_Rgb(255, 0, 255);
constexpr uint32_t kGrey80 = bcm_pg_Rgb(204, 204, 204), kGrey20 = bcm_pg_Rgb(51, 51, 51);
constexpr uint32_t kBarGrey = bcm_pg_Rgb(206, 206, 206), kMinusI = bcm_pg_Rgb(8, 62, 90);
constexpr uint32_t kPlusQ = bcm_pg_Rgb(59, 0, 126), kPluge20 = bcm_pg_Rgb(20, 20, 20);
constexpr uint32_t kPluge40 = bcm_pg_Rgb(40, 40, 40);

// The one shared state of the generator. bcm_factory_PatternGenerate fills it through
// initialise(), draw() paints from it, and pattern 0 clears the descriptors but keeps the capture
// handle for the next start. The moving box thread reads count and buffers without a lock, so it
// has to be joined before either changes.
struct Generator {
  // Stays open across pattern 0 and is closed only when the buffer query fails or by
  // bcm_patterns_HostForget. A non-null value makes initialise() skip the open.
  HWL_HANDLE capture = nullptr;
  uint32_t count = 0;
  bool initialised = false;
  PatternBuffer buffers[kBcmPatternMaxBuffers] = {};
  // Survives from call to call, so patterns 31 to 34 move the cross step by step. initialise()
  // puts it back in the middle.
  int32_t cross_x = 0, cross_y = 0;
  // The stop request to the box thread, atomic because one thread writes it while the other polls
  // it.
  std::atomic<bool> box{false};
  // True from a successful pthread_create until the join, so it tells whether box_id is joinable
  // and not whether the thread is still drawing.
  bool box_thread = false;
  pthread_t box_id{};
};
Generator g;

// Writes the word lowest byte first, which gives blue, green, red, alpha in memory: red 0xFFFF0000
// becomes 00 00 FF FF. Nothing is checked here, so callers must have clipped x and y to the
// picture.
void put(const PatternBuffer* b, int32_t x, int32_t y, uint32_t c) {
  uint8_t* p = b->address + static_cast<size_t>(y) * b->stride + static_cast<size_t>(x) * 4;
  p[0] = static_cast<uint8_t>(c);
  p[1] = static_cast<uint8_t>(c >> 8);
  p[2] = static_cast<uint8_t>(c >> 16);
  p[3] = static_cast<uint8_t>(c >> 24);
}

// Every buffer.
template <typename F>
void each(F draw) {
  for (uint32_t i = 0; i < g.count && i < kBcmPatternMaxBuffers; ++i) draw(&g.buffers[i]);
}

void fill_all(uint32_t colour) {
  each([&](const PatternBuffer* b) { bcm_pg_FillBuffer(b, colour); });
}

// Builds the descriptors in local variables first and touches count, the buffers and the pause
// only once every query has succeeded. After a failure initialised stays false, so the next
// pattern request tries again.
bool initialise() {
  bool ok = true;
  if (!g.capture) {
    uint32_t existed = 0;
    HWL_HANDLE h = nullptr;
    const int r = HwlVc_Open(&h, bcm_GetHwlContext(), kCaptureInstance, 0, &existed);
    // An open that succeeds with existed at 0 still counts as a failure here. The handle is then
    // valid and has to be closed, while after a failed open there is nothing to close.
    if (r != 0 || existed == 0) {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "Init PG HwlVc_Open failed");
      if (r == 0) HwlVc_Close(h);
      ok = false;
    } else {
      g.capture = h;
    }
  }
  uint32_t offsets[32] = {};
  uint32_t count = 0, pitch = 0;
  if (ok && HwlVc_GetVideoBuffers(g.capture, offsets, &count, &pitch) != 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Init PG HwlVc_GetVideoBuffers failed");
    HwlVc_Close(g.capture);
    // Cleared together with the close, so the next attempt opens a new handle instead of using the
    // closed one. The later failures leave the handle open for that attempt.
    g.capture = nullptr;
    ok = false;
  }
  // g.buffers holds kBcmPatternMaxBuffers entries and the loop below writes count of them, so 11
  // buffers are refused as a whole rather than cut to 10.
  if (ok && count > kBcmPatternMaxBuffers) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Init PG numbuffs %d failed", static_cast<int>(count));
    ok = false;
  }
  VideoSignalInfo info{};
  if (ok && bcm_sources_GetInputVideoSignalInfo(bcm_dest_GetMainVideoPath(), &info) != 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Init PG bcm_sources_GetInputVideoSignalInfo failed");
    ok = false;
  }
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  if (ok && !base) ok = false;
  if (!ok) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Init PG failed");
    return false;
  }
  // The picture is the signal's size, kept inside the buffer: a line holds
  // stride / 4 pixels and the capture window as many lines as it has.
  uint32_t width = info.VideoWindow.width, height = info.VideoWindow.height;
  // A 1920 pixel signal over a pitch of 5464 bytes is drawn 1366 wide, because a longer line would
  // run on into the next one.
  width = std::min(width, pitch / 4);
  HWL_RECT window{};
  // If the window can't be read or has no height, the signal's height stands.
  if (HwlVc_GetVideoRectangle(g.capture, &window) == 0 && window.height != 0)
    height = std::min<uint32_t>(height, window.height);
  bcm_dbg_Print(BCM_DBG_INFO, "Width = [%d], height=[%d]\n", static_cast<int>(width), static_cast<int>(height));
  for (uint32_t i = 0; i < count; ++i) {
    PatternBuffer& b = g.buffers[i];
    b.stride = pitch;
    b.bpp = 32;
    b.width = width;
    b.height = height;
    b.size = height * pitch;
    b.address = base + offsets[i];
  }
  g.count = count;
  // The capture is paused only after all checks have passed, so a failed start leaves it running,
  // with no pause to undo.
  HwlVc_Pause(g.capture, kPauseMode);
  g.cross_x = static_cast<int32_t>(width / 2);
  g.cross_y = static_cast<int32_t>(height / 2);
  g.initialised = true;
  return true;
}

// Thread body: redraws the whole picture in every buffer, then moves the box, until g.box goes
// false. The flag is read once per frame, so a frame already begun is finished before the thread
// ends.
void* moving_box(void*) {
  if (g.count == 0) return nullptr;
  const int32_t w = static_cast<int32_t>(g.buffers[0].width), h = static_cast<int32_t>(g.buffers[0].height);
  // The side of the box is also its step, so it moves by its own width each frame.
  const int32_t s = w / 10;
  int32_t x = 0, y = 0, dx = s, dy = s;
  while (g.box) {
    each([&](const PatternBuffer* b) {
      bcm_pg_FillBuffer(b, kBlack);
      bcm_pg_FillRect(b, x, y, x + s, y + s, kWhite);
    });
    VyrCore_SleepUs(1);
    // The direction turns before a step that would leave the picture. With w 1366 and s 136, x
    // climbs to 1224; the next step would need 1496 columns, so dx becomes -136 and x goes back to
    // 1088.
    if (x + s + dx > w || x + dx < 0) dx = -dx;
    if (y + s + dy > h || y + dy < 0) dy = -dy;
    x += dx;
    y += dy;
  }
  return nullptr;
}

// Draws bars n apart between two rows. Corners are inclusive, so each bar is n + 1 wide and the
// next one overwrites its last column; the order of the colours therefore matters.
void colour_bars(const PatternBuffer* b, int32_t n, int32_t top, int32_t bottom, std::initializer_list<uint32_t> c) {
  int32_t x = 0;
  for (uint32_t colour : c) {
    bcm_pg_FillRect(b, x, top, x + n, bottom, colour);
    x += n;
  }
}

// Needs at least one buffer. Sizes come from buffer 0 alone, which is enough because initialise()
// gives all of them the same width and height.
void draw(int32_t pattern) {
  const int32_t W = static_cast<int32_t>(g.buffers[0].width), H = static_cast<int32_t>(g.buffers[0].height);
  switch (pattern) {
    case 1: {
      bcm_dbg_Print(BCM_DBG_INFO, "pattern 1, g_fb_numbers is %d\n", static_cast<int>(g.count));
      // Clears the previous pattern and colours what the bars don't reach: at 1366 pixels eight
      // bars of 170 end near column 1360.
      fill_all(kBlack);
      each([&](const PatternBuffer* b) {
        colour_bars(b, W / 8, 0, H, {kWhite, kYellow, kCyan, kGreen, kMagenta, kRed, kBlue, kBlack});
      });
      break;
    }
    case 2: {
      bcm_dbg_Print(BCM_DBG_INFO, "pattern 2, g_fb_numbers is %d\n", static_cast<int>(g.count));
      fill_all(kBlack);
      // Three bands that end at rows r1, r2 and H. For 1366x768: n = 195, r1 = 512, r2 = 512 + 64
      // = 576, q = 975 / 4 = 243 and t = 65.
      const int32_t n = W / 7, r1 = 2 * H / 3, r2 = r1 + H / 12, q = 5 * n / 4, t = n / 3;
      each([&](const PatternBuffer* b) {
        colour_bars(b, n, 0, r1, {kBarGrey, kYellow, kCyan, kGreen, kMagenta, kRed, kBlue});
        colour_bars(b, n, r1, r2, {kBlue, kPluge20, kMagenta, kPluge20, kCyan, kPluge20, kBarGrey});
        bcm_pg_FillRect(b, 0, r2, q, H, kMinusI);
        bcm_pg_FillRect(b, q, r2, 2 * q, H, kWhite);
        bcm_pg_FillRect(b, 2 * q, r2, 3 * q, H, kPlusQ);
        bcm_pg_FillRect(b, 3 * q, r2, 5 * n, H, kPluge20);
        // Mixing q and n steps leaves small rounding gaps. At 1366 pixels this bar ends at 972 +
        // 65 = 1037 and the next starts at 1040, so the columns between keep the black fill below
        // row r2.
        bcm_pg_FillRect(b, 5 * n, r2, 4 * q + t, H, kBlack);
        bcm_pg_FillRect(b, 5 * n + t, r2, 2 * (2 * q + t), H, kPluge20);
        bcm_pg_FillRect(b, 5 * n + 2 * t, r2, 6 * n, H, kPluge40);
        bcm_pg_FillRect(b, 6 * n, r2, 7 * n, H, kPluge20);
      });
      break;
    }
    case 3:
    case 31:
    case 32:
    case 33:
    case 34: {
      // Pattern 3 redraws the cross where it stands, 31 to 34 shift it first. The clamp follows
      // the shift: from 33, a move left gives -17 and is stored as 0, so the next move right
      // starts from the edge.
      if (pattern == 31) g.cross_x -= 50;
      if (pattern == 32) g.cross_x += 50;
      if (pattern == 33) g.cross_y -= 50;
      if (pattern == 34) g.cross_y += 50;
      g.cross_x = std::clamp(g.cross_x, 0, W);
      g.cross_y = std::clamp(g.cross_y, 0, H);
      bcm_dbg_Print(BCM_DBG_INFO, "pattern 3, g_fb_numbers is %d\n", static_cast<int>(g.count));
      fill_all(kBlack);
      each([&](const PatternBuffer* b) {
        bcm_pg_DrawLine(b, 0, g.cross_y, W, g.cross_y, kWhite);
        bcm_pg_DrawLine(b, g.cross_x, 0, g.cross_x, H, kWhite);
      });
      break;
    }
    case 4: {
      bcm_dbg_Print(BCM_DBG_INFO, "pattern 4, g_fb_numbers is %d\n", static_cast<int>(g.count));
      fill_all(kBlack);
      each([&](const PatternBuffer* b) {
        // The coordinates are fixed for a 1366x768 picture and don't scale; on a smaller one the
        // primitives drop whatever lies outside.
        bcm_pg_FillRect(b, 5, 5, 100, 200, kRed);
        bcm_pg_FillRect(b, 1000, 500, 1200, 600, kRed);
        bcm_pg_DrawRect(b, 0, 0, 1365, 767, kGreen);
        bcm_pg_DrawRect(b, 342, 192, 1024, 576, kGreen);
        bcm_pg_DrawLine(b, 0, 0, 1365, 767, kBlue);
        bcm_pg_DrawLine(b, 1365, 0, 0, 767, kBlue);
      });
      break;
    }
    case 5:
      bcm_dbg_Print(BCM_DBG_INFO, "pattern 5, g_fb_numbers is %d\n", static_cast<int>(g.count));
      // Only starts the thread and returns; the frames are drawn later, until the next call to
      // bcm_factory_PatternGenerate stops them.
      bcm_pg_StartMovingBox();
      break;
    case 16:
      bcm_dbg_Raw("\r\n DEBUG: 0x10: 100 percent white pattern : %s, %d \r\n", BCM_SOURCE_FILE, __LINE__);
      fill_all(kWhite);
      break;
    case 17:
      bcm_dbg_Raw("\r\n DEBUG: 0x11: 80 percent white pattern : %s, %d \r\n", BCM_SOURCE_FILE, __LINE__);
      fill_all(kGrey80);
      break;
    case 18:
      bcm_dbg_Raw("\r\n DEBUG: 0x12: 20 percent white pattern : %s, %d \r\n", BCM_SOURCE_FILE, __LINE__);
      fill_all(kGrey20);
      break;
    case 19: fill_all(kRed); break;
    case 20: fill_all(kGreen); break;
    case 21: fill_all(kBlue); break;
    case 22: fill_all(kBlack); break;
    case 23: {
      bcm_dbg_Raw("\r\n DEBUG: 0x17: 20 percent 256Graylevel pattern : %s, %d \r\n", BCM_SOURCE_FILE, __LINE__);
      fill_all(kBlack);
      each([&](const PatternBuffer* b) {
        int32_t x = 0;
        for (int32_t i = 0; i < 256; ++i) {
          // Spreads the remainder over the first bars so that the ramp fills the line. For W =
          // 1366 the first 86 bars are 6 wide and the other 170 are 5 wide: 516 + 850 = 1366.
          const int32_t w = W / 256 + (i < W % 256 ? 1 : 0);
          const auto v = static_cast<uint32_t>(i);
          bcm_pg_FillRect(b, x, 0, x + w, H, bcm_pg_Rgb(v, v, v));
          x += w;
        }
      });
      break;
    }
    // Blanks the picture but keeps the capture paused and the buffers held, unlike pattern 0.
    case 254:
      bcm_dbg_Print(BCM_DBG_INFO, "ClearScreen\n");
      fill_all(kBlack);
      break;
    default: break;
  }
}

}  // namespace

// ---- Drawing primitives ------------------------------------------------------------------------------

void bcm_pg_PutPixel(const PatternBuffer* b, int32_t x, int32_t y, uint32_t colour) {
  // Negative values are refused before the casts below, which would turn them into large unsigned
  // numbers.
  if (!b || !b->address || x < 0 || y < 0) return;
  if (static_cast<uint32_t>(x) >= b->width || static_cast<uint32_t>(y) >= b->height) return;
  put(b, x, y, colour);
}

void bcm_pg_DrawLine(const PatternBuffer* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  if (x0 == x1) {
    for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) bcm_pg_PutPixel(b, x0, y, colour);
    return;
  }
  if (y0 == y1) {
    for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) bcm_pg_PutPixel(b, x, y0, colour);
    return;
  }
  // Drawing from left to right makes dx positive, which the stepping below relies on. The y values
  // are swapped too, so the line keeps its slope.
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int32_t dx = x1 - x0, dy = y1 - y0;
  // Steps along the longer axis, so the line has no gaps. From (0,0) to (1365,767), i = 682 gives
  // y = 767 * 682 / 1365 = 383. Neither divisor can be zero, as vertical lines have already
  // returned.
  if (dx >= std::abs(dy)) {
    for (int32_t i = 0; i <= dx; ++i) bcm_pg_PutPixel(b, x0 + i, y0 + dy * i / dx, colour);
  } else {
    const int32_t steps = std::abs(dy), dir = dy > 0 ? 1 : -1;
    for (int32_t i = 0; i <= steps; ++i) bcm_pg_PutPixel(b, x0 + dx * i / steps, y0 + dir * i, colour);
  }
}

void bcm_pg_DrawRect(const PatternBuffer* b, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     uint32_t colour) {
  bcm_pg_DrawLine(b, left, top, right, top, colour);
  bcm_pg_DrawLine(b, left, bottom, right, bottom, colour);
  bcm_pg_DrawLine(b, left, top, left, bottom, colour);
  bcm_pg_DrawLine(b, right, top, right, bottom, colour);
}

void bcm_pg_FillRect(const PatternBuffer* b, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     uint32_t colour) {
  if (!b) return;
  // Outlines moving inwards cover the rectangle row by row; drawn as rows
  // directly, clipped to the picture.
  const int32_t x0 = std::max(left, 0), x1 = std::min(right, static_cast<int32_t>(b->width) - 1);
  const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, static_cast<int32_t>(b->height) - 1);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) put(b, x, y, colour);
}

void bcm_pg_FillBuffer(const PatternBuffer* b, uint32_t colour) {
  if (!b) return;
  bcm_pg_FillRect(b, 0, 0, static_cast<int32_t>(b->width) - 1, static_cast<int32_t>(b->height) - 1, colour);
}

// ---- Moving box -------------------------------------------------------------------------------------

void bcm_pg_StartMovingBox() {
  if (g.box_thread) return;
  // Set before the thread exists, since a thread that found it false would end without drawing a
  // frame.
  g.box = true;
  if (pthread_create(&g.box_id, nullptr, moving_box, nullptr) == 0) {
    g.box_thread = true;
  } else {
    g.box = false;
  }
}

void bcm_pg_StopMovingBox() {
  g.box = false;
  VyrCore_Sleep(1000);
  // The thread has seen the flag once it ends: nothing it draws can land on
  // the next pattern.
  if (g.box_thread) {
    pthread_join(g.box_id, nullptr);
    g.box_thread = false;
  }
}

bool bcm_pg_MovingBoxRuns() { return g.box_thread; }

// ---- The generator --------------------------------------------------------------------------------

int32_t bcm_factory_PatternGenerate(int32_t pattern) {
  if (g.box_thread) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Stop Pattern Generate\n");
    bcm_pg_StopMovingBox();
  }
  if (pattern == 255) return 0;
  if (pattern == 0) {
    // Releasing twice is harmless: the second call returns 0 without resuming the capture again.
    if (!g.initialised) return 0;
    int32_t r = 0;
    g.count = std::min(g.count, kBcmPatternMaxBuffers);
    std::memset(g.buffers, 0, sizeof g.buffers);
    // The state is cleared even if this fails; the failure only reaches the caller as the return
    // value.
    if (g.capture) r = HwlVc_Resume(g.capture, kPauseMode);
    g.count = 0;
    g.initialised = false;
    return r;
  }
  if (!g.initialised && !initialise()) return BCM_ERR_NOT_NOW;
  bcm_dbg_Raw("\r\n DEBUG: set pattern %d: %s, %d \r\n", static_cast<int>(pattern), BCM_SOURCE_FILE, __LINE__);
  // Initialising succeeds with no buffers too, and draw() reads the size of buffer 0.
  if (g.count > 0) draw(pattern);
  return 0;
}

// Hands out the internal array and not a copy, so the descriptors read as zero after pattern 0.
uint32_t bcm_pg_GetBuffers(const PatternBuffer** buffers) {
  if (buffers) *buffers = g.buffers;
  return g.count;
}

void bcm_pg_GetCrosshair(int32_t* x, int32_t* y) {
  if (x) *x = g.cross_x;
  if (y) *y = g.cross_y;
}

// Joins the thread before closing the handle and clearing the buffers it draws into. Unlike
// pattern 0 it gives up the handle, so the next pattern opens a new one.
void bcm_patterns_HostForget() {
  g.box = false;
  if (g.box_thread) {
    pthread_join(g.box_id, nullptr);
    g.box_thread = false;
  }
  if (g.capture) HwlVc_Close(g.capture);
  g.capture = nullptr;
  g.count = 0;
  g.initialised = false;
  std::memset(g.buffers, 0, sizeof g.buffers);
  g.cross_x = g.cross_y = 0;
}

// ---- Run-in colour cycle -----------------------------------------------------------------------------

namespace {

// Inside this function g is the green value and hides the generator's state of the same name.
void set_background(HWL_HANDLE ic, uint8_t r, uint8_t g, uint8_t b) {
  HWL_IC_PC_COLOR_VALUES v{};
  v.ePictureControl = HWL_IC_PC_BACKGROUND_COLOR;
  v.backgroundColour[0] = r;
  v.backgroundColour[1] = g;
  v.backgroundColour[2] = b;
  HwlIc_PcSetPicture(ic, &v);
}

// The picture given back and the handle closed however the thread ends: at
// the end of its cycle, or cancelled in its pause (bcm_runin_End).
struct RunInPicture {
  HWL_HANDLE ic;
  // The close comes last because the two calls before it still use the handle.
  ~RunInPicture() {
    set_background(ic, 0, 0, 0);
    HwlIc_PcMutePicture(ic, 0);
    HwlIc_Close(ic);
  }
};

}  // namespace

// Cancellation is turned off at the start, and only the pauses are wrapped in bcm::cancellable, so
// the chip calls between them are not cut short.
void* bcm_runin_task(void*) {
  bcm::cancel_off();
  HWL_HANDLE ic = nullptr;
  uint32_t existed = 0;
  if (HwlIc_Open(&ic, bcm_GetHwlContext(), 1, HWL_MODE_SHARED, &existed) != 0) return nullptr;
  if (existed == 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "IC1 has not been initalized\n");
    HwlIc_Close(ic);
    return nullptr;
  }
  HwlIc_PcMutePicture(ic, 1);
  // Created right after the mute, so every later way out undoes it. The returns above leave before
  // the picture was muted.
  const RunInPicture picture{ic};
  constexpr uint8_t kCycle[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  while (bcm_runin_IsActive()) {
    for (const auto& c : kCycle) {
      if (!bcm_runin_IsActive()) break;
      set_background(ic, c[0], c[1], c[2]);
      // A colour stands for five pauses of a second. The flag is read before each one, so a stop
      // takes effect after the current pause and not after the whole cycle of 25.
      for (int s = 0; s < 5 && bcm_runin_IsActive(); ++s) bcm::cancellable([] { return VyrCore_Sleep(1000); });
    }
  }
  return nullptr;
}
