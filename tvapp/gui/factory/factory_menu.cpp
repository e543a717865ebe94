// The factory dialog, its page-switch row, the pages' base, page 1 and its
// confirmation dialog (factory_menu.h).
#include "tvapp/gui/factory/factory_menu.h"

#include <cstdio>
#include <cstring>

#include "gui_dialog_skin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace factory {

// Builds the factory menu: a dialog holding one page at a time above a row of previous, exit and
// next buttons. Pressing previous or next updates the row's PageIndex through SetPage and then
// raises OnPageChanged; the dialog answers by removing the old page, renewing the title and making
// the new page from its class. Page 1 shows the firmware version and opens a modal confirmation,
// whose yes answer resets the settings and clears the root's setupFinished. That flag is read
// again when the factory dialog is dismissed, and a cleared flag starts the setup wizard. Handlers
// are slots that receive their owner as self, so each one begins with a cast to its own class.
SkinBin::Button* make_button(XObject* owner, const KitRect& bounds, Core::String* caption, Core::String* help,
                             KitSlotFn pressed) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, owner));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->SetCaption(caption);
  b->HelpText = help;
  b->SetColorNormal(0xFF6D6D6D);
  b->SetColorFocused(0xFFFFC200);
  b->SetFrameNormal(&kDialogButtonFrame);
  b->SetFrameFocused(&kDialogButtonFrameFocused);
  b->SetTextColorNormal(FactoryMenu::kFactoryWhite);
  b->SetTextColorFocused(FactoryMenu::kFactoryBlack);
  b->SetTextColorSelected(FactoryMenu::kFactoryBlack);
  b->SetCaptionAlignment(1);
  // The slot is bound to the owner, so `pressed` gets the owner as self and not the button:
  // on_next, for instance, casts it to the row. With a null `pressed`, OnActivate is left for the
  // owner's user to connect, as FactoryDialog::Init does for the exit button.
  if (pressed) b->OnActivate = kit_slot(owner, pressed);
  return b;
}

SkinBin::FocusFrame* make_focus_frame(XObject* owner) {
  auto* f = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, owner));
  if (!f) return nullptr;
  f->OnSetBitmap(&kSkinFocusFrame);
  kit_view_show(f, 0);  // shown over a control that gains the focus
  return f;
}

SkinBin::Navigator* make_navigator(XObject* owner, const KitRect& bounds) {
  auto* n = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, owner));
  if (!n) return nullptr;
  kit_set_bounds(n, bounds);
  kit_view_show(n, 0);  // shown around a control that gains the focus
  return n;
}

Views::Text* make_text(XObject* owner, const KitRect& bounds, Core::String* string, uint32_t colour) {
  Views::Text* t = kit_text_view(owner, bounds, &kSkinBook20, string);
  if (t) kit_text_set_colour(t, colour);
  return t;
}

