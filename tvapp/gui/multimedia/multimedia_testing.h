// Test support of the media browser: the application root made as the GUI
// thread makes it, with the main screen's views installed, on the test's
// settings file (gui_nvm_testing.h) and the data layer's sources in memory
// (gui_data_testing.h). Middleware media events go through the GUI's own
// dispatcher (ew_tmwEventCallback), which makes the event objects and
// hands them to the root. The fixture runs on the kit's board, or on the
// composition manager's screen with the root's canvas shown. On
// `BrowserBoard` and `BrowserScreen` the middleware's medium, scan and
// folder entries stand in (multimedia_testing.cpp, the support library
// guimultimedia_testing), answering from `g_medium` and recording their
// calls in the step journal; `BrowserTest` itself leaves them to whatever
// the binary links (the real middleware and media agent on a stick,
// multimedia_usb_testing.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/screen/active_app.h"

namespace mediatest {

// What the middleware's medium entries answer.
struct Medium {
  int32_t present = 0;                   // TMW_IsMediaPresent
  int32_t photos = 0;                    // TMW_GetNumPhotos
  int32_t songs = 0;                     // TMW_GetNumMp3s
  std::vector<std::string> directories;  // the paths TMW_SetPhotoDirectory and TMW_SetMp3Directory were given
};
extern Medium g_medium;

// A UTF-16 kit string as UTF-8-free ASCII for comparisons ("" for none).
inline std::string ascii(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

template <typename Base>
class BrowserTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    steps::clear();
    guiapptest::g_nvm = {};
    guidatatest::g_mw = {};
    guidatatest::g_mw.source_types = {1, 5, 7, 8};
    guidatatest::set_map({{10, 1, "KOVA-1"}});
    guidatatest::g_mw.current[0][0] = 10;
    guidatatest::g_mw.current[0][1] = 1;
    kit_set_language(0);
    kit_remove_root(this->root_);
    kit_root_release(this->root_);
    this->root_ = nullptr;
    MainScreen_Install();
  }
  void TearDown() override {
    MainApp_Root_SetViews(nullptr);
    Base::TearDown();
  }
  // The root on the settings file `file` with its main screen (shown on the screen fixture).
  MainApp::Root* start(const std::string& file = "[SetupStep]=<9>\n") {
    guiapptest::g_nvm.bytes = file;
    out_ = guitest::printed([&] {
      app_ = MainApp::Root::Create();
      if (!app_) return;
      kit_add_root(app_);
      kit_root_setup(app_, 960, 540);
    });
    this->root_ = app_;
    if constexpr (std::is_base_of_v<kittest::KitShown, Base>) {
      if (app_) this->show_root(app_);
    }
    kit_pass();
    // The main screen comes with the first key (45, the volume view's close, does nothing more).
    if (app_) key(kKeyClear);
    return app_;
  }
  MainApp::ActiveApp* app() const { return app_ ? app_->activeApp : nullptr; }
  MultiMedia::MediaBrowser* browser() const {
    return app() ? kit_as<MultiMedia::MediaBrowser>(app()->mediaBrowser, MultiMedia::MediaBrowserClass) : nullptr;
  }
  // The browser of `type` opened as the main screen opens it, then a pass.
  MultiMedia::MediaBrowser* open(int32_t type) {
    out_ = guitest::printed([&] {
      app()->OpenMediaBrowser(type);
      kit_pass();
    });
    return browser();
  }
  // A middleware event with its payload words through the GUI's dispatcher, then a pass.
  void event(uint32_t id, std::vector<uint32_t> words = {}) {
    out_ = guitest::printed([&] {
      ew_tmwEventCallback(0, id, static_cast<uint32_t>(words.size() * 4), words.empty() ? nullptr : words.data());
      kit_pass();
    });
  }
  // A pressed key through the root's dispatch, then a pass; the dispatch's answer.
  int32_t key(uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    int32_t handled = 0;
    out_ = guitest::printed([&] {
      handled = MainApp::Root::DispatchEvent(app_, k);
      kit_pass();
    });
    return handled;
  }
  // The line of the view dump that holds `text`, "" when none does.
  static std::string dump_line(const std::string& text) {
    const std::string d = kit_dump();
    const size_t at = d.find(text);
    if (at == std::string::npos) return "";
    const size_t begin = d.rfind('\n', at);
    const size_t end = d.find('\n', at);
    return d.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
  }

  MainApp::Root* app_ = nullptr;
  std::string out_;
};

// The browser with the middleware's medium entries standing in, answering from `g_medium`.
template <typename Base>
class StandInMediumTest : public BrowserTest<Base> {
 protected:
  void SetUp() override {
    BrowserTest<Base>::SetUp();
    g_medium = {};
  }
};

using BrowserBoard = StandInMediumTest<kittest::KitBoard>;
using BrowserScreen = StandInMediumTest<kittest::KitShown>;

}  // namespace mediatest
