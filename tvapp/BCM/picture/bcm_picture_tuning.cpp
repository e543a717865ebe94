// Picture tuning application: the analogue front end, decoder and comb
// filter, film mode, flesh tone, dynamic contrast, colour temperature with
// its gamma table, and the presets' default values (see bcm_picture.h).
#include <algorithm>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/picture/bcm_calibration.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/picture/bcm_tuning_words.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"

using bcm_tuning::send;
using bcm_tuning::send_words;
using bcm_tuning::W;

namespace {

// Module numbers of the tuning server.
constexpr uint32_t kModAvdc = 8;
constexpr uint32_t kModIc = 10;
constexpr uint32_t kModOvl = 13;
constexpr uint32_t kModMisc = 29;

// Sections of the tuning data, as word numbers.
constexpr uint32_t kAdcSection = 16 / 4;           // 3 x 27 words by colour group
// The three 9-word records here end exactly where the next section starts: 412 + 3 x 36 = 520
// bytes. A change to a record size moves every section behind it.
constexpr uint32_t kScalingSection = 412 / 4;      // 3 x 9 words by colour group
constexpr uint32_t kAvdcSection = 520 / 4;         // 3 x 77 words, a variant 231 words further on
constexpr uint32_t kFleshSection = 1936 / 4;       // 19 x 237 words
constexpr uint32_t kDContrastSection = 19948 / 4;  // 5 x 93 words
constexpr uint32_t kColorTempSection = 52420 / 4;  // 6 x 8 words
constexpr uint32_t kPresetSection = 54804 / 4;     // 9 x 12 words
constexpr uint32_t kGammaTableBytes = 6144;
constexpr uint32_t kGammaHeaderBytes = 16;

// The comb parameter record holds 64 values: {3 x entries, id, 0} and
// three words per entry.
constexpr uint32_t kCombRecordValues = 64;
// This works out to (64 - 3) / 3 = 20 entries, which fill 63 of the 64 values; a 21st would need
// 66.
constexpr uint32_t kCombMaxEntries = (kCombRecordValues - 3) / 3;
constexpr uint32_t kCombCacheBytes = 4096;

// Negative values become 0 before the cast, so the result can index a record directly: cap(-1, 4)
// is 0 and cap(7, 4) is 4.
uint32_t cap(int32_t v, int32_t top) { return static_cast<uint32_t>(std::clamp(v, 0, top)); }

// The colour group of an ADC record: component classes 5, 6, 7 and VGA 12.
int32_t adc_group(int32_t input_class) {
  switch (input_class) {
    case 5: return 0;
    case 6:
    case 7: return 1;
    case 12: return 2;
    default: return -1;
  }
}

int32_t trunc_div(int32_t a, int32_t b) { return a / b; }  // C++ division truncates toward zero

// A flesh-tone field: the three flag words packed when the switch word's
// low 19 bits (after the scale) are set.
int32_t dnc3_flags(int32_t sw, int32_t a, int32_t b, int32_t c) {
  if ((trunc_div(sw, 10000) & 0x7FFFF) == 0) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(trunc_div(b, 10000)) << 1) |
                              static_cast<uint32_t>(trunc_div(a, 10000)) |
                              (static_cast<uint32_t>(trunc_div(c, 10000)) << 2));
}

}  // namespace

// ---- Logical to physical --------------------------------------------------------------------

