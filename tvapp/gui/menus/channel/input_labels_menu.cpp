// The input labels page (input_labels_menu.h).
#include "tvapp/gui/menus/channel/input_labels_menu.h"

#include <cstdio>
#include <string>

#include "channel_tool_texts.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Shows one row per input source and lets the user skip a source, make it active again or give it
// a label of its own. The stored label is the only lasting state: UpdateFocusedItem builds the
// rows from it, and OnToggleSkip and OnLabelEntered write it back through store(). Whether a
// source is skipped is not kept separately but read from the label's text. OnEditLabel must set
// LastRow, LabelIndex and CurrentLabel before the key pad opens, because OnLabelEntered relies on
// them to know what to save and which row to caption.
constexpr int32_t kRowTop = 65, kRowPitch = 28, kRowLeft = 15, kRowRight = 265;
// The area the key pad is centred in, instead of the page: a pad 400 wide would start at x (960 -
// 400) / 2 = 280.
constexpr int32_t kCanvasWidth = 960, kCanvasHeight = 540;

InputLabelsMenu* as_page(XObject* self) { return static_cast<InputLabelsMenu*>(self); }

// Gives null for the page's other children, such as the title and the navigator, so callers can
// use it to pick the rows out.
MenuItem::STBInputMenuSwitchItem* as_row(XObject* o) {
  return kit_as<MenuItem::STBInputMenuSwitchItem>(o, MenuItem::STBInputMenuSwitchItemClass);
}

// For console output only. Each code unit from 128 up becomes one '?', so the result has the
// length of the original but cannot be turned back into it.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) {
    const uint16_t c = kit_string_at(s, i);
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  return out;
}

// Null while there is no root; callers test for it and then skip reading or saving.
PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// The label exactly as stored, with no default filled in, so that the skip tests judge only what
// was saved.
Core::String* stored_label(int32_t index) {
  PersistentData::PersistentData* s = store();
  return s ? PersistentData::PersistentData::GetValue(s, dialogs::source_label_key(index)) : nullptr;
}

// What a row shows of source `index`: its stored label, its default name while none is stored.
Core::String* shown_label(InputLabelsMenu* p, int32_t index) {
  Core::String* label = stored_label(index);
  // The range test protects the array of ten. For another index the empty or null label itself is
  // returned.
  if (!kit_string_length(label) && index >= 0 && index < kInputDefaultNames) return p->DefaultNames[index];
  return label;
}

void load_default_names(InputLabelsMenu* p) {
  // Each source has a block of three text ids, so source 0 starts at + 0, source 1 at + 3 and
  // source 9 at + 27. The blocks must stay in source order without gaps.
  for (int32_t i = 0; i < kInputDefaultNames; ++i)
    p->DefaultNames[static_cast<size_t>(i)] =
        ChannelToolText(kChannelToolTexts_INPUT_NAME_0_0 + 3 * static_cast<uint32_t>(i));
}

}  // namespace

// Builds only the fixed parts. The rows come with UpdateFocusedItem, which learns the number of
// sources and gives each row the navigator made here.
void InputLabelsMenu::Init(XObject* self) {
  InputLabelsMenu* p = as_page(self);
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  if (p->Navigator) kit_set_bounds(p->Navigator, {0, 350, 254, 404});
  p->Title =
      pagecontrols::page_title(p, kit_text({&kChannelToolTexts, kChannelToolTexts_INPUT_LABELS_TITLE}), &p->Separator);
  p->LabelIndex = 0;
  p->CurrentLabel = nullptr;
  p->Alert = nullptr;
  p->LastRow = nullptr;
  load_default_names(p);
  kit_set_bounds(p, {0, 0, 300, 350});
}

// The default names read again in the new language.
void InputLabelsMenu::ReInit(XObject* self) { load_default_names(as_page(self)); }

void InputLabelsMenu::Done(XObject* self) {
  InputLabelsMenu* p = as_page(self);
  p->Navigator = nullptr;
  p->Separator = nullptr;
  p->Title = nullptr;
  p->CurrentLabel = nullptr;
  p->DefaultNames.fill(nullptr);
  p->Alert = nullptr;
  p->LastRow = nullptr;
}

