// The pass-through wrappers of the module's calls of the chip library, the
// demultiplexer, board control and the middleware's OS layer (see
// avsm_testing.h), linked with AVSM_CHIP_CALLS of this folder's
// CMakeLists.txt: each records the call made on a watched thread, then
// makes it, fails it or stands in for it as the test asked.
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"

namespace avsmtest {
namespace {

// Number of live Watch objects on this thread. A new thread starts at zero, so a task the module
// creates isn't recorded until code running on it builds its own Watch. While it is zero, pass and
// pass_void only forward the call.
thread_local int t_watches = 0;
// Raised by Inside around a forwarded call and by Quiet for as long as a test wants silence. Above
// zero, the wrappers neither record nor replace, so the calls the library makes to itself stay out
// of the journal and use up no replacement.
thread_local int t_depth = 0;  // inside a call the module made

// What a test asked to happen instead of a real call, stored under the wrapper's name. The two
// counters are used up in order: skip runs down to zero first, and only then does remaining start
// to count.
struct Replacement {
  // True makes pass answer with code; false makes it answer with what steps::step returned for the
  // call. pass_void doesn't look at it, as there is nothing to answer.
  bool fail;
  // Returned as given, so it need not be an error: a code of 1 can just as well force a yes from a
  // query. Functions that return a pointer ignore it and give null.
  int32_t code;
  int32_t remaining;  // -1: every call
  int32_t skip;       // calls made before the replaced ones
};
// Guards the four globals below, which watched threads and the test thread share. It isn't
// recursive, so it must be released before another function that takes it is called. No code here
// holds it during a journal call or a library call, so a blocking library call can't hold up the
// other wrappers.
std::mutex g_lock;
// Keyed by the literal each wrapper passes to pass or pass_void, with one entry at most per name.
// The entries belong to the process, not to a thread: uses are taken by whichever watched thread
// calls first, and entries that haven't run out stay until reset().
std::map<std::string, Replacement> g_replacements;
// Names given to video memory blocks, in call order. Naming a block twice adds a second entry and
// leaves the first in place.
std::vector<NamedBlock> g_names;
// The engine queues the tests route the module's instance handles to.
std::map<uint32_t, uint32_t> g_queues;
// Counts the lookups that found a route, not the failed ones, so a test can tell that the module
// asked for a queue it had been given.
uint32_t g_queue_lookups = 0;

// Whether this call is replaced, and how (one use taken).
bool take(const char* name, Replacement* out) {
  // Held for the whole decision, so two watched threads can't both take the last use of one entry.
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_replacements.find(name);
  if (it == g_replacements.end()) return false;
  // Skipped calls are counted before the replaced ones. With times 2 and skip 1, the first watched
  // call lowers skip to 0 and goes to the library, the second and third are replaced, and the
  // fourth is real again because the entry is gone by then.
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  *out = it->second;
  // The copy into out has to come first, since erase invalidates the iterator. With remaining 2,
  // one use leaves 1 and the next reaches 0 and erases the entry. A value of zero or below isn't
  // counted down, so -1 lasts until reset() or until fail or stand_in writes over the entry.
  if (it->second.remaining > 0 && --it->second.remaining == 0) g_replacements.erase(it);
  return true;
}

// Scope guard for the time spent in the library. The destructor lowers the depth on every way out,
// including an exception; a depth left raised would silence the thread for the rest of its life.
struct Inside {
  Inside() { ++t_depth; }
  ~Inside() { --t_depth; }
};

// Turns the 32-bit answer into the wrapped function's return type. The choice is made at compile
// time, so the integer cast is never compiled for pointer types, where static_cast from an integer
// would not build.
template <typename R>
R answer_as(int32_t answer) {
  if constexpr (std::is_pointer_v<R>) {
    // A replaced allocator or address lookup can answer only null, whatever code the test gave or
    // the journal returned.
    return nullptr;
  } else {
    // For the unsigned results this wraps modulo 2^32: a code of -1 comes back as 0xFFFFFFFF,
    // while 0 stays 0.
    return static_cast<R>(answer);
  }
}

// Records the module's call and makes it, or answers as the test asked.
template <typename R, typename F, typename... A>
R pass(const char* name, F real, const A&... args) {
  // An unwatched thread, a call nested in another wrapped call, and a call under Quiet all leave
  // here. The test comes before the journal and before take, so such calls use up neither skip nor
  // remaining.
  if (t_watches == 0 || t_depth > 0) return real();
  // Recorded before the call is made or replaced, so a replaced call appears in the journal too,
  // and a call that blocks is already there while it waits. It also means that what the library
  // writes through pointers can't be part of the record. The value returned counts only for a
  // stand_in replacement.
  const int32_t scripted = steps::step(name, args...);
  Replacement r{};
  // After fail("X", 5, 1, 0), the first watched call of X returns 5 and the library isn't entered.
  // After stand_in("X") the answer is scripted. Either way the function's side effects don't
  // happen, and nothing in pass fills the caller's output parameters.
  if (take(name, &r)) return answer_as<R>(r.fail ? r.code : scripted);
  // Lives until real() has returned. A callback the library runs on this thread during the call is
  // therefore at depth 1 as well, and wrapped calls made from it are forwarded without being
  // recorded.
  Inside inside;
  return real();
}

// The same path as pass for functions without a result. fail and stand_in have the same effect
// here, since both simply drop the call, and the journal's answer is discarded.
template <typename F, typename... A>
void pass_void(const char* name, F real, const A&... args) {
  if (t_watches == 0 || t_depth > 0) return real();
  steps::step(name, args...);
  Replacement r{};
  // take still counts skip and remaining, so fail with times 1 drops one call and lets the next
  // one through.
  if (take(name, &r)) return;
  Inside inside;
  real();
}

}  // namespace

// The count lets watches nest: with two alive, ending one leaves 1 and the thread stays watched.
// The counter is thread-local, so a Watch has to be destroyed on the thread that built it, or one
// thread stays watched and another goes negative.
Watch::Watch() { ++t_watches; }
Watch::~Watch() { --t_watches; }
// Uses the same counter as Inside, so a wrapped call under Quiet looks like a nested one: it goes
// straight to the library even if a replacement is waiting for its name. As with Watch,
// construction and destruction belong on one thread.
Quiet::Quiet() { ++t_depth; }
Quiet::~Quiet() { --t_depth; }

// The name must match the wrapper's literal letter for letter; an unknown name is stored and never
// used. A second call for the same name overwrites the entry, including any skip or uses left from
// the first. Only watched, outermost calls count towards times and skip.
void fail(const char* name, int32_t code, int32_t times, int32_t skip) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements[name] = Replacement{true, code, times, skip};
}

// Keeps the library out of the call for good: remaining is -1, so the entry doesn't run out, and
// skip is 0, so it applies from the next watched call. The caller sees the journal's answer, or
// null where a pointer is returned.
void stand_in(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements[name] = Replacement{false, 0, -1, 0};
}

// Clears what this code shares between threads, so that one test's replacements, names and routes
// don't reach the next. The per-thread counters aren't touched: they follow the lifetime of the
// Watch and Quiet objects. The step journal isn't cleared here either.
void reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements.clear();
  g_names.clear();
  g_queues.clear();
  g_queue_lookups = 0;
}

// A later route for the same handle replaces the earlier one. handle_2_instance reads the routes
// under the same lock, so a test can add one while other threads are running.
void route_engine_queue(uint32_t handle, uint32_t queue) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_queues[handle] = queue;
}

// Read under the lock because lookups may come from threads other than the test's.
uint32_t engine_queue_lookups() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_queue_lookups;
}

// Answers from the test's routes only and doesn't ask for a Watch, so any thread can look up a
// queue. On a false return, queue is left as it was, which is why the caller gives it a value
// beforehand.
bool routed_queue(uint32_t handle, uint32_t which, uint32_t* queue) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_queues.find(handle);
  // Both conditions must hold: a known handle asked for with another module number counts as no
  // route.
  if (which != ACE_MODULE_TMW || it == g_queues.end()) return false;
  // Counted after the checks, so with one routed handle, a hit followed by a miss leaves the count
  // at 1.
  ++g_queue_lookups;
  *queue = it->second;
  return true;
}

// Returns a copy made under the lock, so a test can walk it while watched threads go on adding
// names.
std::vector<NamedBlock> video_memory_names() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_names;
}

namespace {
// Keeps the names in a list of their own beside the journal, so a test can read them back through
// video_memory_names(). It makes the same watch and depth test as pass_void, so the list and the
// journal cover the same calls.
void note_name(void* block, const char* text) {
  if (t_watches == 0 || t_depth > 0) return;
  std::lock_guard<std::mutex> hold(g_lock);
  // A null text becomes an empty one, so the entry is still added and the block still shows up in
  // the list.
  g_names.push_back({word(block), text ? text : ""});
}
}  // namespace

}  // namespace avsmtest

using avsmtest::pass;
using avsmtest::pass_void;

namespace {

// A record given by pointer, recorded by value (zeros for none).
template <typename T>
T value_of(const T* p) {
  // The copy is taken while the wrapper's arguments are evaluated, before the library runs, so the
  // journal gets the record as the module passed it. A null pointer and a record of zeros give the
  // same value; wrappers that must tell them apart record the pointer as well.
  return p ? *p : T{};
}
// The first address identifies a buffer list without copying all of it. The count is tested too,
// because with a count of 0 a non-null pointer need not have a readable first word.
uint32_t first_of(const uint32_t* words, uint32_t count) { return words && count ? words[0] : 0; }

}  // namespace

