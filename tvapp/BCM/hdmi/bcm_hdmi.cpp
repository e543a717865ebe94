// The HDMI inputs and the headphone detection (see bcm_hdmi.h).
#include "tvapp/BCM/hdmi/bcm_hdmi.h"

#include <atomic>
#include <cstring>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/sources/bcm_inputs.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/base/bcm_mutex.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

// {h active, v active, h total, v total, top}
const HdmiTimingEntry HdmiVideoTimings[kHdmiVideoTimings] = {
    {1280, 720, 1650, 750, 24},   {1280, 720, 1650, 751, 24},   {720, 480, 858, 525, 35},
    {720, 480, 858, 526, 35},     {720, 240, 858, 262, 17},     {720, 576, 864, 625, 43},
    {1440, 240, 1716, 262, 17},   {1440, 240, 1716, 263, 17},   {1440, 288, 1728, 312, 21},
    {1440, 288, 1728, 313, 21},   {1440, 288, 1728, 314, 21},   {2880, 240, 3432, 262, 17},
    {2880, 288, 3456, 312, 17},   {1440, 576, 1728, 625, 43},   {1920, 540, 2750, 562, 42},
    {1920, 540, 2640, 562, 19},   {1920, 540, 2200, 562, 19},   {1920, 1080, 2750, 1125, 40},
    {1920, 1080, 2640, 1126, 40}, {1920, 1080, 2640, 1125, 40}, {1920, 1080, 2200, 1125, 40},
    {1920, 1080, 2200, 1126, 40},
};

// Some rows, such as 1280 x 720 in 1650 x 750, are also in the video table. hdmi_FindTiming
// searches that one first, so such a signal is reported as video and not as PC.
const HdmiTimingEntry HdmiPcTimings[kHdmiPcTimings] = {
    {512, 384, 640, 407, 22},     {640, 350, 832, 445, 62},     {640, 400, 848, 440, 33},
    {640, 400, 824, 508, 66},     {640, 400, 832, 445, 43},     {640, 480, 840, 500, 18},
    {640, 480, 800, 500, 17},     {640, 480, 816, 504, 21},     {640, 480, 816, 507, 24},
    {640, 480, 826, 508, 24},     {640, 480, 832, 509, 27},     {640, 480, 832, 520, 30},
    {640, 480, 800, 525, 34},     {640, 480, 896, 525, 42},     {640, 480, 864, 525, 41},
    {640, 480, 864, 525, 41},     {720, 400, 936, 446, 44},     {720, 350, 900, 449, 62},
    {720, 400, 900, 449, 36},     {720, 480, 858, 525, 35},     {800, 600, 960, 618, 15},
    {800, 600, 1024, 624, 21},    {800, 600, 1024, 625, 23},    {800, 600, 1056, 625, 23},
    {800, 600, 1056, 628, 26},    {800, 600, 1040, 629, 26},    {800, 600, 1048, 631, 29},
    {800, 600, 1056, 633, 30},    {800, 600, 1040, 666, 28},    {832, 624, 1152, 667, 41},
    {848, 480, 1088, 517, 30},    {1024, 384, 1264, 408, 20},   {1024, 768, 1312, 800, 30},
    {1024, 768, 1344, 795, 24},   {1024, 768, 1328, 803, 33},   {1024, 768, 1368, 804, 34},
    {1024, 768, 1328, 804, 32},   {1024, 768, 1360, 805, 35},   {1024, 768, 1344, 806, 34},
    {1024, 768, 1318, 809, 30},   {1024, 768, 1296, 806, 34},   {1024, 768, 1328, 806, 34},
    {1024, 768, 1328, 813, 34},   {1024, 768, 1344, 840, 68},   {1024, 768, 1376, 808, 38},
    {1152, 864, 1600, 900, 34},   {1152, 870, 1456, 915, 41},   {1152, 900, 1506, 943, 40},
    {1152, 900, 1535, 936, 30},   {1280, 720, 1664, 748, 24},   {1280, 720, 1980, 750, 24},
    {1280, 720, 1650, 750, 24},   {1280, 768, 1680, 795, 26},   {1280, 768, 1688, 806, 25},
    {1280, 768, 1664, 798, 26},   {1280, 768, 1472, 817, 33},   {1280, 768, 1440, 790, 18},
    {1280, 768, 1696, 805, 33},   {1280, 768, 1712, 809, 37},   {1280, 800, 1680, 828, 24},
    {1280, 960, 1800, 1000, 38},  {1280, 960, 1728, 1011, 49},  {1280, 1024, 1688, 1066, 40},
    {1280, 1024, 1728, 1072, 46}, {1280, 1024, 1632, 1066, 30}, {1280, 1024, 1664, 1067, 30},
    {1280, 800, 1680, 831, 27},   {1280, 800, 1696, 833, 31},   {1280, 800, 1712, 834, 32},
    {1280, 800, 1696, 838, 34},   {1366, 768, 1798, 795, 25},   {1360, 768, 1792, 795, 23},
    {1360, 768, 1776, 798, 27},   {1360, 768, 1520, 790, 19},   {1440, 480, 1716, 525, 35},
    {1440, 900, 1600, 926, 22},   {1440, 900, 1904, 934, 30},   {1440, 900, 1936, 942, 38},
    {1400, 1050, 1560, 1080, 26}, {1400, 1050, 1864, 1089, 35}, {1400, 1050, 1896, 1099, 45},
    {1600, 1200, 2160, 1250, 48}, {1680, 1050, 1840, 1080, 26}, {1680, 1050, 2240, 1089, 35},
    {1920, 1200, 2080, 1235, 30},
};