int32_t bcm_dtt_l2p(int32_t logic, int32_t lmin, int32_t lmid, int32_t lmax, int32_t pmin, int32_t pmid, int32_t pmax) {
  // Either order of the bounds is accepted, so a logical range may also run downwards.
  const auto between = [](int32_t x, int32_t a, int32_t b) { return (x >= a && x <= b) || (x >= b && x <= a); };
  if (between(logic, lmin, lmid)) {
    // Answering the midpoint first also keeps the divisions defined: if lmin or lmax equals lmid,
    // the only value inside that half is lmid itself, and it never reaches a slope.
    if (logic == lmid) return pmid;
    const float ratio = static_cast<float>(pmid - pmin) / static_cast<float>(lmid - lmin);
    return static_cast<int32_t>(static_cast<float>(pmin) + ratio * static_cast<float>(logic - lmin));
  }
  if (between(logic, lmid, lmax) && logic != lmid) {
    const float ratio = static_cast<float>(pmax - pmid) / static_cast<float>(lmax - lmid);
    return static_cast<int32_t>(static_cast<float>(pmid) + ratio * static_cast<float>(logic - lmid));
  }
  // The 0 returned for an input outside both halves looks the same as a genuine physical 0; only
  // the log tells them apart.
  bcm_dbg_Print(BCM_DBG_WARN, "[bcm_dtt_l2p], out of range, lmin:%ld lmid:%ld lmax:%ld logic:%ld\n",
                static_cast<long>(lmin), static_cast<long>(lmid), static_cast<long>(lmax), static_cast<long>(logic));
  return 0;
}

// ---- Analogue front end and decoder -------------------------------------------------------------

int32_t bcm_video_ApplyAdcSettings(uint32_t path) {
  const int32_t c = bcm_GetInputClass(path);
  const int32_t group = adc_group(c);
  if (group < 0) return 0;
  // The factory values go out before the tuning record is looked at, so a record whose first word
  // is 0 does not hold them back.
  bcm_factory_apply_adc(c);
  const uint32_t r = kAdcSection + 27 * static_cast<uint32_t>(group);
  HWL_HANDLE avdc = bcm_hwl_GetAvdc3();
  // Class 12 is sent without testing the record's first word, while the component classes are
  // skipped when that word is 0.
  if (c == 12) {
    send(avdc, kModAvdc, 0, 3, {0});
    send(avdc, kModAvdc, 0, 4, {0});
    send(avdc, kModAvdc, 0, 11, {W(r + 19)});
    send(avdc, kModAvdc, 0, 12, {W(r + 21), W(r + 23)});
  } else if (W(r) != 0) {
    send(avdc, kModAvdc, 0, 11, {W(r + 19)});
    send(avdc, kModAvdc, 0, 13, {W(r + 20)});
    send(avdc, kModAvdc, 0, 12, {W(r + 21), W(r + 23)});
    send(avdc, kModAvdc, 0, 14, {W(r + 22), W(r + 24)});
  }
  return 0;
}

void bcm_video_ApplyScalingTuning(uint32_t path) {
  int32_t group = bcm_GetColorGroup(bcm_GetInputClass(path));
  // An input class without a colour group of its own borrows the record of group 2 instead of
  // being skipped.
  if (group < 0 || group > 2) group = 2;
  const uint32_t r = kScalingSection + 9 * static_cast<uint32_t>(group);
  if (W(r) == 0) return;
  HWL_HANDLE ovl = bcm_hwl_GetPathOverlay(path);
  // Six words from word 3 reach word 8, the last of the 9-word record. Word 2 follows under its
  // own opcode.
  send_words(ovl, kModOvl, 0, 12, r + 3, 6);
  send_words(ovl, kModOvl, 0, 11, r + 2, 1);
}

