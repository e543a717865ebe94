// The caption module's empty steps: every entry of the decoder and the
// renderer records its name and words, answers what a test scripts and
// otherwise 0, clears only the out-values it is given (the context pointer)
// and never writes the module's records it is handed.
#include <gtest/gtest.h>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"

namespace {

using steps_testing::OutField;
using steps_testing::W;

// Every record an entry is handed points in here.
struct Scratch {
  AdccHwContext* context;
  uint32_t instance[8];
  uint32_t window[8];
  uint32_t service[4];
  uint32_t grid[4];
  uint32_t render[4];
  uint8_t record[16];
};

TEST(AdccPending, DecoderAndRendererEntriesRecordTheirWords) {
  Scratch s{};
  auto* inst = reinterpret_cast<AdccInstance*>(s.instance);
  auto* win = reinterpret_cast<AdccWindow*>(s.window);
  auto* svc = reinterpret_cast<AdccService*>(s.service);
  auto* grid = reinterpret_cast<AdccTextGrid*>(s.grid);
  auto* ctx = reinterpret_cast<AdccRenderContext*>(s.render);
  auto* hw = reinterpret_cast<AdccHwContext*>(s.record);
  const ADCC_INSTANCE_CONFIG config{1, 1, 0, 2};
  const ADCC_DECODE_CONFIG decode{0x31, 1, 1, 0};
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(adcc_decode_get_context(0, 1, 0, &s.context), "adcc_decode_get_context", 0, 1, 0, W(&s.context)),
      STEP_CALL(adcc_decode_release_context(), "adcc_decode_release_context"),
      STEP_CALL(adcc_decode_open(inst, &config, hw), "adcc_decode_open", W(inst), 1, 1, 0, 2, W(hw)),
      STEP_CALL(adcc_decode_close(inst), "adcc_decode_close", W(inst)),
      STEP_CALL(adcc_decode_start(inst, &decode), "adcc_decode_start", W(inst), 0x31, 1, 1, 0),
      STEP_CALL(adcc_decode_stop(inst), "adcc_decode_stop", W(inst)),
      STEP_CALL(adcc_decode_render_on(inst), "adcc_decode_render_on", W(inst)),
      STEP_CALL(adcc_decode_render_off(inst), "adcc_decode_render_off", W(inst)),
      STEP_CALL(adcc_decode_set_708(inst, 1), "adcc_decode_set_708", W(inst), 1),
      STEP_CALL(adcc_decode_rearm_708(inst), "adcc_decode_rearm_708", W(inst)),
      STEP_CALL(adcc_decode_apply_service(inst), "adcc_decode_apply_service", W(inst)),
      STEP_CALL(adcc_decode_set_frame_rate(inst, 7), "adcc_decode_set_frame_rate", W(inst), 7),
      STEP_CALL(adcc_decode_injection_on(inst), "adcc_decode_injection_on", W(inst)),
      STEP_CALL(adcc_decode_injection_off(inst), "adcc_decode_injection_off", W(inst)),
      STEP_CALL(adcc_decode_inject_pair(inst, 2, 0x94, 0x2C), "adcc_decode_inject_pair", W(inst), 2, 0x94, 0x2C),
      STEP_CALL(adcc_decode_inject_user_data(inst, s.record, 0, 5), "adcc_decode_inject_user_data", W(inst),
                W(s.record), 0, 5),
      STEP_CALL(adcc_decode_get_program_info(inst), "adcc_decode_get_program_info", W(inst)),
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
      STEP_CALL(adccRender_DrawRow(inst, win, 3), "adccRender_DrawRow", W(inst), W(win), 3),
      STEP_CALL(adccRender_RedrawRows(inst, grid), "adccRender_RedrawRows", W(inst), W(grid)),
      STEP_CALL(adccRender_StartScroll(inst, svc, win), "adccRender_StartScroll", W(inst), W(svc), W(win)),
      STEP_CALL(adccRender_FinishScroll(inst, win), "adccRender_FinishScroll", W(inst), W(win)),
      STEP_CALL(adccRender_SampleLayout(inst, 1), "adccRender_SampleLayout", W(inst), 1),
      STEP_CALL(adccRender_ShowSample(inst, 0), "adccRender_ShowSample", W(inst), 0),
      STEP_CALL(adccRender_ResetSample(inst), "adccRender_ResetSample", W(inst)),
  };
  const std::vector<OutField> fields = {{&s.context, sizeof s.context, sizeof s.context}};
  steps_testing::check_calls(calls, fields, &s, sizeof s);
}

}  // namespace
