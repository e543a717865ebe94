#include "platform/desktop/desktop_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/virtual_display.h"

// The host's D-Bus library, which SDL opens for the desktop's services,
// keeps a buffer of its own until the process ends.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// With text input on, SDL hands the keys to the host's input method, which
// may keep them (a dead key, a compose sequence) instead of reporting the
// key presses the set's remote stands for.
TEST(DesktopWindow, AnOpenWindowLeavesTheHostsTextInputOff) {
  const std::string log = testing::TempDir() + "desktop_window_xvfb.log";
  vyrtest::VirtualDisplay display(log);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (" << log << ")";
  vyrtest::ScopedEnv on_display("DISPLAY", display.name().c_str());
  vyrtest::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  std::string why;
  ASSERT_EQ(desktop::open("text input", 64, 48, &why), 0) << why;
  EXPECT_FALSE(SDL_IsTextInputActive());
  desktop::close();
}

}  // namespace
