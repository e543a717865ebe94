// The file browser's rows and list with their looks.
#include "tvapp/gui/widgets/media/skin_file_browser.h"

#include <algorithm>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// Drives the rows of a file browser and the list that stacks them, each widget keeping its state
// while a separate look holds its views. A list layout, posted by Init, a new row count or a
// changed width, finds or makes the file rows, hands each the list's slots and the one navigator
// and focus frame they share, and shades every second row. SetData fills a row from its record,
// and the row's Layout divides its width among text columns. The focused row pulls the shared
// frame and navigator over itself, and the list repeats a row's inner-focus move on its other
// rows.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The first column's text begins this far inside the column, whose left edge the focus frame's rail stands on.
constexpr int32_t kRailRoom = 6;

FileBrowserItem* as_item(XObject* self) { return static_cast<FileBrowserItem*>(self); }
FileItem* as_file(XObject* self) { return static_cast<FileItem*>(self); }
FolderListItem* as_folder(XObject* self) { return static_cast<FolderListItem*>(self); }
FileBrowserList* as_list(XObject* self) { return static_cast<FileBrowserList*>(self); }

// The view's own area with its origin at (0, 0): layouts place children relative to the view, not
// to its parent.
KitRect local(const Core::View* v) { return {0, 0, kit_view_width(v), kit_view_height(v)}; }

// False for other events and for key releases, and then *code is left untouched, so callers must
// test the result before they read it.
bool pressed(XObject* event, uint16_t* code) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return false;
  *code = key->Code;
  return true;
}

// The image view takes the bitmap and its size at its top-left corner (none keeps the size).
void show_bitmap(Views::Image* v, const Resources::Bitmap* b) {
  kit_image_set(v, b);
  if (b) kit_view_set_bounds(v, {v->bounds.x1, v->bounds.y1, v->bounds.x1 + b->width, v->bounds.y1 + b->height});
}

// ---- SkinBin::FileBrowserItem

void item_layout_slot(XObject* receiver, XObject*) {
  // The size is read when the slot runs, not when it was posted, so bounds set in between are the
  // ones laid out.
  FileBrowserItem* r = as_item(receiver);
  r->Layout(local(r));
}

// Posting lets Init and SetColumnCount return before any column is made or moved.
void post_layout(FileBrowserItem* r) { kit_post(kit_slot(r, item_layout_slot), r); }

// The navigation setters of both row kinds: stored, and passed at once to the navigator.

void row_nav_up(XObject* self, uint8_t on) {
  FileBrowserItem* r = as_item(self);
  // The field is stored first because the navigator is given the field, not the argument. A row
  // without a navigator just keeps the value.
  FileBrowserItem::OnSetNavUp(self, on);
  if (r->Navigator) r->Navigator->SetUpArrow(r->UpArrow);
}

void row_nav_down(XObject* self, uint8_t on) {
  FileBrowserItem* r = as_item(self);
  FileBrowserItem::OnSetNavDown(self, on);
  if (r->Navigator) r->Navigator->SetDownArrow(r->DownArrow);
}

void row_nav_right(XObject* self, uint8_t on) {
  FileBrowserItem* r = as_item(self);
  FileBrowserItem::OnSetNavRight(self, on);
  // For a file row this lasts until file_refocus next sets the right arrow, which it forces to 1
  // while a control inside the row has the focus.
  if (r->Navigator) r->Navigator->SetRightArrow(r->RightArrow);
}

// ---- SkinBin::FileItem and its look

void hide_companions(FileBrowserItem* r) {
  // The rows of a list share both views. The row losing the focus must therefore be told before
  // the row gaining it, or the frame just shown would be hidden again.
  if (r->FocusFrame) kit_view_show(r->FocusFrame, 0);
  if (r->Navigator) kit_view_show(r->Navigator, 0);
}

// Where the focus frame stands over a focused file row, in the list's coordinates.
KitRect file_focus_target(FileItem* f) {
  const KitRect b = f->bounds;
  // A control's bounds are relative to its row, so they are moved by the row's corner into the
  // list's coordinates.
  if (f->InnerFocus()) return kit_rect_move(f->focus->bounds, b.x1, b.y1);
  const KitRect c = f->look->Columns[0]->bounds;
  // Spans the text area that Layout computes. In a row 480 wide with a check box 26 wide, the
  // first text starts at 62, so the frame's target runs from 56 to 455.
  return {b.x1 + c.x1 - kRailRoom, b.y1 + c.y1, b.x2 - 25, b.y2};
}

