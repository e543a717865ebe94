// Board control's front-end control.
#include "tvapp/BCM/sources/bcm_fe.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_inputs.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace {

// Tunes the front end, switches the two analogue decoders and reports lock and signal quality, all
// through the one state record g_fe. bcm_fe_open must run first, since the other operations pass
// on the handles it stores. fe_SetFrequency tears down the previous reception, then connects,
// acquires and starts the new one. fe_Callback later records the lock in an atomic flag, which
// fe_GetLockStatus reads. For an analogue channel that query may first run the fine tuning search,
// which sleeps between attempts and so can hold up its caller.
constexpr uint32_t kTspiName = 1;
constexpr uint32_t kCaptureName = 545;
// Event 512 is the one bcm_avdc_CvbsCallback needs to read a new standard; without it in this mask
// that branch would not run.
constexpr uint32_t kAvdcEvents = 1 | 2 | 512;
constexpr uint32_t kCombSpacing = 810048;

// The composite decoder's connectors and the input pins each uses.
struct ConnectorRow {
  uint32_t connector;
  // A value of -1 marks an unused pin place.
  int32_t pins[3];
};
// clang-format off
constexpr ConnectorRow kCvbsConnectors[8] = {
    {14, {0, -1, -1}}, {2, {0, -1, -1}},  {3, {1, -1, -1}},   {9, {7, 12, -1}},
    {10, {8, 13, -1}}, {12, {9, 14, 18}}, {11, {5, 10, 15}}, {23, {6, 11, 16}},
};
// clang-format on

constexpr uint32_t kBarValues[8] = {0, 15, 30, 45, 60, 75, 90, 100};
// Both threshold tables pair with kBarValues by index and must stay ascending, because bar_of
// takes the first entry that fits. Seven limits divide the range into eight bars.
constexpr uint32_t kDigitalThresholds[7] = {7680, 8800, 9300, 10200, 11600, 13000, 15360};
constexpr uint32_t kAnalogThresholds[7] = {2560, 4267, 5973, 7680, 9387, 11093, 12800};

// The front end's extended status items and the words asked for.
constexpr uint32_t kStatusAgc = 20;
// The byte count fixes the highest word that can be read: 40 bytes are words 0 to 9, and
// fe_GetAgcPower uses word 9.
constexpr uint32_t kStatusAgcBytes = 40;
constexpr uint32_t kStatusFat = 29;
// 160 bytes are words 0 to 39, which covers word 36 used by bcm_aft_GetOffset.
constexpr uint32_t kStatusFatBytes = 160;
constexpr uint32_t kAgcPowerBits = 0x20000000;
constexpr uint32_t kAftOffsetBits = 0x16000080;

// The flags are separate because the parts run separately: digital reception raises started alone,
// analogue reception raises decoder_started as well, and a composite input raises only
// decoder_started. The atomic members are the ones that may change on another thread while a query
// or a search is running.
struct FeState {
  HWL_HANDLE fe = nullptr;
  HWL_HANDLE tspi = nullptr;
  HWL_HANDLE cvbs = nullptr;
  HWL_HANDLE ypbpr = nullptr;
  HWL_HANDLE capture = nullptr;
  // fe_SetFrequency tears down the old reception only while this is set, so whatever starts the
  // front end or the composite decoder must set it.
  bool active = false;
  bool started = false;
  bool decoder_started = false;
  uint32_t connection = 0;  // 8 analogue, 19 digital, 0 none
  // Kept together with connection because HwlFe_Disconnect needs the same pair that was connected.
  HWL_HANDLE connected_to = nullptr;
  // The frequency asked for. The search leaves it alone and moves only acquired_khz, so the
  // nominal channel stays known.
  uint32_t tuned_khz = 0;
  uint32_t demod = 0;
  uint32_t acquired_khz = 0;
  std::atomic<int32_t> locked{0};  // FrontEndLocked
  int32_t aft_result = 0;
  // The frequency the last search settled on, in kHz. Zero means none, which makes the next
  // analogue lock query search again.
  uint32_t aft_corrected = 0;
  std::atomic<uint32_t> aft_abort{0};
  std::atomic<uint32_t> aft_enabled{1};
  uint32_t comb_base = 0;
  uint32_t comb[3] = {};
  uint32_t comb_size = 0;
};

FeState g_fe;

// The search tests this between its steps, so disabling or suspending ends it at the next test and
// not at once.
bool aft_stopped() { return g_fe.aft_enabled.load() == 0 || g_fe.aft_abort.load() != 0; }