namespace {

// The receiver events the input listens to: status, video format, audio
// format, bad packet and video timing.
constexpr uint32_t kCallbackEvents = HWL_HDMI_INFO_STATUS_CHANGE | HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE |
                                     HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE | HWL_HDMI_INFO_BAD_PACKET |
                                     HWL_HDMI_INFO_FILTER_VIDEO_TIMING;
// Counting in fours keeps the two low bits of the generation at 0, which leaves room for the path
// in the callback cookie.
constexpr uint32_t kGenerationStep = 4;
constexpr uint32_t kPathBits = 3;
// Must fit in the two path bits. A cookie made with it passes the callback's path check just for a
// path numbered 2.
constexpr uint32_t kNoPath = 2;
constexpr uint32_t kModeNone = 0xFFFFFFFFu;  // no status seen since the start

constexpr uint32_t kHeadphoneEnable = 0xA70;
constexpr uint32_t kHeadphoneDirection = 0xA74;
constexpr uint32_t kHeadphoneInput = 0xA7C;
// The input is low with a headphone plugged in and high without one.
constexpr uint32_t kHeadphoneBit = 0x2;
// The path property re-applied when the headphone comes or goes.
constexpr uint32_t kPropHeadphoneSound = 8;

// State shared by the switching calls, the record readers and the receiver's callback. The lock
// keeps the callback's work apart from the restart in HDMI_SetSource; the atomics can also be read
// without it.
struct HdmiState {
  HWL_HANDLE receiver = nullptr;
  HWL_HANDLE i2so[2] = {nullptr, nullptr};
  BCM_MUTEX lock;
  // Tells bcm_hdmi_Close whether there is a mutex to destroy.
  bool lock_made = false;
  std::atomic<uint32_t> current_port{kHdmiNoPort};
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> audio_mute{0};
  // Starting at a value that is neither DVI (0) nor HDMI (1) makes the first status event with
  // either mode count as a change.
  std::atomic<uint32_t> last_mode{kModeNone};
  std::atomic<uint32_t> last_fs{0};
  // The table row found by the last search in HDMI_GetLockStatus, or null when nothing matched.
  // HDMI_GetInputVideoSignalInfo takes the window's top from it.
  std::atomic<const HdmiTimingEntry*> timing{nullptr};
  uint32_t headphone = 0;
};
HdmiState g;

template <typename T>
void fetch(uint32_t kind, T* out) {
  *out = T{};
  void* record = nullptr;
  // The record belongs to the library and is copied out. Since *out was zeroed first, a failed or
  // empty read leaves all zeros, which the callers take as no power, no picture or no rate.
  if (HwlHdmi_InfoGet(g.receiver, kind, &record) == 0 && record) std::memcpy(out, record, sizeof *out);
}

// Callers may pass an uninitialised record, because fetch clears it before reading.
void fetch_status(HdmiStatusInfo* s) { fetch(1, s); }

// All four sizes must agree exactly; top is the answer and is not compared. The total comes in
// separately because hdmi_FindTiming halves it for interlaced signals.
bool matches(const HdmiTimingEntry& e, uint32_t v_total, const HdmiVideoInfo& v) {
  return e.vTotal == v_total && e.hTotal == v.hCount && e.vActive == v.vCountActive && e.hActive == v.hCountActive;
}

// Each record is touched just when its flag is set, so a caller that passes 0 for one kind may
// pass null for its record.
void update_reports(uint32_t video, uint32_t audio, HdmiVideoInfo* v, HdmiAudioInfo* a) {
  if (video) {
    fetch(2, v);
    bcm_dbg_Print(BCM_DBG_INFO, "HDMI VIDEO Info:\n");
    const struct {
      const char* label;
      uint32_t value;
    } lines[] = {{"vSyncPolarity", v->vSyncPolarity},
                 {"hSyncPolarity", v->hSyncPolarity},
                 {"interlace", v->interlace},
                 {"colorimetry", v->colorimetry},
                 {"stream", v->stream},
                 {"hCount", v->hCount},
                 {"vCount", v->vCount},
                 {"hCountActive", v->hCountActive},
                 {"vCountActive", v->vCountActive},
                 {"pixelRate", v->pixelRate},
                 {"aspectRatio", v->aspectRatio},
                 {"activeAspectRatio", v->activeAspectRatio},
                 {"mute status", v->muteStatus}};
    for (const auto& l : lines) bcm_dbg_Print(BCM_DBG_INFO, " %-20s= %u", l.label, l.value);
  }
  if (audio) {
    fetch(4, a);
    bcm_dbg_Print(BCM_DBG_INFO, "HDMI AUDIO Info:");
    const struct {
      const char* label;
      uint32_t value;
    } lines[] = {{"fsFreq", a->fsFreq},
                 {"ctsRecover", a->ctsRecover},
                 {"nRecover", a->nRecover},
                 {"catagoryCode", a->catagoryCode},
                 {"sourceNum", a->sourceNum},
                 {"channelNum", a->channelNum},
                 {"accuracy", a->accuracy},
                 {"audioLen", a->audioLen},
                 {"emphasis", a->emphasis},
                 {"codingType", a->codingType},
                 {"channelCount", a->channelCount},
                 {"samplingSize", a->samplingSize},
                 {"channelAllocation", a->channelAllocation},
                 {"leftShiftValue", a->leftShiftValue}};
    for (const auto& l : lines) bcm_dbg_Print(BCM_DBG_INFO, " %-20s= %u", l.label, l.value);
    bcm_dbg_Print(BCM_DBG_INFO, " %-20s= %s", "downmixInhibit", a->downmixInhibit ? "TRUE" : "FALSE");
    bcm_dbg_Print(BCM_DBG_INFO, " %-20s= %u", "mute status", a->muteStatus);
  }
}

// The path showing an HDMI source (4, then 5, then 6): true with the path.
bool hdmi_path(uint32_t* path) {
  // The order settles which input wins when several are shown: the first source found on a path
  // ends the search.
  for (int32_t source : {BCM_SOURCE_HDMI0, BCM_SOURCE_HDMI1, BCM_SOURCE_HDMI2})
    if (sources_GetPathOfSource(path, source) == 0) return true;
  return false;
}

// The analogue path's sound, which a DVI source has.
void analog_audio(AudioSignalInfo* a) { inputs_GetInputAudioSignalInfo(BCM_INPUT_TUNER, a); }

const char* port_name(uint32_t p) {
  static const char* const kNames[] = {"NONE", "AUTO", "HDMI_0", "HDMI_1"};
  return p < 4 ? kNames[p] : "UNKNOWN";
}
const char* power_name(uint32_t p) { return p == 0 ? "LOW" : p == 1 ? "HIGH" : "UNKNOWN "; }
const char* mode_name(uint32_t m) { return m == 0 ? "DVI" : m == 1 ? "HDMI" : "UNKNOWN"; }

void set_port_lines(uint32_t selected) {
  // All three lines go low before the chosen one is raised, so no two are up together. Passing
  // kHdmiNoPort leaves them all low.
  for (uint32_t port : {2u, 3u, 4u}) bcm_hdmi_SetPortLine(port, 0);
  if (selected != kHdmiNoPort) bcm_hdmi_SetPortLine(selected, 1);
}

}  // namespace

