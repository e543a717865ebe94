// Tuning data files, the tuning handles, the tuning server's thread and the
// file transfer from the tuning tool.
#include "tvapp/BCM/settings/bcm_dtt.h"

#include <dirent.h>

#include <algorithm>
#include <initializer_list>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning_server/loma.h"

namespace {

constexpr char kAvHeader[] = "COMMON.D03.T00";
constexpr uint32_t kGammaTables = 18;
constexpr uint32_t kGammaEntries = 1024;
constexpr uint32_t kHeaderBytes = 16;

BcmDttTransfer g_transfer;
uint32_t g_file_index;
HWL_HANDLE g_handles[kDttHandles];

// The front-end filter caches that start-up loads (header and data area).
alignas(4) uint8_t g_afe_fy_cache[kBcmFilterData + 4096];
alignas(4) uint8_t g_afe_fuv_cache[kBcmFilterData + 4096];

// The server thread.
std::mutex g_thread_lock;
VyrCore_TaskId g_server;
std::atomic<bool> g_server_ended{false};

void put_word(uint8_t* image, uint32_t n, int32_t v) { std::memcpy(image + 4 * n, &v, 4); }

void put_header(uint8_t* image) {
  std::memset(image, 0, kHeaderBytes);
  std::memcpy(image, kAvHeader, sizeof kAvHeader);
}

// Built-in rows of DTT_av (the values only matter when neither copy of
// the file is usable): the picture presets, the picture values' curves and
// centres, the two sound sets' curves and
// the sound defaults that the property store reads, everything else 0
// (every enable word off). scripts/make_tuning_image.py writes the same
// rows into the host board's default partition.
constexpr uint32_t kPicturePresets = 13701;
constexpr int32_t kBuiltinPreset[12] = {1, 50, 50, 50, 0, 50, 50, 1, 2, 0, 0, 1};
// The picture values' curves, one row per type (0 hue, 1 contrast, 2
// saturation, 3 brightness, 4 backlight, 5 sharpness): enable, logical
// minimum and maximum, physical minimum and maximum (the image correction's
// units times 10,000: its levels 0 to 100, hue -30 to 30 degrees), logical
// middle: contrast and colour over the levels 30 to 70, brightness 35 to
// 65, so that a picture stays at 10 and 75 % colour bars do not clip at 90.
// Backlight and sharpness stay off. Then each input class's
// centres: enable, the physical middle of brightness, contrast, saturation,
// hue, backlight and sharpness (the image correction's own defaults).
constexpr uint32_t kPictureCurves = 13665, kPictureCentres = 13505;
// clang-format off
constexpr int32_t kBuiltinCurve[6][6] = {
    {1, -50, 50, -300000, 300000, 0},
    {1, 0, 100, 300000, 700000, 50},
    {1, 0, 100, 300000, 700000, 50},
    {1, 0, 100, 350000, 650000, 50},
    {0, 0, 100, 0, 1000000, 50},
    {0, 0, 100, 0, 1000000, 50},
};
// clang-format on
constexpr int32_t kBuiltinCentre[10] = {1, 500000, 500000, 500000, 0, 500000, 500000, 0, 0, 0};
// The sound sets: four records of 107 words each (volume, balance, bass,
// treble): word 0 enable, words 1-3 the setting's minimum, centre and
// maximum, words 6-106 the curve over the settings 0 to 100.
constexpr uint32_t kSoundSets = 55236 / 4, kSoundSetWords = 4 * 107;
// The defaults within the first set: volume 30 (word 4 of the volume
// record), no automatic level (its word 5), balance centred at 0, bass and
// treble at their middle 50 (word 4 of theirs).
constexpr int32_t kSoundDefaults[][2] = {{13813, 30}, {13814, 0}, {13920, 0}, {14027, 50}, {14134, 50}};

// The volume's mixer levels (full scale 1,150, linear) over the settings 0
// to 100, even in dB as far as whole levels allow: silence at 0, then 3 at
// 1 rising a level a step to 12 at 10, from there each the smallest level at
// least 0.4 dB above the one before to 42 at 30, then the nearest levels in
// dB to an even slope up to 1,150 at 100 (some 52 dB from 1 to 100, 0.3 to
// 0.55 dB a step from 30 up, 0.4 to 0.8 dB from 10 to 30).
// clang-format off
constexpr int16_t kVolumeLevels[101] = {
    0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 51, 53, 56, 58, 61, 64,
    67, 71, 74, 78, 81, 85, 89, 94, 98, 103, 108, 113, 119, 125, 131, 137, 144, 151, 158, 165,
    174, 182, 191, 200, 210, 220, 230, 242, 253, 266, 278, 292, 306, 321, 336, 353, 370, 388, 406, 426,
    447, 468, 491, 515, 540, 566, 593, 622, 652, 684, 717, 751, 788, 826, 866, 908, 952, 998, 1046, 1097,
    1150};
// clang-format on

// Curve value of setting s (0 to 100): the volume a mixer level, the
// balance the setting less 50, bass and treble -15 to 15 dB, 0 at the
// middle.
int32_t builtin_curve(uint32_t curve, int32_t s) {
  switch (curve) {
    case 0: return kVolumeLevels[s];
    case 1: return s - 50;
    default: return 3 * (s - 50) / 10;
  }
}

void put_sound_sets(uint8_t* image) {
  // clang-format off
  constexpr int32_t kRange[4][3] = {{0, 50, 100}, {-50, 0, 50}, {0, 50, 100}, {0, 50, 100}};
  // clang-format on
  for (uint32_t set = 0; set < 2; ++set) {
    for (uint32_t curve = 0; curve < 4; ++curve) {
      const uint32_t base = kSoundSets + set * kSoundSetWords + 107 * curve;
      put_word(image, base, 1);
      for (uint32_t k = 0; k < 3; ++k) put_word(image, base + 1 + k, kRange[curve][k]);
      for (int32_t s = 0; s <= 100; ++s) put_word(image, base + 6 + static_cast<uint32_t>(s), builtin_curve(curve, s));
    }
  }
}

}  // namespace