// Stops and disconnects the front end when it was started.
void stop_front_end() {
  if (!g_fe.started) return;
  bcm_dbg_Print(BCM_DBG_FE, "FE: stop");
  HwlFe_Stop(g_fe.fe);
  // The status thread looks only at a started receiver, and a start makes
  // it report the lock anew: until then a stopped front end is not locked
  // (a retune must not find the old frequency's lock).
  g_fe.locked.store(0);
  bcm_dbg_Print(BCM_DBG_FE, "FE: disconnect");
  HwlFe_Disconnect(g_fe.fe, g_fe.connection, g_fe.connected_to);
  g_fe.started = false;
}

void stop_cvbs_decoder() {
  if (!g_fe.decoder_started) return;
  bcm_dbg_Print(BCM_DBG_FE, "AVDC: stop");
  HwlAvdc_Stop(g_fe.cvbs);
  bcm_dbg_Print(BCM_DBG_FE, "AVDC: disconnect");
  g_fe.decoder_started = false;
}

// Reads an extended status item whose first word selects what is read.
void read_status(uint32_t item, uint32_t first_word, uint32_t* words, uint32_t bytes) {
  std::memset(words, 0, bytes);
  words[0] = first_word;
  HwlFe_GetExtendedStatus(g_fe.fe, item, bytes, words);
}

// A limit belongs to the lower bar. With the digital table an SNR of 9300 gives 30, 9301 gives 45,
// and anything above 15360 gives 100.
uint32_t bar_of(uint32_t snr, const uint32_t (&thresholds)[7]) {
  for (uint32_t i = 0; i < 7; ++i)
    if (thresholds[i] >= snr) return kBarValues[i];
  return kBarValues[7];
}

// Sets and waits: the step of an AFT search; false when AFT was disabled
// or aborted meanwhile.
bool aft_try(uint32_t frequency_khz) {
  bcm_aft_SetFrequency(frequency_khz);
  if (aft_stopped()) return false;
  // The wait gives fe_Callback time to report the lock at the new frequency before the caller
  // reads the flag.
  VyrCore_Sleep(kBcmAftSettleMs);
  return true;
}

// The path whose source is `source`, or -1.
int32_t path_showing(int32_t source) {
  uint32_t path = 0;
  return sources_GetPathOfSource(&path, source) == 0 ? static_cast<int32_t>(path) : -1;
}

}  // namespace

const char* bcm_demod_Name(uint32_t demod) {
  switch (demod) {
    case BCM_DEMOD_NONE: return "NONE";
    case BCM_DEMOD_8VSB: return "8VSB";
    case BCM_DEMOD_64QAM: return "64QAM";
    case BCM_DEMOD_256QAM: return "256QAM";
    case BCM_DEMOD_AUTO: return "AUTO";
    case BCM_DEMOD_NTSC: return "NTSC";
    case BCM_DEMOD_PAL_I: return "PAL_I";
    case BCM_DEMOD_COFDM: return "COFDM";
    default: return "UNKNOWN_MODULATION";
  }
}

// ---- Open and close -----------------------------------------------------------------------

int32_t bcm_fe_open() {
  HwlProcessContext* chip = bcm_GetHwlContext();
  uint32_t exists = 0;
  bcm_dbg_Raw("\n Start  HwlFe_Open  BOOTSTAGE%02d:%ldms\n", 34, VyrCore_PrintBootStage(0, 34));
  HwlFe_Open(&g_fe.fe, chip, 0, HWL_MODE_SHARED, &exists);
  bcm_dbg_Raw("\n End  HwlFe_Open  BOOTSTAGE%02d:%ldms\n", 35, VyrCore_PrintBootStage(0, 35));
  HwlFe_Init(g_fe.fe);
  HwlFe_SetCallbackFreq(g_fe.fe, 100);
  HwlFe_SetConfigCallback(g_fe.fe, FE_EVENT_LOCKED | FE_EVENT_UNLOCKED, fe_Callback, nullptr);

  HwlTspi_Open(&g_fe.tspi, chip, kTspiName, HWL_MODE_SHARED, &exists);
  HwlAvdc_Open(&g_fe.cvbs, chip, HWL_AVDC_M430_VDEC, HWL_MODE_SHARED, &exists);
  HwlAvdc_Open(&g_fe.ypbpr, chip, HWL_AVDC_M430_YPRPB, HWL_MODE_SHARED, &exists);

  // Each decoder's callback is in place before its events and monitoring are switched on, so the
  // first event already finds a receiver.
  HwlAvdc_InstallCallback(g_fe.ypbpr, bcm_avdc_YPbPrCallback, g_fe.ypbpr);
  HwlAvdc_InstallCallback(g_fe.cvbs, bcm_avdc_CvbsCallback, g_fe.cvbs);
  for (HWL_HANDLE h : {g_fe.ypbpr, g_fe.cvbs}) {
    HwlAvdc_CallbackEvents(h, kAvdcEvents);
    HwlAvdc_MonitorControl(h, 1);
  }

  // All the connectors' pins are described once here, so a later switch only has to name the
  // connector. The setup has four pin places and the table three, hence the last is set to -1.
  for (const ConnectorRow& row : kCvbsConnectors) {
    HwlAvdcConnectorSetup setup{};
    setup.connector = row.connector;
    for (int i = 0; i < 3; ++i) setup.pin[i] = row.pins[i];
    setup.pin[3] = -1;
    HwlAvdc_SetupConnector(g_fe.cvbs, &setup);
  }
  HwlAvdc_SetBlueSwitchMode(g_fe.cvbs, 0, 0, 0, 0x0FF0AA);

  HwlVc_Open(&g_fe.capture, chip, kCaptureName, HWL_MODE_SHARED, &exists);
  return 0;
}

