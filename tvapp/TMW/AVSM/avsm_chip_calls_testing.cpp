// The pass-through wrappers of the module's calls of the chip library, the
// demultiplexer, board control and the middleware's OS layer (see
// avsm_testing.h), linked with AVSM_CHIP_CALLS of this folder's
// CMakeLists.txt: each records the call made on a watched thread, then
// makes it, fails it or stands in for it as the test asked.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_property.h"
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
#include "tvapp/chiplib/display/disp_notify.h"
#include "tvapp/chiplib/display/disp_vbi.h"
#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/fw/fw_audio.h"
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

thread_local int t_watches = 0;
thread_local int t_depth = 0;  // inside a call the module made

struct Replacement {
  bool fail;
  int32_t code;
  int32_t remaining;  // -1: every call
  int32_t skip;       // calls made before the replaced ones
};
std::mutex g_lock;
std::map<std::string, Replacement> g_replacements;
std::vector<NamedBlock> g_names;
// The engine queues the tests route the module's instance handles to.
std::map<uint32_t, uint32_t> g_queues;
uint32_t g_queue_lookups = 0;

// Whether this call is replaced, and how (one use taken).
bool take(const char* name, Replacement* out) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_replacements.find(name);
  if (it == g_replacements.end()) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  *out = it->second;
  if (it->second.remaining > 0 && --it->second.remaining == 0) g_replacements.erase(it);
  return true;
}

struct Inside {
  Inside() { ++t_depth; }
  ~Inside() { --t_depth; }
};

template <typename R>
R answer_as(int32_t answer) {
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return static_cast<R>(answer);
  }
}

// Records the module's call and makes it, or answers as the test asked.
template <typename R, typename F, typename... A>
R pass(const char* name, F real, const A&... args) {
  if (t_watches == 0 || t_depth > 0) return real();
  const int32_t scripted = steps::step(name, args...);
  Replacement r{};
  if (take(name, &r)) return answer_as<R>(r.fail ? r.code : scripted);
  Inside inside;
  return real();
}

template <typename F, typename... A>
void pass_void(const char* name, F real, const A&... args) {
  if (t_watches == 0 || t_depth > 0) return real();
  steps::step(name, args...);
  Replacement r{};
  if (take(name, &r)) return;
  Inside inside;
  real();
}

}  // namespace

Watch::Watch() { ++t_watches; }
Watch::~Watch() { --t_watches; }
Quiet::Quiet() { ++t_depth; }
Quiet::~Quiet() { --t_depth; }

void fail(const char* name, int32_t code, int32_t times, int32_t skip) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements[name] = Replacement{true, code, times, skip};
}

void stand_in(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements[name] = Replacement{false, 0, -1, 0};
}

void reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_replacements.clear();
  g_names.clear();
  g_queues.clear();
  g_queue_lookups = 0;
}

void route_engine_queue(uint32_t handle, uint32_t queue) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_queues[handle] = queue;
}

uint32_t engine_queue_lookups() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_queue_lookups;
}

bool routed_queue(uint32_t handle, uint32_t which, uint32_t* queue) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_queues.find(handle);
  if (which != ACE_MODULE_TMW || it == g_queues.end()) return false;
  ++g_queue_lookups;
  *queue = it->second;
  return true;
}

std::vector<NamedBlock> video_memory_names() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_names;
}

namespace {
void note_name(void* block, const char* text) {
  if (t_watches == 0 || t_depth > 0) return;
  std::lock_guard<std::mutex> hold(g_lock);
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
  return p ? *p : T{};
}
uint32_t first_of(const uint32_t* words, uint32_t count) { return words && count ? words[0] : 0; }

}  // namespace

extern "C" {

void __real__Z12Ace_NullHookjj(uint32_t flag, uint32_t handle);
void __wrap__Z12Ace_NullHookjj(uint32_t flag, uint32_t handle) {
  avsmtest::pass_void(
      "Ace_NullHook", [&] { __real__Z12Ace_NullHookjj(flag, handle); }, flag, handle);
}
int32_t __real__Z17BCM_GetNumOutputsPj(uint32_t* count);
int32_t __wrap__Z17BCM_GetNumOutputsPj(uint32_t* count) {
  return avsmtest::pass<int32_t>("BCM_GetNumOutputs", [&] { return __real__Z17BCM_GetNumOutputsPj(count); }, count);
}
int32_t __real__Z18BCM_GetInputConfigijP11InputConfig(int32_t source, uint32_t index, InputConfig* config);
int32_t __wrap__Z18BCM_GetInputConfigijP11InputConfig(int32_t source, uint32_t index, InputConfig* config) {
  return avsmtest::pass<int32_t>(
      "BCM_GetInputConfig", [&] { return __real__Z18BCM_GetInputConfigijP11InputConfig(source, index, config); },
      source, index, config);
}
int32_t __real__Z19BCM_GetOutputConfigjP15BcmOutputConfig(uint32_t destinations, BcmOutputConfig* config);
int32_t __wrap__Z19BCM_GetOutputConfigjP15BcmOutputConfig(uint32_t destinations, BcmOutputConfig* config) {
  return avsmtest::pass<int32_t>(
      "BCM_GetOutputConfig", [&] { return __real__Z19BCM_GetOutputConfigjP15BcmOutputConfig(destinations, config); },
      destinations, config);
}
int32_t __real__Z13BCM_GetSourceiPiPj(int32_t board_path, int32_t* source, uint32_t* input_index);
int32_t __wrap__Z13BCM_GetSourceiPiPj(int32_t board_path, int32_t* source, uint32_t* input_index) {
  return avsmtest::pass<int32_t>(
      "BCM_GetSource", [&] { return __real__Z13BCM_GetSourceiPiPj(board_path, source, input_index); }, board_path,
      source, input_index);
}
int32_t __real__Z19BCM_GetVgaModeTablePPKvPj(const void** table, uint32_t* size);
int32_t __wrap__Z19BCM_GetVgaModeTablePPKvPj(const void** table, uint32_t* size) {
  return avsmtest::pass<int32_t>(
      "BCM_GetVgaModeTable", [&] { return __real__Z19BCM_GetVgaModeTablePPKvPj(table, size); }, table, size);
}
int32_t __real__Z13BCM_IsHdmiDviv();
int32_t __wrap__Z13BCM_IsHdmiDviv() {
  return avsmtest::pass<int32_t>("BCM_IsHdmiDvi", [&] { return __real__Z13BCM_IsHdmiDviv(); });
}
int32_t __real__Z18BCM_SubscribeEventjPFiPvjPKvjES_(uint32_t id, BcmEventCallback callback, void* cookie);
int32_t __wrap__Z18BCM_SubscribeEventjPFiPvjPKvjES_(uint32_t id, BcmEventCallback callback, void* cookie) {
  return avsmtest::pass<int32_t>(
      "BCM_SubscribeEvent", [&] { return __real__Z18BCM_SubscribeEventjPFiPvjPKvjES_(id, callback, cookie); }, id,
      callback, cookie);
}
int __real__Z9DMX_Closej(uint32_t handle);
int __wrap__Z9DMX_Closej(uint32_t handle) {
  return avsmtest::pass<int>(
      "DMX_Close", [&] { return __real__Z9DMX_Closej(handle); }, handle);
}
int __real__Z19DMX_ClosePidFiltersjPv(uint32_t handle, HWL_HANDLE pid_filter);
int __wrap__Z19DMX_ClosePidFiltersjPv(uint32_t handle, HWL_HANDLE pid_filter) {
  return avsmtest::pass<int>(
      "DMX_ClosePidFilters", [&] { return __real__Z19DMX_ClosePidFiltersjPv(handle, pid_filter); }, handle, pid_filter);
}
int __real__Z20DMX_ConnectPidFilterjPvjS_(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party);
int __wrap__Z20DMX_ConnectPidFilterjPvjS_(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "DMX_ConnectPidFilter", [&] { return __real__Z20DMX_ConnectPidFilterjPvjS_(handle, pid_filter, type, party); },
      handle, pid_filter, type, party);
}
int __real__Z23DMX_DisconnectPidFilterjPvjS_(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party);
int __wrap__Z23DMX_DisconnectPidFilterjPvjS_(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "DMX_DisconnectPidFilter",
      [&] { return __real__Z23DMX_DisconnectPidFilterjPvjS_(handle, pid_filter, type, party); }, handle, pid_filter,
      type, party);
}
int __real__Z8DMX_OpenjPjjjj(uint32_t index, uint32_t* handle, uint32_t pipe_count, uint32_t unused, uint32_t mode);
int __wrap__Z8DMX_OpenjPjjjj(uint32_t index, uint32_t* handle, uint32_t pipe_count, uint32_t unused, uint32_t mode) {
  return avsmtest::pass<int>(
      "DMX_Open", [&] { return __real__Z8DMX_OpenjPjjjj(index, handle, pipe_count, unused, mode); }, index, handle,
      pipe_count, unused, mode);
}
int __real__Z19DMX_OpenDescramblerjjjjPPvS0_(uint32_t handle, uint32_t pipe_index, uint32_t with_descrambler,
                                             uint32_t stream_kind, HWL_HANDLE* pid_filter, HWL_HANDLE* ca_pid_filter);
int __wrap__Z19DMX_OpenDescramblerjjjjPPvS0_(uint32_t handle, uint32_t pipe_index, uint32_t with_descrambler,
                                             uint32_t stream_kind, HWL_HANDLE* pid_filter, HWL_HANDLE* ca_pid_filter) {
  return avsmtest::pass<int>(
      "DMX_OpenDescrambler",
      [&] {
        return __real__Z19DMX_OpenDescramblerjjjjPPvS0_(handle, pipe_index, with_descrambler, stream_kind, pid_filter,
                                                        ca_pid_filter);
      },
      handle, pipe_index, with_descrambler, stream_kind, pid_filter, ca_pid_filter);
}
int __real__Z13HwlAadc_ClosePv(HWL_HANDLE handle);
int __wrap__Z13HwlAadc_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlAadc_Close", [&] { return __real__Z13HwlAadc_ClosePv(handle); }, handle);
}
int __real__Z15HwlAadc_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party);
int __wrap__Z15HwlAadc_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlAadc_Connect", [&] { return __real__Z15HwlAadc_ConnectPvjS_(handle, type, party); }, handle, type, party);
}
int __real__Z18HwlAadc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party);
int __wrap__Z18HwlAadc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlAadc_Disconnect", [&] { return __real__Z18HwlAadc_DisconnectPvjS_(handle, type, party); }, handle, type,
      party);
}
int __real__Z12HwlAadc_OpenPPvP17HwlProcessContextjjPjPK14AadcInitParams(HWL_HANDLE* handle, HwlProcessContext* context,
                                                                         uint32_t name, uint32_t mode, uint32_t* exist,
                                                                         const AadcInitParams* init);