int32_t bcm_dtt_AvWord(uint32_t n) {
  if (n >= BCM_NVRAM_DTT_AV_LENGTH / 4) return 0;
  int32_t v;
  std::memcpy(&v, bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV) + 4 * n, 4);
  return v;
}

uint16_t bcm_dtt_GammaEntry(uint32_t table, uint32_t k) {
  if (table >= kGammaTables || k >= kGammaEntries) return 0;
  uint16_t v;
  std::memcpy(&v, bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_GAMMA) + kHeaderBytes + 2 * (table * kGammaEntries + k), 2);
  return v;
}

void bcm_dtt_RecoverAv() {
  uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV);
  std::memset(image, 0, BCM_NVRAM_DTT_AV_LENGTH);
  put_header(image);
  for (uint32_t p = 0; p < 6; ++p)
    for (uint32_t w = 0; w < 12; ++w) put_word(image, kPicturePresets + 12 * p + w, kBuiltinPreset[w]);
  for (uint32_t t = 0; t < 6; ++t)
    for (uint32_t w = 0; w < 6; ++w) put_word(image, kPictureCurves + 6 * t + w, kBuiltinCurve[t][w]);
  for (uint32_t c = 0; c < 16; ++c)
    for (uint32_t w = 0; w < 10; ++w) put_word(image, kPictureCentres + 10 * c + w, kBuiltinCentre[w]);
  put_sound_sets(image);
  for (const auto& d : kSoundDefaults) put_word(image, static_cast<uint32_t>(d[0]), d[1]);
}

void bcm_dtt_RecoverGamma() {
  uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_GAMMA);
  put_header(image);
  for (uint32_t t = 0; t < kGammaTables; ++t) {
    for (uint32_t k = 0; k < kGammaEntries; ++k) {
      const uint16_t v = static_cast<uint16_t>(k);
      std::memcpy(image + kHeaderBytes + 2 * (t * kGammaEntries + k), &v, 2);
    }
  }
}

int32_t bcm_dtt_InitFile(uint32_t id, void (*builtin)()) {
  if (bcm_NVRAM_Retrieve(id) == BCM_SUCCESS) {
    bcm_dbg_Raw("[DTT] WARNING!!! DTT file ID:%d initialized from usr NVRAM, for debug only.\n", static_cast<int>(id));
    return BCM_SUCCESS;
  }
  bcm_dbg_Print(BCM_DBG_WARN, "[DTT] Initialize DTT file ID:%d from tuning partition\n", static_cast<int>(id));
  const int32_t r = bcm_NVRAM_RestoreToDefault(id);
  if (r == BCM_SUCCESS) return BCM_SUCCESS;
  bcm_dbg_Raw("[DTT] WARNING!!! DTT file ID:%d crashed, try to recover from hard code.\n", static_cast<int>(id));
  if (builtin) builtin();
  return r;
}

