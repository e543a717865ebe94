// Test support of the value entry widgets (spinners, entry fields, key
// pad): the widget board (widgets_testing.h) with a routing form over the
// whole screen that counts the events climbing through it, a signal
// counter, and kit strings read back as text.
#pragma once

#include <string>

#include "platform/clock/clock.h"

#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace valuetest {

// A kit string as text (its characters narrowed to bytes; none gives "").
inline std::string text(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Signals sent to a slot of `Signals`: how many, and the last sender.
struct Signals {
  static inline uint32_t count = 0;
  static inline XObject* sender = nullptr;
  static void reset() {
    count = 0;
    sender = nullptr;
  }
  static void slot(XObject*, XObject* from) {
    ++count;
    sender = from;
  }
};

// A routing form that counts the events reaching its HandleEvent, then routes them on.
struct FormEvents {
  static inline uint32_t count = 0;
  static inline uint16_t last_key = 0;
};
inline KeyRouters::KeyRoutingFormKitClass CountingFormClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "test::CountingForm", &KeyRouters::KeyRoutingFormClass, sizeof(KeyRouters::KeyRoutingForm),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.HandleEvent = [](XObject* self, XObject* event) -> int32_t {
        ++FormEvents::count;
        if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) FormEvents::last_key = key->Code;
        return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      };
    });

template <typename Base>
class ValueEntryTest : public widgettest::WidgetTest<Base> {
 protected:
  void SetUp() override {
    widgettest::WidgetTest<Base>::SetUp();
    Signals::reset();
    FormEvents::count = 0;
    FormEvents::last_key = 0;
    form_ = static_cast<KeyRouters::KeyRoutingForm*>(kit_new(&CountingFormClass, this->root_));
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  KitSlot counter() const { return kit_slot(form_, Signals::slot); }
  // The manual clock moved on by `ms`, then one pass of the kit.
  KitPass after(uint64_t ms) {
    pc::advance(ms * kittest::kMs);
    return kit_pass();
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

using ValueEntryBoard = ValueEntryTest<kittest::KitBoard>;
using ValueEntryScreen = ValueEntryTest<kittest::KitShown>;

}  // namespace valuetest
