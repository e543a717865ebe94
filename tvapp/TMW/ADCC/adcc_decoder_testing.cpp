// The caption decoder as the caption module's tests play it (see
// adcc_testing.h): every entry records its call as the step it was before
// the decoder was built, and does to the caption records what the module's
// tests need of it. The support library adcc_decoder_testing; the
// decoder's own tests run the real one.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace decoder {

// Plays the caption decoder in two layers: the functions of this namespace only journal a call,
// while the entries below that use them also change instance fields, window events and the caption
// state. Records go to the journal as plain addresses through rec. Open creates the window events
// that close deletes, and start, stop and the 708 switch drive the caption state in between.
// Entries with no function here journal their words and leave the instance alone.
const void* rec(const void* p) { return p; }

int32_t open(AdccInstance* instance, const ADCC_INSTANCE_CONFIG* config, AdccHwContext* context) {
  // The journal gets the configuration's contents, not its address. A null pointer becomes a
  // default-built copy, so null cannot be told there from a configuration with those same values.
  const ADCC_INSTANCE_CONFIG words = config ? *config : ADCC_INSTANCE_CONFIG{};
  return steps::step("adcc_decode_open", rec(instance), words, rec(context));
}
int32_t close(AdccInstance* instance) { return steps::step("adcc_decode_close", rec(instance)); }
int32_t start(AdccInstance* instance, const ADCC_DECODE_CONFIG* config) {
  const ADCC_DECODE_CONFIG words = config ? *config : ADCC_DECODE_CONFIG{};
  return steps::step("adcc_decode_start", rec(instance), words);
}
int32_t stop(AdccInstance* instance) { return steps::step("adcc_decode_stop", rec(instance)); }
int32_t render_on(AdccInstance* instance) { return steps::step("adcc_decode_render_on", rec(instance)); }
int32_t render_off(AdccInstance* instance) { return steps::step("adcc_decode_render_off", rec(instance)); }
int32_t set_708(AdccInstance* instance, uint32_t value) {
  return steps::step("adcc_decode_set_708", rec(instance), value);
}
int32_t injection_on(AdccInstance* instance) { return steps::step("adcc_decode_injection_on", rec(instance)); }
int32_t injection_off(AdccInstance* instance) { return steps::step("adcc_decode_injection_off", rec(instance)); }

}  // namespace decoder

VYR_STANDIN(int32_t, adcc_decode_get_context,
            (uint32_t port_a, uint32_t port_b, uint32_t decoder, AdccHwContext** context)) {
  // Cleared before the step, so the caller does not go on with a context pointer left from
  // earlier.
  steps::clear_outputs(context);
  return steps::step("adcc_decode_get_context", port_a, port_b, decoder, context);
}
VYR_STANDIN(int32_t, adcc_decode_release_context, ()) { return steps::step("adcc_decode_release_context"); }
VYR_STANDIN(int32_t, adcc_decode_rearm_708, (AdccInstance* inst)) { return steps::step("adcc_decode_rearm_708", decoder::rec(inst)); }
VYR_STANDIN(int32_t, adcc_decode_apply_service, (AdccInstance* inst)) {
  return steps::step("adcc_decode_apply_service", decoder::rec(inst));
}
VYR_STANDIN(int32_t, adcc_decode_set_frame_rate, (AdccInstance* inst, uint32_t code)) {
  return steps::step("adcc_decode_set_frame_rate", decoder::rec(inst), code);
}
VYR_STANDIN(int32_t, adcc_decode_inject_pair, (AdccInstance* inst, uint32_t field, uint32_t byte1, uint32_t byte2)) {
  return steps::step("adcc_decode_inject_pair", decoder::rec(inst), field, byte1, byte2);
}
VYR_STANDIN(int32_t, adcc_decode_inject_user_data,
            (AdccInstance* inst, const void* record, uint32_t unused, uint32_t argument)) {
  // The record is already an untyped pointer and needs no rec; nothing here parses the user data
  // or feeds it to the caption state.
  return steps::step("adcc_decode_inject_user_data", decoder::rec(inst), record, unused, argument);
}
VYR_STANDIN(int32_t, adcc_decode_get_program_info, (AdccInstance* inst)) {
  return steps::step("adcc_decode_get_program_info", decoder::rec(inst));
}

