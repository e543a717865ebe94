// The screen saver's window and its two choosers.
#include "tvapp/gui/dialogs/screen_saver.h"

#include <cstdio>
#include <cstdlib>

#include "gui_dialog_skin.h"
#include "gui_settings_texts.h"
#include "screen_saver_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace ScreenSaver {

namespace {

Core::String* text(uint32_t index) { return kit_text({&kScreenSaverTexts, index}); }

void trace(uint32_t label, const std::string& value) {
  kit_trace(kit_string_concat(text(label), kit_string_c((" " + value).c_str())));
}

// ---- the window ------------------------------------------------------------------------------------

ScreenSaverWindow* as_window(XObject* self) { return static_cast<ScreenSaverWindow*>(self); }

void set_logo_opacity(XObject* logo, int32_t value) {
  auto* image = static_cast<Views::Image*>(logo);
  image->Opacity = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  kit_view_invalidate(image);
}

Effects::Int32Effect* make_fade(ScreenSaverWindow* w, int32_t from, int32_t to, void (*done)(XObject*, XObject*)) {
  auto* e = static_cast<Effects::Int32Effect*>(kit_new(&Effects::Int32EffectClass, w));
  if (!e) return nullptr;
  e->Period = kFadePeriodMs;
  e->Steps = kFadeSteps;
  e->Start = from;
  e->End = to;
  e->Outlet = {w->Logo, set_logo_opacity};
  e->FinishedSignal = kit_slot(w, done);
  return e;
}

// ---- the entries -------------------------------------------------------------------------------------

PersistentData::PersistentData* store_of_root() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

Core::String* stored(Core::String* key) {
  PersistentData::PersistentData* s = store_of_root();
  return s ? PersistentData::PersistentData::GetValue(s, key) : nullptr;
}

// A piece of the colour entry: the digits 1-9 by their place, anything else 0.
int32_t piece(const Core::String* entry, uint32_t from) {
  int32_t value = 0;
  for (uint32_t i = from; i < from + 3 && i < kit_string_length(entry); ++i) {
    const uint16_t c = kit_string_at(entry, i);
    value = value * 10 + (c >= '1' && c <= '9' ? c - '0' : 0);
  }
  return value;
}

std::string decimal(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i) & 0xFF);
  return out;
}

// ---- the delay chooser ------------------------------------------------------------------------------

ActivationDelayPopup* as_delay(XObject* self) { return static_cast<ActivationDelayPopup*>(self); }

Core::String* delay_caption(int32_t k) {
  if (k == 0) return text(kScreenSaverTexts_DELAY_OFF);
  if (k == 1) return text(kScreenSaverTexts_DELAY_ONE);
  return kit_string_concat(kit_string_int(kDelayMinutes[static_cast<size_t>(k)]),
                           text(kScreenSaverTexts_DELAY_MINUTES));
}

// ---- the colour chooser ------------------------------------------------------------------------------

BackgroundColor* as_colour(XObject* self) { return static_cast<BackgroundColor*>(self); }

void focus_cell(BackgroundColor* p) { kit_focus(p->Cell(p->Row, p->Column)); }

}  // namespace

// ---- shared ------------------------------------------------------------------------------------------

Core::String* DelayKey() { return kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_SCREEN_SAVER_MINUTES}); }
Core::String* ColourKey() { return kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_SCREEN_SAVER_COLOR}); }
PersistentData::PersistentData* settings_store() { return store_of_root(); }

bool colour_entry_cell(const Core::String* entry, int32_t* row, int32_t* column) {
  *row = 0;
  *column = 0;
  if (kit_string_length(entry) == 0) return false;
  const int32_t r = static_cast<int32_t>(kit_string_at(entry, 0)) - '0';
  const int32_t c = static_cast<int32_t>(kit_string_at(entry, 1)) - '0';
  *row = r >= 0 && r < ::ColorPad::kRows ? r : 0;
  *column = c >= 0 && c < ::ColorPad::kColumns ? c : 0;
  return true;
}

uint32_t colour_entry_backdrop(const Core::String* entry, uint32_t current) {
  if (kit_string_length(entry) == 0) return current;
  const int32_t red = piece(entry, 2);
  const int32_t green = piece(entry, 5);
  const int32_t blue = piece(entry, 8);
  if (red > 255 || green > 255 || blue > 255) return current;
  return (current & 0xFF000000u) | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

std::string colour_entry(int32_t row, int32_t column, uint32_t colour) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%01u%01u%03u%03u%03u", static_cast<unsigned>(row) % 10u,
                static_cast<unsigned>(column) % 10u, (colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu);
  return digits;
}

