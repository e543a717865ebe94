// Recorders behind the tuning parts' calls (see bcm_tuning_testing.h).
#include "tvapp/BCM/picture/bcm_tuning_testing.h"

#include <sched.h>

#include <algorithm>
#include <mutex>

#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace tuningtest {
namespace {

// Guards g_calls only. The script and the letterbox buffer are read and written without it, so a
// test should set them up before other threads run.
std::mutex g_lock;
std::vector<Call> g_calls;
Script g_script;
OvlLBBuffer g_lb{};

// Keeps the low 32 bits of the pointer, enough to compare handles in a test but not to turn the
// word back into a pointer.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The words come in by value and are moved into the list, so the caller's arrays may change or
// vanish afterwards.
void add(const char* name, const void* handle, std::vector<int32_t> words) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back(Call{name, word_of(handle), std::move(words)});
}
// A null pointer gives an empty list; otherwise r must hold at least n words.
std::vector<int32_t> record(const int32_t* r, uint32_t n) {
  return r ? std::vector<int32_t>(r, r + n) : std::vector<int32_t>{};
}

}  // namespace

// Returns a copy made under the lock, so a test can walk the list while other threads go on
// recording. sets() and of() rely on this and take no lock themselves.
std::vector<Call> calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}
void clear_calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}
// Matches on words 0 and 2 and drops the first three, so only the values remain. The index in word
// 1 is not compared: calls that differ only in index come back together, in the order they were
// made.
std::vector<std::vector<int32_t>> sets(uint32_t module, uint32_t opcode) {
  std::vector<std::vector<int32_t>> out;
  for (const Call& c : calls())
    if (c.name == "DTT_SetParameter" && c.words[0] == static_cast<int32_t>(module) &&
        c.words[2] == static_cast<int32_t>(opcode))
      out.emplace_back(c.words.begin() + 3, c.words.end());
  return out;
}
std::vector<std::vector<int32_t>> of(const std::string& name) {
  std::vector<std::vector<int32_t>> out;
  for (const Call& c : calls())
    if (c.name == name) out.push_back(c.words);
  return out;
}
Script& script() { return g_script; }
// Drops the installed handlers and the stored letterbox buffer too, but leaves the recorded calls,
// which clear_calls() removes.
void reset_script() {
  g_script = Script{};
  g_lb = OvlLBBuffer{};
}

}  // namespace tuningtest

using tuningtest::add;
using tuningtest::g_script;
using tuningtest::record;

// ---- The tuning server ------------------------------------------------------------------------------

VYR_STANDIN(int, DTT_SetParameter,
            (void* h, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, const uint32_t* values)) {
  // The handler runs before the call is recorded and without the lock, so it may call calls()
  // itself and will not find this call there yet.
  if (g_script.set) g_script.set(module, index, opcode, count, values);
  std::vector<int32_t> w = {static_cast<int32_t>(module), static_cast<int32_t>(index), static_cast<int32_t>(opcode)};
  // A null values pointer still records the module, index and opcode, so sets() can always read
  // its first three words.
  for (uint32_t i = 0; i < count && values; ++i) w.push_back(static_cast<int32_t>(values[i]));
  add("DTT_SetParameter", h, std::move(w));
  return 0;
}
VYR_STANDIN(int, DTT_GetParameter,
            (void* h, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values)) {
  // Only the request is recorded, before any answer exists; the values returned never appear in
  // the list.
  add("DTT_GetParameter", h, {static_cast<int32_t>(module), static_cast<int32_t>(index), static_cast<int32_t>(opcode)});
  // With a handler installed, its result is returned and filling the values is left to it. Without
  // one, the answer is zeros and success.
  if (g_script.get) return g_script.get(module, index, opcode, count, values);
  for (uint32_t i = 0; i < count && values; ++i) values[i] = 0;
  return 0;
}

// ---- Board answers ----------------------------------------------------------------------------------