// Gives the index of the first match in 16-bit units, or -1. An empty `text` counts as not found,
// and so does one longer than `s`, which also keeps the loop bound i + m <= n within the string.
int32_t find(const Core::String* s, const Core::String* text) {
  const uint32_t n = kit_string_length(s), m = kit_string_length(text);
  if (m == 0 || m > n) return -1;
  const uint16_t* a = kit_string_chars(s);
  const uint16_t* b = kit_string_chars(text);
  for (uint32_t i = 0; i + m <= n; ++i) {
    if (std::memcmp(a + i, b, m * sizeof(uint16_t)) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Takes the half-open range from..end. An `end` past the length is cut back to it, and an empty or
// reversed range gives an empty string, so callers need not check the length first.
Core::String* substring(const Core::String* s, uint32_t from, uint32_t end) {
  const uint32_t n = kit_string_length(s);
  if (end > n) end = n;
  if (from >= end) return kit_string_c("");
  return kit_string(kit_string_chars(s) + from, end - from);
}

// Encodes each 16-bit unit by itself into one, two or three bytes. 0xE9, for example, takes the
// middle branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) {
    const uint16_t c = kit_string_at(s, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Climbs the parent links to the topmost view, so the answer depends on where the view hangs at
// the time of the call: for a detached view the climb ends at that view or at the top of its loose
// subtree. Callers check the result for null.
MainApp::Root* root_of(const Core::View* view) {
  if (!view) return nullptr;
  const Core::View* top = view;
  while (top->parent) top = top->parent;
  return kit_as<MainApp::Root>(const_cast<Core::View*>(top), MainApp::RootClass);
}

}  // namespace factory

namespace FactoryMenu {

using factory::text;
using namespace factory;

// Reads an optional leading minus and then digits up to the first other character. "-12a" gives
// -12, while an empty text or one that starts with a letter gives 0, so a result of 0 does not
// prove that a number was there.
int32_t factory_read_number(const Core::String* s) {
  const uint32_t n = kit_string_length(s);
  uint32_t i = 0;
  bool negative = false;
  if (n > 0 && kit_string_at(s, 0) == '-') negative = true, i = 1;
  int32_t value = 0;
  for (; i < n; ++i) {
    const uint16_t c = kit_string_at(s, i);
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

namespace {

// The area in which FactoryDialog::Init centres the dialog.
constexpr int32_t kCanvasWidth = 960, kCanvasHeight = 540;

// ---- The page-switch row ----------------------------------------------------------------------

SwitchPageRegion* as_row(XObject* self) { return static_cast<SwitchPageRegion*>(self); }

void shown(SkinBin::Button* b, bool on) {
  kit_view_show(b, on ? 1 : 0);
  kit_ctrl_enable(b, on ? 1 : 0);
}

// Moves a button without resizing it; the right and bottom edges are worked out from its present
// size.
void place(SkinBin::Button* b, int32_t x, int32_t top) {
  kit_set_bounds(b, {x, top, x + kit_view_width(b), top + kit_view_height(b)});
}

// SetPage must come before the signal, because the receiver takes no index and reads the row's
// PageIndex instead. On the first page nothing is raised, so the page is not rebuilt.
void on_previous(XObject* self, XObject*) {
  SwitchPageRegion* r = as_row(self);
  if (r->PageIndex <= 0) return;
  r->SetPage(r->PageIndex - 1);
  kit_raise(r->OnPageChanged, r);
}

// Mirror of on_previous. The last index is PageCount - 1, so with three pages a press at index 2
// does nothing.
void on_next(XObject* self, XObject*) {
  SwitchPageRegion* r = as_row(self);
  if (r->PageIndex >= r->PageCount - 1) return;
  r->SetPage(r->PageIndex + 1);
  kit_raise(r->OnPageChanged, r);
}

// The nearest shown button left (or right) of the focused one.
SkinBin::Button* neighbour(SwitchPageRegion* r, bool right) {
  const Core::View* f = r->focus;
  if (!f) return nullptr;
  SkinBin::Button* best = nullptr;
  for (SkinBin::Button* b : {r->NextButton, r->ExitButton, r->PreviousButton}) {
    // Buttons that cannot take the focus are passed over, so a button SetPage has turned off is
    // not a target.
    if (!b || b == f || !kit_can_focus(b)) continue;
    const bool side = right ? b->bounds.x1 > f->bounds.x1 : b->bounds.x1 < f->bounds.x1;
    if (!side) continue;
    // Among the buttons on the wanted side, the one whose left edge is closest wins, so the order
    // of the list above does not matter. With left edges at 50, 150 and 250 and the focus at 50,
    // moving right first finds 250 and then replaces it with 150.
    if (!best || (right ? b->bounds.x1 < best->bounds.x1 : b->bounds.x1 > best->bounds.x1)) best = b;
  }
  return best;
}

// ---- The dialog ------------------------------------------------------------------------------------

FactoryDialog* as_dialog(XObject* self) { return static_cast<FactoryDialog*>(self); }

// Page classes by zero-based index; every index other than 0 and 1 falls to the third page.
// page_name uses the same mapping, so a new page needs a case in both, and kFactoryPageCount must
// agree.
KeyRouters::KeyRoutingFormKitClass* page_class(int32_t index) {
  switch (index) {
    case 0: return &FactoryMenuPage01Class;
    case 1: return &FactoryMenuPage02Class;
    default: return &FactoryMenuPage03Class;
  }
}

uint32_t page_name(int32_t index) {
  switch (index) {
    case 0: return kFactoryTexts_PAGE_NAME_1;
    case 1: return kFactoryTexts_PAGE_NAME_2;
    default: return kFactoryTexts_PAGE_NAME_3;
  }
}

// The page of `index` made by class, kept and put before the row.
void show_page(FactoryDialog* d, int32_t index) {
  // The caller must have removed the previous page, since d->Page is simply overwritten here. If
  // the page cannot be made, d->Page keeps its old value, which is null in both callers.
  auto* p = static_cast<FactoryMenuPage*>(kit_new(page_class(index), d));
  if (!p) return;
  kit_set_bounds(p, kFactoryPageBounds);
  d->Page = p;
  // Before the row in the child order: directly above the row's lower sibling.
  if (d->Row && d->Row->prev) {
    kit_group_insert_above(p, d->Row->prev);
  } else {
    // The row has no lower sibling to insert above, so the page is added first and the row is then
    // raised over it, which gives the same order.
    kit_group_add(d, p);
    if (d->Row) kit_bring_to_front(d->Row);
  }
}

// ---- Page 1 -----------------------------------------------------------------------------------------

FactoryMenuPage01* as_page1(XObject* self) { return static_cast<FactoryMenuPage01*>(self); }

// Only traces the answer; closing the confirmation is left to on_no, which raises this slot.
void on_reset_no(XObject*, XObject*) { kit_trace(text(kFactoryTexts_RESET_NO_TRACE)); }

void on_confirm_closed(XObject* self, XObject* sender) {
  FactoryMenuPage01* p = as_page1(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent) kit_group_remove(v);
  // Clearing the field lets on_reset open a new confirmation; while it is set, further presses of
  // the button are ignored.
  if (v == p->Confirm) p->Confirm = nullptr;
  // The removal handed the page's focus to its topmost view: back to the button.
  if (p->ResetButton) kit_group_focus(p, p->ResetButton);
}

void on_reset(XObject* self, XObject*) {
  FactoryMenuPage01* p = as_page1(self);
  if (p->Confirm) return;
  // Made without an owner; the page's Confirm field holds it and FactoryMenuPage01::Mark reports
  // it.
  auto* c = static_cast<FactoryConfirmDialog*>(kit_new(&FactoryConfirmDialogClass, nullptr));
  if (!c) return;
  kit_view_move_to(c, (kit_view_width(p) - kit_view_width(c)) / 2, (kit_view_height(p) - kit_view_height(c)) / 2);
  // Connected before the dialog is put up, because FactoryConfirmDialog::OnDismiss looks at
  // `closed` to decide whether it removes itself or leaves that to on_confirm_closed.
  c->closed = kit_slot(p, on_confirm_closed);
  c->SetTitle(text(kFactoryTexts_RESET_QUESTION));
  c->SetMessage(text(kFactoryTexts_RESET_QUESTION));
  c->SetYesText(text(kFactoryTexts_YES));
  c->SetNoText(text(kFactoryTexts_NO));
  c->OnYes = kit_slot(p, FactoryMenuPage01_OnResetYes);
  c->OnNo = kit_slot(p, on_reset_no);
  // The order is field, group, modal state: the dialog becomes a child of the page before it turns
  // modal, so its position is relative to the page.
  p->Confirm = c;
  kit_group_add(p, c);
  kit_modal_begin(c);
}

// The version text from the first separator on (the whole text without one).
void show_version(FactoryMenuPage01* p) {
  kit_trace(text(kFactoryTexts_VERSION_TRACE));
  char buffer[256];
  // Clears the first 255 bytes, and the next line clears the last one, so the whole buffer starts
  // as zeros.
  std::memset(buffer, 0, 255);
  buffer[255] = 0;
  // A nonzero result means failure. The text set in Init then stays on screen, as it also does for
  // an empty version.
  if (TMW_GetFirmwareVersion(buffer) != 0) {
    gui_console("Cannot get the firmware version info.\n");
    return;
  }
  // Set again after the call has written to the buffer, so that strlen below stops within its 256
  // bytes.
  buffer[255] = 0;
  Core::String* version = kit_string_bytes(buffer, static_cast<uint32_t>(std::strlen(buffer)));
  if (kit_string_length(version) == 0) return;
  const int32_t at = find(version, text(kFactoryTexts_VERSION_SEPARATOR));
  // The separator itself is kept: if it is found at index 3, the text shown starts with the fourth
  // character.
  kit_text_set(p->VersionText, at < 0 ? version : substring(version, static_cast<uint32_t>(at)));
}

// ---- The confirmation -------------------------------------------------------------------------------

FactoryConfirmDialog* as_confirm(XObject* self) { return static_cast<FactoryConfirmDialog*>(self); }

// The answer is raised before the dismissal, so the reset has already run when the page hears that
// the confirmation closed. on_no keeps the same order.
void on_yes(XObject* self, XObject*) {
  FactoryConfirmDialog* c = as_confirm(self);
  kit_raise(c->OnYes, c);
  c->Dismiss(c);
}

void on_no(XObject* self, XObject*) {
  FactoryConfirmDialog* c = as_confirm(self);
  kit_raise(c->OnNo, c);
  c->Dismiss(c);
}

}  // namespace

// ---- The operations ------------------------------------------------------------------------------

void SwitchPageRegion::SetPage(int32_t index) {
  // The index is stored unchecked, so callers keep it within 0..PageCount - 1. It is stored even
  // if a button is missing; only the layout is then skipped.
  PageIndex = index;
  if (!NextButton || !ExitButton || !PreviousButton) return;
  const int32_t row_width = kit_view_width(this);
  // Centres the buttons vertically by their average height: in a row 50 high with buttons 30 high,
  // top is 10.
  const int32_t top =
      (kit_view_height(this) -
       (kit_view_height(NextButton) + kit_view_height(ExitButton) + kit_view_height(PreviousButton)) / 3) /
      2;
  const int32_t wn = kit_view_width(NextButton), we = kit_view_width(ExitButton), wp = kit_view_width(PreviousButton);
  // First of several pages: exit and next are centred as a pair without a gap. In a row 400 wide
  // with buttons 100 wide, x is 100, so exit starts at 100 and next at 200.
  if (index == 0 && PageCount > 1) {
    shown(PreviousButton, false);
    const int32_t x = (row_width - we - wn) / 2;
    place(ExitButton, x, top);
    place(NextButton, x + we, top);
    shown(NextButton, true);
    ExitButton->SetNavRight(1);
    ExitButton->SetNavLeft(0);
  } else if (index == 0) {
    // A single page needs only the exit button. Index 0 is tested before the last-page case
    // because with one page it is both, and the other branch would show the previous button.
    shown(PreviousButton, false);
    shown(NextButton, false);
    place(ExitButton, (row_width - we) / 2, top);
    ExitButton->SetNavRight(0);
    ExitButton->SetNavLeft(0);
  } else if (index == PageCount - 1) {
    shown(NextButton, false);
    const int32_t x = (row_width - wp - we) / 2;
    place(PreviousButton, x, top);
    place(ExitButton, x + wp, top);
    shown(PreviousButton, true);
    ExitButton->SetNavLeft(1);
    ExitButton->SetNavRight(0);
  } else {
    // Between the ends all three buttons stand side by side: with a width of 400 and buttons of
    // 100 they start at 50, 150 and 250.
    const int32_t x = (row_width - wp - we - wn) / 2;
    place(PreviousButton, x, top);
    place(ExitButton, x + wp, top);
    place(NextButton, x + wp + we, top);
    shown(PreviousButton, true);
    shown(NextButton, true);
    ExitButton->SetNavLeft(1);
    ExitButton->SetNavRight(1);
  }
  // When shown, the previous button has exit on its right and the next button has exit on its
  // left, so these two marks are the same in every layout.
  PreviousButton->SetNavRight(1);
  NextButton->SetNavLeft(1);
  // Drops the focus and then gives it to the exit button, the only one shown in every layout; the
  // button just pressed may have been hidden above.
  kit_group_focus(this, nullptr);
  kit_group_focus(this, ExitButton);
}

// Joins menu title, page number, page count and page name. The index counts from zero, so index 0
// is shown as page 1.
void FactoryDialog::ShowTitle(int32_t index) {
  Core::String* t = text(kFactoryTexts_MENU_TITLE);
  t = kit_string_concat(t, text(kFactoryTexts_TITLE_SEPARATOR));
  t = kit_string_concat(t, kit_string_int(index + 1));
  t = kit_string_concat(t, text(kFactoryTexts_PAGE_SEPARATOR));
  t = kit_string_concat(t, kit_string_int(kFactoryPageCount));
  t = kit_string_concat(t, text(kFactoryTexts_TITLE_SEPARATOR));
  t = kit_string_concat(t, text(page_name(index)));
  SetTitle(t);
}

void FactoryDialog_OnPageChanged(XObject* self, XObject*) {
  FactoryDialog* d = as_dialog(self);
  if (!d->Row) return;
  const int32_t index = d->Row->PageIndex;
  if (index < 0 || index >= d->Row->PageCount) return;
  if (d->Page) {
    // The old page leaves before the new one is made, so the dialog holds no more than one page,
    // and d->Page is null should show_page fail.
    kit_group_remove(d->Page);
    d->Page = nullptr;
  }
  d->ShowTitle(index);
  kit_trace_num(text(kFactoryTexts_PAGE_TRACE), index + 1);
  show_page(d, index);
  // The focus stays on the row's exit button.
  kit_group_focus(d, d->Row);
}

void FactoryMenuPage01_OnResetYes(XObject* self, XObject*) {
  FactoryMenuPage01* p = as_page1(self);
  // The TMW settings are reset whether or not a root is found; the application's own settings and
  // the setup flag are reached through the root. Clearing setupFinished opens nothing here:
  // FactoryDialog::OnDismiss reads it when the menu closes.
  TMW_ResetAllSettings();
  MainApp::Root* root = root_of(p);
  if (root && root->settings) root->settings->ResetAll();
  if (root) root->setupFinished = 0;
}

// The text is kept in the field as well as on the button, so it is stored even if the button could
// not be made.
void FactoryConfirmDialog::SetYesText(Core::String* t) {
  YesText = t;
  if (YesButton) YesButton->SetCaption(t);
}

void FactoryConfirmDialog::SetNoText(Core::String* t) {
  NoText = t;
  if (NoButton) NoButton->SetCaption(t);
}

// ---- The classes -----------------------------------------------------------------------------------

void SwitchPageRegion::Init(XObject* self) {
  SwitchPageRegion* r = as_row(self);
  const KitRect button{0, 0, kFactoryButtonWidth, kFactoryButtonHeight};
  r->NextButton = make_button(r, button, text(kFactoryTexts_NEXT), text(kFactoryTexts_NEXT_HELP), on_next);
  // Has no handler here, as the row does not know what it is to close; the dialog that holds the
  // row connects it.
  r->ExitButton = make_button(r, button, text(kFactoryTexts_EXIT), text(kFactoryTexts_EXIT_HELP), nullptr);
  r->PreviousButton =
      make_button(r, button, text(kFactoryTexts_PREVIOUS), text(kFactoryTexts_PREVIOUS_HELP), on_previous);
  r->Navigator = make_navigator(r, {0, 0, 164, 59});
  // The three buttons share one navigator.
  for (SkinBin::Button* b : {r->NextButton, r->ExitButton, r->PreviousButton}) {
    if (b) b->Navigator = r->Navigator;
  }
  r->PageCount = kFactoryPageCount;
  r->PageIndex = 0;
  kit_set_bounds(r, {0, 0, 400, 50});
}

// Hands kit_mark the objects this class adds, including the receiver of its slot. A new object
// field belongs in this list too; the other Mark methods here follow the same rule.
void SwitchPageRegion::Mark(XObject* self) {
  SwitchPageRegion* r = as_row(self);
  for (XObject* o :
       {static_cast<XObject*>(r->NextButton), static_cast<XObject*>(r->ExitButton),
        static_cast<XObject*>(r->PreviousButton), static_cast<XObject*>(r->Navigator), r->OnPageChanged.receiver})
    kit_mark(o);
}

int32_t SwitchPageRegion::HandleEvent(XObject* self, XObject* event) {
  SwitchPageRegion* r = as_row(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyLeft || k->Code == kKeyRight) {
      if (SkinBin::Button* b = neighbour(r, k->Code == kKeyRight)) kit_group_focus(r, b);
      // Left and Right are consumed even when there is no button on that side, so they do not
      // reach the base handler from here.
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass SwitchPageRegionClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::SwitchPageRegion", &KeyRouters::KeyRoutingFormClass, sizeof(SwitchPageRegion),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = SwitchPageRegion::Init;
      c.Mark = SwitchPageRegion::Mark;
      c.HandleEvent = SwitchPageRegion::HandleEvent;
    });

// Up and Down move between the page's controls; at either end the key goes to the dialog.
int32_t FactoryMenuPage::HandleEvent(XObject* self, XObject* event) {
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    // A step that moves nowhere is not consumed; the key then goes on to the base handler below.
    if ((k->Code == kKeyUp || k->Code == kKeyDown) && focus_step(static_cast<Core::Group*>(self), k->Code == kKeyDown))
      return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass FactoryMenuPageClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::FactoryMenuPage", &KeyRouters::KeyRoutingFormClass, sizeof(FactoryMenuPage),
    [](KeyRouters::KeyRoutingFormKitClass& c) { c.HandleEvent = FactoryMenuPage::HandleEvent; });

void FactoryDialog::Init(XObject* self) {
  FactoryDialog* d = as_dialog(self);
  d->Row = static_cast<SwitchPageRegion*>(kit_new(&SwitchPageRegionClass, d));
  d->KeyHints = make_navigator(d, {550, 10, 714, 69});
  d->SetFrameVisible(0);
  // The row lies over the message line, and the menu sets no message.
  d->SetMessageVisible(0);
  if (d->Row) {
    // Exit dismisses the whole dialog; the slot is bound to the dialog, so the lambda's first
    // argument is the dialog and not the button.
    d->Row->ExitButton->OnActivate = kit_slot(d, [](XObject* dialog, XObject*) { as_dialog(dialog)->Dismiss(dialog); });
    d->Row->OnPageChanged = kit_slot(d, FactoryDialog_OnPageChanged);
    // The bounds must be set before SetPage, which lays out the buttons from the row's width and
    // height.
    kit_set_bounds(d->Row, kFactoryRowBounds);
    // SetPage raises no signal, so the first page and its title are put up by hand at the end of
    // this method.
    d->Row->SetPage(0);
  }
  kit_set_bounds(d, kFactoryDialogBounds);
  if (d->Row) kit_group_focus(d, d->Row);
  // Comes after the bounds are set, because it reads the dialog's size: a width of 400 would give
  // x = 280.
  kit_view_move_to(d, (kCanvasWidth - kit_view_width(d)) / 2, (kCanvasHeight - kit_view_height(d)) / 2);
  show_page(d, 0);
  d->ShowTitle(0);
}

void FactoryDialog::Mark(XObject* self) {
  FactoryDialog* d = as_dialog(self);
  for (XObject* o : {static_cast<XObject*>(d->Row), static_cast<XObject*>(d->KeyHints), static_cast<XObject*>(d->Page)})
    kit_mark(o);
}

// Up, Down and Right as a dialog takes them; every other key is consumed.
int32_t FactoryDialog::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  // Anything that is not a key press goes to the base class untouched; only presses are filtered
  // below.
  if (!k) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  if (k->Code == kKeyUp || k->Code == kKeyDown || k->Code == kKeyRight)
    return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  return 1;
}

// The modal state ends on the root (whose end signal lets the main screen
// remove the dialog); a set not set up then starts the setup wizard.
void FactoryDialog::OnDismiss(XObject* self, XObject*) {
  FactoryDialog* d = as_dialog(self);
  // Looked up before the dialog is detached; afterwards the climb through the parents could stop
  // at the dialog itself.
  MainApp::Root* root = root_of(d);
  // Stops the inactivity timer, so it does not run on for a dialog that is closing.
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) {
    kit_modal_end(d);
  } else if (d->parent) {
    kit_group_remove(d);
  }
  // Runs last, when the dialog has left its modal state or its group. The flag is zero here after
  // a confirmed reset on page 1, or if setup was not finished before.
  if (root && !root->setupFinished) root->StartSetupWizard();
}

::DialogBox::DialogBoxKitClass FactoryDialogClass =
    widget_class<::DialogBox::DialogBoxKitClass>("FactoryMenu::FactoryDialog", &SkinBin::DialogBoxClass,
                                                 sizeof(FactoryDialog), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = FactoryDialog::Init;
                                                   c.Mark = FactoryDialog::Mark;
                                                   c.HandleEvent = FactoryDialog::HandleEvent;
                                                   c.OnDismiss = FactoryDialog::OnDismiss;
                                                 });

void FactoryMenuPage01::Init(XObject* self) {
  FactoryMenuPage01* p = as_page1(self);
  kit_set_bounds(p, kFactoryPageBounds);
  p->ResetButton =
      make_button(p, {130, 170, 370, 200}, text(kFactoryTexts_RESET), text(kFactoryTexts_RESET_HELP), on_reset);
  // This initial text stays visible unless show_version finds a version to put in its place.
  p->VersionText = make_text(p, {70, 130, 430, 165}, text(kFactoryTexts_VERSION_INITIAL), kFactoryWhite);
  if (p->VersionText) kit_text_set_align(p->VersionText, 1, 1);
  p->Navigator = make_navigator(p, {550, 0, 814, 54});
  if (p->ResetButton) {
    p->ResetButton->Navigator = p->Navigator;
    kit_group_focus(p, p->ResetButton);
  }
  // Needs VersionText, so it follows the creation of the controls.
  show_version(p);
}

void FactoryMenuPage01::Mark(XObject* self) {
  FactoryMenuPage01* p = as_page1(self);
  for (XObject* o : {static_cast<XObject*>(p->ResetButton), static_cast<XObject*>(p->VersionText),
                     static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->Confirm)})
    kit_mark(o);
}

// Names FactoryMenuPageClass as its base and so inherits the Up and Down handling. Keep it below
// that definition: objects in one source file are initialised in the order they are defined.
KeyRouters::KeyRoutingFormKitClass FactoryMenuPage01Class = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::FactoryMenuPage01", &FactoryMenuPageClass, sizeof(FactoryMenuPage01),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = FactoryMenuPage01::Init;
      c.Mark = FactoryMenuPage01::Mark;
    });