// ---- Start-up ------------------------------------------------------------------------------

namespace {

void open_handles() {
  HwlProcessContext* ctx = bcm_GetHwlContext();
  uint32_t existed = 0;
  HWL_HANDLE* h = g_handles;
  HwlIc_Open(&h[kDttIc1], ctx, 1, 0, &existed);
  HwlIc_Open(&h[kDttIc2], ctx, 2, 0, &existed);
  HwlOvl_Open(&h[kDttOvl4], ctx, 4, 0, &existed);
  HwlDisp_Open(&h[kDttDisp1], ctx, 1, 0, &existed);
  HwlOvl_Open(&h[kDttOvl3], ctx, 3, 0, &existed);
  HwlOvl_Open(&h[kDttOvl1], ctx, 1, 0, &existed);
  if (h[kDttOvl3]) HwlOvl_LBOpen(h[kDttOvl3], &h[kDttLoopback]);
  HwlVc_Open(&h[kDttVc17], ctx, 17, 0, &existed);
  HwlAm_Open(&h[kDttAm1], ctx, 1, 0, &existed);
  HwlAm_Open(&h[kDttAm2], ctx, 2, 0, &existed);
  HwlApr_Open(&h[kDttApr1], ctx, 1, 0, &existed);
  HwlAvdc_Open(&h[kDttAvdc2], ctx, 2, 0, &existed);
  HwlAvdc_Open(&h[kDttAvdc3], ctx, 3, 0, &existed);
  HwlAdc_Open(&h[kDttAdc1], ctx, 1, 0, &existed);
  HwlAadc_Open(&h[kDttAadc1], ctx, 1, 0, &existed, nullptr);
  HwlSPDIF_Open(&h[kDttSpdif1], ctx, 1, 0, &existed);
}

// One analogue front-end record's parameters to analogue decoder 3.
void send_front_end_record(uint32_t record) {
  const uint32_t base = 4 + 27 * record;
  auto w = [base](uint32_t k) { return static_cast<uint32_t>(bcm_dtt_AvWord(base + k)); };
  HWL_HANDLE avdc = g_handles[kDttAvdc3];
  auto send = [avdc](uint32_t opcode, std::initializer_list<uint32_t> values) {
    uint32_t v[3] = {};
    std::copy(values.begin(), values.end(), v);
    DTT_SetParameter(avdc, 8, 0, opcode, static_cast<uint32_t>(values.size()), v);
  };
  send(1, {w(1)});
  send(5, {w(5)});
  send(6, {w(6)});
  send(3, {w(3)});
  send(4, {w(4)});
  send(7, {w(7)});
  send(15, {w(8)});
  send(16, {w(9)});
  send(17, {w(10)});
  send(9, {w(11), w(13), w(12)});
  send(8, {w(14)});
  if (RetrieveFilter(BCM_NVM_ID_FLT_AFE_FY, g_afe_fy_cache, sizeof g_afe_fy_cache, w(15)) == BCM_SUCCESS)
    bcm_dbg_Print(BCM_DBG_WARN, "[bcm_dtt_init]RetrieveFilter DTT_FLT_ID_AFEFY ok!\n");
  if (RetrieveFilter(BCM_NVM_ID_FLT_AFE_FUV, g_afe_fuv_cache, sizeof g_afe_fuv_cache, w(17)) == BCM_SUCCESS)
    bcm_dbg_Print(BCM_DBG_WARN, "[bcm_dtt_init]RetrieveFilter DTT_FLT_ID_AFEFUV ok!\n");
  send(11, {w(19)});
  send(13, {w(20)});
  send(12, {w(21), w(23)});
  send(14, {w(22), w(24)});
  HwlAvdc_SetConfig(avdc, 20, 1);
}

bool has_network() {
  DIR* d = bfs::opendir("/sys/class/net");
  if (!d) return false;
  ::closedir(d);
  return true;
}

void reap_server() {
  std::lock_guard<std::mutex> hold(g_thread_lock);
  if (g_server && g_server_ended.load()) {
    VyrCore_TaskDelete(g_server);
    g_server = nullptr;
  }
}

}  // namespace

namespace {

constexpr DttBoardOps kBoardOps{bcm_SetBacklightLevel,    bcm_dtt_SetFileIndex, bcm_dtt_GetFileIndex,
                                bcm_dtt_StartTransfer,    TransferData,         TransferData2,
                                bcm_dtt_CompleteTransfer, bcm_GetHwlContext};

}  // namespace

