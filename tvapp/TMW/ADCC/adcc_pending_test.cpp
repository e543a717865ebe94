// The caption module's empty steps: every entry of the renderer records its name and words, answers what a
// test scripts and otherwise 0, and never writes the module's records it is
// handed.
#include <gtest/gtest.h>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_render.h"

namespace {

using steps_testing::W;

// Every record an entry is handed points in here.
struct Scratch {
  // Calls the renderer's entries once each with pointers into one zeroed block and hands the
  // calls, with the expected names and words, to the shared step checker. The block stands in for
  // the module's records, which the entries should treat as addresses only. Each kind of record
  // has its own array, so two swapped pointers give different words.
  uint32_t instance[8];
  uint32_t window[8];
  uint32_t service[4];
  uint32_t grid[4];
  uint32_t render[4];
  uint8_t record[16];
};

TEST(AdccPending, RendererEntriesRecordTheirWords) {
  Scratch s{};
  // The casts yield addresses, not usable objects: this array is 32 bytes, less than an
  // AdccInstance, so an entry that began to use the fields would need a real record here.
  auto* inst = reinterpret_cast<AdccInstance*>(s.instance);
  auto* win = reinterpret_cast<AdccWindow*>(s.window);
  auto* svc = reinterpret_cast<AdccService*>(s.service);
  auto* grid = reinterpret_cast<AdccTextGrid*>(s.grid);
  auto* ctx = reinterpret_cast<AdccRenderContext*>(s.render);
  // Each line pairs a call with the name and words it must leave, in argument order; PlaceWindow,
  // for example, expects the context before the window. Plain numbers such as row 3 are expected
  // unchanged. A new or reordered parameter has to be changed in both halves of its line.
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(adccRender_Init(inst), "adccRender_Init", W(inst)),
      STEP_CALL(adccRender_Term(inst), "adccRender_Term", W(inst)),
      STEP_CALL(adccRender_SelectLayout(inst), "adccRender_SelectLayout", W(inst)),
      STEP_CALL(adccRender_CreateSurface(inst, win), "adccRender_CreateSurface", W(inst), W(win)),
      STEP_CALL(adccRender_ReleaseSurface(inst, win), "adccRender_ReleaseSurface", W(inst), W(win)),
      STEP_CALL(adccRender_PlaceWindow(inst, ctx, win), "adccRender_PlaceWindow", W(inst), W(ctx), W(win)),
      STEP_CALL(adccRender_UpdateWindow(inst, svc, win), "adccRender_UpdateWindow", W(inst), W(svc), W(win)),
      STEP_CALL(adccRender_UpdateWindows(inst, svc), "adccRender_UpdateWindows", W(inst), W(svc)),
      STEP_CALL(adccRender_StopThread(inst), "adccRender_StopThread", W(inst)),
      STEP_CALL(adccRender_HideAll(inst), "adccRender_HideAll", W(inst)),
      STEP_CALL(adccRender_ShowService(inst), "adccRender_ShowService", W(inst)),
      STEP_CALL(adccRender_DrawRow(inst, win, 3), "adccRender_DrawRow", W(inst), W(win), 3),
      STEP_CALL(adccRender_RedrawRows(inst, grid), "adccRender_RedrawRows", W(inst), W(grid)),
      STEP_CALL(adccRender_StartScroll(inst, svc, win), "adccRender_StartScroll", W(inst), W(svc), W(win)),
      STEP_CALL(adccRender_FinishScroll(inst, win), "adccRender_FinishScroll", W(inst), W(win)),
      STEP_CALL(adccRender_SampleLayout(inst, 1), "adccRender_SampleLayout", W(inst), 1),
      STEP_CALL(adccRender_ShowSample(inst, 0), "adccRender_ShowSample", W(inst), 0),
      STEP_CALL(adccRender_ResetSample(inst), "adccRender_ResetSample", W(inst)),
  };
  // The whole block is passed with its size, so one range covers every record handed out above. A
  // record added for a new entry belongs inside Scratch to be covered too.
  steps_testing::check_calls(calls, {}, &s, sizeof s);
}

}  // namespace
