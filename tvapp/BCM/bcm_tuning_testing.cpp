// Recorders behind the tuning parts' calls (see bcm_tuning_testing.h).
#include "tvapp/BCM/bcm_tuning_testing.h"

#include <sched.h>

#include <algorithm>
#include <mutex>

#include "tvapp/BCM/bcm_records.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace tuningtest {
namespace {

// Takes the place of the tuning server, the board entries and the chip library for the tuning
// parts' tests. Wrappers append calls to one shared list as a name, a handle word and argument
// words, and take their answers from one shared script. A test fills script(), runs the code, then
// reads the list through calls(), sets() or of(). The lock covers the list alone, so the script
// should be set before the code under test starts its threads. Clearing the list and resetting the
// script are separate steps, and a fresh start needs both.
std::mutex g_lock;
std::vector<Call> g_calls;
Script g_script;
// The loop-back buffer last set. The getter answers it, so code that reads the buffer, changes a
// field and writes it back sees its own earlier changes.
OvlLBBuffer g_lb{};

// Keeps the low 32 bits of the address, and 0 for null. A test must cut its own handle down the
// same way before comparing.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The lock is taken here, so a caller must not already hold g_lock: std::mutex is not recursive.
void add(const char* name, const void* handle, std::vector<int32_t> words) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back(Call{name, word_of(handle), std::move(words)});
}
// A null record gives an empty list. Otherwise r must point to at least n words, as all of them
// are copied.
std::vector<int32_t> record(const int32_t* r, uint32_t n) { return r ? std::vector<int32_t>(r, r + n) : std::vector<int32_t>{}; }

}  // namespace

// Returns a copy, so a test can walk it while other threads go on recording.
std::vector<Call> calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}
void clear_calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}
// A recorded set holds module, index, opcode and then the values. The values alone are returned,
// whatever the index was: module 5, index 0, opcode 2 with values 7 and 8 is stored as 5, 0, 2, 7,
// 8, and sets(5, 2) yields 7, 8.
std::vector<std::vector<int32_t>> sets(uint32_t module, uint32_t opcode) {
  std::vector<std::vector<int32_t>> out;
  for (const Call& c : calls())
    if (c.name == "DTT_SetParameter" && c.words[0] == static_cast<int32_t>(module) &&
        c.words[2] == static_cast<int32_t>(opcode))
      out.emplace_back(c.words.begin() + 3, c.words.end());
  return out;
}
// Gives the argument words without the handle; a test that checks the handle has to go through
// calls().
std::vector<std::vector<int32_t>> of(const std::string& name) {
  std::vector<std::vector<int32_t>> out;
  for (const Call& c : calls())
    if (c.name == name) out.push_back(c.words);
  return out;
}
// The reference stays valid across reset_script, which assigns to the same object.
Script& script() { return g_script; }
// The loop-back buffer goes back to zero with the script, as it carries over what the previous
// test set. Recorded calls stay.
void reset_script() {
  g_script = Script{};
  g_lb = OvlLBBuffer{};
}

}  // namespace tuningtest

using tuningtest::add;
using tuningtest::g_script;
using tuningtest::record;

// ---- The tuning server ------------------------------------------------------------------------------

extern "C" int __wrap__Z16DTT_SetParameterPvjjjjPKj(void* h, uint32_t module, uint32_t index, uint32_t opcode,
                                                    uint32_t count, const uint32_t* values) {
  // The hook runs before the call is recorded and without the lock, so it may itself ask for
  // calls() and will not find this call there yet.
  if (g_script.set) g_script.set(module, index, opcode, count, values);
  std::vector<int32_t> w = {static_cast<int32_t>(module), static_cast<int32_t>(index), static_cast<int32_t>(opcode)};
  // With null values only the three leading words are recorded, whatever count says.
  for (uint32_t i = 0; i < count && values; ++i) w.push_back(static_cast<int32_t>(values[i]));
  add("DTT_SetParameter", h, std::move(w));
  return 0;
}
extern "C" int __wrap__Z16DTT_GetParameterPvjjjjPj(void* h, uint32_t module, uint32_t index, uint32_t opcode,
                                                   uint32_t count, uint32_t* values) {
  // Recorded ahead of the hook, the reverse of the setter, so here the hook does find its own call
  // in the list.
  add("DTT_GetParameter", h, {static_cast<int32_t>(module), static_cast<int32_t>(index), static_cast<int32_t>(opcode)});
  // A hook has to fill values itself, since the zeroing below is skipped.
  if (g_script.get) return g_script.get(module, index, opcode, count, values);
  for (uint32_t i = 0; i < count && values; ++i) values[i] = 0;
  return 0;
}

