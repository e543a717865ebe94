// The panel's video overlay of the browser on a real medium
// (multimedia_usb_testing.h): display 0's timing for the kernel, OV0 of the
// chip library through the kernel's overlay engine, and the stream
// manager's picture entries as the test plays them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/mp3/mp3_testing.h"

VYR_REAL_DECL(uint32_t, HkiDispParseMsg, (tag_HKD_DEVICE_INFO * info, uint32_t word, uint32_t* payload));

namespace {

// The overlay OV0 while the panel shows it, and display 0's active origin in raster coordinates.
HWL_HANDLE g_overlay = nullptr;
uint32_t g_active_left = 0, g_active_top = 0;
// Raster columns and lines of the active window, which spans the panel's 1920 x 1080 pixels.
uint32_t g_active_columns = 1920, g_active_lines = 1080;
constexpr uint32_t kPanelWidth = 1920, kPanelHeight = 1080;
HWL_RECT g_destination{};

constexpr uint32_t kCrtcStart = 0x1004, kCrtcEnd = 0x1008, kCrtcTotal = 0x1000, kCrtcResyncDelay = 0x1034;
constexpr uint32_t kPathPicture = 4;
// The source types of the media browser's two sources.
constexpr uint32_t kMediaSourcePhotos = 7, kMediaSourceMusic = 8;

HWL_RECT rect_of(uint32_t first, uint32_t second) {
  const uint32_t w[2] = {first, second};
  HWL_RECT r{};
  std::memcpy(&r, w, sizeof r);
  return r;
}

}  // namespace