int __wrap__Z12HwlAadc_OpenPPvP17HwlProcessContextjjPjPK14AadcInitParams(HWL_HANDLE* handle, HwlProcessContext* context,
                                                                         uint32_t name, uint32_t mode, uint32_t* exist,
                                                                         const AadcInitParams* init) {
  return avsmtest::pass<int>(
      "HwlAadc_Open",
      [&] {
        return __real__Z12HwlAadc_OpenPPvP17HwlProcessContextjjPjPK14AadcInitParams(handle, context, name, mode, exist,
                                                                                    init);
      },
      handle, context, name, mode, exist, init);
}
int __real__Z17HwlAadc_SetConfigPvjj(HWL_HANDLE handle, uint32_t option, uint32_t value);
int __wrap__Z17HwlAadc_SetConfigPvjj(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlAadc_SetConfig", [&] { return __real__Z17HwlAadc_SetConfigPvjj(handle, option, value); }, handle, option,
      value);
}
int __real__Z16HwlAadc_SetInputPvj(HWL_HANDLE handle, uint32_t input);
int __wrap__Z16HwlAadc_SetInputPvj(HWL_HANDLE handle, uint32_t input) {
  return avsmtest::pass<int>(
      "HwlAadc_SetInput", [&] { return __real__Z16HwlAadc_SetInputPvj(handle, input); }, handle, input);
}
int __real__Z15HwlAadc_SetModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z15HwlAadc_SetModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlAadc_SetMode", [&] { return __real__Z15HwlAadc_SetModePvj(handle, mode); }, handle, mode);
}
int __real__Z23HwlAadc_SetSamplingRatePvjj(HWL_HANDLE handle, uint32_t rate, uint32_t clock_multiple);
int __wrap__Z23HwlAadc_SetSamplingRatePvjj(HWL_HANDLE handle, uint32_t rate, uint32_t clock_multiple) {
  return avsmtest::pass<int>(
      "HwlAadc_SetSamplingRate", [&] { return __real__Z23HwlAadc_SetSamplingRatePvjj(handle, rate, clock_multiple); },
      handle, rate, clock_multiple);
}
int __real__Z19HwlAadc_SetStandardPvj(HWL_HANDLE handle, uint32_t standard);
int __wrap__Z19HwlAadc_SetStandardPvj(HWL_HANDLE handle, uint32_t standard) {
  return avsmtest::pass<int>(
      "HwlAadc_SetStandard", [&] { return __real__Z19HwlAadc_SetStandardPvj(handle, standard); }, handle, standard);
}
int __real__Z24HwlAadc_SetVolumeRampingPvj(HWL_HANDLE handle, uint32_t period);
int __wrap__Z24HwlAadc_SetVolumeRampingPvj(HWL_HANDLE handle, uint32_t period) {
  return avsmtest::pass<int>(
      "HwlAadc_SetVolumeRamping", [&] { return __real__Z24HwlAadc_SetVolumeRampingPvj(handle, period); }, handle,
      period);
}
int __real__Z12HwlAdc_ClosePv(HWL_HANDLE handle);
int __wrap__Z12HwlAdc_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlAdc_Close", [&] { return __real__Z12HwlAdc_ClosePv(handle); }, handle);
}
int __real__Z14HwlAdc_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination);
int __wrap__Z14HwlAdc_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination) {
  return avsmtest::pass<int>(
      "HwlAdc_Connect", [&] { return __real__Z14HwlAdc_ConnectPvjS_(handle, type, destination); }, handle, type,
      destination);
}
int __real__Z17HwlAdc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination);
int __wrap__Z17HwlAdc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination) {
  return avsmtest::pass<int>(
      "HwlAdc_Disconnect", [&] { return __real__Z17HwlAdc_DisconnectPvjS_(handle, type, destination); }, handle, type,
      destination);
}
int __real__Z11HwlAdc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* exists);
int __wrap__Z11HwlAdc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* exists) {
  return avsmtest::pass<int>(
      "HwlAdc_Open",
      [&] { return __real__Z11HwlAdc_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, exists); }, handle,
      context, name, mode, exists);
}
int __real__Z21HwlAdc_SetAc3CompModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z21HwlAdc_SetAc3CompModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlAdc_SetAc3CompMode", [&] { return __real__Z21HwlAdc_SetAc3CompModePvj(handle, mode); }, handle, mode);
}
int __real__Z19HwlAdc_SetAudioModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z19HwlAdc_SetAudioModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlAdc_SetAudioMode", [&] { return __real__Z19HwlAdc_SetAudioModePvj(handle, mode); }, handle, mode);
}
int __real__Z21HwlAdc_SetInputFormatPvj(HWL_HANDLE handle, uint32_t format);
int __wrap__Z21HwlAdc_SetInputFormatPvj(HWL_HANDLE handle, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlAdc_SetInputFormat", [&] { return __real__Z21HwlAdc_SetInputFormatPvj(handle, format); }, handle, format);
}
int __real__Z19HwlAdc_SetSpdifModePvj(HWL_HANDLE handle, uint32_t on);
int __wrap__Z19HwlAdc_SetSpdifModePvj(HWL_HANDLE handle, uint32_t on) {
  return avsmtest::pass<int>(
      "HwlAdc_SetSpdifMode", [&] { return __real__Z19HwlAdc_SetSpdifModePvj(handle, on); }, handle, on);
}
int __real__Z21HwlAdc_SetSyncControlPvj(HWL_HANDLE handle, uint32_t on);
int __wrap__Z21HwlAdc_SetSyncControlPvj(HWL_HANDLE handle, uint32_t on) {
  return avsmtest::pass<int>(
      "HwlAdc_SetSyncControl", [&] { return __real__Z21HwlAdc_SetSyncControlPvj(handle, on); }, handle, on);
}
int __real__Z23HwlAdc_SetSyncThresholdPvj(HWL_HANDLE handle, uint32_t value);
int __wrap__Z23HwlAdc_SetSyncThresholdPvj(HWL_HANDLE handle, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlAdc_SetSyncThreshold", [&] { return __real__Z23HwlAdc_SetSyncThresholdPvj(handle, value); }, handle, value);
}
int __real__Z11HwlAm_ClosePv(HWL_HANDLE handle);
int __wrap__Z11HwlAm_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlAm_Close", [&] { return __real__Z11HwlAm_ClosePv(handle); }, handle);
}
int __real__Z13HwlAm_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output);
int __wrap__Z13HwlAm_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output) {
  return avsmtest::pass<int>(
      "HwlAm_Connect", [&] { return __real__Z13HwlAm_ConnectPvjS_(handle, component, output); }, handle, component,
      output);
}
int __real__Z16HwlAm_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output);
int __wrap__Z16HwlAm_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output) {
  return avsmtest::pass<int>(
      "HwlAm_Disconnect", [&] { return __real__Z16HwlAm_DisconnectPvjS_(handle, component, output); }, handle,
      component, output);
}
int __real__Z10HwlAm_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t sharing, uint32_t* existed);
int __wrap__Z10HwlAm_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlAm_Open",
      [&] { return __real__Z10HwlAm_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); }, handle,
      context, name, sharing, existed);
}
int __real__Z15HwlAm_SetVolumePvjj(HWL_HANDLE handle, uint32_t channels, uint32_t level);
int __wrap__Z15HwlAm_SetVolumePvjj(HWL_HANDLE handle, uint32_t channels, uint32_t level) {
  return avsmtest::pass<int>(
      "HwlAm_SetVolume", [&] { return __real__Z15HwlAm_SetVolumePvjj(handle, channels, level); }, handle, channels,
      level);
}
int __real__Z21HwlAm_SetVolumeConfigPvjjjj(HWL_HANDLE handle, uint32_t maximum, uint32_t step, uint32_t third,
                                           uint32_t channels);
int __wrap__Z21HwlAm_SetVolumeConfigPvjjjj(HWL_HANDLE handle, uint32_t maximum, uint32_t step, uint32_t third,
                                           uint32_t channels) {
  return avsmtest::pass<int>(
      "HwlAm_SetVolumeConfig",
      [&] { return __real__Z21HwlAm_SetVolumeConfigPvjjjj(handle, maximum, step, third, channels); }, handle, maximum,
      step, third, channels);
}
int __real__Z11HwlAp_ClosePv(HWL_HANDLE handle);
int __wrap__Z11HwlAp_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlAp_Close", [&] { return __real__Z11HwlAp_ClosePv(handle); }, handle);
}
int __real__Z13HwlAp_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target);
int __wrap__Z13HwlAp_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target) {
  return avsmtest::pass<int>(
      "HwlAp_Connect", [&] { return __real__Z13HwlAp_ConnectPvjS_(handle, component, target); }, handle, component,
      target);
}
int __real__Z16HwlAp_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target);
int __wrap__Z16HwlAp_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target) {
  return avsmtest::pass<int>(
      "HwlAp_Disconnect", [&] { return __real__Z16HwlAp_DisconnectPvjS_(handle, component, target); }, handle,
      component, target);
}
int __real__Z10HwlAp_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t sharing, uint32_t* existed);
int __wrap__Z10HwlAp_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlAp_Open",
      [&] { return __real__Z10HwlAp_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); }, handle,
      context, name, sharing, existed);
}
int __real__Z15HwlAp_SetPcmResPvj(HWL_HANDLE handle, uint32_t code);
int __wrap__Z15HwlAp_SetPcmResPvj(HWL_HANDLE handle, uint32_t code) {
  return avsmtest::pass<int>(
      "HwlAp_SetPcmRes", [&] { return __real__Z15HwlAp_SetPcmResPvj(handle, code); }, handle, code);
}
int __real__Z19HwlAp_SetStreamTypePvjj(HWL_HANDLE handle, uint32_t input, uint32_t output);
int __wrap__Z19HwlAp_SetStreamTypePvjj(HWL_HANDLE handle, uint32_t input, uint32_t output) {
  return avsmtest::pass<int>(
      "HwlAp_SetStreamType", [&] { return __real__Z19HwlAp_SetStreamTypePvjj(handle, input, output); }, handle, input,
      output);
}
int __real__Z20HwlAp_SetSyncControlPvj(HWL_HANDLE handle, uint32_t enable);
int __wrap__Z20HwlAp_SetSyncControlPvj(HWL_HANDLE handle, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlAp_SetSyncControl", [&] { return __real__Z20HwlAp_SetSyncControlPvj(handle, enable); }, handle, enable);
}
int __real__Z12HwlApr_ClosePv(HWL_HANDLE handle);
int __wrap__Z12HwlApr_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlApr_Close", [&] { return __real__Z12HwlApr_ClosePv(handle); }, handle);
}
int __real__Z14HwlApr_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
int __wrap__Z14HwlApr_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  return avsmtest::pass<int>(
      "HwlApr_Connect", [&] { return __real__Z14HwlApr_ConnectPvjS_(handle, component, sink); }, handle, component,
      sink);
}
int __real__Z17HwlApr_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
int __wrap__Z17HwlApr_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  return avsmtest::pass<int>(
      "HwlApr_Disconnect", [&] { return __real__Z17HwlApr_DisconnectPvjS_(handle, component, sink); }, handle,
      component, sink);
}
int __real__Z11HwlApr_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t sharing, uint32_t* existed);
int __wrap__Z11HwlApr_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlApr_Open",
      [&] { return __real__Z11HwlApr_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); },
      handle, context, name, sharing, existed);
}
int __real__Z13HwlAvdc_ClosePv(HWL_HANDLE avdc);
int __wrap__Z13HwlAvdc_ClosePv(HWL_HANDLE avdc) {
  return avsmtest::pass<int>(
      "HwlAvdc_Close", [&] { return __real__Z13HwlAvdc_ClosePv(avdc); }, avdc);
}
int __real__Z12HwlAvdc_OpenPPvP17HwlProcessContextjjPjPK17HwlAvdcInitParams(HWL_HANDLE* handle, HwlProcessContext* chip,
                                                                            uint32_t name, uint32_t mode,
                                                                            uint32_t* exists,
                                                                            const HwlAvdcInitParams* init);
int __wrap__Z12HwlAvdc_OpenPPvP17HwlProcessContextjjPjPK17HwlAvdcInitParams(HWL_HANDLE* handle, HwlProcessContext* chip,
                                                                            uint32_t name, uint32_t mode,
                                                                            uint32_t* exists,
                                                                            const HwlAvdcInitParams* init) {
  return avsmtest::pass<int>(
      "HwlAvdc_Open",
      [&] {
        return __real__Z12HwlAvdc_OpenPPvP17HwlProcessContextjjPjPK17HwlAvdcInitParams(handle, chip, name, mode, exists,
                                                                                       init);
      },
      handle, chip, name, mode, exists, init);
}
int __real__Z8HwlCloseP17HwlProcessContext(HwlProcessContext* context);
int __wrap__Z8HwlCloseP17HwlProcessContext(HwlProcessContext* context) {
  return avsmtest::pass<int>(
      "HwlClose", [&] { return __real__Z8HwlCloseP17HwlProcessContext(context); }, context);
}
int __real__Z13HwlDisp_ClosePv(HWL_HANDLE handle);
int __wrap__Z13HwlDisp_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlDisp_Close", [&] { return __real__Z13HwlDisp_ClosePv(handle); }, handle);
}
int __real__Z20HwlDisp_GenlockingExPvjS_jPFvS_PKjE(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source,
                                                   uint32_t mode, DispGenlockCallback callback);
int __wrap__Z20HwlDisp_GenlockingExPvjS_jPFvS_PKjE(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source,
                                                   uint32_t mode, DispGenlockCallback callback) {
  return avsmtest::pass<int>(
      "HwlDisp_GenlockingEx",
      [&] { return __real__Z20HwlDisp_GenlockingExPvjS_jPFvS_PKjE(handle, source_component, source, mode, callback); },
      handle, source_component, source, mode, callback);
}
int __real__Z12HwlDisp_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t mode, uint32_t* already_open);
int __wrap__Z12HwlDisp_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t mode, uint32_t* already_open) {
  return avsmtest::pass<int>(
      "HwlDisp_Open",
      [&] { return __real__Z12HwlDisp_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, already_open); },
      handle, context, name, mode, already_open);
}
int __real__Z22HwlDisp_SetAspectRatioPvj(HWL_HANDLE handle, uint32_t ratio);
int __wrap__Z22HwlDisp_SetAspectRatioPvj(HWL_HANDLE handle, uint32_t ratio) {
  return avsmtest::pass<int>(
      "HwlDisp_SetAspectRatio", [&] { return __real__Z22HwlDisp_SetAspectRatioPvj(handle, ratio); }, handle, ratio);
}
int __real__Z27HwlDisp_SetBackgroundColourPvPKh(HWL_HANDLE handle, const uint8_t* colour);
int __wrap__Z27HwlDisp_SetBackgroundColourPvPKh(HWL_HANDLE handle, const uint8_t* colour) {
  return avsmtest::pass<int>(
      "HwlDisp_SetBackgroundColour", [&] { return __real__Z27HwlDisp_SetBackgroundColourPvPKh(handle, colour); },
      handle, colour);
}
int __real__Z17HwlDisp_SetEnablePvj(HWL_HANDLE handle, uint32_t enable);
int __wrap__Z17HwlDisp_SetEnablePvj(HWL_HANDLE handle, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlDisp_SetEnable", [&] { return __real__Z17HwlDisp_SetEnablePvj(handle, enable); }, handle, enable);
}
int __real__Z15HwlDisp_SetModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z15HwlDisp_SetModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlDisp_SetMode", [&] { return __real__Z15HwlDisp_SetModePvj(handle, mode); }, handle, mode);
}
int __real__Z18HwlDisp_SetModeEx1PvjP15DispModeRequestj(HWL_HANDLE handle, uint32_t mode, DispModeRequest* request,
                                                        uint32_t reserved);
int __wrap__Z18HwlDisp_SetModeEx1PvjP15DispModeRequestj(HWL_HANDLE handle, uint32_t mode, DispModeRequest* request,
                                                        uint32_t reserved) {
  return avsmtest::pass<int>(
      "HwlDisp_SetModeEx1",
      [&] { return __real__Z18HwlDisp_SetModeEx1PvjP15DispModeRequestj(handle, mode, request, reserved); }, handle,
      mode, request, reserved);
}
int __real__Z17HwlDisp_SetOutputPvj(HWL_HANDLE handle, uint32_t format);
int __wrap__Z17HwlDisp_SetOutputPvj(HWL_HANDLE handle, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlDisp_SetOutput", [&] { return __real__Z17HwlDisp_SetOutputPvj(handle, format); }, handle, format);
}
int __real__Z21HwlDisp_SetPanelTablePvPK21DispPanelTableRequest(HWL_HANDLE handle,
                                                                const DispPanelTableRequest* request);