int32_t bcm_fe_close() {
  // Untuning comes first because it stops and disconnects through the handles closed below. When
  // nothing is active it touches no handle.
  fe_SetFrequency(0, 0);
  if (g_fe.cvbs) HwlAvdc_Close(g_fe.cvbs);
  if (g_fe.ypbpr) HwlAvdc_Close(g_fe.ypbpr);
  if (g_fe.tspi) HwlTspi_Close(g_fe.tspi);
  if (g_fe.fe) HwlFe_Close(g_fe.fe);
  if (g_fe.capture) HwlVc_Close(g_fe.capture);
  // Cleared handles make a second close skip every close call.
  g_fe.cvbs = g_fe.ypbpr = g_fe.tspi = g_fe.fe = g_fe.capture = nullptr;
  return 0;
}

HWL_HANDLE bcm_GetFrontEnd() { return g_fe.fe; }
HWL_HANDLE bcm_GetTspi() { return g_fe.tspi; }
HWL_HANDLE bcm_GetCvbsDecoder() { return g_fe.cvbs; }
HWL_HANDLE bcm_GetYPbPrDecoder() { return g_fe.ypbpr; }
HWL_HANDLE bcm_GetCapture() { return g_fe.capture; }
void bcm_SetCapture(HWL_HANDLE capture) { g_fe.capture = capture; }

// ---- Tuning -------------------------------------------------------------------------------

int32_t fe_SetFrequency(uint32_t frequency_khz, uint32_t demod) {
  bcm_dbg_Raw("\t[***]fe_SetFrequency(Freq[%lu],Demod[%s])\n", static_cast<unsigned long>(frequency_khz),
              bcm_demod_Name(demod));
  // Forgetting the correction makes the first lock query on an analogue channel run a search.
  g_fe.aft_corrected = 0;
  if (g_fe.active) {
    // The stop must precede the clearing of connection and connected_to, which it passes to the
    // disconnect.
    stop_front_end();
    stop_cvbs_decoder();
    g_fe.connection = 0;
    g_fe.connected_to = nullptr;
    g_fe.active = false;
  }
  if (frequency_khz != 0) {
    // The picture of an analogue code goes to the composite decoder, everything else to the
    // transport-stream input: NTSC (7) connects g_fe.cvbs, 8VSB (2) connects g_fe.tspi.
    const bool analog = bcm_demod_IsAnalog(demod);
    g_fe.connection = analog ? HWL_AVDC : HWL_TSPI;
    g_fe.connected_to = analog ? g_fe.cvbs : g_fe.tspi;
    HwlFe_Connect(g_fe.fe, g_fe.connection, g_fe.connected_to, demod);
  }
  g_fe.demod = demod;
  int32_t result = 0;
  if (frequency_khz != 0 && demod != 0) {
    bcm_dbg_Print(BCM_DBG_FE, "FE: acquire");
    result = HwlFe_Acquire(g_fe.fe, frequency_khz);
  }
  // Both are stored even when the acquire failed, so fe_GetFrequency tells what was last asked
  // for, not what is being received.
  g_fe.tuned_khz = frequency_khz;
  g_fe.acquired_khz = frequency_khz;
  // On this way out active stays false, and fe_GetLockStatus then answers 0 without asking the
  // chip.
  if (demod == 0 || result != 0) return result;
  if (bcm_demod_IsAnalog(demod)) {
    bcm_dbg_Print(BCM_DBG_FE, "AVDC: start");
    // The standard is set before the decoder starts. Analogue codes other than these two leave the
    // decoder's standard as it was.
    if (demod == BCM_DEMOD_NTSC) HwlAvdc_SetStandardEx(g_fe.cvbs, kBcmStandardNtsc);
    if (demod == BCM_DEMOD_PAL_I) HwlAvdc_SetStandardEx(g_fe.cvbs, kBcmStandardPalI);
    HwlAvdc_Start(g_fe.cvbs);
    g_fe.decoder_started = true;
  }
  if (frequency_khz != 0) {
    bcm_dbg_Print(BCM_DBG_FE, "FE: start");
    HwlFe_Start(g_fe.fe);
    g_fe.started = true;
  }
  g_fe.active = true;
  return result;
}