// Called on a change of focus and after each inner move, so the frame stands either round the
// whole text area or round the focused control. The result is always 0.
int32_t file_refocus(FileItem* f, uint8_t focused) {
  if (!focused) {
    hide_companions(f);
    return 0;
  }
  const KitRect target = file_focus_target(f);
  KitRect around = target;
  if (f->FocusFrame) {
    f->FocusFrame->OnSetTargetRect(target.x1, target.y1, target.x2, target.y2);
    kit_view_show(f->FocusFrame, 1);
    // Read back after the target is set, because the navigator goes round the frame itself.
    // Without a frame it goes round the bare target.
    around = f->FocusFrame->bounds;
  }
  kit_text_set_colour(f->look->Columns[0], kWhite);
  if (f->Navigator) {
    f->Navigator->OnSetTargetRect(around.x1, around.y1, around.x2, around.y2);
    kit_view_show(f->Navigator, 1);
    // While a control inside has the focus, Right can at least leave it, so the arrow shows
    // whatever the row's own setting is.
    f->Navigator->SetRightArrow(f->InnerFocus() ? 1 : f->RightArrow);
  }
  return 0;
}

// Copies the first column's font, shortening and alignment, so later columns match it. The bounds
// stay empty until Layout gives the column its place.
Views::Text* new_column(FileItem* f) {
  Views::Text* first = f->look->Columns[0];
  Views::Text* c = kit_text_view(f, {0, 0, 0, 0}, first->Font, nullptr);
  kit_text_set_shorten(c, first->Shorten);
  kit_text_set_align(c, first->Align, first->VAlign);
  kit_text_set_colour(c, kWhite);
  return c;
}

// Moves the row's inner focus one control back (from none: to the last) or on
// (past the last: none); 1 when it moved.
int move_inner_focus(FileItem* f, int forward) {
  Core::View* to = kit_next_focusable(f, forward);
  // Nothing further back: the 0 lets HandleEvent pass Left on to the base form.
  if (!forward && !to) return 0;
  // A forward move only steps on or out from a control that already has the inner focus; it never
  // enters the row.
  if (forward && !f->InnerFocus()) return 0;
  // Past the last control this is null, which clears the inner focus and leaves the row itself as
  // the target of the focus frame.
  kit_group_focus(f, to);
  return 1;
}

const LookEntry kFileLooks[] = {{0, &KOVA_FileItemClass}, {0, nullptr}};

// ---- SkinBin::FolderListItem and its look

const LookEntry kFolderLooks[] = {{0, &KOVA_FolderListItemClass}, {0, nullptr}};

// ---- SkinBin::FileBrowserList and its look

void list_layout_slot(XObject* receiver, XObject*) {
  FileBrowserList* l = as_list(receiver);
  l->LayOutRows(local(l));
}

void post_list_layout(FileBrowserList* l) { kit_post(kit_slot(l, list_layout_slot), l); }

// The next shading rectangle of the chain, made on demand just above the previous one.
Views::Rectangle* next_shade(KOVA_FileBrowserList* look, FileBrowserList* l, int32_t index) {
  // The layout asks for indices 0, 1, 2 and so on, so an index is either already made or the next
  // to make. At kMaxShades the result is null, which shade() skips, and further bands go without
  // shading.
  if (index < look->ShadeCount) return look->Shades[index];
  if (look->ShadeCount >= kMaxShades) return nullptr;
  Views::Rectangle* r = kit_rectangle(nullptr, {0, 0, 0, 0}, kFileShadeColour);
  // The rectangle is made without a parent so that it can be inserted at a chosen depth, directly
  // over the previous shade. Its owner is therefore set by hand.
  r->header.owner = l;
  kit_group_insert_above(r, look->Shades[look->ShadeCount - 1]);
  look->Shades[look->ShadeCount++] = r;
  return r;
}

void shade(Views::Rectangle* r, const KitRect& at) {
  if (!r) return;
  kit_view_set_bounds(r, at);
  r->Colour = kFileShadeColour;
  kit_view_show(r, 1);
}

