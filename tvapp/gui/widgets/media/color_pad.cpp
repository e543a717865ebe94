// The colour pad.
#include "tvapp/gui/widgets/media/color_pad.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"

namespace ColorPad {

namespace {

// Runs the modal pad from creation to dismissal. Init makes the swatches, the broadcast button and
// their shared navigator, places them and sets the remembered cell to row 0, column 0. HandleEvent
// then changes Row and Column and turns them into focus through Cell. The arrow keys restart the
// inactivity timer, except a Left that dismisses; OnDismiss stops the timer and ends the modal
// state.
ColorPad* as_pad(XObject* self) { return static_cast<ColorPad*>(self); }

void restart_timer(ColorPad* p) {
  // Off before on, so the wait begins afresh: a key 14 s into a 15 s wait gives another full 15 s.
  kit_timer_enable(p->InactivityTimer, 0);
  kit_timer_enable(p->InactivityTimer, 1);
}

void dress_swatch(ColorPad* p, SkinBin::ColorButton* s, int32_t r, int32_t c) {
  // Squares of 30 pixels at a pitch of 40: row 4, column 6 stands at (280, 240, 310, 270).
  kit_set_bounds(s, {40 + 40 * c, 80 + 40 * r, 70 + 40 * c, 110 + 40 * r});
  s->Navigator = p->PadNavigator;
  // Up and Left do something from every cell, so only Down and Right depend on the grid's edge.
  s->SetNavUp(1);
  s->SetNavLeft(1);
  s->SetNavDown(r != kRows - 1);
  s->SetNavRight(c != kColumns - 1);
  s->OnSetColor(kColors[static_cast<size_t>(r * kColumns + c)]);
}

void dress_broadcast(ColorPad* p) {
  SkinBin::Button* b = p->BroadcastButton;
  kit_set_bounds(b, {40, 40, 310, 70});
  b->SetNavDown(1);
  b->SetNavLeft(1);
  b->Navigator = p->PadNavigator;
  b->SetColorNormal(0xFF6D6D6D);
  b->SetColorFocused(0xFFFFC200);
  b->SetCaption(kit_string_c("#As Broadcast"));
  b->SetFrameNormal(&kSkinPadButtonFrame);
  b->SetFrameFocused(&kSkinPadButtonFrameFocused);
  b->SetCaptionAlignment(1);
}

void focus_cell(ColorPad* p) { kit_focus(p->Cell(p->Row, p->Column)); }

}  // namespace

uint32_t stored_color(int32_t row, int32_t column) {
  // Each digit is checked alone: (5, 2) reads as (0, 2), and negative digits read as 0 too.
  if (row < 0 || row >= kRows) row = 0;
  if (column < 0 || column >= kColumns) column = 0;
  return kColors[static_cast<size_t>(row * kColumns + column)];
}

int32_t ColorPad::HandleEvent(XObject* self, XObject* event) {
  ColorPad* p = as_pad(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  const bool on_broadcast = p->focus == p->BroadcastButton;
  switch (key->Code) {
    case kKeyUp:
      // The broadcast button takes the focus only while Row is 0, so Up pressed there just focuses
      // it again.
      if (p->Row > 0) {
        --p->Row;
        focus_cell(p);
      } else {
        kit_focus(p->BroadcastButton);
      }
      break;
    case kKeyDown:
      // From the broadcast button Row stays as it is, so Down returns to the remembered cell.
      if (!on_broadcast && p->Row < kRows - 1) ++p->Row;
      focus_cell(p);
      break;
    case kKeyLeft:
      if (on_broadcast || p->Column == 0) {
        // Returns before restart_timer, which would start again the timer that OnDismiss stops.
        p->Dismiss(p);
        return 1;
      }
      --p->Column;
      focus_cell(p);
      break;
    case kKeyRight:
      if (!on_broadcast && p->Column < kColumns - 1) {
        ++p->Column;
        focus_cell(p);
      }
      break;
    default: return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  }
  restart_timer(p);
  return 1;
}

void ColorPad::OnDismiss(XObject* self, XObject*) {
  ColorPad* p = as_pad(self);
  kit_timer_enable(p->InactivityTimer, 0);
  if (kit_modal_end(p) != 0) kit_trace_c("No modal form active");
}

void ColorPad::Init(XObject* self) {
  ColorPad* p = as_pad(self);
  for (SkinBin::ColorButton*& s : p->Swatches) {
    s = static_cast<SkinBin::ColorButton*>(kit_new(&SkinBin::ColorButtonClass, p));
  }
  p->BroadcastButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->PadNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p, {0, 0, 350, 310});
  kit_group_focus(p, p->BroadcastButton);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  for (int32_t r = 0; r < kRows; ++r) {
    for (int32_t c = 0; c < kColumns; ++c) dress_swatch(p, p->Swatches[static_cast<size_t>(r * kColumns + c)], r, c);
  }
  dress_broadcast(p);
  kit_set_bounds(p->PadNavigator, {240, 290, 320, 340});
  // Cell reads Grid, not Swatches, so no cell can take the focus before this copy.
  p->Grid = p->Swatches;
  p->Row = 0;
  p->Column = 0;
}

void ColorPad::Done(XObject* self) {
  ColorPad* p = as_pad(self);
  p->Swatches.fill(nullptr);
  p->Grid.fill(nullptr);
  p->BroadcastButton = nullptr;
  p->PadNavigator = nullptr;
}

// A new pointer field needs a line here and in Done.
void ColorPad::Mark(XObject* self) {
  ColorPad* p = as_pad(self);
  for (SkinBin::ColorButton* s : p->Swatches) kit_mark(s);
  for (SkinBin::ColorButton* s : p->Grid) kit_mark(s);
  kit_mark(p->BroadcastButton);
  kit_mark(p->PadNavigator);
}

::DialogBox::DialogBoxKitClass ColorPadClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "ColorPad::ColorPad", &SkinBin::DialogBoxClass, sizeof(ColorPad), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = ColorPad::Init;
      c.Done = ColorPad::Done;
      c.Mark = ColorPad::Mark;
      c.HandleEvent = ColorPad::HandleEvent;
      c.OnDismiss = ColorPad::OnDismiss;
    });

}  // namespace ColorPad
