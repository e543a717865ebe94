// The HDMI receiver's audio partners as its own tests see them: recorded
// stand-ins of audio routing, the I2S input and the stream interface
// (hdmi_testing.h), which the tests hand stand-in handles. Board control's
// tests, which link hdmi_testing.cpp too, keep the real ones.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// Audio routing and the I2S input as the HDMI tests see them: recorded
// stand-ins answering what a test scripts (the tests hand them stand-in
// handles of the stream interface and the I2S input).
VYR_STANDIN(int, Ar_Attach,
            (HwlProcessContext* context, uint32_t source, void* source_handle, uint32_t destination,
             void* destination_handle)) {
  return steps::step("Ar_Attach", context, source, source_handle, destination, destination_handle);
}
VYR_STANDIN(int, Ar_AttachEx,
            (HwlProcessContext* context, uint32_t source, void* source_handle, uint32_t destination,
             void* destination_handle, uint32_t option)) {
  return steps::step("Ar_AttachEx", context, source, source_handle, destination, destination_handle, option);
}
VYR_STANDIN(int, Ar_DetachEx,
            (HwlProcessContext* context, uint32_t source, void* source_handle, uint32_t destination,
             void* destination_handle, uint32_t option)) {
  return steps::step("Ar_DetachEx", context, source, source_handle, destination, destination_handle, option);
}
VYR_STANDIN(int, I2SO_SetConnected, (void* i2s_input, uint32_t linked)) { return steps::step("I2SO_SetConnected", i2s_input, linked); }

// The stream interface's source link and stream-buffer index, for the
// tests' stand-in stream-interface handles: recorded, answering what a test
// scripts (0 and a zero index unless scripted).
VYR_STANDIN(int, Si_SourceConnect, (void* si, uint32_t source, uint32_t point, uint32_t* element)) {
  if (element) *element = 0;
  return steps::step("Si_SourceConnect", si, source, point, element);
}
VYR_STANDIN(int, Si_SourceDisconnect, (void* si)) { return steps::step("Si_SourceDisconnect", si); }
VYR_STANDIN(int, Si_GetStreamBufferIndexFromHandle, (void* si, uint32_t* index)) {
  return steps::step("Si_GetStreamBufferIndexFromHandle", si, index);
}