void ApplyCombSetting(uint32_t, uint32_t record, uint32_t variant) {
  if (record > 2 || variant > 2) return;
  const uint32_t r = kAvdcSection + 231 * variant + 77 * record;
  int32_t count = 0;
  // The number of blocks is the sum of six words of the record. A sum of zero or less, or above
  // 32, turns the comb load off.
  for (uint32_t k = 12; k <= 17; ++k) count += W(r + k);
  if (count <= 0 || count > 32) {
    bcm_dbg_Print(BCM_DBG_WARN, "[ApplyCombSetting]comb setting disabled!\n");
    return;
  }
  // The buffer is shared by all calls and overwritten for each block, so two calls must not run at
  // the same time.
  static uint8_t cache[kCombCacheBytes];
  for (int32_t i = 0; i < count; ++i) {
    // Blocks are sent as they are read. A failure at block 3 therefore ends the load with blocks 0
    // to 2 already applied.
    if (RetrieveCombSetting(variant, record, static_cast<uint32_t>(i), cache, sizeof cache) != 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "[ApplyCombSetting]RetrieveCombSetting failed!\n");
      return;
    }
    uint16_t id = 0, entries = 0;
    // The block header is two 16-bit fields, id then entry count, with 12-byte entries from offset
    // 4. Copying with memcpy avoids any alignment demand on the byte buffer.
    std::memcpy(&id, cache + kBcmCombBlock, 2);
    std::memcpy(&entries, cache + kBcmCombBlock + 2, 2);
    // A block the parameter record cannot hold whole is refused: half a
    // block would leave the filter in a state nobody tuned.
    if (entries > kCombMaxEntries || kBcmCombBlock + 4 + 12u * entries > sizeof cache) {
      bcm_dbg_Print(BCM_DBG_WARN, "[ApplyCombSetting]block %ld of %u entries is too long!\n", static_cast<long>(i),
                    entries);
      return;
    }
    uint32_t values[kCombRecordValues];
    // The first value counts the words after the three-word header, not the entries: two entries
    // give 6 here and 9 values in the call below.
    values[0] = 3u * entries;
    values[1] = id;
    values[2] = 0;
    bcm_dbg_Print(BCM_DBG_INFO, "\n Paraid 0x%04X \n", id);
    for (uint32_t e = 0; e < entries; ++e) {
      BcmCombEntry x;
      std::memcpy(&x, cache + kBcmCombBlock + 4 + 12 * e, sizeof x);
      values[3 + 3 * e] = x.id;
      values[4 + 3 * e] = x.word;
      values[5 + 3 * e] = static_cast<uint32_t>(x.value);
      bcm_dbg_Print(BCM_DBG_INFO, "0x%04X     0x%08X     %d(0x%08X)\n", x.id, x.word, x.value,
                    static_cast<uint32_t>(x.value));
    }
    // Only the filled part of the array is passed; the values behind it are uninitialised.
    DTT_SetParameter(bcm_hwl_GetAvdc2(), kModAvdc, 2, 144, 3 + 3u * entries, values);
  }
}

int32_t bcm_video_ApplyAvdcSettings(uint32_t path) {
  const int32_t c = bcm_GetInputClass(path);
  uint32_t record;
  switch (c) {
    case 0: record = 0; break;
    case 3: record = 1; break;
    case 4: record = 2; break;
    default: return 0;
  }
  const uint32_t r = kAvdcSection + 77 * record;
  if (W(r) == 0) return 0;
  HWL_HANDLE avdc = bcm_hwl_GetAvdc2();
  // Words 1, 3, 5 go to opcodes 67 to 69 and words 2, 4, 6 to 70 to 72, so the record interleaves
  // what the opcodes keep apart. Sending the words in plain order would mix the two sets.
  send(avdc, kModAvdc, 2, 67, {W(r + 1)});
  send(avdc, kModAvdc, 2, 68, {W(r + 3)});
  send(avdc, kModAvdc, 2, 69, {W(r + 5)});
  send(avdc, kModAvdc, 2, 70, {W(r + 2)});
  send(avdc, kModAvdc, 2, 71, {W(r + 4)});
  send(avdc, kModAvdc, 2, 72, {W(r + 6)});
  send(avdc, kModAvdc, 2, 21, {W(r + 7)});
  // The stored word is an offset around 512: 0 is sent as 512 and -12 as 500.
  send(avdc, kModAvdc, 2, 23, {W(r + 8) + 512});
  send(avdc, kModAvdc, 2, 225, {W(r + 11)});
  ApplyCombSetting(path, record, 0);
  // This has the layout of a comb block: 9 words follow the header, the id is 0xCB, and each of
  // the three entries has -1 as its middle word. It is sent after the tuned blocks, and also when
  // the comb load gave up early.
  if (c == 0) {
    send(avdc, kModAvdc, 2, 144, {9, 0xCB, 0, 0x41C, -1, 0x3F828, 0x420, -1, 0x3EDA1, 0x424, -1, 0x2738});
    VyrCore_WriteReg32(0, 0xA2D8, 0x80408000);
  } else if (c == 4) {
    VyrCore_WriteReg32(0, 0xA41C, 0);
    VyrCore_WriteReg32(0, 0xA420, 0);
    VyrCore_WriteReg32(0, 0xA424, 0x1000);
  }
  return 0;
}