void fe_GetFrequency(uint32_t* frequency_khz, uint32_t* demod) {
  if (frequency_khz) *frequency_khz = g_fe.tuned_khz;
  if (demod) *demod = g_fe.demod;
}

// The tuned frequency and active are kept, but the demodulation becomes 0, so lock queries answer
// 0 afterwards. A later fe_SetFrequency may still run its teardown, since both stop helpers do
// nothing once their flags are down.
int32_t fe_Stop() {
  if (g_fe.started) {
    stop_front_end();
    g_fe.demod = 0;
  }
  stop_cvbs_decoder();
  return 0;
}

void fe_SetAcquiredFrequency(uint32_t frequency_khz) { g_fe.acquired_khz = frequency_khz; }
uint32_t fe_GetAcquiredFrequency() { return g_fe.acquired_khz; }

// ---- Decoders -----------------------------------------------------------------------------

int32_t bcm_avdc_StopYPbPr() {
  HwlAvdc_Stop(g_fe.ypbpr);
  return 0;
}

int32_t bcm_avdc_StopCvbs() {
  HwlAvdc_Stop(g_fe.cvbs);
  g_fe.decoder_started = false;
  return 0;
}

int32_t bcm_avdc_SetCvbsConnector(uint32_t connector) {
  switch (connector) {
    case BCM_CVBS_COMPOSITE0:
    case BCM_CVBS_COMPOSITE1:
    case BCM_CVBS_SVIDEO0:
    case BCM_CVBS_SVIDEO1:
    case BCM_CVBS_SCART0:
    case BCM_CVBS_SCART1:
      // The decoder is stopped while its connector and standard change, and started again only
      // when both are set.
      HwlAvdc_Stop(g_fe.cvbs);
      HwlAvdc_SetConnector(g_fe.cvbs, connector);
      HwlAvdc_SetLowPowerState(g_fe.cvbs, 2);
      HwlAvdc_SetStandardEx(g_fe.cvbs, kBcmStandardNtsc);
      HwlAvdc_Start(g_fe.cvbs);
      g_fe.decoder_started = true;
      // Without this a later fe_SetFrequency would skip its teardown and leave the decoder running
      // on this connector.
      g_fe.active = true;
      break;
    case BCM_CVBS_TUNER: {
      const uint32_t khz = g_fe.tuned_khz;
      const uint32_t demod = g_fe.demod;
      if (khz != 0 && demod != 0) {
        if (bcm_demod_IsAnalog(demod)) HwlAvdc_SetConnector(g_fe.cvbs, BCM_CVBS_TUNER);
        fe_SetFrequency(khz, demod);
      }
      break;
    }
    default: break;
  }
  g_fe.demod = 0;
  return 0;
}

int32_t bcm_avdc_SetYPbPrConnector(uint32_t connector) {
  const bool component =
      connector == BCM_YPBPR_COMPONENT0 || connector == BCM_YPBPR_COMPONENT1 || connector == BCM_YPBPR_COMPONENT2;
  const bool vga = connector == BCM_YPBPR_VGA0 || connector == BCM_YPBPR_VGA1 || connector == BCM_YPBPR_VGA2;
  // An unknown connector leaves the running decoder untouched and still answers 0.
  if (!component && !vga) return 0;
  HwlAvdc_Stop(g_fe.ypbpr);
  HwlAvdc_SetConnector(g_fe.ypbpr, connector);
  if (component) HwlAvdc_SetLowPowerState(g_fe.ypbpr, 2);
  // Component and VGA connectors need different standards, so the value follows the connector
  // group; only component also gets the low power call above.
  HwlAvdc_SetStandardEx(g_fe.ypbpr, component ? 515 : 10);
  HwlAvdc_Start(g_fe.ypbpr);
  bcm_dbg_Print(BCM_DBG_FE, component ? "AVDC: Set connector YPbPr" : "AVDC: Set connector VGA");
  return 0;
}

int32_t bcm_avdc_GetCvbsStandard(uint32_t* standard) { return HwlAvdc_GetStandardEx(g_fe.cvbs, standard); }
int32_t bcm_avdc_GetYPbPrStandard(uint32_t* standard) { return HwlAvdc_GetStandardEx(g_fe.ypbpr, standard); }

