// Test support of the channel tools on the main screen's board
// (../screen/screen_testing.h, whose channel map and sources live in memory,
// ../data/gui_data_testing.h): the middleware's entries the channel tools
// change the map through stand in over that map (channels_testing.cpp):
// list membership, locks, labels, the channels of an RF channel (its array
// taken from the chip library's heap and watched until it is freed) and the
// single-channel scan, each counted in `guidatatest::g_mw.calls`.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace channelstest {

// A kit string's characters below 256 as a byte string.
inline std::string str(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

struct Answers {
  std::map<uint32_t, std::vector<CmChannelKey>> rf;  // the channels each RF channel carries
  int32_t count_answer = 0;                          // TMW_GetChannelCount's result
  int32_t scan_answer = 0;                           // TMW_ScanSingleChannel's result
  int32_t list_answer = 0;                  // TMW_AddChannelToList's and TMW_RemoveChannelFromList's result when not 0
  int32_t lock_answer = 0;                  // TMW_SetChannelLock's
  int32_t label_answer = 0;                 // TMW_SetChannelLabel's
  std::vector<uint32_t> scanned;            // the RF channels asked for
  std::vector<std::string> labels;          // the labels given, in order
  std::vector<std::vector<int32_t>> locks;  // (major, minor, lock) as given
  std::vector<std::vector<int32_t>> list_calls;  // (add 1 / remove 0, list, major, minor)
  std::set<void*> unfreed;                       // the arrays TMW_GetChannelCount handed over, not yet freed
};
extern Answers g_answers;

void reset();

// The main screen's board with the answers above reset and the main screen
// open (a first key); `open_page` hangs a page of `cls` in a test group on
// the root, focused, as a menu page hangs its list.
class ChannelsBoard : public screentest::ScreenBoard {
 protected:
  void SetUp() override;
  MainApp::ActiveApp* open_screen();
  template <typename T>
  T* open_page(KitClass* cls) {
    return static_cast<T*>(open_view(cls));
  }
  Core::View* open_view(KitClass* cls);
  // A key pressed through the root's dispatch without the main screen (the test group has the focus).
  void press(uint16_t code);
  Core::Group* holder_ = nullptr;
};

}  // namespace channelstest