int32_t bcm_video_ApplyFilmMode(uint32_t path, int32_t flag) {
  if (bcm_GetInputClass(path) == 13) return 0;
  // Any nonzero flag is sent as 1.
  send(bcm_hwl_GetPathOverlay(path), kModOvl, 0, 22, {flag != 0 ? 1 : 0});
  return 0;
}

// ---- Flesh tone and dynamic contrast --------------------------------------------------------------

int32_t bcm_video_apply_DNC3(uint32_t path, int32_t level) {
  const int32_t group = bcm_GetColorGroup(bcm_GetInputClass(path));
  uint32_t h = 0;
  if (level > 0 && (group == 0 || group == 1)) {
    // Colour group 0 uses the odd records and group 1 the even ones: level 1 selects 3 or 4, level
    // 8 selects 17 or 18. Level 0 or below and other groups stay on record 0. The 64-bit sum keeps
    // a huge level from overflowing before the cap at 18, the last of the 19 records.
    const int64_t x = 2 * static_cast<int64_t>(level) + (group == 0 ? 1 : 2);
    h = static_cast<uint32_t>(std::min<int64_t>(x, 18));
  }
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_video_apply_DNC3  path = %d............. Property=%ld\n", static_cast<int>(path),
                static_cast<long>(level));
  const uint32_t q = kFleshSection + 237 * h;
  HWL_HANDLE ic = bcm_hwl_GetPathIc(path);
  send(ic, kModIc, 0, 1, {W(q + 1)});
  // A record with a zero first word switches the function off by sending 0 over the word just
  // sent, and none of the five blocks follow.
  if (W(q) == 0) {
    send(ic, kModIc, 0, 1, {0});
    return 0;
  }
  for (uint32_t r = 0; r < 5; ++r) {
    bcm_dbg_Print(BCM_DBG_INFO, "index = %ld,hidx = %ld\n", static_cast<long>(r), static_cast<long>(h));
    bcm_dbg_Print(BCM_DBG_INFO, "color offset = %ld   thresholds offset = %ld\n", static_cast<long>(108 * r),
                  static_cast<long>(80 * r));
    // Each pass has its own 27 words, so word k of pass r is q + 27 * r + k; pass 2 reads its word
    // 4 from q + 58.
    const auto s = [&](uint32_t k) { return W(q + 27 * r + k); };
    uint32_t v[34];
    v[0] = r;
    // The last pass carries different constants from the other four, here and in v[13].
    v[1] = r == 4 ? 2 : 7;
    v[2] = static_cast<uint32_t>(dnc3_flags(s(4), s(7), s(8), s(9)));
    v[3] = static_cast<uint32_t>(trunc_div(s(10), 100));
    v[4] = static_cast<uint32_t>(dnc3_flags(s(5), s(11), s(12), s(13)));
    v[5] = static_cast<uint32_t>(trunc_div(s(14), 100));
    v[6] = static_cast<uint32_t>(s(15));
    v[7] = static_cast<uint32_t>(dnc3_flags(s(6), s(16), s(17), s(18)));
    v[8] = static_cast<uint32_t>(trunc_div(s(19), 100));
    v[9] = static_cast<uint32_t>(trunc_div(s(20), 100));
    v[10] = 1;
    v[11] = static_cast<uint32_t>(s(21));
    v[12] = static_cast<uint32_t>(s(22));
    v[13] = r == 4 ? 9 : 31;
    // The thresholds start at word 137 and take 20 words per pass, so pass 4 ends at word 236, the
    // last of the record. They fill v[14] to v[33], which makes up the 34 values sent.
    for (uint32_t t = 0; t < 20; ++t) v[14 + t] = static_cast<uint32_t>(W(q + 548 / 4 + 20 * r + t));
    DTT_SetParameter(ic, kModIc, 1, 2, 34, v);
  }
  return 0;
}

