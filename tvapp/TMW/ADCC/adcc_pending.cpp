// The caption module's empty steps: the decoder's entries
// (decode/adccDecode.h) and the renderer's (adcc_render.h) until they are
// built. Each records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-values it is given and
// answers what a test scripts, else 0. The module's records handed in are
// recorded by address and never written.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"

using steps::clear_outputs;
using steps::step;

namespace {
const void* rec(const void* p) { return p; }
}  // namespace

// ---- The decoder ------------------------------------------------------------------------------

int32_t adcc_decode_get_context(uint32_t port_a, uint32_t port_b, uint32_t decoder, AdccHwContext** context) {
  clear_outputs(context);
  return step("adcc_decode_get_context", port_a, port_b, decoder, context);
}
int32_t adcc_decode_release_context() { return step("adcc_decode_release_context"); }
int32_t adcc_decode_open(AdccInstance* instance, const ADCC_INSTANCE_CONFIG* config, AdccHwContext* context) {
  const ADCC_INSTANCE_CONFIG words = config ? *config : ADCC_INSTANCE_CONFIG{};
  return step("adcc_decode_open", rec(instance), words, rec(context));
}
int32_t adcc_decode_close(AdccInstance* instance) { return step("adcc_decode_close", rec(instance)); }
int32_t adcc_decode_start(AdccInstance* instance, const ADCC_DECODE_CONFIG* config) {
  const ADCC_DECODE_CONFIG words = config ? *config : ADCC_DECODE_CONFIG{};
  return step("adcc_decode_start", rec(instance), words);
}
int32_t adcc_decode_stop(AdccInstance* instance) { return step("adcc_decode_stop", rec(instance)); }
int32_t adcc_decode_render_on(AdccInstance* instance) { return step("adcc_decode_render_on", rec(instance)); }
int32_t adcc_decode_render_off(AdccInstance* instance) { return step("adcc_decode_render_off", rec(instance)); }
int32_t adcc_decode_set_708(AdccInstance* instance, uint32_t value) {
  return step("adcc_decode_set_708", rec(instance), value);
}
int32_t adcc_decode_rearm_708(AdccInstance* instance) { return step("adcc_decode_rearm_708", rec(instance)); }
int32_t adcc_decode_apply_service(AdccInstance* instance) {
  return step("adcc_decode_apply_service", rec(instance));
}
int32_t adcc_decode_set_frame_rate(AdccInstance* instance, uint32_t code) {
  return step("adcc_decode_set_frame_rate", rec(instance), code);
}
int32_t adcc_decode_injection_on(AdccInstance* instance) { return step("adcc_decode_injection_on", rec(instance)); }
int32_t adcc_decode_injection_off(AdccInstance* instance) {
  return step("adcc_decode_injection_off", rec(instance));
}
int32_t adcc_decode_inject_pair(AdccInstance* instance, uint32_t field, uint32_t byte1, uint32_t byte2) {
  return step("adcc_decode_inject_pair", rec(instance), field, byte1, byte2);
}
int32_t adcc_decode_inject_user_data(AdccInstance* instance, const void* record, uint32_t unused, uint32_t argument) {
  return step("adcc_decode_inject_user_data", rec(instance), record, unused, argument);
}
int32_t adcc_decode_get_program_info(AdccInstance* instance) {
  return step("adcc_decode_get_program_info", rec(instance));
}

// ---- The renderer -----------------------------------------------------------------------------

int32_t adccRender_Init(AdccInstance* instance) { return step("adccRender_Init", rec(instance)); }
int32_t adccRender_Term(AdccInstance* instance) { return step("adccRender_Term", rec(instance)); }
int32_t adccRender_SelectLayout(AdccInstance* instance) { return step("adccRender_SelectLayout", rec(instance)); }
int32_t adccRender_CreateSurface(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_CreateSurface", rec(instance), rec(window));
}
int32_t adccRender_ReleaseSurface(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_ReleaseSurface", rec(instance), rec(window));
}
int32_t adccRender_PlaceWindow(AdccInstance* instance, AdccRenderContext* context, AdccWindow* window) {
  return step("adccRender_PlaceWindow", rec(instance), rec(context), rec(window));
}
int32_t adccRender_UpdateWindow(AdccInstance* instance, AdccService* service, AdccWindow* window) {
  return step("adccRender_UpdateWindow", rec(instance), rec(service), rec(window));
}
int32_t adccRender_UpdateWindows(AdccInstance* instance, AdccService* service) {
  return step("adccRender_UpdateWindows", rec(instance), rec(service));
}
int32_t adccRender_StopThread(AdccInstance* instance) { return step("adccRender_StopThread", rec(instance)); }
int32_t adccRender_HideAll(AdccInstance* instance) { return step("adccRender_HideAll", rec(instance)); }
int32_t adccRender_DrawRow(AdccInstance* instance, AdccWindow* window, uint32_t row) {
  return step("adccRender_DrawRow", rec(instance), rec(window), row);
}
int32_t adccRender_RedrawRows(AdccInstance* instance, AdccTextGrid* grid) {
  return step("adccRender_RedrawRows", rec(instance), rec(grid));
}
int32_t adccRender_StartScroll(AdccInstance* instance, AdccService* service, AdccWindow* window) {
  return step("adccRender_StartScroll", rec(instance), rec(service), rec(window));
}
int32_t adccRender_FinishScroll(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_FinishScroll", rec(instance), rec(window));
}
int32_t adccRender_SampleLayout(AdccInstance* instance, uint32_t on) {
  return step("adccRender_SampleLayout", rec(instance), on);
}
int32_t adccRender_ShowSample(AdccInstance* instance, uint32_t on) {
  return step("adccRender_ShowSample", rec(instance), on);
}
int32_t adccRender_ResetSample(AdccInstance* instance) { return step("adccRender_ResetSample", rec(instance)); }
