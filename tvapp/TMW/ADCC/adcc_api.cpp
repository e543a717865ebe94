// The caption module's entries: the two-slot instance table, the global
// caption preferences and the plane's aspect flag. Each entry resolves its
// handle, checks the instance's state and source, and hands the work to
// the decoder (decode/adccDecode.h), the caption state (state/) or the
// renderer (adcc_render.h).
#include <cstring>

#include "platform/fs/boardfs.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// A slot's index is its instance number, and null marks it empty. ADCC_Initialize fills a slot
// only once the decoder has opened, and ADCC_Terminate empties it before freeing the memory, so
// the table holds no half-opened or freed instance.
AdccInstance* g_slots[ADCC_INSTANCES] = {};
// -1 stands for ADCC_AS_BROADCAST. The list needs one -1 per item: C++ fills missing elements with
// 0, which is a real choice, so an item added without its -1 would start out overriding the
// broadcast.
int32_t g_preferences[ADCC_PREFERENCES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint32_t g_aspect_16_9 = 1;

constexpr uint32_t kPlane16x9 = 3, kPlane4x3 = 2;
constexpr uint32_t kFrameRateCodes = 9;
constexpr uint32_t kSampleAnchorStep = 5;  // rows 0-14 over 75 vertical steps
constexpr char kSampleText[] = " Closed Caption Example ";

// The 64-bit parameter takes signed and unsigned 32-bit arguments alike, so 5, -1 and 0xFFFFFFFF
// all give 1. Entries compare the result with stored 0/1 flags; an unreduced 5 would look like a
// change from 1.
uint32_t flag(int64_t v) { return v != 0 ? 1u : 0u; }

// The instance of a handle, or the handle's error.
int32_t resolve(uint32_t handle, AdccInstance** inst) {
  // A handle carries the module in its low byte and the instance in the next: 0x0109 is instance 1
  // of module 9.
  const uint32_t n = ACE_HANDLE_INSTANCE(handle);
  // The upper half must be zero. 0x10009 is refused although its low half, 0x0009, is the handle
  // of instance 0.
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_ADCC || (handle >> 16) != 0 || n >= ADCC_INSTANCES) {
    return ADCC_ERROR_HANDLE;
  }
  // A well-formed handle of an empty slot has its own error, so a caller can tell a terminated
  // instance from a malformed handle. The output pointer is written only on success.
  if (!g_slots[n]) return ADCC_ERROR_NO_INSTANCE;
  *inst = g_slots[n];
  return ADCC_OK;
}

// The first values of a new instance from its configuration; the decoder
// gives its own as it opens.
void first_values(AdccInstance* inst, const ADCC_INSTANCE_CONFIG* c) {
  // The memory comes from a plain allocator and no constructor runs, so this zeroing gives
  // capture_file, render_on and injection_608 their starting values. It has to precede the
  // assignments below.
  std::memset(inst, 0, sizeof *inst);
  // Only an analogue-only instance begins on the analogue source with 708 neither allowed nor in
  // use. The other kinds begin as digital, until ADCC_SetDecodeConfig names a source.
  const bool analog = c->source_kind == ADCC_SOURCE_ANALOG_ONLY;
  inst->handle = adcc_handle_of(c->instance);
  // An instance is born stopped: ADCC_SetDecodeConfig takes this as the sign to start the decoder,
  // and ADCC_Terminate then skips the decoder's stop if it never ran.
  inst->stopped = 1;
  inst->analog_source = analog ? 1 : 0;
  inst->caption_enabled = c->caption_enabled;
  inst->xds_enabled = c->xds_enabled;
  inst->present_608 = 1;
  inst->show_expletives = 1;
  inst->allowed_708 = analog ? 0 : 1;
  inst->in_use_708 = analog ? 0 : 1;
  // Service numbers count from 1 and index the wide_608 and wide_708 tables, so both selections
  // need a valid number before any caller has chosen.
  inst->selected_608 = 1;
  inst->selected_708 = 1;
  inst->source_kind = c->source_kind;
  inst->video_aspect = ADCC_ASPECT_UNKNOWN;
  inst->second_aspect = ADCC_ASPECT_UNKNOWN;
  inst->input_enabled = 1;
}