// The pattern of the wrappers below: the library call sits in a lambda, so pass or pass_void can
// decide whether it happens, and the arguments are given again after it for the journal. The
// lambda captures by reference, which works because it runs, if at all, before the wrapper
// returns. A changed signature must be carried into both places.
VYR_STANDIN(void, Ace_NullHook, (uint32_t flag, uint32_t handle)) {
  avsmtest::pass_void("Ace_NullHook", [&] { VYR_REAL(Ace_NullHook)(flag, handle); }, flag, handle);
}
// The calls of the sound and picture controls, the format-change reports
// and the console commands.
VYR_STANDIN(int, HwlAm_VolumeMute, (HWL_HANDLE handle, uint32_t channels, uint32_t mute)) {
  return avsmtest::pass<int>(
      "HwlAm_VolumeMute", [&] { return VYR_REAL(HwlAm_VolumeMute)(handle, channels, mute); }, handle, channels, mute);
}
// Mute and unmute are recorded under their own names with the path and destination words by value,
// so a test can check that the two calls covered the same outputs and came in the right order.
VYR_STANDIN(int32_t, BCM_MuteDestination, (uint32_t path, uint32_t destinations)) {
  return avsmtest::pass<int32_t>(
      "BCM_MuteDestination", [&] { return VYR_REAL(BCM_MuteDestination)(path, destinations); }, path, destinations);
}
VYR_STANDIN(int32_t, BCM_UnmuteDestination, (uint32_t path, uint32_t destinations)) {
  return avsmtest::pass<int32_t>(
      "BCM_UnmuteDestination", [&] { return VYR_REAL(BCM_UnmuteDestination)(path, destinations); }, path, destinations);
}
// The argument named unused is still forwarded and recorded, so a change in what the module puts
// there shows up in the journal.
VYR_STANDIN(int, HwlAadc_Mute, (HWL_HANDLE handle, uint32_t on, uint32_t unused)) {
  return avsmtest::pass<int>("HwlAadc_Mute", [&] { return VYR_REAL(HwlAadc_Mute)(handle, on, unused); }, handle, on, unused);
}
// value is an output, so the journal gets the pointer, taken before the library has written
// anything. A test that replaces this call should expect the module to read whatever its variable
// held before, unless something outside this wrapper fills it.
VYR_STANDIN(int, HwlAadc_GetConfig, (HWL_HANDLE handle, uint32_t option, uint32_t* value)) {
  return avsmtest::pass<int>(
      "HwlAadc_GetConfig", [&] { return VYR_REAL(HwlAadc_GetConfig)(handle, option, value); }, handle, option, value);
}
// The key record is handed to the journal as the caller's pointer. The wrapper makes no value_of
// copy, so it doesn't pick the record's contents out for the journal.
VYR_STANDIN(int, DMX_SetControlWord, (uint32_t handle, uint32_t kind, const DmxKeyRecord* key)) {
  return avsmtest::pass<int>(
      "DMX_SetControlWord", [&] { return VYR_REAL(DMX_SetControlWord)(handle, kind, key); }, handle, kind, key);
}
// info is filled by the call, so only its address is passed on here; the setter below takes a copy
// of its record instead.
VYR_STANDIN(int32_t, BCM_GetInputVideoSignalInfo, (int32_t board_path, VideoSignalInfo* info)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetInputVideoSignalInfo", [&] { return VYR_REAL(BCM_GetInputVideoSignalInfo)(board_path, info); }, board_path, info);
}
// The record is an input, so its contents are journalled by value and stay as they were at the
// call, even if the module reuses the variable. A null info is recorded as a record of zeros,
// while the library still receives the null.
VYR_STANDIN(int32_t, BCM_SetInputVideoSignalInfo, (int32_t board_path, const VideoSignalInfo* info)) {
  return avsmtest::pass<int32_t>(
      "BCM_SetInputVideoSignalInfo", [&] { return VYR_REAL(BCM_SetInputVideoSignalInfo)(board_path, info); }, board_path,
      value_of(info));
}
VYR_STANDIN(int32_t, BCM_ClearCachedInputVideoSignalInfo, (int32_t board_path)) {
  return avsmtest::pass<int32_t>(
      "BCM_ClearCachedInputVideoSignalInfo", [&] { return VYR_REAL(BCM_ClearCachedInputVideoSignalInfo)(board_path); },
      board_path);
}
// The only wrapper here with a float argument, and the result is unsigned, so a negative code
// given to fail arrives at the module as a large number: -1 becomes 4294967295.
VYR_STANDIN(uint32_t, BCM_GetRefreshRate, (float rate)) {
  return avsmtest::pass<uint32_t>("BCM_GetRefreshRate", [&] { return VYR_REAL(BCM_GetRefreshRate)(rate); }, rate);
}
// Takes the mode through an output pointer; HwlDisp_SetMode further down takes it by value, so
// only the setter's record shows a mode number.
VYR_STANDIN(int, HwlDisp_GetMode, (HWL_HANDLE handle, uint32_t* mode)) {
  return avsmtest::pass<int>("HwlDisp_GetMode", [&] { return VYR_REAL(HwlDisp_GetMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int32_t, BCM_SetDisplayBacklight, (uint32_t mode)) {
  return avsmtest::pass<int32_t>("BCM_SetDisplayBacklight", [&] { return VYR_REAL(BCM_SetDisplayBacklight)(mode); }, mode);
}
// The consumer is forwarded as it is, not wrapped. What it does later is recorded or not according
// to the thread it runs on, not because it was registered from a watched one. If the call is
// replaced, the library never learns of the consumer.
VYR_STANDIN(int, Hwl_HKDTraceEnable,
            (HwlProcessContext* context, uint32_t size, HwlTraceConsumer consumer, void* user_data)) {
  return avsmtest::pass<int>(
      "Hwl_HKDTraceEnable", [&] { return VYR_REAL(Hwl_HKDTraceEnable)(context, size, consumer, user_data); }, context, size,
      consumer, user_data);
}
// Has a key of its own, so replacing the enable call leaves this one real, and a test that wants
// no tracing at all has to name both.
VYR_STANDIN(int, Hwl_HKDTraceDisable, (HwlProcessContext* context)) {
  return avsmtest::pass<int>("Hwl_HKDTraceDisable", [&] { return VYR_REAL(Hwl_HKDTraceDisable)(context); }, context);
}
// Two debug-level calls follow, one with module and level as separate arguments and one with a
// single word. They are journalled under different names, so a test sees which route the module
// took.
VYR_STANDIN(int, Hwl_SetDebugLevel, (HwlProcessContext* context, uint32_t module, int32_t level, uint32_t unused)) {
  return avsmtest::pass<int>(
      "Hwl_SetDebugLevel", [&] { return VYR_REAL(Hwl_SetDebugLevel)(context, module, level, unused); }, context, module, level,
      unused);
}
VYR_STANDIN(int, Hwl_HKDSetDebugLevel, (HwlProcessContext* context, uint32_t debug_word)) {
  return avsmtest::pass<int>(
      "Hwl_HKDSetDebugLevel", [&] { return VYR_REAL(Hwl_HKDSetDebugLevel)(context, debug_word); }, context, debug_word);
}
// Setter and getter of one parameter set: here value is the number itself, in the getter below it
// is the address the library writes to.
VYR_STANDIN(int, HwlOvl_LBSetDeinterlaceParameter, (HWL_HANDLE loopback, uint32_t parameter, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlOvl_LBSetDeinterlaceParameter", [&] { return VYR_REAL(HwlOvl_LBSetDeinterlaceParameter)(loopback, parameter, value); },
      loopback, parameter, value);
}
VYR_STANDIN(int, HwlOvl_LBGetDeinterlaceParameter, (HWL_HANDLE loopback, uint32_t parameter, uint32_t* value)) {
  return avsmtest::pass<int>(
      "HwlOvl_LBGetDeinterlaceParameter", [&] { return VYR_REAL(HwlOvl_LBGetDeinterlaceParameter)(loopback, parameter, value); },
      loopback, parameter, value);
}
// Connecting and disconnecting take the same three arguments, so a test can match a disconnect to
// its connect by comparing handle, component and sink. Failing one of the names has no effect on
// the other.
VYR_STANDIN(int, HwlVc_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink)) {
  return avsmtest::pass<int>(
      "HwlVc_Connect", [&] { return VYR_REAL(HwlVc_Connect)(handle, component, sink); }, handle, component, sink);
}
VYR_STANDIN(int, HwlVc_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink)) {
  return avsmtest::pass<int>(
      "HwlVc_Disconnect", [&] { return VYR_REAL(HwlVc_Disconnect)(handle, component, sink); }, handle, component, sink);
}
// The count comes back through the pointer and the return value is a status. Replacing the call
// therefore sets the status only; the number of outputs the module sees is whatever its variable
// held.
VYR_STANDIN(int32_t, BCM_GetNumOutputs, (uint32_t* count)) {
  return avsmtest::pass<int32_t>("BCM_GetNumOutputs", [&] { return VYR_REAL(BCM_GetNumOutputs)(count); }, count);
}
// source and index pick the entry and are journalled by value; config is the record to be filled,
// so only its address goes to the journal.
VYR_STANDIN(int32_t, BCM_GetInputConfig, (int32_t source, uint32_t index, InputConfig* config)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetInputConfig", [&] { return VYR_REAL(BCM_GetInputConfig)(source, index, config); }, source, index, config);
}
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetOutputConfig", [&] { return VYR_REAL(BCM_GetOutputConfig)(destinations, config); }, destinations, config);
}
// The call for all properties of a path and the one for a single property are separate names. If
// the first reaches the second inside the library, that inner call is at depth 1 and isn't
// journalled, so a recorded BCM_ApplyPathProperty was made by the watched caller directly.
VYR_STANDIN(int32_t, BCM_ApplyPathProperties, (uint32_t path)) {
  return avsmtest::pass<int32_t>("BCM_ApplyPathProperties", [&] { return VYR_REAL(BCM_ApplyPathProperties)(path); }, path);
}
VYR_STANDIN(int32_t, BCM_ApplyPathProperty, (uint32_t path, uint32_t id)) {
  return avsmtest::pass<int32_t>("BCM_ApplyPathProperty", [&] { return VYR_REAL(BCM_ApplyPathProperty)(path, id); }, path, id);
}
VYR_STANDIN(int32_t, BCM_SetLoopbackState, (uint32_t value)) {
  return avsmtest::pass<int32_t>("BCM_SetLoopbackState", [&] { return VYR_REAL(BCM_SetLoopbackState)(value); }, value);
}
// Two outputs besides the status. As both are journalled as addresses, the source that was found
// has to be checked through what the module does next, such as the arguments of its later calls.
VYR_STANDIN(int32_t, BCM_GetSource, (int32_t board_path, int32_t* source, uint32_t* input_index)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetSource", [&] { return VYR_REAL(BCM_GetSource)(board_path, source, input_index); }, board_path, source, input_index);
}
// Gives back both a table address and a size. HwlVc_ModeDetectLoadVgaLUT takes a table and a
// length by value, so there the journal shows which table was loaded.
VYR_STANDIN(int32_t, BCM_GetVgaModeTable, (const void** table, uint32_t* size)) {
  return avsmtest::pass<int32_t>("BCM_GetVgaModeTable", [&] { return VYR_REAL(BCM_GetVgaModeTable)(table, size); }, table, size);
}
// No arguments, so the journal gets the name alone. The answer itself is the result, which makes
// this a call where fail is useful without an error: fail("BCM_IsHdmiDvi", 1, -1, 0) makes every
// later watched call return 1.
VYR_STANDIN(int32_t, BCM_IsHdmiDvi, ()) {
  return avsmtest::pass<int32_t>("BCM_IsHdmiDvi", [&] { return VYR_REAL(BCM_IsHdmiDvi)(); });
}
// Callback and cookie are journalled as passed, so a test can check which function was registered
// for which id. With the call replaced, the subscription isn't made and the board code has no
// callback to run.
VYR_STANDIN(int32_t, BCM_SubscribeEvent, (uint32_t id, BcmEventCallback callback, void* cookie)) {
  return avsmtest::pass<int32_t>(
      "BCM_SubscribeEvent", [&] { return VYR_REAL(BCM_SubscribeEvent)(id, callback, cookie); }, id, callback, cookie);
}
// Handles of the demultiplexer are plain 32-bit numbers while its filters are HWL_HANDLE values,
// so the wrappers of this group mix both kinds of argument.
VYR_STANDIN(int, DMX_Close, (uint32_t handle)) {
  return avsmtest::pass<int>("DMX_Close", [&] { return VYR_REAL(DMX_Close)(handle); }, handle);
}
VYR_STANDIN(int, DMX_ClosePidFilters, (uint32_t handle, HWL_HANDLE pid_filter)) {
  return avsmtest::pass<int>(
      "DMX_ClosePidFilters", [&] { return VYR_REAL(DMX_ClosePidFilters)(handle, pid_filter); }, handle, pid_filter);
}
// type tells what kind of party is connected and is recorded next to it. The disconnect wrapper
// records the same four arguments in the same order, so the pairs can be compared directly.
VYR_STANDIN(int, DMX_ConnectPidFilter, (uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "DMX_ConnectPidFilter", [&] { return VYR_REAL(DMX_ConnectPidFilter)(handle, pid_filter, type, party); }, handle, pid_filter,
      type, party);
}
VYR_STANDIN(int, DMX_DisconnectPidFilter, (uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "DMX_DisconnectPidFilter", [&] { return VYR_REAL(DMX_DisconnectPidFilter)(handle, pid_filter, type, party); }, handle,
      pid_filter, type, party);
}
// Needs DMX_SETTINGS_WORDS to be at least 10, because words 0 to 9 are listed one by one for the
// journal. If the constant grows, the extra words are copied but not recorded until they are added
// to the list.
VYR_STANDIN(int, DMX_SetInputSettings, (uint32_t handle, const uint32_t* settings)) {
  // The words the demultiplexer reads, by value.
  std::array<uint32_t, DMX_SETTINGS_WORDS> w{};
  // Copies DMX_SETTINGS_WORDS words of 4 bytes, so a non-null settings must point to at least that
  // many. For null the array keeps its zeros, and the record then looks the same as one of ten
  // zero words.
  if (settings) std::memcpy(w.data(), settings, sizeof w);
  // The library gets the caller's pointer, not the copy, so its behaviour, including what it does
  // with null, is unchanged by the recording.
  return avsmtest::pass<int>(
      "DMX_SetInputSettings", [&] { return VYR_REAL(DMX_SetInputSettings)(handle, settings); }, handle, w[0], w[1], w[2], w[3],
      w[4], w[5], w[6], w[7], w[8], w[9]);
}
// index, pipe_count and mode are inputs; the new handle comes back through the pointer and is not
// yet known when the step is recorded.
VYR_STANDIN(int, DMX_Open, (uint32_t index, uint32_t* handle, uint32_t pipe_count, uint32_t unused, uint32_t mode)) {
  return avsmtest::pass<int>(
      "DMX_Open", [&] { return VYR_REAL(DMX_Open)(index, handle, pipe_count, unused, mode); }, index, handle, pipe_count, unused,
      mode);
}
// Two filters come back from one call, the second for conditional access. Both are outputs, so
// after a replaced call the module has only the handles its variables held before.
VYR_STANDIN(int, DMX_OpenDescrambler,
            (uint32_t handle, uint32_t pipe_index, uint32_t with_descrambler, uint32_t stream_kind,
             HWL_HANDLE* pid_filter, HWL_HANDLE* ca_pid_filter)) {
  return avsmtest::pass<int>(
      "DMX_OpenDescrambler",
      [&] { return VYR_REAL(DMX_OpenDescrambler)(handle, pipe_index, with_descrambler, stream_kind, pid_filter, ca_pid_filter); },
      handle, pipe_index, with_descrambler, stream_kind, pid_filter, ca_pid_filter);
}
// Closing is recorded like any other step, so a test can check that whatever was opened is closed,
// and in which order. A replaced close leaves the library's object open.
VYR_STANDIN(int, HwlAadc_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlAadc_Close", [&] { return VYR_REAL(HwlAadc_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlAadc_Connect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlAadc_Connect", [&] { return VYR_REAL(HwlAadc_Connect)(handle, type, party); }, handle, type, party);
}
VYR_STANDIN(int, HwlAadc_Disconnect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlAadc_Disconnect", [&] { return VYR_REAL(HwlAadc_Disconnect)(handle, type, party); }, handle, type, party);
}
// The common shape of the Open wrappers: handle and exist are outputs journalled as addresses,
// name and mode are plain words. init is an input, but it too goes to the journal as a pointer,
// without a copy of its fields.
VYR_STANDIN(int, HwlAadc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist,
             const AadcInitParams* init)) {
  return avsmtest::pass<int>(
      "HwlAadc_Open", [&] { return VYR_REAL(HwlAadc_Open)(handle, context, name, mode, exist, init); }, handle, context, name,
      mode, exist, init);
}
// Option and value are both words, so the complete setting can be read from the journal. The
// matching getter passes a pointer instead.
VYR_STANDIN(int, HwlAadc_SetConfig, (HWL_HANDLE handle, uint32_t option, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlAadc_SetConfig", [&] { return VYR_REAL(HwlAadc_SetConfig)(handle, option, value); }, handle, option, value);
}
VYR_STANDIN(int, HwlAadc_SetInput, (HWL_HANDLE handle, uint32_t input)) {
  return avsmtest::pass<int>("HwlAadc_SetInput", [&] { return VYR_REAL(HwlAadc_SetInput)(handle, input); }, handle, input);
}
VYR_STANDIN(int, HwlAadc_SetMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>("HwlAadc_SetMode", [&] { return VYR_REAL(HwlAadc_SetMode)(handle, mode); }, handle, mode);
}
// The rate and its clock multiple are set by one call and are recorded together, so a failure hits
// both at once.
VYR_STANDIN(int, HwlAadc_SetSamplingRate, (HWL_HANDLE handle, uint32_t rate, uint32_t clock_multiple)) {
  return avsmtest::pass<int>(
      "HwlAadc_SetSamplingRate", [&] { return VYR_REAL(HwlAadc_SetSamplingRate)(handle, rate, clock_multiple); }, handle, rate,
      clock_multiple);
}
VYR_STANDIN(int, HwlAadc_SetStandard, (HWL_HANDLE handle, uint32_t standard)) {
  return avsmtest::pass<int>(
      "HwlAadc_SetStandard", [&] { return VYR_REAL(HwlAadc_SetStandard)(handle, standard); }, handle, standard);
}
// Recorded under the period given by the module. Nothing here converts it, so the journal has the
// number in the unit the library expects.
VYR_STANDIN(int, HwlAadc_SetVolumeRamping, (HWL_HANDLE handle, uint32_t period)) {
  return avsmtest::pass<int>(
      "HwlAadc_SetVolumeRamping", [&] { return VYR_REAL(HwlAadc_SetVolumeRamping)(handle, period); }, handle, period);
}
VYR_STANDIN(int, HwlAdc_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlAdc_Close", [&] { return VYR_REAL(HwlAdc_Close)(handle); }, handle);
}
// The argument named destination is the other end of the link. Like the other Connect wrappers, it
// journals the kind of the party before its handle.
VYR_STANDIN(int, HwlAdc_Connect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination)) {
  return avsmtest::pass<int>(
      "HwlAdc_Connect", [&] { return VYR_REAL(HwlAdc_Connect)(handle, type, destination); }, handle, type, destination);
}
VYR_STANDIN(int, HwlAdc_Disconnect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination)) {
  return avsmtest::pass<int>(
      "HwlAdc_Disconnect", [&] { return VYR_REAL(HwlAdc_Disconnect)(handle, type, destination); }, handle, type, destination);
}
// Unlike HwlAadc_Open this takes no init record. When the call is failed, the returned code is all
// the module gets from the wrapper.
VYR_STANDIN(int, HwlAdc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists)) {
  return avsmtest::pass<int>(
      "HwlAdc_Open", [&] { return VYR_REAL(HwlAdc_Open)(handle, context, name, mode, exists); }, handle, context, name, mode,
      exists);
}
// The decoder's settings from here to HwlAdc_SetSyncThreshold each have a key of their own, so a
// test can fail one in the middle and check whether the module goes on with the rest or stops.
VYR_STANDIN(int, HwlAdc_SetAc3CompMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>(
      "HwlAdc_SetAc3CompMode", [&] { return VYR_REAL(HwlAdc_SetAc3CompMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int, HwlAdc_SetAudioMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>("HwlAdc_SetAudioMode", [&] { return VYR_REAL(HwlAdc_SetAudioMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int, HwlAdc_SetInputFormat, (HWL_HANDLE handle, uint32_t format)) {
  return avsmtest::pass<int>(
      "HwlAdc_SetInputFormat", [&] { return VYR_REAL(HwlAdc_SetInputFormat)(handle, format); }, handle, format);
}
VYR_STANDIN(int, HwlAdc_SetSpdifMode, (HWL_HANDLE handle, uint32_t on)) {
  return avsmtest::pass<int>("HwlAdc_SetSpdifMode", [&] { return VYR_REAL(HwlAdc_SetSpdifMode)(handle, on); }, handle, on);
}
// Switching the synchronisation and setting its threshold are two calls. The journal keeps the
// order in which the module made them.
VYR_STANDIN(int, HwlAdc_SetSyncControl, (HWL_HANDLE handle, uint32_t on)) {
  return avsmtest::pass<int>("HwlAdc_SetSyncControl", [&] { return VYR_REAL(HwlAdc_SetSyncControl)(handle, on); }, handle, on);
}
VYR_STANDIN(int, HwlAdc_SetSyncThreshold, (HWL_HANDLE handle, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlAdc_SetSyncThreshold", [&] { return VYR_REAL(HwlAdc_SetSyncThreshold)(handle, value); }, handle, value);
}
// Together with the Open, Connect and Disconnect wrappers that follow, this lets a test see
// whether the module takes its links down before closing the handle.
VYR_STANDIN(int, HwlAm_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlAm_Close", [&] { return VYR_REAL(HwlAm_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlAm_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE output)) {
  return avsmtest::pass<int>(
      "HwlAm_Connect", [&] { return VYR_REAL(HwlAm_Connect)(handle, component, output); }, handle, component, output);
}
VYR_STANDIN(int, HwlAm_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE output)) {
  return avsmtest::pass<int>(
      "HwlAm_Disconnect", [&] { return VYR_REAL(HwlAm_Disconnect)(handle, component, output); }, handle, component, output);
}
VYR_STANDIN(int, HwlAm_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlAm_Open", [&] { return VYR_REAL(HwlAm_Open)(handle, context, name, sharing, existed); }, handle, context, name, sharing,
      existed);
}
// channels selects what the level applies to, and both go to the journal unchanged, so calls for
// different channels can be told apart by their arguments, though they share one key. fail counts
// them together: with skip 1, the second watched call is the one that fails, whatever its
// channels.
VYR_STANDIN(int, HwlAm_SetVolume, (HWL_HANDLE handle, uint32_t channels, uint32_t level)) {
  return avsmtest::pass<int>(
      "HwlAm_SetVolume", [&] { return VYR_REAL(HwlAm_SetVolume)(handle, channels, level); }, handle, channels, level);
}
// The journal follows the signature's order: maximum, step, third, channels. The channel word
// comes last here, but second in HwlAm_SetVolume.
VYR_STANDIN(int, HwlAm_SetVolumeConfig,
            (HWL_HANDLE handle, uint32_t maximum, uint32_t step, uint32_t third, uint32_t channels)) {
  return avsmtest::pass<int>(
      "HwlAm_SetVolumeConfig", [&] { return VYR_REAL(HwlAm_SetVolumeConfig)(handle, maximum, step, third, channels); }, handle,
      maximum, step, third, channels);
}
VYR_STANDIN(int, HwlAp_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlAp_Close", [&] { return VYR_REAL(HwlAp_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlAp_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE target)) {
  return avsmtest::pass<int>(
      "HwlAp_Connect", [&] { return VYR_REAL(HwlAp_Connect)(handle, component, target); }, handle, component, target);
}
VYR_STANDIN(int, HwlAp_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE target)) {
  return avsmtest::pass<int>(
      "HwlAp_Disconnect", [&] { return VYR_REAL(HwlAp_Disconnect)(handle, component, target); }, handle, component, target);
}
VYR_STANDIN(int, HwlAp_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlAp_Open", [&] { return VYR_REAL(HwlAp_Open)(handle, context, name, sharing, existed); }, handle, context, name, sharing,
      existed);
}
// The resolution is given as a code, not converted here, so expected values in a test have to use
// the library's codes.
VYR_STANDIN(int, HwlAp_SetPcmRes, (HWL_HANDLE handle, uint32_t code)) {
  return avsmtest::pass<int>("HwlAp_SetPcmRes", [&] { return VYR_REAL(HwlAp_SetPcmRes)(handle, code); }, handle, code);
}
// Input and output types travel in one call, so a test can check the pair as the library receives
// it.
VYR_STANDIN(int, HwlAp_SetStreamType, (HWL_HANDLE handle, uint32_t input, uint32_t output)) {
  return avsmtest::pass<int>(
      "HwlAp_SetStreamType", [&] { return VYR_REAL(HwlAp_SetStreamType)(handle, input, output); }, handle, input, output);
}
VYR_STANDIN(int, HwlAp_SetSyncControl, (HWL_HANDLE handle, uint32_t enable)) {
  return avsmtest::pass<int>(
      "HwlAp_SetSyncControl", [&] { return VYR_REAL(HwlAp_SetSyncControl)(handle, enable); }, handle, enable);
}
// The renderer's open and close sit here, while its start and stop are wrapped further down with
// the other stream calls; all of them share the journal, so their order is still visible.
VYR_STANDIN(int, HwlApr_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlApr_Close", [&] { return VYR_REAL(HwlApr_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlApr_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink)) {
  return avsmtest::pass<int>(
      "HwlApr_Connect", [&] { return VYR_REAL(HwlApr_Connect)(handle, component, sink); }, handle, component, sink);
}
VYR_STANDIN(int, HwlApr_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink)) {
  return avsmtest::pass<int>(
      "HwlApr_Disconnect", [&] { return VYR_REAL(HwlApr_Disconnect)(handle, component, sink); }, handle, component, sink);
}
VYR_STANDIN(int, HwlApr_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlApr_Open", [&] { return VYR_REAL(HwlApr_Open)(handle, context, name, sharing, existed); }, handle, context, name,
      sharing, existed);
}
VYR_STANDIN(int, HwlAvdc_Close, (HWL_HANDLE avdc)) {
  return avsmtest::pass<int>("HwlAvdc_Close", [&] { return VYR_REAL(HwlAvdc_Close)(avdc); }, avdc);
}
// Besides the usual outputs there is an init record. It is journalled as a pointer, so a test that
// needs its contents has to get them some other way than from this step.
VYR_STANDIN(int, HwlAvdc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
             const HwlAvdcInitParams* init)) {
  return avsmtest::pass<int>(
      "HwlAvdc_Open", [&] { return VYR_REAL(HwlAvdc_Open)(handle, chip, name, mode, exists, init); }, handle, chip, name, mode,
      exists, init);
}
// The key has no underscore, while opening the library is Hwl_Open; fail and stand_in need the
// exact spelling. The argument is the process context, not a handle.
VYR_STANDIN(int, HwlClose, (HwlProcessContext* context)) {
  return avsmtest::pass<int>("HwlClose", [&] { return VYR_REAL(HwlClose)(context); }, context);
}
VYR_STANDIN(int, HwlDisp_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlDisp_Close", [&] { return VYR_REAL(HwlDisp_Close)(handle); }, handle);
}
// source and mode are journalled together with the callback. The callback is handed over
// unwrapped, and it isn't registered at all when the call is replaced.
VYR_STANDIN(
    int, HwlDisp_GenlockingEx,
    (HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source, uint32_t mode, DispGenlockCallback callback)) {
  return avsmtest::pass<int>(
      "HwlDisp_GenlockingEx", [&] { return VYR_REAL(HwlDisp_GenlockingEx)(handle, source_component, source, mode, callback); },
      handle, source_component, source, mode, callback);
}
VYR_STANDIN(int, HwlDisp_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open)) {
  return avsmtest::pass<int>(
      "HwlDisp_Open", [&] { return VYR_REAL(HwlDisp_Open)(handle, context, name, mode, already_open); }, handle, context, name,
      mode, already_open);
}
// The ratio is a code passed on as it stands. HwlDisp_GetAspectRatio, wrapped further down,
// returns it through a pointer instead.
VYR_STANDIN(int, HwlDisp_SetAspectRatio, (HWL_HANDLE handle, uint32_t ratio)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetAspectRatio", [&] { return VYR_REAL(HwlDisp_SetAspectRatio)(handle, ratio); }, handle, ratio);
}
// colour points to bytes whose number isn't given here, so the wrapper records the address and
// leaves reading them to the library.
VYR_STANDIN(int, HwlDisp_SetBackgroundColour, (HWL_HANDLE handle, const uint8_t* colour)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetBackgroundColour", [&] { return VYR_REAL(HwlDisp_SetBackgroundColour)(handle, colour); }, handle, colour);
}
VYR_STANDIN(int, HwlDisp_SetEnable, (HWL_HANDLE handle, uint32_t enable)) {
  return avsmtest::pass<int>("HwlDisp_SetEnable", [&] { return VYR_REAL(HwlDisp_SetEnable)(handle, enable); }, handle, enable);
}
// The plain mode call and HwlDisp_SetModeEx1 have different keys. A test that wants every mode
// change to fail has to name both.
VYR_STANDIN(int, HwlDisp_SetMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>("HwlDisp_SetMode", [&] { return VYR_REAL(HwlDisp_SetMode)(handle, mode); }, handle, mode);
}
// request isn't const, so the library may write to it. The step is recorded beforehand and holds
// only its address, so it says nothing about such changes.
VYR_STANDIN(int, HwlDisp_SetModeEx1, (HWL_HANDLE handle, uint32_t mode, DispModeRequest* request, uint32_t reserved)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetModeEx1", [&] { return VYR_REAL(HwlDisp_SetModeEx1)(handle, mode, request, reserved); }, handle, mode, request,
      reserved);
}
VYR_STANDIN(int, HwlDisp_SetOutput, (HWL_HANDLE handle, uint32_t format)) {
  return avsmtest::pass<int>("HwlDisp_SetOutput", [&] { return VYR_REAL(HwlDisp_SetOutput)(handle, format); }, handle, format);
}
// The request is an input record, journalled as a pointer. A replaced call leaves the display with
// the table it had.
VYR_STANDIN(int, HwlDisp_SetPanelTable, (HWL_HANDLE handle, const DispPanelTableRequest* request)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetPanelTable", [&] { return VYR_REAL(HwlDisp_SetPanelTable)(handle, request); }, handle, request);
}
VYR_STANDIN(int, HwlHdmi_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlHdmi_Close", [&] { return VYR_REAL(HwlHdmi_Close)(handle); }, handle);
}
// Four arguments identify the link: which output, what kind of party and which one. The disconnect
// wrapper records them in the same order, so the two steps can be compared field by field.
VYR_STANDIN(int, HwlHdmi_ConnectOutput, (HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlHdmi_ConnectOutput", [&] { return VYR_REAL(HwlHdmi_ConnectOutput)(handle, output, party_type, party); }, handle, output,
      party_type, party);
}
VYR_STANDIN(int, HwlHdmi_DisconnectOutput,
            (HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlHdmi_DisconnectOutput", [&] { return VYR_REAL(HwlHdmi_DisconnectOutput)(handle, output, party_type, party); }, handle,
      output, party_type, party);
}
VYR_STANDIN(int, HwlHdmi_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists)) {
  return avsmtest::pass<int>(
      "HwlHdmi_Open", [&] { return VYR_REAL(HwlHdmi_Open)(handle, context, name, mode, exists); }, handle, context, name, mode,
      exists);
}
// outputs comes before mode here, as it comes before enable in HwlHdmi_EnableOutput.
VYR_STANDIN(int, HwlHdmi_SetUnmuteMode, (HWL_HANDLE handle, uint32_t outputs, uint32_t mode)) {
  return avsmtest::pass<int>(
      "HwlHdmi_SetUnmuteMode", [&] { return VYR_REAL(HwlHdmi_SetUnmuteMode)(handle, outputs, mode); }, handle, outputs, mode);
}
VYR_STANDIN(int, HwlI2SI_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlI2SI_Close", [&] { return VYR_REAL(HwlI2SI_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlI2SI_Connect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream)) {
  return avsmtest::pass<int>(
      "HwlI2SI_Connect", [&] { return VYR_REAL(HwlI2SI_Connect)(handle, type, stream); }, handle, type, stream);
}
VYR_STANDIN(int, HwlI2SI_Disconnect, (HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream)) {
  return avsmtest::pass<int>(
      "HwlI2SI_Disconnect", [&] { return VYR_REAL(HwlI2SI_Disconnect)(handle, type, stream); }, handle, type, stream);
}
VYR_STANDIN(int, HwlI2SI_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlI2SI_Open", [&] { return VYR_REAL(HwlI2SI_Open)(handle, context, name, sharing, existed); }, handle, context, name,
      sharing, existed);
}
// The mode is a record given by pointer, and only the pointer goes to the journal. HwlI2SI_SetPin
// below passes its choice as a word, which can be compared directly.
VYR_STANDIN(int, HwlI2SI_SetMode, (HWL_HANDLE handle, const HwlI2SIMode* mode)) {
  return avsmtest::pass<int>("HwlI2SI_SetMode", [&] { return VYR_REAL(HwlI2SI_SetMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int, HwlI2SI_SetPin, (HWL_HANDLE handle, uint32_t pin)) {
  return avsmtest::pass<int>("HwlI2SI_SetPin", [&] { return VYR_REAL(HwlI2SI_SetPin)(handle, pin); }, handle, pin);
}
VYR_STANDIN(int, HwlI2SO_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlI2SO_Close", [&] { return VYR_REAL(HwlI2SO_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlI2SO_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlI2SO_Open", [&] { return VYR_REAL(HwlI2SO_Open)(handle, context, name, sharing, existed); }, handle, context, name,
      sharing, existed);
}
// Configuration, output mode and device mode are three separate calls. Only the output mode is a
// plain word; the other two are records and are journalled by address.
VYR_STANDIN(int, HwlI2SO_SetConfig, (HWL_HANDLE handle, const HwlI2SODeviceConfig* deviceConfig)) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetConfig", [&] { return VYR_REAL(HwlI2SO_SetConfig)(handle, deviceConfig); }, handle, deviceConfig);
}
VYR_STANDIN(int, HwlI2SO_SetI2SOutputMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetI2SOutputMode", [&] { return VYR_REAL(HwlI2SO_SetI2SOutputMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int, HwlI2SO_SetMode, (HWL_HANDLE handle, const HwlI2SODeviceMode* deviceMode)) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetMode", [&] { return VYR_REAL(HwlI2SO_SetMode)(handle, deviceMode); }, handle, deviceMode);
}
VYR_STANDIN(int, HwlIc_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlIc_Close", [&] { return VYR_REAL(HwlIc_Close)(handle); }, handle);
}
// Switches one feature on or off with the same call, so enabling and disabling are told apart by
// the recorded enable argument, not by the name.
VYR_STANDIN(int, HwlIc_CmEnable, (HWL_HANDLE handle, uint32_t enable)) {
  return avsmtest::pass<int>("HwlIc_CmEnable", [&] { return VYR_REAL(HwlIc_CmEnable)(handle, enable); }, handle, enable);
}
VYR_STANDIN(int, HwlIc_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE display)) {
  return avsmtest::pass<int>(
      "HwlIc_Connect", [&] { return VYR_REAL(HwlIc_Connect)(handle, component, display); }, handle, component, display);
}
VYR_STANDIN(int, HwlIc_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE display)) {
  return avsmtest::pass<int>(
      "HwlIc_Disconnect", [&] { return VYR_REAL(HwlIc_Disconnect)(handle, component, display); }, handle, component, display);
}
// Follows the common Open shape, so a failure is seen by the module as a status alone, with no
// handle written by this wrapper.
VYR_STANDIN(int, HwlIc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlIc_Open", [&] { return VYR_REAL(HwlIc_Open)(handle, context, name, mode, existed); }, handle, context, name, mode,
      existed);
}
// Muting the picture here is a different call from HwlOvl_Mute. Each has its own key, so a test
// can check which of them the module used and in what order.
VYR_STANDIN(int, HwlIc_PcMutePicture, (HWL_HANDLE handle, uint32_t mute)) {
  return avsmtest::pass<int>("HwlIc_PcMutePicture", [&] { return VYR_REAL(HwlIc_PcMutePicture)(handle, mute); }, handle, mute);
}
// The colour values stay in the caller's record; the journal gets its address.
VYR_STANDIN(int, HwlIc_PcSetPicture, (HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record)) {
  return avsmtest::pass<int>("HwlIc_PcSetPicture", [&] { return VYR_REAL(HwlIc_PcSetPicture)(handle, record); }, handle, record);
}
// Both arguments are overlay-side handles, so their order in the journal is the only way to tell
// which was bound to which.
VYR_STANDIN(int, HwlOvl_Bind, (HWL_HANDLE handle, HWL_HANDLE second)) {
  return avsmtest::pass<int>("HwlOvl_Bind", [&] { return VYR_REAL(HwlOvl_Bind)(handle, second); }, handle, second);
}
VYR_STANDIN(int, HwlOvl_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlOvl_Close", [&] { return VYR_REAL(HwlOvl_Close)(handle); }, handle);
}
VYR_STANDIN(int, HwlOvl_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlOvl_Connect", [&] { return VYR_REAL(HwlOvl_Connect)(handle, component, party); }, handle, component, party);
}
VYR_STANDIN(int, HwlOvl_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlOvl_Disconnect", [&] { return VYR_REAL(HwlOvl_Disconnect)(handle, component, party); }, handle, component, party);
}
// options is an output here and a plain word in HwlOvl_SetUserOptions. A module that reads,
// changes and writes back the options therefore shows its final value in the setter's step.
VYR_STANDIN(int, HwlOvl_GetUserOptions, (HWL_HANDLE handle, uint32_t* options)) {
  return avsmtest::pass<int>(
      "HwlOvl_GetUserOptions", [&] { return VYR_REAL(HwlOvl_GetUserOptions)(handle, options); }, handle, options);
}
// request isn't const, so results can come back in the same record. The journal is written before
// that, and only with the address.
VYR_STANDIN(int, HwlOvl_LBCalcBufSize, (HWL_HANDLE loopback, OvlLBBufRequest* request)) {
  return avsmtest::pass<int>(
      "HwlOvl_LBCalcBufSize", [&] { return VYR_REAL(HwlOvl_LBCalcBufSize)(loopback, request); }, loopback, request);
}
VYR_STANDIN(int, HwlOvl_LBClose, (HWL_HANDLE loopback)) {
  return avsmtest::pass<int>("HwlOvl_LBClose", [&] { return VYR_REAL(HwlOvl_LBClose)(loopback); }, loopback);
}
// The loopback handle that comes back is the one the other LB wrappers take, so its value appears
// in the journal from the first of those calls on.
VYR_STANDIN(int, HwlOvl_LBOpen, (HWL_HANDLE handle, HWL_HANDLE* loopback)) {
  return avsmtest::pass<int>("HwlOvl_LBOpen", [&] { return VYR_REAL(HwlOvl_LBOpen)(handle, loopback); }, handle, loopback);
}
// Recorded as pointer and as contents, so a null buffer can be told from a buffer record of zeros,
// which value_of alone would make look alike.
VYR_STANDIN(int, HwlOvl_LBSetBuffer, (HWL_HANDLE loopback, const OvlLBBuffer* buffer)) {
  return avsmtest::pass<int>(
      "HwlOvl_LBSetBuffer", [&] { return VYR_REAL(HwlOvl_LBSetBuffer)(loopback, buffer); }, loopback, buffer, value_of(buffer));
}
VYR_STANDIN(int, HwlOvl_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open)) {
  return avsmtest::pass<int>(
      "HwlOvl_Open", [&] { return VYR_REAL(HwlOvl_Open)(handle, context, name, mode, already_open); }, handle, context, name,
      mode, already_open);
}
// alignment is left out of the record: the step has handle and format only. It is still passed to
// the library, so the module gets its answer whenever the call is real.
VYR_STANDIN(int, HwlOvl_SetSrcFormat, (HWL_HANDLE handle, uint32_t format, uint32_t* alignment)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetSrcFormat", [&] { return VYR_REAL(HwlOvl_SetSrcFormat)(handle, format, alignment); }, handle, format);
}
// update is recorded beside the offset, so a test can tell apart two calls that set the same
// offset but differ in that flag.
VYR_STANDIN(int, HwlOvl_SetSrcOffset, (HWL_HANDLE handle, uint32_t offset, uint32_t update)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetSrcOffset", [&] { return VYR_REAL(HwlOvl_SetSrcOffset)(handle, offset, update); }, handle, offset, update);
}
// The 16-bit sizes are widened so that the journal gets 32-bit words like those of the other
// wrappers; 1920 by 1080 is recorded as 1920 and 1080. The braces allow only conversions that
// can't lose bits. pitch is an output and isn't recorded.
VYR_STANDIN(int, HwlOvl_SetSrcWindowSize, (HWL_HANDLE handle, uint16_t width, uint16_t height, uint32_t* pitch)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetSrcWindowSize", [&] { return VYR_REAL(HwlOvl_SetSrcWindowSize)(handle, width, height, pitch); }, handle,
      uint32_t{width}, uint32_t{height});
}
// The contents of the rectangle come after preserve_aspect, so the step has one value more than
// the function has arguments: handle, pointer, flag, rectangle. Expected steps must be written in
// that order.
VYR_STANDIN(int, HwlOvl_SetDstWindow, (HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetDstWindow", [&] { return VYR_REAL(HwlOvl_SetDstWindow)(handle, rect, preserve_aspect); }, handle, rect,
      preserve_aspect, value_of(rect));
}
VYR_STANDIN(int, HwlOvl_SetOverlayMode, (HWL_HANDLE handle, uint32_t mode)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetOverlayMode", [&] { return VYR_REAL(HwlOvl_SetOverlayMode)(handle, mode); }, handle, mode);
}
VYR_STANDIN(int, HwlOvl_SetUserOptions, (HWL_HANDLE handle, uint32_t options)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetUserOptions", [&] { return VYR_REAL(HwlOvl_SetUserOptions)(handle, options); }, handle, options);
}
// The order of the three handles is what the call is about, so they are recorded by position. An
// unused place can be compared like any other value.
VYR_STANDIN(int, HwlOvl_SetZOrder, (HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetZOrder", [&] { return VYR_REAL(HwlOvl_SetZOrder)(first, second, third); }, first, second, third);
}
VYR_STANDIN(int, HwlSPDIF_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlSPDIF_Close", [&] { return VYR_REAL(HwlSPDIF_Close)(handle); }, handle);
}
// mute is an argument, so muting and unmuting share one key: a fail with times 1 hits whichever of
// the two comes first.
VYR_STANDIN(int, HwlSPDIF_Mute, (HWL_HANDLE handle, uint32_t mute)) {
  return avsmtest::pass<int>("HwlSPDIF_Mute", [&] { return VYR_REAL(HwlSPDIF_Mute)(handle, mute); }, handle, mute);
}
VYR_STANDIN(int, HwlSPDIF_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlSPDIF_Open", [&] { return VYR_REAL(HwlSPDIF_Open)(handle, context, name, sharing, existed); }, handle, context, name,
      sharing, existed);
}
// The status bytes are journalled by address only; the channel word is recorded by value.
VYR_STANDIN(int, HwlSPDIF_SetChannelStatus, (HWL_HANDLE handle, uint32_t channels, const uint8_t* status)) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetChannelStatus", [&] { return VYR_REAL(HwlSPDIF_SetChannelStatus)(handle, channels, status); }, handle,
      channels, status);
}
// outputs points to words whose number isn't stated here, so the wrapper passes the address on and
// doesn't read through it.
VYR_STANDIN(int, HwlSPDIF_SetConfig, (HWL_HANDLE handle, const uint32_t* outputs)) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetConfig", [&] { return VYR_REAL(HwlSPDIF_SetConfig)(handle, outputs); }, handle, outputs);
}
VYR_STANDIN(int, HwlSPDIF_SetMode, (HWL_HANDLE handle, const HwlSPDIFDeviceMode* deviceMode)) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetMode", [&] { return VYR_REAL(HwlSPDIF_SetMode)(handle, deviceMode); }, handle, deviceMode);
}
// count says how many records buffers points to, and only that number goes into the journal by
// value. HwlSi_RemoveBuffer, further down, records the contents of its first buffer instead.
VYR_STANDIN(int, HwlSi_AppendBuffer, (HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers)) {
  return avsmtest::pass<int>(
      "HwlSi_AppendBuffer", [&] { return VYR_REAL(HwlSi_AppendBuffer)(si, count, buffers); }, si, count, buffers);
}
VYR_STANDIN(int, HwlSi_Close, (HWL_HANDLE si)) {
  return avsmtest::pass<int>("HwlSi_Close", [&] { return VYR_REAL(HwlSi_Close)(si); }, si);
}
// The connect call has a point argument that the disconnect call lacks, so a test matching the
// pairs compares only the stream, the sink type and the sink.
VYR_STANDIN(int, HwlSi_Connect, (HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink, uint32_t point)) {
  return avsmtest::pass<int>(
      "HwlSi_Connect", [&] { return VYR_REAL(HwlSi_Connect)(si, sink_type, sink, point); }, si, sink_type, sink, point);
}
VYR_STANDIN(int, HwlSi_Disconnect, (HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink)) {
  return avsmtest::pass<int>(
      "HwlSi_Disconnect", [&] { return VYR_REAL(HwlSi_Disconnect)(si, sink_type, sink); }, si, sink_type, sink);
}
// Both ends are given by pointer and recorded by pointer, in the order from, then to. The test can
// tell the ends apart only if the module keeps them in different variables.
VYR_STANDIN(int, HwlSi_LinkBuffer, (HWL_HANDLE si, const HWL_SI_BUFFER_INFO* from, const HWL_SI_BUFFER_INFO* to)) {
  return avsmtest::pass<int>("HwlSi_LinkBuffer", [&] { return VYR_REAL(HwlSi_LinkBuffer)(si, from, to); }, si, from, to);
}
// One argument more than most Open calls: buffer_type comes last and is recorded by value.
VYR_STANDIN(int, HwlSi_Open,
            (HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
             uint32_t buffer_type)) {
  return avsmtest::pass<int>(
      "HwlSi_Open", [&] { return VYR_REAL(HwlSi_Open)(handle, chip, name, mode, exists, buffer_type); }, handle, chip, name, mode,
      exists, buffer_type);
}
VYR_STANDIN(int, HwlSi_SetDataTransform, (HWL_HANDLE si, uint32_t transform)) {
  return avsmtest::pass<int>(
      "HwlSi_SetDataTransform", [&] { return VYR_REAL(HwlSi_SetDataTransform)(si, transform); }, si, transform);
}
// The amount is in bytes, as the module passed it; the wrapper doesn't round or check it.
VYR_STANDIN(int, HwlSi_SetFifoLag, (HWL_HANDLE si, uint32_t bytes)) {
  return avsmtest::pass<int>("HwlSi_SetFifoLag", [&] { return VYR_REAL(HwlSi_SetFifoLag)(si, bytes); }, si, bytes);
}
VYR_STANDIN(int, HwlSi_SetMemoryType, (HWL_HANDLE si, uint32_t type)) {
  return avsmtest::pass<int>("HwlSi_SetMemoryType", [&] { return VYR_REAL(HwlSi_SetMemoryType)(si, type); }, si, type);
}
VYR_STANDIN(int, HwlStc_Close, (HWL_HANDLE stc)) {
  return avsmtest::pass<int>("HwlStc_Close", [&] { return VYR_REAL(HwlStc_Close)(stc); }, stc);
}
// The clock's links are recorded with the party's type and handle, so a test can see which decoder
// was tied to which clock.
VYR_STANDIN(int, HwlStc_Connect, (HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlStc_Connect", [&] { return VYR_REAL(HwlStc_Connect)(stc, party_type, party); }, stc, party_type, party);
}
VYR_STANDIN(int, HwlStc_Disconnect, (HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party)) {
  return avsmtest::pass<int>(
      "HwlStc_Disconnect", [&] { return VYR_REAL(HwlStc_Disconnect)(stc, party_type, party); }, stc, party_type, party);
}
// Both arguments are handles of the same C type, so swapping them would compile. The journal keeps
// their order, audio first, which lets a test catch such a swap.
VYR_STANDIN(int, HwlStc_AudioAttachVideo, (HWL_HANDLE audio, HWL_HANDLE video)) {
  return avsmtest::pass<int>(
      "HwlStc_AudioAttachVideo", [&] { return VYR_REAL(HwlStc_AudioAttachVideo)(audio, video); }, audio, video);
}
// This call and its two extended forms have separate names and so separate replacements. If one
// form is built on another inside the library, the inner call runs at depth 1 and only the form
// the module chose is recorded.
VYR_STANDIN(int, Hwl_AudioContainerBind, (HWL_HANDLE handle, uint32_t flags, uint32_t output)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerBind", [&] { return VYR_REAL(Hwl_AudioContainerBind)(handle, flags, output); }, handle, flags, output);
}
VYR_STANDIN(int, Hwl_AudioContainerBindEx, (HWL_HANDLE handle, uint32_t flags, uint32_t output, uint32_t master)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerBindEx", [&] { return VYR_REAL(Hwl_AudioContainerBindEx)(handle, flags, output, master); }, handle,
      flags, output, master);
}
// Adds a source handle at the end; the first four arguments are in the same order as in the
// shorter forms, so an expected step can be extended from theirs.
VYR_STANDIN(int, Hwl_AudioContainerBindEx1,
            (HWL_HANDLE handle, uint32_t flags, uint32_t output, uint32_t master, HWL_HANDLE source)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerBindEx1", [&] { return VYR_REAL(Hwl_AudioContainerBindEx1)(handle, flags, output, master, source); },
      handle, flags, output, master, source);
}
// The rate in hertz and the multiplier are recorded as given, for example 48000 and 256, not as
// their product.
VYR_STANDIN(int, Hwl_AudioContainerSetFs, (HWL_HANDLE handle, uint32_t hz, uint32_t multiplier)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerSetFs", [&] { return VYR_REAL(Hwl_AudioContainerSetFs)(handle, hz, multiplier); }, handle, hz,
      multiplier);
}
VYR_STANDIN(int, Hwl_AudioContainerSetFsEx, (HWL_HANDLE handle, uint32_t hz, uint32_t multiplier)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerSetFsEx", [&] { return VYR_REAL(Hwl_AudioContainerSetFsEx)(handle, hz, multiplier); }, handle, hz,
      multiplier);
}
// on switches the extraction both ways under one key. HwlStc_ForceLoadPcr, further down, is a
// separate call.
VYR_STANDIN(int, HwlStc_ExtractPcr, (HWL_HANDLE stc, uint32_t on)) {
  return avsmtest::pass<int>("HwlStc_ExtractPcr", [&] { return VYR_REAL(HwlStc_ExtractPcr)(stc, on); }, stc, on);
}
VYR_STANDIN(int, HwlStc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist)) {
  return avsmtest::pass<int>(
      "HwlStc_Open", [&] { return VYR_REAL(HwlStc_Open)(handle, context, name, mode, exist); }, handle, context, name, mode,
      exist);
}
VYR_STANDIN(int, HwlStc_SetClkSource, (HWL_HANDLE stc, uint32_t source)) {
  return avsmtest::pass<int>("HwlStc_SetClkSource", [&] { return VYR_REAL(HwlStc_SetClkSource)(stc, source); }, stc, source);
}
// Has no argument for the choice: the handle itself says which clock becomes primary, so the last
// recorded call of this name decides which one the module asked for.
VYR_STANDIN(int, HwlStc_SetPrimary, (HWL_HANDLE stc)) {
  return avsmtest::pass<int>("HwlStc_SetPrimary", [&] { return VYR_REAL(HwlStc_SetPrimary)(stc); }, stc);
}
VYR_STANDIN(int, HwlStc_SetRecoveryMode, (HWL_HANDLE stc, uint32_t mode)) {
  return avsmtest::pass<int>("HwlStc_SetRecoveryMode", [&] { return VYR_REAL(HwlStc_SetRecoveryMode)(stc, mode); }, stc, mode);
}
VYR_STANDIN(int, HwlVc_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlVc_Close", [&] { return VYR_REAL(HwlVc_Close)(handle); }, handle);
}
// The table is an input without a type, so the journal gets its address and length. The argument
// named unused is forwarded and recorded all the same.
VYR_STANDIN(int, HwlVc_ModeDetectLoadVgaLUT, (HWL_HANDLE handle, const void* table, uint32_t length, uint32_t unused)) {
  return avsmtest::pass<int>(
      "HwlVc_ModeDetectLoadVgaLUT", [&] { return VYR_REAL(HwlVc_ModeDetectLoadVgaLUT)(handle, table, length, unused); }, handle,
      table, length, unused);
}
// Opens the capture unit; its configuration calls come in the next section. Failing this one lets
// a test see whether the module still tries those without a handle.
VYR_STANDIN(int, HwlVc_Open,
            (HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed)) {
  return avsmtest::pass<int>(
      "HwlVc_Open", [&] { return VYR_REAL(HwlVc_Open)(handle, context, name, mode, existed); }, handle, context, name, mode,
      existed);
}
VYR_STANDIN(int, HwlVdc_Connect, (HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay)) {
  return avsmtest::pass<int>(
      "HwlVdc_Connect", [&] { return VYR_REAL(HwlVdc_Connect)(handle, party_type, overlay); }, handle, party_type, overlay);
}
VYR_STANDIN(int, HwlVdc_Disconnect, (HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay)) {
  return avsmtest::pass<int>(
      "HwlVdc_Disconnect", [&] { return VYR_REAL(HwlVdc_Disconnect)(handle, party_type, overlay); }, handle, party_type, overlay);
}
// Recorded along with the two link calls above, so a test can check that the decoder is
// disconnected from its overlay before it is closed.
VYR_STANDIN(int, HwlVdc_Close, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("HwlVdc_Close", [&] { return VYR_REAL(HwlVdc_Close)(handle); }, handle);
}
// exists is an int pointer here, while the other Open wrappers use uint32_t. The signature has to
// keep the library's own type to match its declaration.
VYR_STANDIN(int, HwlVdc_Open, (HWL_HANDLE* out, HwlProcessContext* chip, uint32_t name, uint32_t mode, int* exists)) {
  return avsmtest::pass<int>(
      "HwlVdc_Open", [&] { return VYR_REAL(HwlVdc_Open)(out, chip, name, mode, exists); }, out, chip, name, mode, exists);
}
VYR_STANDIN(int, HwlVdc_SetStreamType, (HWL_HANDLE handle, uint32_t stream_type)) {
  return avsmtest::pass<int>(
      "HwlVdc_SetStreamType", [&] { return VYR_REAL(HwlVdc_SetStreamType)(handle, stream_type); }, handle, stream_type);
}
// The enable word covers both directions, so starting and ending synchronisation are successive
// steps of the same name with different values.
VYR_STANDIN(int, HwlVdc_SynchronizeVideo, (HWL_HANDLE handle, uint32_t enable)) {
  return avsmtest::pass<int>(
      "HwlVdc_SynchronizeVideo", [&] { return VYR_REAL(HwlVdc_SynchronizeVideo)(handle, enable); }, handle, enable);
}
VYR_STANDIN(int, Hwl_AudioContainerClose, (HWL_HANDLE handle)) {
  return avsmtest::pass<int>("Hwl_AudioContainerClose", [&] { return VYR_REAL(Hwl_AudioContainerClose)(handle); }, handle);
}
// The new handle is the third argument, not the first, and oversampling is signed, so a negative
// value is recorded as negative.
VYR_STANDIN(int, Hwl_AudioContainerOpen,
            (HwlProcessContext* context, uint32_t id, HWL_HANDLE* handle, uint32_t value, int32_t oversampling)) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerOpen", [&] { return VYR_REAL(Hwl_AudioContainerOpen)(context, id, handle, value, oversampling); },
      context, id, handle, value, oversampling);
}
// The context comes back through a pointer to a pointer. It is what the Open wrappers take, so
// failing this call is the earliest point at which a test can cut off the chip's set-up.
VYR_STANDIN(int, Hwl_Open, (uint32_t chip, HwlProcessContext** context)) {
  return avsmtest::pass<int>("Hwl_Open", [&] { return VYR_REAL(Hwl_Open)(chip, context); }, chip, context);
}
// The result is the event's id, not a status. A code given to fail arrives as an unsigned number,
// so 0 stays 0 and -1 becomes 0xFFFFFFFF; the test picks the one the module should see.
VYR_STANDIN(uint32_t, VyrCore_EventCreate, (uint32_t key, int32_t initial_state)) {
  return avsmtest::pass<uint32_t>(
      "VyrCore_EventCreate", [&] { return VYR_REAL(VyrCore_EventCreate)(key, initial_state); }, key, initial_state);
}
// The step is in the journal before the wait begins, and no lock of this code is held while
// waiting, so another thread can go on calling wrappers and signal the event. A replaced wait
// returns at once and doesn't reset the event.
VYR_STANDIN(int, VyrCore_EventWait, (uint32_t id, int32_t auto_reset, int32_t timeout)) {
  return avsmtest::pass<int>(
      "VyrCore_EventWait", [&] { return VYR_REAL(VyrCore_EventWait)(id, auto_reset, timeout); }, id, auto_reset, timeout);
}
// Returns an address, so any replacement gives null, even fail with a code of 0 or 1.
VYR_STANDIN(void*, VyrCore_GetAperVirtBaseAddr, (int chip, int aperture)) {
  return avsmtest::pass<void*>(
      "VyrCore_GetAperVirtBaseAddr", [&] { return VYR_REAL(VyrCore_GetAperVirtBaseAddr)(chip, aperture); }, chip, aperture);
}
// The way to test running out of memory: fail("VyrCore_MemAlloc", 0, 1, 2) lets two watched
// allocations through and makes the third return null. The code doesn't matter.
VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) {
  return avsmtest::pass<void*>("VyrCore_MemAlloc", [&] { return VYR_REAL(VyrCore_MemAlloc)(size); }, size);
}
// Gives an id like VyrCore_EventCreate, with the same conversion of a fail code to unsigned.
VYR_STANDIN(uint32_t, VyrCore_MutexCreate, (uint32_t key)) {
  return avsmtest::pass<uint32_t>("VyrCore_MutexCreate", [&] { return VYR_REAL(VyrCore_MutexCreate)(key); }, key);
}
// A replaced lock answers without taking the mutex, and a replaced unlock doesn't release it.
// Replacing only one of the two leaves the real mutex out of step with what the module believes,
// so a test usually has to treat them as a pair.
VYR_STANDIN(int, VyrCore_MutexLock, (uint32_t id, int32_t timeout)) {
  return avsmtest::pass<int>("VyrCore_MutexLock", [&] { return VYR_REAL(VyrCore_MutexLock)(id, timeout); }, id, timeout);
}
VYR_STANDIN(int, VyrCore_MutexUnlock, (uint32_t id)) {
  return avsmtest::pass<int>("VyrCore_MutexUnlock", [&] { return VYR_REAL(VyrCore_MutexUnlock)(id); }, id);
}
// The watch doesn't pass to the new task: its thread starts with both counters at zero, so its
// calls are forwarded unrecorded. With the call replaced no task is created and entry never runs,
// which lets a test call the entry itself on a watched thread.
VYR_STANDIN(VyrCore_TaskId, VyrCore_TaskCreate, (VyrCore_TaskEntry entry, void* arg, uint32_t priority_code)) {
  return avsmtest::pass<VyrCore_TaskId>(
      "VyrCore_TaskCreate", [&] { return VYR_REAL(VyrCore_TaskCreate)(entry, arg, priority_code); }, entry, arg, priority_code);
}
// Channel and offset are journalled as addresses, size, alignment and flags by value. When
// replaced, the module gets null and this wrapper supplies no offset. Failing it is separate from
// failing VyrCore_MemAlloc.
VYR_STANDIN(void*, VyrCore_VideoMemAlloc,
            (int chip, uint32_t* channel, uint32_t size, uint32_t alignment, uint32_t* offset, uint32_t flags)) {
  return avsmtest::pass<void*>(
      "VyrCore_VideoMemAlloc", [&] { return VYR_REAL(VyrCore_VideoMemAlloc)(chip, channel, size, alignment, offset, flags); },
      chip, channel, size, alignment, offset, flags);
}
// Takes the address VyrCore_VideoMemAlloc returned, so a test can match frees with allocations by
// that address. A replaced free leaves the block allocated in the library.
VYR_STANDIN(int, VyrCore_VideoMemFree, (int chip, void* address)) {
  return avsmtest::pass<int>(
      "VyrCore_VideoMemFree", [&] { return VYR_REAL(VyrCore_VideoMemFree)(chip, address); }, chip, address);
}
VYR_STANDIN(void, VyrCore_VideoMemSetName, (void* block, const char* text)) {
  // Comes before pass_void and doesn't depend on take, so the name is listed even when the call
  // itself is replaced. note_name has released the lock by the time pass_void needs it.
  avsmtest::note_name(block, text);
  avsmtest::pass_void("VyrCore_VideoMemSetName", [&] { VYR_REAL(VyrCore_VideoMemSetName)(block, text); }, block, text);
}
// Neither arguments nor a result: the step is the name alone, and replacing it means the format
// isn't sent.
VYR_STANDIN(void, bcm_hdmitx_SendOutputFormat, ()) {
  avsmtest::pass_void("bcm_hdmitx_SendOutputFormat", [&] { VYR_REAL(bcm_hdmitx_SendOutputFormat)(); });
}