VYR_STANDIN(int32_t, bcm_GetInputClass, (uint32_t)) {
  return g_script.input_class;
}
VYR_STANDIN(uint32_t, bcm_panel_GetType, ()) { return g_script.panel; }
VYR_STANDIN(void, bcm_headphone_GetStatus, (uint32_t* s)) {
  if (s) *s = g_script.headphone;
}
VYR_STANDIN(void, bcm_SetBacklightLevel, (float level)) {
  ++g_script.backlight_calls;
  // The level is cut to a whole number in the record, so 0.75 shows up as 0.
  add("bcm_SetBacklightLevel", nullptr, {static_cast<int32_t>(level)});
}
VYR_STANDIN(int, wm8593_MuteAll, (uint32_t, uint32_t mute)) {
  add("wm8593_MuteAll", nullptr, {static_cast<int32_t>(mute)});
  return 0;
}
VYR_STANDIN(int, bcm_sbm_Request, (uint8_t type, uint8_t value)) {
  add("bcm_sbm_Request", nullptr, {type, value});
  return 1;
}
VYR_STANDIN(int, VyrCore_Sleep, (uint32_t ms)) {
  // No time passes: the milliseconds are added up for the test to check, and the yield gives other
  // threads a turn when a caller polls in a loop. The microsecond variant yields without counting.
  g_script.sleeps_ms += ms;
  sched_yield();
  return 0;
}
VYR_STANDIN(int, VyrCore_SleepUs, (uint32_t)) {
  sched_yield();
  return 0;
}
VYR_STANDIN(int32_t, RetrieveFilter, (uint32_t file, void* cache, uint32_t size, uint32_t index)) {
  add("RetrieveFilter", nullptr, {static_cast<int32_t>(file), static_cast<int32_t>(index)});
  const auto& m = g_script.missing_filters;
  if (std::find(m.begin(), m.end(), file) != m.end()) return 3;
  // The index marks the loaded data. HwlOvl_SetScalerCoeff records the first four bytes of its
  // table, so a test can see which filter reached the scaler. A buffer too small for the mark is
  // left alone and still answers 0.
  if (size >= kBcmFilterData + 4) std::memcpy(static_cast<uint8_t*>(cache) + kBcmFilterData, &index, 4);
  return 0;
}
VYR_STANDIN(int32_t, RetrieveCombSetting,
            (uint32_t variant, uint32_t group, uint32_t block, void* cache, uint32_t size)) {
  add("RetrieveCombSetting", nullptr,
      {static_cast<int32_t>(variant), static_cast<int32_t>(group), static_cast<int32_t>(block)});
  auto* c = static_cast<uint8_t*>(cache);
  const uint32_t entries = g_script.comb_entries;
  // The request is already recorded here, so a refused block still shows in the list.
  if (size < kBcmCombBlock + 4 + 12 * entries) return 3;
  std::memcpy(c + kBcmCombBlock, &g_script.comb_id, 2);
  std::memcpy(c + kBcmCombBlock + 2, &g_script.comb_entries, 2);
  for (uint32_t e = 0; e < entries; ++e) {
    // Each entry tells where it came from: entry 1 of block 2 has id 0x101, word 2 and value 21.
    // The values stay distinct between blocks up to ten entries per block.
    const BcmCombEntry x{0x100 + e, block, static_cast<int32_t>(10 * block + e)};
    std::memcpy(c + kBcmCombBlock + 4 + 12 * e, &x, sizeof x);
  }
  return 0;
}
VYR_STANDIN(int32_t, bcm_sources_GetInputVideoSignalInfo, (uint32_t, VideoSignalInfo* info)) {
  // Width 0 stands for no signal and is the state after a reset, so a test must set a width to get
  // an answer.
  if (g_script.signal_width == 0) return 3;
  *info = VideoSignalInfo{};
  info->VideoWindow.width = static_cast<uint16_t>(g_script.signal_width);
  info->VideoWindow.height = static_cast<uint16_t>(g_script.signal_height);
  return 0;
}

// ---- Chip library -----------------------------------------------------------------------------------

