// Services that chip open and close call, and the chip components' entries
// that board control calls, that other units of the chip library build in
// their own files as they come. Until then each is an empty step, all of
// them here: each is declared by its owner's header, and building a
// service means deleting its entry here and implementing it in its own
// file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0; scripted outputs are written through its
// pointer arguments.
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/audio/apr.h"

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