// ---- The capture configuration, windows, lip-sync and adjustments ----------------------------

VYR_STANDIN(int, HwlVc_SetCapPortInpSrc, (HWL_HANDLE h, uint32_t source)) {
  return avsmtest::pass<int>("HwlVc_SetCapPortInpSrc", [&] { return VYR_REAL(HwlVc_SetCapPortInpSrc)(h, source); }, h, source);
}
VYR_STANDIN(int, HwlVc_SetCapClk, (HWL_HANDLE h, uint32_t clock)) {
  return avsmtest::pass<int>("HwlVc_SetCapClk", [&] { return VYR_REAL(HwlVc_SetCapClk)(h, clock); }, h, clock);
}
// Only the first word is recorded. A null mode is recorded as 0xFFFFFFFF, so it isn't mistaken for
// a first word of 0, as it would be with value_of.
VYR_STANDIN(int, HwlVc_SetHScalerMode, (HWL_HANDLE h, const uint32_t* mode)) {
  return avsmtest::pass<int>(
      "HwlVc_SetHScalerMode", [&] { return VYR_REAL(HwlVc_SetHScalerMode)(h, mode); }, h, mode ? mode[0] : 0xFFFFFFFFu);
}
// Horizontal comes before vertical, here as in the sync polarity call, and the numbers are
// recorded without being reduced: 2 and 1 stay 2 and 1.
VYR_STANDIN(int, HwlVc_SetCapDownScaleRatio, (HWL_HANDLE h, uint32_t horizontal, uint32_t vertical)) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapDownScaleRatio", [&] { return VYR_REAL(HwlVc_SetCapDownScaleRatio)(h, horizontal, vertical); }, h, horizontal,
      vertical);
}
VYR_STANDIN(int, HwlVc_SetCapPortWidth, (HWL_HANDLE h, uint32_t width)) {
  return avsmtest::pass<int>("HwlVc_SetCapPortWidth", [&] { return VYR_REAL(HwlVc_SetCapPortWidth)(h, width); }, h, width);
}
VYR_STANDIN(int, HwlVc_SetInputColorSpace, (HWL_HANDLE h, uint32_t space)) {
  return avsmtest::pass<int>("HwlVc_SetInputColorSpace", [&] { return VYR_REAL(HwlVc_SetInputColorSpace)(h, space); }, h, space);
}
VYR_STANDIN(int, HwlVc_SetPixelColorFormat, (HWL_HANDLE h, uint32_t format)) {
  return avsmtest::pass<int>(
      "HwlVc_SetPixelColorFormat", [&] { return VYR_REAL(HwlVc_SetPixelColorFormat)(h, format); }, h, format);
}
// The mode is a record, so a copy goes to the journal and the test can compare its fields. A null
// pointer gives a record of zeros.
VYR_STANDIN(int, HwlVc_SetColorConvMode, (HWL_HANDLE h, const VcColorConvMode* mode)) {
  return avsmtest::pass<int>(
      "HwlVc_SetColorConvMode", [&] { return VYR_REAL(HwlVc_SetColorConvMode)(h, mode); }, h, value_of(mode));
}
// The two coefficient tables are recorded by address, the type, ratio and pixel count by value.
// Their length isn't known to the wrapper, so it can't copy them.
VYR_STANDIN(
    int, HwlVc_SetScalerRatioCoeff,
    (HWL_HANDLE h, uint32_t type, uint32_t ratio, uint32_t pixels, const int16_t* luma, const int16_t* chroma)) {
  return avsmtest::pass<int>(
      "HwlVc_SetScalerRatioCoeff", [&] { return VYR_REAL(HwlVc_SetScalerRatioCoeff)(h, type, ratio, pixels, luma, chroma); }, h,
      type, ratio, pixels, luma, chroma);
}
// Both polarities are set by one call, so a failure keeps both from being applied.
VYR_STANDIN(int, HwlVc_SetCaptureHVSyncPolarity, (HWL_HANDLE h, uint32_t horizontal, uint32_t vertical)) {
  return avsmtest::pass<int>(
      "HwlVc_SetCaptureHVSyncPolarity", [&] { return VYR_REAL(HwlVc_SetCaptureHVSyncPolarity)(h, horizontal, vertical); }, h,
      horizontal, vertical);
}
VYR_STANDIN(int, HwlVc_SetVGAPhaseDetectMode, (HWL_HANDLE h, uint32_t mode, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlVc_SetVGAPhaseDetectMode", [&] { return VYR_REAL(HwlVc_SetVGAPhaseDetectMode)(h, mode, value); }, h, mode, value);
}
VYR_STANDIN(int, HwlVc_SetCapBusUsed, (HWL_HANDLE h, uint32_t bus)) {
  return avsmtest::pass<int>("HwlVc_SetCapBusUsed", [&] { return VYR_REAL(HwlVc_SetCapBusUsed)(h, bus); }, h, bus);
}
VYR_STANDIN(int, HwlVc_SetStreamFormat, (HWL_HANDLE h, uint32_t format)) {
  return avsmtest::pass<int>("HwlVc_SetStreamFormat", [&] { return VYR_REAL(HwlVc_SetStreamFormat)(h, format); }, h, format);
}
VYR_STANDIN(int, HwlVc_CapDeAvailable, (HWL_HANDLE h, uint32_t flag)) {
  return avsmtest::pass<int>("HwlVc_CapDeAvailable", [&] { return VYR_REAL(HwlVc_CapDeAvailable)(h, flag); }, h, flag);
}
VYR_STANDIN(int, HwlVc_SetVideoFormat, (HWL_HANDLE h, uint32_t format)) {
  return avsmtest::pass<int>("HwlVc_SetVideoFormat", [&] { return VYR_REAL(HwlVc_SetVideoFormat)(h, format); }, h, format);
}
// The colour space is also given to HwlVc_SetInputColorSpace. The two calls are recorded apart, so
// a test can check that the module gave both the same space.
VYR_STANDIN(int, HwlVc_SetColorConvTransferCharacteristics, (HWL_HANDLE h, uint32_t space)) {
  return avsmtest::pass<int>(
      "HwlVc_SetColorConvTransferCharacteristics", [&] { return VYR_REAL(HwlVc_SetColorConvTransferCharacteristics)(h, space); },
      h, space);
}
VYR_STANDIN(int, HwlVc_SetCaptureType, (HWL_HANDLE h, uint32_t type)) {
  return avsmtest::pass<int>("HwlVc_SetCaptureType", [&] { return VYR_REAL(HwlVc_SetCaptureType)(h, type); }, h, type);
}
// on is a flag under one name, so turning the inversion off is recorded as well and isn't to be
// confused with not calling at all.
VYR_STANDIN(int, HwlVc_SetFieldPolarityInvert, (HWL_HANDLE h, uint32_t on)) {
  return avsmtest::pass<int>(
      "HwlVc_SetFieldPolarityInvert", [&] { return VYR_REAL(HwlVc_SetFieldPolarityInvert)(h, on); }, h, on);
}
VYR_STANDIN(int, HwlVc_SetVbiFormat, (HWL_HANDLE h, uint32_t format)) {
  return avsmtest::pass<int>("HwlVc_SetVbiFormat", [&] { return VYR_REAL(HwlVc_SetVbiFormat)(h, format); }, h, format);
}
// The window is passed by value, so the journal gets its contents directly and there is no null
// case.
VYR_STANDIN(int, HwlVc_SetCcXdsWindow, (HWL_HANDLE h, HwlVcWindow window)) {
  return avsmtest::pass<int>("HwlVc_SetCcXdsWindow", [&] { return VYR_REAL(HwlVc_SetCcXdsWindow)(h, window); }, h, window);
}
// This call, the active window and the VBI rectangle below all take the same rectangle type by
// value. Only the recorded name tells which area was set.
VYR_STANDIN(int, HwlVc_SetVideoRectangle, (HWL_HANDLE h, HWL_RECT rect)) {
  return avsmtest::pass<int>("HwlVc_SetVideoRectangle", [&] { return VYR_REAL(HwlVc_SetVideoRectangle)(h, rect); }, h, rect);
}
VYR_STANDIN(int, HwlVc_SetActiveWindow, (HWL_HANDLE h, HWL_RECT rect)) {
  return avsmtest::pass<int>("HwlVc_SetActiveWindow", [&] { return VYR_REAL(HwlVc_SetActiveWindow)(h, rect); }, h, rect);
}
// The name has a capital C in HwlVC, unlike its neighbours, and the key follows it.
// fail("HwlVc_SetFirstFieldDetectRange", ...) would store an entry that no call ever takes.
VYR_STANDIN(int, HwlVC_SetFirstFieldDetectRange, (HWL_HANDLE h, uint32_t start, uint32_t end, uint32_t enable)) {
  return avsmtest::pass<int>(
      "HwlVC_SetFirstFieldDetectRange", [&] { return VYR_REAL(HwlVC_SetFirstFieldDetectRange)(h, start, end, enable); }, h, start,
      end, enable);
}
VYR_STANDIN(int, HwlVc_SetVideoBuffSwitchMode, (HWL_HANDLE h, uint32_t mode)) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoBuffSwitchMode", [&] { return VYR_REAL(HwlVc_SetVideoBuffSwitchMode)(h, mode); }, h, mode);
}
VYR_STANDIN(int, HwlVc_SetAspectRatio, (HWL_HANDLE h, uint32_t code)) {
  return avsmtest::pass<int>("HwlVc_SetAspectRatio", [&] { return VYR_REAL(HwlVc_SetAspectRatio)(h, code); }, h, code);
}
// Journalled by value only, without the pointer, so the step stays the same from run to run
// wherever the module keeps the record.
VYR_STANDIN(int, HwlVc_SetCaptureMode, (HWL_HANDLE h, const HwlVcCaptureMode* mode)) {
  return avsmtest::pass<int>("HwlVc_SetCaptureMode", [&] { return VYR_REAL(HwlVc_SetCaptureMode)(h, mode); }, h, value_of(mode));
}
// The alignment comes back through the pointer. If the call is replaced, sizes the module works
// out from it rest on what its variable held before.
VYR_STANDIN(int, HwlVc_GetDataAlignment, (HWL_HANDLE h, uint32_t component, uint32_t type, uint32_t* alignment)) {
  return avsmtest::pass<int>(
      "HwlVc_GetDataAlignment", [&] { return VYR_REAL(HwlVc_GetDataAlignment)(h, component, type, alignment); }, h, component,
      type, alignment);
}
// The ten arguments are recorded in the order of the signature, all by value. Eight neighbours
// have the same type, so a swapped pair would compile and shows only when the step is compared by
// position.
VYR_STANDIN(int, HwlVc_SetPlanarBuffers,
            (HWL_HANDLE h, uint32_t kind, uint32_t o1, uint32_t o2, uint32_t s1, uint32_t s2, uint32_t p1, uint32_t p2,
             uint32_t count, uint32_t height)) {
  return avsmtest::pass<int>(
      "HwlVc_SetPlanarBuffers", [&] { return VYR_REAL(HwlVc_SetPlanarBuffers)(h, kind, o1, o2, s1, s2, p1, p2, count, height); },
      h, kind, o1, o2, s1, s2, p1, p2, count, height);
}
// Records the pointer, the count and the first address. With three buffers, a step ends in 3 and
// the address of buffer 0; the other two addresses aren't recorded. A count of 0 gives 0 without
// reading the list.
VYR_STANDIN(int, HwlVc_SetVbiBuffers, (HWL_HANDLE h, const uint32_t* addresses, uint32_t count)) {
  return avsmtest::pass<int>(
      "HwlVc_SetVbiBuffers", [&] { return VYR_REAL(HwlVc_SetVbiBuffers)(h, addresses, count); }, h, addresses, count,
      first_of(addresses, count));
}
VYR_STANDIN(int, HwlVc_SetVbiRectangle, (HWL_HANDLE h, HWL_RECT rect)) {
  return avsmtest::pass<int>("HwlVc_SetVbiRectangle", [&] { return VYR_REAL(HwlVc_SetVbiRectangle)(h, rect); }, h, rect);
}
// Like the VBI form, but pitch stands between the count and the first address in the step, so the
// first address is the fifth value.
VYR_STANDIN(int, HwlVc_SetVideoBuffers, (HWL_HANDLE h, const uint32_t* addresses, uint32_t count, uint32_t pitch)) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoBuffers", [&] { return VYR_REAL(HwlVc_SetVideoBuffers)(h, addresses, count, pitch); }, h, addresses, count,
      pitch, first_of(addresses, count));
}
// Stop, start, pause and resume each have a key and a flags word. As steps are recorded at the
// moment of the call, their order in the journal is the order in which the module drove the
// capture.
VYR_STANDIN(int, HwlVc_Stop, (HWL_HANDLE h, uint32_t flags)) {
  return avsmtest::pass<int>("HwlVc_Stop", [&] { return VYR_REAL(HwlVc_Stop)(h, flags); }, h, flags);
}
VYR_STANDIN(int, HwlVc_Start, (HWL_HANDLE h, uint32_t flags)) {
  return avsmtest::pass<int>("HwlVc_Start", [&] { return VYR_REAL(HwlVc_Start)(h, flags); }, h, flags);
}
VYR_STANDIN(int, HwlVc_Pause, (HWL_HANDLE h, uint32_t flags)) {
  return avsmtest::pass<int>("HwlVc_Pause", [&] { return VYR_REAL(HwlVc_Pause)(h, flags); }, h, flags);
}
VYR_STANDIN(int, HwlVc_Resume, (HWL_HANDLE h, uint32_t flags)) {
  return avsmtest::pass<int>("HwlVc_Resume", [&] { return VYR_REAL(HwlVc_Resume)(h, flags); }, h, flags);
}
// The read-back of HwlVc_SetVideoBuffers: even count and pitch are pointers here, so the step has
// no buffer data, only where the module wants it put.
VYR_STANDIN(int, HwlVc_GetVideoBuffers, (HWL_HANDLE h, uint32_t* addresses, uint32_t* count, uint32_t* pitch)) {
  return avsmtest::pass<int>(
      "HwlVc_GetVideoBuffers", [&] { return VYR_REAL(HwlVc_GetVideoBuffers)(h, addresses, count, pitch); }, h, addresses, count,
      pitch);
}
// kind is the only input besides the handle. The other eight are outputs, so replacing this call
// leaves eight of the module's variables unwritten by the library.
VYR_STANDIN(int, HwlVc_GetPlanarBuffers,
            (HWL_HANDLE h, uint32_t kind, uint32_t* o1, uint32_t* o2, uint32_t* s1, uint32_t* s2, uint32_t* p1,
             uint32_t* p2, uint32_t* count, uint32_t* height)) {
  return avsmtest::pass<int>(
      "HwlVc_GetPlanarBuffers", [&] { return VYR_REAL(HwlVc_GetPlanarBuffers)(h, kind, o1, o2, s1, s2, p1, p2, count, height); },
      h, kind, o1, o2, s1, s2, p1, p2, count, height);
}
// apply is recorded next to the phase, which shows whether a value was only given or also meant to
// take effect with this call.
VYR_STANDIN(int, HwlVc_SetPhaseAdjust, (HWL_HANDLE h, uint32_t phase, uint32_t apply)) {
  return avsmtest::pass<int>(
      "HwlVc_SetPhaseAdjust", [&] { return VYR_REAL(HwlVc_SetPhaseAdjust)(h, phase, apply); }, h, phase, apply);
}
// The function and cookie are recorded as registered. The capture library calls the function
// directly, so a callback on another thread is recorded only if that thread has a Watch of its
// own.
VYR_STANDIN(int, HwlVc_vidCallbackEnable, (HWL_HANDLE h, VcDataCallback function, void* cookie)) {
  return avsmtest::pass<int>(
      "HwlVc_vidCallbackEnable", [&] { return VYR_REAL(HwlVc_vidCallbackEnable)(h, function, cookie); }, h, function, cookie);
}
VYR_STANDIN(int, HwlVc_vidCallbackDisable, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlVc_vidCallbackDisable", [&] { return VYR_REAL(HwlVc_vidCallbackDisable)(h); }, h);
}
VYR_STANDIN(int, HwlAvdc_SetConfig, (HWL_HANDLE h, uint32_t option, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlAvdc_SetConfig", [&] { return VYR_REAL(HwlAvdc_SetConfig)(h, option, value); }, h, option, value);
}
// The stream is a void pointer in this signature, not HWL_HANDLE as in its neighbours. count and
// buffers are pointers the library can write to, so no buffer contents are recorded.
VYR_STANDIN(int, HwlSi_GetBufferChain, (void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers)) {
  return avsmtest::pass<int>(
      "HwlSi_GetBufferChain", [&] { return VYR_REAL(HwlSi_GetBufferChain)(si, count, buffers); }, si, count, buffers);
}
// count may be larger than one, but only the first buffer's contents are recorded, together with
// the count. If first is null, the record is zeros.
VYR_STANDIN(int, HwlSi_RemoveBuffer, (HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first)) {
  return avsmtest::pass<int>(
      "HwlSi_RemoveBuffer", [&] { return VYR_REAL(HwlSi_RemoveBuffer)(si, count, first); }, si, count, value_of(first));
}
VYR_STANDIN(int, HwlSi_Start, (HWL_HANDLE si)) {
  return avsmtest::pass<int>("HwlSi_Start", [&] { return VYR_REAL(HwlSi_Start)(si); }, si);
}
VYR_STANDIN(int, HwlSi_Stop, (HWL_HANDLE si)) {
  return avsmtest::pass<int>("HwlSi_Stop", [&] { return VYR_REAL(HwlSi_Stop)(si); }, si);
}
// The step isn't in the order of the signature: handle, the two output pointers, then the
// configuration by value at the end.
VYR_STANDIN(int, HwlVdc_GetFrameStoreSize,
            (HWL_HANDLE h, const HwlVdcPictureBuffers* config, uint32_t* size, uint32_t* alignment)) {
  return avsmtest::pass<int>(
      "HwlVdc_GetFrameStoreSize", [&] { return VYR_REAL(HwlVdc_GetFrameStoreSize)(h, config, size, alignment); }, h, size,
      alignment, value_of(config));
}
// config can be changed by the library. The copy is made before the call, so the journal shows
// what the module asked for, not what came back.
VYR_STANDIN(int, HwlVdc_SetPictureBuffersConfig, (HWL_HANDLE h, HwlVdcPictureBuffers* config)) {
  return avsmtest::pass<int>(
      "HwlVdc_SetPictureBuffersConfig", [&] { return VYR_REAL(HwlVdc_SetPictureBuffersConfig)(h, config); }, h, value_of(config));
}
// The callback receives its reports only while the real call is in force; with a replacement, a
// test can take the recorded callback and cookie as the sign of what would have been registered.
VYR_STANDIN(int, HwlOvl_CollectVideoDelay,
            (HWL_HANDLE h, OvlVideoDelayCallback callback, void* cookie, uint32_t period)) {
  return avsmtest::pass<int>(
      "HwlOvl_CollectVideoDelay", [&] { return VYR_REAL(HwlOvl_CollectVideoDelay)(h, callback, cookie, period); }, h, callback,
      cookie, period);
}
// Sets from a record, so the contents are recorded; the getter below fills a record, so only its
// address is. Expected steps for the two therefore differ in the type of their last value.
VYR_STANDIN(int, HwlOvl_SetCropWindow, (HWL_HANDLE h, uint32_t kind, const HWL_RECT* rect)) {
  return avsmtest::pass<int>(
      "HwlOvl_SetCropWindow", [&] { return VYR_REAL(HwlOvl_SetCropWindow)(h, kind, rect); }, h, kind, value_of(rect));
}
VYR_STANDIN(int, HwlOvl_GetCropWindow, (HWL_HANDLE h, uint32_t kind, HWL_RECT* rect)) {
  return avsmtest::pass<int>(
      "HwlOvl_GetCropWindow", [&] { return VYR_REAL(HwlOvl_GetCropWindow)(h, kind, rect); }, h, kind, rect);
}
VYR_STANDIN(int, HwlDisp_GetAspectRatio, (HWL_HANDLE h, uint32_t* ratio)) {
  return avsmtest::pass<int>("HwlDisp_GetAspectRatio", [&] { return VYR_REAL(HwlDisp_GetAspectRatio)(h, ratio); }, h, ratio);
}
// Adds enable and blank to the plain colour call and has its own key. The colour bytes are again
// recorded by address.
VYR_STANDIN(int, HwlDisp_SetBackgroundColourEx,
            (HWL_HANDLE h, const uint8_t* colour, uint32_t enable, uint32_t blank)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetBackgroundColourEx", [&] { return VYR_REAL(HwlDisp_SetBackgroundColourEx)(h, colour, enable, blank); }, h,
      colour, enable, blank);
}
// Format is recorded even when enable is 0, so a test has to give the value the module passes when
// it switches the feature off.
VYR_STANDIN(int, HwlDisp_SetVbiPassthru, (HWL_HANDLE h, uint32_t enable, uint32_t format)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetVbiPassthru", [&] { return VYR_REAL(HwlDisp_SetVbiPassthru)(h, enable, format); }, h, enable, format);
}
VYR_STANDIN(int, HwlDisp_FlushVbiQueue, (HWL_HANDLE h, uint32_t mask)) {
  return avsmtest::pass<int>("HwlDisp_FlushVbiQueue", [&] { return VYR_REAL(HwlDisp_FlushVbiQueue)(h, mask); }, h, mask);
}
// The block is recorded by address, the word of the call below by value.
VYR_STANDIN(int, HwlDisp_SetMacrovisionCps, (HWL_HANDLE h, const uint8_t* block)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetMacrovisionCps", [&] { return VYR_REAL(HwlDisp_SetMacrovisionCps)(h, block); }, h, block);
}
VYR_STANDIN(int, HwlDisp_SetMacrovisionCpc, (HWL_HANDLE h, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlDisp_SetMacrovisionCpc", [&] { return VYR_REAL(HwlDisp_SetMacrovisionCpc)(h, value); }, h, value);
}
// path and id are enough to tell which property was read. The value arrives through the pointer,
// while BCM_SetPathProperty records it as a signed number.
VYR_STANDIN(int32_t, BCM_GetPathProperty, (uint32_t path, uint32_t id, int32_t* value)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetPathProperty", [&] { return VYR_REAL(BCM_GetPathProperty)(path, id, value); }, path, id, value);
}
VYR_STANDIN(int32_t, BCM_SetPathProperty, (uint32_t path, uint32_t id, int32_t value)) {
  return avsmtest::pass<int32_t>(
      "BCM_SetPathProperty", [&] { return VYR_REAL(BCM_SetPathProperty)(path, id, value); }, path, id, value);
}
VYR_STANDIN(int32_t, BCM_GetProperty, (uint32_t id, int32_t* value)) {
  return avsmtest::pass<int32_t>("BCM_GetProperty", [&] { return VYR_REAL(BCM_GetProperty)(id, value); }, id, value);
}
// src and dst aren't const, so the library may rewrite them. Both are recorded twice: as pointers
// in their places and as copies at the end, taken before the call. The step thus keeps the
// rectangles that went in, which the module can no longer show once the call has returned.
VYR_STANDIN(int32_t, BCM_CalculateVideoRectangle,
            (uint32_t path, uint32_t unused, HWL_RECT* src, uint32_t src_code, HWL_RECT* dst, uint32_t dst_code,
             const uint32_t* mode)) {
  // A null mode is recorded as 0xFFFFFFFF, which keeps it apart from mode 0. The library itself
  // still gets the pointer, null or not.
  return avsmtest::pass<int32_t>(
      "BCM_CalculateVideoRectangle",
      [&] { return VYR_REAL(BCM_CalculateVideoRectangle)(path, unused, src, src_code, dst, dst_code, mode); }, path, unused, src,
      src_code, dst, dst_code, mode ? *mode : 0xFFFFFFFFu, value_of(src), value_of(dst));
}
VYR_STANDIN(int32_t, BCM_ApplyAnamorphicScalingRules, (uint32_t path, uint32_t mode)) {
  return avsmtest::pass<int32_t>(
      "BCM_ApplyAnamorphicScalingRules", [&] { return VYR_REAL(BCM_ApplyAnamorphicScalingRules)(path, mode); }, path, mode);
}
// The cached and the direct query have the same arguments and different names, so the journal
// shows which one the module relied on, and a test can fail the direct one alone.
VYR_STANDIN(int32_t, BCM_GetCachedLockStatus, (int32_t path, uint32_t* locked)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetCachedLockStatus", [&] { return VYR_REAL(BCM_GetCachedLockStatus)(path, locked); }, path, locked);
}
VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t path, uint32_t* locked)) {
  return avsmtest::pass<int32_t>("BCM_GetLockStatus", [&] { return VYR_REAL(BCM_GetLockStatus)(path, locked); }, path, locked);
}
VYR_STANDIN(int32_t, BCM_GetVGAHtotal, (int32_t path, uint32_t* total)) {
  return avsmtest::pass<int32_t>("BCM_GetVGAHtotal", [&] { return VYR_REAL(BCM_GetVGAHtotal)(path, total); }, path, total);
}
VYR_STANDIN(int32_t, BCM_GetDestination, (int32_t path, uint32_t* destinations)) {
  return avsmtest::pass<int32_t>(
      "BCM_GetDestination", [&] { return VYR_REAL(BCM_GetDestination)(path, destinations); }, path, destinations);
}
// The offset is unsigned here and signed in HwlAp_SetPtsOffset below. The same delay of -90 is
// recorded as 4294967206 by this wrapper and as -90 by the other, so expected steps can't share
// one number.
VYR_STANDIN(int, HwlAdc_SetPtsOffset, (HWL_HANDLE h, uint32_t offset)) {
  return avsmtest::pass<int>("HwlAdc_SetPtsOffset", [&] { return VYR_REAL(HwlAdc_SetPtsOffset)(h, offset); }, h, offset);
}
VYR_STANDIN(int, HwlAp_SetPtsOffset, (HWL_HANDLE h, int32_t offset)) {
  return avsmtest::pass<int>("HwlAp_SetPtsOffset", [&] { return VYR_REAL(HwlAp_SetPtsOffset)(h, offset); }, h, offset);
}
VYR_STANDIN(int, HwlApr_Start, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlApr_Start", [&] { return VYR_REAL(HwlApr_Start)(h); }, h);
}
VYR_STANDIN(int, HwlApr_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlApr_Stop", [&] { return VYR_REAL(HwlApr_Stop)(h); }, h);
}
// A real sleep delays the test by the full time. stand_in("VyrCore_Sleep") returns at once and
// still records the milliseconds, so the waits can be checked without spending them.
VYR_STANDIN(int, VyrCore_Sleep, (uint32_t milliseconds)) {
  return avsmtest::pass<int>("VyrCore_Sleep", [&] { return VYR_REAL(VyrCore_Sleep)(milliseconds); }, milliseconds);
}
// Has its own key and takes microseconds: 5000 here is as long as 5 in VyrCore_Sleep. A test that
// wants no waiting at all has to replace both.
VYR_STANDIN(int, VyrCore_SleepUs, (uint32_t microseconds)) {
  return avsmtest::pass<int>("VyrCore_SleepUs", [&] { return VYR_REAL(VyrCore_SleepUs)(microseconds); }, microseconds);
}
VYR_STANDIN(int, HwlI2SO_ResetIRQCounter, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlI2SO_ResetIRQCounter", [&] { return VYR_REAL(HwlI2SO_ResetIRQCounter)(h); }, h);
}