int __wrap__Z21HwlDisp_SetPanelTablePvPK21DispPanelTableRequest(HWL_HANDLE handle,
                                                                const DispPanelTableRequest* request) {
  return avsmtest::pass<int>(
      "HwlDisp_SetPanelTable",
      [&] { return __real__Z21HwlDisp_SetPanelTablePvPK21DispPanelTableRequest(handle, request); }, handle, request);
}
int __real__Z13HwlHdmi_ClosePv(HWL_HANDLE handle);
int __wrap__Z13HwlHdmi_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlHdmi_Close", [&] { return __real__Z13HwlHdmi_ClosePv(handle); }, handle);
}
int __real__Z21HwlHdmi_ConnectOutputPvjjS_(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party);
int __wrap__Z21HwlHdmi_ConnectOutputPvjjS_(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlHdmi_ConnectOutput",
      [&] { return __real__Z21HwlHdmi_ConnectOutputPvjjS_(handle, output, party_type, party); }, handle, output,
      party_type, party);
}
int __real__Z24HwlHdmi_DisconnectOutputPvjjS_(HWL_HANDLE handle, uint32_t output, uint32_t party_type,
                                              HWL_HANDLE party);
int __wrap__Z24HwlHdmi_DisconnectOutputPvjjS_(HWL_HANDLE handle, uint32_t output, uint32_t party_type,
                                              HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlHdmi_DisconnectOutput",
      [&] { return __real__Z24HwlHdmi_DisconnectOutputPvjjS_(handle, output, party_type, party); }, handle, output,
      party_type, party);
}
int __real__Z12HwlHdmi_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t mode, uint32_t* exists);
int __wrap__Z12HwlHdmi_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t mode, uint32_t* exists) {
  return avsmtest::pass<int>(
      "HwlHdmi_Open",
      [&] { return __real__Z12HwlHdmi_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, exists); }, handle,
      context, name, mode, exists);
}
int __real__Z21HwlHdmi_SetUnmuteModePvjj(HWL_HANDLE handle, uint32_t outputs, uint32_t mode);
int __wrap__Z21HwlHdmi_SetUnmuteModePvjj(HWL_HANDLE handle, uint32_t outputs, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlHdmi_SetUnmuteMode", [&] { return __real__Z21HwlHdmi_SetUnmuteModePvjj(handle, outputs, mode); }, handle,
      outputs, mode);
}
int __real__Z13HwlI2SI_ClosePv(HWL_HANDLE handle);
int __wrap__Z13HwlI2SI_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlI2SI_Close", [&] { return __real__Z13HwlI2SI_ClosePv(handle); }, handle);
}
int __real__Z15HwlI2SI_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream);
int __wrap__Z15HwlI2SI_ConnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream) {
  return avsmtest::pass<int>(
      "HwlI2SI_Connect", [&] { return __real__Z15HwlI2SI_ConnectPvjS_(handle, type, stream); }, handle, type, stream);
}
int __real__Z18HwlI2SI_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream);
int __wrap__Z18HwlI2SI_DisconnectPvjS_(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream) {
  return avsmtest::pass<int>(
      "HwlI2SI_Disconnect", [&] { return __real__Z18HwlI2SI_DisconnectPvjS_(handle, type, stream); }, handle, type,
      stream);
}
int __real__Z12HwlI2SI_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t sharing, uint32_t* existed);
int __wrap__Z12HwlI2SI_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlI2SI_Open",
      [&] { return __real__Z12HwlI2SI_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); },
      handle, context, name, sharing, existed);
}
int __real__Z15HwlI2SI_SetModePvPK11HwlI2SIMode(HWL_HANDLE handle, const HwlI2SIMode* mode);
int __wrap__Z15HwlI2SI_SetModePvPK11HwlI2SIMode(HWL_HANDLE handle, const HwlI2SIMode* mode) {
  return avsmtest::pass<int>(
      "HwlI2SI_SetMode", [&] { return __real__Z15HwlI2SI_SetModePvPK11HwlI2SIMode(handle, mode); }, handle, mode);
}
int __real__Z14HwlI2SI_SetPinPvj(HWL_HANDLE handle, uint32_t pin);
int __wrap__Z14HwlI2SI_SetPinPvj(HWL_HANDLE handle, uint32_t pin) {
  return avsmtest::pass<int>(
      "HwlI2SI_SetPin", [&] { return __real__Z14HwlI2SI_SetPinPvj(handle, pin); }, handle, pin);
}
int __real__Z13HwlI2SO_ClosePv(HWL_HANDLE handle);
int __wrap__Z13HwlI2SO_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlI2SO_Close", [&] { return __real__Z13HwlI2SO_ClosePv(handle); }, handle);
}
int __real__Z12HwlI2SO_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t sharing, uint32_t* existed);
int __wrap__Z12HwlI2SO_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                       uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlI2SO_Open",
      [&] { return __real__Z12HwlI2SO_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); },
      handle, context, name, sharing, existed);
}
int __real__Z17HwlI2SO_SetConfigPvPK19HwlI2SODeviceConfig(HWL_HANDLE handle, const HwlI2SODeviceConfig* deviceConfig);
int __wrap__Z17HwlI2SO_SetConfigPvPK19HwlI2SODeviceConfig(HWL_HANDLE handle, const HwlI2SODeviceConfig* deviceConfig) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetConfig", [&] { return __real__Z17HwlI2SO_SetConfigPvPK19HwlI2SODeviceConfig(handle, deviceConfig); },
      handle, deviceConfig);
}
int __real__Z24HwlI2SO_SetI2SOutputModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z24HwlI2SO_SetI2SOutputModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetI2SOutputMode", [&] { return __real__Z24HwlI2SO_SetI2SOutputModePvj(handle, mode); }, handle, mode);
}
int __real__Z15HwlI2SO_SetModePvPK17HwlI2SODeviceMode(HWL_HANDLE handle, const HwlI2SODeviceMode* deviceMode);
int __wrap__Z15HwlI2SO_SetModePvPK17HwlI2SODeviceMode(HWL_HANDLE handle, const HwlI2SODeviceMode* deviceMode) {
  return avsmtest::pass<int>(
      "HwlI2SO_SetMode", [&] { return __real__Z15HwlI2SO_SetModePvPK17HwlI2SODeviceMode(handle, deviceMode); }, handle,
      deviceMode);
}
int __real__Z11HwlIc_ClosePv(HWL_HANDLE handle);
int __wrap__Z11HwlIc_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlIc_Close", [&] { return __real__Z11HwlIc_ClosePv(handle); }, handle);
}
int __real__Z14HwlIc_CmEnablePvj(HWL_HANDLE handle, uint32_t enable);
int __wrap__Z14HwlIc_CmEnablePvj(HWL_HANDLE handle, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlIc_CmEnable", [&] { return __real__Z14HwlIc_CmEnablePvj(handle, enable); }, handle, enable);
}
int __real__Z13HwlIc_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display);
int __wrap__Z13HwlIc_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  return avsmtest::pass<int>(
      "HwlIc_Connect", [&] { return __real__Z13HwlIc_ConnectPvjS_(handle, component, display); }, handle, component,
      display);
}
int __real__Z16HwlIc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display);
int __wrap__Z16HwlIc_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  return avsmtest::pass<int>(
      "HwlIc_Disconnect", [&] { return __real__Z16HwlIc_DisconnectPvjS_(handle, component, display); }, handle,
      component, display);
}
int __real__Z10HwlIc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t mode, uint32_t* existed);
int __wrap__Z10HwlIc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t mode, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlIc_Open",
      [&] { return __real__Z10HwlIc_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, existed); }, handle,
      context, name, mode, existed);
}
int __real__Z19HwlIc_PcMutePicturePvj(HWL_HANDLE handle, uint32_t mute);
int __wrap__Z19HwlIc_PcMutePicturePvj(HWL_HANDLE handle, uint32_t mute) {
  return avsmtest::pass<int>(
      "HwlIc_PcMutePicture", [&] { return __real__Z19HwlIc_PcMutePicturePvj(handle, mute); }, handle, mute);
}
int __real__Z18HwlIc_PcSetPicturePvPK22HWL_IC_PC_COLOR_VALUES(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record);
int __wrap__Z18HwlIc_PcSetPicturePvPK22HWL_IC_PC_COLOR_VALUES(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record) {
  return avsmtest::pass<int>(
      "HwlIc_PcSetPicture", [&] { return __real__Z18HwlIc_PcSetPicturePvPK22HWL_IC_PC_COLOR_VALUES(handle, record); },
      handle, record);
}
int __real__Z11HwlOvl_BindPvS_(HWL_HANDLE handle, HWL_HANDLE second);
int __wrap__Z11HwlOvl_BindPvS_(HWL_HANDLE handle, HWL_HANDLE second) {
  return avsmtest::pass<int>(
      "HwlOvl_Bind", [&] { return __real__Z11HwlOvl_BindPvS_(handle, second); }, handle, second);
}
int __real__Z12HwlOvl_ClosePv(HWL_HANDLE handle);
int __wrap__Z12HwlOvl_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlOvl_Close", [&] { return __real__Z12HwlOvl_ClosePv(handle); }, handle);
}
int __real__Z14HwlOvl_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party);
int __wrap__Z14HwlOvl_ConnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlOvl_Connect", [&] { return __real__Z14HwlOvl_ConnectPvjS_(handle, component, party); }, handle, component,
      party);
}
int __real__Z17HwlOvl_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party);
int __wrap__Z17HwlOvl_DisconnectPvjS_(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlOvl_Disconnect", [&] { return __real__Z17HwlOvl_DisconnectPvjS_(handle, component, party); }, handle,
      component, party);
}
int __real__Z21HwlOvl_GetUserOptionsPvPj(HWL_HANDLE handle, uint32_t* options);
int __wrap__Z21HwlOvl_GetUserOptionsPvPj(HWL_HANDLE handle, uint32_t* options) {
  return avsmtest::pass<int>(
      "HwlOvl_GetUserOptions", [&] { return __real__Z21HwlOvl_GetUserOptionsPvPj(handle, options); }, handle, options);
}
int __real__Z20HwlOvl_LBCalcBufSizePvP15OvlLBBufRequest(HWL_HANDLE loopback, OvlLBBufRequest* request);
int __wrap__Z20HwlOvl_LBCalcBufSizePvP15OvlLBBufRequest(HWL_HANDLE loopback, OvlLBBufRequest* request) {
  return avsmtest::pass<int>(
      "HwlOvl_LBCalcBufSize", [&] { return __real__Z20HwlOvl_LBCalcBufSizePvP15OvlLBBufRequest(loopback, request); },
      loopback, request);
}
int __real__Z14HwlOvl_LBClosePv(HWL_HANDLE loopback);
int __wrap__Z14HwlOvl_LBClosePv(HWL_HANDLE loopback) {
  return avsmtest::pass<int>(
      "HwlOvl_LBClose", [&] { return __real__Z14HwlOvl_LBClosePv(loopback); }, loopback);
}
int __real__Z13HwlOvl_LBOpenPvPS_(HWL_HANDLE handle, HWL_HANDLE* loopback);
int __wrap__Z13HwlOvl_LBOpenPvPS_(HWL_HANDLE handle, HWL_HANDLE* loopback) {
  return avsmtest::pass<int>(
      "HwlOvl_LBOpen", [&] { return __real__Z13HwlOvl_LBOpenPvPS_(handle, loopback); }, handle, loopback);
}
int __real__Z18HwlOvl_LBSetBufferPvPK11OvlLBBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer);
int __wrap__Z18HwlOvl_LBSetBufferPvPK11OvlLBBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer) {
  return avsmtest::pass<int>(
      "HwlOvl_LBSetBuffer", [&] { return __real__Z18HwlOvl_LBSetBufferPvPK11OvlLBBuffer(loopback, buffer); }, loopback,
      buffer, value_of(buffer));
}
int __real__Z11HwlOvl_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* already_open);
int __wrap__Z11HwlOvl_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* already_open) {
  return avsmtest::pass<int>(
      "HwlOvl_Open",
      [&] { return __real__Z11HwlOvl_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, already_open); },
      handle, context, name, mode, already_open);
}
int __real__Z19HwlOvl_SetDstWindowPvPK8HWL_RECTj(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect);
int __wrap__Z19HwlOvl_SetDstWindowPvPK8HWL_RECTj(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect) {
  return avsmtest::pass<int>(
      "HwlOvl_SetDstWindow",
      [&] { return __real__Z19HwlOvl_SetDstWindowPvPK8HWL_RECTj(handle, rect, preserve_aspect); }, handle, rect,
      preserve_aspect, value_of(rect));
}
int __real__Z21HwlOvl_SetOverlayModePvj(HWL_HANDLE handle, uint32_t mode);
int __wrap__Z21HwlOvl_SetOverlayModePvj(HWL_HANDLE handle, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlOvl_SetOverlayMode", [&] { return __real__Z21HwlOvl_SetOverlayModePvj(handle, mode); }, handle, mode);
}
int __real__Z21HwlOvl_SetUserOptionsPvj(HWL_HANDLE handle, uint32_t options);
int __wrap__Z21HwlOvl_SetUserOptionsPvj(HWL_HANDLE handle, uint32_t options) {
  return avsmtest::pass<int>(
      "HwlOvl_SetUserOptions", [&] { return __real__Z21HwlOvl_SetUserOptionsPvj(handle, options); }, handle, options);
}
int __real__Z16HwlOvl_SetZOrderPvS_S_(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third);
int __wrap__Z16HwlOvl_SetZOrderPvS_S_(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third) {
  return avsmtest::pass<int>(
      "HwlOvl_SetZOrder", [&] { return __real__Z16HwlOvl_SetZOrderPvS_S_(first, second, third); }, first, second,
      third);
}
int __real__Z14HwlSPDIF_ClosePv(HWL_HANDLE handle);
int __wrap__Z14HwlSPDIF_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlSPDIF_Close", [&] { return __real__Z14HwlSPDIF_ClosePv(handle); }, handle);
}
int __real__Z13HwlSPDIF_MutePvj(HWL_HANDLE handle, uint32_t mute);
int __wrap__Z13HwlSPDIF_MutePvj(HWL_HANDLE handle, uint32_t mute) {
  return avsmtest::pass<int>(
      "HwlSPDIF_Mute", [&] { return __real__Z13HwlSPDIF_MutePvj(handle, mute); }, handle, mute);
}
int __real__Z13HwlSPDIF_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                        uint32_t sharing, uint32_t* existed);
int __wrap__Z13HwlSPDIF_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                        uint32_t sharing, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlSPDIF_Open",
      [&] { return __real__Z13HwlSPDIF_OpenPPvP17HwlProcessContextjjPj(handle, context, name, sharing, existed); },
      handle, context, name, sharing, existed);
}
int __real__Z25HwlSPDIF_SetChannelStatusPvjPKh(HWL_HANDLE handle, uint32_t channels, const uint8_t* status);
int __wrap__Z25HwlSPDIF_SetChannelStatusPvjPKh(HWL_HANDLE handle, uint32_t channels, const uint8_t* status) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetChannelStatus", [&] { return __real__Z25HwlSPDIF_SetChannelStatusPvjPKh(handle, channels, status); },
      handle, channels, status);
}
int __real__Z18HwlSPDIF_SetConfigPvPKj(HWL_HANDLE handle, const uint32_t* outputs);
int __wrap__Z18HwlSPDIF_SetConfigPvPKj(HWL_HANDLE handle, const uint32_t* outputs) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetConfig", [&] { return __real__Z18HwlSPDIF_SetConfigPvPKj(handle, outputs); }, handle, outputs);
}
int __real__Z16HwlSPDIF_SetModePvPK18HwlSPDIFDeviceMode(HWL_HANDLE handle, const HwlSPDIFDeviceMode* deviceMode);
int __wrap__Z16HwlSPDIF_SetModePvPK18HwlSPDIFDeviceMode(HWL_HANDLE handle, const HwlSPDIFDeviceMode* deviceMode) {
  return avsmtest::pass<int>(
      "HwlSPDIF_SetMode", [&] { return __real__Z16HwlSPDIF_SetModePvPK18HwlSPDIFDeviceMode(handle, deviceMode); },
      handle, deviceMode);
}
int __real__Z18HwlSi_AppendBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count,
                                                           const HWL_SI_BUFFER_INFO* buffers);