// caption_enabled is kept as the configuration gave it, and only the value 1 counts as on. Entries
// that ask this first answer ADCC_OK and do nothing for an instance without captions, even when a
// later argument is bad.
bool captions(const AdccInstance* inst) { return inst->caption_enabled == 1; }

// Property code 2 gives 4:3 and 3 gives 16:9; any other code, such as 0 or 7, becomes unknown.
uint32_t aspect_code(uint32_t property) {
  return property == 2 ? ADCC_ASPECT_4_3 : property == 3 ? ADCC_ASPECT_16_9 : ADCC_ASPECT_UNKNOWN;
}

// ADCC_AS_BROADCAST is not treated here: -1 fails each ranged item, so the caller has to let it
// through before asking.
bool preference_in_range(uint32_t item, int32_t value) {
  switch (item) {
    case ADCC_PREF_JUSTIFICATION:
    case ADCC_PREF_FILL_OPACITY:
    case ADCC_PREF_TEXT_OPACITY:
    case ADCC_PREF_BACKGROUND_OPACITY: return value >= 0 && value <= 3;
    case ADCC_PREF_BORDER_TYPE:
    case ADCC_PREF_EDGE_TYPE: return value >= 0 && value <= 5;
    case ADCC_PREF_PEN_SIZE: return value >= 0 && value <= 2;
    case ADCC_PREF_FONT_STYLE: return value >= 0 && value <= 7;
    // A colour may use all 32 bits. 0xFF000000 is negative as an int32_t, so a lower limit of 0
    // would refuse it.
    default:  // the colours
      return true;
  }
}

// Clearing the pointer lets ADCC_StartCapture, ADCC_StopCapture and ADCC_Terminate call this in
// any order, since closing the same FILE twice is undefined.
void close_capture(AdccInstance* inst) {
  if (inst->capture_file) {
    std::fclose(inst->capture_file);
    inst->capture_file = nullptr;
  }
}

// A bounded copy of a text field that stops at its terminating zero.
template <size_t N>
void copy_text(char (&to)[N], const char (&from)[N]) {
  // Both arrays share one N, so fields of different sizes do not compile. The last element is kept
  // for the zero: a source filled with N letters and no zero yields N-1 letters.
  size_t i = 0;
  for (; i + 1 < N && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

}  // namespace

// The reason for a refusal is dropped here: a malformed handle and an empty slot both give null.
AdccInstance* adcc_instance_of(uint32_t handle) {
  AdccInstance* inst = nullptr;
  return resolve(handle, &inst) == ADCC_OK ? inst : nullptr;
}

AdccInstance* adcc_instance_at(uint32_t slot) { return slot < ADCC_INSTANCES ? g_slots[slot] : nullptr; }

// An unknown item reads as "as broadcast", so a reader falls back to the broadcast's own style.
int32_t adcc_preference(uint32_t item) { return item < ADCC_PREFERENCES ? g_preferences[item] : ADCC_AS_BROADCAST; }

uint32_t adcc_aspect_flag() { return g_aspect_16_9; }

// ---- Instances ---------------------------------------------------------------------------

int32_t ADCC_Initialize(uint32_t port_a, uint32_t port_b, uint32_t decoder, const ADCC_INSTANCE_CONFIG* config,
                        uint32_t* handle) {
  if (!config || !handle) return ADCC_ERROR_SERVICE;
  if (config->instance >= ADCC_INSTANCES) return ADCC_ERROR_RANGE;
  AdccHwContext* context = nullptr;
  // The context is looked up before the slot, so a repeated initialisation asks for it too and
  // fails without it. Any decoder error here is reported as ADCC_ERROR_NO_INSTANCE.
  if (adcc_decode_get_context(port_a, port_b, decoder, &context) != 0) return ADCC_ERROR_NO_INSTANCE;
  const uint32_t h = adcc_handle_of(config->instance);
  // An instance that already exists is handed back untouched; the new configuration's source kind
  // and enable flags are not applied.
  if (g_slots[config->instance]) {
    *handle = h;
    return ADCC_OK;
  }
  auto* inst = static_cast<AdccInstance*>(VyrCore_MemAlloc(sizeof(AdccInstance)));
  if (!inst) return ADCC_ERROR_NO_MEMORY;
  // This must run before adcc_decode_open, because its zeroing would wipe whatever the decoder
  // stores in the instance.
  first_values(inst, config);
  inst->user_data_source = context;
  // The slot is still empty at this point, so on failure the instance has to be freed here; no
  // handle could reach it later.
  if (const int32_t r = adcc_decode_open(inst, config, context)) {
    VyrCore_MemFree(inst);
    return r;
  }
  g_slots[config->instance] = inst;
  *handle = h;
  return ADCC_OK;
}

int32_t ADCC_Terminate(uint32_t handle) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  // The order matters: the decoder is stopped and closed while the instance still exists, then the
  // slot is emptied, and only then is the memory freed.
  if (!inst->stopped) {
    adcc_decode_stop(inst);
    inst->stopped = 1;
  }
  close_capture(inst);
  adcc_decode_close(inst);
  g_slots[ACE_HANDLE_INSTANCE(handle)] = nullptr;
  VyrCore_MemFree(inst);
  // Both instances share the hardware context, so it goes only with the last one. The test names
  // slots 0 and 1 outright and must grow with ADCC_INSTANCES.
  if (!g_slots[0] && !g_slots[1]) adcc_decode_release_context();
  return ADCC_OK;
}

