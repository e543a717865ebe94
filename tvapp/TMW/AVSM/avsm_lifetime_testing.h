// The stream manager in a test binary that runs it in its own process on a
// test machine that powers off under it (the module lives for its process):
// what must end first, and the leak check told about what stays.
#pragma once

namespace avsmlife {

// Before the machine powers off: instance 0's streams stopped (the audio
// decoder's frame-lock monitor ends with its stop; the decoder host answers
// the video's stop at a vertical blank, so the display's must still come)
// and the analogue sound's decoder closed (its monitor thread polls the
// chip for as long as it is open). AVSM_Terminate is no way to do it: the
// first instance's closes the module's chip handle, and each closes only the
// graphs of the instance initialised last.
void end_before_power_off();

}  // namespace avsmlife