#define RECORD_SET(name, words)                         \
  VYR_STANDIN(int, name, (void* h, const int32_t* r)) { \
    add(#name, h, record(r, words));                    \
    return 0;                                           \
  }
// The number is how many 32-bit words are copied from the caller's record, so it must not exceed
// that record's size.
RECORD_SET(HwlApr_SetTLV, 9)
RECORD_SET(HwlApr_SetBBE, 4)
RECORD_SET(HwlApr_SetEqualizer, 22)
RECORD_SET(HwlApr_SetNormalization, 6)
RECORD_SET(HwlApr_SetSrsDefinition, 5)

VYR_STANDIN(int, HwlApr_SetSrsVirtualization, (void* h, const int32_t* r)) {
  add("HwlApr_SetSrsVirtualization", h, record(r, 7));
  // Kept so that the matching get call returns what was last set, which lets code that reads,
  // changes and writes back work as usual. Unlike the recorder above, this copy needs a non-null
  // record.
  std::memcpy(g_script.virtualization, r, sizeof g_script.virtualization);
  return 0;
}
VYR_STANDIN(int, HwlApr_GetSrsVirtualization, (void*, int32_t* r)) {
  std::memcpy(r, g_script.virtualization, sizeof g_script.virtualization);
  return 0;
}
VYR_STANDIN(int, HwlApr_SetSrsTruVolume, (void* h, const int32_t* r)) {
  add("HwlApr_SetSrsTruVolume", h, record(r, 10));
  std::memcpy(g_script.truvolume, r, sizeof g_script.truvolume);
  return 0;
}
VYR_STANDIN(int, HwlApr_GetSrsTruVolume, (void*, int32_t* r)) {
  std::memcpy(r, g_script.truvolume, sizeof g_script.truvolume);
  return 0;
}
VYR_STANDIN(int, HwlAm_SetVolume, (void* h, uint32_t channels, uint32_t level)) {
  add("HwlAm_SetVolume", h, {static_cast<int32_t>(channels), static_cast<int32_t>(level)});
  return 0;
}
VYR_STANDIN(int, HwlOvl_SelectScalerCoeff, (void* h, uint32_t a, uint32_t b)) {
  add("HwlOvl_SelectScalerCoeff", h, {static_cast<int32_t>(a), static_cast<int32_t>(b)});
  return 0;
}
VYR_STANDIN(int, HwlOvl_SetScalerCoeff, (void* h, uint32_t type, uint32_t size, const int16_t* t)) {
  // Two 16-bit coefficients share this word, so the table must hold at least two.
  int32_t first = 0;
  std::memcpy(&first, t, 4);
  add("HwlOvl_SetScalerCoeff", h, {static_cast<int32_t>(type), static_cast<int32_t>(size), first});
  return 0;
}
VYR_STANDIN(int, HwlOvl_SetGameMode, (void* h, uint32_t v)) {
  add("HwlOvl_SetGameMode", h, {static_cast<int32_t>(v)});
  return 0;
}
VYR_STANDIN(int, HwlOvl_LBGetBuffer, (void*, OvlLBBuffer* b)) {
  *b = tuningtest::g_lb;
  return 0;
}
VYR_STANDIN(int, HwlOvl_LBSetBuffer, (void* h, const OvlLBBuffer* b)) {
  // The whole buffer is stored for the next HwlOvl_LBGetBuffer, while the record shows only three
  // of its fields.
  tuningtest::g_lb = *b;
  add("HwlOvl_LBSetBuffer", h, {static_cast<int32_t>(b->mode1), b->enable, static_cast<int32_t>(b->mode2)});
  return 0;
}
VYR_STANDIN(int, HwlDisp_SetGammaLUT,
            (void* h, uint32_t type, const uint16_t* table, uint32_t, double, double, double)) {
  // Entries 1023 and 1024 lie on either side of the boundary between the first two runs of 1024,
  // so a shifted table shows up. A table must therefore have at least 1025 entries; a null one
  // records -1, which no 16-bit entry can equal.
  add("HwlDisp_SetGammaLUT", h,
      {static_cast<int32_t>(type), table ? table[0] : -1, table ? table[1023] : -1, table ? table[1024] : -1});
  return 0;
}

// Capture and aperture.
VYR_STANDIN(int, HwlVc_Open, (void** h, HwlProcessContext*, uint32_t name, uint32_t, uint32_t* existed)) {
  // The handle given out is the script's address, used only as a non-null token. It is not known
  // to the caller yet, so the record carries a null handle.
  add("HwlVc_Open", nullptr, {static_cast<int32_t>(name)});
  *h = &g_script;
  *existed = 1;
  return 0;
}
VYR_STANDIN(int, HwlVc_Close, (void* h)) {
  add("HwlVc_Close", h, {});
  return 0;
}
VYR_STANDIN(int, HwlVc_GetVideoBuffers, (void*, uint32_t* a, uint32_t* count, uint32_t* pitch)) {
  add("HwlVc_GetVideoBuffers", nullptr, {});
  *count = static_cast<uint32_t>(g_script.buffer_offsets.size());
  // At most eight offsets are copied although the count reports the full list, so a script should
  // hold no more than eight.
  for (uint32_t i = 0; i < *count && i < 8; ++i) a[i] = g_script.buffer_offsets[i];
  *pitch = g_script.stride;
  return 0;
}
VYR_STANDIN(int, HwlVc_GetVideoRectangle, (void*, HWL_RECT* r)) {
  *r = HWL_RECT{};
  // Only the height is scripted; the rest of the rectangle stays zero.
  r->height = static_cast<uint16_t>(g_script.window_height);
  return 0;
}
VYR_STANDIN(int, HwlVc_Pause, (void*, uint32_t mode)) {
  add("HwlVc_Pause", nullptr, {static_cast<int32_t>(mode)});
  return 0;
}
VYR_STANDIN(int, HwlVc_Resume, (void*, uint32_t mode)) {
  add("HwlVc_Resume", nullptr, {static_cast<int32_t>(mode)});
  return 0;
}
// Only aperture 1 is backed by the script's memory, and it too is null until a test supplies a
// buffer.
VYR_STANDIN(void*, VyrCore_GetAperVirtBaseAddr, (int, int aperture)) { return aperture == 1 ? g_script.aperture : nullptr; }

// Image correction (the run-in).
VYR_STANDIN(int, HwlIc_Open, (void** h, HwlProcessContext*, uint32_t name, uint32_t, uint32_t* existed)) {
  add("HwlIc_Open", nullptr, {static_cast<int32_t>(name)});
  *h = &g_script;
  *existed = 1;
  return 0;
}
VYR_STANDIN(int, HwlIc_Close, (void*)) {
  add("HwlIc_Close", nullptr, {});
  return 0;
}
VYR_STANDIN(int, HwlIc_PcMutePicture, (void*, uint32_t on)) {
  add("HwlIc_PcMutePicture", nullptr, {static_cast<int32_t>(on)});
  return 0;
}
VYR_STANDIN(int, HwlIc_PcSetPicture, (void*, const HWL_IC_PC_COLOR_VALUES* v)) {
  // Keeps the control value and the three background components, in that order.
  add("HwlIc_PcSetPicture", nullptr,
      {static_cast<int32_t>(v->ePictureControl), v->backgroundColour[0], v->backgroundColour[1],
       v->backgroundColour[2]});
  return 0;
}