int32_t ADCC_StopDecode(uint32_t handle) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  int32_t r = ADCC_OK;
  if (!inst->stopped) r = adcc_decode_stop(inst);
  // The instance counts as stopped even if the decoder reported an error. The error is returned
  // once, and a second call does not reach the decoder.
  inst->stopped = 1;
  return r;
}

int32_t ADCC_SetDecodeConfig(uint32_t handle, ADCC_DECODE_CONFIG* config) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!config) return ADCC_ERROR_SERVICE;
  // The caller's own structure is rewritten to 0/1 flags; the comparison with analog_source below
  // depends on it.
  config->analog = flag(config->analog);
  config->capture_port = flag(config->capture_port);
  config->injection = flag(config->injection);
  if (config->analog && inst->source_kind == ADCC_SOURCE_DIGITAL_ONLY) return ADCC_ERROR_SOURCE_KIND;
  int32_t r = ADCC_OK;
  // A new source on a running instance stops it first. That sets stopped, so control passes the
  // early return below and starts again; with an unchanged source the decoder keeps running.
  if (config->analog != inst->analog_source && !inst->stopped) r = ADCC_StopDecode(handle);
  inst->analog_source = config->analog;
  inst->capture_port = config->capture_port;
  inst->injection_608 = config->injection;
  inst->path_id = config->path_id;
  if (!inst->stopped) return r;  // running on: a changed injection takes effect through its own entry
  // Each start resets the wide flags, all 1 for digital and all 0 for analogue, so descriptors
  // sent before a start have to be sent again after it.
  const uint8_t wide = inst->analog_source ? 0 : 1;
  std::memset(inst->wide_608, wide, sizeof inst->wide_608);
  std::memset(inst->wide_708, wide, sizeof inst->wide_708);
  inst->current_wide = wide;
  inst->present_608 = 1;
  inst->stopped = 0;
  return adcc_decode_start(inst, config);
}

int32_t ADCC_SetDataIntake(uint32_t handle, int32_t on) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  inst->input_enabled = flag(on);
  return ADCC_OK;
}

int32_t ADCC_Set608InjectionState(uint32_t handle, int32_t enable, uint32_t, uint32_t) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  const uint32_t on = flag(enable);
  // Only a change goes to the decoder. injection_608 is not written here but left to the decoder's
  // two calls.
  if (on == inst->injection_608) return ADCC_OK;
  return on ? adcc_decode_injection_on(inst) : adcc_decode_injection_off(inst);
}

int32_t ADCC_Get608InjectionState(uint32_t handle, uint32_t* state) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!state) return ADCC_ERROR_SERVICE;
  *state = inst->injection_608;
  return ADCC_OK;
}

int32_t ADCC_InjectPair(uint32_t handle, uint32_t field, uint32_t byte1, uint32_t byte2) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  // Pairs need a running analogue source; ADCC_InjectUserData below is the mirror image and needs
  // a running digital one.
  if (inst->stopped || !inst->analog_source || inst->source_kind == ADCC_SOURCE_DIGITAL_ONLY) return ADCC_ERROR_STATE;
  if (field != 1 && field != 2) return ADCC_ERROR_RANGE;
  return adcc_decode_inject_pair(inst, field, byte1, byte2);
}