const HdmiTimingEntry* hdmi_FindTiming(const HdmiVideoInfo& v, bool* pc) {
  // The receiver counts a whole frame while the table's interlaced rows hold one field: 1125
  // halves to 562 and finds 1920 x 540 in 2200 x 562. The dropped half line is what the rows
  // expect.
  const uint32_t v_total = v.interlace ? v.vCount / 2 : v.vCount;
  for (const HdmiTimingEntry& e : HdmiVideoTimings) {
    if (matches(e, v_total, v)) {
      if (pc) *pc = false;
      return &e;
    }
  }
  for (const HdmiTimingEntry& e : HdmiPcTimings) {
    if (matches(e, v_total, v)) {
      if (pc) *pc = true;
      return &e;
    }
  }
  // No match is an ordinary result; HDMI_GetLockStatus still reports such a signal as locked.
  return nullptr;
}

uint32_t bcm_get_refresh_rate(float rate) {
  uint32_t code = 0;
  if (rate < 20.0f) code = 0;
  else if (rate < 25.0f) code = 2;
  else if (rate < 26.0f) code = 3;
  else if (rate < 30.0f) code = 4;
  else if (rate < 40.0f) code = 5;
  else if (rate < 55.0f) code = 6;
  else if (rate < 57.0f) code = 7;
  else if (rate < 65.0f) code = 9;
  else if (rate < 72.0f) code = 11;
  else if (rate < 73.5f) code = 12;
  else if (rate < 77.0f) code = 13;
  else if (rate < 88.0f) code = 14;
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_get_refresh_rate: refreshrate(%f) -> %d", static_cast<double>(rate),
                static_cast<int>(code));
  return code;
}

