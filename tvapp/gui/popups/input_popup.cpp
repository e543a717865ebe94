// The source list (input_popup.h).
#include "tvapp/gui/popups/input_popup.h"

#include "gui_settings_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace InputPopUp {

namespace {

// Builds the rows of a source list and switches the main or second window to the source picked.
// `Init` creates the helpers, and `Populate` adds the rows once `SecondWindow` is set, since that
// flag decides which sources are listed. Each row carries its `SourceIndex`, because unlisted
// sources make row positions differ from source numbers. Activating a row goes through
// `SelectSource` and then `Close`, while the INPUT key goes through `step_source` to
// `SelectSource` and leaves the pop-up open.
constexpr uint32_t kHdmiSourceType = 5;

InputPopUp* as_popup(XObject* self) { return static_cast<InputPopUp*>(self); }

int32_t window_of(const InputPopUp* p) { return p->SecondWindow ? 1 : 0; }

void on_row_activated(XObject* self, XObject* sender) {
  InputPopUp* p = as_popup(self);
  if (auto* row = kit_as<InputSourceButton>(sender, InputSourceButtonClass)) p->SelectSource(row->SourceIndex);
  p->Close();
}

void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }

InputSourceButton* row_at(InputPopUp* p, int32_t index) {
  // The cast is unchecked and relies on every row being an `InputSourceButton`, the one kind
  // `Populate` adds.
  return static_cast<InputSourceButton*>(::CyclingMenu::row_at(p, index));
}

// INPUT: the next row after the focused one (wrapping) whose caption is not
// the skip label, switched to at once.
void step_source(InputPopUp* p) {
  const int32_t count = ::CyclingMenu::row_count(p);
  if (count == 0) return;
  const int32_t from = ::CyclingMenu::row_index(p, p->focus);
  for (int32_t step = 1; step <= count; ++step) {
    // With no row focused `from` counts as -1, so step 1 tries row 0. With four rows and row 3
    // focused, step 1 gives 4 % 4 = 0. The last step comes back to the focused row itself.
    InputSourceButton* r = row_at(p, ((from < 0 ? -1 : from) + step) % count);
    if (!r || dialogs::is_skip_label(r->Caption)) continue;
    kit_group_focus(p, r);
    p->SelectSource(r->SourceIndex);
    return;
  }
}

void rename_hdmi_row(InputPopUp* p, const Events::HDMICECEvent* e) {
  // The event's word counts from the first HDMI source: if that is source 3, word 1 names source
  // 4.
  const int32_t n =
      Structures::InputSource::FindSourceByType(p->Sources, kHdmiSourceType) + static_cast<int32_t>(e->Word);
  if (!p->IsSourceSelectable(n)) return;
  InputSourceButton* r = p->RowOf(n);
  // A skip-labelled row keeps its caption because `step_source` reads the caption to pass over it;
  // a device name there would make INPUT stop on it.
  if (!r || dialogs::is_skip_label(r->Caption)) return;
  r->SetCaption(e->Text);
}

}  // namespace

Core::String* InputPopUp::GetSourceLabel(int32_t n) { return dialogs::source_label(n); }

bool InputPopUp::IsSourceSelectable(int32_t n) {
  // Availability depends on the window, so a source may be listed for one window and not for the
  // other.
  if (!Structures::InputSource::IsSourceAvailable(Sources, window_of(this), n)) return false;
  Core::String* label = GetSourceLabel(n);
  return label && !dialogs::is_hidden_label(label);
}

InputSourceButton* InputPopUp::RowOf(int32_t n) {
  // The walk ends at the first null row, so rows must stay contiguous from index 0.
  for (int32_t i = 0; InputSourceButton* r = row_at(this, i); ++i)
    if (r->SourceIndex == n) return r;
  return nullptr;
}