int32_t bcm_avdc_GetYPbPrLockStatus() {
  uint32_t status = 0;
  const int r = HwlAvdc_GetSignalStatusExt(g_fe.ypbpr, 2, &status);
  // A failed query counts as unlocked, so the answer is always 0 or 1 and never an error code.
  if (r != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "HwlAvdc_GetSignalStatusExt: 0x%X", static_cast<unsigned>(r));
    status = 0;
  }
  bcm_dbg_Print(BCM_DBG_FE, "fe_GetLockStatus: %s", status ? "locked" : "unlocked");
  return status != 0 ? 1 : 0;
}

int32_t bcm_avdc_SetCombBuffer(uint32_t base, uint32_t size) {
  g_fe.comb_base = base;
  g_fe.comb_size = size;
  g_fe.comb[0] = base;
  // The three buffers lie at a fixed distance: base 1000000 gives 1810048 and 2620096. The sums
  // are 32-bit, so the base must leave room for them. The size plays no part here and is only kept
  // for bcm_avdc_GetCombBuffer and the trace.
  g_fe.comb[1] = base + kCombSpacing;
  g_fe.comb[2] = base + 2 * kCombSpacing;
  HwlAvdc_SetCombBuffer(g_fe.cvbs, g_fe.comb[0], g_fe.comb[1], g_fe.comb[2]);
  bcm_dbg_Print(BCM_DBG_INFO, "HwlAvdc_SetCombBuffer(%lu,%lu, %lu) , size:%lu",
                static_cast<unsigned long>(g_fe.comb[0]), static_cast<unsigned long>(g_fe.comb[1]),
                static_cast<unsigned long>(g_fe.comb[2]), static_cast<unsigned long>(size));
  return 0;
}

int32_t bcm_avdc_GetCombBuffer(uint32_t* size, uint32_t* base) {
  // This replaces the kept addresses by those the decoder reports, while the size answered below
  // is still the caller's from the last set.
  HwlAvdc_GetCombBuffer(g_fe.cvbs, &g_fe.comb[0], &g_fe.comb[1], &g_fe.comb[2]);
  if (size) *size = g_fe.comb_size;
  if (base) *base = g_fe.comb[0];
  return 0;
}

// ---- Lock and quality ---------------------------------------------------------------------

int32_t fe_GetLockStatus() {
  if (!g_fe.active) return 0;
  int32_t locked = 0;
  // Analogue tuning raises both flags, so this branch is reached only with the front end stopped.
  if (g_fe.decoder_started && !g_fe.started) {
    // A composite, S-Video or SCART input: the composite decoder alone.
    uint32_t kind = 2;
    // Only a source that is shown on a path counts. The status kind becomes 1 if its input is
    // configured as S-Video and otherwise stays 2.
    for (int32_t source : {1, 2}) {
      if (path_showing(source) < 0) continue;
      InputConfig config{};
      if (inputs_GetDefaultInputConfig(sources_GetInputId(source), &config) == 0 &&
          config.InputKind == BCM_INPUT_KIND_SVIDEO)
        kind = 1;
    }
    uint32_t status = 0;
    const int r = HwlAvdc_GetSignalStatusExt(g_fe.cvbs, kind, &status);
    if (r != 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "HwlAvdc_GetSignalStatusExt error: 0x%X", static_cast<unsigned>(r));
      status = 0;
    }
    locked = status != 0 ? 1 : 0;
  } else {
    if (g_fe.demod == 0) return 0;
    const uint32_t tuned = g_fe.tuned_khz;
    // The larger value is taken first because the numbers are unsigned and a negative difference
    // would wrap to a huge distance.
    const uint32_t distance = tuned > g_fe.aft_corrected ? tuned - g_fe.aft_corrected : g_fe.aft_corrected - tuned;
    // With no correction yet the distance is the whole frequency, so the search runs. After one
    // that settled, say, 200 kHz away, 200 is not above 1500 and the reported flag answers. A
    // failed search leaves the correction 0, so the next query searches again.
    if (bcm_demod_IsAnalog(g_fe.demod) && g_fe.aft_enabled.load() && distance > kBcmAftRecheckKhz) {
      locked = bcm_aft_Run(0, tuned, &g_fe.aft_corrected);
      bcm_dbg_Print(BCM_DBG_INFO, "AFT ENABLED set[%ld], real=[%ld]!!!\n\n", static_cast<long>(tuned),
                    static_cast<long>(g_fe.aft_corrected));
    } else {
      locked = g_fe.locked.load();
    }
  }
  // Applies only while the front end itself receives an analogue channel; composite inputs have no
  // tuner power to judge.
  if (bcm_demod_IsAnalog(g_fe.demod) && g_fe.started && locked) {
    int32_t dbm = 0;
    fe_GetAgcPower(&dbm);
    if (dbm < -94) {
      bcm_dbg_Print(BCM_DBG_INFO, "Too low Power Estimate. Lock status becomes FALSE");
      locked = 0;
    }
  }
  bcm_dbg_Print(BCM_DBG_FE, "fe_GetLockStatus: %s", locked ? "locked" : "unlocked");
  return locked;
}

