// Test support of the factory menu and the system information list: the
// middleware's firmware version, system properties, channel-map and
// main-window entries answered from a record in memory (factory_testing.cpp),
// every call recorded in the step journal with its arguments, on the main
// screen's fixture (../screen/screen_testing.h: the root with the main
// screen, the data layer's channel map and sources, the settings file).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace factorytest {

struct Middleware {
  std::string version = "Version: 1.0.7.T02.05\nS/N: 3QR.61.22.04";
  int32_t version_answer = 0;
  std::map<uint32_t, int32_t> properties;  // what TMW_GetProperty reads (0 when absent)
  int32_t get_answer = 0;                  // TMW_GetProperty's answer (non-zero: nothing read)
  uint32_t map_type = 0;                   // TMW_GetChannelMapType's id, which a load sets
  int32_t map_type_answer = 0;
  int32_t load_answer = 0;  // for the ids the middleware loads (0, 2, 3); others give 2
  // The main window.
  uint32_t physical = 2;
  int32_t physical_answer = 0;
  TMW_CURRENT_CHANNEL_INFO channel{};
  int32_t channel_answer = 0;
  TMW_VIDEO_PROPERTIES video{};
  int32_t video_answer = 0;
  TMW_CURRENT_AUDIO_SERVICE_INFO audio{};
  int32_t audio_answer = 0;
  TMW_VIDEO_OUTPUT_PROPERTIES output{};
  int32_t output_answer = 0;
  uint32_t medium = 0;
  int32_t medium_answer = 0;
  std::vector<uint32_t> qualities = {77};  // TMW_GetSignalQuality's answers in turn, the last kept
  int32_t quality_answer = 0;
};
extern Middleware g_fmw;

// The property writes (id, value) in their order since the journal was last cleared.
std::vector<std::pair<uint32_t, int32_t>> property_writes();
// The property reads (ids) in their order.
std::vector<uint32_t> property_reads();

class FactoryBoard : public screentest::ScreenBoard {
 protected:
  void SetUp() override;
  // The root on `file` with the main screen made (a first key).
  MainApp::ActiveApp* open(const std::string& file = "[SetupStep]=<9>\n");
  // Key 81 on the main screen: the factory dialog it opened.
  FactoryMenu::FactoryDialog* open_menu();
  // The dialog's page of `index` (0-based) through the row's buttons.
  void go_to_page(FactoryMenu::FactoryDialog* d, int32_t index);
  // The view the root's chain of focused views ends in.
  static Core::View* focused();
  static std::string caption(const Core::String* s);

  MainApp::ActiveApp* screen_ = nullptr;
};

}  // namespace factorytest