int __wrap__Z18HwlSi_AppendBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count,
                                                           const HWL_SI_BUFFER_INFO* buffers) {
  return avsmtest::pass<int>(
      "HwlSi_AppendBuffer", [&] { return __real__Z18HwlSi_AppendBufferPvjPK18HWL_SI_BUFFER_INFO(si, count, buffers); },
      si, count, buffers);
}
int __real__Z11HwlSi_ClosePv(HWL_HANDLE si);
int __wrap__Z11HwlSi_ClosePv(HWL_HANDLE si) {
  return avsmtest::pass<int>(
      "HwlSi_Close", [&] { return __real__Z11HwlSi_ClosePv(si); }, si);
}
int __real__Z13HwlSi_ConnectPvjS_j(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink, uint32_t point);
int __wrap__Z13HwlSi_ConnectPvjS_j(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink, uint32_t point) {
  return avsmtest::pass<int>(
      "HwlSi_Connect", [&] { return __real__Z13HwlSi_ConnectPvjS_j(si, sink_type, sink, point); }, si, sink_type, sink,
      point);
}
int __real__Z16HwlSi_DisconnectPvjS_(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink);
int __wrap__Z16HwlSi_DisconnectPvjS_(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink) {
  return avsmtest::pass<int>(
      "HwlSi_Disconnect", [&] { return __real__Z16HwlSi_DisconnectPvjS_(si, sink_type, sink); }, si, sink_type, sink);
}
int __real__Z16HwlSi_LinkBufferPvPK18HWL_SI_BUFFER_INFOS2_(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* from,
                                                           const HWL_SI_BUFFER_INFO* to);
int __wrap__Z16HwlSi_LinkBufferPvPK18HWL_SI_BUFFER_INFOS2_(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* from,
                                                           const HWL_SI_BUFFER_INFO* to) {
  return avsmtest::pass<int>(
      "HwlSi_LinkBuffer", [&] { return __real__Z16HwlSi_LinkBufferPvPK18HWL_SI_BUFFER_INFOS2_(si, from, to); }, si,
      from, to);
}
int __real__Z10HwlSi_OpenPPvP17HwlProcessContextjjPjj(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name,
                                                      uint32_t mode, uint32_t* exists, uint32_t buffer_type);
int __wrap__Z10HwlSi_OpenPPvP17HwlProcessContextjjPjj(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name,
                                                      uint32_t mode, uint32_t* exists, uint32_t buffer_type) {
  return avsmtest::pass<int>(
      "HwlSi_Open",
      [&] { return __real__Z10HwlSi_OpenPPvP17HwlProcessContextjjPjj(handle, chip, name, mode, exists, buffer_type); },
      handle, chip, name, mode, exists, buffer_type);
}
int __real__Z22HwlSi_SetDataTransformPvj(HWL_HANDLE si, uint32_t transform);
int __wrap__Z22HwlSi_SetDataTransformPvj(HWL_HANDLE si, uint32_t transform) {
  return avsmtest::pass<int>(
      "HwlSi_SetDataTransform", [&] { return __real__Z22HwlSi_SetDataTransformPvj(si, transform); }, si, transform);
}
int __real__Z16HwlSi_SetFifoLagPvj(HWL_HANDLE si, uint32_t bytes);
int __wrap__Z16HwlSi_SetFifoLagPvj(HWL_HANDLE si, uint32_t bytes) {
  return avsmtest::pass<int>(
      "HwlSi_SetFifoLag", [&] { return __real__Z16HwlSi_SetFifoLagPvj(si, bytes); }, si, bytes);
}
int __real__Z19HwlSi_SetMemoryTypePvj(HWL_HANDLE si, uint32_t type);
int __wrap__Z19HwlSi_SetMemoryTypePvj(HWL_HANDLE si, uint32_t type) {
  return avsmtest::pass<int>(
      "HwlSi_SetMemoryType", [&] { return __real__Z19HwlSi_SetMemoryTypePvj(si, type); }, si, type);
}
int __real__Z12HwlStc_ClosePv(HWL_HANDLE stc);
int __wrap__Z12HwlStc_ClosePv(HWL_HANDLE stc) {
  return avsmtest::pass<int>(
      "HwlStc_Close", [&] { return __real__Z12HwlStc_ClosePv(stc); }, stc);
}
int __real__Z14HwlStc_ConnectPvjS_(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party);
int __wrap__Z14HwlStc_ConnectPvjS_(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlStc_Connect", [&] { return __real__Z14HwlStc_ConnectPvjS_(stc, party_type, party); }, stc, party_type, party);
}
int __real__Z17HwlStc_DisconnectPvjS_(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party);
int __wrap__Z17HwlStc_DisconnectPvjS_(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party) {
  return avsmtest::pass<int>(
      "HwlStc_Disconnect", [&] { return __real__Z17HwlStc_DisconnectPvjS_(stc, party_type, party); }, stc, party_type,
      party);
}
int __real__Z17HwlStc_ExtractPcrPvj(HWL_HANDLE stc, uint32_t on);
int __wrap__Z17HwlStc_ExtractPcrPvj(HWL_HANDLE stc, uint32_t on) {
  return avsmtest::pass<int>(
      "HwlStc_ExtractPcr", [&] { return __real__Z17HwlStc_ExtractPcrPvj(stc, on); }, stc, on);
}
int __real__Z11HwlStc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* exist);
int __wrap__Z11HwlStc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                      uint32_t mode, uint32_t* exist) {
  return avsmtest::pass<int>(
      "HwlStc_Open",
      [&] { return __real__Z11HwlStc_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, exist); }, handle,
      context, name, mode, exist);
}
int __real__Z19HwlStc_SetClkSourcePvj(HWL_HANDLE stc, uint32_t source);
int __wrap__Z19HwlStc_SetClkSourcePvj(HWL_HANDLE stc, uint32_t source) {
  return avsmtest::pass<int>(
      "HwlStc_SetClkSource", [&] { return __real__Z19HwlStc_SetClkSourcePvj(stc, source); }, stc, source);
}
int __real__Z17HwlStc_SetPrimaryPv(HWL_HANDLE stc);
int __wrap__Z17HwlStc_SetPrimaryPv(HWL_HANDLE stc) {
  return avsmtest::pass<int>(
      "HwlStc_SetPrimary", [&] { return __real__Z17HwlStc_SetPrimaryPv(stc); }, stc);
}
int __real__Z22HwlStc_SetRecoveryModePvj(HWL_HANDLE stc, uint32_t mode);
int __wrap__Z22HwlStc_SetRecoveryModePvj(HWL_HANDLE stc, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlStc_SetRecoveryMode", [&] { return __real__Z22HwlStc_SetRecoveryModePvj(stc, mode); }, stc, mode);
}
int __real__Z11HwlVc_ClosePv(HWL_HANDLE handle);
int __wrap__Z11HwlVc_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlVc_Close", [&] { return __real__Z11HwlVc_ClosePv(handle); }, handle);
}
int __real__Z26HwlVc_ModeDetectLoadVgaLUTPvPKvjj(HWL_HANDLE handle, const void* table, uint32_t length,
                                                 uint32_t unused);
int __wrap__Z26HwlVc_ModeDetectLoadVgaLUTPvPKvjj(HWL_HANDLE handle, const void* table, uint32_t length,
                                                 uint32_t unused) {
  return avsmtest::pass<int>(
      "HwlVc_ModeDetectLoadVgaLUT",
      [&] { return __real__Z26HwlVc_ModeDetectLoadVgaLUTPvPKvjj(handle, table, length, unused); }, handle, table,
      length, unused);
}
int __real__Z10HwlVc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t mode, uint32_t* existed);
int __wrap__Z10HwlVc_OpenPPvP17HwlProcessContextjjPj(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name,
                                                     uint32_t mode, uint32_t* existed) {
  return avsmtest::pass<int>(
      "HwlVc_Open",
      [&] { return __real__Z10HwlVc_OpenPPvP17HwlProcessContextjjPj(handle, context, name, mode, existed); }, handle,
      context, name, mode, existed);
}
int __real__Z12HwlVdc_ClosePv(HWL_HANDLE handle);
int __wrap__Z12HwlVdc_ClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "HwlVdc_Close", [&] { return __real__Z12HwlVdc_ClosePv(handle); }, handle);
}
int __real__Z11HwlVdc_OpenPPvP17HwlProcessContextjjPi(HWL_HANDLE* out, HwlProcessContext* chip, uint32_t name,
                                                      uint32_t mode, int* exists);
int __wrap__Z11HwlVdc_OpenPPvP17HwlProcessContextjjPi(HWL_HANDLE* out, HwlProcessContext* chip, uint32_t name,
                                                      uint32_t mode, int* exists) {
  return avsmtest::pass<int>(
      "HwlVdc_Open", [&] { return __real__Z11HwlVdc_OpenPPvP17HwlProcessContextjjPi(out, chip, name, mode, exists); },
      out, chip, name, mode, exists);
}
int __real__Z20HwlVdc_SetStreamTypePvj(HWL_HANDLE handle, uint32_t stream_type);
int __wrap__Z20HwlVdc_SetStreamTypePvj(HWL_HANDLE handle, uint32_t stream_type) {
  return avsmtest::pass<int>(
      "HwlVdc_SetStreamType", [&] { return __real__Z20HwlVdc_SetStreamTypePvj(handle, stream_type); }, handle,
      stream_type);
}
int __real__Z23HwlVdc_SynchronizeVideoPvj(HWL_HANDLE handle, uint32_t enable);
int __wrap__Z23HwlVdc_SynchronizeVideoPvj(HWL_HANDLE handle, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlVdc_SynchronizeVideo", [&] { return __real__Z23HwlVdc_SynchronizeVideoPvj(handle, enable); }, handle, enable);
}
int __real__Z23Hwl_AudioContainerClosePv(HWL_HANDLE handle);
int __wrap__Z23Hwl_AudioContainerClosePv(HWL_HANDLE handle) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerClose", [&] { return __real__Z23Hwl_AudioContainerClosePv(handle); }, handle);
}
int __real__Z22Hwl_AudioContainerOpenP17HwlProcessContextjPPvji(HwlProcessContext* context, uint32_t id,
                                                                HWL_HANDLE* handle, uint32_t value,
                                                                int32_t oversampling);
