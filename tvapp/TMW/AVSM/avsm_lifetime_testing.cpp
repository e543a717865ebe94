// The stream manager in a test binary that runs it in its own process (see
// avsm_lifetime_testing.h).
//
// The engine never ends the module, so the buffer chains its start appends
// to the chip library's stream interfaces (the decode graphs' FIFOs and the
// frame stores' rings) stay until the process ends, and the only
// references to them lie in the chip library's shared instance records,
// which the leak check does not read: linking this file tells the leak
// check so; nothing else is excused.
#include "tvapp/TMW/AVSM/avsm_lifetime_testing.h"

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/chiplib/audio/aadc.h"

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:avsm_init_decode_graphs\n"
         "leak:avsm_config_digital_video_buffers\n";
}

namespace avsmlife {

void end_before_power_off() {
  if (!gpAVSM) return;
  AVSM_Stop(7, AVSM_STREAM_STOP_ALL);
  AVSM_ANALOG_AUDIO_DECODE& sound = gpAVSM->analogAudioDecode[AVSM_AUDIO_DECODE_1];
  if (sound.hAadc) {
    HwlAadc_Close(sound.hAadc);
    sound.hAadc = nullptr;
  }
}

}  // namespace avsmlife