// Covers the same pointers that Done clears, the ten default names included; a pointer member
// added later belongs in both.
void InputLabelsMenu::Mark(XObject* self) {
  InputLabelsMenu* p = as_page(self);
  kit_mark(p->Navigator);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->Alert);
  kit_mark(p->LastRow);
  kit_mark(p->CurrentLabel);
  for (Core::String* s : p->DefaultNames) kit_mark(s);
}

namespace {

// The source index a row's menu id names (0x1116 + 0x1000 x index), -1 for a row without one.
int32_t index_of_id(int32_t id) {
  // The low 12 bits are the same in every row id, and the next four hold the index + 1. So 0x3116
  // gives 3 - 1 = 2, while 0x0116, the page's own id, gives -1.
  if ((id & 0xFFF) != 0x116) return -1;
  const int32_t i = ((id >> 12) & 0xF) - 1;
  return i >= 0 && i < kInputRowIds ? i : -1;
}

}  // namespace

// Keeps the label as shown, a default name included. OnLabelEntered compares with it, so a pad
// closed without a change does not store the default as a custom label.
void InputLabelsMenu::LoadLabel(int32_t index) {
  LabelIndex = index;
  CurrentLabel = shown_label(this, index);
}

void InputLabelsMenu::UpdateFocusedItem(XObject* self) {
  InputLabelsMenu* p = as_page(self);
  gui_console("Supposed to read actual saved label name for sources\n");
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  // Without a source object the count is 0 and no rows are made; -1 for the watched source matches
  // no row.
  const int32_t count = sources ? Structures::InputSource::GetNumSources(sources) : 0;
  const int32_t watched = sources ? sources->UpdateMainSource() : -1;
  // One default name per source index: no row past the tenth source.
  const int32_t rows = count < kInputDefaultNames ? count : kInputDefaultNames;
  MenuItem::STBInputMenuSwitchItem* first = nullptr;
  MenuItem::STBInputMenuSwitchItem* last = nullptr;
  const bool have_root = store() != nullptr;
  for (int32_t i = 0; i < rows; ++i) {
    auto* row =
        static_cast<MenuItem::STBInputMenuSwitchItem*>(kit_new(&MenuItem::STBInputMenuSwitchItemClass, nullptr));
    if (!row) break;
    p->AddItem(row);
    // With at most ten rows the last id is 0x1116 + 0x9000 = 0xA116. index_of_id turns it back
    // into the index when the page gains the focus.
    if (i < kInputRowIds) row->RowId = 0x1116 + 0x1000 * i;
    row->InputIndex = i;
    row->OnActivate = kit_slot(p, InputLabelsMenu::OnToggleSkip);
    row->OnRightKey = kit_slot(p, InputLabelsMenu::OnEditLabel);
    row->OnFocus = kit_slot(p, ::Menu::Menu_NotifyFocus);
    row->Navigator = p->Navigator;
    if (have_root) {
      gui_console("Accessing NVRAM to look up %s\n", narrow(dialogs::source_label_key(i)).c_str());
      Core::String* caption = shown_label(p, i);
      row->SetCaption(caption);
      gui_console("NVRAM says: %s\n", narrow(caption).c_str());
    } else {
      gui_console("Unable to get root for NVRAM access\n");
    }
    // Judged by the stored label, not by the caption, so a default name put in for a missing label
    // plays no part. State 1 means skipped.
    row->SetState(dialogs::is_skip_label(stored_label(i)) ? 1 : 0);
    row->SetNavLeft(1);
    row->SetNavRight(1);
    row->SetNavDown(1);
    row->SetNavUp(1);
    // Row 0 spans y 65 to 93 and row 9 spans 317 to 345, so ten rows just fit the page's height of
    // 350.
    kit_set_bounds(row, {kRowLeft, kRowTop + kRowPitch * i, kRowRight, kRowTop + kRowPitch * (i + 1)});
    if (i == watched) {
      row->SetTextColorNormal(kInputGreyText);
      kit_ctrl_enable(row, 0);
      // Leaves before first and last are set, so both name rows that can take the focus. With
      // source 0 watched, row 1 becomes the first and loses its up arrow.
      continue;
    }
    if (!first) first = row;
    last = row;
  }
  // No arrow may point past the ends; a single selectable row loses both.
  if (first) first->SetNavUp(0);
  if (last) last->SetNavDown(0);
  // The first row the focus can take; the watched source's row cannot.
  if (first && !p->focus) kit_group_focus(p, first);
  // The navigator was made in Init, before the rows, and would otherwise lie beneath them.
  if (p->Navigator) kit_bring_to_front(p->Navigator);
  SkinBin::MenuClass.UpdateFocusedItem(self);
}