// Appends rows without removing earlier ones, so it is meant to run once per pop-up, after
// `SecondWindow` has been set.
void InputPopUp::Populate() {
  const int32_t count = Structures::InputSource::GetNumSources(Sources);
  const int32_t current = SecondWindow ? Sources->UpdatePIPSource() : Sources->UpdateMainSource();
  dialogs::restart(InactivityTimer);
  // Counts rows made, not sources seen, so an unlisted source leaves no gap: if source 1 is left
  // out, source 2 takes the second row position.
  int32_t listed = 0;
  InputSourceButton* focused = nullptr;
  for (int32_t n = 0; n < count; ++n) {
    if (!IsSourceSelectable(n)) continue;
    Core::String* label = GetSourceLabel(n);
    const bool skipped = dialogs::is_skip_label(label);
    if (SecondWindow && skipped) continue;
    auto* r = static_cast<InputSourceButton*>(kit_new(&InputSourceButtonClass, this));
    // When a row cannot be created the loop stops, and the pop-up is sized for the rows made so
    // far.
    if (!r) break;
    r->SourceIndex = n;
    AddItem(r);
    kit_trace_num(dialogs::text(kDialogTexts_INPUT_ROW_TRACE), n);
    if (n == current) focused = r;
    r->OnActivate = kit_slot(this, on_row_activated);
    r->Navigator = Navigator;
    r->SetCaption(label);
    if (skipped) r->SetTextColorNormal(kSkippedTextColour);
    r->SetNavUp(1);
    r->SetNavDown(1);
    const int32_t y = ::CyclingMenu::kRowTop + ::CyclingMenu::kRowHeight * listed;
    kit_set_bounds(r, {::CyclingMenu::kRowLeft, y, ::CyclingMenu::kRowLeft + kRowWidth, y + ::CyclingMenu::kRowHeight});
    ++listed;
  }
  kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + 180, bounds.y1 + ::CyclingMenu::kRowHeight * listed + 20});
  // With no rows there is nothing to focus and no first or last row to adjust, so only the size is
  // set.
  if (listed == 0) return;
  InputSourceButton* first = row_at(this, 0);
  first->SetNavUp(0);
  first->FirstRow = 1;
  // With a single row this is the same button as `first`, and both directions are turned off.
  row_at(this, listed - 1)->SetNavDown(0);
  // The current source may be unlisted, in which case the first row takes the focus.
  kit_group_focus(this, focused ? focused : first);
}

void InputPopUp::SelectSource(int32_t n) {
  // Returns before the store below, so the previous source is recorded for the main window alone.
  if (SecondWindow) {
    kit_trace_num(dialogs::text(kDialogTexts_INPUT_PIP_TRACE), n);
    Sources->SetPIPSource(n);
    return;
  }
  // Read before the switch, as afterwards the source being left would be lost. Picking the current
  // source again leaves the stored previous one untouched.
  const int32_t c = Sources->UpdateMainSource();
  if (c != n) {
    kit_trace_num(dialogs::text(kDialogTexts_INPUT_PREVIOUS_TRACE), c);
    // Without a root the previous source goes unrecorded, but the switch still happens.
    if (MainApp::Root* root = MainApp::Root::Get())
      PersistentData::PersistentData::SetValueNoSave(
          root->settings, kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_PREVIOUS_SOURCE}), kit_string_int(c));
  }
  kit_trace_num(dialogs::text(kDialogTexts_INPUT_SELECT_TRACE), n);
  Sources->SetMainSource(n);
}

void InputPopUp::Close() { ::CyclingMenu::Close(this); }

SkinBin::ButtonClassKitClass InputSourceButtonClass = widget_class<SkinBin::ButtonClassKitClass>(
    "InputPopUp::InputSourceButton", &MenuItem::CyclingMenuItemClass, sizeof(InputSourceButton));

void InputPopUp::Init(XObject* self) {
  InputPopUp* p = as_popup(self);
  // Created here, ahead of any row, because `Populate` hands this navigator to each row it adds.
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  p->Sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, p));
  kit_set_bounds(p, {0, 0, 180, 290});
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
}

void InputPopUp::Mark(XObject* self) {
  InputPopUp* p = as_popup(self);
  kit_mark(p->Navigator);
  kit_mark(p->OwnerView);
  kit_mark(p->Sources);
}

int32_t InputPopUp::HandleEvent(XObject* self, XObject* event) {
  InputPopUp* p = as_popup(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    dialogs::restart(p->InactivityTimer);
    // INPUT in the second window's list is not taken here and falls through to the base handler,
    // though it has restarted the timer like any pressed key.
    if (k->Code == kKeyInput && !p->SecondWindow) {
      step_source(p);
      return 1;
    }
  } else if (auto* cec = kit_as<::Events::HDMICECEvent>(event, ::Events::HDMICECEventClass)) {
    // Renaming does not consume the event; the base handler still receives it.
    rename_hdmi_row(p, cec);
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass InputPopUpClass =
    widget_class<::DialogBox::DialogBoxKitClass>("InputPopUp::InputPopUp", &::CyclingMenu::CyclingMenuClass,
                                                 sizeof(InputPopUp), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = InputPopUp::Init;
                                                   c.Mark = InputPopUp::Mark;
                                                   c.HandleEvent = InputPopUp::HandleEvent;
                                                 });

}  // namespace InputPopUp