int32_t delay_choice(const Core::String* entry) {
  const std::string value = decimal(entry);
  for (int32_t k = 0; k < kDelayChoices; ++k) {
    if (value == std::to_string(kDelayMinutes[static_cast<size_t>(k)])) return k;
  }
  return -1;
}

// ---- the page's owner base ---------------------------------------------------------------------------

void PageOwner::SetDelayCaption(Core::String* caption) {
  if (auto f = kit_op(this, &PageOwnerKitClass::SetDelayCaption, &PageOwnerClass)) f(this, caption);
}
void PageOwner::SetColorCaption(uint32_t colour) {
  if (auto f = kit_op(this, &PageOwnerKitClass::SetColorCaption, &PageOwnerClass)) f(this, colour);
}

PageOwnerKitClass PageOwnerClass =
    widget_class<PageOwnerKitClass>("ScreenSaver::PageOwner", &SkinBin::MenuClass, sizeof(PageOwner));

// ---- the window --------------------------------------------------------------------------------------

void ScreenSaverWindow::SetBounds(XObject* self, const KitRect* bounds) {
  ScreenSaverWindow* w = as_window(self);
  kit_view_set_bounds(w, *bounds);
  if (w->Backdrop) kit_set_bounds(w->Backdrop, {0, 0, kit_view_width(w), kit_view_height(w)});
}

void ScreenSaverWindow::OnFadeOutDone(XObject* self, XObject*) {
  ScreenSaverWindow* w = as_window(self);
  if (!w->FadingOut) return;
  w->FadingOut = 0;
  kit_effect_stop(w->FadeOut);
  kit_int32_effect_start(w->FadeIn);
  set_logo_opacity(w->Logo, 0);
  // Left edge first (keeping the top), then the top (keeping the new left edge).
  const int32_t free_x = kit_view_width(w) - kit_view_width(w->Logo);
  const int32_t free_y = kit_view_height(w) - kit_view_height(w->Logo);
  const int32_t x = free_x > 0 ? std::rand() % free_x : 0;
  kit_view_move_to(w->Logo, x, w->Logo->bounds.y1);
  const int32_t y = free_y > 0 ? std::rand() % free_y : 0;
  kit_view_move_to(w->Logo, w->Logo->bounds.x1, y);
}

void ScreenSaverWindow::OnFadeInDone(XObject* self, XObject*) {
  ScreenSaverWindow* w = as_window(self);
  if (w->FadingOut) return;
  w->FadingOut = 1;
  kit_int32_effect_start(w->FadeOut);
  kit_effect_stop(w->FadeIn);
  set_logo_opacity(w->Logo, 255);
}

int32_t ScreenSaverWindow::OnFocusChanged(XObject* self, uint8_t focused) {
  ScreenSaverWindow* w = as_window(self);
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return 0;
  Core::String* entry = stored(ColourKey());
  if (kit_string_length(entry) == 0) return 0;
  const std::string digits = decimal(entry);
  trace(kScreenSaverTexts_TRACE_BACKDROP, digits.size() > 2 ? digits.substr(2) : std::string());
  const uint32_t colour = colour_entry_backdrop(entry, w->Backdrop->Colour);
  if (colour != w->Backdrop->Colour) {
    w->Backdrop->Colour = colour;
    kit_view_invalidate(w->Backdrop);
  }
  return 0;
}