int32_t fe_IsLocked() { return g_fe.locked.load(); }

int32_t fe_GetAgcPower(int32_t* dbm) {
  uint32_t w[kStatusAgcBytes / 4];
  read_status(kStatusAgc, kAgcPowerBits, w, sizeof w);
  // The word counts half dBm as a signed number and the cast cuts towards zero. A reading of -190
  // gives -95, which the lock query rejects, while -189 gives -94 and passes.
  const int32_t power = static_cast<int32_t>(static_cast<double>(static_cast<int32_t>(w[9])) * 0.5);
  bcm_dbg_Print(BCM_DBG_INFO, "FE AGC PVID : %ld dBm", static_cast<long>(power));
  if (dbm) *dbm = power;
  return 0;
}

// The record must exist, as it is written without a test. Only Sqi, Bar and Word5 are filled in;
// the early returns write nothing, so the caller should clear it beforehand.
int32_t bcm_fe_GetSignalQuality(BcmSignalQuality* q) {
  if (!g_fe.active) return 15;
  if (g_fe.demod == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_fe_GetSignalQuality: No demod selected!!!");
    return 0;
  }
  uint32_t fat[kStatusFatBytes / 4];
  uint32_t agc[kStatusAgcBytes / 4];
  read_status(kStatusFat, 0xFFFFFFFFu, fat, sizeof fat);
  read_status(kStatusAgc, 1, agc, sizeof agc);
  const uint32_t snr = fat[6];
  bcm_dbg_Print(BCM_DBG_INFO, "DEMOD[%d] EQUALIZER SNR: %ld", static_cast<int>(g_fe.demod), static_cast<long>(snr));
  q->Sqi = fat[2] != 0 ? snr * 100u / 80u + 50u : ((65535u - agc[1]) * 100u) >> 17;
  q->Word5 = fat[3];
  if (bcm_demod_IsDigital(g_fe.demod)) {
    q->Bar = bar_of(snr, kDigitalThresholds);
    bcm_dbg_Print(BCM_DBG_INFO, "Convert Digital SNR to Bar Indicator[%ld]", static_cast<long>(q->Bar));
  } else if (bcm_demod_IsAnalog(g_fe.demod)) {
    q->Bar = bar_of(snr, kAnalogThresholds);
    bcm_dbg_Print(BCM_DBG_INFO, "Convert Analog SNR to Bar Indicator[%ld]", static_cast<long>(q->Bar));
  } else {
    q->Bar = snr;
  }
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_fe_GetSignalQuality: SQI %ld  SNR %ld dB", static_cast<long>(q->Sqi),
                static_cast<long>(q->Bar));
  return 0;
}

// ---- Automatic fine tuning ---------------------------------------------------------------

void bcm_aft_SetEnable(uint32_t, uint32_t enable) {
  g_fe.aft_enabled.store(enable);
  bcm_dbg_Print(BCM_DBG_INFO, "AFT has been %s!\n", enable == 1 ? "ENABLED" : "DISABLED");
}

uint32_t bcm_aft_IsEnabled() { return g_fe.aft_enabled.load(); }

// Dropping the correction is what triggers the new search, on the next lock query.
void bcm_aft_Restart(uint32_t) {
  g_fe.aft_corrected = 0;
  g_fe.aft_enabled.store(1);
}

// Unlike disabling, this still lets bcm_aft_Run answer 1 when the front end is already locked
// within the tolerance; it only keeps it from moving the frequency.
void bcm_aft_Suspend() { g_fe.aft_abort.store(1); }
void bcm_aft_Resume() { g_fe.aft_abort.store(0); }

int32_t bcm_aft_GetOffset() {
  uint32_t w[kStatusFatBytes / 4];
  read_status(kStatusFat, kAftOffsetBits, w, sizeof w);
  // Words 36 and 11 are signed and must be cast before they become double, or a negative offset
  // would turn into a large positive one. With words 36, 28, 29 and 11 at -8388608, 1000000, 0 and
  // 65536 the sum is -500000 + 0 + 250000, so -250000 Hz.
  const double a = static_cast<int32_t>(w[36]);
  const double b = w[28];
  const double c = w[29];
  const double d = static_cast<int32_t>(w[11]);
  const double offset = a * b / 16777216.0 + c + d * (b * 0.25) / 65536.0;
  const int32_t hz = static_cast<int32_t>(offset);
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_aft_GetOffset: %ld\n", static_cast<long>(hz));
  return hz;
}

