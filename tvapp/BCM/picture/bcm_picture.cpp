// Picture processing controls: logical picture values to physical ones,
// sharpness with its scaler filters, the overlay parameter sets, noise
// reduction and the loop-back line buffer (see bcm_picture.h).
#include <algorithm>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/media/bcm_monitor.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/picture/bcm_tuning_words.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

using bcm_tuning::send;
using bcm_tuning::send_each;
using bcm_tuning::send_words;
using bcm_tuning::W;

namespace {

constexpr uint32_t kModOvl = 13;
constexpr uint32_t kModIc = 10;
constexpr uint32_t kModVc = 20;

// Sections of the tuning data, as word numbers.
constexpr uint32_t kCentreSection = 13505;  // 10 words per input class
constexpr uint32_t kCurveSection = 13665;   // 6 words per value type
constexpr uint32_t kSharpSection = 13153;   // 22 words per input class
constexpr uint32_t kOvlASection = 6898;     // 24 words per input class
constexpr uint32_t kOvlBSection = 7282;     // 314 words per input class
constexpr uint32_t kOvlCSection = 12306;    // 48 words per input class
constexpr uint32_t kGroup0Set = 5452;
constexpr uint32_t kGroup1Set = 5497;
constexpr uint32_t kNrSet = 5548;

// The centre block's word of each value type (hue, contrast, saturation,
// brightness, backlight, sharpness).
constexpr uint32_t kCentreWord[6] = {4, 2, 3, 1, 5, 6};
constexpr uint32_t kPictureOpcode[4] = {43, 41, 42, 40};

// The six scaler filters: filter file, overlay filter id, warning name.
struct Filter {
  uint32_t file;
  uint32_t id;
  const char* name;
};
// clang-format off
constexpr Filter kFilters[6] = {
    {17, 0x20620, "DTT_FLT_ID_NHY"}, {19, 0x30620, "DTT_FLT_ID_NHUV"}, {21, 0xA20, "DTT_FLT_ID_WHY"},
    {23, 0x10A20, "DTT_FLT_ID_WHUV"}, {25, 0x80420, "DTT_FLT_ID_WVY"}, {27, 0x90420, "DTT_FLT_ID_WVUV"},
};
// clang-format on
constexpr uint32_t kFilterBytes = 4096;
// One cache per filter file.
uint8_t g_filter_cache[6][kBcmFilterData + kFilterBytes];

// The fixed sharpness table of the path that is not the main video path.
// clang-format off
constexpr int32_t kSecondPathSharpness[92] = {
    2576, 4096, 0,   0,   20,  132, 212, 132, 20, -4, 0,   0,   0,   0,   18,  128, 212, 136, 22, -4, 0,   0,   0,
    0,    16,   123, 212, 140, 24,  -3,  0,   0,  0,  0,   14,  119, 212, 144, 27,  -4,  0,   0,  0,   0,   13,  115,
    211,  148,  29,  -4,  0,   0,   0,   0,   11, 110, 211, 152, 32,  -4,  0,   0,   0,   0,   10, 106, 210, 156,
    35,   -5,   0,   0,   0,   0,   9,   102, 209, 160, 37,  -5,  0,   0,   0,   0,   7,   98,  207, 164, 40, -4,
    0,    0};
// clang-format on

// Shared state (plain words, as the callers use them one at a time).
int32_t g_nr_level = 0;
int32_t g_loopback_held = 0;
int32_t g_video_mode_flag = 0;
bool g_video_mode_reapply = false;
bool g_option40_on = false;

bool is_main(uint32_t path) { return path == bcm_dest_GetMainVideoPath(); }

uint32_t input_class_block(uint32_t path) { return bcm_tuning::class_index(bcm_GetInputClass(path), 15); }

// Opcode ← the listed image words.
void send_list(HWL_HANDLE h, uint32_t index, uint32_t opcode, std::initializer_list<uint32_t> words) {
  uint32_t v[16];
  uint32_t n = 0;
  for (uint32_t w : words)
    if (n < 16) v[n++] = static_cast<uint32_t>(W(w));
  DTT_SetParameter(h, kModOvl, index, opcode, n, v);
}

}  // namespace

// ---- Picture values and sharpness ------------------------------------------------------------------