// Stacks RowCount rows from TopOffset downwards, reusing those the list already has, and returns
// the rectangle it was given. With an offset of 18 and rows 26 high, row 0 covers 18 to 44 and row
// 1 covers 44 to 70.
KitRect kova_lay_out_rows(XObject* self, const KitRect& rect) {
  FileBrowserList* l = as_list(self);
  KOVA_FileBrowserList* look = l->look;
  KitRect cursor = kit_rect_move(rect, 0, l->TopOffset);
  // The hiding loop further down starts at shade 1, so the first shade's visibility is settled
  // here.
  kit_view_show(look->Shading, l->Shading);
  int32_t shades = 0;
  bool made = false;
  for (int32_t i = 0; i < l->RowCount; ++i) {
    // Null when the list has no row at this index, or one of another class; either way a new file
    // row is made.
    auto* row = kit_as<FileItem>(kit_list_row(l, i), FileItemClass);
    if (!row) {
      row = static_cast<FileItem*>(kit_new(&FileItemClass, l));
      made = true;
    }
    if (!row) break;
    // These run for every row on every layout, reused rows included, so slots and counts changed
    // on the list reach all its rows here.
    row->SetColumnCount(l->ColumnCount);
    row->SetActivationSlot(l->RowActivation);
    row->SetCheckHandler(l->RowCheck);
    row->Navigator = look->Navigator;
    row->FocusFrame = look->FocusFrame;
    // Written straight to the field: SetNavRight would also change the shared navigator, which may
    // be standing at another row.
    row->RightArrow = 0;
    // The list is the receiver, so the handler gets the list as self and the row that moved as
    // sender.
    row->OnLeft = kit_slot(l, KOVA_FileBrowserList::OnRowFocusLeft);
    row->OnRight = kit_slot(l, KOVA_FileBrowserList::OnRowFocusRight);
    // The row keeps the height its look gave it and takes only its width from the list. A changed
    // width makes the row lay out its columns at once, through SetBounds.
    const int32_t h = kit_view_height(row);
    kit_set_bounds(row, {cursor.x1, cursor.y1, cursor.x1 + (rect.x2 - rect.x1), cursor.y1 + h});
    // Shades are counted apart from rows: rows 0, 2 and 4 take shades 0, 1 and 2.
    if (l->Shading && i % 2 == 0) shade(next_shade(look, l, shades++), row->bounds);
    cursor = kit_rect_move(cursor, 0, h);
  }
  // Rows made in this pass were added after the navigator, so it is raised over them again.
  kit_bring_to_front(look->Navigator);
  // With an even count the last row is unshaded, so one more band carries the pattern on to the
  // bottom. Twelve rows of 26 pixels from 18 end at 330, and the band runs from there.
  if (l->Shading && l->RowCount % 2 == 0)
    shade(next_shade(look, l, shades++), {cursor.x1, cursor.y1, rect.x2, rect.y2});
  // The focus frame stands just above the shading, under the rows: a row is
  // as tall as its title's line, so the frame's edges round the title pass
  // behind its letters instead of across them.
  kit_group_insert_above(look->FocusFrame, look->Shades[look->ShadeCount - 1]);
  // Shades this layout did not use (fewer rows than before) are hidden.
  for (int32_t i = std::max<int32_t>(shades, 1); i < look->ShadeCount; ++i) kit_view_show(look->Shades[i], 0);
  if (l->Indicators) {
    const int32_t half = kit_view_width(l) / 2;
    kit_view_move_to(look->UpperIndicator, half, look->UpperIndicator->bounds.y1);
    kit_view_show(look->UpperIndicator, 1);
    // Five pixels below the last row, so the lower indicator moves with the row count; the upper
    // one keeps its height.
    kit_view_move_to(look->LowerIndicator, half, cursor.y1 + 5);
    kit_view_show(look->LowerIndicator, 1);
    kit_list_set_indicators(l, look->UpperIndicator, look->LowerIndicator);
  }
  if (made) kit_list_invalidate(l);  // the new rows are bound to their items
  return rect;
}

const LookEntry kListLooks[] = {{0, &KOVA_FileBrowserListClass}, {0, nullptr}};

// The same inner-focus move on every other row of the list.
void rows_follow(XObject* self, XObject* sender, int forward) {
  // Keeps the inner focus of all rows in step. The sender is left out because it has already
  // moved, and move_inner_focus raises no signal, so the moves made here do not call this function
  // again.
  FileBrowserList* l = as_list(self);
  const int32_t rows = kit_list_rows(l);
  for (int32_t i = 0; i < rows; ++i) {
    auto* row = kit_as<FileItem>(kit_list_row(l, i), FileItemClass);
    if (row && row != sender) move_inner_focus(row, forward);
  }
}

}  // namespace

