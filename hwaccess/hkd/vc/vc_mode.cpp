// Input mode detection on the capture channels and the video mode table:
// the library started and stopped per channel with the standard of its
// source, its heartbeat on every timer tick, its verdicts reported to user
// space and handed on to the analogue decoder or the HDMI receiver.
#include <cstring>

#include "hwaccess/hfw/md/hfw_md.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/vc/vc_avdc.h"

using namespace hkivc;

namespace {

struct ModeRow {
  uint16_t id;
  uint16_t htotal;
  uint16_t vtotal;
  uint32_t millihertz;
  uint8_t interlaced;
};

// Every known id but 256 (which succeeds with the record untouched).
// clang-format off
constexpr ModeRow kModes[] = {
    {0, 2200, 1125, 60000, 0}, {1, 832, 445, 85080, 0}, {2, 832, 445, 85080, 0}, {3, 936, 446, 85039, 0},
    {4, 800, 525, 59940, 0}, {5, 832, 520, 72809, 0}, {6, 840, 500, 75000, 0}, {7, 832, 509, 85008, 0},
    {8, 1088, 517, 60000, 0}, {9, 1024, 625, 56250, 0}, {10, 1056, 628, 60317, 0}, {11, 1040, 666, 72188, 0},
    {12, 1056, 625, 75000, 0}, {13, 1048, 631, 85061, 0}, {14, 1264, 817, 86957, 1}, {15, 1344, 806, 60004, 0},
    {16, 1328, 806, 70069, 0}, {17, 1312, 800, 75029, 0}, {18, 1376, 808, 84997, 0}, {19, 1600, 900, 60000, 0},
    {20, 1600, 900, 75000, 0}, {21, 1440, 790, 59995, 0}, {22, 1664, 798, 59870, 0}, {23, 1696, 805, 74893, 0},
    {24, 1712, 809, 84837, 0}, {25, 1800, 1000, 60000, 0}, {26, 1728, 1011, 85002, 0}, {27, 1688, 1066, 60020, 0},
    {28, 1688, 1066, 75025, 0}, {29, 1728, 1072, 85024, 0}, {30, 1792, 795, 60015, 0}, {31, 1560, 1080, 59948, 0},
    {32, 2160, 1250, 60000, 0}, {33, 2080, 1235, 59950, 0}, {34, 1600, 926, 60000, 0}, {35, 1904, 934, 60000, 0},
    {257, 800, 449, 70087, 0}, {258, 900, 449, 70087, 0}, {259, 1528, 790, 59658, 0}, {260, 1782, 817, 60000, 0},
    {512, 1716, 262, 60054, 1}, {513, 800, 525, 60000, 0}, {514, 858, 525, 59940, 1}, {515, 858, 525, 60000, 1},
    {516, 858, 525, 59940, 0}, {517, 858, 525, 60000, 0}, {518, 864, 625, 50000, 1}, {519, 864, 625, 50000, 0},
    {520, 1980, 750, 50000, 0}, {521, 1650, 750, 59939, 0}, {522, 1650, 750, 60000, 0}, {523, 2640, 1125, 50000, 1},
    {524, 2200, 1125, 59939, 1}, {525, 2200, 1125, 59939, 1}, {526, 2750, 1125, 23976, 0},
    {527, 2750, 1125, 24000, 0}, {528, 2640, 1125, 25000, 0}, {529, 2200, 1125, 29970, 0},
    {530, 2200, 1125, 30000, 0}, {531, 2640, 1125, 50000, 0}, {532, 2200, 1125, 59939, 0},
    {533, 2200, 1125, 60000, 0}, {535, 1716, 525, 60000, 1}, {536, 1716, 525, 60000, 1}, {537, 1280, 625, 50000, 1},
    {538, 3456, 625, 50000, 1}, {539, 1728, 312, 50000, 0}, {540, 1728, 312, 50000, 0}, {541, 3456, 312, 50000, 0},
    {542, 1728, 625, 50000, 0}, {543, 1716, 262, 59940, 0}, {544, 1716, 262, 60000, 0}, {545, 1716, 262, 59940, 0},
    {546, 1716, 262, 60000, 0}, {547, 3432, 262, 59940, 0}, {548, 3432, 262, 60000, 0}, {549, 3432, 525, 59940, 1},
    {550, 3432, 525, 60000, 1}, {551, 1716, 525, 59940, 0}, {552, 1716, 525, 60000, 0}, {576, 776, 421, 60000, 0},
    {577, 900, 449, 70000, 0}, {578, 800, 505, 67000, 0}, {579, 1096, 656, 75000, 0}, {580, 1936, 942, 75000, 0},
    {581, 1952, 948, 85000, 0}, {582, 1936, 1087, 60000, 0}, {583, 1952, 1096, 75000, 0},
    {584, 2256, 1084, 60000, 0},
};
// clang-format on
static_assert(sizeof kModes / sizeof kModes[0] == 89);
constexpr uint32_t kModeIds = 585;
constexpr uint32_t kNoUsableMode = 533;
constexpr uint32_t kNoFormat = 534;

void log_md(int r, const char* name) {
  if (r == 0) {
    hki_printf(VC_MODE_TRACE, "Call to %s suceeded.\n", name);
  } else {
    hki_printf(VC_MODE_ERROR, "Error: %s failed with %d.\n", name, r);
  }
}

}  // namespace