uint32_t bcm_RefreshRateToHz(uint32_t code) {
  // Indexed by the code bcm_get_refresh_rate gives: 59.94 becomes code 9 and reads back as 60.
  // Codes past the end answer 0.
  static constexpr uint8_t kHz[] = {0, 23, 24, 25, 29, 30, 50, 56, 59, 60, 67, 70, 72, 75, 85};
  return code < sizeof kHz ? kHz[code] : 0;
}

// ---- Open, close, switch ------------------------------------------------------------------

int32_t bcm_hdmi_Open() {
  if (bcm_mutex_Init(&g.lock) == 0) g.lock_made = true;
  // Port lines go low before the receiver is opened, so no input is selected until HDMI_SetSource
  // raises one.
  set_port_lines(kHdmiNoPort);
  uint32_t exists = 0;
  HwlHdmi_Open(&g.receiver, bcm_GetHwlContext(), HWL_HDMI_NAME_0, 0, &exists);
  // Sets the receiver's port without recording it in current_port, so the first HDMI_SetSource for
  // a real port still counts as a new one.
  HwlHdmi_SetPort(g.receiver, 1);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t existed = 0;
    // Array index 0 holds unit 1 and index 1 holds unit 2.
    HwlI2SO_Open(&g.i2so[i], bcm_GetHwlContext(), i + 1, 0, &existed);
  }
  return 0;
}

int32_t bcm_hdmi_Close() {
  // Handles are cleared once closed, so a second call skips them.
  if (g.receiver) {
    HwlHdmi_Stop(g.receiver);
    HwlHdmi_Close(g.receiver);
    g.receiver = nullptr;
  }
  for (HWL_HANDLE& h : g.i2so) {
    if (h) HwlI2SO_Close(h);
    h = nullptr;
  }
  // If the destroy fails the flag stays set, and a later close tries again.
  if (g.lock_made && bcm_mutex_Destroy(&g.lock) == 0) g.lock_made = false;
  return 0;
}

HWL_HANDLE bcm_GetHdmiReceiver() { return g.receiver; }
uint32_t bcm_hdmi_GetCurrentPort() { return g.current_port.load(); }
uint32_t bcm_hdmi_GetAudioMuteState() { return g.audio_mute.load(); }

int32_t HDMI_SetSource(uint32_t port) {
  bcm_dbg_Print(BCM_DBG_INFO, "HDMI_SetSource: HDMI");
  uint32_t path = kNoPath;
  // The new source must already be assigned to its path when this runs, or the cookie carries
  // kNoPath and the callback turns events away.
  if (!hdmi_path(&path)) path = kNoPath;
  // fetch_add answers the old value, so the step is added again to get the new one. Raising the
  // generation before anything else makes callbacks registered with an older cookie fail their
  // first check. The first call gives 4, and on path 1 the cookie is 5.
  const uint32_t generation = g.generation.fetch_add(kGenerationStep) + kGenerationStep;
  void* cookie = reinterpret_cast<void*>(static_cast<uintptr_t>(generation | path));
  const bool new_port = port != g.current_port.load();
  // A callback that arrives during the restart fails its TryLock and returns, so it does not read
  // a receiver that is half switched.
  bcm_mutex_Lock(&g.lock);
  HwlHdmi_InfoNotify(g.receiver, HDMI_InfoCallback, cookie, kCallbackEvents, -1);
  // Selecting the same port again skips this and the port lines, but the receiver is still started
  // and the callback registered under the new generation.
  if (new_port) HwlHdmi_SetPort(g.receiver, port);
  HwlHdmi_Start(g.receiver);
  bcm_mutex_Unlock(&g.lock);
  if (new_port) {
    g.current_port = port;
    set_port_lines(port);
  }
  const int r = HwlHdmi_EnableOutput(g.receiver, HWL_HDMI_OUTPUT_VIDEO, 1);
  // A failure is traced and nothing more: the unmute below still runs and the call answers 0.
  if (r != 0) bcm_dbg_Print(BCM_DBG_ALWAYS, "HwlHdmi_EnableOutput video error, rval = %d\n", r);
  HwlHdmi_Unmute(g.receiver, 1);
  g.audio_mute = 0;
  return 0;
}