void KOVA_FileItem::Init(XObject* self, XObject*) {
  FileItem* f = as_file(self);
  KOVA_FileItem* look = f->look;
  look->Fill = kit_rectangle(f, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  look->FolderIcon = kit_image(f, {0, 0, 0, 0}, nullptr);
  look->CheckBox = static_cast<SkinBin::CheckBox*>(kit_new(&CheckBoxClass, f));
  look->Columns[0] = kit_text_view(f, {0, 0, 0, 0}, nullptr, nullptr);
  // Further columns are made by Layout when a count asks for them. Entries below ColumnsMade are
  // always set, which Mark and the column loops rely on.
  look->ColumnsMade = 1;
  // The 26 here is the height the list's layout reads back from each row.
  kit_set_bounds(f, {0, 0, 200, 26});
  kit_view_show(look->Fill, 0);
  kit_view_set_bounds(look->Fill, {90, 0, 190, 25});
  look->Fill->Colour = 0xFF2B373A;
  kit_view_show(look->Frame, 0);
  kit_frame_set_bitmap(look->Frame, &kSkinFileRowFrame);
  kit_view_show(look->FolderIcon, 0);
  kit_view_set_bounds(look->FolderIcon, {20, 0, 45, 25});
  SkinBin::CheckBox* box = look->CheckBox;
  kit_set_bounds(box, {20, 0, 46, 26});
  // The box reports to the row, and CheckToggled passes it on to whatever OnCheckToggled the row's
  // class binds.
  box->OnActivate = kit_slot(f, FileBrowserItem::CheckToggled);
  box->OnSetCheckImage(&kSkinCheckMark);
  box->OnSetCaptionVisible(0);
  Views::Text* first = look->Columns[0];
  kit_view_set_bounds(first, {56, 0, 140, 26});
  kit_text_set_font(first, &kSkinBook23);
  kit_text_set(first, kit_string_c("Caption"));
  kit_text_set_colour(first, kWhite);
  kit_text_set_align(first, first->Align, 1);
  kit_text_set_shorten(first, 1);
}

void KOVA_FileItem::Mark(XObject* self) {
  KOVA_FileItem* look = as_file(self)->look;
  // Stops at ColumnsMade, since the later entries hold no column yet.
  for (int32_t i = 0; i < look->ColumnsMade; ++i) kit_mark(look->Columns[i]);
}

const LookClass KOVA_FileItemClass = {
    "SkinBin::KOVA_FileItem", sizeof(KOVA_FileItem), nullptr, KOVA_FileItem::Init, nullptr, nullptr,
    KOVA_FileItem::Mark};

void KOVA_FolderListItem::Init(XObject* self, XObject*) {
  FolderListItem* f = as_folder(self);
  KOVA_FolderListItem* look = f->look;
  look->Icon = kit_image(f, {0, 0, 0, 0}, nullptr);
  look->Name = kit_text_view(f, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(f, {0, 0, 123, 100});
  kit_view_set_bounds(look->Icon, {20, 0, 110, 80});
  Views::Text* name = look->Name;
  // The look's name box (0, 80)-(123, 100) is lower than its 23-pixel face:
  // it takes the face's height, up into the icon's last rows.
  kit_view_set_bounds(name, {0, 77, 123, 100});
  kit_text_set_font(name, &kSkinBook23);
  kit_text_set(name, kit_string(nullptr, 0));
  kit_text_set_align(name, 1, 1);
  kit_text_set_colour(name, kWhite);
  kit_text_set_shorten(name, 1);
}

const LookClass KOVA_FolderListItemClass = {"SkinBin::KOVA_FolderListItem", sizeof(KOVA_FolderListItem), nullptr,
                                            KOVA_FolderListItem::Init};

void KOVA_FileBrowserList::Init(XObject* self, XObject*) {
  FileBrowserList* l = as_list(self);
  KOVA_FileBrowserList* look = l->look;
  look->Shading = kit_rectangle(l, {0, 20, 480, 130}, kFileShadeColour);
  // The first shade and Shading are one view. ShadeCount therefore never falls below 1, and the
  // layout can index Shades[ShadeCount - 1] without a test.
  look->Shades[0] = look->Shading;
  look->ShadeCount = 1;
  look->UpperIndicator = kit_image_indicator(l, {10, 0, 40, 15}, &kSkinIndicatorUp);
  look->LowerIndicator = kit_image_indicator(l, {10, 130, 40, 145}, &kSkinIndicatorDown);
  look->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&NavigatorClass, l));
  look->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&FocusFrameClass, l));
  kit_view_show(look->UpperIndicator, 0);
  kit_view_show(look->LowerIndicator, 0);
  kit_set_bounds(look->Navigator, {-5, 1, 351, 67});
  kit_set_bounds(look->FocusFrame, {7, 13, 339, 55});
  // Nothing is focused yet: the frame and navigator show once a row takes the focus.
  kit_view_show(look->Navigator, 0);
  kit_view_show(look->FocusFrame, 0);
  kit_set_bounds(l, {0, 0, 480, 150});
}

void KOVA_FileBrowserList::Mark(XObject* self) {
  KOVA_FileBrowserList* look = as_list(self)->look;
  // This covers Shading too, as it is entry 0.
  for (int32_t i = 0; i < look->ShadeCount; ++i) kit_mark(look->Shades[i]);
  kit_mark(look->UpperIndicator);
  kit_mark(look->LowerIndicator);
  kit_mark(look->Navigator);
  kit_mark(look->FocusFrame);
}

const LookClass KOVA_FileBrowserListClass = {"SkinBin::KOVA_FileBrowserList",
                                             sizeof(KOVA_FileBrowserList),
                                             nullptr,
                                             KOVA_FileBrowserList::Init,
                                             nullptr,
                                             nullptr,
                                             KOVA_FileBrowserList::Mark};

// Calls the function bound in the object's class table, so posted layouts and SetBounds reach a
// derived row's own version. With none bound the rectangle comes back unchanged.
KitRect FileBrowserItem::Layout(const KitRect& rect) {
  auto f = kit_op(this, &FileBrowserItemKitClass::Layout, &FileBrowserItemClass);
  return f ? f(this, rect) : rect;
}

// The value is cut to 8 bits on its way to the class function, so pass 0 or 1: 256 would arrive as
// 0.
void FileBrowserItem::SetNavUp(uint32_t on) {
  if (auto f = kit_op(this, &FileBrowserItemKitClass::OnSetNavUp, &FileBrowserItemClass))
    f(this, static_cast<uint8_t>(on));
}