namespace mediatest {

int open_video_overlay(HwlProcessContext* context) {
  if (g_overlay) return 0;
  // Display 0 as the screen runs it: its active window from CRTC0 (where the GUI's mode put it), moved by the
  // resync delay as the panel's origin is.
  const uint32_t start = chip::reg_peek(kCrtcStart), end = chip::reg_peek(kCrtcEnd), total = chip::reg_peek(kCrtcTotal);
  const uint32_t delay = chip::reg_peek(kCrtcResyncDelay) & 0x3FFF;
  g_active_left = (start & 0x3FFF) + (delay > 100 ? delay - 100 : 0);
  g_active_top = (start >> 16) & 0x7FF;
  g_active_columns = (end & 0x3FFF) - (start & 0x3FFF) + 1;
  g_active_lines = ((end >> 16) & 0x7FF) - g_active_top + 1;
  std::vector<uint32_t> w(DISP_CRTC_INFO_WORDS + 1, 0);
  w[0] = total & 0x3FFF ? (total & 0x3FFF) : 2200 - 1;
  w[1] = (total >> 16) & 0x7FF ? (total >> 16) & 0x7FF : 1125 - 1;
  w[3] = g_active_left;
  w[4] = g_active_top;
  w[5] = g_active_left + g_active_columns - 1;
  w[6] = (end >> 16) & 0x7FF;
  w[16] = w[20] = 148500000;
  // OV0's messages reach the kernel's engine; its open pauses on the board clock.
  ovltest::pass_to_engine(0, true);
  int opened = -1;
  HWL_HANDLE overlay = nullptr;
  mp3test::call_on_stepped_clock([&] {
    uint32_t already = 0, mode = 0;
    opened = HwlOvl_Open(&overlay, context, HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
    if (!opened) opened = OvlHki_SendReceive(overlay, HWL_OVL_V0SCALE, OVL_HKI_GET_OVERLAY_MODE, 0, nullptr, 1, &mode);
  });
  if (opened != 0) {
    if (overlay) HwlOvl_Close(overlay);
    ovltest::pass_to_engine(0, false);
    return opened;
  }
  uint32_t given = 0;
  {
    HkCpu cpu;
    IntsOff off;
    const uint32_t timing = 0x80000000u | DISP_COMPONENT << 21 | DISP_HKI_SEND_CRTC_INFO << 5 | DISP_CRTC_INFO_WORDS;
    const uint32_t vblank = DISP_COMPONENT << 21 | DISP_HKI_ENABLE_VBLANK << 5 | 1;
    given = VYR_REAL(HkiDispParseMsg)(&vyr_dev.info, timing, w.data());
    if (!given) given = VYR_REAL(HkiDispParseMsg)(&vyr_dev.info, vblank, nullptr);
  }
  if (given) {
    HwlOvl_Close(overlay);
    ovltest::pass_to_engine(0, false);
    return -1;
  }
  {
    HkCpu cpu;
    IntsOff off;
    ovl_overlay_display[0] = 0;
    HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_OVERLAY, 0);
    HKI_EnableOverlay(&vyr_dev.info, 0, 1);
    ovl_engine_records_init(&vyr_dev.info);
    for (uint32_t o = 0; o < OVL_UNITS; ++o) {
      g_ovlhki.unit[o].DelayLineMode = 1;
      dl_init(o, g_ovlhki.unit[o].FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
    }
    ovlhki_enable_overlay(&vyr_dev.info, 0, 1, 0, 1);
  }
  g_overlay = overlay;
  return 0;
}

void close_video_overlay() {
  if (g_overlay) HwlOvl_Close(g_overlay);
  g_overlay = nullptr;
  g_destination = {};
  ovltest::pass_to_engine(0, false);
}

void video_fields(int n) {
  for (int i = 0; i < n; ++i) {
    HkCpu cpu;
    IntsOff off;
    hki_vblank_handler(&vyr_dev.info, 0, DISP_VBLANK_BIT[0]);
    hki_vline_handler(&vyr_dev.info, 0, DISP_VLINE_BIT[0]);
  }
}

HWL_RECT video_destination() { return g_destination; }

void WalkGate::arm(int32_t photo_count) {
  std::lock_guard<std::mutex> g(lock_);
  hold_at_ = photo_count;
  held_ = open_ = false;
}
bool WalkGate::is_held() {
  std::lock_guard<std::mutex> g(lock_);
  return held_;
}
void WalkGate::release() {
  std::lock_guard<std::mutex> g(lock_);
  open_ = true;
  hold_at_ = -1;
  changed_.notify_all();
}
void WalkGate::pass(int32_t photo_count) {
  std::unique_lock<std::mutex> g(lock_);
  if (photo_count != hold_at_) return;
  held_ = true;
  changed_.notify_all();
  changed_.wait(g, [this] { return open_; });
}
WalkGate& walk_gate() {
  static WalkGate gate;
  return gate;
}

uint32_t panel_colour_of_jpeg(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double u = -0.168736 * r - 0.331264 * g + 0.5 * b, v = 0.5 * r - 0.418688 * g - 0.081312 * b;
  const double l = 1.164383 * (y - 16);
  auto clamp8 = [](double c) { return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : static_cast<int>(c + 0.5)); };
  return clamp8(l + 1.596027 * v) << 16 | clamp8(l - 0.391762 * u - 0.812968 * v) << 8 | clamp8(l + 2.017232 * u);
}

}  // namespace mediatest

