// SRS audio processor controls: TruBass, dialog clarity and TruVolume read,
// changed and written back in the post-processor's records, with limits
// and parameters from the tuning data (see bcm_sound.h).
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/audio/bcm_sound.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/picture/bcm_tuning_words.h"
#include "tvapp/chiplib/audio/apr.h"

using bcm_tuning::W;

namespace {

// Changes go through a read, an edit and a write of the whole record, so words not meant to change
// keep the processor's values. In a class block, word 0 enables the controls, word 4 limits dialog
// clarity and word 5 limits TruBass.
constexpr uint32_t kClassBlocks = 15845;  // 8 words per input class
constexpr uint32_t kTruVolumeOn = 17221;
constexpr uint32_t kTruVolumeParams = 17223;  // nine words
constexpr int32_t kFull = 0x7FFFFFFF;

// Callers stop on false; otherwise they would write their zero-filled buffer over the processor's
// record.
bool read_virtualization(int32_t* v) {
  const int r = HwlApr_GetSrsVirtualization(bcm_hwl_GetApr(), v);
  if (r != 0)
    bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_GetSrsVirtualization() failed. (code=0x%X)\n", static_cast<unsigned>(r));
  return r == 0;
}
void write_virtualization(const int32_t* v) {
  const int r = HwlApr_SetSrsVirtualization(bcm_hwl_GetApr(), v);
  if (r != 0)
    bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_SetSrsVirtualization() failed. (code=0x%X)\n", static_cast<unsigned>(r));
}
bool read_truvolume(int32_t* v) {
  const int r = HwlApr_GetSrsTruVolume(bcm_hwl_GetApr(), v);
  if (r != 0) bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_GetSrsTruVolume() failed. (code=0x%X)\n", static_cast<unsigned>(r));
  return r == 0;
}
void write_truvolume(const int32_t* v) {
  const int r = HwlApr_SetSrsTruVolume(bcm_hwl_GetApr(), v);
  if (r != 0) bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_SetSrsTruVolume() failed. (code=0x%X)\n", static_cast<unsigned>(r));
}

}  // namespace

int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level) {
  int32_t c = bcm_GetInputClass(path);
  // An index outside 0 to 15 would read beyond the sixteen class blocks, so class 0 stands in for
  // it.
  if (c < 0 || c > 15) {
    bcm_dbg_Print(BCM_DBG_INFO, "SRS h_idx out of range %lu !\n Set h_idx = 0\n",
                  static_cast<unsigned long>(static_cast<uint32_t>(c)));
    c = 0;
  }
  const uint32_t block = kClassBlocks + 8 * static_cast<uint32_t>(c);
  if (W(block) == 0) return 0;
  int32_t surround = 0;
  // A setting that can't be read counts as off.
  if (bcm_path_storage_Get(path, KOVA_PROP_AUDIO_TRUSURROUND, &surround) != BCM_SUCCESS || surround == 0) return 0;
  int32_t v[kAprVirtualiserWords] = {};
  if (!read_virtualization(v)) return 0;
  // Checked after the read, so id 23 costs one read but never a write.
  if (id != KOVA_PROP_AUDIO_TURBASS && id != KOVA_PROP_AUDIO_DIALOG_CLARITY) return 0;
  const int32_t limit = W(block + (id == KOVA_PROP_AUDIO_TURBASS ? 5 : 4));
  int32_t value;
  switch (level) {
    case 0: value = 0; break;
    // The subtraction is unsigned so that a negative limit wraps instead of overflowing a signed
    // value. A limit of 0x10000000 gives 0x6FFFFFFF.
    case 1: value = static_cast<int32_t>(static_cast<uint32_t>(kFull) - static_cast<uint32_t>(limit)); break;
    case 2: value = limit; break;
    case 3: value = kFull; break;
    // Any other level leaves before the write and keeps the present value.
    default: return 0;
  }
  v[id == KOVA_PROP_AUDIO_TURBASS ? 4 : 3] = value;
  write_virtualization(v);
  return 0;
}

int32_t bcm_srs_ApplyTruVolume(uint32_t, int32_t value) {
  if (W(kTruVolumeOn) == 0) return 0;
  int32_t v[kAprTruVolumeWords] = {};
  if (!read_truvolume(v)) return 0;
  // Only 1 switches on; the parameters below are loaded either way.
  v[0] = value == 1 ? 1 : 0;
  for (uint32_t i = 0; i < 9; ++i) v[1 + i] = W(kTruVolumeParams + i);
  write_truvolume(v);
  return 0;
}

void bcm_srs_SetVirtualization(int32_t a, int32_t b, int32_t c) {
  int32_t v[kAprVirtualiserWords] = {};
  if (!read_virtualization(v)) return;
  v[3] = a;
  v[4] = b;
  v[6] = c;
  write_virtualization(v);
}

// On a null pointer or a failed read the output is left as it was, so a caller should set it
// beforehand.
void bcm_srs_GetVirtualization(int32_t* out) {
  int32_t v[kAprVirtualiserWords] = {};
  if (!out || !read_virtualization(v)) return;
  out[0] = v[3];
  out[1] = v[4];
  out[2] = v[6];
}

// Word 0, the on switch, keeps the value just read. Words 8 and 9 get fixed values here, whereas
// bcm_srs_ApplyTruVolume takes them from the tuning data.
void bcm_srs_SetTruVolume(int32_t, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7) {
  int32_t v[kAprTruVolumeWords] = {};
  if (!read_truvolume(v)) return;
  const int32_t p[7] = {p1, p2, p3, p4, p5, p6, p7};
  for (uint32_t i = 0; i < 7; ++i) v[1 + i] = p[i];
  v[8] = 1;
  v[9] = 0x0CCCCCCD;
  write_truvolume(v);
}

// Copies the switch and the seven settable parameters; words 8 and 9 are not handed out.
void bcm_srs_GetTruVolume(int32_t* out) {
  int32_t v[kAprTruVolumeWords] = {};
  if (!out || !read_truvolume(v)) return;
  for (uint32_t i = 0; i < 8; ++i) out[i] = v[i];
}
