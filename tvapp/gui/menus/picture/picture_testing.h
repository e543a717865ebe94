// Test support of the picture pages: the middleware's picture values, noise
// reduction, colour temperature and on/off picture entries in memory
// (picture_testing.cpp), each call recorded in the step journal with its
// arguments; the view mode, the window properties, the video properties and
// the preset are the dialogs' (../../dialogs/dialogs_testing.h).
#pragma once

#include <cstdint>

namespace picturetest {

struct Picture {
  int32_t values[5] = {50, 50, 50, 0, 50};  // brightness, contrast, saturation, hue, sharpness
  int32_t setAnswer = 0;                    // every picture value set answers it; non-zero writes nothing
  int32_t getAnswer = 0;                    // every picture value read answers it (after writing 0)
  uint32_t noise = 1;
  int32_t noiseAnswer = 0;
  int32_t temperature = 1;
  int32_t temperatureAnswer = 0;
  int32_t onOff[3] = {0, 0, 0};  // dynamic contrast, flesh tone, blue stretch
  int32_t onOffAnswer = 0;
};
extern Picture g_picture;

}  // namespace picturetest
