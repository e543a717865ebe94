// The picture mute of image correction as the overlay's tests see it: a
// stand-in that records each call in the journal of empty steps and answers
// what a test scripts (beside ic_standins_testing.cpp; the display's tests keep the
// real mute).
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/ic/ic_state.h"

VYR_STANDIN(int, HwlIc_PcMutePicture, (HWL_HANDLE handle, uint32_t mute)) { return steps::step("HwlIc_PcMutePicture", handle, mute); }