void FactoryConfirmDialog::Init(XObject* self) {
  FactoryConfirmDialog* c = as_confirm(self);
  c->SetFrameVisible(0);
  // Both buttons start without captions; on_reset supplies them through SetYesText and SetNoText.
  c->YesButton = make_button(c, {70, 76, 310, 106}, nullptr, nullptr, on_yes);
  c->NoButton = make_button(c, {70, 115, 310, 145}, nullptr, nullptr, on_no);
  c->Navigator = make_navigator(c, {20, 250, 184, 309});
  if (c->YesButton && c->NoButton) {
    c->YesButton->Navigator = c->NoButton->Navigator = c->Navigator;
    // Yes stands above No, so Yes gets the down mark and No the up mark, matching the keys in
    // HandleEvent.
    c->YesButton->SetNavDown(1);
    c->NoButton->SetNavUp(1);
    // Yes has the focus when the dialog opens.
    kit_group_focus(c, c->YesButton);
  }
  kit_set_bounds(c, {0, 0, 390, 210});
}

// Empties both answer slots, so the finished dialog no longer refers to their receiver, the page.
void FactoryConfirmDialog::Done(XObject* self) {
  FactoryConfirmDialog* c = as_confirm(self);
  c->OnYes = c->OnNo = KitSlot{};
}

