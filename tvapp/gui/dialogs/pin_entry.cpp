// The PIN entry form (pin_entry.h).
#include "tvapp/gui/dialogs/pin_entry.h"

#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "parental_texts.h"
#include "widget_skin.h"

namespace PINEntry {

namespace {

constexpr int32_t kCellSize = 30, kCellPitch = 40, kFirstCellX = 20, kCellY = 20;
constexpr uint32_t kCodeChars = 16;
constexpr uint32_t kMarkColour = 0xFFFFFFFF;

PINEntry* as_form(XObject* self) { return static_cast<PINEntry*>(self); }

Core::String* mask() { return kit_text({&kParentalTexts, kParentalTexts_PIN_MASK}); }

Core::String* read_override_code() {
  char code[kCodeChars] = {};
  if (TMW_GetServiceCode(code, sizeof code) != 0) return kit_string(nullptr, 0);
  return kit_string_c(code);
}

void type_digit(PINEntry* f, int32_t cell, uint16_t digit) {
  const uint16_t ch = static_cast<uint16_t>('0' + digit);
  const uint32_t keep = static_cast<uint32_t>(cell);
  const uint32_t have = kit_string_length(f->Typed);
  Core::String* head = kit_string(kit_string_chars(f->Typed), keep < have ? keep : have);
  f->Typed = kit_string_concat(head, kit_string(&ch, 1));
  f->Cells[static_cast<size_t>(cell)]->SetCaption(mask());
  if (cell == kCells - 1) {
    kit_raise(f->OnComplete, f);
  } else {
    kit_focus(f->Cells[static_cast<size_t>(cell + 1)]);
  }
}

}  // namespace

int32_t PINEntry_FocusedCell(const PINEntry* form) {
  for (int32_t i = 0; i < kCells; ++i) {
    if (form->focus == form->Cells[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

void PINEntry::Clear() {
  Typed = kit_string(nullptr, 0);
  for (SkinBin::PINButton* c : Cells) c->SetCaption(kit_string(nullptr, 0));
  RememberedCell = Cells[0];
  kit_focus(Cells[0]);
}

bool PINEntry::IsOverrideCode(const Core::String* typed) const {
  return kit_string_length(typed) == static_cast<uint32_t>(kCells) && kit_string_equal(typed, OverrideCode);
}

int32_t PINEntry::HandleEvent(XObject* self, XObject* event) {
  PINEntry* f = as_form(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  int32_t result = 1;
  const int32_t cell = PINEntry_FocusedCell(f);
  if (gui_key_is_digit(key->Code)) {
    if (cell < 0) {
      kit_focus_next(f, 1);
    } else {
      type_digit(f, cell, static_cast<uint16_t>(key->Code - kKeyDigit0));
    }
  } else if (key->Code == kKeyLeft) {
    if (cell == 0) {
      kit_raise(f->OnBack, f);
    } else if (cell > 0) {
      f->Cells[static_cast<size_t>(cell)]->SetCaption(kit_string(nullptr, 0));
      SkinBin::PINButton* before = f->Cells[static_cast<size_t>(cell - 1)];
      kit_focus(before);
      before->SetCaption(kit_string(nullptr, 0));
    }
  } else if (key->Code != kKeyEnter) {
    result = KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  // The form may be gone from its owner by now (a completion that closed the dialog): the signal still goes.
  kit_raise(f->OnActivity, f);
  return result;
}

int32_t PINEntry::OnFocusChanged(XObject* self, uint8_t focused) {
  PINEntry* f = as_form(self);
  if (!focused) {
    const int32_t cell = PINEntry_FocusedCell(f);
    if (cell >= 0) f->RememberedCell = f->Cells[static_cast<size_t>(cell)];
  } else if (f->RememberedCell) {
    kit_group_focus(f, f->RememberedCell);
  }
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // A form that lost the focus keeps no frame and no lit arrows round its cells.
  if (!focused) ::Button::hide_focus_companions(f->FocusFrame, f->Navigator);
  return r;
}

void PINEntry::Init(XObject* self) {
  PINEntry* f = as_form(self);
  for (int32_t i = 0; i < kCells; ++i) {
    auto* cell = static_cast<SkinBin::PINButton*>(kit_new(&SkinBin::PINButtonClass, f));
    f->Cells[static_cast<size_t>(i)] = cell;
    const int32_t x = kFirstCellX + kCellPitch * i;
    kit_set_bounds(cell, {x, kCellY, x + kCellSize, kCellY + kCellSize});
    cell->SetCaption(kit_string(nullptr, 0));
    cell->SetFrameNormal(&kSkinCellFrame);
    cell->SetFrameFocused(&kSkinCellFrame);
    cell->SetCaptionAlignment(1);
    cell->SetCaptionInset(0);
    // The mark light on the cell's dark ground, whatever the cell's state.
    cell->SetTextColorNormal(kMarkColour);
    cell->SetTextColorFocused(kMarkColour);
    cell->SetTextColorSelected(kMarkColour);
    cell->SetNavLeft(1);
    cell->SetNavRight(0);
  }
  // The frame and the navigator after the cells, so they are drawn over them.
  f->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, f));
  f->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, f));
  if (f->FocusFrame) f->FocusFrame->Margin = kFocusMargin;
  for (SkinBin::PINButton* cell : f->Cells) {
    cell->FocusFrame = f->FocusFrame;
    cell->Navigator = f->Navigator;
  }
  f->Typed = kit_string(nullptr, 0);
  f->RememberedCell = f->Cells[0];
  f->OverrideCode = read_override_code();
  kit_set_bounds(f, kFormSize);
  kit_group_focus(f, f->Cells[0]);
  // The first cell took the frame and the navigator; the form has not the focus yet.
  ::Button::hide_focus_companions(f->FocusFrame, f->Navigator);
}

void PINEntry::Done(XObject* self) {
  PINEntry* f = as_form(self);
  f->Cells.fill(nullptr);
  f->FocusFrame = nullptr;
  f->Navigator = nullptr;
  f->RememberedCell = nullptr;
  f->Typed = nullptr;
  f->OverrideCode = nullptr;
}

void PINEntry::Mark(XObject* self) {
  PINEntry* f = as_form(self);
  for (SkinBin::PINButton* c : f->Cells) kit_mark(c);
  kit_mark(f->FocusFrame);
  kit_mark(f->Navigator);
  kit_mark(f->Typed);
  kit_mark(f->OverrideCode);
  kit_mark(f->OnComplete.receiver);
  kit_mark(f->OnBack.receiver);
  kit_mark(f->OnActivity.receiver);
}

KeyRouters::KeyRoutingFormKitClass PINEntryClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("PINEntry::PINEntry", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(PINEntry), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = PINEntry::Init;
                                                       c.Done = PINEntry::Done;
                                                       c.Mark = PINEntry::Mark;
                                                       c.HandleEvent = PINEntry::HandleEvent;
                                                       c.OnFocusChanged = PINEntry::OnFocusChanged;
                                                     });

}  // namespace PINEntry