void FileBrowserItem::SetNavDown(uint32_t on) {
  if (auto f = kit_op(this, &FileBrowserItemKitClass::OnSetNavDown, &FileBrowserItemClass))
    f(this, static_cast<uint8_t>(on));
}

void FileBrowserItem::SetNavRight(uint32_t on) {
  if (auto f = kit_op(this, &FileBrowserItemKitClass::OnSetNavRight, &FileBrowserItemClass))
    f(this, static_cast<uint8_t>(on));
}

void FileBrowserItem::SetActivationSlot(const KitSlot& slot) {
  // Slots are equal when both receiver and method match; an equal one is not stored again.
  if (OnActivate.receiver != slot.receiver || OnActivate.method != slot.method) OnActivate = slot;
}

void FileBrowserItem::SetCheckHandler(const KitSlot& slot) {
  if (OnCheck.receiver != slot.receiver || OnCheck.method != slot.method) OnCheck = slot;
}

void FileBrowserItem::CheckToggled(XObject* self, XObject*) {
  if (auto f = kit_op(self, &FileBrowserItemKitClass::OnCheckToggled, &FileBrowserItemClass)) f(self);
}

XObject* FileBrowserItem::SetData(XObject* self, XObject* item) {
  FileBrowserItem* r = as_item(self);
  // A null item or one of another class leaves Item null, which hides the row. A record with an
  // empty name hides the row as well but stays in Item.
  r->Item = kit_as<Structures::FileData>(item, Structures::FileDataClass);
  kit_view_show(r, r->Item && kit_string_length(r->Item->Name) > 0);
  return r->Item;
}

void FileBrowserItem::Init(XObject* self) { post_layout(as_item(self)); }

void FileBrowserItem::Done(XObject* self) {
  FileBrowserItem* r = as_item(self);
  r->Item = nullptr;
  r->FocusFrame = nullptr;
  r->Navigator = nullptr;
}

// The slots' receivers are marked along with the views, because the row may raise to them at any
// later key press.
void FileBrowserItem::Mark(XObject* self) {
  FileBrowserItem* r = as_item(self);
  kit_mark(r->Item);
  kit_mark(r->OnActivate.receiver);
  kit_mark(r->OnCheck.receiver);
  kit_mark(r->FocusFrame);
  kit_mark(r->Navigator);
}

void FileBrowserItem::SetBounds(XObject* self, const KitRect* bounds) {
  FileBrowserItem* r = as_item(self);
  const int32_t old_width = kit_view_width(r);
  kit_view_set_bounds(r, *bounds);
  // Only a new width needs a layout. It runs after the bounds are stored, because local() measures
  // the row itself.
  if (kit_view_width(r) != old_width) r->Layout(local(r));
}

XObject* FileBrowserItem::GetData(XObject* self) { return as_item(self)->Item; }

KitRect FileBrowserItem::Layout(XObject*, const KitRect& rect) { return rect; }

void FileBrowserItem::OnSetNavUp(XObject* self, uint8_t on) { as_item(self)->UpArrow = on; }

void FileBrowserItem::OnSetNavDown(XObject* self, uint8_t on) { as_item(self)->DownArrow = on; }

void FileBrowserItem::OnSetNavRight(XObject* self, uint8_t on) { as_item(self)->RightArrow = on; }

// Does nothing by default; FileItem binds a version that stores the check and raises OnCheck.
void FileBrowserItem::OnCheckToggled(XObject*) {}

FileBrowserItemKitClass FileBrowserItemClass =
    widget_class<FileBrowserItemKitClass>("SkinBin::FileBrowserItem", &KeyRouters::KeyRoutingFormClass,
                                          sizeof(FileBrowserItem), [](FileBrowserItemKitClass& c) {
                                            c.Init = FileBrowserItem::Init;
                                            c.Done = FileBrowserItem::Done;
                                            c.Mark = FileBrowserItem::Mark;
                                            c.SetBounds = FileBrowserItem::SetBounds;
                                            c.GetData = FileBrowserItem::GetData;
                                            c.SetData = FileBrowserItem::SetData;
                                            c.Layout = FileBrowserItem::Layout;
                                            c.OnSetNavUp = FileBrowserItem::OnSetNavUp;
                                            c.OnSetNavDown = FileBrowserItem::OnSetNavDown;
                                            c.OnSetNavRight = FileBrowserItem::OnSetNavRight;
                                            c.OnCheckToggled = FileBrowserItem::OnCheckToggled;
                                          });

void FileItem::SetColumnCount(int32_t count) {
  if (count == ColumnCount) return;
  // Stored as given: Layout and SetData each clamp it to their own range. The extra columns exist
  // only once the posted layout has run.
  ColumnCount = count;
  post_layout(this);
}

void FileItem::Init(XObject* self) {
  FileItem* f = as_file(self);
  f->ColumnCount = 1;
  create_look(self, f->look, kFileLooks);
}

void FileItem::ReInit(XObject* self) { reinit_look(self, as_file(self)->look); }