int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t logical) {
  type = std::min<uint32_t>(type, 5);
  const uint32_t curve = kCurveSection + 6 * type;
  const uint32_t centre = kCentreSection + 10 * input_class_block(path);
  if (W(curve) == 0 || W(centre) == 0) return 0;
  const int32_t physical = bcm_dtt_l2p(logical, W(curve + 1), W(curve + 5), W(curve + 2), W(curve + 3),
                                       W(centre + kCentreWord[type]), W(curve + 4));
  if (type <= 3) {
    send(bcm_hwl_GetPathIc(path), kModIc, 0, kPictureOpcode[type], {physical});
  } else if (type == 4) {
    if (!is_main(path)) return 0;
    const float mapped = static_cast<float>(physical / 10000);
    bcm_superdcr_SetUserLevels(mapped, static_cast<float>(logical));
    if (!bcm_superdcr_IsEnabled()) {
      const uint32_t panel = bcm_panel_GetType();
      bcm_SetBacklightLevel(panel >= 5 && panel <= 9 ? mapped : static_cast<float>(logical));
    }
  } else {
    bcm_video_apply_Sharpness(path, physical / 10000);
  }
  return 0;
}

void bcm_video_apply_Sharpness(uint32_t path, int32_t logical) {
  bcm_dbg_Print(BCM_DBG_INFO, "############################ Sharpness :%ld ###################\n",
                static_cast<long>(logical));
  if (!is_main(path)) {
    DTT_SetParameter(nullptr, kModOvl, 4, 100, 92, reinterpret_cast<const uint32_t*>(kSecondPathSharpness));
    return;
  }
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  const uint32_t b = kSharpSection + 22 * input_class_block(path);
  if (W(b) == 0 || bcm_video_IsDviSource(path)) {
    HwlOvl_SelectScalerCoeff(ovl, 0, 0);
    return;
  }
  int32_t index[6];
  for (uint32_t f = 0; f < 6; ++f) {
    const uint32_t t = b + 4 + 3 * f;
    index[f] = bcm_dtt_l2p(logical, W(b + 1), W(b + 2), W(b + 3), W(t), W(t + 1), W(t + 2));
  }
  bcm_dbg_Print(BCM_DBG_INFO, "### hy_idx:%d huv_idx:%d vy_idx:%d vuv_idx:%d###\n", static_cast<int>(index[2]),
                static_cast<int>(index[3]), static_cast<int>(index[4]), static_cast<int>(index[5]));
  bcm_dbg_Print(BCM_DBG_INFO, "### nhy_idx:%d nhuv_idx:%d###\n", static_cast<int>(index[0]),
                static_cast<int>(index[1]));
  HwlOvl_SelectScalerCoeff(ovl, 1, 1);
  for (uint32_t f = 0; f < 6; ++f) {
    uint8_t* cache = g_filter_cache[f];
    if (RetrieveFilter(kFilters[f].file, cache, sizeof g_filter_cache[f], static_cast<uint32_t>(index[f])) == 0) {
      HwlOvl_SetScalerCoeff(ovl, kFilters[f].id, kFilterBytes,
                            reinterpret_cast<const int16_t*>(cache + kBcmFilterData));
    } else {
      bcm_dbg_Print(BCM_DBG_WARN, "[bcm_video_apply_Sharpness]Warning!!!Cannot apply %s!\n", kFilters[f].name);
    }
  }
}

bool bcm_video_IsDviSource(uint32_t path) {
  int32_t source = 0;
  uint32_t input = 0;
  const bool known = sources_GetSource(path, &source, &input) == 0;
  const bool hdmi = source == 4 || source == 5 || source == 6 || source == 15;
  if (known && !hdmi) return false;
  return HDMI_IsDVI() == 1;
}

// ---- Overlay parameter sets ---------------------------------------------------------------------

int32_t bcm_video_ApplyOvlClassA(uint32_t path) {
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  send(ovl, kModOvl, 3, 115, {0});
  send(ovl, kModOvl, 3, 116, {0});
  const uint32_t k = kOvlASection + 24 * input_class_block(path);
  if (W(k) == 0 || bcm_video_IsDviSource(path)) return 0;
  send_each(ovl, kModOvl, 3, 115, k + 2, 3);
  send_list(ovl, 3, 118, {k + 15});
  send_list(ovl, 3, 120, {k + 17});
  send_list(ovl, 3, 119, {k + 16});
  send_list(ovl, 3, 121, {k + 18});
  send_list(ovl, 3, 122, {k + 19});
  send_list(ovl, 3, 124, {k + 21});
  send_list(ovl, 3, 123, {k + 20});
  send_list(ovl, 3, 125, {k + 22});
  for (uint32_t i = 0; i < 5; ++i) send_list(ovl, 3, 127 + 2 * i, {k + 5 + 2 * i});
  for (uint32_t i = 0; i < 5; ++i) send_list(ovl, 3, 128 + 2 * i, {k + 6 + 2 * i});
  send_list(ovl, 3, 126, {k + 23});
  send(ovl, kModOvl, 3, 105, {5});
  send(ovl, kModOvl, 3, 106, {5});
  send(ovl, kModOvl, 3, 107, {0});
  send(ovl, kModOvl, 3, 108, {3});
  send(ovl, kModOvl, 3, 109, {-11});
  send(ovl, kModOvl, 3, 110, {0});
  return 0;
}