void bcm_dtt_AttachTuning() { DTT_SetBoardOps(&kBoardOps); }

int32_t bcm_dtt_init() {
  bcm_dtt_AttachTuning();
  bcm_dtt_InitFile(BCM_NVM_ID_DTT_AV, bcm_dtt_RecoverAv);
  bcm_dtt_InitFile(BCM_NVM_ID_DTT_GAMMA, bcm_dtt_RecoverGamma);
  open_handles();
  DTT_Initialize();
  DTT_SetParameter(nullptr, 13, 3, 19, 0, nullptr);
  HWL_HANDLE lb = g_handles[kDttLoopback];
  HwlOvl_HEEReset(lb);
  HwlOvl_HEESetMode(lb, 0);
  HwlOvl_HEESetMode(lb, 1);
  HwlOvl_HEESetEnable(lb, 0);
  HwlOvl_HEESetEnable(lb, 1);
  const struct {
    uint32_t standard, record;
  } standards[] = {{514, 0}, {516, 0}, {521, 1}, {524, 1}};
  for (const auto& s : standards) {
    HwlAvdc_SetStandardEx(g_handles[kDttAvdc3], s.standard);
    if (bcm_dtt_AvWord(4 + 27 * s.record) == 0) break;
    send_front_end_record(s.record);
  }
  HwlOvl_Enable(g_handles[kDttOvl1], 1);
  if (has_network()) {
    reap_server();
    std::lock_guard<std::mutex> hold(g_thread_lock);
    if (!g_server) {
      g_server_ended = false;
      // A socket the server cannot open ends the program through board control.
      LOMA_HostSetExit(bcm_HostExit);
      g_server = VyrCore_TaskCreate(bcm_dtt_server_thread, nullptr, VYRCORE_PRIO_40);
    }
  } else {
    bcm_dbg_Raw("NOTE:Network is unsupported, Loma can not start!\n");
  }
  return BCM_SUCCESS;
}

void bcm_dtt_server_thread(void*) {
  LOMA_Run(nullptr);
  g_server_ended = true;
}

HWL_HANDLE bcm_dtt_GetHandle(uint32_t slot) { return slot < kDttHandles ? g_handles[slot] : nullptr; }

void bcm_dtt_SetFileIndex(uint32_t index) { g_file_index = index; }
uint32_t bcm_dtt_GetFileIndex() { return g_file_index; }

// ---- Transfer ---------------------------------------------------------------------------------

namespace {

struct NamedFile {
  const char* name;
  uint32_t id;
};
// clang-format off
constexpr NamedFile kDirectFiles[] = {
    {"NHY_filter.dat", 17},     {"NHC_filter.dat", 19},      {"HY_filter.dat", 21},
    {"HC_filter.dat", 23},      {"VY_filter.dat", 25},       {"VC_filter.dat", 27},
    {"CombSetting.dat", 37},    {"AFE_FY_filter.dat", 29},   {"AFE_FUV_filter.dat", 31},
    {"AFE_UV_filter.dat", 33},  {"AFE_Y_filter.dat", 35},
};
// clang-format on

// The bytes a package brings: what it holds, at most the bytes still
// expected and at most one package's size. Answers 0 (and warns) when
// nothing is expected any more.
uint32_t take_package(uint32_t length) {
  if (g_transfer.remaining == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "[DTT]WARNING!!! [Idx:%ld] Discard package.\n", static_cast<long>(g_file_index));
    return 0;
  }
  const uint32_t n = std::min({g_transfer.remaining, kDttPackageBytes, length});
  g_transfer.remaining -= n;
  return n;
}

}  // namespace