void FileItem::Done(XObject* self) { destroy_look(self, as_file(self)->look); }

void FileItem::Mark(XObject* self) {
  FileItem* f = as_file(self);
  kit_mark(f->OnLeft.receiver);
  kit_mark(f->OnRight.receiver);
  mark_look(self, f->look);
}

int32_t FileItem::HandleEvent(XObject* self, XObject* event) {
  FileItem* f = as_file(self);
  uint16_t code = 0;
  // Without a look there are no columns to frame, so every key goes to the base form, as do key
  // releases.
  if (!f->look || !pressed(event, &code)) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  switch (code) {
    case kKeyEnter:
      // With the focus on a control inside, Enter is taken but does not activate the row.
      if (!f->InnerFocus()) kit_raise(f->OnActivate, f);
      return 1;
    case kKeyLeft:
      if (!move_inner_focus(f, 0)) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      // The frame moves to the newly focused control first; then OnLeft lets the list bring its
      // other rows along.
      file_refocus(f, f->focused);
      kit_raise(f->OnLeft, f);
      return 1;
    case kKeyRight:
      // The result is not tested: Right is taken and OnRight raised even when this row had no
      // inner focus to move.
      move_inner_focus(f, 1);
      file_refocus(f, f->focused);
      kit_raise(f->OnRight, f);
      return 1;
    default: return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
}

int32_t FileItem::OnFocusChanged(XObject* self, uint8_t focused) {
  FileItem* f = as_file(self);
  // The base form handles the change first, and its result is returned whatever the look does.
  const int32_t result = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (f->look) file_refocus(f, focused);
  return result;
}

XObject* FileItem::SetData(XObject* self, XObject* item) {
  FileItem* f = as_file(self);
  FileBrowserItem::SetData(self, item);
  KOVA_FileItem* look = f->look;
  Structures::FileData* d = f->Item;
  // A hidden row keeps its old texts and icon; they are replaced when it next gets a record with a
  // name.
  if (!look || !d || kit_string_length(d->Name) == 0) return d;
  const uint16_t* chars = kit_string_chars(d->Name);
  const uint32_t length = kit_string_length(d->Name);
  // Limited by the columns that exist, since a raised ColumnCount makes its views only in the
  // posted layout. ColumnsMade is at least 1, so the clamp's range is valid.
  const int32_t n = std::clamp<int32_t>(f->ColumnCount, 1, std::min(kMaxFileColumns, look->ColumnsMade));
  const bool split = std::find(chars, chars + length, uint16_t{'\n'}) != chars + length;
  uint32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    Views::Text* c = look->Columns[i];
    // The name is used up, so the text left from an earlier record is cleared. For "A\nB" in three
    // columns, at goes 0, 2, 4, and 4 is past the length of 3.
    if (at > length) {
      kit_text_set(c, kit_string(nullptr, 0));
      continue;
    }
    const uint16_t* end = std::find(chars + at, chars + length, uint16_t{'\n'});
    const uint32_t count = static_cast<uint32_t>(end - (chars + at));
    kit_text_set(c, kit_string(chars + at, count));
    // Steps over the line break, or to length + 1 at the end of the name, which the test above
    // takes as used up. A name ending in a break still yields one last empty part.
    at += count + 1;
    if (i != 0) continue;
    const int32_t w = kit_view_width(f);
    if (!split) {
      // A name in one piece may run across the other columns, which are empty then. It ends 35
      // pixels from the row's right edge: at 445 in a row 480 wide.
      kit_view_set_bounds(c, {c->bounds.x1, c->bounds.y1, w - 35, c->bounds.y2});
    } else if (n > 1 && c->bounds.x2 > look->Columns[1]->bounds.x1) {
      // Rows are reused, so a first column widened for an earlier record is drawn back to end 10
      // pixels before the second.
      kit_view_set_bounds(c, {c->bounds.x1, c->bounds.y1, look->Columns[1]->bounds.x1 - 10, c->bounds.y2});
    }
  }
  look->CheckBox->OnSetChecked(d->Checked);
  kit_view_show(look->Fill, d->Flag != 0);
  const bool folder = d->Kind == Structures::kFileKindFolder;
  if (folder) show_bitmap(look->FolderIcon, &kSkinFileFolderIcon);
  kit_view_show(look->FolderIcon, folder);
  // The folder icon and the check box stand at the same place, so exactly one of them shows. The
  // box is also disabled for a folder.
  kit_view_show(look->CheckBox, !folder);
  kit_ctrl_enable(look->CheckBox, !folder);
  return d;
}