int32_t InputLabelsMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  InputLabelsMenu* p = as_page(self);
  SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (!focused) {
    // Null when something other than a row had the focus; the next gain then looks for a row
    // itself.
    p->LastRow = as_row(p->focus);
    return 0;
  }
  // The remembered row is used only if it is still on this page and can take the focus. Failing
  // that, a focused row that can keep the focus does, and otherwise the first suitable one is
  // looked for.
  if (p->LastRow && p->LastRow->parent == p && kit_can_focus(p->LastRow)) {
    kit_group_focus(p, p->LastRow);
  } else if (!as_row(p->focus) || !kit_can_focus(p->focus)) {
    for (Core::View* v = p->first; v; v = v->next) {
      if (as_row(v) && kit_can_focus(v)) {
        kit_group_focus(p, v);
        break;
      }
    }
  }
  if (MenuItem::STBInputMenuSwitchItem* row = as_row(p->focus)) {
    const int32_t i = index_of_id(row->RowId);
    if (i >= 0) {
      gui_console("Reload label for source %ld\n", static_cast<long>(i));
      // Read again at each focus gain, so the focused row shows a label that was changed in the
      // meantime.
      Core::String* caption = shown_label(p, i);
      gui_console("NVRAM says: %s\n", narrow(caption).c_str());
      if (caption) row->SetCaption(caption);
    }
  }
  return 0;
}

void InputLabelsMenu::OnToggleSkip(XObject* self, XObject* sender) {
  InputLabelsMenu* p = as_page(self);
  gui_console("Set and save label for source number %ld as:\n", static_cast<long>(p->LabelIndex));
  MenuItem::STBInputMenuSwitchItem* row = as_row(sender);
  if (!row) return;
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  const int32_t count = sources ? Structures::InputSource::GetNumSources(sources) : 0;
  // At least one other source has to be active. With three sources, 0 and 2 skipped, OK on source
  // 1 finds none and brings the alert; the search ends at the first active one.
  bool allowed = false;
  // A label skipped in any language counts as skipped (the language may have changed since it was stored).
  for (int32_t j = 0; j < count && !allowed; ++j)
    if (j != row->InputIndex && !dialogs::is_skip_label(stored_label(j))) allowed = true;
  if (!allowed) {
    // One alert at a time: until OnAlertClosed clears the field, another OK does nothing here.
    if (p->Alert) return;
    auto* alert = static_cast<SourceLabeling::AlertDialog*>(kit_new(&SourceLabeling::AlertDialogClass, nullptr));
    if (!alert) return;
    p->Alert = alert;
    // Centred over the page but in the parent's coordinates, where the alert is added, hence the
    // page's own corner in the sum. On a page 300 wide, an alert of 200 starts 50 to the right of
    // that corner.
    kit_view_move_to(alert, p->bounds.x1 + (kit_view_width(p) - kit_view_width(alert)) / 2,
                     p->bounds.y1 + (kit_view_height(p) - kit_view_height(alert)) / 2);
    alert->closed = kit_slot(p, InputLabelsMenu::OnAlertClosed);
    kit_group_add(p->parent ? p->parent : static_cast<Core::Group*>(p), alert);
    kit_modal_begin(alert);
    return;
  }
  Core::String* caption = nullptr;
  if (row->State != 0) {
    row->SetState(0);
    // The default name comes back, not an earlier custom label: the skip text was stored under the
    // same key and replaced it.
    caption = row->InputIndex >= 0 && row->InputIndex < kInputDefaultNames
                  ? p->DefaultNames[static_cast<size_t>(row->InputIndex)]
                  : nullptr;
  } else {
    row->SetState(1);
    caption = dialogs::skip_label();
  }
  if (!caption) return;
  row->SetCaption(caption);
  if (PersistentData::PersistentData* s = store()) s->SetValue(dialogs::source_label_key(row->InputIndex), caption);
}