int32_t ADCC_InjectUserData(uint32_t handle, const void* record, uint32_t, uint32_t argument) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (inst->stopped || inst->analog_source || inst->source_kind == ADCC_SOURCE_ANALOG_ONLY) return ADCC_ERROR_STATE;
  // The caller's third argument is ignored and the decoder gets 0 in its place.
  return adcc_decode_inject_user_data(inst, record, 0, argument);
}

int32_t ADCC_StartCapture(uint32_t handle, const char* path) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (inst->source_kind == ADCC_SOURCE_ANALOG_ONLY || inst->analog_source) return ADCC_ERROR_STATE;
  // The earlier capture ends before the new path is tried, so a null path or a failed open leaves
  // no capture running. Both answer ADCC_ERROR_NO_MEMORY.
  close_capture(inst);
  // A path of the set, beneath the board root, made fresh.
  inst->capture_file = path ? bfs::fopen(path, "wb") : nullptr;
  return inst->capture_file ? ADCC_OK : ADCC_ERROR_NO_MEMORY;
}

int32_t ADCC_StopCapture(uint32_t handle) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (inst->stopped || inst->source_kind == ADCC_SOURCE_ANALOG_ONLY || inst->analog_source) return ADCC_ERROR_STATE;
  close_capture(inst);
  return ADCC_OK;
}

// ---- Rendering, services and decode mode ---------------------------------------------------------

int32_t ADCC_SetRenderState(uint32_t handle, uint32_t state) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!captions(inst)) return ADCC_OK;
  const uint32_t on = flag(state);
  if (inst->stopped) {
    inst->render_on = on;  // takes effect at the next start
  } else if (on != inst->render_on) {
    // render_on is not written on this path; switching a running instance is left to the decoder.
    if (on) {
      inst->present_608 = 1;
      adcc_decode_render_on(inst);
    } else {
      adcc_decode_render_off(inst);
    }
  }
  return ADCC_OK;
}

int32_t ADCC_GetRenderState(uint32_t handle, uint32_t* state) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!state) return ADCC_ERROR_SERVICE;
  *state = inst->render_on;
  return ADCC_OK;
}

int32_t ADCC_Set708RenderState(uint32_t handle, uint32_t mode) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!captions(inst)) return ADCC_OK;
  if (mode > 2) return ADCC_ERROR_ITEM;
  // Mode 2 allows 708 and switches to it at once. Modes 0 and 1 withdraw that permission and fix
  // 708 off or on, asking the decoder only if the mode in use differs.
  if (mode == 2) {
    inst->allowed_708 = 1;
    adcc_decode_set_708(inst, 1);
  } else {
    inst->allowed_708 = 0;
    if (inst->in_use_708 != mode) adcc_decode_set_708(inst, mode);
  }
  return ADCC_OK;
}

int32_t ADCC_Get708RenderState(uint32_t handle, uint32_t* mode) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!mode) return ADCC_ERROR_SERVICE;
  *mode = captions(inst) && inst->in_use_708 ? 1 : 0;
  return ADCC_OK;
}

// Reads back what ADCC_Set708RenderState set: 2 while 708 is allowed, otherwise 1 or 0 for the
// mode in use. An instance without captions also reads 2.
int32_t ADCC_GetCurrentRenderState(uint32_t handle, uint32_t* state) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!state) return ADCC_ERROR_SERVICE;
  *state = !captions(inst) || inst->allowed_708 ? 2 : inst->in_use_708 ? 1 : 0;
  return ADCC_OK;
}

int32_t ADCC_SetActiveService(uint32_t handle, int32_t digital, uint32_t service, int32_t) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!captions(inst)) return ADCC_OK;
  const bool shown_kind = inst->stream && (inst->stream->digital != 0) == (digital != 0);
  if (digital) {
    if (service < 1 || service > 6) return ADCC_ERROR_SERVICE;
    inst->selected_708 = static_cast<uint8_t>(service);
  } else {
    if (service < 1 || service > 8) return ADCC_ERROR_SERVICE;
    inst->selected_608 = static_cast<uint8_t>(service);
  }
  if (shown_kind && !inst->stopped) {
    if (const int32_t r = adcc_decode_apply_service(inst)) return r;
  }
  // The 708 services are armed again after a line-21 choice too, as long as the source is digital
  // and 708 is allowed. An error from applying the service returns before this.
  if (!inst->analog_source && inst->allowed_708 && !inst->stopped) return adcc_decode_rearm_708(inst);
  return ADCC_OK;
}