int32_t bcm_video_ApplyOvlClassB(uint32_t path) {
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  const uint32_t k = kOvlBSection + 314 * input_class_block(path);
  if (W(k) == 0 || bcm_video_IsDviSource(path)) {
    send(ovl, kModOvl, 3, 142, {0, 0});
    send(ovl, kModOvl, 3, 140, {0, 0});
    return 0;
  }
  send_list(ovl, 3, 142, {k + 3, k + 4});
  send_list(ovl, 3, 144, {k + 5});
  send_list(ovl, 3, 145, {k + 6});
  // Four rising lists: each value raised to at least the one before it.
  for (uint32_t i = 0; i < 4; ++i) {
    int32_t v[4];
    for (uint32_t j = 0; j < 4; ++j) {
      v[j] = W(k + 11 + i + 4 * j);
      if (j > 0) v[j] = std::max(v[j], v[j - 1]);
    }
    send(ovl, kModOvl, 3, 154 + i, {v[0], v[1], v[2], v[3]});
  }
  send_list(ovl, 3, 200, {k + 51, k + 55});
  send_list(ovl, 3, 164, {k + 33});
  send_list(ovl, 3, 166, {k + 35});
  send_list(ovl, 3, 165, {k + 34});
  send_list(ovl, 3, 167, {k + 36});
  send_each(ovl, kModOvl, 3, 150, k + 7, 4);
  send_list(ovl, 3, 176, {k + 45});
  send_list(ovl, 3, 177, {k + 46});
  send_each(ovl, kModOvl, 3, 158, k + 27, 4);
  send_each(ovl, kModOvl, 3, 172, k + 37, 4);
  send_each(ovl, kModOvl, 3, 168, k + 41, 3);
  send_list(ovl, 3, 171, {k + 44});
  send_list(ovl, 3, 198, {k + 50, k + 54});
  send_list(ovl, 3, 199, {k + 52, k + 56});
  send_list(ovl, 3, 201, {k + 53, k + 57});
  send_list(ovl, 3, 210, {k + 58, k + 62});
  send_list(ovl, 3, 212, {k + 59, k + 63});
  send_list(ovl, 3, 211, {k + 60, k + 64});
  send_list(ovl, 3, 213, {k + 61, k + 65});
  send_list(ovl, 3, 178, {k + 47});
  send_list(ovl, 3, 179, {k + 48});
  send_list(ovl, 3, 180, {k + 49});
  send_list(ovl, 3, 162, {k + 31});
  send_list(ovl, 3, 163, {k + 32});
  send_list(ovl, 3, 140, {k + 1, k + 2});
  send_list(ovl, 3, 415, {k + 66});
  send_list(ovl, 3, 417, {k + 67});
  send_list(ovl, 3, 416, {k + 68});
  send_list(ovl, 3, 418, {k + 69});
  // Curve tables: a count word, then its values; the count is clamped to
  // 60 in the image itself.
  struct Curve {
    uint32_t mode, table, opcode;
  };
  constexpr Curve kCurves[4] = {{66, 70, 419}, {67, 192, 421}, {68, 131, 420}, {69, 253, 422}};
  uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV);
  for (const Curve& c : kCurves) {
    const int32_t count = W(k + c.table);
    if (W(k + c.mode) != 2 || count == 0) continue;
    const int32_t clamped = std::clamp(count, 0, 60);
    if (clamped != count && image) std::memcpy(image + 4 * (k + c.table), &clamped, 4);
    send_words(ovl, kModOvl, 3, c.opcode, k + c.table, static_cast<uint32_t>(clamped) + 1);
  }
  return 0;
}