int32_t ScreenSaverWindow::HandleEvent(XObject* self, XObject* event) {
  if (kit_pressed_key(event)) {
    // The key only ends the screen saver; the creator then removes it.
    kit_modal_end(as_window(self));
    return 1;
  }
  if (kit_is(event, &Core::KeyEventClass)) return 1;
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

void ScreenSaverWindow::Init(XObject* self) {
  ScreenSaverWindow* w = as_window(self);
  w->FadingOut = 1;
  w->Backdrop = kit_rectangle(w, {0, 0, kit_view_width(w), kit_view_height(w)}, kDefaultBackdrop);
  w->Logo =
      kit_image(w, {kLogoX, kLogoY, kLogoX + kDialogScreenSaverLogo.width, kLogoY + kDialogScreenSaverLogo.height},
                &kDialogScreenSaverLogo);
  w->FadeIn = make_fade(w, 0, 255, ScreenSaverWindow::OnFadeInDone);
  w->FadeOut = make_fade(w, 255, 0, ScreenSaverWindow::OnFadeOutDone);
  kit_set_bounds(w, kWindowBounds);
  kit_effect_stop(w->FadeIn);
  kit_int32_effect_start(w->FadeOut);
}

void ScreenSaverWindow::Done(XObject* self) {
  ScreenSaverWindow* w = as_window(self);
  kit_effect_stop(w->FadeIn);
  kit_effect_stop(w->FadeOut);
}

void ScreenSaverWindow::Mark(XObject* self) {
  ScreenSaverWindow* w = as_window(self);
  kit_mark(w->Backdrop);
  kit_mark(w->Logo);
  kit_mark(w->FadeIn);
  kit_mark(w->FadeOut);
}

KeyRouters::KeyRoutingFormKitClass ScreenSaverWindowClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "ScreenSaver::ScreenSaverWindow", &KeyRouters::KeyRoutingFormClass, sizeof(ScreenSaverWindow),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = ScreenSaverWindow::Init;
      c.Done = ScreenSaverWindow::Done;
      c.Mark = ScreenSaverWindow::Mark;
      c.HandleEvent = ScreenSaverWindow::HandleEvent;
      c.OnFocusChanged = ScreenSaverWindow::OnFocusChanged;
      c.SetBounds = ScreenSaverWindow::SetBounds;
    });

// ---- the delay chooser -------------------------------------------------------------------------------

int32_t ActivationDelayPopup::OnFocusChanged(XObject* self, uint8_t focused) {
  ActivationDelayPopup* p = as_delay(self);
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return 0;
  dialogs::restart(p->InactivityTimer);
  if (!MainApp::Root::Get()) {
    kit_focus(p->Buttons[0]);
    return 0;
  }
  const int32_t k = delay_choice(stored(DelayKey()));
  if (k >= 0) kit_focus(p->Buttons[static_cast<size_t>(k)]);
  return 0;
}

void ActivationDelayPopup::OnChosen(XObject* self, XObject* sender) {
  ActivationDelayPopup* p = as_delay(self);
  int32_t k = 0;
  while (k < kDelayChoices && p->Buttons[static_cast<size_t>(k)] != sender) ++k;
  if (k == kDelayChoices) return;
  const int32_t m = kDelayMinutes[static_cast<size_t>(k)];
  trace(kScreenSaverTexts_TRACE_DELAY, std::to_string(m));
  if (MainApp::Root* root = MainApp::Root::Get()) {
    if (root->settings) root->settings->SetValue(DelayKey(), kit_string_int(m));
    if (m == 0) {
      root->StopScreenSaver();
    } else if (!root->pictureInWindow0 && !root->pictureInWindow1) {
      root->SetScreenSaverTimer(1, m);
    }
  }
  if (p->Page) p->Page->SetDelayCaption(p->Buttons[static_cast<size_t>(k)]->Caption);
  p->Dismiss(p);
}

void ActivationDelayPopup::OnDismiss(XObject* self, XObject*) {
  ActivationDelayPopup* p = as_delay(self);
  kit_timer_enable(p->InactivityTimer, 0);
  kit_modal_end(p);
}

void ActivationDelayPopup::Init(XObject* self) {
  ActivationDelayPopup* p = as_delay(self);
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  for (SkinBin::Button*& b : p->Buttons) b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  kit_set_bounds(p, {0, 0, 190, 380});
  p->OnSetBackgroundColor(kChooserBackground);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(1);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  p->OnSetContentInset(15);
  kit_set_bounds(p->Navigator, {20, 10, 170, 100});
  for (int32_t k = 0; k < kDelayChoices; ++k) {
    SkinBin::Button* b = p->Buttons[static_cast<size_t>(k)];
    kit_set_bounds(b, {30, 30 + 40 * k, 160, 70 + 40 * k});
    b->SetCaption(delay_caption(k));
    b->SetFrameFocused(&kDialogButtonFrameFocused);
    b->SetCaptionAlignment(1);
    b->Navigator = p->Navigator;
    b->SetNavUp(k > 0);
    b->SetNavDown(k < kDelayChoices - 1);
    b->SetNavLeft(1);
    b->OnActivate = kit_slot(p, ActivationDelayPopup::OnChosen);
  }
  kit_group_focus(p, p->Buttons[0]);
  p->SetTimeout(kChooserTimeoutMs);
  p->OnTimeoutSignal = kit_slot(p, [](XObject* d, XObject*) { as_delay(d)->Dismiss(d); });
}

void ActivationDelayPopup::Mark(XObject* self) {
  ActivationDelayPopup* p = as_delay(self);
  kit_mark(p->Navigator);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  kit_mark(p->Page);
}