int __wrap__Z22Hwl_AudioContainerOpenP17HwlProcessContextjPPvji(HwlProcessContext* context, uint32_t id,
                                                                HWL_HANDLE* handle, uint32_t value,
                                                                int32_t oversampling) {
  return avsmtest::pass<int>(
      "Hwl_AudioContainerOpen",
      [&] {
        return __real__Z22Hwl_AudioContainerOpenP17HwlProcessContextjPPvji(context, id, handle, value, oversampling);
      },
      context, id, handle, value, oversampling);
}
int __real__Z8Hwl_OpenjPP17HwlProcessContext(uint32_t chip, HwlProcessContext** context);
int __wrap__Z8Hwl_OpenjPP17HwlProcessContext(uint32_t chip, HwlProcessContext** context) {
  return avsmtest::pass<int>(
      "Hwl_Open", [&] { return __real__Z8Hwl_OpenjPP17HwlProcessContext(chip, context); }, chip, context);
}
uint32_t __real__Z19VyrCore_EventCreateji(uint32_t key, int32_t initial_state);
uint32_t __wrap__Z19VyrCore_EventCreateji(uint32_t key, int32_t initial_state) {
  return avsmtest::pass<uint32_t>(
      "VyrCore_EventCreate", [&] { return __real__Z19VyrCore_EventCreateji(key, initial_state); }, key, initial_state);
}
int __real__Z17VyrCore_EventWaitjii(uint32_t id, int32_t auto_reset, int32_t timeout);
int __wrap__Z17VyrCore_EventWaitjii(uint32_t id, int32_t auto_reset, int32_t timeout) {
  return avsmtest::pass<int>(
      "VyrCore_EventWait", [&] { return __real__Z17VyrCore_EventWaitjii(id, auto_reset, timeout); }, id, auto_reset,
      timeout);
}
void* __real__Z27VyrCore_GetAperVirtBaseAddrii(int chip, int aperture);
void* __wrap__Z27VyrCore_GetAperVirtBaseAddrii(int chip, int aperture) {
  return avsmtest::pass<void*>(
      "VyrCore_GetAperVirtBaseAddr", [&] { return __real__Z27VyrCore_GetAperVirtBaseAddrii(chip, aperture); }, chip,
      aperture);
}
void* __real__Z16VyrCore_MemAllocj(uint32_t size);
void* __wrap__Z16VyrCore_MemAllocj(uint32_t size) {
  return avsmtest::pass<void*>(
      "VyrCore_MemAlloc", [&] { return __real__Z16VyrCore_MemAllocj(size); }, size);
}
uint32_t __real__Z19VyrCore_MutexCreatej(uint32_t key);
uint32_t __wrap__Z19VyrCore_MutexCreatej(uint32_t key) {
  return avsmtest::pass<uint32_t>(
      "VyrCore_MutexCreate", [&] { return __real__Z19VyrCore_MutexCreatej(key); }, key);
}
int __real__Z17VyrCore_MutexLockji(uint32_t id, int32_t timeout);
int __wrap__Z17VyrCore_MutexLockji(uint32_t id, int32_t timeout) {
  return avsmtest::pass<int>(
      "VyrCore_MutexLock", [&] { return __real__Z17VyrCore_MutexLockji(id, timeout); }, id, timeout);
}
int __real__Z19VyrCore_MutexUnlockj(uint32_t id);
int __wrap__Z19VyrCore_MutexUnlockj(uint32_t id) {
  return avsmtest::pass<int>(
      "VyrCore_MutexUnlock", [&] { return __real__Z19VyrCore_MutexUnlockj(id); }, id);
}
VyrCore_TaskId __real__Z18VyrCore_TaskCreatePFvPvES_j(VyrCore_TaskEntry entry, void* arg, uint32_t priority_code);
VyrCore_TaskId __wrap__Z18VyrCore_TaskCreatePFvPvES_j(VyrCore_TaskEntry entry, void* arg, uint32_t priority_code) {
  return avsmtest::pass<VyrCore_TaskId>(
      "VyrCore_TaskCreate", [&] { return __real__Z18VyrCore_TaskCreatePFvPvES_j(entry, arg, priority_code); }, entry,
      arg, priority_code);
}
void* __real__Z21VyrCore_VideoMemAllociPjjjS_j(int chip, uint32_t* channel, uint32_t size, uint32_t alignment,
                                               uint32_t* offset, uint32_t flags);
void* __wrap__Z21VyrCore_VideoMemAllociPjjjS_j(int chip, uint32_t* channel, uint32_t size, uint32_t alignment,
                                               uint32_t* offset, uint32_t flags) {
  return avsmtest::pass<void*>(
      "VyrCore_VideoMemAlloc",
      [&] { return __real__Z21VyrCore_VideoMemAllociPjjjS_j(chip, channel, size, alignment, offset, flags); }, chip,
      channel, size, alignment, offset, flags);
}
int __real__Z20VyrCore_VideoMemFreeiPv(int chip, void* address);
int __wrap__Z20VyrCore_VideoMemFreeiPv(int chip, void* address) {
  return avsmtest::pass<int>(
      "VyrCore_VideoMemFree", [&] { return __real__Z20VyrCore_VideoMemFreeiPv(chip, address); }, chip, address);
}
void __real__Z23VyrCore_VideoMemSetNamePvPKc(void* block, const char* text);
void __wrap__Z23VyrCore_VideoMemSetNamePvPKc(void* block, const char* text) {
  avsmtest::note_name(block, text);
  avsmtest::pass_void(
      "VyrCore_VideoMemSetName", [&] { __real__Z23VyrCore_VideoMemSetNamePvPKc(block, text); }, block, text);
}
void __real__Z27bcm_hdmitx_SendOutputFormatv();
void __wrap__Z27bcm_hdmitx_SendOutputFormatv() {
  avsmtest::pass_void("bcm_hdmitx_SendOutputFormat", [&] { __real__Z27bcm_hdmitx_SendOutputFormatv(); });
}

// ---- The capture configuration, windows, lip-sync and adjustments ----------------------------