int32_t bcm_video_apply_DContrast(uint32_t path, int32_t level) {
  const uint32_t q = kDContrastSection + 93 * cap(level, 4);
  const int32_t group = bcm_GetColorGroup(bcm_GetInputClass(path));
  HWL_HANDLE ic = bcm_hwl_GetPathIc(path);
  // Only colour groups 0 and 1 have dynamic contrast. For other groups, or a record with a zero
  // first word, it is switched off explicitly so that an earlier setting does not stay active.
  if (!((group == 0 || group == 1) && W(q) != 0)) {
    send(ic, kModIc, 0, 10, {0});
    return 0;
  }
  send(ic, kModIc, 0, 10, {1});
  const int32_t user_curve = W(q + 26);
  const int32_t histogram = W(q + 21);
  // The curve is sent only when the user curve is on and the histogram word is 0. It starts as
  // zeros because the log below prints it in every case.
  uint32_t curve[33] = {};
  if (user_curve == 1) {
    send(ic, kModIc, 0, 30, {user_curve});
    if (histogram == 0) {
      for (uint32_t i = 0; i < 16; ++i) {
        // Words 28 to 44 are 17 points scaled by 10000, giving 16 segments. Entries 1 to 16 take
        // the slopes, 17 to 32 the starting levels, and entry 0 stays 0. Points of 1250000 and
        // 2500000 give slope 125 and level 125.
        const float slope = static_cast<float>(W(q + 29 + i) - W(q + 28 + i)) / 10000.0f;
        curve[1 + i] = static_cast<uint32_t>(std::min(2047, static_cast<int32_t>(slope)));
        curve[17 + i] = static_cast<uint32_t>(trunc_div(W(q + 28 + i), 10000));
      }
      DTT_SetParameter(ic, kModIc, 0, 29, 33, curve);
    }
  }
  bcm_dbg_Print(BCM_DBG_INFO, "******************bcm_video_apply_DContrast******************\n");
  bcm_dbg_Print(BCM_DBG_INFO, "i_enableUserCurve=%ld,b_enableHisto=%ld\n", static_cast<long>(user_curve),
                static_cast<long>(histogram));
  for (uint32_t v : curve) bcm_dbg_Print(BCM_DBG_INFO, "%ld\n", static_cast<long>(static_cast<int32_t>(v)));
  send(ic, kModIc, 0, 11, {W(q + 2)});
  send(ic, kModIc, 0, 12, {W(q + 3)});
  bcm_tuning::send_each(ic, kModIc, 0, 16, q + 8, 9);
  // Rescales from 10000 to 2048 units, so 5000 becomes 1024. The product is taken in 64 bits
  // because it passes the 32-bit range once the word reaches 1048576.
  send(ic, kModIc, 0, 25, {W(q + 24), static_cast<int32_t>(static_cast<int64_t>(W(q + 25)) * 2048 / 10000)});
  send(ic, kModIc, 0, 14, {W(q + 17), W(q + 18)});
  send(ic, kModIc, 0, 31, {W(q + 19)});
  send(ic, kModIc, 0, 47, {W(q + 59)});
  // The table follows only when its switch word is nonzero. Its 33 words run from 60 to 92, the
  // end of the 93-word record.
  if (W(q + 59) != 0) send_words(ic, kModIc, 0, 52, q + 60, 33);
  send(ic, kModIc, 0, 53, {W(q + 45)});
  send(ic, kModIc, 0, 48, {W(q + 46)});
  if (W(q + 46) != 0) send(ic, kModIc, 0, 50, {W(q + 47), W(q + 48)});
  send(ic, kModIc, 0, 54, {W(q + 49)});
  send(ic, kModIc, 0, 49, {W(q + 50)});
  if (W(q + 50) != 0) send_words(ic, kModIc, 0, 51, q + 51, 8);
  return 0;
}

// ---- Colour temperature and gamma ----------------------------------------------------------------