void InputLabelsMenu::OnAlertClosed(XObject* self, XObject* sender) {
  InputLabelsMenu* p = as_page(self);
  Core::View* alert = p->Alert ? p->Alert : kit_as<Core::View>(sender, Core::ViewClass);
  if (alert && alert->parent) kit_group_remove(alert);
  // Allows the next alert, since OnToggleSkip opens none while this is set.
  p->Alert = nullptr;
}

void InputLabelsMenu::OnEditLabel(XObject* self, XObject* sender) {
  InputLabelsMenu* p = as_page(self);
  gui_console("Custom label is needed for source %ld\n", static_cast<long>(p->LabelIndex));
  MenuItem::STBInputMenuSwitchItem* row = as_row(sender);
  if (!row) return;
  // The pad's closing reports only the pad, so the row and its source are kept in the page until
  // then.
  p->LastRow = row;
  p->LoadLabel(row->InputIndex);
  // Keeps the page from timing out beneath the open key pad.
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
  auto* pad = static_cast<SourceLabeling::SourceKeyPad*>(kit_new(&SourceLabeling::SourceKeyPadClass, nullptr));
  if (!pad) return;
  kit_view_move_to(pad, (kCanvasWidth - kit_view_width(pad)) / 2, (kCanvasHeight - kit_view_height(pad)) / 2);
  pad->SetEditText(p->CurrentLabel ? p->CurrentLabel : kit_string(nullptr, 0));
  pad->closed = kit_slot(p, InputLabelsMenu::OnLabelEntered);
  kit_group_add(p->parent ? p->parent : static_cast<Core::Group*>(p), pad);
  kit_modal_begin(pad);
}

void InputLabelsMenu::OnLabelEntered(XObject* self, XObject* sender) {
  InputLabelsMenu* p = as_page(self);
  auto* pad = kit_as<SourceLabeling::SourceKeyPad>(sender, SourceLabeling::SourceKeyPadClass);
  if (!pad) return;
  Core::String* typed = pad->EditText ? pad->EditText : kit_string(nullptr, 0);
  // With no earlier label any text is saved. An empty text is saved too, and shown_label later
  // treats it as no label.
  if (!p->CurrentLabel || !kit_string_equal(typed, p->CurrentLabel)) {
    Core::String* key = dialogs::source_label_key(p->LabelIndex);
    gui_console("Saving %s as%sin NVRAM.\n", narrow(key).c_str(), narrow(typed).c_str());
    if (PersistentData::PersistentData* s = store()) s->SetValue(key, typed);
    if (p->LastRow) p->LastRow->SetCaption(typed);
  } else {
    gui_console("No change was made to label name for source %ld\n", static_cast<long>(p->LabelIndex));
  }
  // Done whether or not the label changed; the page put the pad into its parent and has to take it
  // out again.
  if (pad->parent) kit_group_remove(pad);
}

Menu::MenuKitClass InputLabelsMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::InputLabelsMenu", &SkinBin::MenuClass, sizeof(InputLabelsMenu), [](Menu::MenuKitClass& c) {
      c.Init = InputLabelsMenu::Init;
      c.ReInit = InputLabelsMenu::ReInit;
      c.Done = InputLabelsMenu::Done;
      c.Mark = InputLabelsMenu::Mark;
      c.OnFocusChanged = InputLabelsMenu::OnFocusChanged;
      c.UpdateFocusedItem = InputLabelsMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