// ---- The streams' calls: starts and stops, reports, picture enable, the output switch ----

VYR_STANDIN(int, HwlAm_Stop, (HWL_HANDLE h, uint32_t reset)) {
  return avsmtest::pass<int>("HwlAm_Stop", [&] { return VYR_REAL(HwlAm_Stop)(h, reset); }, h, reset);
}
VYR_STANDIN(int, HwlAp_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAp_Stop", [&] { return VYR_REAL(HwlAp_Stop)(h); }, h);
}
VYR_STANDIN(int, HwlAdc_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAdc_Stop", [&] { return VYR_REAL(HwlAdc_Stop)(h); }, h);
}
// Start and stop of the mixer are separate names. The journal shows where each falls among the
// decoder, renderer and output calls, which is what a test of the start order looks at.
VYR_STANDIN(int, HwlAm_Start, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAm_Start", [&] { return VYR_REAL(HwlAm_Start)(h); }, h);
}
VYR_STANDIN(int, HwlAp_Start, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAp_Start", [&] { return VYR_REAL(HwlAp_Start)(h); }, h);
}
// mute is 1 or 0 in the same call, so hiding the picture and showing it again are two steps of one
// name, and skip can be used to fail the second.
VYR_STANDIN(int, HwlOvl_Mute, (HWL_HANDLE h, uint32_t mute)) {
  return avsmtest::pass<int>("HwlOvl_Mute", [&] { return VYR_REAL(HwlOvl_Mute)(h, mute); }, h, mute);
}
VYR_STANDIN(int, HwlStc_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlStc_Stop", [&] { return VYR_REAL(HwlStc_Stop)(h); }, h);
}
VYR_STANDIN(int, HwlVdc_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlVdc_Stop", [&] { return VYR_REAL(HwlVdc_Stop)(h); }, h);
}
// The demultiplexer is given by its number and the pipe by its filter handle. DMX_StartPipe
// records the same pair, so starts and stops can be matched.
VYR_STANDIN(int, DMX_StopPipe, (uint32_t dmx, HWL_HANDLE filter)) {
  return avsmtest::pass<int>("DMX_StopPipe", [&] { return VYR_REAL(DMX_StopPipe)(dmx, filter); }, dmx, filter);
}
VYR_STANDIN(int, HwlAdc_Start, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAdc_Start", [&] { return VYR_REAL(HwlAdc_Start)(h); }, h);
}
VYR_STANDIN(int, HwlAvdc_Stop, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAvdc_Stop", [&] { return VYR_REAL(HwlAvdc_Stop)(h); }, h);
}
// The user value is a 32-bit word here, not a pointer as in the other callback registrations, so
// it is recorded as a number.
VYR_STANDIN(int, HwlSi_Notify, (HWL_HANDLE h, HwlSiNotifyCallback callback, uint32_t user)) {
  return avsmtest::pass<int>("HwlSi_Notify", [&] { return VYR_REAL(HwlSi_Notify)(h, callback, user); }, h, callback, user);
}
// Starting the decoder takes a mode and stopping it doesn't, so the two steps differ in length.
VYR_STANDIN(int, HwlVdc_Start, (HWL_HANDLE h, uint32_t mode)) {
  return avsmtest::pass<int>("HwlVdc_Start", [&] { return VYR_REAL(HwlVdc_Start)(h, mode); }, h, mode);
}
VYR_STANDIN(int, DMX_StartPipe, (uint32_t dmx, HWL_HANDLE filter)) {
  return avsmtest::pass<int>("DMX_StartPipe", [&] { return VYR_REAL(DMX_StartPipe)(dmx, filter); }, dmx, filter);
}
VYR_STANDIN(int, HwlAvdc_Start, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlAvdc_Start", [&] { return VYR_REAL(HwlAvdc_Start)(h); }, h);
}
// Separate from HwlOvl_Mute: a test can check that the module enabled the overlay and unmuted it
// as two steps, and in which order.
VYR_STANDIN(int, HwlOvl_Enable, (HWL_HANDLE h, uint32_t enable)) {
  return avsmtest::pass<int>("HwlOvl_Enable", [&] { return VYR_REAL(HwlOvl_Enable)(h, enable); }, h, enable);
}
VYR_STANDIN(int, HwlStc_Resume, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlStc_Resume", [&] { return VYR_REAL(HwlStc_Resume)(h); }, h);
}
VYR_STANDIN(int, HwlDisp_SetPLL, (HWL_HANDLE h, uint32_t mode)) {
  return avsmtest::pass<int>("HwlDisp_SetPLL", [&] { return VYR_REAL(HwlDisp_SetPLL)(h, mode); }, h, mode);
}
VYR_STANDIN(int, HwlVdc_PlayFast, (HWL_HANDLE h, uint32_t speed)) {
  return avsmtest::pass<int>("HwlVdc_PlayFast", [&] { return VYR_REAL(HwlVdc_PlayFast)(h, speed); }, h, speed);
}
// pid is recorded by value with the clock handle after it, so a test can check which stream was
// selected and which clock it was tied to.
VYR_STANDIN(int, DMX_SetPidFilter, (uint32_t dmx, HWL_HANDLE filter, uint32_t pid, HWL_HANDLE stc)) {
  return avsmtest::pass<int>(
      "DMX_SetPidFilter", [&] { return VYR_REAL(DMX_SetPidFilter)(dmx, filter, pid, stc); }, dmx, filter, pid, stc);
}
// Asks for a state through an output pointer and returns a status. To steer the module's choice, a
// test needs the variable filled, which fail alone doesn't do; fail only changes the status.
VYR_STANDIN(int, HwlOvl_IsEnabled, (HWL_HANDLE h, uint32_t* enabled)) {
  return avsmtest::pass<int>("HwlOvl_IsEnabled", [&] { return VYR_REAL(HwlOvl_IsEnabled)(h, enabled); }, h, enabled);
}
VYR_STANDIN(int, HwlDisp_GetEnable, (HWL_HANDLE h, uint32_t* enabled)) {
  return avsmtest::pass<int>("HwlDisp_GetEnable", [&] { return VYR_REAL(HwlDisp_GetEnable)(h, enabled); }, h, enabled);
}
// The event mask is recorded next to the callback, so registering for other events shows as a
// changed step. As elsewhere, the callback is handed over without a wrapper of its own.
VYR_STANDIN(int, HwlAdc_EventNotify, (HWL_HANDLE h, uint32_t events, HwlAdcEventCallback callback, void* user)) {
  return avsmtest::pass<int>(
      "HwlAdc_EventNotify", [&] { return VYR_REAL(HwlAdc_EventNotify)(h, events, callback, user); }, h, events, callback, user);
}
VYR_STANDIN(int, HwlI2SI_StopStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlI2SI_StopStream", [&] { return VYR_REAL(HwlI2SI_StopStream)(h); }, h);
}
VYR_STANDIN(int, HwlI2SO_StopStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlI2SO_StopStream", [&] { return VYR_REAL(HwlI2SO_StopStream)(h); }, h);
}
// Fills the record that HwlOvl_LBSetBuffer takes, so its step has the address alone, while the
// setter's has the contents too.
VYR_STANDIN(int, HwlOvl_LBGetBuffer, (HWL_HANDLE h, OvlLBBuffer* buffer)) {
  return avsmtest::pass<int>("HwlOvl_LBGetBuffer", [&] { return VYR_REAL(HwlOvl_LBGetBuffer)(h, buffer); }, h, buffer);
}
VYR_STANDIN(int, HwlI2SI_StartStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlI2SI_StartStream", [&] { return VYR_REAL(HwlI2SI_StartStream)(h); }, h);
}
VYR_STANDIN(int, HwlI2SO_StartStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlI2SO_StartStream", [&] { return VYR_REAL(HwlI2SO_StartStream)(h); }, h);
}
VYR_STANDIN(int, HwlSPDIF_StopStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlSPDIF_StopStream", [&] { return VYR_REAL(HwlSPDIF_StopStream)(h); }, h);
}
// Takes effect at once or not at all: there is no flag to record, so the presence and place of the
// step are all a test can check.
VYR_STANDIN(int, HwlStc_ForceLoadPcr, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlStc_ForceLoadPcr", [&] { return VYR_REAL(HwlStc_ForceLoadPcr)(h); }, h);
}
VYR_STANDIN(int, HwlVdc_SelectFrames, (HWL_HANDLE h, uint32_t selection)) {
  return avsmtest::pass<int>("HwlVdc_SelectFrames", [&] { return VYR_REAL(HwlVdc_SelectFrames)(h, selection); }, h, selection);
}
// kind says which transfer is meant. Stopping one kind and then another gives two steps under one
// key, and a replacement with times 1 covers only the first.
VYR_STANDIN(int, HwlAadc_StopTransfer, (HWL_HANDLE h, uint32_t kind)) {
  return avsmtest::pass<int>("HwlAadc_StopTransfer", [&] { return VYR_REAL(HwlAadc_StopTransfer)(h, kind); }, h, kind);
}
// One word selects the outputs and one says on or off, so switching several outputs together is
// one step, not one per output.
VYR_STANDIN(int, HwlHdmi_EnableOutput, (HWL_HANDLE h, uint32_t outputs, uint32_t enable)) {
  return avsmtest::pass<int>(
      "HwlHdmi_EnableOutput", [&] { return VYR_REAL(HwlHdmi_EnableOutput)(h, outputs, enable); }, h, outputs, enable);
}
VYR_STANDIN(int, HwlSPDIF_StartStream, (HWL_HANDLE h)) {
  return avsmtest::pass<int>("HwlSPDIF_StartStream", [&] { return VYR_REAL(HwlSPDIF_StartStream)(h); }, h);
}
VYR_STANDIN(int, HwlAadc_StartTransfer, (HWL_HANDLE h, uint32_t kind)) {
  return avsmtest::pass<int>("HwlAadc_StartTransfer", [&] { return VYR_REAL(HwlAadc_StartTransfer)(h, kind); }, h, kind);
}
// type and status are both outputs. Because the step is recorded before the library fills them,
// the stream type found has to be judged from what the module does afterwards.
VYR_STANDIN(int, HwlAdc_GetStreamStatus, (HWL_HANDLE h, uint32_t* type, HwlAdcStreamStatus* status)) {
  return avsmtest::pass<int>(
      "HwlAdc_GetStreamStatus", [&] { return VYR_REAL(HwlAdc_GetStreamStatus)(h, type, status); }, h, type, status);
}
VYR_STANDIN(int, HwlVdc_SetDecodeOption, (HWL_HANDLE h, uint32_t option, uint32_t value)) {
  return avsmtest::pass<int>(
      "HwlVdc_SetDecodeOption", [&] { return VYR_REAL(HwlVdc_SetDecodeOption)(h, option, value); }, h, option, value);
}
VYR_STANDIN(int, HwlVdc_DisableDecodeErrorReports, (HWL_HANDLE h)) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableDecodeErrorReports", [&] { return VYR_REAL(HwlVdc_DisableDecodeErrorReports)(h); }, h);
}
// The enabling name ends in X and the disabling one doesn't, so a test replacing both has to spell
// them differently.
VYR_STANDIN(int, HwlVdc_EnableDecodeErrorReportsX, (HWL_HANDLE h, HwlVdcCallback callback, void* cookie)) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableDecodeErrorReportsX", [&] { return VYR_REAL(HwlVdc_EnableDecodeErrorReportsX)(h, callback, cookie); }, h,
      callback, cookie);
}
// Callback and cookie go on unchanged. Replacing the call keeps the decoder from reporting
// completed frames to the module, so a test can deliver such reports itself.
VYR_STANDIN(int, HwlVdc_EnableFrameCompletionReports, (HWL_HANDLE h, HwlVdcCallback callback, void* cookie)) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableFrameCompletionReports", [&] { return VYR_REAL(HwlVdc_EnableFrameCompletionReports)(h, callback, cookie); },
      h, callback, cookie);
}
VYR_STANDIN(int, HwlVdc_DisableFrameCompletionReports, (HWL_HANDLE h)) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableFrameCompletionReports", [&] { return VYR_REAL(HwlVdc_DisableFrameCompletionReports)(h); }, h);
}
VYR_STANDIN(int, HwlVdc_DisableResolutionChangeReports, (HWL_HANDLE h)) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableResolutionChangeReports", [&] { return VYR_REAL(HwlVdc_DisableResolutionChangeReports)(h); }, h);
}
// Ends in Y, again unlike the disabling call. The key is the full name.
VYR_STANDIN(int, HwlVdc_EnableResolutionChangeReportsY, (HWL_HANDLE h, HwlVdcCallback callback, void* cookie)) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableResolutionChangeReportsY",
      [&] { return VYR_REAL(HwlVdc_EnableResolutionChangeReportsY)(h, callback, cookie); }, h, callback, cookie);
}

// The engine's queue of an instance's path: the one a test routed the
// handle to (whichever thread asks: the monitor threads post there), else
// none (0): these tests run no engine.
VYR_STANDIN(uint32_t, handle_2_instance, (uint32_t handle, uint32_t which)) {
  // Zero is the answer for no route, so a handle routed to queue 0 gives the same result as an
  // unrouted one; only engine_queue_lookups() then shows that the route was found.
  uint32_t queue = 0;
  return avsmtest::routed_queue(handle, which, &queue) ? queue : 0;
}