int32_t bcm_hdmi_disable() {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_hdmi_disable");
  // Stops the receiver first, then turns off its video output and removes the callback.
  HwlHdmi_Stop(g.receiver);
  HwlHdmi_EnableOutput(g.receiver, HWL_HDMI_OUTPUT_VIDEO, 0);
  HwlHdmi_InfoNotify(g.receiver, nullptr, nullptr, kCallbackEvents, -1);
  // Forgetting the port makes the next HDMI_SetSource treat even the same port as new and set it
  // again.
  g.current_port = kHdmiNoPort;
  return 0;
}

int32_t bcm_hdmi_SetPortLine(uint32_t port, uint32_t value) {
  if (port < 2 || port > 4) return 0;
  bcm_sbm_SetHdmiPortLine(static_cast<uint8_t>(port - 2), static_cast<uint8_t>(value));
  return 0;
}

// ---- Lock and records ----------------------------------------------------------------------

int32_t HDMI_GetLockStatus() {
  HdmiStatusInfo s;
  fetch_status(&s);
  HdmiVideoInfo v{};
  HdmiAudioInfo a{};
  update_reports(1, 1, &v, &a);
  // A failed status read also lands here, since fetch leaves the power state at 0.
  if (s.activePowerState == 0) {
    bcm_dbg_Print(BCM_DBG_INFO, "HDMI_GetLockStatus: STATUS CHANGE activePowerState LOW");
    return 0;
  }
  // Power alone is not a lock: without an active width and height there is no picture to describe.
  if (v.vCountActive == 0 || v.hCountActive == 0) return 0;
  const HdmiTimingEntry* t = g.timing.load();
  // Spares the table search while the signal stays the same. The total is compared unhalved, which
  // suits progressive signals; an interlaced one goes on to the search below.
  if (t && matches(*t, v.vCount, v)) {
    bcm_dbg_Print(BCM_DBG_INFO, "Found matched HDMI timing table!");
    bcm_dbg_Print(BCM_DBG_INFO, "VertTotalPixels(%d)<->vCount(%ld) HorzTotalPixesl(%d)<->hCount(%ld)", t->vTotal,
                  static_cast<long>(v.vCount), t->hTotal, static_cast<long>(v.hCount));
    return 1;
  }
  bool pc = false;
  t = hdmi_FindTiming(v, &pc);
  const long v_total = v.interlace ? v.vCount / 2 : v.vCount;
  if (t) {
    const long index = pc ? t - HdmiPcTimings : t - HdmiVideoTimings;
    bcm_dbg_Print(BCM_DBG_INFO, ">>>>>>>TimingIndex is %ld in %s >>>>>>>>>>>>>", index, pc ? "PC" : "DVI");
    bcm_dbg_Print(BCM_DBG_INFO, "VTOTAL %ld, HTOTAL %ld, VACTIVE %ld, HACTIVE %ld\n", v_total,
                  static_cast<long>(v.hCount), static_cast<long>(v.vCountActive), static_cast<long>(v.hCountActive));
  } else {
    bcm_dbg_Print(BCM_DBG_WARN, "No matched timing table!!");
    bcm_dbg_Print(BCM_DBG_ALWAYS, "VTOTAL %ld, HTOTAL %ld, VACTIVE %ld, HACTIVE %ld\n", v_total,
                  static_cast<long>(v.hCount), static_cast<long>(v.vCountActive), static_cast<long>(v.hCountActive));
  }
  // Stored even when null, so a row from an earlier signal cannot lend its top to this one. An
  // unlisted timing still counts as locked.
  g.timing = t;
  return 1;
}

int32_t HDMI_IsDVI() {
  HdmiStatusInfo s;
  fetch_status(&s);
  static const char* const kModes[] = {"HDMI_MODE_DVI", "HDMI_MODE_HDMI", "HDMI_MODE_UNKNOWN"};
  bcm_dbg_Print(BCM_DBG_INFO, "HDMI_IsDVI is %s", kModes[s.mode < 2 ? s.mode : 2]);
  // Low power counts as DVI whatever the mode says. A failed status read gives zeros and so
  // answers 1 too.
  return s.mode == 0 || s.activePowerState == 0 ? 1 : 0;
}