// ---- Board answers ----------------------------------------------------------------------------------

extern "C" int32_t __wrap__Z17bcm_GetInputClassj(uint32_t) { return g_script.input_class; }
extern "C" uint32_t __wrap__Z17bcm_panel_GetTypev() { return g_script.panel; }
extern "C" void __wrap__Z23bcm_headphone_GetStatusPj(uint32_t* s) {
  if (s) *s = g_script.headphone;
}
// The level is cut to a whole number for the record: 55.9 shows as 55, and 0.75 as 0.
extern "C" void __wrap__Z21bcm_SetBacklightLevelf(float level) {
  ++g_script.backlight_calls;
  add("bcm_SetBacklightLevel", nullptr, {static_cast<int32_t>(level)});
}
extern "C" int __wrap__Z14wm8593_MuteAlljj(uint32_t, uint32_t mute) {
  add("wm8593_MuteAll", nullptr, {static_cast<int32_t>(mute)});
  return 0;
}
// Answers 1, where the tuning server's setter answers 0.
extern "C" int __wrap__Z15bcm_sbm_Requesthh(uint8_t type, uint8_t value) {
  add("bcm_sbm_Request", nullptr, {type, value});
  return 1;
}
// Does not wait, but adds up the time asked for: two sleeps of 50 leave 100 in sleeps_ms. The
// yield lets other threads run when the caller polls in a loop.
extern "C" int __wrap__Z13VyrCore_Sleepj(uint32_t ms) {
  g_script.sleeps_ms += ms;
  sched_yield();
  return 0;
}
// Microsecond sleeps are not added to sleeps_ms.
extern "C" int __wrap__Z15VyrCore_SleepUsj(uint32_t) {
  sched_yield();
  return 0;
}
extern "C" int32_t __wrap__Z14RetrieveFilterjPvjj(uint32_t file, void* cache, uint32_t size, uint32_t index) {
  add("RetrieveFilter", nullptr, {static_cast<int32_t>(file), static_cast<int32_t>(index)});
  const auto& m = g_script.missing_filters;
  // A file listed as missing answers 3 after the attempt was recorded, so a test can see the try
  // as well as the fallback.
  if (std::find(m.begin(), m.end(), file) != m.end()) return 3;
  // Stamps the index at the start of the filter data, so a test can tell from what is sent later
  // which filter was loaded. A cache too small for the stamp is left as it was.
  if (size >= kBcmFilterData + 4) std::memcpy(static_cast<uint8_t*>(cache) + kBcmFilterData, &index, 4);
  return 0;
}
extern "C" int32_t __wrap__Z19RetrieveCombSettingjjjPvj(uint32_t variant, uint32_t group, uint32_t block, void* cache,
                                                        uint32_t size) {
  add("RetrieveCombSetting", nullptr, {static_cast<int32_t>(variant), static_cast<int32_t>(group), static_cast<int32_t>(block)});
  auto* c = static_cast<uint8_t*>(cache);
  const uint32_t entries = g_script.comb_entries;
  // The block is a two-byte id, a two-byte count and 12 bytes per entry. Three entries need 4 + 36
  // = 40 bytes from kBcmCombBlock on; with less room nothing is written and the answer is 3.
  if (size < kBcmCombBlock + 4 + 12 * entries) return 3;
  std::memcpy(c + kBcmCombBlock, &g_script.comb_id, 2);
  std::memcpy(c + kBcmCombBlock + 2, &g_script.comb_entries, 2);
  for (uint32_t e = 0; e < entries; ++e) {
    // The numbers carry their origin: entry 1 of block 2 is 0x101, 2, 21. The last one is unique
    // across blocks as long as a block has at most ten entries.
    const BcmCombEntry x{0x100 + e, block, static_cast<int32_t>(10 * block + e)};
    std::memcpy(c + kBcmCombBlock + 4 + 12 * e, &x, sizeof x);
  }
  return 0;
}
extern "C" int32_t __wrap__Z35bcm_sources_GetInputVideoSignalInfojP15VideoSignalInfo(uint32_t, VideoSignalInfo* info) {
  // A scripted width of 0 plays an input without a signal; info is then left untouched.
  if (g_script.signal_width == 0) return 3;
  *info = VideoSignalInfo{};
  // Only the window's size is filled in; the other fields keep their initial values from the line
  // above.
  info->VideoWindow.width = static_cast<uint16_t>(g_script.signal_width);
  info->VideoWindow.height = static_cast<uint16_t>(g_script.signal_height);
  return 0;
}

