// The RF channel entry (find_channel.h).
#include "tvapp/gui/channels/find_channel.h"

#include <cstdio>

#include "find_channel_texts.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace FindChannel {

namespace {

// Turns key presses into an RF channel number held as characters, and derives the caption and the
// numbers from them after each change. `Typed` with `TypedCount` is the source of truth; `numbers`
// recomputes major and minor from it, and `show` rebuilds the caption. Setting a caption also
// writes `Major`, through `OnSetCaption`, so code that needs a definite value assigns it after the
// caption. Keys arrive in `HandleEvent`, which edits the characters or hands the event to the
// owner, and the last allowed character raises `OnComplete`.
ChannelEntryButton* as_entry(XObject* self) { return static_cast<ChannelEntryButton*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kFindChannelTexts, id}); }

Core::String* typed_text(const ChannelEntryButton* b) {
  return kit_string(b->Typed.data(), static_cast<uint32_t>(b->TypedCount));
}

bool has_dot(const ChannelEntryButton* b) {
  for (int32_t i = 0; i < b->TypedCount; ++i) {
    if (b->Typed[static_cast<size_t>(i)] == '.') return true;
  }
  return false;
}

// Major and minor from the typed characters.
void numbers(ChannelEntryButton* b) {
  // Recomputed from the start on each change, so deleting needs no reverse arithmetic. "12.3"
  // gives 12 and 3, "45" gives 45 and 0, and "1.05" gives minor 5, as leading zeros are lost. Four
  // characters can't overflow the integers.
  int32_t major = 0, minor = 0;
  bool after = false;
  for (int32_t i = 0; i < b->TypedCount; ++i) {
    const uint16_t c = b->Typed[static_cast<size_t>(i)];
    if (c == '.') {
      after = true;
    } else if (after) {
      minor = minor * 10 + (c - '0');
    } else {
      major = major * 10 + (c - '0');
    }
  }
  b->Major = major;
  b->Minor = minor;
  b->MinorAccumulator = minor;
}

// The caption: the typed characters, with the placeholder while incomplete and focused.
void show(ChannelEntryButton* b) {
  Core::String* s = typed_text(b);
  // Without the focus the typed characters stand alone: "45_" becomes "45".
  if (!b->Complete && b->focused) s = kit_string_concat(s, b->Placeholder);
  b->SetCaption(s);
}

// The entry-button base's operation (the nearest class from it up that defines it).
template <typename D, typename F>
F base_op(F D::* op, const KitClass* top) {
  // Starts at the entry button's table, not at this class's own, which would find the calling slot
  // again and recurse without end.
  for (const KitClass* c = &SkinBin::EntryButtonClass; c; c = c->base) {
    if (F f = static_cast<const D*>(c)->*op) return f;
    // `top` is still examined before the walk stops. It has to be the last table that really is a
    // `D`, because the cast above is not valid for a plainer base table. A null `top` walks the
    // whole chain.
    if (c == top) break;
  }
  return nullptr;
}

// A full or completed entry drops the character silently. The dot counts towards the four, so
// "12.3" completes the entry just as "4567" does.
void type(ChannelEntryButton* b, uint16_t c) {
  if (b->Complete || b->TypedCount >= b->MaxLength) return;
  b->Typed[static_cast<size_t>(b->TypedCount++)] = c;
  if (b->TypedCount == b->MaxLength) {
    b->Complete = 1;
    b->SetCaption(typed_text(b));
    numbers(b);
    // Raised last, when the caption and both numbers are final, so the receiver can read `Major`
    // at once.
    kit_raise(b->OnComplete, b);
    return;
  }
  show(b);
  numbers(b);
}

}  // namespace

void ChannelEntryButton::ClearEntry() {
  TypedCount = 0;
  Complete = 0;
  Major = Minor = MinorAccumulator = 0;
  SetCaption(Placeholder);
  // `OnSetCaption` takes `Major` from the caption's leading digits; this keeps it 0 whatever the
  // placeholder text is.
  Major = 0;
}

void ChannelEntryButton::Init(XObject* self) {
  ChannelEntryButton* b = as_entry(self);
  b->Separator = text(kFindChannelTexts_ENTRY_SEPARATOR);
  b->Placeholder = text(kFindChannelTexts_ENTRY_PLACEHOLDER);
  b->MaxLength = kEntryMaxLength;
  // Starts with an empty caption; the placeholder appears once a focus change or a key calls
  // `show`.
  b->SetCaption(kit_string(nullptr, 0));
}