// The stream manager's photo entry as the test plays it: OV0 takes the picture's format, size and video-memory offset
// as the real entry gives them, its destination (panel pixels) goes as the overlay's request carries it, from display
// 0's active origin. Without the overlay open, the stream manager's own.
VYR_STANDIN(int32_t, avsm_set_overlay_source,
            (uint32_t handle, uint32_t format, uint32_t flags, const void* source, uint32_t source_position,
             uint32_t source_size, uint32_t destination_position, uint32_t destination_size)) {
  if (!g_overlay || !source) {
    return VYR_REAL(
        avsm_set_overlay_source)(handle, format, flags, source, source_position, source_size, destination_position,
                                   destination_size);
  }
  const auto* picture = static_cast<const AvsmPictureConfig*>(source);
  const uintptr_t base = reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(0, 1));
  const uintptr_t address = reinterpret_cast<uintptr_t>(picture->address);
  if (!base || address < base || address - base >= VyrCore_GetAperSize(0, 1)) return -1;
  const uint32_t offset = static_cast<uint32_t>(address - base);
  uint32_t alignment = 0, pitch = 0;
  int r = HwlOvl_SetSrcFormat(g_overlay, picture->DataFormat, &alignment);
  if (!r) r = HwlOvl_SetSrcWindowSize(g_overlay, picture->ImageWidth, picture->ImageHeight, &pitch);
  if (!r) r = HwlOvl_SetSrcOffset(g_overlay, offset, 1);
  g_destination = rect_of(destination_position, destination_size);
  const HWL_RECT& d = g_destination;
  auto columns = [](uint32_t x) { return (x * g_active_columns + kPanelWidth / 2) / kPanelWidth; };
  auto lines = [](uint32_t y) { return (y * g_active_lines + kPanelHeight / 2) / kPanelHeight; };
  std::vector<uint32_t> window = {0, lines(d.top) + g_active_top, columns(d.left) + g_active_left, lines(d.height),
                                  columns(d.width)};
  if (!r) r = OvlHki_Send(g_overlay, HWL_OVL_V0SCALE, OVL_HKI_SET_DST_WINDOW, 5, window.data());
  return r;
}

// The stream manager's picture mode as the test plays it, the overlay open: the picture (the grid's surface, kind 11,
// scaling 1) fills the main window, the whole panel.
VYR_STANDIN(int32_t, AVSM_ReconfigureVideoPath,
            (uint32_t handle, int32_t source, uint32_t transaction_id, int32_t input_mode, const InputConfig* config,
             uint32_t destinations)) {
  if (!g_overlay || !config || input_mode != static_cast<int32_t>(kPathPicture)) {
    return VYR_REAL(AVSM_ReconfigureVideoPath)(handle, source, transaction_id, input_mode, config, destinations);
  }
  const auto* picture = reinterpret_cast<const AvsmPictureConfig*>(config);
  const uint32_t size = static_cast<uint32_t>(picture->ImageWidth) << 16 | picture->ImageHeight;
  return ::avsm_set_overlay_source(0, 0, destinations, picture, 0, size, 0, kPanelWidth << 16 | kPanelHeight);
}

// Board control's main window, the overlay open: the whole panel, where the main path's OV0 shows its picture (board
// control's own overlays are not opened on this board).
VYR_STANDIN(int32_t, BCM_GetDstWindow, (uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height)) {
  if (!g_overlay) return VYR_REAL(BCM_GetDstWindow)(type, window, ratio_width, ratio_height);
  if (window) *window = HWL_RECT{0, 0, kPanelHeight, kPanelWidth};
  if (ratio_width) *ratio_width = 1;
  if (ratio_height) *ratio_height = 1;
  return 0;
}

// The main path's current source as the source agent holds it, following the GUI's source choice: the middleware's
// source entries stand in here (the data layer's, gui_data_testing.h), so the source agent never switches; while the
// GUI has chosen a media source (photos or music) for the main window, the main path shows the media input, as the
// agent's switch would have made it (the music entries stop the player only on the media input).
VYR_STANDIN(int32_t, source_agent_get_current_source, (int32_t path, int32_t* source_id, int32_t* hybrid_mode)) {
  const int32_t r = VYR_REAL(source_agent_get_current_source)(path, source_id, hybrid_mode);
  const auto& mw = guidatatest::g_mw;
  const auto chosen = static_cast<size_t>(mw.source[0]);
  if (r == 0 && path == 0 && source_id && chosen < mw.source_types.size() &&
      (mw.source_types[chosen] == kMediaSourcePhotos || mw.source_types[chosen] == kMediaSourceMusic)) {
    *source_id = profile_agent_get_media_source();
  }
  return r;
}

// The media agent's photo append, then the walk's gate.
VYR_STANDIN(int32_t, DDM_AddPhoto, (int32_t type, int32_t id, const DdmPhotoRecord* record, int32_t* count)) {
  const int32_t r = VYR_REAL(DDM_AddPhoto)(type, id, record, count);
  if (r == 0 && count) mediatest::walk_gate().pass(*count);
  return r;
}
