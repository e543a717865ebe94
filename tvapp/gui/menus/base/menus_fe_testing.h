// Test support of the menus on the real middleware (../../app/gui_fe_testing.h):
// the root started on a stored GUI settings file, the main screen made by a
// first key, and the remote's keys dispatched to the root as the GUI loop
// dispatches them. The kit has no canvas here, so the pages' operations are
// called as the manager and its keys call them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/screen/active_app.h"

namespace menutest {

class MenusOnTheMiddleware : public guifetest::GuiOnTheMiddleware {
 protected:
  void SetUp() override {
    guifetest::GuiOnTheMiddleware::SetUp();
    if (HasFatalFailure()) return;
    MainScreen_Install();
  }
  void TearDown() override {
    MainApp_Root_SetViews(nullptr);
    guifetest::GuiOnTheMiddleware::TearDown();
  }
  // The root on the settings `file`, the main screen made by a first key; the main screen (null when none).
  MainApp::ActiveApp* start_screen(const std::string& file = "[SetupStep]=<9>\n") {
    EXPECT_EQ(TMW_NvmWrite(9, 0, file.data(), static_cast<uint32_t>(file.size())), 0);
    root_ = MainApp::Root::Create();
    if (!root_) return nullptr;
    kit_add_root(root_);
    gui_root = root_;
    kit_pass();
    key(kKeyClear);  // CLEAR: the main screen is made on the first key
    return root_->activeApp;
  }
  void key(uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    MainApp::Root::DispatchEvent(root_, k);
    kit_pass();
  }
  MainApp::Root* root_ = nullptr;
};

}  // namespace menutest