int32_t bcm_video_ApplyOvlClassC(uint32_t path) {
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  const uint32_t k = kOvlCSection + 48 * input_class_block(path);
  if (W(k) == 0 || bcm_video_IsDviSource(path)) {
    send(ovl, kModOvl, 0, 190, {0, 0, 0, 0});
    return 0;
  }
  send_list(ovl, 0, 194, {k + 10, k + 14});
  send_list(ovl, 0, 196, {k + 11, k + 15});
  send_list(ovl, 0, 195, {k + 12, k + 16});
  send_list(ovl, 0, 197, {k + 13, k + 17});
  send_list(ovl, 0, 206, {k + 26, k + 28, k + 30});
  send_list(ovl, 0, 207, {k + 27, k + 29, k + 31});
  send_list(ovl, 0, 208, {k + 32, k + 34, k + 36});
  send_list(ovl, 0, 209, {k + 33, k + 35, k + 37});
  send_list(ovl, 0, 190, {k + 1, k + 3, k + 2, k + 4});
  send_list(ovl, 0, 191, {k + 5});
  return 0;
}

int32_t bcm_video_ApplyOvlGroup(uint32_t path) {
  const int32_t c = bcm_GetInputClass(path);
  const int32_t group = bcm_GetColorGroup(c);
  if (c == 13 || group == -1) return 0;
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  if (group == 0) {
    if (W(kGroup0Set) == 0 || bcm_video_IsDviSource(path)) {
      send(ovl, kModOvl, 3, 230, {0});
      return 0;
    }
    send_list(ovl, 3, 230, {5453});
    send_words(ovl, kModOvl, 3, 231, 5454, 4);
    send_each(ovl, kModOvl, 3, 232, 5458, 7);
    send_list(ovl, 3, 239, {5488});
    send_each(ovl, kModOvl, 3, 240, 5465, 5);
    send_list(ovl, 3, 245, {5476});
    send_list(ovl, 3, 246, {5471});
    send_list(ovl, 3, 247, {5470});
    send_each(ovl, kModOvl, 3, 248, 5472, 4);
    send_list(ovl, 3, 252, {5477});
    send_list(ovl, 3, 253, {5478});
    send_list(ovl, 3, 262, {5486});
    send_list(ovl, 3, 263, {5484});
    send_each(ovl, kModOvl, 3, 264, 5479, 5);
    send_each(ovl, kModOvl, 3, 274, 5491, 6);
  } else if (group == 1) {
    if (W(kGroup1Set) == 0 || bcm_video_IsDviSource(path)) {
      send(ovl, kModOvl, 3, 370, {0});
      return 0;
    }
    send_list(ovl, 3, 370, {5498});
    send_words(ovl, kModOvl, 3, 371, 5499, 4);
    send_each(ovl, kModOvl, 3, 372, 5503, 7);
    send_list(ovl, 3, 379, {5533});
    send_each(ovl, kModOvl, 3, 380, 5510, 5);
    send_list(ovl, 3, 385, {5521});
    send_list(ovl, 3, 386, {5516});
    send_list(ovl, 3, 387, {5515});
    send_each(ovl, kModOvl, 3, 388, 5517, 4);
    send_list(ovl, 3, 392, {5522});
    send_list(ovl, 3, 393, {5523});
    send_list(ovl, 3, 395, {5531});
    send_list(ovl, 3, 396, {5529});
    send_each(ovl, kModOvl, 3, 397, 5524, 5);
    send_each(ovl, kModOvl, 3, 402, 5536, 7);
    send_words(ovl, kModOvl, 3, 409, 5543, 4);
    send_list(ovl, 3, 410, {5547});
  }
  return 0;
}

// ---- Noise reduction -------------------------------------------------------------------------------

int32_t bcm_video_ApplyNoiseReduction(uint32_t path, int32_t level) {
  if (!is_main(path)) return 0;
  VideoSignalInfo info{};
  if (sources_GetCachedInputVideoSignalInfo(path, &info) != 0) return 0;
  bcm_video_ApplyOvlGroup(path);
  const int32_t group = bcm_GetColorGroup(bcm_GetInputClass(path));
  if (group != 0 && group != 1) return 0;
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  g_nr_level = level;
  if (level == 0) {
    send(ovl, kModOvl, 0, 296, {1});
    return 0;
  }
  send(ovl, kModOvl, 0, 296, {0});
  if (W(kNrSet) == 0) return 0;
  send(ovl, kModOvl, 3, 297, {1});
  // The 202 words from 5,549: the first half for 308, the second for 309.
  send_words(ovl, kModOvl, 0, 308, 5549, 101);
  send_words(ovl, kModOvl, 0, 309, 5650, 101);
  send_list(ovl, 0, 305, {5549});
  if (level == 3) {
    // clang-format off
    constexpr int32_t kLevel3[][2] = {{297, 3},  {345, 17}, {347, 7}, {349, 32}, {61, 0},  {342, 2}, {341, 34},
                                      {346, 17}, {348, 7},  {350, 32}, {64, 0},  {344, 2}, {343, 34}};
    // clang-format on
    for (const auto& x : kLevel3) send(ovl, kModOvl, 3, static_cast<uint32_t>(x[0]), {x[1]});
  }
  const int32_t mode = W(5765);
  send(ovl, kModOvl, 0, mode == 0 ? 455 : mode == 1 ? 456 : 457, {1});
  send_each(ovl, kModOvl, 0, 458, 5766, 3);
  // clang-format off
  constexpr int32_t kOffsets[][3] = {{351, 5755, 32},  {353, 5756, 32},  {355, 5757, 255}, {357, 5758, 255},
                                     {359, 5759, 255}, {352, 5760, 32},  {354, 5761, 32},  {356, 5762, 255},
                                     {358, 5763, 255}, {360, 5764, 255}};
  // clang-format on
  for (const auto& x : kOffsets)
    send(ovl, kModOvl, 3, static_cast<uint32_t>(x[0]), {W(static_cast<uint32_t>(x[1])) + x[2]});
  send_list(ovl, 3, 466, {5751});
  send_list(ovl, 3, 467, {5752});
  send_list(ovl, 3, 468, {5754});
  send_list(ovl, 3, 469, {5753});
  return 0;
}

