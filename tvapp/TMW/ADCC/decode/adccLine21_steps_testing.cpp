// The line-21 and XDS decoders as the caption decoder's own tests play
// them: each entry of decode/adccLine21.h records its call as the step it
// was before the line-21 decoder was built and answers what a test
// scripts, else 0. The line-21 tests (cc608_test.cpp, xds_test.cpp) run
// the real ones.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"

namespace {
const void* rec(const void* p) { return p; }
}  // namespace

VYR_STANDIN(int32_t, adcc_line21_decode, (AdccInstance* instance, uint32_t field, uint32_t byte1, uint32_t byte2)) {
  return steps::step("adcc_line21_decode", rec(instance), field, byte1, byte2);
}
VYR_STANDIN(int32_t, adcc_line21_reset, (AdccInstance* instance)) { return steps::step("adcc_line21_reset", rec(instance)); }
VYR_STANDIN(int32_t, adcc_line21_erase_selected, (AdccInstance* instance)) {
  return steps::step("adcc_line21_erase_selected", rec(instance));
}
VYR_STANDIN(int32_t, adcc_xds_install, (AdccInstance* instance)) { return steps::step("adcc_xds_install", rec(instance)); }
VYR_STANDIN(int32_t, adcc_xds_reset, (AdccInstance* instance)) { return steps::step("adcc_xds_reset", rec(instance)); }
VYR_STANDIN(int32_t, adcc_xds_check_rating, (AdccInstance* instance, uint32_t now_ms)) {
  return steps::step("adcc_xds_check_rating", rec(instance), now_ms);
}
VYR_STANDIN(int32_t, adcc_xds_get_program, (AdccInstance* instance)) { return steps::step("adcc_xds_get_program", rec(instance)); }
