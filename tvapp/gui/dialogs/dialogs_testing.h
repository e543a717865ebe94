// Test support of the dialogs: the middleware's picture and sound entries
// that the pop-ups, the volume bar and the floater call, answered from a
// record in memory (dialogs_testing.cpp) and each call recorded in the step
// journal with its arguments. The main screen's fixture (screen_testing.h)
// carries the rest: the root with the main screen, the data layer's channel
// map and sources, the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace dialogstest {

struct AudioService {
  std::string description;
  std::string language;  // up to four letters
};

struct PictureAndSound {
  int32_t viewMode = 0;  // path property 38 (TMW_SetViewMode and TMW_SetPathProperty write it)
  int32_t pathAnswer = 0;
  int32_t window[4] = {0, 0, 100, 100};  // path properties 59 to 62: the custom window's top, left, width, height
  int32_t truVolume = 0;                 // path property 22 (TruVolume)
  uint8_t pcSignal = 0;
  int32_t videoPropertiesAnswer = 0;
  int32_t preset = 1;  // path property 24
  int32_t presetAnswer = 0;
  int32_t volume = 30;
  uint32_t mute = 0;
  uint32_t speakers = 1;
  int32_t soundAnswer = 0;  // every sound entry answers it; a non-zero answer reads and writes nothing
  uint32_t decodeMode = 1;
  int32_t decodeAnswer = 0;
  std::vector<AudioService> services;
  int32_t servicesAnswer = 0;
  uint32_t currentService = 0;
  uint32_t timeShiftSeconds = 0;  // 0: the middleware's own TMW_PvrTimeShift
};
extern PictureAndSound g_pas;

// The main screen's board with the picture and sound record reset; open()
// starts the root on a finished setup and makes the main screen.
class DialogBoard : public screentest::ScreenBoard {
 protected:
  void SetUp() override {
    g_pas = {};
    screentest::ScreenBoard::SetUp();
  }
  MainApp::ActiveApp* open(const std::string& file = "[SetupStep]=<9>\n") {
    if (!start(file)) return nullptr;
    key(kKeyClear);  // CLEAR: the main screen is made on the first key
    return app_->activeApp;
  }
};

}  // namespace dialogstest
