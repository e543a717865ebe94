// Test support of the main screen, the wizard and the programme manager:
// the application root made on the kit's board (manual clock) with these
// views installed, on the test's settings file (gui_nvm_testing.h) and the
// data layer's channel map and sources in memory (gui_data_testing.h); the
// middleware's picture, clock, sound, lock (mode and its query) and media entries and board
// control's channel notice stand in (screen_testing.cpp), recorded in the
// step journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace screentest {

// What the middleware's stand-ins answer.
struct Answers {
  int32_t freeze = 0;  // TMW_GetFreeze's state (TMW_SetFreeze sets it)
  uint32_t zone = 0;   // TMW_GetTimeZone's index and flag (TMW_SetTimeZone sets them)
  uint32_t daylight = 1;
  int32_t zone_refused = 0;  // TMW_SetTimeZone refuses every zone with it (else indexes above 9 with 6)
  uint32_t audio_swap = 0;
  int32_t lock_mode_answer = 0;
  uint32_t lock_mode = 2;        // TMW_GetLockMode's mode (2: locks on)
  int32_t lock_mode_status = 0;  // and its status
};
extern Answers g_answers;

class ScreenBoard : public kittest::KitBoard {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The root on the settings file `file`, one pass.
  MainApp::Root* start(const std::string& file = "[SetupStep]=<9>\n");
  // A key pressed (infrared) through the root's dispatch, then a pass.
  int32_t key(uint16_t code);
  // An event through the root's dispatch, then a pass.
  int32_t dispatch(XObject* event);
  void channel_event(int32_t major, int32_t minor, uint32_t status, uint32_t window = 0);
  void source_event(uint32_t source, uint32_t status, uint32_t window = 0);
  // The manual clock moved on by `ms` in steps of 100 ms, a pass each.
  void run_ms(uint64_t ms);
  static std::vector<uint32_t> last_words(const char* name);
  // Whether `view` hangs in `group` (compares pointers only: a removed view may be freed).
  static bool holds(const Core::Group* group, const Core::View* view);
  static std::string stored(const std::string& key);

  MainApp::Root* app_ = nullptr;
  std::string out_;
};

}  // namespace screentest
