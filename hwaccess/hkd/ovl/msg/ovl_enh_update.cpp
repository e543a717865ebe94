// The noise-adaptive enhancement updates: once per generated loopback list
// ASE and VSNR take the picture's noise, noise-reduction level or average
// picture level in their map modes, and ASE's automatic filter choice picks
// one of the uploaded scaler filter sets for unit 0 from the noise, so that
// noisy pictures get softer filters. And the blocks' start at a reset.
#include <cstring>

#include "hwaccess/hfw/enh/hfw_ase.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/msg/ovl_enh.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

namespace {

constexpr uint32_t kNoiseWord = 45;  // the SD block's measured noise, 16.16
constexpr uint32_t kNrLevelParam = 7;
constexpr uint32_t kSetWords = OVL_ASE_FILTER_SET_RECORD_BYTES / 4;
static_assert(sizeof AsePollingValues[0][0] == 8);
static_assert(4 + OVL_ASE_FILTER_SET_MAX * OVL_ASE_FILTER_SET_RECORD_BYTES == OVL_ASE_FILTER_SET_BYTES);

// The noise both updates start from: unit 1's chip measurement when one is
// in use, else 0.
uint32_t measured_noise() {
  const OvlhkiOverlayState& u1 = g_ovlhki.unit[1];
  const bool chip = g_nm_sd.Tuning[0] != 0 || u1.Deint.NmTuningHD.Tuning[0] != 0;
  return chip ? static_cast<uint32_t>(g_nm_sd.Tuning[kNoiseWord]) >> 15 : 0;
}

// The chosen set of block i, direction j stored in unit 0's scaler slots.
void store_chosen_set(tag_HKD_DEVICE_INFO* info, uint32_t i, uint32_t j, uint32_t index) {
  const uint8_t* sets = AseFilterSets[i][j];
  if (index >= sets[0] || index >= OVL_ASE_FILTER_SET_MAX) return;
  uint32_t record[kSetWords];
  std::memcpy(record, sets + 4 + index * OVL_ASE_FILTER_SET_RECORD_BYTES, sizeof record);
  if (!ovlhki_store_scaler_record(0, record, true)) return;
  OvlApplyStep(info, 0, 0, true);
}

// The block's 8-bit input: a larger value is its largest, not a wrapped one.
uint8_t level8(uint32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

}  // namespace

uint32_t ovl_ase_choose_filter(const uint8_t* map, uint32_t noise, uint32_t previous) {
  uint32_t n = map[0];
  if (n > OVL_ASE_FILTER_MAP_ENTRIES) n = OVL_ASE_FILTER_MAP_ENTRIES;
  if (n == 0) return previous;
  auto threshold = [&](uint32_t e) { return static_cast<uint32_t>(map[2 + 4 * e]); };
  auto index = [&](uint32_t e) {
    uint16_t v;
    std::memcpy(&v, map + 2 + 4 * e + 2, 2);
    return static_cast<uint32_t>(v);
  };
  if (noise > threshold(n - 1)) return index(n - 1);
  if (noise < threshold(0)) return index(0);
  for (uint32_t e = 0; e < n; ++e) {
    if (threshold(e) == noise) return index(e);
    if (threshold(e) > noise) return index(e == 0 ? 0 : e - 1);
  }
  return previous;
}

uint32_t ovl_fw_ase_initialize(tag_HKD_DEVICE_INFO* info, uint32_t word) {
  const uint32_t unit = ovl_msg_physical(word);
  if (unit >= 2) return 0;
  std::memset(gAse_map_mode, 0, sizeof gAse_map_mode);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 2; ++j) HfwASE_Init(info, static_cast<HFW_VE_NAME>(unit), i, j);
  }
  return 0;
}

uint32_t ovl_fw_vsnr_initialize(tag_HKD_DEVICE_INFO* info, uint32_t word) {
  const uint32_t unit = ovl_msg_physical(word);
  if (unit >= 2) return 0;
  std::memset(gVsnr_map_mode, 0, sizeof gVsnr_map_mode);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 2; ++j) HfwVSNR_Init(info, static_cast<HFW_VE_NAME>(unit), i, j);
  }
  return 0;
}

void ovl_fw_vsnr_hkd_post_hkd_data(tag_HKD_DEVICE_INFO* info) {
  const uint32_t noise = measured_noise();
  const uint32_t apl = g_ovlhki.unit[1].AveragePictureLevel;
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      int16_t a = 0;
      uint16_t b = 0;
      if (gVsnr_map_mode[i][j] == 1) {
        HfwVSNR_SetNM(info, HFW_VE_0, i, j, noise, &a, &b);
      } else if (gVsnr_map_mode[i][j] == 2) {
        HfwVSNR_SetAPL(info, HFW_VE_0, i, j, apl, &a, &b);
      } else {
        continue;
      }
      VsnrPollingValues[i][j][0] = static_cast<uint32_t>(static_cast<int32_t>(a));
      VsnrPollingValues[i][j][1] = b;
    }
  }
}

void ovl_fw_ase_hkd_post_hkd_data(tag_HKD_DEVICE_INFO* info) {
  const uint32_t noise = measured_noise();
  const uint32_t level = static_cast<uint32_t>(g_ovlhki.unit[1].Deint.NrParam[kNrLevelParam]);
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      // The pair holds the three thresholds the block applied, 16 bits each.
      uint16_t out[4] = {};
      if (gAse_map_mode[i][j] == 2) {
        if (HfwASE_SetNR(info, HFW_VE_0, i, j, level8(level), out) == HFW_OK) {
          std::memcpy(AsePollingValues[i][j], out, sizeof out);
        }
        continue;
      }
      if (gAse_map_mode[i][j] != 1) continue;
      const int s = HfwASE_SetNM(info, HFW_VE_0, i, j, level8(noise), out);
      if (s == HFW_OK) std::memcpy(AsePollingValues[i][j], out, sizeof out);
      if (s != HFW_OK || !AseAutoFilter[i][j]) continue;
      chosen = ovl_ase_choose_filter(AseFilterMap[i][j], noise, chosen);
      store_chosen_set(info, i, j, chosen);
    }
  }
}