int __real__Z22HwlVc_SetCapPortInpSrcPvj(HWL_HANDLE h, uint32_t source);
int __wrap__Z22HwlVc_SetCapPortInpSrcPvj(HWL_HANDLE h, uint32_t source) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapPortInpSrc", [&] { return __real__Z22HwlVc_SetCapPortInpSrcPvj(h, source); }, h, source);
}
int __real__Z15HwlVc_SetCapClkPvj(HWL_HANDLE h, uint32_t clock);
int __wrap__Z15HwlVc_SetCapClkPvj(HWL_HANDLE h, uint32_t clock) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapClk", [&] { return __real__Z15HwlVc_SetCapClkPvj(h, clock); }, h, clock);
}
int __real__Z20HwlVc_SetHScalerModePvPKj(HWL_HANDLE h, const uint32_t* mode);
int __wrap__Z20HwlVc_SetHScalerModePvPKj(HWL_HANDLE h, const uint32_t* mode) {
  return avsmtest::pass<int>(
      "HwlVc_SetHScalerMode", [&] { return __real__Z20HwlVc_SetHScalerModePvPKj(h, mode); }, h, mode ? mode[0] : 0xFFFFFFFFu);
}
int __real__Z26HwlVc_SetCapDownScaleRatioPvjj(HWL_HANDLE h, uint32_t horizontal, uint32_t vertical);
int __wrap__Z26HwlVc_SetCapDownScaleRatioPvjj(HWL_HANDLE h, uint32_t horizontal, uint32_t vertical) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapDownScaleRatio", [&] { return __real__Z26HwlVc_SetCapDownScaleRatioPvjj(h, horizontal, vertical); }, h, horizontal, vertical);
}
int __real__Z21HwlVc_SetCapPortWidthPvj(HWL_HANDLE h, uint32_t width);
int __wrap__Z21HwlVc_SetCapPortWidthPvj(HWL_HANDLE h, uint32_t width) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapPortWidth", [&] { return __real__Z21HwlVc_SetCapPortWidthPvj(h, width); }, h, width);
}
int __real__Z24HwlVc_SetInputColorSpacePvj(HWL_HANDLE h, uint32_t space);
int __wrap__Z24HwlVc_SetInputColorSpacePvj(HWL_HANDLE h, uint32_t space) {
  return avsmtest::pass<int>(
      "HwlVc_SetInputColorSpace", [&] { return __real__Z24HwlVc_SetInputColorSpacePvj(h, space); }, h, space);
}
int __real__Z25HwlVc_SetPixelColorFormatPvj(HWL_HANDLE h, uint32_t format);
int __wrap__Z25HwlVc_SetPixelColorFormatPvj(HWL_HANDLE h, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlVc_SetPixelColorFormat", [&] { return __real__Z25HwlVc_SetPixelColorFormatPvj(h, format); }, h, format);
}
int __real__Z22HwlVc_SetColorConvModePvPK15VcColorConvMode(HWL_HANDLE h, const VcColorConvMode* mode);
int __wrap__Z22HwlVc_SetColorConvModePvPK15VcColorConvMode(HWL_HANDLE h, const VcColorConvMode* mode) {
  return avsmtest::pass<int>(
      "HwlVc_SetColorConvMode", [&] { return __real__Z22HwlVc_SetColorConvModePvPK15VcColorConvMode(h, mode); }, h, value_of(mode));
}
int __real__Z25HwlVc_SetScalerRatioCoeffPvjjjPKsS1_(HWL_HANDLE h, uint32_t type, uint32_t ratio, uint32_t pixels, const int16_t* luma, const int16_t* chroma);
int __wrap__Z25HwlVc_SetScalerRatioCoeffPvjjjPKsS1_(HWL_HANDLE h, uint32_t type, uint32_t ratio, uint32_t pixels, const int16_t* luma, const int16_t* chroma) {
  return avsmtest::pass<int>(
      "HwlVc_SetScalerRatioCoeff", [&] { return __real__Z25HwlVc_SetScalerRatioCoeffPvjjjPKsS1_(h, type, ratio, pixels, luma, chroma); }, h, type, ratio, pixels, luma, chroma);
}
int __real__Z30HwlVc_SetCaptureHVSyncPolarityPvjj(HWL_HANDLE h, uint32_t horizontal, uint32_t vertical);
int __wrap__Z30HwlVc_SetCaptureHVSyncPolarityPvjj(HWL_HANDLE h, uint32_t horizontal, uint32_t vertical) {
  return avsmtest::pass<int>(
      "HwlVc_SetCaptureHVSyncPolarity", [&] { return __real__Z30HwlVc_SetCaptureHVSyncPolarityPvjj(h, horizontal, vertical); }, h, horizontal, vertical);
}
int __real__Z27HwlVc_SetVGAPhaseDetectModePvjj(HWL_HANDLE h, uint32_t mode, uint32_t value);
int __wrap__Z27HwlVc_SetVGAPhaseDetectModePvjj(HWL_HANDLE h, uint32_t mode, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlVc_SetVGAPhaseDetectMode", [&] { return __real__Z27HwlVc_SetVGAPhaseDetectModePvjj(h, mode, value); }, h, mode, value);
}
int __real__Z19HwlVc_SetCapBusUsedPvj(HWL_HANDLE h, uint32_t bus);
int __wrap__Z19HwlVc_SetCapBusUsedPvj(HWL_HANDLE h, uint32_t bus) {
  return avsmtest::pass<int>(
      "HwlVc_SetCapBusUsed", [&] { return __real__Z19HwlVc_SetCapBusUsedPvj(h, bus); }, h, bus);
}
int __real__Z21HwlVc_SetStreamFormatPvj(HWL_HANDLE h, uint32_t format);
int __wrap__Z21HwlVc_SetStreamFormatPvj(HWL_HANDLE h, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlVc_SetStreamFormat", [&] { return __real__Z21HwlVc_SetStreamFormatPvj(h, format); }, h, format);
}
int __real__Z20HwlVc_CapDeAvailablePvj(HWL_HANDLE h, uint32_t flag);
int __wrap__Z20HwlVc_CapDeAvailablePvj(HWL_HANDLE h, uint32_t flag) {
  return avsmtest::pass<int>(
      "HwlVc_CapDeAvailable", [&] { return __real__Z20HwlVc_CapDeAvailablePvj(h, flag); }, h, flag);
}
int __real__Z20HwlVc_SetVideoFormatPvj(HWL_HANDLE h, uint32_t format);
int __wrap__Z20HwlVc_SetVideoFormatPvj(HWL_HANDLE h, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoFormat", [&] { return __real__Z20HwlVc_SetVideoFormatPvj(h, format); }, h, format);
}
int __real__Z41HwlVc_SetColorConvTransferCharacteristicsPvj(HWL_HANDLE h, uint32_t space);
int __wrap__Z41HwlVc_SetColorConvTransferCharacteristicsPvj(HWL_HANDLE h, uint32_t space) {
  return avsmtest::pass<int>(
      "HwlVc_SetColorConvTransferCharacteristics", [&] { return __real__Z41HwlVc_SetColorConvTransferCharacteristicsPvj(h, space); }, h, space);
}
int __real__Z20HwlVc_SetCaptureTypePvj(HWL_HANDLE h, uint32_t type);
int __wrap__Z20HwlVc_SetCaptureTypePvj(HWL_HANDLE h, uint32_t type) {
  return avsmtest::pass<int>(
      "HwlVc_SetCaptureType", [&] { return __real__Z20HwlVc_SetCaptureTypePvj(h, type); }, h, type);
}
int __real__Z28HwlVc_SetFieldPolarityInvertPvj(HWL_HANDLE h, uint32_t on);
int __wrap__Z28HwlVc_SetFieldPolarityInvertPvj(HWL_HANDLE h, uint32_t on) {
  return avsmtest::pass<int>(
      "HwlVc_SetFieldPolarityInvert", [&] { return __real__Z28HwlVc_SetFieldPolarityInvertPvj(h, on); }, h, on);
}
int __real__Z18HwlVc_SetVbiFormatPvj(HWL_HANDLE h, uint32_t format);
int __wrap__Z18HwlVc_SetVbiFormatPvj(HWL_HANDLE h, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlVc_SetVbiFormat", [&] { return __real__Z18HwlVc_SetVbiFormatPvj(h, format); }, h, format);
}
int __real__Z20HwlVc_SetCcXdsWindowPv11HwlVcWindow(HWL_HANDLE h, HwlVcWindow window);
int __wrap__Z20HwlVc_SetCcXdsWindowPv11HwlVcWindow(HWL_HANDLE h, HwlVcWindow window) {
  return avsmtest::pass<int>(
      "HwlVc_SetCcXdsWindow", [&] { return __real__Z20HwlVc_SetCcXdsWindowPv11HwlVcWindow(h, window); }, h, window);
}
int __real__Z23HwlVc_SetVideoRectanglePv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect);
int __wrap__Z23HwlVc_SetVideoRectanglePv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoRectangle", [&] { return __real__Z23HwlVc_SetVideoRectanglePv8HWL_RECT(h, rect); }, h, rect);
}
int __real__Z21HwlVc_SetActiveWindowPv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect);
int __wrap__Z21HwlVc_SetActiveWindowPv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect) {
  return avsmtest::pass<int>(
      "HwlVc_SetActiveWindow", [&] { return __real__Z21HwlVc_SetActiveWindowPv8HWL_RECT(h, rect); }, h, rect);
}
int __real__Z30HwlVC_SetFirstFieldDetectRangePvjjj(HWL_HANDLE h, uint32_t start, uint32_t end, uint32_t enable);
int __wrap__Z30HwlVC_SetFirstFieldDetectRangePvjjj(HWL_HANDLE h, uint32_t start, uint32_t end, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlVC_SetFirstFieldDetectRange", [&] { return __real__Z30HwlVC_SetFirstFieldDetectRangePvjjj(h, start, end, enable); }, h, start, end, enable);
}
int __real__Z28HwlVc_SetVideoBuffSwitchModePvj(HWL_HANDLE h, uint32_t mode);
int __wrap__Z28HwlVc_SetVideoBuffSwitchModePvj(HWL_HANDLE h, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoBuffSwitchMode", [&] { return __real__Z28HwlVc_SetVideoBuffSwitchModePvj(h, mode); }, h, mode);
}
int __real__Z20HwlVc_SetAspectRatioPvj(HWL_HANDLE h, uint32_t code);
int __wrap__Z20HwlVc_SetAspectRatioPvj(HWL_HANDLE h, uint32_t code) {
  return avsmtest::pass<int>(
      "HwlVc_SetAspectRatio", [&] { return __real__Z20HwlVc_SetAspectRatioPvj(h, code); }, h, code);
}
int __real__Z20HwlVc_SetCaptureModePvPK16HwlVcCaptureMode(HWL_HANDLE h, const HwlVcCaptureMode* mode);
int __wrap__Z20HwlVc_SetCaptureModePvPK16HwlVcCaptureMode(HWL_HANDLE h, const HwlVcCaptureMode* mode) {
  return avsmtest::pass<int>(
      "HwlVc_SetCaptureMode", [&] { return __real__Z20HwlVc_SetCaptureModePvPK16HwlVcCaptureMode(h, mode); }, h, value_of(mode));
}
int __real__Z22HwlVc_GetDataAlignmentPvjjPj(HWL_HANDLE h, uint32_t component, uint32_t type, uint32_t* alignment);
int __wrap__Z22HwlVc_GetDataAlignmentPvjjPj(HWL_HANDLE h, uint32_t component, uint32_t type, uint32_t* alignment) {
  return avsmtest::pass<int>(
      "HwlVc_GetDataAlignment", [&] { return __real__Z22HwlVc_GetDataAlignmentPvjjPj(h, component, type, alignment); }, h, component, type, alignment);
}
int __real__Z22HwlVc_SetPlanarBuffersPvjjjjjjjjj(HWL_HANDLE h, uint32_t kind, uint32_t o1, uint32_t o2, uint32_t s1, uint32_t s2, uint32_t p1, uint32_t p2, uint32_t count, uint32_t height);
int __wrap__Z22HwlVc_SetPlanarBuffersPvjjjjjjjjj(HWL_HANDLE h, uint32_t kind, uint32_t o1, uint32_t o2, uint32_t s1, uint32_t s2, uint32_t p1, uint32_t p2, uint32_t count, uint32_t height) {
  return avsmtest::pass<int>(
      "HwlVc_SetPlanarBuffers", [&] { return __real__Z22HwlVc_SetPlanarBuffersPvjjjjjjjjj(h, kind, o1, o2, s1, s2, p1, p2, count, height); }, h, kind, o1, o2, s1, s2, p1, p2, count, height);
}
int __real__Z19HwlVc_SetVbiBuffersPvPKjj(HWL_HANDLE h, const uint32_t* addresses, uint32_t count);
int __wrap__Z19HwlVc_SetVbiBuffersPvPKjj(HWL_HANDLE h, const uint32_t* addresses, uint32_t count) {
  return avsmtest::pass<int>(
      "HwlVc_SetVbiBuffers", [&] { return __real__Z19HwlVc_SetVbiBuffersPvPKjj(h, addresses, count); }, h, addresses, count, first_of(addresses, count));
}
int __real__Z21HwlVc_SetVbiRectanglePv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect);
int __wrap__Z21HwlVc_SetVbiRectanglePv8HWL_RECT(HWL_HANDLE h, HWL_RECT rect) {
  return avsmtest::pass<int>(
      "HwlVc_SetVbiRectangle", [&] { return __real__Z21HwlVc_SetVbiRectanglePv8HWL_RECT(h, rect); }, h, rect);
}
int __real__Z21HwlVc_SetVideoBuffersPvPKjjj(HWL_HANDLE h, const uint32_t* addresses, uint32_t count, uint32_t pitch);
int __wrap__Z21HwlVc_SetVideoBuffersPvPKjjj(HWL_HANDLE h, const uint32_t* addresses, uint32_t count, uint32_t pitch) {
  return avsmtest::pass<int>(
      "HwlVc_SetVideoBuffers", [&] { return __real__Z21HwlVc_SetVideoBuffersPvPKjjj(h, addresses, count, pitch); }, h, addresses, count, pitch, first_of(addresses, count));
}
int __real__Z10HwlVc_StopPvj(HWL_HANDLE h, uint32_t flags);
int __wrap__Z10HwlVc_StopPvj(HWL_HANDLE h, uint32_t flags) {
  return avsmtest::pass<int>(
      "HwlVc_Stop", [&] { return __real__Z10HwlVc_StopPvj(h, flags); }, h, flags);
}
int __real__Z11HwlVc_StartPvj(HWL_HANDLE h, uint32_t flags);
int __wrap__Z11HwlVc_StartPvj(HWL_HANDLE h, uint32_t flags) {
  return avsmtest::pass<int>(
      "HwlVc_Start", [&] { return __real__Z11HwlVc_StartPvj(h, flags); }, h, flags);
}
int __real__Z11HwlVc_PausePvj(HWL_HANDLE h, uint32_t flags);
int __wrap__Z11HwlVc_PausePvj(HWL_HANDLE h, uint32_t flags) {
  return avsmtest::pass<int>(
      "HwlVc_Pause", [&] { return __real__Z11HwlVc_PausePvj(h, flags); }, h, flags);
}
int __real__Z12HwlVc_ResumePvj(HWL_HANDLE h, uint32_t flags);
int __wrap__Z12HwlVc_ResumePvj(HWL_HANDLE h, uint32_t flags) {
  return avsmtest::pass<int>(
      "HwlVc_Resume", [&] { return __real__Z12HwlVc_ResumePvj(h, flags); }, h, flags);
}
int __real__Z21HwlVc_GetVideoBuffersPvPjS0_S0_(HWL_HANDLE h, uint32_t* addresses, uint32_t* count, uint32_t* pitch);
int __wrap__Z21HwlVc_GetVideoBuffersPvPjS0_S0_(HWL_HANDLE h, uint32_t* addresses, uint32_t* count, uint32_t* pitch) {
  return avsmtest::pass<int>(
      "HwlVc_GetVideoBuffers", [&] { return __real__Z21HwlVc_GetVideoBuffersPvPjS0_S0_(h, addresses, count, pitch); }, h, addresses, count, pitch);
}
int __real__Z22HwlVc_GetPlanarBuffersPvjPjS0_S0_S0_S0_S0_S0_S0_(HWL_HANDLE h, uint32_t kind, uint32_t* o1, uint32_t* o2, uint32_t* s1, uint32_t* s2, uint32_t* p1, uint32_t* p2, uint32_t* count, uint32_t* height);
int __wrap__Z22HwlVc_GetPlanarBuffersPvjPjS0_S0_S0_S0_S0_S0_S0_(HWL_HANDLE h, uint32_t kind, uint32_t* o1, uint32_t* o2, uint32_t* s1, uint32_t* s2, uint32_t* p1, uint32_t* p2, uint32_t* count, uint32_t* height) {
  return avsmtest::pass<int>(
      "HwlVc_GetPlanarBuffers", [&] { return __real__Z22HwlVc_GetPlanarBuffersPvjPjS0_S0_S0_S0_S0_S0_S0_(h, kind, o1, o2, s1, s2, p1, p2, count, height); }, h, kind, o1, o2, s1, s2, p1, p2, count, height);
}
int __real__Z20HwlVc_SetPhaseAdjustPvjj(HWL_HANDLE h, uint32_t phase, uint32_t apply);
int __wrap__Z20HwlVc_SetPhaseAdjustPvjj(HWL_HANDLE h, uint32_t phase, uint32_t apply) {
  return avsmtest::pass<int>(
      "HwlVc_SetPhaseAdjust", [&] { return __real__Z20HwlVc_SetPhaseAdjustPvjj(h, phase, apply); }, h, phase, apply);
}
int __real__Z23HwlVc_vidCallbackEnablePvPFvS_jPjES_(HWL_HANDLE h, VcDataCallback function, void* cookie);
int __wrap__Z23HwlVc_vidCallbackEnablePvPFvS_jPjES_(HWL_HANDLE h, VcDataCallback function, void* cookie) {
  return avsmtest::pass<int>(
      "HwlVc_vidCallbackEnable", [&] { return __real__Z23HwlVc_vidCallbackEnablePvPFvS_jPjES_(h, function, cookie); }, h, function, cookie);
}
int __real__Z24HwlVc_vidCallbackDisablePv(HWL_HANDLE h);
int __wrap__Z24HwlVc_vidCallbackDisablePv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlVc_vidCallbackDisable", [&] { return __real__Z24HwlVc_vidCallbackDisablePv(h); }, h);
}
int __real__Z17HwlAvdc_SetConfigPvjj(HWL_HANDLE h, uint32_t option, uint32_t value);
int __wrap__Z17HwlAvdc_SetConfigPvjj(HWL_HANDLE h, uint32_t option, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlAvdc_SetConfig", [&] { return __real__Z17HwlAvdc_SetConfigPvjj(h, option, value); }, h, option, value);
}
int __real__Z20HwlSi_GetBufferChainPvPjP18HWL_SI_BUFFER_INFO(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers);
int __wrap__Z20HwlSi_GetBufferChainPvPjP18HWL_SI_BUFFER_INFO(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers) {
  return avsmtest::pass<int>(
      "HwlSi_GetBufferChain", [&] { return __real__Z20HwlSi_GetBufferChainPvPjP18HWL_SI_BUFFER_INFO(si, count, buffers); }, si, count, buffers);
}
int __real__Z18HwlSi_RemoveBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first);
int __wrap__Z18HwlSi_RemoveBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first) {
  return avsmtest::pass<int>(
      "HwlSi_RemoveBuffer", [&] { return __real__Z18HwlSi_RemoveBufferPvjPK18HWL_SI_BUFFER_INFO(si, count, first); }, si, count, value_of(first));
}
int __real__Z11HwlSi_StartPv(HWL_HANDLE si);
int __wrap__Z11HwlSi_StartPv(HWL_HANDLE si) {
  return avsmtest::pass<int>(
      "HwlSi_Start", [&] { return __real__Z11HwlSi_StartPv(si); }, si);
}
int __real__Z10HwlSi_StopPv(HWL_HANDLE si);
int __wrap__Z10HwlSi_StopPv(HWL_HANDLE si) {
  return avsmtest::pass<int>(
      "HwlSi_Stop", [&] { return __real__Z10HwlSi_StopPv(si); }, si);
}
int __real__Z24HwlVdc_GetFrameStoreSizePvPK20HwlVdcPictureBuffersPjS3_(HWL_HANDLE h, const HwlVdcPictureBuffers* config, uint32_t* size, uint32_t* alignment);
int __wrap__Z24HwlVdc_GetFrameStoreSizePvPK20HwlVdcPictureBuffersPjS3_(HWL_HANDLE h, const HwlVdcPictureBuffers* config, uint32_t* size, uint32_t* alignment) {
  return avsmtest::pass<int>(
      "HwlVdc_GetFrameStoreSize", [&] { return __real__Z24HwlVdc_GetFrameStoreSizePvPK20HwlVdcPictureBuffersPjS3_(h, config, size, alignment); }, h, size, alignment, value_of(config));
}
int __real__Z30HwlVdc_SetPictureBuffersConfigPvP20HwlVdcPictureBuffers(HWL_HANDLE h, HwlVdcPictureBuffers* config);
int __wrap__Z30HwlVdc_SetPictureBuffersConfigPvP20HwlVdcPictureBuffers(HWL_HANDLE h, HwlVdcPictureBuffers* config) {
  return avsmtest::pass<int>(
      "HwlVdc_SetPictureBuffersConfig", [&] { return __real__Z30HwlVdc_SetPictureBuffersConfigPvP20HwlVdcPictureBuffers(h, config); }, h, value_of(config));
}
int __real__Z24HwlOvl_CollectVideoDelayPvPFvS_PKjjjES_j(HWL_HANDLE h, OvlVideoDelayCallback callback, void* cookie, uint32_t period);
int __wrap__Z24HwlOvl_CollectVideoDelayPvPFvS_PKjjjES_j(HWL_HANDLE h, OvlVideoDelayCallback callback, void* cookie, uint32_t period) {
  return avsmtest::pass<int>(
      "HwlOvl_CollectVideoDelay", [&] { return __real__Z24HwlOvl_CollectVideoDelayPvPFvS_PKjjjES_j(h, callback, cookie, period); }, h, callback, cookie, period);
}
int __real__Z20HwlOvl_SetCropWindowPvjPK8HWL_RECT(HWL_HANDLE h, uint32_t kind, const HWL_RECT* rect);
int __wrap__Z20HwlOvl_SetCropWindowPvjPK8HWL_RECT(HWL_HANDLE h, uint32_t kind, const HWL_RECT* rect) {
  return avsmtest::pass<int>(
      "HwlOvl_SetCropWindow", [&] { return __real__Z20HwlOvl_SetCropWindowPvjPK8HWL_RECT(h, kind, rect); }, h, kind, value_of(rect));
}
int __real__Z20HwlOvl_GetCropWindowPvjP8HWL_RECT(HWL_HANDLE h, uint32_t kind, HWL_RECT* rect);
int __wrap__Z20HwlOvl_GetCropWindowPvjP8HWL_RECT(HWL_HANDLE h, uint32_t kind, HWL_RECT* rect) {
  return avsmtest::pass<int>(
      "HwlOvl_GetCropWindow", [&] { return __real__Z20HwlOvl_GetCropWindowPvjP8HWL_RECT(h, kind, rect); }, h, kind, rect);
}
int __real__Z22HwlDisp_GetAspectRatioPvPj(HWL_HANDLE h, uint32_t* ratio);
int __wrap__Z22HwlDisp_GetAspectRatioPvPj(HWL_HANDLE h, uint32_t* ratio) {
  return avsmtest::pass<int>(
      "HwlDisp_GetAspectRatio", [&] { return __real__Z22HwlDisp_GetAspectRatioPvPj(h, ratio); }, h, ratio);
}
int __real__Z29HwlDisp_SetBackgroundColourExPvPKhjj(HWL_HANDLE h, const uint8_t* colour, uint32_t enable, uint32_t blank);
int __wrap__Z29HwlDisp_SetBackgroundColourExPvPKhjj(HWL_HANDLE h, const uint8_t* colour, uint32_t enable, uint32_t blank) {
  return avsmtest::pass<int>(
      "HwlDisp_SetBackgroundColourEx", [&] { return __real__Z29HwlDisp_SetBackgroundColourExPvPKhjj(h, colour, enable, blank); }, h, colour, enable, blank);
}
int __real__Z22HwlDisp_SetVbiPassthruPvjj(HWL_HANDLE h, uint32_t enable, uint32_t format);
int __wrap__Z22HwlDisp_SetVbiPassthruPvjj(HWL_HANDLE h, uint32_t enable, uint32_t format) {
  return avsmtest::pass<int>(
      "HwlDisp_SetVbiPassthru", [&] { return __real__Z22HwlDisp_SetVbiPassthruPvjj(h, enable, format); }, h, enable, format);
}
int __real__Z21HwlDisp_FlushVbiQueuePvj(HWL_HANDLE h, uint32_t mask);
int __wrap__Z21HwlDisp_FlushVbiQueuePvj(HWL_HANDLE h, uint32_t mask) {
  return avsmtest::pass<int>(
      "HwlDisp_FlushVbiQueue", [&] { return __real__Z21HwlDisp_FlushVbiQueuePvj(h, mask); }, h, mask);
}
int __real__Z25HwlDisp_SetMacrovisionCpsPvPKh(HWL_HANDLE h, const uint8_t* block);
int __wrap__Z25HwlDisp_SetMacrovisionCpsPvPKh(HWL_HANDLE h, const uint8_t* block) {
  return avsmtest::pass<int>(
      "HwlDisp_SetMacrovisionCps", [&] { return __real__Z25HwlDisp_SetMacrovisionCpsPvPKh(h, block); }, h, block);
}
int __real__Z25HwlDisp_SetMacrovisionCpcPvj(HWL_HANDLE h, uint32_t value);
int __wrap__Z25HwlDisp_SetMacrovisionCpcPvj(HWL_HANDLE h, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlDisp_SetMacrovisionCpc", [&] { return __real__Z25HwlDisp_SetMacrovisionCpcPvj(h, value); }, h, value);
}
int32_t __real__Z19BCM_GetPathPropertyjjPi(uint32_t path, uint32_t id, int32_t* value);
int32_t __wrap__Z19BCM_GetPathPropertyjjPi(uint32_t path, uint32_t id, int32_t* value) {
  return avsmtest::pass<int32_t>(
      "BCM_GetPathProperty", [&] { return __real__Z19BCM_GetPathPropertyjjPi(path, id, value); }, path, id, value);
}
int32_t __real__Z19BCM_SetPathPropertyjji(uint32_t path, uint32_t id, int32_t value);
int32_t __wrap__Z19BCM_SetPathPropertyjji(uint32_t path, uint32_t id, int32_t value) {
  return avsmtest::pass<int32_t>(
      "BCM_SetPathProperty", [&] { return __real__Z19BCM_SetPathPropertyjji(path, id, value); }, path, id, value);
}
int32_t __real__Z15BCM_GetPropertyjPi(uint32_t id, int32_t* value);
int32_t __wrap__Z15BCM_GetPropertyjPi(uint32_t id, int32_t* value) {
  return avsmtest::pass<int32_t>(
      "BCM_GetProperty", [&] { return __real__Z15BCM_GetPropertyjPi(id, value); }, id, value);
}
int32_t __real__Z27BCM_CalculateVideoRectanglejjP8HWL_RECTjS0_jPKj(uint32_t path, uint32_t unused, HWL_RECT* src, uint32_t src_code, HWL_RECT* dst, uint32_t dst_code, const uint32_t* mode);
int32_t __wrap__Z27BCM_CalculateVideoRectanglejjP8HWL_RECTjS0_jPKj(uint32_t path, uint32_t unused, HWL_RECT* src, uint32_t src_code, HWL_RECT* dst, uint32_t dst_code, const uint32_t* mode) {
  return avsmtest::pass<int32_t>(
      "BCM_CalculateVideoRectangle", [&] { return __real__Z27BCM_CalculateVideoRectanglejjP8HWL_RECTjS0_jPKj(path, unused, src, src_code, dst, dst_code, mode); }, path, unused, src, src_code, dst, dst_code, mode ? *mode : 0xFFFFFFFFu, value_of(src), value_of(dst));
}
int32_t __real__Z31BCM_ApplyAnamorphicScalingRulesjj(uint32_t path, uint32_t mode);
int32_t __wrap__Z31BCM_ApplyAnamorphicScalingRulesjj(uint32_t path, uint32_t mode) {
  return avsmtest::pass<int32_t>(
      "BCM_ApplyAnamorphicScalingRules", [&] { return __real__Z31BCM_ApplyAnamorphicScalingRulesjj(path, mode); }, path, mode);
}
int32_t __real__Z23BCM_GetCachedLockStatusiPj(int32_t path, uint32_t* locked);
int32_t __wrap__Z23BCM_GetCachedLockStatusiPj(int32_t path, uint32_t* locked) {
  return avsmtest::pass<int32_t>(
      "BCM_GetCachedLockStatus", [&] { return __real__Z23BCM_GetCachedLockStatusiPj(path, locked); }, path, locked);
}
int32_t __real__Z17BCM_GetLockStatusiPj(int32_t path, uint32_t* locked);
int32_t __wrap__Z17BCM_GetLockStatusiPj(int32_t path, uint32_t* locked) {
  return avsmtest::pass<int32_t>(
      "BCM_GetLockStatus", [&] { return __real__Z17BCM_GetLockStatusiPj(path, locked); }, path, locked);
}
int32_t __real__Z16BCM_GetVGAHtotaliPj(int32_t path, uint32_t* total);
int32_t __wrap__Z16BCM_GetVGAHtotaliPj(int32_t path, uint32_t* total) {
  return avsmtest::pass<int32_t>(
      "BCM_GetVGAHtotal", [&] { return __real__Z16BCM_GetVGAHtotaliPj(path, total); }, path, total);
}
int32_t __real__Z18BCM_GetDestinationiPj(int32_t path, uint32_t* destinations);
int32_t __wrap__Z18BCM_GetDestinationiPj(int32_t path, uint32_t* destinations) {
  return avsmtest::pass<int32_t>(
      "BCM_GetDestination", [&] { return __real__Z18BCM_GetDestinationiPj(path, destinations); }, path, destinations);
}
int __real__Z19HwlAdc_SetPtsOffsetPvj(HWL_HANDLE h, uint32_t offset);
int __wrap__Z19HwlAdc_SetPtsOffsetPvj(HWL_HANDLE h, uint32_t offset) {
  return avsmtest::pass<int>(
      "HwlAdc_SetPtsOffset", [&] { return __real__Z19HwlAdc_SetPtsOffsetPvj(h, offset); }, h, offset);
}
int __real__Z18HwlAp_SetPtsOffsetPvi(HWL_HANDLE h, int32_t offset);
int __wrap__Z18HwlAp_SetPtsOffsetPvi(HWL_HANDLE h, int32_t offset) {
  return avsmtest::pass<int>(
      "HwlAp_SetPtsOffset", [&] { return __real__Z18HwlAp_SetPtsOffsetPvi(h, offset); }, h, offset);
}
int __real__Z12HwlApr_StartPv(HWL_HANDLE h);
int __wrap__Z12HwlApr_StartPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlApr_Start", [&] { return __real__Z12HwlApr_StartPv(h); }, h);
}
int __real__Z11HwlApr_StopPv(HWL_HANDLE h);
int __wrap__Z11HwlApr_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlApr_Stop", [&] { return __real__Z11HwlApr_StopPv(h); }, h);
}
int __real__Z13VyrCore_Sleepj(uint32_t milliseconds);
int __wrap__Z13VyrCore_Sleepj(uint32_t milliseconds) {
  return avsmtest::pass<int>(
      "VyrCore_Sleep", [&] { return __real__Z13VyrCore_Sleepj(milliseconds); }, milliseconds);
}
int __real__Z15VyrCore_SleepUsj(uint32_t microseconds);
int __wrap__Z15VyrCore_SleepUsj(uint32_t microseconds) {
  return avsmtest::pass<int>(
      "VyrCore_SleepUs", [&] { return __real__Z15VyrCore_SleepUsj(microseconds); }, microseconds);
}
int __real__Z23HwlI2SO_ResetIRQCounterPv(HWL_HANDLE h);
int __wrap__Z23HwlI2SO_ResetIRQCounterPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlI2SO_ResetIRQCounter", [&] { return __real__Z23HwlI2SO_ResetIRQCounterPv(h); }, h);
}