// ---- Chip library -----------------------------------------------------------------------------------

#define RECORD_SET(mangled, name, words)                              \
  extern "C" int __wrap_##mangled(void* h, const int32_t* r) {        \
    add(name, h, record(r, words));                                   \
    return 0;                                                         \
  }
// The last argument is the number of words copied from the caller's record, so it must not exceed
// the record that the setter really takes.
RECORD_SET(_Z13HwlApr_SetTLVPvPKi, "HwlApr_SetTLV", 9)
RECORD_SET(_Z13HwlApr_SetBBEPvPKi, "HwlApr_SetBBE", 4)
RECORD_SET(_Z19HwlApr_SetEqualizerPvPKi, "HwlApr_SetEqualizer", 22)
RECORD_SET(_Z23HwlApr_SetNormalizationPvPKi, "HwlApr_SetNormalization", 6)
RECORD_SET(_Z23HwlApr_SetSrsDefinitionPvPKi, "HwlApr_SetSrsDefinition", 5)

extern "C" int __wrap__Z27HwlApr_SetSrsVirtualizationPvPKi(void* h, const int32_t* r) {
  add("HwlApr_SetSrsVirtualization", h, record(r, 7));
  // Kept for the getter below, so code that reads the record, changes it and writes it back works
  // across calls. Unlike the recording above, this copy needs a non-null r.
  std::memcpy(g_script.virtualization, r, sizeof g_script.virtualization);
  return 0;
}
// Reads are not recorded, so they do not show up in a test's expected calls.
extern "C" int __wrap__Z27HwlApr_GetSrsVirtualizationPvPi(void*, int32_t* r) {
  std::memcpy(r, g_script.virtualization, sizeof g_script.virtualization);
  return 0;
}
extern "C" int __wrap__Z22HwlApr_SetSrsTruVolumePvPKi(void* h, const int32_t* r) {
  add("HwlApr_SetSrsTruVolume", h, record(r, 10));
  // Stored for the getter in the same way as the virtualization record.
  std::memcpy(g_script.truvolume, r, sizeof g_script.truvolume);
  return 0;
}
extern "C" int __wrap__Z22HwlApr_GetSrsTruVolumePvPi(void*, int32_t* r) {
  std::memcpy(r, g_script.truvolume, sizeof g_script.truvolume);
  return 0;
}
extern "C" int __wrap__Z15HwlAm_SetVolumePvjj(void* h, uint32_t channels, uint32_t level) {
  add("HwlAm_SetVolume", h, {static_cast<int32_t>(channels), static_cast<int32_t>(level)});
  return 0;
}
extern "C" int __wrap__Z24HwlOvl_SelectScalerCoeffPvjj(void* h, uint32_t a, uint32_t b) {
  add("HwlOvl_SelectScalerCoeff", h, {static_cast<int32_t>(a), static_cast<int32_t>(b)});
  return 0;
}
extern "C" int __wrap__Z21HwlOvl_SetScalerCoeffPvjjPKs(void* h, uint32_t type, uint32_t size, const int16_t* t) {
  // Packs the first two 16-bit coefficients into one word as a mark of the table: on a
  // little-endian machine 1, 2 is recorded as 0x00020001.
  int32_t first = 0;
  std::memcpy(&first, t, 4);
  add("HwlOvl_SetScalerCoeff", h, {static_cast<int32_t>(type), static_cast<int32_t>(size), first});
  return 0;
}
extern "C" int __wrap__Z18HwlOvl_SetGameModePvj(void* h, uint32_t v) {
  add("HwlOvl_SetGameMode", h, {static_cast<int32_t>(v)});
  return 0;
}
extern "C" int __wrap__Z18HwlOvl_LBGetBufferPvP11OvlLBBuffer(void*, OvlLBBuffer* b) {
  *b = tuningtest::g_lb;
  return 0;
}
extern "C" int __wrap__Z18HwlOvl_LBSetBufferPvPK11OvlLBBuffer(void* h, const OvlLBBuffer* b) {
  tuningtest::g_lb = *b;
  // Three fields are recorded; the others can be read back through HwlOvl_LBGetBuffer.
  add("HwlOvl_LBSetBuffer", h, {static_cast<int32_t>(b->mode1), b->enable, static_cast<int32_t>(b->mode2)});
  return 0;
}
extern "C" int __wrap__Z19HwlDisp_SetGammaLUTPvjPKtjddd(void* h, uint32_t type, const uint16_t* table, uint32_t,
                                                        double, double, double) {
  // Samples the first entry and the two on either side of index 1024, so a table must have at
  // least 1025 entries. A null table shows as -1, which no 16-bit entry can be.
  add("HwlDisp_SetGammaLUT", h, {static_cast<int32_t>(type), table ? table[0] : -1, table ? table[1023] : -1,
                                 table ? table[1024] : -1});
  return 0;
}

