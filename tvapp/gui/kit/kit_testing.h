// Test support of the GUI kit: one fixture over two floors. `Kit` runs the
// kit alone on the manual clock (objects, texts, timers, signals, effects;
// no canvas), `KitBoard` on the GUI port's board (guitest::PortBoard) with
// a `Core::Root` set up at 960 x 540 as the GUI thread sets its root up and
// held in the root set. Both end the kit at tear-down and expect every
// object freed. A pass runs as the GUI loop runs it after its message.
// `KitScreen` adds the composition manager's screen (guitest::PortScreen).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/clock/clock.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit_resource.h"

namespace kittest {

inline constexpr uint64_t kMs = 1000000;

template <typename Base>
class KitTest : public Base {
 protected:
  static constexpr bool kBoard = !std::is_same_v<Base, testing::Test>;
  static constexpr bool kScreen = std::is_base_of_v<guitest::PortScreen, Base>;

  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    ASSERT_EQ(kit_object_count(), 0u) << "a kit left from an earlier test";
    if constexpr (kBoard) {
      root_ = static_cast<Core::Root*>(kit_new(root_class(), nullptr));
      ASSERT_NE(root_, nullptr);
      ASSERT_EQ(kit_add_root(root_), 0);
      ASSERT_EQ(kit_root_setup(root_, 960, 540), 0);
    } else {
      pc::use_manual();
      start_ns_ = pc::now_ns();
    }
  }
  void TearDown() override {
    if constexpr (kScreen) this->stop_composition();
    kit_shutdown();
    EXPECT_EQ(kit_object_count(), 0u) << "objects outlived the kit";
    if constexpr (!kBoard) pc::use_real();
    Base::TearDown();
  }
  // The class of the board's root (the kit's own unless a fixture names another).
  virtual KitClass* root_class() { return &Core::RootClass; }
  // The manual clock moved to `ms` after the test began, then one pass.
  KitPass pass_at(uint64_t ms) {
    const uint64_t target = start_ns_ + ms * kMs;
    if (pc::now_ns() < target) pc::advance(target - pc::now_ns());
    return kit_pass();
  }
  uint64_t now_ms() const { return (pc::now_ns() - start_ns_) / kMs; }

  Core::Root* root_ = nullptr;
  uint64_t start_ns_ = 0;
};

// A rectangle's corners, to compare whole.
inline std::array<int32_t, 4> corners(const KitRect& r) { return {r.x1, r.y1, r.x2, r.y2}; }
using Corners = std::array<int32_t, 4>;

// A stored string table of the given texts in the kit's compressed form.
struct StoredTexts {
  explicit StoredTexts(const std::vector<std::u16string>& texts) {
    std::vector<uint16_t> block;
    for (const std::u16string& t : texts) {
      offsets.push_back(static_cast<uint32_t>(block.size()));
      block.insert(block.end(), t.begin(), t.end());
      block.push_back(0);
    }
    packed = KitResource_Pack(block.data(), static_cast<uint32_t>(block.size() * 2), 2);
    table = {static_cast<uint32_t>(texts.size()), offsets.data(), packed.data()};
  }
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> packed;
  KitStringTable table{};
};

using Kit = KitTest<testing::Test>;
using KitBoard = KitTest<guitest::PortBoard>;
// The board with the composition manager ready (guitest::PortScreen).
using KitScreen = KitTest<guitest::PortScreen>;

// The screen with the root's canvas registered as the GUI thread registers
// it: copy mode 1, one dirty rectangle, shown once something was drawn.
class KitShown : public KitScreen {
 protected:
  void SetUp() override {
    KitScreen::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(start_composition());
    ASSERT_NO_FATAL_FAILURE(show_root(root_));
  }
  // The canvas of `root` registered as the GUI's surface (again, for a
  // fixture that puts a root of its own in the board's place).
  void show_root(Core::Root* root) {
    gui_.width = 960;
    gui_.height = 540;
    gui_.surface = root->canvas->surface;
    gui_.dirtyRects = &dirty_;
    gui_.copyMode = 1;
    ASSERT_EQ(PMCM_SetRendSurface(handle_, &gui_, 0), 0);
  }
  // One pass of the kit, its changed rectangle handed to the composition
  // manager as the GUI's flush hands it, and two frames composed.
  KitRect flush() {
    const KitPass p = kit_pass();
    if (!kit_rect_empty(p.changed)) {
      PMCM_LockRendSurface(handle_, &gui_, 1);
      gui_.visible = 1;
      const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
      dirty_ = {u(p.changed.x2 - p.changed.x1), u(p.changed.y2 - p.changed.y1), u(p.changed.x1), u(p.changed.y1),
                nullptr};
      gui_.dirty = 1;
      PMCM_LockRendSurface(handle_, &gui_, 0);
    }
    compose();
    compose();
    return p.changed;
  }
};

}  // namespace kittest
