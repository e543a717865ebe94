// The scan tests' tuner (see cm_scan_tuner_testing.h).
#include "tvapp/TMW/CM/cm_scan_tuner_testing.h"

#include <cstdlib>
#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/sources/bcm_fe.h"

namespace scantuner {
namespace {

// Keeps one simulated front end in file-level globals, all guarded by g_mutex. A tune is logged,
// checked against the refusals and matched against the placed signals once; the lock, frequency
// and quality reads then answer from that stored result. The fine-tuning switch widens the match
// for an NTSC tune and also changes the frequency read back, so it has to be on before the tune
// for an off-centre signal to lock.
constexpr uint32_t kAuto = 5;
constexpr uint32_t kNtsc = 7;
constexpr uint32_t kAftRangeKhz = 1000;

std::mutex g_mutex;
std::vector<Signal> g_signals;
std::vector<Tune> g_tunes;
bool g_aft = false;
std::vector<uint32_t> g_refused;
// Points into g_signals, so it is valid only until that vector is replaced; reset() clears it
// under the same lock. Null means no lock.
const Signal* g_locked = nullptr;
uint32_t g_khz = 0;
uint32_t g_format = 0;

bool matches(const Signal& s, uint32_t khz, uint32_t format) {
  if (format == kAuto) return s.khz == khz && s.format != kNtsc;
  if (s.format != format) return false;
  if (format == kNtsc && g_aft)
    return static_cast<uint32_t>(std::abs(static_cast<int32_t>(s.khz - khz))) <= kAftRangeKhz;
  return s.khz == khz;
}

}  // namespace

void reset(const std::vector<Signal>& signals) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_signals = signals;
  g_tunes.clear();
  g_refused.clear();
  g_aft = false;
  g_locked = nullptr;
  g_khz = g_format = 0;
}

void refuse(uint32_t khz) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_refused.push_back(khz);
}

std::vector<Tune> tunes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_tunes;
}

bool aft_enabled() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_aft;
}

}  // namespace scantuner

using namespace scantuner;

VYR_STANDIN(int32_t, BCM_SetFrequency, (int32_t, uint32_t khz, uint32_t format)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Logged ahead of the refusal check, so tunes() also lists the refused attempts.
  g_tunes.push_back({khz, format});
  for (const uint32_t r : g_refused) {
    // A refused tune returns before anything is changed: the earlier frequency, format and lock
    // stay in force.
    if (r == khz) return 2;
  }
  g_khz = khz;
  g_format = format;
  g_locked = nullptr;
  // The loop does not stop at a hit, so with several matching signals the last one placed wins.
  for (const Signal& s : g_signals) {
    if (matches(s, khz, format)) g_locked = &s;
  }
  return 0;
}

VYR_STANDIN(int32_t, BCM_GetFrequency, (int32_t, uint32_t* khz, uint32_t* format)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *khz = g_locked && g_aft && g_format == kNtsc ? g_locked->khz : g_khz;
  *format = g_format;
  return 0;
}

VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t, uint32_t* locked)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *locked = g_locked ? 1 : 0;
  return 0;
}

VYR_STANDIN(int32_t, BCM_GetSignalQuality, (int32_t, BcmSignalQuality* quality)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *quality = {};
  if (g_locked) {
    quality->Bar = g_locked->bar;
    // The signal's own format is reported, not the tuned one; this is how a caller learns what an
    // automatic tune (5) locked on. With no lock the whole structure stays zero.
    quality->Word5 = g_locked->format == kNtsc ? 10 : g_locked->format;
  }
  return 0;
}

VYR_STANDIN(int32_t, BCM_SetLockType, (int32_t board_path, uint32_t type)) { return steps::step("BCM_SetLockType", board_path, type); }

VYR_STANDIN(int32_t, BCM_IsAFTEnabled, (int32_t board_path, uint32_t* enabled)) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    *enabled = g_aft ? 1 : 0;
  }
  // The inner block has released g_mutex by now, so the step is recorded without holding it.
  return steps::step("BCM_IsAFTEnabled", board_path);
}

VYR_STANDIN(int32_t, BCM_EnableAFT, (int32_t board_path)) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_aft = true;
  }
  return steps::step("BCM_EnableAFT", board_path);
}

VYR_STANDIN(int32_t, BCM_DisableAFT, (int32_t board_path)) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_aft = false;
  }
  return steps::step("BCM_DisableAFT", board_path);
}