int32_t bcm_video_ApplyColorTemp(uint32_t path, uint32_t kind, int32_t value) {
  if (path != bcm_dest_GetMainVideoPath()) return 0;
  if (kind < 8 || kind > 10) return 0;
  // Kind 10 passes the preset as the value itself; kinds 8 and 9 keep it in the top byte above
  // three colour bytes. 0x02808080 means preset 2 with all colours neutral. A negative value for
  // kind 10 turns into a large unsigned number and ends up at preset 5.
  const uint32_t raw = kind == 10 ? static_cast<uint32_t>(value) : static_cast<uint32_t>(value) >> 24;
  const uint32_t p = std::min<uint32_t>(raw, 5);
  if (kind != 10) bcm_factory_apply_white_balance(0, p);
  const uint32_t r = kColorTempSection + 8 * p;
  if (W(r) == 0) return 0;
  if (kind == 10) {
    if (bcm_dest_GetOutputMode() != 1) bcm_video_ApplyGamma(path, static_cast<int32_t>(p));
    return 0;
  }
  const double factor = kind == 8 ? 0.4 : 0.1;
  const uint32_t base = kind == 8 ? r + 1 : r + 4;
  const uint32_t colour = static_cast<uint32_t>(value);
  int32_t out[3];
  for (uint32_t c = 0; c < 3; ++c) {
    const int32_t byte = static_cast<int32_t>((colour >> (16 - 8 * c)) & 0xFF);
    // A byte of 128 is neutral and leaves the record's word unchanged. For kind 8 the bytes 0 and
    // 255 shift it by -4000 and about +3969; for kind 9 the shift is a quarter of that. The first
    // output comes from bits 16 to 23.
    out[c] = static_cast<int32_t>(static_cast<double>(byte * 10000 - 1280000) * factor / 128.0 +
                                  static_cast<double>(W(base + c)));
  }
  send(bcm_hwl_GetPathIc(path), kModIc, 0, kind == 8 ? 44 : 45, {out[0], out[1], out[2]});
  return 0;
}

void bcm_video_ApplyGamma(uint32_t, int32_t preset) {
  const uint32_t r = kColorTempSection + 8 * cap(preset, 5);
  if (W(r) == 0) return;
  // The last word of the colour temperature record names the gamma table, so several presets can
  // share one.
  const uint32_t n = cap(W(r + 7), 5);
  const uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_GAMMA);
  if (!image) return;
  // Tables lie back to back behind the header: table 2 starts at byte 16 + 2 x 6144 = 12304. The
  // pointer goes straight into the NVM image.
  const auto* table = reinterpret_cast<const uint16_t*>(image + kGammaHeaderBytes + kGammaTableBytes * n);
  HwlDisp_SetGammaLUT(bcm_hwl_GetDisplay(), kBcmGammaKindTable, table, 0, 0.0, 0.0, 0.0);
  bcm_video_ApplyGammaMode();
}

void bcm_video_ApplyGammaMode() {
  const uint32_t panel = bcm_panel_GetType();
  send(nullptr, kModMisc, 0, 1, {panel == 13 || panel == 14 ? 1 : 0});
  send(nullptr, kModMisc, 0, 2, {2});
  send(nullptr, kModMisc, 0, 3, {1});
  send(nullptr, kModMisc, 0, 4, {1});
}

void bcm_video_GetPresetDefault(int32_t preset, int32_t item, int32_t* value) {
  // The preset record's word of each item (0 where the record has none).
  static constexpr uint32_t kWordOfItem[14] = {4, 2, 3, 1, 5, 6, 7, 8, 0, 0, 0, 10, 11, 9};
  // The range test must come before the lookup. Word 0 can stand for "no such item" because it is
  // the record's own enable word.
  if (item < 0 || item > 13 || kWordOfItem[item] == 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "WARNING!!! The Preset Property:%d is not available", static_cast<int>(item));
    return;
  }
  const uint32_t r = kPresetSection + 12 * cap(preset, 8);
  // On this return, as for an unavailable item, *value is left untouched, so the caller must set a
  // fallback first.
  if (W(r) == 0 || !value) return;
  *value = W(r + kWordOfItem[item]);
}