KitRect FileItem::Layout(XObject* self, const KitRect& r) {
  FileItem* f = as_file(self);
  KOVA_FileItem* look = f->look;
  if (!look) return r;
  kit_view_set_bounds(look->Fill, r);
  kit_view_set_bounds(look->Frame, r);
  const int32_t w = r.x2 - r.x1;
  const int32_t x = kit_view_width(look->CheckBox) + 20;
  KitRect area = r;
  // Leaves room for the check box on the left and a margin on the right. With a box 26 wide, x is
  // 46, and a row 480 wide gets an area of 399 pixels, moved below to run from 56 to 455.
  if (x > 0) area.x2 = area.x1 + (w - x - 35);
  area = kit_rect_move(area, (x + 10) - area.x1, 0);
  const int32_t n = std::clamp<int32_t>(f->ColumnCount, 1, kMaxFileColumns);
  while (look->ColumnsMade < n) look->Columns[look->ColumnsMade++] = new_column(f);
  // Columns beyond the count are hidden, not destroyed, and show again if the count rises.
  for (int32_t i = 0; i < look->ColumnsMade; ++i) kit_view_show(look->Columns[i], i < n);
  for (int32_t i = 0; i < n; ++i) {
    Views::Text* c = look->Columns[i];
    // Taken anew from what is left but still divided by n, so columns narrow to the right: 399
    // pixels over three columns give shares of 133, 88 and 59.
    const int32_t share = (area.x2 - area.x1) / n;
    KitRect b{area.x1, area.y1, area.x1 + kit_view_width(c), area.y2};
    // A column already ending 10 pixels inside the area keeps its width.
    if (b.x2 != area.x2 - 10) b.x2 = b.x1 + share - 10;
    // Added after the right edge is fixed, so only the left edge moves: the first of those three
    // columns runs from 62 to 179.
    if (i == 0) b.x1 += kRailRoom;
    kit_view_set_bounds(c, b);
    area.x1 += share;
  }
  return r;
}

void FileItem::OnCheckToggled(XObject* self) {
  FileItem* f = as_file(self);
  if (!f->look) return;
  // The record is updated before OnCheck is raised, so a handler reading it sees the new state.
  // With no record the signal is still raised.
  if (f->Item) f->Item->Checked = f->look->CheckBox->Checked;
  kit_raise(f->OnCheck, f);
}

void FileItem::OnSetNavUp(XObject* self, uint8_t on) { row_nav_up(self, on); }
void FileItem::OnSetNavDown(XObject* self, uint8_t on) { row_nav_down(self, on); }
void FileItem::OnSetNavRight(XObject* self, uint8_t on) { row_nav_right(self, on); }

FileBrowserItemKitClass FileItemClass = widget_class<FileBrowserItemKitClass>(
    "SkinBin::FileItem", &FileBrowserItemClass, sizeof(FileItem), [](FileBrowserItemKitClass& c) {
      c.Init = FileItem::Init;
      c.ReInit = FileItem::ReInit;
      c.Done = FileItem::Done;
      c.Mark = FileItem::Mark;
      c.HandleEvent = FileItem::HandleEvent;
      c.OnFocusChanged = FileItem::OnFocusChanged;
      c.SetData = FileItem::SetData;
      c.Layout = FileItem::Layout;
      c.OnSetNavUp = FileItem::OnSetNavUp;
      c.OnSetNavDown = FileItem::OnSetNavDown;
      c.OnSetNavRight = FileItem::OnSetNavRight;
      c.OnCheckToggled = FileItem::OnCheckToggled;
    });

void FolderListItem::Init(XObject* self) { create_look(self, as_folder(self)->look, kFolderLooks); }

void FolderListItem::ReInit(XObject* self) { reinit_look(self, as_folder(self)->look); }

void FolderListItem::Done(XObject* self) { destroy_look(self, as_folder(self)->look); }

void FolderListItem::Mark(XObject* self) { mark_look(self, as_folder(self)->look); }