// ---- Loop-back line buffer ---------------------------------------------------------------------

int32_t bcm_video_apply_LB(uint32_t path) {
  if (!is_main(path)) return 0;
  HWL_HANDLE lb = bcm_hwl_GetLoopbackBuffer();
  OvlLBBuffer buffer{};
  HwlOvl_LBGetBuffer(lb, &buffer);
  // The settings: an enable word, a flag byte and the format word.
  if (g_loopback_held != 0) {
    buffer.mode1 = 0;
    buffer.enable = 0;
    buffer.mode2 = 0;
    HwlOvl_LBSetBuffer(lb, &buffer);
    return 0;
  }
  const int32_t c = bcm_GetInputClass(path);
  const int32_t group = bcm_GetColorGroup(c);
  if (group == -1) return -1;
  if (group == 2) return 0;
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  if (g_bcmGameMode != 0 && (c > 2 || c == -1)) {
    buffer.mode2 = 0;
    HwlOvl_LBSetBuffer(lb, &buffer);
    HwlOvl_SetGameMode(ovl, 1);
    g_option40_on = true;
    return 0;
  }
  if (g_option40_on) {
    HwlOvl_SetGameMode(ovl, 0);
    g_option40_on = false;
  }
  int32_t source = 0;
  uint32_t input = 0;
  int32_t r = sources_GetSource(path, &source, &input);
  VideoSignalInfo info{};
  if (r == 0) r = sources_GetCachedInputVideoSignalInfo(path, &info);
  if (r != 0) return r;
  uint32_t format;
  switch (info.VideoWindow.height) {
    case 240: format = 0x429; break;
    case 480: format = 0x40; break;
    case 540:
    case 544: format = c != 2 && g_video_mode_flag == 0 ? 0xB00 : 0x300; break;
    case 720: format = 0x300; break;
    case 1080: format = info.FrameRateCode == 2 ? 0x20308 : 0x20300; break;
    default:
      bcm_dbg_Raw("[DTT:%s]WARNING!!! Invalid video format Res:%ldx%ld, should be not happen!!!\n",
                  "bcm_video_apply_LB", static_cast<long>(info.VideoWindow.width),
                  static_cast<long>(info.VideoWindow.height));
      format = 0;
      break;
  }
  buffer.mode1 = 1;
  buffer.enable = 1;
  buffer.mode2 = format;
  HwlOvl_LBSetBuffer(lb, &buffer);
  if (!g_video_mode_reapply) {
    bcm_video_ApplyNoiseReduction(path, g_nr_level);
  } else {
    VyrCore_Sleep(400);
  }
  return 0;
}

void bcm_vc_SetDttMode(int32_t flag) { DTT_SetParameter(bcm_hwl_GetVc(), kModVc, 0, flag != 0 ? 3 : 4, 0, nullptr); }

void bcm_video_SetLoopbackState(int32_t held) { g_loopback_held = held; }
void bcm_video_SetVideoModeFlag(int32_t flag, bool reapplying) {
  g_video_mode_flag = flag;
  g_video_mode_reapply = reapplying;
}
int32_t bcm_video_GetNoiseReductionLevel() { return g_nr_level; }

void bcm_picture_HostForget() {
  g_nr_level = 0;
  g_loopback_held = 0;
  g_video_mode_flag = 0;
  g_video_mode_reapply = false;
  g_option40_on = false;
  std::memset(g_filter_cache, 0, sizeof g_filter_cache);
}