// tuned_khz stays as it is, so fe_GetFrequency keeps reporting the nominal channel during and
// after a search.
int32_t bcm_aft_SetFrequency(uint32_t frequency_khz) {
  HwlFe_Acquire(g_fe.fe, frequency_khz);
  g_fe.acquired_khz = frequency_khz;
  bcm_dbg_Print(BCM_DBG_INFO, "\t[###] AFT:Set freq = %ld\n", static_cast<long>(frequency_khz));
  return 0;
}

// Follows the measured offset until it is within 62500 Hz, and when there is no lock tries 1800
// kHz below and then above nominal. Example: nominal 471250 locked with an offset of 200000 Hz
// makes the candidate 471050; if the offset there reads 10000 Hz, 471050 is the answer. Without a
// lock or after a stop the corrected frequency is 0.
int32_t bcm_aft_Run(uint32_t, uint32_t nominal, uint32_t* corrected) {
  g_fe.aft_result = 0;
  uint32_t out = 0;
  if (!g_fe.aft_enabled.load()) {
    if (corrected) *corrected = 0;
    return 0;
  }
  bool locked = g_fe.locked.load() != 0;
  int32_t offset = locked ? bcm_aft_GetOffset() : 0;
  bcm_dbg_Print(BCM_DBG_INFO,
                "=====Do AFT set frequency[%d]. Offset = %ld, Lockstatus is : %s, AFT is %s, force stop is %s\n",
                static_cast<int>(nominal), static_cast<long>(offset), locked ? "Locked" : "Unlocked",
                g_fe.aft_enabled.load() ? "Enabled" : "Disabled", g_fe.aft_abort.load() ? "Set" : "Not set");

  const int32_t nominal_khz = static_cast<int32_t>(nominal);
  int32_t candidate = 0;
  bool have_candidate = false;
  bool shortcut_taken = false;
  int steps_taken = 0;
  for (;;) {
    // The offset counts only together with a lock, since it is 0 when none was read.
    if ((locked && std::abs(offset) <= kBcmAftToleranceHz) || aft_stopped()) break;
    bool step = false;
    // With the front end already on nominal and unlocked, another try there would tell nothing
    // new, so the search goes straight to the steps. If an earlier search left it elsewhere,
    // nominal is tried first.
    if (!shortcut_taken && !locked && g_fe.acquired_khz == nominal) {
      shortcut_taken = true;
      step = true;
    }
    if (!step) {
      if (!have_candidate) {
        // The offset is in Hz and the frequency in kHz. A positive offset means the tuning is too
        // high, so it is subtracted.
        candidate = nominal_khz - offset / 1000;
        have_candidate = true;
      }
      // A candidate that a step has just acquired is not set and waited for a second time.
      if (static_cast<uint32_t>(candidate) != g_fe.acquired_khz && !aft_try(static_cast<uint32_t>(candidate))) break;
      locked = g_fe.locked.load() != 0;
      if (!locked) {
        bcm_dbg_Print(BCM_DBG_INFO, "AFT:De-mod Not locked...\n");
        step = true;
      } else {
        offset = bcm_aft_GetOffset();
        bcm_dbg_Print(BCM_DBG_INFO, "AFT:offset=%ld\n", static_cast<long>(offset));
        // The limits bound a single move to 1300 kHz up or 700 kHz down, however large the offset
        // reads.
        if (offset < kBcmAftLowestOffsetHz) offset = kBcmAftLowestOffsetHz;
        if (offset > kBcmAftHighestOffsetHz) offset = kBcmAftHighestOffsetHz;
        const int32_t next = candidate - offset / 1000;
        g_fe.aft_result = next;
        // The range is widened by half the tolerance: 1750 + 62500 / 2000 = 1781 kHz either side
        // of nominal.
        const int32_t limit = static_cast<int32_t>(kBcmAftRangeKhz) + kBcmAftToleranceHz / 2000;
        if (std::abs(next - nominal_khz) > limit) {
          bcm_dbg_Print(BCM_DBG_INFO, "Frequency[%d] outof range[+/-%dKHz]\n", static_cast<int>(next),
                        static_cast<int>(kBcmAftRangeKhz));
          out = 0;
          // The lock found belongs to something too far away, so the front end returns to nominal
          // and the lock is disowned, which makes the result a failure.
          bcm_aft_SetFrequency(nominal);
          locked = false;
          break;
        }
        if (std::abs(offset) > kBcmAftToleranceHz && !aft_stopped()) {
          candidate = next;
          continue;
        }
        // The answer is the frequency actually acquired, not the next one computed from the
        // remaining offset.
        out = static_cast<uint32_t>(candidate);
        break;
      }
    }
    // The steps below and above the nominal frequency.
    if (steps_taken == 2) break;
    // The first step goes down and the second up: 471250 gives 469450, then 473050. The
    // subtraction is unsigned, so nominal must be above 1800 kHz.
    const uint32_t f = steps_taken == 0 ? nominal - kBcmAftStepDownKhz : nominal + kBcmAftStepUpKhz;
    ++steps_taken;
    if (!aft_try(f)) break;
    candidate = static_cast<int32_t>(f);
    have_candidate = true;
  }
  // An offset at the tolerance itself is a lock: the search stops there.
  const bool success = out != 0 || (std::abs(offset) <= kBcmAftToleranceHz && locked && nominal != 0);
  // A search that was within tolerance from the start never set out, so nominal itself is the
  // corrected frequency.
  if (success && out == 0) out = nominal;
  if (corrected) *corrected = out;
  if (success) {
    bcm_dbg_Print(BCM_DBG_INFO, "AFT: Real freq = %d, old freq = %d, offset = %ld\n", static_cast<int>(g_fe.aft_result),
                  static_cast<int>(nominal), static_cast<long>(offset));
    return 1;
  }
  bcm_dbg_Print(BCM_DBG_INFO, "AFT: Lock failed.\n");
  return 0;
}

