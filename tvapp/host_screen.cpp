#include "tvapp/host_screen.h"

#include <mutex>

#include "platform/board/host_panel.h"
#include "platform/chip/models/video/screen_model.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace {

constexpr uint32_t kWidthOf1366 = 1360;

// Display 1's state while some process has it open, else null.
const DispState* display_one() {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame) return nullptr;
  const DispState* st = Disp_FrameState(context->frame, 1);
  return st->display == 1 && st->open_count > 0 ? st : nullptr;
}

// The display's background colour as the screen takes it (0xRRGGBB): the
// component holds red, green and blue from the low byte up.
uint32_t background_rgb() {
  const DispState* st = display_one();
  if (!st) return 0;
  const uint32_t c = st->background_colour;
  return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// One composition at a time: the screen's background is the machine's.
std::mutex g_compose_lock;

}  // namespace

void host_panel_size(uint32_t* width, uint32_t* height) {
  uint32_t w = 0, h = 0;
  if (const DispState* st = display_one()) {
    const uint32_t word = DispModeWord(st->mode_index);
    w = DispModeWidthOf(word);
    if (w == kWidthOf1366) w = 1366;
    h = DispModeLinesOf(word);
  }
  if (w == 0 || h == 0) {
    w = board::kPanelWidth;
    h = board::kPanelHeight;
  }
  if (width) *width = w;
  if (height) *height = h;
}

int host_screenshot(const char* path) {
  std::lock_guard<std::mutex> hold(g_compose_lock);
  uint32_t width = 0, height = 0;
  host_panel_size(&width, &height);
  chip::screen::set_background(background_rgb());
  return board::panel_write_png(path, width, height);
}

int host_frame(std::vector<uint32_t>* frame, uint32_t* width, uint32_t* height) {
  if (!frame) return -1;
  std::lock_guard<std::mutex> hold(g_compose_lock);
  uint32_t w = 0, h = 0;
  host_panel_size(&w, &h);
  chip::screen::set_background(background_rgb());
  frame->resize(static_cast<size_t>(w) * h);
  if (board::panel_compose(w, h, frame->data()) != 0) return -1;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}
