// The table handlers as the engine's own tests keep them, empty steps in
// si_tables_steps_testing.cpp: each records its name and argument words,
// answers what a test scripts, and otherwise answers 0 with its out-records
// cleared.
#include "tvapp/TMW/PSIP/si_tables.h"

#include <gtest/gtest.h>

#include "platform/steps/step_contract_testing.h"
#include "tvapp/TMW/PSIP/si_engine.h"

namespace {

using steps_testing::OutField;
using steps_testing::W;

// Checks the steps from one table: each row pairs a real call with the name and argument words
// expected for it, and check_calls runs the rows over a single Outs object. The rows use addresses
// inside that object twice, as the arguments of the call and as the expected words, so it has to
// stay in place until the check is done. A second list describes its fields and how much of each a
// step clears. The entries that return pointers are then called once more directly, because their
// rows do not cover the returned pointer. A new step needs a row of its own here.
struct Outs {
  // Typed void* so that its address fits the void** parameter of the four queries that hand out a
  // record.
  void* record;
  // Shared by those four queries and by si_program_info_copy, which has a size output but no
  // record output.
  uint32_t size;
  // Serves only as something to point at: si_program_info_copy takes its address as const input.
  // That is why its row in the field list gives 0 where record and size give their full size.
  uint32_t program;
};

// Where a call has several numbers they differ, as in 0x1D00, 5, 3, so a step that recorded them
// in the wrong order would not match its row. Each number also fits its parameter type, so it is
// recorded unchanged. Entries returning a pointer use STEP_VOID, since the step's answer never
// reaches their caller.
TEST(SiTableSteps, EveryStepRecordsAnswersAndClears) {
  // Static storage is zeroed and keeps a large object off the stack. No engine is started on it;
  // the steps need only its address.
  static SiEngineInstance instance;
  // The same pointer feeds both the calls and W(in), so the first expected word of a row is the
  // very address that was passed.
  SiEngineInstance* const in = &instance;
  // The braces zero all members. A pointer of 4 or 8 bytes followed by two 4-byte words leaves no
  // padding (12 or 16 bytes), so the size handed to check_calls covers nothing but these fields.
  Outs o{};
  // clang-format off
  const std::vector<steps_testing::StepCall> calls = {
      STEP_VOID(si_mgt_init(in), "si_mgt_init", W(in)),
      STEP_VOID(si_tvct_init(in), "si_tvct_init", W(in)),
      STEP_VOID(si_cvct_init(in), "si_cvct_init", W(in)),
      STEP_VOID(si_pat_init(in), "si_pat_init", W(in)),
      STEP_VOID(si_pmt_monitor_init(in), "si_pmt_monitor_init", W(in)),
      STEP_VOID(si_pmt_slots_init(in), "si_pmt_slots_init", W(in)),
      STEP_VOID(si_stt_init(in), "si_stt_init", W(in)),
      STEP_VOID(si_eas_init(in), "si_eas_init", W(in)),
      STEP_VOID(si_dcct_init(in), "si_dcct_init", W(in)),
      STEP_VOID(si_eit_slots_init(in), "si_eit_slots_init", W(in)),
      STEP_VOID(si_current_eit_init(in), "si_current_eit_init", W(in)),
      STEP_VOID(si_second_eit_init(in), "si_second_eit_init", W(in)),
      STEP_VOID(si_rrt_init(in), "si_rrt_init", W(in)),
      STEP_VOID(si_ett_slots_init(in), "si_ett_slots_init", W(in)),
      STEP_VOID(si_channel_ett_init(in), "si_channel_ett_init", W(in)),
      STEP_VOID(si_current_ett_init(in), "si_current_ett_init", W(in)),
      STEP_VOID(si_single_ett_init(in), "si_single_ett_init", W(in)),
      STEP_VOID(si_sit_init(in), "si_sit_init", W(in)),
      STEP_VOID(si_dit_init(in), "si_dit_init", W(in)),
      STEP_CALL(si_dit_start(in), "si_dit_start", W(in)),
      STEP_CALL(si_stt_start(in), "si_stt_start", W(in)),
      STEP_CALL(si_eas_start(in, 7), "si_eas_start", W(in), 7),
      STEP_CALL(si_pat_start(in, 7), "si_pat_start", W(in), 7),
      STEP_CALL(si_mgt_start(in, 7), "si_mgt_start", W(in), 7),
      STEP_CALL(si_tvct_start(in, 7), "si_tvct_start", W(in), 7),
      STEP_CALL(si_cvct_start(in, 7), "si_cvct_start", W(in), 7),
      STEP_CALL(si_sit_start(in, 7), "si_sit_start", W(in), 7),
      STEP_CALL(si_pmt_monitor_start(in, 0x31, 0x20), "si_pmt_monitor_start", W(in), 0x31, 0x20),
      STEP_CALL(si_current_eit_start(in, 0x1D00, 5, 3), "si_current_eit_start", W(in), 0x1D00, 5, 3),
      STEP_CALL(si_mgt_stop(in), "si_mgt_stop", W(in)),
      STEP_CALL(si_tvct_stop(in), "si_tvct_stop", W(in)),
      STEP_CALL(si_cvct_stop(in), "si_cvct_stop", W(in)),
      STEP_CALL(si_pat_stop(in), "si_pat_stop", W(in)),
      STEP_CALL(si_pmt_monitor_stop(in), "si_pmt_monitor_stop", W(in)),
      STEP_CALL(si_pmt_slots_stop_all(in), "si_pmt_slots_stop_all", W(in)),
      STEP_CALL(si_stt_stop(in), "si_stt_stop", W(in)),
      STEP_CALL(si_dcct_stop(in), "si_dcct_stop", W(in)),
      STEP_CALL(si_eas_stop(in), "si_eas_stop", W(in)),
      STEP_CALL(si_rrt_stop_all(in), "si_rrt_stop_all", W(in)),
      STEP_CALL(si_sit_stop(in), "si_sit_stop", W(in)),
      STEP_CALL(si_dit_stop(in), "si_dit_stop", W(in)),
      STEP_CALL(si_eit_slots_stop(in), "si_eit_slots_stop", W(in)),
      STEP_CALL(si_ett_slots_stop(in), "si_ett_slots_stop", W(in)),
      STEP_CALL(si_channel_ett_stop(in), "si_channel_ett_stop", W(in)),
      STEP_CALL(si_current_eit_stop(in), "si_current_eit_stop", W(in)),
      STEP_CALL(si_current_ett_stop(in), "si_current_ett_stop", W(in)),
      STEP_CALL(si_second_eit_stop(in), "si_second_eit_stop", W(in)),
      STEP_CALL(si_single_ett_stop(in), "si_single_ett_stop", W(in)),
      STEP_VOID(si_resolve_pat_vct(in), "si_resolve_pat_vct", W(in)),
      STEP_VOID(si_pmt_monitor_refresh(in), "si_pmt_monitor_refresh", W(in)),
      STEP_VOID(si_guide_reset_entries(in), "si_guide_reset_entries", W(in)),
      STEP_VOID(si_rrt_reset_states(in), "si_rrt_reset_states", W(in)),
      STEP_VOID(si_rrt_reset(in), "si_rrt_reset", W(in)),
      STEP_VOID(si_current_event_free(in), "si_current_event_free", W(in)),
      STEP_VOID(si_guide_clear_entries(in), "si_guide_clear_entries", W(in)),
      STEP_CALL(si_rrt_start_first(in), "si_rrt_start_first", W(in)),
      STEP_CALL(si_vct_find_current(in), "si_vct_find_current", W(in)),
      STEP_VOID(si_guide_next_table(in, 3), "si_guide_next_table", W(in), 3),
      STEP_VOID(si_program_info_copy(in, &o.program, 9, &o.size), "si_program_info_copy", W(in), W(&o.program), 9, W(&o.size)),
      STEP_CALL(si_get_program_info(in, &o.record, &o.size), "si_get_program_info", W(in), W(&o.record), W(&o.size)),
      STEP_CALL(si_get_ratings(in, &o.record, &o.size), "si_get_ratings", W(in), W(&o.record), W(&o.size)),
      STEP_CALL(si_get_caption_services(in, &o.record, &o.size), "si_get_caption_services", W(in), W(&o.record), W(&o.size)),
      STEP_CALL(si_current_event_copy(in, &o.record, &o.size), "si_current_event_copy", W(in), W(&o.record), W(&o.size)),
      STEP_CALL(si_channel_ett_start(in, 0x1E80, 4), "si_channel_ett_start", W(in), 0x1E80, 4),
      STEP_VOID(si_guide_eit0_changed(in, 0x1D00, 4), "si_guide_eit0_changed", W(in), 0x1D00, 4),
      STEP_VOID(si_guide_refresh(in), "si_guide_refresh", W(in)),
      STEP_VOID(si_current_event_advisory(in), "si_current_event_advisory", W(in)),
      STEP_VOID(si_current_event_captions(in), "si_current_event_captions", W(in)),
  };
  // clang-format on
  // clang-format off
  const std::vector<OutField> fields = {{&o.record, sizeof o.record, sizeof o.record},
                                         {&o.size, sizeof o.size, sizeof o.size},
                                         {&o.program, 0, sizeof o.program}};
  // clang-format on
  steps_testing::check_calls(calls, fields, &o, sizeof o);
  // Repeats the arguments of its row above, this time to look at the returned pointer; what the
  // step leaves in o.size is not examined again.
  EXPECT_EQ(si_program_info_copy(in, &o.program, 9, &o.size), nullptr) << "no copy until the PMT list is built";
  EXPECT_EQ(si_current_event_advisory(in), nullptr) << "no current event until the event tables are built";
  // Has its own return statement, separate from the advisory's, so the null has to be checked for
  // each of them.
  EXPECT_EQ(si_current_event_captions(in), nullptr);
}

}  // namespace
