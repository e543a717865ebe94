// Empty steps for the services that chip open and close call, and for the
// chip components' entries that board control calls, until they are built
// (see hwl_pending.h). Each records its call in the journal of empty steps
// and answers what a test scripted, else 0.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/display/colour/disp_picture.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

// ---- Display ----
// The display's own steps of its later work (the output path's set-up,
// colour conversion, blending) and its entries for
// the other components.
int Disp_SetOutputPathDefault(DispInstance* instance) { return steps::step("Disp_SetOutputPathDefault", instance); }
int Disp_SetupOutputPath(DispInstance* instance) { return steps::step("Disp_SetupOutputPath", instance); }

// ---- Overlay ----
// The overlay's later units, as its instances and connections call them.
int OvlSetPlaneDisplayFormat(OvlSharedBlock* shared, uint32_t name, uint32_t format) {
  return steps::step("OvlSetPlaneDisplayFormat", shared, name, format);
}
int HwlOvl_SaveSettings(HWL_HANDLE handle, uint32_t what, uint32_t use_defaults) {
  return steps::step("HwlOvl_SaveSettings", handle, what, use_defaults);
}
int HwlOvl_HEEReset(HWL_HANDLE ovl) { return steps::step("HwlOvl_HEEReset", ovl); }
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on) { return steps::step("HwlOvl_HEESetEnable", ovl, on); }
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode) { return steps::step("HwlOvl_HEESetMode", ovl, mode); }

// The post-processing's BBE setter.
int HwlApr_SetBBE(HWL_HANDLE handle, const int32_t* record) { return steps::step("HwlApr_SetBBE", handle, record); }

// ---- The analogue decoder's decoding engine ----
