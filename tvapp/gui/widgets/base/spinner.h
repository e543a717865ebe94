// The spinners: one-line value pickers over the button base, changed with
// Up and Down. The number spinner holds an integer between a minimum and a
// maximum (0 <= minimum <= maximum <= 9999), steps it, wraps it when told,
// and takes digits typed within 3,000 ms of each other as one number; a
// typed value may stand below the minimum while it is being typed, and one
// that ends out of range gives way to the value the spinner had when it
// last gained the focus. The text spinner holds an index into a table of
// twelve texts. Every value or selection assigned sends the change signal,
// changed or not. The skinned templates are in skin_spinner.h.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/button.h"

namespace Spinner {

inline constexpr int32_t kEntryWindowMs = 3000;
inline constexpr int32_t kLargestValue = 9999;
inline constexpr int32_t kTextEntries = 12;

struct NumberSpinnerKitClass : Button::ButtonKitClass {
  void (*OnSetCaption)(XObject* self, Core::String* caption);
  void (*OnSetFrameNormal)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameFocused)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameSelected)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetTextColorFocused)(XObject* self, uint32_t argb);
  void (*OnSetTextColorNormal)(XObject* self, uint32_t argb);
  void (*OnSetAlignment)(XObject* self, uint16_t alignment);
  void (*OnSetTextMargin)(XObject* self, int32_t margin);
  void (*OnSetValue)(XObject* self, int32_t value);
};

struct NumberSpinnerClass : Button::ButtonClass {
  uint8_t LeadingZeros;  // 1: padded to the digit count of the maximum
  uint8_t Typing;        // the last key was a digit key
  uint8_t Wrap;          // stepping past one end continues at the other
  uint8_t pad2;
  uint16_t TextAlignment;  // 0 left, 1 centred, 2 right
  uint16_t pad3;
  Core::String* Caption;  // "Caption"
  const Resources::Bitmap* FrameNormal;
  const Resources::Bitmap* FrameFocused;
  const Resources::Bitmap* FrameSelected;
  uint32_t TextColorFocused;   // 0xFF000000
  uint32_t TextColorNormal;    // 0xFF000000
  uint32_t TextColorSelected;  // 0xFF000000; no operation changes it
  int32_t TextMargin;          // 10
  int32_t Minimum;             // 0
  int32_t Maximum;             // 9999
  int32_t Value;               // 0
  int32_t Step;                // 1
  KitSlot OnChange;            // sent now, the spinner as sender, on every value assigned
  int32_t SavedValue;          // the value when the spinner last gained the focus
  Core::Timer* EntryTimer;     // 3,000 ms, once, disabled at Init

  void SetCaption(Core::String* caption);
  void SetFrameNormal(const Resources::Bitmap* bitmap);
  void SetFrameFocused(const Resources::Bitmap* bitmap);
  void SetFrameSelected(const Resources::Bitmap* bitmap);
  void SetTextColorFocused(uint32_t argb);
  void SetTextColorNormal(uint32_t argb);
  void SetAlignment(uint16_t alignment);
  void SetTextMargin(int32_t margin);
  void SetValue(int32_t value);
  void SetMinValue(int32_t value);
  void SetMaxValue(int32_t value);
  void SetStep(int32_t step);
  // A digit typed: it replaces the value, or extends it while the entry
  // timer runs; the timer then starts again.
  void OnDigitKey(int32_t digit);
  // Whether the entry timer runs (a digit came less than 3,000 ms ago).
  bool Entering() const { return EntryTimer && EntryTimer->enabled; }
  // The entry has ended (timer expiry or focus loss): the timer stops and
  // a value out of range gives way to the saved one.
  void EndEntry();
  static void OnEntryTimeout(XObject* self, XObject* timer);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnSetValue(XObject* self, int32_t value);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorFocused(XObject* self, uint32_t v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
  static void OnSetAlignment(XObject* self, uint16_t v);
  static void OnSetTextMargin(XObject* self, int32_t v);
};
extern NumberSpinnerKitClass NumberSpinnerClassClass;

struct TextSpinnerKitClass : Button::ButtonKitClass {
  void (*OnSetCaption)(XObject* self, Core::String* caption);
  void (*OnSetFrameNormal)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameFocused)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameSelected)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetTextColor)(XObject* self, uint32_t argb);
  void (*OnSetSelection)(XObject* self, int32_t index);
};

struct TextSpinnerClass : Button::ButtonClass {
  uint8_t Wrap;  // written directly by the owners
  uint8_t pad2[3];
  Core::String* Caption;  // "Caption"
  const Resources::Bitmap* FrameNormal;
  const Resources::Bitmap* FrameFocused;
  const Resources::Bitmap* FrameSelected;
  uint32_t TextColorFocused;   // 0xFF000000; no operation changes it
  uint32_t TextColorNormal;    // 0xFF000000
  uint32_t TextColorSelected;  // 0xFF000000; no operation changes it
  int32_t TextMargin;          // 10
  int32_t First;               // 0; written directly by the owners
  int32_t Last;                // 12; every owner sets it to 11 or less
  int32_t Selection;           // 0
  int32_t Step;                // 1
  KitSlot OnChange;
  std::array<Core::String*, kTextEntries> Entries;  // written directly by the owners

  void SetCaption(Core::String* caption);
  void SetFrameNormal(const Resources::Bitmap* bitmap);
  void SetFrameFocused(const Resources::Bitmap* bitmap);
  void SetFrameSelected(const Resources::Bitmap* bitmap);
  void SetTextColor(uint32_t argb);
  void SetSelection(int32_t index);
  // The entry at the selection; none for a selection outside the table.
  Core::String* SelectedEntry() const;
  static void OnSetSelection(XObject* self, int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColor(XObject* self, uint32_t v);
};
extern TextSpinnerKitClass TextSpinnerClassClass;

}  // namespace Spinner