int32_t ADCC_GetActiveService(uint32_t handle, int32_t digital, uint32_t* service) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!service) return ADCC_ERROR_SERVICE;
  *service = digital ? inst->selected_708 : inst->selected_608;
  return ADCC_OK;
}

int32_t ADCC_SetCaptionDescriptors(uint32_t handle, const void* services) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!captions(inst)) return ADCC_OK;
  if (!services) return ADCC_ERROR_SERVICE;
  const auto* list = static_cast<const ADCC_CC_DESCRIPTORS*>(services);
  // The count comes from the caller and is cut to the array's size, so a count of 1000 reads only
  // the entries that exist.
  const uint32_t count = list->count < EDM_CC_SERVICES_MAX ? list->count : EDM_CC_SERVICES_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    const EDM_CC_SERVICE& e = list->entries[i];
    const uint8_t wide = e.wide_aspect ? 1 : 0;
    if (e.digital) {
      // A service number beyond the table is skipped, and the rest of the list still counts.
      if (e.service_number < ADCC_708_SERVICES) inst->wide_708[e.service_number] = wide;
    } else {
      // A line-21 entry is placed by its field alone: field 0 sets the flag of service 1, any
      // other field that of service 3.
      inst->wide_608[e.line21_field == 0 ? 1 : 3] = wide;
    }
  }
  const uint8_t now = inst->in_use_708 ? inst->wide_708[inst->selected_708] : inst->wide_608[inst->selected_608];
  const bool changed = now != inst->current_wide;
  inst->current_wide = now;
  // Only a change in the shown service's flag lays the captions out again. While the sample is up
  // the flag is just stored, and hiding the sample redraws.
  if (changed && !inst->stopped && !inst->sample_shown) adccState_RedrawAll(inst);
  return ADCC_OK;
}

int32_t ADCC_SetVideoProperties(uint32_t handle, const void* properties) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!properties) return ADCC_ERROR_SERVICE;
  const auto* p = static_cast<const AvsmVideoProperties*>(properties);
  // A frame rate code of 9 or more is ignored without an error, and the aspect codes are still
  // taken.
  if (p->frame_rate_code < kFrameRateCodes) adcc_decode_set_frame_rate(inst, p->frame_rate_code);
  const uint32_t video = aspect_code(p->aspect_code), second = aspect_code(p->display_aspect);
  // Both comparisons must be made before the new codes are stored. If both codes change in one
  // call, the captions are laid out once.
  const bool video_changed = video != inst->video_aspect, second_changed = second != inst->second_aspect;
  inst->video_aspect = video;
  inst->second_aspect = second;
  if (!inst->stopped && captions(inst) &&
      ((video_changed && !inst->sample_shown) || (!video_changed && second_changed))) {
    adccState_RedrawAll(inst);
  }
  return ADCC_OK;
}

// ---- Global preferences ----------------------------------------------------------------------

int32_t ADCC_SetUserPreferences(uint32_t item, int32_t value) {
  if (item >= ADCC_PREFERENCES) return ADCC_ERROR_ITEM;
  if (value == g_preferences[item]) return ADCC_OK;
  // A refused value leaves the stored one in place. ADCC_AS_BROADCAST passes for every item, which
  // is how a preference is withdrawn.
  if (value != ADCC_AS_BROADCAST && !preference_in_range(item, value)) return ADCC_ERROR_RANGE;
  g_preferences[item] = value;
  return adccState_ApplyPreferences();
}

int32_t ADCC_GetUserPreferences(uint32_t item, int32_t* value) {
  if (item >= ADCC_PREFERENCES) return ADCC_ERROR_ITEM;
  if (!value) return ADCC_ERROR_SERVICE;
  *value = g_preferences[item];
  return ADCC_OK;
}

int32_t ADCC_SetCaptionAspectRatio(uint32_t aspect) {
  // Anything but 3 selects 4:3, so 5 acts like 2.
  const uint32_t wide = aspect == kPlane16x9 ? 1 : 0;
  if (wide == g_aspect_16_9) return ADCC_OK;
  g_aspect_16_9 = wide;
  // The flag is shared, so each instance with captions is redrawn, stopped ones included, unless
  // its sample is showing.
  for (AdccInstance* inst : g_slots) {
    if (inst && captions(inst) && !inst->sample_shown) adccState_RedrawAll(inst);
  }
  return ADCC_OK;
}