int32_t HDMI_GetInputVideoSignalInfo(VideoSignalInfo* vsi) {
  HdmiVideoInfo v{};
  update_reports(1, 0, &v, nullptr);
  // A stream other than 0, 1 or 2 leaves the caller's PixelFormat as it was, so the record should
  // be cleared beforehand. The same goes for ColorSpaceFormat with an unlisted colorimetry.
  if (v.stream == 0 || v.stream == 1) {
    vsi->PixelFormat = 2;
  } else if (v.stream == 2) {
    vsi->PixelFormat = 1;
  }
  // Stream 0 settles the colour space by itself; colorimetry is looked at for the other streams.
  if (v.stream == 0) {
    vsi->ColorSpaceFormat = 1;
  } else if (v.colorimetry == 0 || v.colorimetry == 3) {
    vsi->ColorSpaceFormat = 3;
  } else if (v.colorimetry == 1 || v.colorimetry == 4) {
    vsi->ColorSpaceFormat = 2;
  }
  // Pixel rate over the full frame gives frames per second: 148500000 / 2200 / 1125 is 60, code 9.
  // For interlaced signals this is the frame rate, not the field rate: 74250000 with the same
  // totals gives 30, code 5.
  vsi->FrameRateCode = bcm_get_refresh_rate(static_cast<float>(v.pixelRate) / static_cast<float>(v.hCount) /
                                            static_cast<float>(v.vCount));
  vsi->Unsupported = 0;
  vsi->VideoMuted = v.muteStatus != 0 ? 1 : 0;
  vsi->FrameInverted = 0;
  vsi->FrameType = v.interlace ? 3 : 5;
  vsi->Format = 9;
  vsi->AuxWindow = {0, 0, 14, 2048};
  // Relies on an earlier HDMI_GetLockStatus having stored the row for this signal; without a row
  // the default top is used.
  const HdmiTimingEntry* t = g.timing.load();
  vsi->VideoWindow.top = t ? t->top : kHdmiDefaultTop;
  vsi->VideoWindow.width = static_cast<uint16_t>(v.hCountActive);
  vsi->VideoWindow.height = static_cast<uint16_t>(v.vCountActive);
  vsi->HorizontalDecimation = 0;
  // These formats repeat each pixel to fill the line. The field holds the repeat factor less one:
  // 1440 is 2 x 720 and gives 1, 2880 is 4 x 720 and gives 3. The window width goes back to 720.
  if (v.vCountActive == 240 || v.vCountActive == 288) {
    if (v.hCountActive == 1440) {
      vsi->HorizontalDecimation = 1;
      vsi->VideoWindow.width = 720;
    } else if (v.hCountActive == 2880) {
      vsi->HorizontalDecimation = 3;
      vsi->VideoWindow.width = 720;
    }
  }
  vsi->PixelRate = v.pixelRate;
  vsi->hSyncPolarity = v.hSyncPolarity != 0 ? 1 : 0;
  vsi->vSyncPolarity = v.vSyncPolarity != 0 ? 1 : 0;
  if (v.aspectRatio == HWL_HDMI_ASPECT_RATIO_4_3) {
    bcm_dbg_Print(BCM_DBG_INFO, "HWL_HDMI_ASPECT_RATIO_4_3");
    vsi->VideoAspectRatio = 2;
  } else if (v.aspectRatio == HWL_HDMI_ASPECT_RATIO_16_9) {
    bcm_dbg_Print(BCM_DBG_INFO, "HWL_HDMI_ASPECT_RATIO_16_9");
    vsi->VideoAspectRatio = 3;
  } else {
    bcm_dbg_Print(BCM_DBG_INFO, "INVALID ASPECT RATIO - Calculating AR based on H/V count");
    // The height is tested first to avoid dividing by zero, and no height counts as wide. 1280 x
    // 1024 is 1.25 and becomes 4:3, while 720 x 480 is 1.5 and becomes 16:9.
    const bool wide =
        v.vCountActive == 0 || static_cast<double>(v.hCountActive) / static_cast<double>(v.vCountActive) >= 1.4;
    vsi->VideoAspectRatio = wide ? 3 : 2;
  }
  vsi->HdmiReport = 1;
  vsi->reserved1 = 0;
  // Follows HDMI_IsDVI, so a source in HDMI mode whose power state is low is reported here as not
  // HDMI.
  vsi->IsHdmi = static_cast<uint32_t>(1 - HDMI_IsDVI());
  return 0;
}

int32_t HDMI_GetInputAudioSignalInfo(AudioSignalInfo* asi) {
  HdmiAudioInfo a{};
  update_reports(0, 1, nullptr, &a);
  asi->PortId = BCM_I2S_PORT_B;
  asi->PortMode = BCM_I2S_PORT_MODE_MASTER;
  // Higher rates are reported as 48000, so 96000 becomes 48000; lower ones pass through, including
  // the 0 of a failed read.
  asi->SamplingFrequency = a.fsFreq > 48000 ? 48000 : a.fsFreq;
  asi->AudioWord4 = 64;
  asi->AudioWord5 = 1;
  asi->AnalogAudio = 0;
  asi->HdmiAudioFlag = a.audioMode == 1 ? 1 : 0;
  // Answers the flag and not an error code: 1 means the receiver's audio mode is 1.
  return static_cast<int32_t>(asi->HdmiAudioFlag);
}