// ---- Callbacks ----------------------------------------------------------------------------

void fe_Callback(HWL_HANDLE, uint32_t event, void*) {
  if (event == FE_EVENT_LOCKED) {
    g_fe.locked.store(1);
  } else if (event == FE_EVENT_UNLOCKED) {
    g_fe.locked.store(0);
    const int32_t path = path_showing(0);
    // Starting from digital means that a failed query clears nothing; only a path known to be
    // analogue loses its cached signal information.
    uint32_t digital = 1;
    if (path >= 0 && bcm_is_digital_modulation(static_cast<uint32_t>(path), &digital) == 0 && digital == 0)
      sources_ClearCachedInputVideoSignalInfo(static_cast<uint32_t>(path));
  } else {
    bcm_dbg_Print(BCM_DBG_WARN, "fe_Callback: 0x%X", static_cast<unsigned>(event));
  }
  bcm_dbg_Print(BCM_DBG_ALWAYS, "fe_Callback: %s", g_fe.locked.load() ? "Locked" : "Unlocked");
}

void bcm_avdc_YPbPrCallback(HWL_HANDLE avdc, uint32_t, void*) {
  uint32_t status = 0;
  // A live signal needs no action. A failed status query is treated like a lost signal.
  if (HwlAvdc_GetSignalStatusExt(avdc, 2, &status) == 0 && status != 0) return;
  int32_t path = path_showing(3);
  if (path < 0) path = path_showing(16);
  if (path >= 0) sources_ClearCachedInputVideoSignalInfo(static_cast<uint32_t>(path));
}

// Losing the signal drops the path's cached information. With a signal present, only event 512
// with a non-zero standard goes on to refresh it.
void bcm_avdc_CvbsCallback(HWL_HANDLE avdc, uint32_t event, void*) {
  int32_t path = path_showing(1);
  if (path < 0) path = path_showing(2);
  uint32_t status = 0;
  if (HwlAvdc_GetSignalStatusExt(avdc, 2, &status) != 0 || status == 0) {
    if (path >= 0) sources_ClearCachedInputVideoSignalInfo(static_cast<uint32_t>(path));
    return;
  }
  uint32_t standard = 0;
  if (event != 512 || HwlAvdc_GetStandardEx(avdc, &standard) != 0 || standard == 0 || path < 0) return;
  // The old information is dropped before the new is read. The record filled below is local and
  // not used further.
  sources_ClearCachedInputVideoSignalInfo(static_cast<uint32_t>(path));
  int32_t source = -1;
  uint32_t index = 0;
  sources_GetSource(static_cast<uint32_t>(path), &source, &index);
  VideoSignalInfo info{};
  inputs_GetInputVideoSignalInfo(sources_GetInputId(source), &info);
}

// Makes no chip call, so open handles are dropped and not closed. The values must match the
// initialisers of FeState, and a member added there needs its reset here.
void bcm_fe_HostForget() {
  g_fe.fe = g_fe.tspi = g_fe.cvbs = g_fe.ypbpr = g_fe.capture = nullptr;
  g_fe.active = g_fe.started = g_fe.decoder_started = false;
  g_fe.connection = 0;
  g_fe.connected_to = nullptr;
  g_fe.tuned_khz = g_fe.demod = g_fe.acquired_khz = 0;
  g_fe.locked.store(0);
  g_fe.aft_result = 0;
  g_fe.aft_corrected = 0;
  g_fe.aft_abort.store(0);
  g_fe.aft_enabled.store(1);
  g_fe.comb_base = g_fe.comb_size = 0;
  for (uint32_t& c : g_fe.comb) c = 0;
}