uint32_t GetVideoModeInfo(uint32_t mode_id, HFW_MODE_INFO* record) {
  if (!record) return VC_BAD;
  if (mode_id == 256) return 0;
  if (mode_id < kModeIds) {
    for (const ModeRow& m : kModes) {
      if (m.id != mode_id) continue;
      record->wHTotal = m.htotal;
      record->wVTotal = m.vtotal;
      record->dwRefreshRateMilli = m.millihertz;
      record->dwRefreshRate = (m.millihertz + 500) / 1000;
      record->dwFlags = m.interlaced ? HFW_MD_FLAG_INTERLACED : 0;
      return 0;
    }
  }
  record->dwFlags = 0;
  return VC_BAD;
}

uint32_t VCHKI_EnableModeDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  VcChannel* ch = vc_channel(channel);
  if (!info) return 6;
  if (!ch) return VC_BAD;
  ch->mode = {};
  if (!ch->md_allowed) {
    hki_printf(VC_WARNING, "VC%d: Warning: Mode Detection is disabled.", static_cast<int>(channel));
    return 0;
  }
  g_hkd_vc.md_running = 1;
  uint32_t standard = 0;
  switch (ch->source) {
    case 1:
    case 3: standard = HFW_MD_INPUT_OTHER; break;
    case 2: {
      const uint32_t format = (vc_rd(info, vcreg::CONTROL_B[channel]) >> 23) & 3;
      if (format == 1) {
        standard = HFW_MD_INPUT_DIGITAL_1;
      } else if (format == 2) {
        standard = HFW_MD_INPUT_DIGITAL_2;
      } else {
        hki_assert(VC_ASSERT, __FILE__, __LINE__,
                   hki_format("VC%d: Invalid CAP_STREAM_FORMAT %d, could not enable mode detection.",
                              static_cast<int>(channel), static_cast<int>(format)));
        return VC_BAD;
      }
      break;
    }
    case 4: standard = HFW_MD_INPUT_VGA; break;
    case 5: standard = HFW_MD_INPUT_COMPONENT; break;
    case 6: standard = HFW_MD_INPUT_HDMI; break;
    default: return VC_BAD;
  }
  const int init = HfwModeDetect_Init(info, channel, standard, HfwModeDetect_Notify);
  log_md(init, "HfwModeDetect_Init");
  if (ch->user_lut)
    log_md(HfwModeDetect_LoadUserLUT(channel, ch->user_lut, ch->user_lut_count), "HfwModeDetect_LoadUserLUT");
  if (init != 0)
    hki_printf(VC_MODE_ERROR, "VCHKI_EnableModeDetection ModeDetect_Init failed:%lu\n",
               static_cast<unsigned long>(init));
  log_md(HfwModeDetect_EventHandler(info, channel, EVENT_START, nullptr), "HfwModeDetect_EventHandler");
  VCHKI_EnableVGAPhaseDetection(info, channel);
  return 0;
}

uint32_t VCHKI_DisableModeDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  if (!info) return 6;
  if (channel >= HKD_CAPTURES) return VC_BAD;
  const uint32_t d0 = g_hkd_vc.channel[0].danger, d1 = g_hkd_vc.channel[1].danger;
  if ((d0 == 0 || d0 == 3) && (d1 == 0 || d1 == 3)) g_hkd_vc.md_running = 0;
  log_md(HfwModeDetect_EventHandler(info, channel, EVENT_STOP, nullptr), "HfwModeDetect_EventHandler");
  return 0;
}

void VCHKIModeDetect_HeartBeat(tag_HKD_DEVICE_INFO* info, void* count_out) {
  if (count_out) {
    *static_cast<uint32_t*>(count_out) = g_vc_heartbeats;
    return;
  }
  ++g_vc_heartbeats;
  if (g_hkd_vc.md_running == 1) HfwModeDetect_HeartBeat(info, 10);
}

