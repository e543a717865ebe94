// Test support of the parental screens: the application root with the main
// screen installed (screentest::ScreenBoard: the settings file in memory,
// the middleware's other entries standing in), keys typed through the
// root's dispatch as the GUI program delivers them, a dialog shown modally
// in the TV screen as the gates show it, and the slots a gate sets counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tvapp/gui/gui_testing.h"

#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace parentaltest {

// How often each slot a gate sets was signalled, and the last sender.
struct Slots {
  int accepted = 0;
  int rejected = 0;
  int closed = 0;
  XObject* sender = nullptr;
};
extern Slots g_slots;

class ParentalBoard : public screentest::ScreenBoard {
 protected:
  void SetUp() override;
  // The root started on `file` with the TV screen made (a key creates it).
  MainApp::Root* open(const std::string& file = "[SetupStep]=<9>\n");
  // Each character of `digits` typed as a digit key.
  void type(const std::string& digits);
  // `view` added to the TV screen and made modal, its close slot counting
  // in g_slots.closed and removing it.
  void show_modal(Core::View* view);
  // A record attached to the root's store, its two slots counting.
  ChangePIN::PinData* record();
  // Whether `view` is still shown in the TV screen.
  bool shown(const Core::View* view) const;
  // What `f` printed (the trace); shown on the error output when a check in `f` failed.
  template <typename F>
  std::string traced(F f) {
    const std::string t = guitest::printed(f);
    if (HasFailure()) std::fputs(t.c_str(), stderr);
    return t;
  }
  // The characters of a kit string.
  static std::string text(const Core::String* s);
};

}  // namespace parentaltest