void HDMI_UpdateReports(uint32_t video, uint32_t audio) {
  HdmiVideoInfo v{};
  HdmiAudioInfo a{};
  // Both records are dropped afterwards; the call serves for the traces that update_reports
  // prints.
  update_reports(video, audio, &v, &a);
}

// ---- The information callback ----------------------------------------------------------------

void HDMI_InfoCallback(void* cookie, uint32_t, uint32_t event, void* report) {
  const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  // Turns away events from a registration that HDMI_SetSource has since replaced: cookie 5 belongs
  // to generation 4 and fails once the generation is 8.
  if ((word & ~kPathBits) != g.generation.load()) {
    bcm_dbg_Print(BCM_DBG_INFO, "\n========\nInvalid HDMI call back detect...\n\t========\n");
    return;
  }
  uint32_t path = 0;
  if (!hdmi_path(&path)) {
    bcm_dbg_Print(BCM_DBG_INFO, "\n========\n\tCurrent source isn't HDMI source\n\t========\n");
    return;
  }
  // The HDMI source may have moved to another path since the callback was registered; the event is
  // then dropped.
  if (path != (word & kPathBits)) {
    bcm_dbg_Print(BCM_DBG_INFO, "\n========\nThe callback isn't for current HDMI source\n\t========\n");
    return;
  }
  // Gives up rather than waits, since the lock may be held by a source switch that makes this
  // event stale. From here on each case must leave by break, because the unlock stands after the
  // switch.
  if (bcm_mutex_TryLock(&g.lock) != 0) {
    bcm_dbg_Raw("\n========\nNew Set Source started, HDMI callback return.\n\t========");
    return;
  }
  VideoSignalInfo video{};
  AudioSignalInfo audio{};
  int32_t source = BCM_SOURCE_NONE;
  sources_GetSource(path, &source, nullptr);
  const uint32_t input = sources_GetInputId(source);
  bool post = false;
  bool with_video = true;

  switch (event) {
    case HWL_HDMI_INFO_STATUS_CHANGE: {
      HdmiStatusInfo s{};
      // Without a report the record stays zero, which reads as DVI mode with low power.
      if (report) std::memcpy(&s, report, sizeof s);
      bcm_dbg_Print(BCM_DBG_INFO, "Callback(HWL_HDMI_INFO_STATUS_CHANGE)");
      bcm_dbg_Print(BCM_DBG_INFO, "  activePort          = %s", port_name(s.activePort));
      bcm_dbg_Print(BCM_DBG_INFO, "  activePowerState    = %s", power_name(s.activePowerState));
      bcm_dbg_Print(BCM_DBG_INFO, "  mode                = %s", mode_name(s.mode));
      bcm_dbg_Print(BCM_DBG_INFO, "  state               = ( %s|%s|%s|%s )", (s.state & 1) ? "5V" : "_",
                    (s.state & 2) ? "SYNC" : "_", (s.state & 4) ? "CLK" : "_", (s.state & 8) ? "VSYNC" : "_");
      uint32_t shown = 0;
      if (hdmi_path(&shown)) {
        // Without a lock the cached video information describes a signal that is gone, so it is
        // dropped.
        if (HDMI_GetLockStatus() == 0) sources_ClearCachedInputVideoSignalInfo(path);
        // Status events that repeat the same mode post nothing; the event goes out just on a
        // change between DVI and HDMI or on the first status.
        if (s.mode != g.last_mode.load()) {
          if (s.mode == 0) {
            analog_audio(&audio);
          } else {
            HDMI_GetInputAudioSignalInfo(&audio);
          }
          HDMI_GetInputVideoSignalInfo(&video);
          // The audio codec follows this input just when its path has the audio focus, so a second
          // picture does not take over the sound.
          if (path == bcm_dest_GetAudioFocusPath()) WM8593_SetInput(input);
          g.last_mode = s.mode;
          post = true;
        }
      }
      break;
    }
    case HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE: {
      uint32_t shown = 0;
      if (!hdmi_path(&shown)) break;
      bcm_dbg_Print(BCM_DBG_INFO, "Callback(HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE)");
      sources_ClearCachedInputVideoSignalInfo(path);
      // Called for its side effect and not its answer: it finds and stores the timing row from
      // which the next call takes the window's top.
      HDMI_GetLockStatus();
      HDMI_GetInputVideoSignalInfo(&video);
      if (HDMI_IsDVI()) {
        analog_audio(&audio);
        // Recording the mode here keeps a following status event with the same mode from posting
        // the change a second time.
        g.last_mode = 0;
      } else {
        HDMI_GetInputAudioSignalInfo(&audio);
        g.last_mode = 1;
      }
      post = true;
      break;
    }
    case HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE: {
      HdmiAudioInfo a{};
      if (report) std::memcpy(&a, report, sizeof a);
      const uint32_t old_fs = g.last_fs.load();
      // Affects the trace and the remembered rate; the event is posted whether or not the rate has
      // changed.
      if (a.fsFreq != old_fs) {
        bcm_dbg_Print(BCM_DBG_INFO, "HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE: SF in transition (%ldHz) -> (%ldHz)",
                      static_cast<long>(old_fs), static_cast<long>(a.fsFreq));
        g.last_fs = a.fsFreq;
      }
      uint32_t shown = 0;
      if (!hdmi_path(&shown)) break;
      // A path without the audio focus leaves both the outputs and the reported mute state alone.
      if (path == bcm_dest_GetAudioFocusPath()) {
        uint32_t state = 0;
        // For status 1 and 2 the I2S outputs are muted before the receiver is unmuted. Status 3
        // unmutes the receiver without touching the outputs. All three report state 1, any other
        // status reports 0.
        if (a.muteStatus == 1 || a.muteStatus == 2) {
          bcm_dest_MuteDestination(path, BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_I2S_1, 1);
          HwlHdmi_Unmute(g.receiver, 1);
          state = 1;
        } else if (a.muteStatus == 3) {
          HwlHdmi_Unmute(g.receiver, 1);
          state = 1;
        }
        g.audio_mute = state;
      }
      if (HDMI_IsDVI()) {
        analog_audio(&audio);
      } else {
        HDMI_GetInputAudioSignalInfo(&audio);
      }
      // The event then carries a null video pointer, so listeners must test it before use.
      with_video = false;
      post = true;
      break;
    }
    case HWL_HDMI_INFO_BAD_PACKET: bcm_dbg_Print(BCM_DBG_WARN, "Callback(HWL_HDMI_INFO_BAD_PACKET)"); break;
    default: bcm_dbg_Print(BCM_DBG_WARN, "Invalid Callback Type (%ld)", static_cast<long>(event)); break;
  }
  // Released before the event goes out, so a listener that calls HDMI_SetSource does not find the
  // lock still held here.
  bcm_mutex_Unlock(&g.lock);
  if (post) {
    // The event points at this function's local records. A listener that needs them after the
    // dispatch has returned must copy them.
    BcmHdmiFormatEvent e{path, source, g.audio_mute.load(), with_video ? &video : nullptr, &audio};
    bcm_event_Disptach(BCM_EVENT_HDMI_INFOFRAME, &e, sizeof e);
  }
}