// ---- The streams' calls: starts and stops, reports, picture enable, the output switch ----

int __real__Z10HwlAm_StopPvj(HWL_HANDLE h, uint32_t reset);
int __wrap__Z10HwlAm_StopPvj(HWL_HANDLE h, uint32_t reset) {
  return avsmtest::pass<int>(
      "HwlAm_Stop", [&] { return __real__Z10HwlAm_StopPvj(h, reset); }, h, reset);
}
int __real__Z10HwlAp_StopPv(HWL_HANDLE h);
int __wrap__Z10HwlAp_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAp_Stop", [&] { return __real__Z10HwlAp_StopPv(h); }, h);
}
int __real__Z11HwlAdc_StopPv(HWL_HANDLE h);
int __wrap__Z11HwlAdc_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAdc_Stop", [&] { return __real__Z11HwlAdc_StopPv(h); }, h);
}
int __real__Z11HwlAm_StartPv(HWL_HANDLE h);
int __wrap__Z11HwlAm_StartPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAm_Start", [&] { return __real__Z11HwlAm_StartPv(h); }, h);
}
int __real__Z11HwlAp_StartPv(HWL_HANDLE h);
int __wrap__Z11HwlAp_StartPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAp_Start", [&] { return __real__Z11HwlAp_StartPv(h); }, h);
}
int __real__Z11HwlOvl_MutePvj(HWL_HANDLE h, uint32_t mute);
int __wrap__Z11HwlOvl_MutePvj(HWL_HANDLE h, uint32_t mute) {
  return avsmtest::pass<int>(
      "HwlOvl_Mute", [&] { return __real__Z11HwlOvl_MutePvj(h, mute); }, h, mute);
}
int __real__Z11HwlStc_StopPv(HWL_HANDLE h);
int __wrap__Z11HwlStc_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlStc_Stop", [&] { return __real__Z11HwlStc_StopPv(h); }, h);
}
int __real__Z11HwlVdc_StopPv(HWL_HANDLE h);
int __wrap__Z11HwlVdc_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlVdc_Stop", [&] { return __real__Z11HwlVdc_StopPv(h); }, h);
}
int __real__Z12DMX_StopPipejPv(uint32_t dmx, HWL_HANDLE filter);
int __wrap__Z12DMX_StopPipejPv(uint32_t dmx, HWL_HANDLE filter) {
  return avsmtest::pass<int>(
      "DMX_StopPipe", [&] { return __real__Z12DMX_StopPipejPv(dmx, filter); }, dmx, filter);
}
int __real__Z12HwlAdc_StartPv(HWL_HANDLE h);
int __wrap__Z12HwlAdc_StartPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAdc_Start", [&] { return __real__Z12HwlAdc_StartPv(h); }, h);
}
int __real__Z12HwlAvdc_StopPv(HWL_HANDLE h);
int __wrap__Z12HwlAvdc_StopPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAvdc_Stop", [&] { return __real__Z12HwlAvdc_StopPv(h); }, h);
}
int __real__Z12HwlSi_NotifyPvPFvS_jjjEj(HWL_HANDLE h, HwlSiNotifyCallback callback, uint32_t user);
int __wrap__Z12HwlSi_NotifyPvPFvS_jjjEj(HWL_HANDLE h, HwlSiNotifyCallback callback, uint32_t user) {
  return avsmtest::pass<int>(
      "HwlSi_Notify", [&] { return __real__Z12HwlSi_NotifyPvPFvS_jjjEj(h, callback, user); }, h, callback, user);
}
int __real__Z12HwlVdc_StartPvj(HWL_HANDLE h, uint32_t mode);
int __wrap__Z12HwlVdc_StartPvj(HWL_HANDLE h, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlVdc_Start", [&] { return __real__Z12HwlVdc_StartPvj(h, mode); }, h, mode);
}
int __real__Z13DMX_StartPipejPv(uint32_t dmx, HWL_HANDLE filter);
int __wrap__Z13DMX_StartPipejPv(uint32_t dmx, HWL_HANDLE filter) {
  return avsmtest::pass<int>(
      "DMX_StartPipe", [&] { return __real__Z13DMX_StartPipejPv(dmx, filter); }, dmx, filter);
}
int __real__Z13HwlAvdc_StartPv(HWL_HANDLE h);
int __wrap__Z13HwlAvdc_StartPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlAvdc_Start", [&] { return __real__Z13HwlAvdc_StartPv(h); }, h);
}
int __real__Z13HwlOvl_EnablePvj(HWL_HANDLE h, uint32_t enable);
int __wrap__Z13HwlOvl_EnablePvj(HWL_HANDLE h, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlOvl_Enable", [&] { return __real__Z13HwlOvl_EnablePvj(h, enable); }, h, enable);
}
int __real__Z13HwlStc_ResumePv(HWL_HANDLE h);
int __wrap__Z13HwlStc_ResumePv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlStc_Resume", [&] { return __real__Z13HwlStc_ResumePv(h); }, h);
}
int __real__Z14HwlDisp_SetPLLPvj(HWL_HANDLE h, uint32_t mode);
int __wrap__Z14HwlDisp_SetPLLPvj(HWL_HANDLE h, uint32_t mode) {
  return avsmtest::pass<int>(
      "HwlDisp_SetPLL", [&] { return __real__Z14HwlDisp_SetPLLPvj(h, mode); }, h, mode);
}
int __real__Z15HwlVdc_PlayFastPvj(HWL_HANDLE h, uint32_t speed);
int __wrap__Z15HwlVdc_PlayFastPvj(HWL_HANDLE h, uint32_t speed) {
  return avsmtest::pass<int>(
      "HwlVdc_PlayFast", [&] { return __real__Z15HwlVdc_PlayFastPvj(h, speed); }, h, speed);
}
int __real__Z16DMX_SetPidFilterjPvjS_(uint32_t dmx, HWL_HANDLE filter, uint32_t pid, HWL_HANDLE stc);
int __wrap__Z16DMX_SetPidFilterjPvjS_(uint32_t dmx, HWL_HANDLE filter, uint32_t pid, HWL_HANDLE stc) {
  return avsmtest::pass<int>(
      "DMX_SetPidFilter", [&] { return __real__Z16DMX_SetPidFilterjPvjS_(dmx, filter, pid, stc); }, dmx, filter, pid, stc);
}
int __real__Z16HwlOvl_IsEnabledPvPj(HWL_HANDLE h, uint32_t* enabled);
int __wrap__Z16HwlOvl_IsEnabledPvPj(HWL_HANDLE h, uint32_t* enabled) {
  return avsmtest::pass<int>(
      "HwlOvl_IsEnabled", [&] { return __real__Z16HwlOvl_IsEnabledPvPj(h, enabled); }, h, enabled);
}
int __real__Z17HwlDisp_GetEnablePvPj(HWL_HANDLE h, uint32_t* enabled);
int __wrap__Z17HwlDisp_GetEnablePvPj(HWL_HANDLE h, uint32_t* enabled) {
  return avsmtest::pass<int>(
      "HwlDisp_GetEnable", [&] { return __real__Z17HwlDisp_GetEnablePvPj(h, enabled); }, h, enabled);
}
int __real__Z18HwlAdc_EventNotifyPvjPFvS_jS_ES_(HWL_HANDLE h, uint32_t events, HwlAdcEventCallback callback, void* user);
int __wrap__Z18HwlAdc_EventNotifyPvjPFvS_jS_ES_(HWL_HANDLE h, uint32_t events, HwlAdcEventCallback callback, void* user) {
  return avsmtest::pass<int>(
      "HwlAdc_EventNotify", [&] { return __real__Z18HwlAdc_EventNotifyPvjPFvS_jS_ES_(h, events, callback, user); }, h, events, callback, user);
}
int __real__Z18HwlI2SI_StopStreamPv(HWL_HANDLE h);
int __wrap__Z18HwlI2SI_StopStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlI2SI_StopStream", [&] { return __real__Z18HwlI2SI_StopStreamPv(h); }, h);
}
int __real__Z18HwlI2SO_StopStreamPv(HWL_HANDLE h);
int __wrap__Z18HwlI2SO_StopStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlI2SO_StopStream", [&] { return __real__Z18HwlI2SO_StopStreamPv(h); }, h);
}
int __real__Z18HwlOvl_LBGetBufferPvP11OvlLBBuffer(HWL_HANDLE h, OvlLBBuffer* buffer);
int __wrap__Z18HwlOvl_LBGetBufferPvP11OvlLBBuffer(HWL_HANDLE h, OvlLBBuffer* buffer) {
  return avsmtest::pass<int>(
      "HwlOvl_LBGetBuffer", [&] { return __real__Z18HwlOvl_LBGetBufferPvP11OvlLBBuffer(h, buffer); }, h, buffer);
}
int __real__Z19HwlI2SI_StartStreamPv(HWL_HANDLE h);
int __wrap__Z19HwlI2SI_StartStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlI2SI_StartStream", [&] { return __real__Z19HwlI2SI_StartStreamPv(h); }, h);
}
int __real__Z19HwlI2SO_StartStreamPv(HWL_HANDLE h);
int __wrap__Z19HwlI2SO_StartStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlI2SO_StartStream", [&] { return __real__Z19HwlI2SO_StartStreamPv(h); }, h);
}
int __real__Z19HwlSPDIF_StopStreamPv(HWL_HANDLE h);
int __wrap__Z19HwlSPDIF_StopStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlSPDIF_StopStream", [&] { return __real__Z19HwlSPDIF_StopStreamPv(h); }, h);
}
int __real__Z19HwlStc_ForceLoadPcrPv(HWL_HANDLE h);
int __wrap__Z19HwlStc_ForceLoadPcrPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlStc_ForceLoadPcr", [&] { return __real__Z19HwlStc_ForceLoadPcrPv(h); }, h);
}
int __real__Z19HwlVdc_SelectFramesPvj(HWL_HANDLE h, uint32_t selection);
int __wrap__Z19HwlVdc_SelectFramesPvj(HWL_HANDLE h, uint32_t selection) {
  return avsmtest::pass<int>(
      "HwlVdc_SelectFrames", [&] { return __real__Z19HwlVdc_SelectFramesPvj(h, selection); }, h, selection);
}
int __real__Z20HwlAadc_StopTransferPvj(HWL_HANDLE h, uint32_t kind);
int __wrap__Z20HwlAadc_StopTransferPvj(HWL_HANDLE h, uint32_t kind) {
  return avsmtest::pass<int>(
      "HwlAadc_StopTransfer", [&] { return __real__Z20HwlAadc_StopTransferPvj(h, kind); }, h, kind);
}
int __real__Z20HwlHdmi_EnableOutputPvjj(HWL_HANDLE h, uint32_t outputs, uint32_t enable);
int __wrap__Z20HwlHdmi_EnableOutputPvjj(HWL_HANDLE h, uint32_t outputs, uint32_t enable) {
  return avsmtest::pass<int>(
      "HwlHdmi_EnableOutput", [&] { return __real__Z20HwlHdmi_EnableOutputPvjj(h, outputs, enable); }, h, outputs, enable);
}
int __real__Z20HwlSPDIF_StartStreamPv(HWL_HANDLE h);
int __wrap__Z20HwlSPDIF_StartStreamPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlSPDIF_StartStream", [&] { return __real__Z20HwlSPDIF_StartStreamPv(h); }, h);
}
int __real__Z21HwlAadc_StartTransferPvj(HWL_HANDLE h, uint32_t kind);
int __wrap__Z21HwlAadc_StartTransferPvj(HWL_HANDLE h, uint32_t kind) {
  return avsmtest::pass<int>(
      "HwlAadc_StartTransfer", [&] { return __real__Z21HwlAadc_StartTransferPvj(h, kind); }, h, kind);
}
int __real__Z22HwlAdc_GetStreamStatusPvPjP18HwlAdcStreamStatus(HWL_HANDLE h, uint32_t* type, HwlAdcStreamStatus* status);
int __wrap__Z22HwlAdc_GetStreamStatusPvPjP18HwlAdcStreamStatus(HWL_HANDLE h, uint32_t* type, HwlAdcStreamStatus* status) {
  return avsmtest::pass<int>(
      "HwlAdc_GetStreamStatus", [&] { return __real__Z22HwlAdc_GetStreamStatusPvPjP18HwlAdcStreamStatus(h, type, status); }, h, type, status);
}
int __real__Z22HwlVdc_SetDecodeOptionPvjj(HWL_HANDLE h, uint32_t option, uint32_t value);
int __wrap__Z22HwlVdc_SetDecodeOptionPvjj(HWL_HANDLE h, uint32_t option, uint32_t value) {
  return avsmtest::pass<int>(
      "HwlVdc_SetDecodeOption", [&] { return __real__Z22HwlVdc_SetDecodeOptionPvjj(h, option, value); }, h, option, value);
}
int __real__Z32HwlVdc_DisableDecodeErrorReportsPv(HWL_HANDLE h);
int __wrap__Z32HwlVdc_DisableDecodeErrorReportsPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableDecodeErrorReports", [&] { return __real__Z32HwlVdc_DisableDecodeErrorReportsPv(h); }, h);
}
int __real__Z32HwlVdc_EnableDecodeErrorReportsXPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie);
int __wrap__Z32HwlVdc_EnableDecodeErrorReportsXPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableDecodeErrorReportsX", [&] { return __real__Z32HwlVdc_EnableDecodeErrorReportsXPvPFiS_S_ES_(h, callback, cookie); }, h, callback, cookie);
}
int __real__Z35HwlVdc_EnableFrameCompletionReportsPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie);
int __wrap__Z35HwlVdc_EnableFrameCompletionReportsPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableFrameCompletionReports", [&] { return __real__Z35HwlVdc_EnableFrameCompletionReportsPvPFiS_S_ES_(h, callback, cookie); }, h, callback, cookie);
}
int __real__Z36HwlVdc_DisableFrameCompletionReportsPv(HWL_HANDLE h);
int __wrap__Z36HwlVdc_DisableFrameCompletionReportsPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableFrameCompletionReports", [&] { return __real__Z36HwlVdc_DisableFrameCompletionReportsPv(h); }, h);
}
int __real__Z37HwlVdc_DisableResolutionChangeReportsPv(HWL_HANDLE h);
int __wrap__Z37HwlVdc_DisableResolutionChangeReportsPv(HWL_HANDLE h) {
  return avsmtest::pass<int>(
      "HwlVdc_DisableResolutionChangeReports", [&] { return __real__Z37HwlVdc_DisableResolutionChangeReportsPv(h); }, h);
}
int __real__Z37HwlVdc_EnableResolutionChangeReportsYPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie);
int __wrap__Z37HwlVdc_EnableResolutionChangeReportsYPvPFiS_S_ES_(HWL_HANDLE h, HwlVdcCallback callback, void* cookie) {
  return avsmtest::pass<int>(
      "HwlVdc_EnableResolutionChangeReportsY", [&] { return __real__Z37HwlVdc_EnableResolutionChangeReportsYPvPFiS_S_ES_(h, callback, cookie); }, h, callback, cookie);
}

// The engine's queue of an instance's path: the one a test routed the
// handle to (whichever thread asks: the monitor threads post there), else
// none (0): these tests run no engine.
uint32_t __wrap__Z17handle_2_instancejj(uint32_t handle, uint32_t which) {
  uint32_t queue = 0;
  return avsmtest::routed_queue(handle, which, &queue) ? queue : 0;
}

}  // extern "C"
