// Test support: image correction's entries as the display and the overlay
// call them, replaced (link-time wrapping) by stand-ins that record each
// call in the journal of empty steps and answer what a test scripts, so
// that the display's and the overlay's tests show their own bookkeeping.
// Image correction's own tests run the real entries.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/ic/ic_state.h"

VYR_STANDIN(int, Ic_GetInstanceName, (HWL_HANDLE handle, uint32_t* name)) { return steps::step("Ic_GetInstanceName", handle, name); }
// All three out pointers go to the step, so a test that scripts only a result leaves the caller's
// variables as they were.
VYR_STANDIN(int, Ic_GetDispConnectInfo,
            (HWL_HANDLE handle, uint32_t* connected, uint32_t* display, HWL_HANDLE* display_handle)) {
  return steps::step("Ic_GetDispConnectInfo", handle, connected, display, display_handle);
}
VYR_STANDIN(int, Ic_SetConnect,
            (HWL_HANDLE handle, uint32_t component, uint32_t scaler, HWL_HANDLE overlay, uint32_t overlay_name)) {
  return steps::step("Ic_SetConnect", handle, component, scaler, overlay, overlay_name);
}
VYR_STANDIN(int, Ic_SetDisconnect, (HWL_HANDLE handle, uint32_t component)) {
  return steps::step("Ic_SetDisconnect", handle, component);
}
VYR_STANDIN(int, Ic_SetOvlIndex,
            (HwlProcessContext* context, uint32_t ic_name, uint32_t overlay_name, uint32_t attach, uint32_t scaler)) {
  return steps::step("Ic_SetOvlIndex", context, ic_name, overlay_name, attach, scaler);
}
VYR_STANDIN(int, IcByPass_Open, (HwlProcessContext* context, HWL_HANDLE display, uint32_t scaler)) {
  return steps::step("IcByPass_Open", context, display, scaler);
}
// Here the scaler comes before the context, the reverse of the order in IcByPass_Open. The journal
// keeps each entry's own argument order, and expectations have to follow it.
VYR_STANDIN(int, IcByPass_Close, (uint32_t scaler, HwlProcessContext* context)) {
  return steps::step("IcByPass_Close", scaler, context);
}
VYR_STANDIN(int, Ic_GetHandleFromIdx, (HwlProcessContext* context, uint32_t index, HWL_HANDLE* handle)) {
  return steps::step("Ic_GetHandleFromIdx", context, index, handle);
}
VYR_STANDIN(int, Ic_SetColorConvertorForOvl, (HWL_HANDLE handle, uint32_t set)) {
  return steps::step("Ic_SetColorConvertorForOvl", handle, set);
}
// No colour is converted here: both triples are passed on as pointers, and colour_out changes only
// if the step writes to it.
VYR_STANDIN(
    int, Ic_ConvertColour,
    (HwlProcessContext* context, uint32_t ic_name, const uint16_t* colour_in, uint16_t* colour_out, uint32_t flag)) {
  return steps::step("Ic_ConvertColour", context, ic_name, colour_in, colour_out, flag);
}
VYR_STANDIN(int, Ic_SetColCon, (HwlProcessContext* context, uint32_t ic_name, uint32_t mode, uint32_t output_format)) {
  return steps::step("Ic_SetColCon", context, ic_name, mode, output_format);
}
VYR_STANDIN(int, Ic_SetDestinationSpace, (HwlProcessContext* context, uint32_t ic_name, uint32_t space)) {
  return steps::step("Ic_SetDestinationSpace", context, ic_name, space);
}
// The level is narrowed to float before it is recorded, so an expected value must be a float too:
// a double 0.1 is journalled as 0.1f, which does not equal 0.1.
VYR_STANDIN(int, Disp_SetIcPictureItem,
            (HwlProcessContext* context, uint32_t ic_index, uint32_t item, uint32_t colour, double level)) {
  return steps::step("Disp_SetIcPictureItem", context, ic_index, item, colour, static_cast<float>(level));
}
// Exactly three doubles are read, so values must point to at least three. They are recorded as
// separate floats, which lets a test compare the numbers themselves instead of a pointer into the
// caller's storage.
VYR_STANDIN(int, Disp_SetIcPictureValues,
            (HwlProcessContext* context, uint32_t ic_index, uint32_t field, const double* values)) {
  const float v[3] = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
  return steps::step("Disp_SetIcPictureValues", context, ic_index, field, v[0], v[1], v[2]);
}