::DialogBox::DialogBoxKitClass ActivationDelayPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("ScreenSaver::ActivationDelayPopup", &SkinBin::DialogBoxClass,
                                                 sizeof(ActivationDelayPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = ActivationDelayPopup::Init;
                                                   c.Mark = ActivationDelayPopup::Mark;
                                                   c.OnFocusChanged = ActivationDelayPopup::OnFocusChanged;
                                                   c.OnDismiss = ActivationDelayPopup::OnDismiss;
                                                 });

// ---- the colour chooser ------------------------------------------------------------------------------

int32_t BackgroundColor::OnFocusChanged(XObject* self, uint8_t focused) {
  BackgroundColor* p = as_colour(self);
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return 0;
  dialogs::restart(p->InactivityTimer);
  int32_t row = 0;
  int32_t column = 0;
  if (MainApp::Root::Get() && colour_entry_cell(stored(ColourKey()), &row, &column)) {
    p->Row = row;
    p->Column = column;
  } else {
    p->Row = 0;
    p->Column = 0;
  }
  focus_cell(p);
  return 0;
}

int32_t BackgroundColor::HandleEvent(XObject* self, XObject* event) {
  BackgroundColor* p = as_colour(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  if (!key || key->Code < kKeyUp || key->Code > kKeyRight) return ::ColorPad::ColorPad::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp:
      if (p->Row > 0) {
        --p->Row;
        focus_cell(p);
      }
      break;
    case kKeyDown:
      if (p->Row < ::ColorPad::kRows - 1) ++p->Row;
      focus_cell(p);
      break;
    case kKeyLeft:
      if (p->Column == 0) {
        p->Dismiss(p);
        return 1;
      }
      --p->Column;
      focus_cell(p);
      break;
    default:
      if (p->Column < ::ColorPad::kColumns - 1) {
        ++p->Column;
        focus_cell(p);
      }
      break;
  }
  dialogs::restart(p->InactivityTimer);
  return 1;
}

void BackgroundColor::OnChosen(XObject* self, XObject*) {
  BackgroundColor* p = as_colour(self);
  const uint32_t colour = p->Cell(p->Row, p->Column)->Color;
  const std::string entry = colour_entry(p->Row, p->Column, colour);
  trace(kScreenSaverTexts_TRACE_COLOUR, entry);
  if (PersistentData::PersistentData* s = store_of_root()) s->SetValue(ColourKey(), kit_string_c(entry.c_str()));
  if (p->Page) p->Page->SetColorCaption(colour);
  p->Dismiss(p);
}

void BackgroundColor::Init(XObject* self) {
  BackgroundColor* p = as_colour(self);
  kit_set_bounds(p, {0, 0, 350, 270});
  p->OnSetBackgroundColor(kChooserBackground);
  // The pad's extra button is hidden and goes behind the grid: the swatches
  // (and the navigator over them) come to the front in their order.
  kit_view_show(p->BroadcastButton, 0);
  for (SkinBin::ColorButton* s : p->Swatches) kit_bring_to_front(s);
  kit_bring_to_front(p->PadNavigator);
  for (int32_t r = 0; r < ::ColorPad::kRows; ++r) {
    for (int32_t c = 0; c < ::ColorPad::kColumns; ++c) {
      SkinBin::ColorButton* s = p->Cell(r, c);
      kit_set_bounds(s, {40 + 40 * c, 40 + 40 * r, 70 + 40 * c, 70 + 40 * r});
      s->SetNavUp(r > 0);
      s->OnActivate = kit_slot(p, BackgroundColor::OnChosen);
    }
  }
  kit_group_focus(p, p->Cell(0, 0));
  p->SetTimeout(kChooserTimeoutMs);
  p->OnTimeoutSignal = kit_slot(p, BackgroundColor::OnChosen);
}

void BackgroundColor::Mark(XObject* self) { kit_mark(as_colour(self)->Page); }

::DialogBox::DialogBoxKitClass BackgroundColorClass =
    widget_class<::DialogBox::DialogBoxKitClass>("ScreenSaver::BackgroundColor", &::ColorPad::ColorPadClass,
                                                 sizeof(BackgroundColor), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = BackgroundColor::Init;
                                                   c.Mark = BackgroundColor::Mark;
                                                   c.HandleEvent = BackgroundColor::HandleEvent;
                                                   c.OnFocusChanged = BackgroundColor::OnFocusChanged;
                                                 });

}  // namespace ScreenSaver
