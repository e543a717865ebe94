// Test support of the widget core: the kit's board fixture
// (kittest::KitBoard) whose root is a test root that records every event
// that reaches it as the step "MainApp::Root::HandleEvent" and answers a
// standby event with the middleware's standby request, as the application
// root does (the widgets only see that events climb to a root); keys
// dispatched from the root as the GUI loop dispatches them, widgets made on
// an owner, and the lines of the view dump.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace widgettest {

extern KitClass TestRootClass;

template <typename Base>
class WidgetTest : public Base {
 protected:
  KitClass* root_class() override { return &TestRootClass; }
  void SetUp() override {
    Base::SetUp();
    steps::clear();
  }
  template <typename T, typename C>
  static T* make(C& cls, XObject* owner) {
    return static_cast<T*>(kit_new(&cls, owner));
  }
  // A key event made as the GUI program makes one, dispatched from the root.
  static Core::KeyEvent* key_event(uint16_t code, uint8_t down = 1) {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = down;
    return key;
  }
  static int32_t dispatch(uint16_t code, uint8_t down = 1) { return kit_dispatch(key_event(code, down)); }
  // How often an event reached the root, and the last one that did.
  static uint64_t root_events() { return steps::count("MainApp::Root::HandleEvent"); }
  static uint32_t last_root_event() {
    steps::Entry e{};
    return steps::last("MainApp::Root::HandleEvent", &e) ? e.words[0] : 0;
  }
  static uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
  // Whether the view dump has a line holding `line` (after its indentation).
  static bool dumped(const std::string& line) {
    const std::string d = kit_dump();
    for (size_t at = 0; at < d.size();) {
      const size_t end = d.find('\n', at);
      std::string l = d.substr(at, end - at);
      l.erase(0, l.find_first_not_of(' '));
      if (l == line) return true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  }
};

// A rectangle as the view dump writes it: "(x1, y1, x2, y2)".
inline std::string rect_text(const KitRect& r) {
  return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " +
         std::to_string(r.y2) + ")";
}

using WidgetBoard = WidgetTest<kittest::KitBoard>;
using WidgetScreen = WidgetTest<kittest::KitShown>;

}  // namespace widgettest