int HfwModeDetect_Notify(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t kind, void* data) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch) return 0;
  if (kind == HFW_MD_DETECTED) {
    if (!data) return 0;
    std::memcpy(&ch->mode, data, sizeof ch->mode);
    const HFW_MODE_INFO& m = ch->mode;
    auto u16 = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v)); };
    uint32_t words[9] = {
        (m.dwModeId & 0xFFFF) | static_cast<uint32_t>(m.wHTotal) << 16,
        m.wVTotal | u16(m.sHStart) << 16,
        u16(m.sHEnd) | u16(m.sVStart) << 16,
        u16(m.sVEnd) | (m.dwRefreshRate & 0xFFFF) << 16,
        m.dwRefreshRateMilli,
        m.dwReserved,
        m.dwPixelClock,
        m.dwFlags,
        static_cast<uint32_t>(m.bHSyncWidth) | static_cast<uint32_t>(m.bVSyncWidth) << 8,
    };
    ch->mode_bytes[0] = m.bHSyncWidth;
    ch->mode_bytes[1] = m.bVSyncWidth;
    vc_send(info, channel, VC_HKI_MODE_DETECTED, 9, words);
    ch->video_type = (m.dwFlags & HFW_MD_FLAG_INTERLACED) ? 1 : 2;
    hki_printf(VC_MODE_TRACE,
               "VC %d Mode Detected, Mode %d,  hTotal %d, vTotal %d, refreshRate %d, videoinfo %ld, %s\n",
               static_cast<int>(channel), static_cast<int>(m.dwModeId), m.wHTotal, m.wVTotal,
               static_cast<int>(m.dwRefreshRateMilli), static_cast<long>(m.dwFlags),
               ch->video_type == 1 ? "Interlace" : "Progressive");
    hkd_log_SwEvent(info, 0x2300 + channel, m.dwModeId);
    hkd_log_SwEvent(info, 0x2300 + channel, static_cast<uint32_t>(m.wHTotal) << 16 | m.wVTotal);
    hkd_log_SwEvent(info, 0x2300 + channel, m.dwRefreshRateMilli);
    if (ch->source == 4 || ch->source == 5) {
      AVDCHKI_FormatDetected(info, 1, m.dwModeId, m.dwPixelClock);
    } else if (ch->source == 6) {
      HkdHdmi_NotifyVcModeDetect(info, channel);
    }
    return 0;
  }
  if (kind == HFW_MD_UNSUPPORTED) {
    ch->mode = {};
    if (GetVideoModeInfo(kNoUsableMode, &ch->mode) != 0) {
      ch->mode.wHTotal = 2200;
      ch->mode.wVTotal = 1125;
      ch->mode.dwRefreshRateMilli = 60000;
    }
    uint32_t words[7] = {};
    if (data) std::memcpy(words, data, sizeof words);
    vc_send(info, channel, VC_HKI_MODE_UNKNOWN, 7, words);
    if (ch->source == 4 || ch->source == 5) AVDCHKI_FormatDetected(info, 1, kNoFormat, 0);
    return 0;
  }
  if (kind == HFW_MD_LOST) {
    hkd_log_SwEvent(info, 0x2300 + channel, 0xFFFF);
    hki_printf(VC_MODE_TRACE, "VC %d  Mode Detect : loss mode ", static_cast<int>(channel));
    vc_send(info, channel, VC_HKI_MODE_LOST, 0, nullptr);
    if (ch->source == 4 || ch->source == 5) AVDCHKI_FormatDetected(info, 1, kNoFormat, 0);
  }
  return 0;
}

void vc_mode_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t opcode, const uint32_t* w) {
  const uint32_t c = ch->index;
  switch (opcode) {
    case VC_HKI_SET_MODE_THRESHOLD:
      log_md(HfwModeDetect_SetThreshold(info, c, w[0]), "HfwModeDetect_SetThreshold");
      break;
    case VC_HKI_ENABLE_MODE_DETECTION:
      if (w[0]) {
        VCHKI_EnableModeDetection(info, c);
      } else {
        VCHKI_DisableModeDetection(info, c);
      }
      break;
    case VC_HKI_LOAD_USER_LUT: {
      // The library reads the rows while detection runs: they are copied
      // into the service's own table, which lives as long as the port.
      const uint32_t rows = w[1] / sizeof(HFW_USER_MODE_ROW);
      const uint32_t kept = rows < 64 ? rows : 64;
      uint8_t* table = vc_vmem(info, w[0], kept * sizeof(HFW_USER_MODE_ROW));
      if (!table) {
        hki_printf(VC_MODE_ERROR, "VC_HKI_LOAD_USER_LUT: table %lx outside video memory\n",
                   static_cast<unsigned long>(w[0]));
        break;
      }
      std::memcpy(g_hkd_vc.user_rows[c], table, kept * sizeof(HFW_USER_MODE_ROW));
      ch->user_lut = g_hkd_vc.user_rows[c];
      ch->user_lut_count = kept;
      log_md(HfwModeDetect_LoadUserLUT(c, ch->user_lut, kept), "HfwModeDetect_LoadUserLUT");
      break;
    }
    default: break;
  }
}
