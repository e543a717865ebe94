// The caption module's empty steps: the renderer's entries
// (adcc_render.h) until they are built. Each records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-values it is given and
// answers what a test scripts, else 0. The module's records handed in are
// recorded by address and never written.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/ADCC/adcc_render.h"

using steps::step;

namespace {
// Answers the renderer's calls with one journal step each, named after the entry and carrying its
// arguments in their declared order. Pointers pass through rec, which drops the type, so a step
// gets an address and no fields. The entries share no state of their own and need no order among
// themselves, so any sequence a caller makes is taken as it comes.
const void* rec(const void* p) { return p; }
}  // namespace

// ---- The renderer -----------------------------------------------------------------------------

int32_t adccRender_Init(AdccInstance* instance) { return step("adccRender_Init", rec(instance)); }
int32_t adccRender_Term(AdccInstance* instance) { return step("adccRender_Term", rec(instance)); }
int32_t adccRender_SelectLayout(AdccInstance* instance) { return step("adccRender_SelectLayout", rec(instance)); }
// The window is left as it was, so window->surface is not filled in even when the answer is 0.
// Code that goes on to use the surface has to cope with that.
int32_t adccRender_CreateSurface(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_CreateSurface", rec(instance), rec(window));
}
int32_t adccRender_ReleaseSurface(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_ReleaseSurface", rec(instance), rec(window));
}
int32_t adccRender_PlaceWindow(AdccInstance* instance, AdccRenderContext* context, AdccWindow* window) {
  return step("adccRender_PlaceWindow", rec(instance), rec(context), rec(window));
}
// The window is not inspected for a surface, so the answer 1 for a window without one comes only
// from a test that scripts it.
int32_t adccRender_UpdateWindow(AdccInstance* instance, AdccService* service, AdccWindow* window) {
  return step("adccRender_UpdateWindow", rec(instance), rec(service), rec(window));
}
int32_t adccRender_UpdateWindows(AdccInstance* instance, AdccService* service) {
  return step("adccRender_UpdateWindows", rec(instance), rec(service));
}
int32_t adccRender_StopThread(AdccInstance* instance) { return step("adccRender_StopThread", rec(instance)); }
int32_t adccRender_HideAll(AdccInstance* instance) { return step("adccRender_HideAll", rec(instance)); }
int32_t adccRender_ShowService(AdccInstance* instance) { return step("adccRender_ShowService", rec(instance)); }
// The row is journaled as a number and not checked against ADCC_ROW_BUFFERS: row 20 is recorded as
// 20.
int32_t adccRender_DrawRow(AdccInstance* instance, AdccWindow* window, uint32_t row) {
  return step("adccRender_DrawRow", rec(instance), rec(window), row);
}
int32_t adccRender_RedrawRows(AdccInstance* instance, AdccTextGrid* grid) {
  return step("adccRender_RedrawRows", rec(instance), rec(grid));
}
// No scroll begins here and the surface's source y stays put, so a finish without a start is
// journaled like any other call.
int32_t adccRender_StartScroll(AdccInstance* instance, AdccService* service, AdccWindow* window) {
  return step("adccRender_StartScroll", rec(instance), rec(service), rec(window));
}
int32_t adccRender_FinishScroll(AdccInstance* instance, AdccWindow* window) {
  return step("adccRender_FinishScroll", rec(instance), rec(window));
}
// The switch is a word of the step, which lets a test tell the sample area (1) from the return to
// the caption area (0).
int32_t adccRender_SampleLayout(AdccInstance* instance, uint32_t on) {
  return step("adccRender_SampleLayout", rec(instance), on);
}
int32_t adccRender_ShowSample(AdccInstance* instance, uint32_t on) {
  return step("adccRender_ShowSample", rec(instance), on);
}
int32_t adccRender_ResetSample(AdccInstance* instance) { return step("adccRender_ResetSample", rec(instance)); }