void ChannelEntryButton::Done(XObject* self) {
  ChannelEntryButton* b = as_entry(self);
  b->Separator = nullptr;
  b->Placeholder = nullptr;
}

// Covers the references this class adds, including the receiver of `OnComplete`, which may be held
// nowhere else. A new object field needs its line here.
void ChannelEntryButton::Mark(XObject* self) {
  ChannelEntryButton* b = as_entry(self);
  kit_mark(b->Separator);
  kit_mark(b->Placeholder);
  kit_mark(b->OnComplete.receiver);
}

int32_t ChannelEntryButton::HandleEvent(XObject* self, XObject* event) {
  ChannelEntryButton* b = as_entry(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and other events go to the base, as does everything when read-only; none of these
  // restart the page's timer.
  if (b->ReadOnly || !k || !k->Down) return SkinBin::EntryButton::HandleEvent(self, event);
  // Works only when the menu page is the direct parent; an entry nested deeper restarts nothing.
  if (auto* page = kit_as<::Menu::MenuClass>(b->parent, ::Menu::MenuClassClass)) page->RestartTimer();
  int32_t handled = 1;
  if (k->Code == kKeyLeft) {
    if (b->TypedCount == 0) return kit_pass_to_owner(self, event);
    --b->TypedCount;
    // Cleared before `show`, which would otherwise leave out the placeholder. "4567" becomes
    // "456_" with major 456, and the next digit completes the entry anew.
    b->Complete = 0;
    numbers(b);
    show(b);
  } else if (k->Code == kKeyEnter) {
  } else if (gui_key_is_digit(k->Code)) {
    // Relies on the ten digit key codes being consecutive from `kKeyDigit0`.
    type(b, static_cast<uint16_t>('0' + (k->Code - kKeyDigit0)));
  } else if (k->Code == kKeyDot) {
    // The dot is taken only where the separator text is itself "."; a refused dot is still
    // consumed and does not reach the owner.
    if (kit_string_equal(b->Separator, kit_string_c(".")) && b->TypedCount > 0 && !has_dot(b)) type(b, '.');
  } else {
    handled = kit_pass_to_owner(self, event);
  }
  if (gui_debug_mask & 1) {
    gui_console("%s%i%s%i\n", "ChannelEntryButton: major ", static_cast<int>(b->Major), " minor ",
                static_cast<int>(b->Minor));
  }
  return handled;
}

int32_t ChannelEntryButton::OnFocusChanged(XObject* self, uint8_t focused) {
  auto base = base_op(&KitClass::OnFocusChanged, nullptr);
  const int32_t r = base ? base(self, focused) : 0;
  ChannelEntryButton* b = as_entry(self);
  // A full entry keeps its caption; a shorter one gains or loses the placeholder with the focus.
  if (b->TypedCount < b->MaxLength) show(b);
  return r;
}

void ChannelEntryButton::OnSetCaption(XObject* self, Core::String* caption) {
  if (auto base = base_op(&SkinBin::ButtonClassKitClass::OnSetCaption, &SkinBin::ButtonClassClass)) base(self, caption);
  // The major value follows the caption's leading digits.
  ChannelEntryButton* b = as_entry(self);
  // Stops at the first character that is no digit: "45_" gives 45 and "1.2_" gives 1, so
  // placeholder and minor part do not disturb the value.
  int32_t major = 0;
  for (uint32_t i = 0; i < kit_string_length(caption); ++i) {
    const uint16_t c = kit_string_at(caption, i);
    if (c < '0' || c > '9') break;
    major = major * 10 + (c - '0');
  }
  b->Major = major;
}

SkinBin::ButtonClassKitClass ChannelEntryButtonClass =
    widget_class<SkinBin::ButtonClassKitClass>("FindChannel::ChannelEntryButton", &SkinBin::EntryButtonClass,
                                               sizeof(ChannelEntryButton), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Init = ChannelEntryButton::Init;
                                                 c.Done = ChannelEntryButton::Done;
                                                 c.Mark = ChannelEntryButton::Mark;
                                                 c.HandleEvent = ChannelEntryButton::HandleEvent;
                                                 c.OnFocusChanged = ChannelEntryButton::OnFocusChanged;
                                                 c.OnSetCaption = ChannelEntryButton::OnSetCaption;
                                               });

}  // namespace FindChannel