VYR_STANDIN(int32_t, adcc_decode_open,
            (AdccInstance* inst, const ADCC_INSTANCE_CONFIG* config, AdccHwContext* context)) {
  // A nonzero answer scripted by the test ends the open here, before an event is created or the
  // caption state is opened.
  if (const int32_t r = decoder::open(inst, config, context)) {
    return r;
  }
  for (uint32_t& e : inst->window_events) e = VyrCore_EventCreate(0, 1);
  // An instance without captions still gets its eight window events, but no caption state, and
  // answers 0.
  return inst->caption_enabled == 1 ? adccState_Open(inst) : 0;
}

VYR_STANDIN(int32_t, adcc_decode_close, (AdccInstance* inst)) {
  if (inst->caption_enabled == 1) {
    if (inst->sample_window) {
      // The surface goes first because the release still needs the window, and both go before the
      // caption state is closed.
      adccRender_ReleaseSurface(inst, inst->sample_window);
      adccWin_Destroy(inst->sample_window);
      inst->sample_window = nullptr;
    }
    adccState_Close(inst);
  }
  for (uint32_t& e : inst->window_events) {
    // A handle of 0 means no event. Zeroing each handle after its deletion keeps a second close
    // from deleting it again.
    if (e != 0) VyrCore_EventDelete(e);
    e = 0;
  }
  return decoder::close(inst);
}

VYR_STANDIN(int32_t, adcc_decode_start, (AdccInstance* inst, const ADCC_DECODE_CONFIG* config)) {
  const int32_t r = decoder::start(inst, config);
  // Set before the service is selected, so adcc_uses_708 already answers for the new mode:
  // analog_source 0 and allowed_708 1 give true. With allowed_708 at 0 the flag keeps its earlier
  // value. The scripted result in r stops none of this.
  if (inst->allowed_708) inst->in_use_708 = 1;
  if (inst->caption_enabled == 1) adccState_SelectService(inst);
  return r;
}

VYR_STANDIN(int32_t, adcc_decode_stop, (AdccInstance* inst)) {
  const int32_t r = decoder::stop(inst);
  if (inst->caption_enabled == 1) adccState_Stop(inst);
  return r;
}

VYR_STANDIN(int32_t, adcc_decode_set_708, (AdccInstance* inst, uint32_t value)) {
  const int32_t r = decoder::set_708(inst, value);
  // Read once, so the stop and the later selection are either both done or both skipped, whatever
  // adccState_Stop does to the flag.
  const bool running = !inst->stopped;
  if (!inst->analog_source && running) adccState_Stop(inst);
  // Changed between the two calls: the old service is stopped under the old mode and the new one
  // selected under the new mode. For an analog source or a stopped instance only this value
  // changes.
  inst->in_use_708 = value;
  if (!inst->analog_source && running) adccState_SelectService(inst);
  return r;
}

VYR_STANDIN(int32_t, adcc_decode_injection_on, (AdccInstance* inst)) {
  // The flag is set whatever the step answers, so a scripted error does not undo it.
  inst->injection_608 = 1;
  return decoder::injection_on(inst);
}
VYR_STANDIN(int32_t, adcc_decode_injection_off, (AdccInstance* inst)) {
  inst->injection_608 = 0;
  return decoder::injection_off(inst);
}
VYR_STANDIN(int32_t, adcc_decode_render_on, (AdccInstance* inst)) {
  // The service is reset while render_on still has its old value; render_off keeps the same order.
  adccState_ResetService(inst);
  inst->render_on = 1;
  return decoder::render_on(inst);
}
VYR_STANDIN(int32_t, adcc_decode_render_off, (AdccInstance* inst)) {
  adccState_ResetService(inst);
  inst->render_on = 0;
  return decoder::render_off(inst);
}