void bcm_dtt_StartTransfer(const char* name, uint32_t size) {
  char field[kDttNameBytes] = {};
  if (name) std::strncpy(field, name, sizeof field - 1);  // the field always ends in a zero byte
  bcm_dbg_Print(BCM_DBG_ALWAYS, "[DTT]Starting transfer file ");
  for (const char* c = field; *c; ++c) bcm_dbg_Print(BCM_DBG_ALWAYS, "%c", *c);
  bcm_dbg_Print(BCM_DBG_ALWAYS, " ...\n");
  if (std::strcmp(field, "DTT_av.dat") == 0 || std::strcmp(field, "DTT_gamma.dat") == 0) {
    const bool av = field[4] == 'a';
    g_transfer.fileId = av ? BCM_NVM_ID_DTT_AV : BCM_NVM_ID_DTT_GAMMA;
    g_transfer.remaining = av ? BCM_NVRAM_DTT_AV_LENGTH : BCM_NVRAM_DTT_GAMMA_LENGTH;
    g_transfer.position = 0;
    bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>%s, dtt_date_len=%ld\n", field, static_cast<long>(g_transfer.remaining));
  } else {
    for (const NamedFile& f : kDirectFiles) {
      if (std::strcmp(field, f.name) == 0) {
        g_transfer.fileId = f.id;
        g_transfer.offset = 0;
        g_transfer.remaining = size;
        bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>%s, dtt_date_len=%ld\n", f.name, static_cast<long>(size));
      }
    }
  }
  if (g_transfer.remaining != size) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "[DTT]WARNING!!! FILE SIZE DIFFERENT, ORG:%ld, CUR:%ld\n",
                  static_cast<long>(g_transfer.remaining), static_cast<long>(size));
    g_transfer = {};
  }
}

void TransferData(const void* package, uint32_t length) {
  const uint32_t id = g_transfer.fileId;
  const uint32_t n = take_package(package ? length : 0);
  if (n == 0 || (id != BCM_NVM_ID_DTT_AV && id != BCM_NVM_ID_DTT_GAMMA)) return;
  uint8_t* image = bcm_NVRAM_GetImage(id);
  std::memcpy(image + g_transfer.position, package, n);
  g_transfer.position += n;
  bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>TransferData:this package useful data size is %lu\n",
                static_cast<unsigned long>(n));
  if (g_transfer.remaining == 0) {
    bcm_NVRAM_Store(id);
    bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>TransferData: Write Back to Flash.\n");
  }
}

void TransferData2(const void* package, uint32_t length) {
  const uint32_t id = g_transfer.fileId;
  const uint32_t n = take_package(package ? length : 0);
  if (n == 0 || id == 0) return;
  bcm_NvmWrite(id, g_transfer.offset, package, n);
  g_transfer.offset += n;
  bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>TransferData2:this package useful data size is %lu\n",
                static_cast<unsigned long>(n));
  if (g_transfer.remaining == 0) {
    bcm_NvmFlush(id);
    bcm_dbg_Print(BCM_DBG_ALWAYS, ">>>TransferData2: Write Back to Flash.\n");
  }
}

void bcm_dtt_CompleteTransfer() {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "[DTT]Complete transfer file [%ld]\n", static_cast<long>(g_transfer.fileId));
  g_transfer = {};
}

BcmDttTransfer bcm_dtt_GetTransfer() { return g_transfer; }

// ---- Host ---------------------------------------------------------------------------------------

bool bcm_dtt_HostJoin(int timeout_ms) {
  {
    // The server's own thread (ending the program) does not wait for itself.
    std::lock_guard<std::mutex> hold(g_thread_lock);
    if (g_server && VyrCore_TaskIsCaller(g_server)) return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    reap_server();
    {
      std::lock_guard<std::mutex> hold(g_thread_lock);
      if (!g_server) return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void bcm_dtt_HostForget() {
  HWL_HANDLE* h = g_handles;
  if (h[kDttLoopback]) HwlOvl_LBClose(h[kDttLoopback]);
  for (uint32_t s : {kDttIc1, kDttIc2})
    if (h[s]) HwlIc_Close(h[s]);
  for (uint32_t s : {kDttOvl4, kDttOvl3, kDttOvl1})
    if (h[s]) HwlOvl_Close(h[s]);
  if (h[kDttDisp1]) HwlDisp_Close(h[kDttDisp1]);
  for (uint32_t s : {kDttAvdc3, kDttAvdc2})
    if (h[s]) HwlAvdc_Close(h[s]);
  if (h[kDttVc17]) HwlVc_Close(h[kDttVc17]);
  for (uint32_t s : {kDttAm1, kDttAm2})
    if (h[s]) HwlAm_Close(h[s]);
  if (h[kDttApr1]) HwlApr_Close(h[kDttApr1]);
  if (h[kDttAadc1]) HwlAadc_Close(h[kDttAadc1]);
  if (h[kDttAdc1]) HwlAdc_Close(h[kDttAdc1]);
  if (h[kDttSpdif1]) HwlSPDIF_Close(h[kDttSpdif1]);
  for (HWL_HANDLE& x : g_handles) x = nullptr;
  g_transfer = {};
  g_file_index = 0;
}