int32_t FolderListItem::HandleEvent(XObject* self, XObject* event) {
  FolderListItem* f = as_folder(self);
  uint16_t code = 0;
  // Enter is the only key a folder row takes itself; it has no inner focus to move, so Left and
  // Right go to the base form.
  if (pressed(event, &code) && code == kKeyEnter) {
    kit_raise(f->OnActivate, f);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

int32_t FolderListItem::OnFocusChanged(XObject* self, uint8_t focused) {
  FolderListItem* f = as_folder(self);
  const int32_t result = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!f->look) return result;
  if (!focused) {
    hide_companions(f);
    return result;
  }
  const KitRect b = f->bounds;
  // The frame's target is inset 10 pixels on each side: 103 wide for a row of 123.
  KitRect around{b.x1 + 10, b.y1, b.x2 - 10, b.y2};
  if (f->FocusFrame) {
    f->FocusFrame->OnSetTargetRect(around.x1, around.y1, around.x2, around.y2);
    kit_view_show(f->FocusFrame, 1);
    around = f->FocusFrame->bounds;
  }
  if (f->Navigator) {
    f->Navigator->OnSetTargetRect(around.x1, around.y1, around.x2, around.y2);
    kit_view_show(f->Navigator, 1);
  }
  return result;
}

XObject* FolderListItem::SetData(XObject* self, XObject* item) {
  FolderListItem* f = as_folder(self);
  FileBrowserItem::SetData(self, item);
  Structures::FileData* d = f->Item;
  if (!f->look || !d || kit_string_length(d->Name) == 0) return d;
  // The whole name goes into one view; unlike a file row, a folder row does not split it at line
  // breaks.
  kit_text_set(f->look->Name, d->Name);
  // Flag chooses the open folder here, while in a file row it shows the fill. The icon's view
  // takes the size of the bitmap chosen.
  show_bitmap(f->look->Icon, d->Flag ? &kSkinFolderOpen : &kSkinFolder);
  return d;
}

void FolderListItem::OnSetNavUp(XObject* self, uint8_t on) { row_nav_up(self, on); }
void FolderListItem::OnSetNavDown(XObject* self, uint8_t on) { row_nav_down(self, on); }
void FolderListItem::OnSetNavRight(XObject* self, uint8_t on) { row_nav_right(self, on); }

FileBrowserItemKitClass FolderListItemClass = widget_class<FileBrowserItemKitClass>(
    "SkinBin::FolderListItem", &FileBrowserItemClass, sizeof(FolderListItem), [](FileBrowserItemKitClass& c) {
      c.Init = FolderListItem::Init;
      c.ReInit = FolderListItem::ReInit;
      c.Done = FolderListItem::Done;
      c.Mark = FolderListItem::Mark;
      c.HandleEvent = FolderListItem::HandleEvent;
      c.OnFocusChanged = FolderListItem::OnFocusChanged;
      c.SetData = FolderListItem::SetData;
      c.OnSetNavUp = FolderListItem::OnSetNavUp;
      c.OnSetNavDown = FolderListItem::OnSetNavDown;
      c.OnSetNavRight = FolderListItem::OnSetNavRight;
    });

KitRect FileBrowserList::LayOutRows(const KitRect& rect) {
  auto f = kit_op(this, &FileBrowserListKitClass::LayOutRows, &FileBrowserListClass);
  return f ? f(this, rect) : bounds;
}

void FileBrowserList::SetRowCount(int32_t count) {
  if (count == RowCount) return;
  RowCount = count;
  // The rows are made or placed when the posted layout runs, not on return from here.
  post_list_layout(this);
}

void FileBrowserList::SetColumnCount(int32_t count) {
  // Only stored: rows receive it in the next list layout, so set it before a change of row count
  // or width, or before the layout posted by Init has run.
  if (count != ColumnCount) ColumnCount = count;
}

void KOVA_FileBrowserList::OnRowFocusLeft(XObject* self, XObject* sender) { rows_follow(self, sender, 0); }
void KOVA_FileBrowserList::OnRowFocusRight(XObject* self, XObject* sender) { rows_follow(self, sender, 1); }

void FileBrowserList::Init(XObject* self) {
  FileBrowserList* l = as_list(self);
  l->Indicators = 1;
  l->Shading = 1;
  l->ColumnCount = 1;
  // Starts the rows below the upper indicator, which is 15 pixels high at the list's top.
  l->TopOffset = 18;
  create_look(self, l->look, kListLooks);
  // Posted, so whoever makes the list can still set its counts, slots and size before the first
  // rows are made.
  post_list_layout(l);
}

void FileBrowserList::ReInit(XObject* self) { reinit_look(self, as_list(self)->look); }

void FileBrowserList::Done(XObject* self) { destroy_look(self, as_list(self)->look); }

void FileBrowserList::Mark(XObject* self) {
  FileBrowserList* l = as_list(self);
  kit_mark(l->RowActivation.receiver);
  kit_mark(l->RowCheck.receiver);
  mark_look(self, l->look);
}

void FileBrowserList::SetBounds(XObject* self, const KitRect* bounds) {
  FileBrowserList* l = as_list(self);
  // Compared before the new bounds are stored, or the widths would always be equal. The posted
  // layout measures later and so sees the new size; a change of height alone posts none.
  if (bounds->x2 - bounds->x1 != kit_view_width(l)) post_list_layout(l);
  kit_view_set_bounds(l, *bounds);
}

KitRect FileBrowserList::LayOutRows(XObject* self, const KitRect& rect) {
  FileBrowserList* l = as_list(self);
  // Without a look there is no shading, navigator or frame to lay out with, so no row is made and
  // the list's bounds are returned.
  return l->look ? kova_lay_out_rows(self, rect) : l->bounds;
}

FileBrowserListKitClass FileBrowserListClass =
    widget_class<FileBrowserListKitClass>("SkinBin::FileBrowserList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(FileBrowserList), [](FileBrowserListKitClass& c) {
                                            c.Init = FileBrowserList::Init;
                                            c.ReInit = FileBrowserList::ReInit;
                                            c.Done = FileBrowserList::Done;
                                            c.Mark = FileBrowserList::Mark;
                                            c.SetBounds = FileBrowserList::SetBounds;
                                            c.LayOutRows = FileBrowserList::LayOutRows;
                                          });

}  // namespace SkinBin