void FactoryConfirmDialog::Mark(XObject* self) {
  FactoryConfirmDialog* c = as_confirm(self);
  for (XObject* o :
       {static_cast<XObject*>(c->YesButton), static_cast<XObject*>(c->NoButton), static_cast<XObject*>(c->Navigator),
        static_cast<XObject*>(c->YesText), static_cast<XObject*>(c->NoText), c->OnYes.receiver, c->OnNo.receiver})
    kit_mark(o);
}

int32_t FactoryConfirmDialog::HandleEvent(XObject* self, XObject* event) {
  FactoryConfirmDialog* c = as_confirm(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      // Each key names its button directly instead of stepping, so Up on Yes and Down on No leave
      // the focus where it is.
      case kKeyUp: kit_group_focus(c, c->YesButton); return 1;
      case kKeyDown: kit_group_focus(c, c->NoButton); return 1;
      // These two keys are swallowed without effect, so they do not reach the base handler.
      case kKeyLeft:
      case kKeyConnect: return 1;
      default: break;
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void FactoryConfirmDialog::OnDismiss(XObject* self, XObject*) {
  FactoryConfirmDialog* c = as_confirm(self);
  kit_timer_enable(c->InactivityTimer, 0);
  // With nobody connected to `closed`, the dialog takes itself out of its parent. Otherwise it
  // only ends its modal state, and the receiver does the removal, as on_confirm_closed does.
  if (!c->closed.method) {
    if (c->parent) kit_group_remove(c);
    return;
  }
  if (c->modal) kit_modal_end(c);
}

::DialogBox::DialogBoxKitClass FactoryConfirmDialogClass =
    widget_class<::DialogBox::DialogBoxKitClass>("FactoryMenu::FactoryConfirmDialog", &SkinBin::DialogBoxClass,
                                                 sizeof(FactoryConfirmDialog), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = FactoryConfirmDialog::Init;
                                                   c.Done = FactoryConfirmDialog::Done;
                                                   c.Mark = FactoryConfirmDialog::Mark;
                                                   c.HandleEvent = FactoryConfirmDialog::HandleEvent;
                                                   c.OnDismiss = FactoryConfirmDialog::OnDismiss;
                                                 });

}  // namespace FactoryMenu

// Returns the dialog without an owner, in no group and not yet modal; putting it on screen is up
// to the caller, who should allow for null.
FactoryMenu::FactoryDialog* FactoryMenu_Create() {
  return static_cast<FactoryMenu::FactoryDialog*>(kit_new(&FactoryMenu::FactoryDialogClass, nullptr));
}