int32_t ADCC_GetCaptionAspectRatio(uint32_t* aspect) {
  if (!aspect) return ADCC_ERROR_SERVICE;
  *aspect = g_aspect_16_9 ? kPlane16x9 : kPlane4x3;
  return ADCC_OK;
}

int32_t ADCC_ShowExpletives(int32_t show) {
  // Only instances that exist now are changed; one initialised later starts with expletives shown.
  for (AdccInstance* inst : g_slots) {
    if (inst) inst->show_expletives = flag(show);
  }
  return ADCC_OK;
}

// ---- The style sample ----------------------------------------------------------------------------

int32_t ADCC_ShowSampleText(uint32_t handle, int32_t enable, uint32_t row) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  AdccWindow* w = inst->sample_window;
  if (!captions(inst) || !w) return ADCC_OK;
  // Row 14 gives 70. anchor_v is a byte, so row 52, which gives 260, is held at 255 instead of
  // wrapping to 4.
  const uint32_t anchor = row * kSampleAnchorStep;
  // The render thread draws the sample under the serviceLock.
  const bool locked = adccState_Lock(inst) == 0;
  w->definition.anchor_v = static_cast<uint8_t>(anchor > 0xFF ? 0xFF : anchor);
  if (locked) adccState_Unlock(inst);
  if (enable) {
    inst->sample_row = row;
    adccRender_SampleLayout(inst, 1);
    if (adccState_Lock(inst) != 0) return ADCC_OK;
    // The surface is made on first use and kept for later showings. Clearing the grid then removes
    // the previous text before the new one is written.
    if (!w->surface) adccRender_CreateSurface(inst, w);
    adccWin_Clear(inst, w->grid);
    // The length leaves out the terminating zero: 24 characters are written, the outer spaces
    // included.
    adccGrid_Write(inst, w, reinterpret_cast<const uint8_t*>(kSampleText), sizeof kSampleText - 1);
    adccState_Unlock(inst);
    if (w->surface) {
      adccRender_ShowSample(inst, 1);
      inst->sample_shown = 1;
    }
  } else {
    adccRender_ShowSample(inst, 0);
    // The flag is cleared and the caption layout restored before the captions are drawn again.
    inst->sample_shown = 0;
    adccRender_SampleLayout(inst, 0);
    adccState_RedrawAll(inst);
  }
  return ADCC_OK;
}

int32_t ADCC_GetSampleTextDisplayStatus(uint32_t handle, uint32_t* status) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!status) return ADCC_ERROR_SERVICE;
  // Without a sample window the caller's value stays as it was, and the answer is still ADCC_OK.
  if (inst->sample_window) *status = inst->sample_shown;
  return ADCC_OK;
}

int32_t ADCC_GetSampleTextRowNum(uint32_t handle, uint32_t* row) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!row) return ADCC_ERROR_SERVICE;
  if (inst->sample_window) *row = inst->sample_row;
  return ADCC_OK;
}

// ---- The line-21 programme -------------------------------------------------------------------

int32_t ADCC_GetCurrentEventInfo(uint32_t handle, ADCC_PROGRAM_INFO* info) {
  AdccInstance* inst = nullptr;
  if (const int32_t r = resolve(handle, &inst)) return r;
  if (!info) return ADCC_ERROR_SERVICE;
  // The decoder is asked first, so that the instance's programme record is up to date when it is
  // copied.
  adcc_decode_get_program_info(inst);
  const EDM_XDS_PROGRAM& p = inst->program;
  // Fields not copied below, path_id and length_valid among them, reach the caller as 0.
  std::memset(info, 0, sizeof *info);
  info->start_minute = p.start_minute;
  info->start_hour = p.start_hour;
  info->start_day = p.start_day;
  info->start_month = p.start_month;
  info->length_minutes = p.length_minutes;
  info->length_hours = p.length_hours;
  copy_text(info->title, p.title);
  info->rating = p.rating;
  info->captions = p.captions;
  info->current = p.current;
  info->time_valid = p.time_valid;
  for (uint32_t i = 0; i < 8; ++i) copy_text(info->description[i], p.description[i]);
  return ADCC_OK;
}