// ---- Headphone ------------------------------------------------------------------------------

int32_t bcm_headphone_Init() {
  VyrCore_WriteReg32(0, kHeadphoneEnable, VyrCore_ReadReg32(0, kHeadphoneEnable) | kHeadphoneBit);
  // Clearing the direction bit makes the pin an input, which has to happen before the level is
  // read below.
  VyrCore_WriteReg32(0, kHeadphoneDirection, VyrCore_ReadReg32(0, kHeadphoneDirection) & ~kHeadphoneBit);
  if (VyrCore_ReadReg32(0, kHeadphoneInput) & kHeadphoneBit) {
    g.headphone = 0;
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Headphone is not in\n");
  } else {
    // Records the starting state without applying the sound property; bcm_headphone_Poll applies
    // it on the first change after this.
    g.headphone = 1;
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Headphone is in\n");
  }
  return 0;
}

void bcm_headphone_Poll() {
  const bool out = (VyrCore_ReadReg32(0, kHeadphoneInput) & kHeadphoneBit) != 0;
  bool changed = false;
  // Acts on a change against the remembered state, so polling a steady pin has no effect.
  if (out && g.headphone == 1) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Headphone status changed,removed\n");
    g.headphone = 0;
    changed = true;
  } else if (!out && g.headphone == 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Headphone status changed,inserted\n");
    g.headphone = 1;
    changed = true;
  }
  // Comes after the state is updated, so bcm_headphone_GetStatus already answers the new state
  // while the property is applied.
  if (changed) bcm_property_path_Apply(bcm_dest_GetMainVideoPath(), kPropHeadphoneSound);
}

void bcm_headphone_GetStatus(uint32_t* status) {
  bcm_dbg_Print(BCM_DBG_INFO, "Headphone is %s\n", g.headphone ? "inserted" : "removed");
  *status = g.headphone;
}

// Returns the state to its starting values without closing handles or destroying the mutex. An
// open receiver has to go through bcm_hdmi_Close first, as its handle is lost here.
void bcm_hdmi_HostForget() {
  g.receiver = nullptr;
  g.i2so[0] = g.i2so[1] = nullptr;
  g.lock_made = false;
  g.current_port = kHdmiNoPort;
  g.generation = 0;
  g.audio_mute = 0;
  g.last_mode = kModeNone;
  g.last_fs = 0;
  g.timing = nullptr;
  g.headphone = 0;
}