// Capture and aperture.
extern "C" int __wrap__Z10HwlVc_OpenPPvP17HwlProcessContextjjPj(void** h, HwlProcessContext*, uint32_t name, uint32_t,
                                                               uint32_t* existed) {
  // The handle given out is merely the address of the script: non-null, and not dereferenced by
  // the wrappers here.
  add("HwlVc_Open", nullptr, {static_cast<int32_t>(name)});
  *h = &g_script;
  *existed = 1;
  return 0;
}
extern "C" int __wrap__Z11HwlVc_ClosePv(void* h) {
  add("HwlVc_Close", h, {});
  return 0;
}
extern "C" int __wrap__Z21HwlVc_GetVideoBuffersPvPjS0_S0_(void*, uint32_t* a, uint32_t* count, uint32_t* pitch) {
  add("HwlVc_GetVideoBuffers", nullptr, {});
  *count = static_cast<uint32_t>(g_script.buffer_offsets.size());
  // At most eight offsets are written, however long the scripted list is.
  for (uint32_t i = 0; i < *count && i < 8; ++i) a[i] = g_script.buffer_offsets[i];
  *pitch = g_script.stride;
  return 0;
}
extern "C" int __wrap__Z23HwlVc_GetVideoRectanglePvP8HWL_RECT(void*, HWL_RECT* r) {
  *r = HWL_RECT{};
  // Only the height is scripted; the other fields stay zero.
  r->height = static_cast<uint16_t>(g_script.window_height);
  return 0;
}
extern "C" int __wrap__Z11HwlVc_PausePvj(void*, uint32_t mode) {
  add("HwlVc_Pause", nullptr, {static_cast<int32_t>(mode)});
  return 0;
}
extern "C" int __wrap__Z12HwlVc_ResumePvj(void*, uint32_t mode) {
  add("HwlVc_Resume", nullptr, {static_cast<int32_t>(mode)});
  return 0;
}
extern "C" void* __wrap__Z27VyrCore_GetAperVirtBaseAddrii(int, int aperture) {
  // Only aperture 1 has memory behind it; for another aperture the answer is null.
  return aperture == 1 ? g_script.aperture : nullptr;
}

// Image correction (the run-in).
extern "C" int __wrap__Z10HwlIc_OpenPPvP17HwlProcessContextjjPj(void** h, HwlProcessContext*, uint32_t name, uint32_t,
                                                               uint32_t* existed) {
  // Image correction gets the same handle value as the capture, so the recorded names tell the two
  // apart, not the handles.
  add("HwlIc_Open", nullptr, {static_cast<int32_t>(name)});
  *h = &g_script;
  *existed = 1;
  return 0;
}
extern "C" int __wrap__Z11HwlIc_ClosePv(void*) {
  add("HwlIc_Close", nullptr, {});
  return 0;
}
extern "C" int __wrap__Z19HwlIc_PcMutePicturePvj(void*, uint32_t on) {
  add("HwlIc_PcMutePicture", nullptr, {static_cast<int32_t>(on)});
  return 0;
}
extern "C" int __wrap__Z18HwlIc_PcSetPicturePvPK22HWL_IC_PC_COLOR_VALUES(void*, const HWL_IC_PC_COLOR_VALUES* v) {
  add("HwlIc_PcSetPicture", nullptr,
      {static_cast<int32_t>(v->ePictureControl), v->backgroundColour[0], v->backgroundColour[1], v->backgroundColour[2]});
  return 0;
}
