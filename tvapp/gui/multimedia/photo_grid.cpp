// The photo grid and the photo panel (photo_grid.h).
#include "tvapp/gui/multimedia/photo_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "multimedia_texts.h"
#include "photo_skin.h"
#include "photo_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/photo_edit.h"
#include "tvapp/gui/multimedia/photo_popups.h"
#include "tvapp/gui/multimedia/photo_settings.h"
#include "tvapp/gui/widgets/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::GridLayout;
using MultiMedia::kGridColumns;
using MultiMedia::kGridRows;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaBrowserPanel;
using MultiMedia::MediaSettingsClass;
using MultiMedia::PhotoPanel;

namespace {

// clang-format off
constexpr GridLayout kLayouts[] = {
    // rows columns width height hgap vgap left right top bottom
    {3, 4, 136, 136, 34, 24,  36, 38, 42, 42},   // 0
    {4, 5, 114, 114, 22,  6,  30, 32, 32, 34},   // 1
    {0, 0,   0,   0,  0,  0,   0,  0,  0,  0},   // 2: no grid
    {3, 3, 136, 136, 34, 24, 172, 72, 42, 42},   // 3
    {4, 4, 114, 114, 22,  6, 166, 32, 32, 34},   // 4
};
// clang-format on
constexpr uint32_t kAspectProperty = 38;
constexpr int32_t kAspectStored = 6;

Core::String* text(uint32_t first) { return PhotoView_Text(first); }
Core::String* fixed(uint32_t index) { return PhotoView_Fixed(index); }
Core::String* cat(Core::String* a, Core::String* b) { return kit_string_concat(a, b); }

PhotoGrid* as_grid(XObject* self) { return static_cast<PhotoGrid*>(self); }
PhotoPanel* as_panel(XObject* self) { return static_cast<PhotoPanel*>(self); }
bool is_folder(int32_t id) { return id >= 0 && (id & kMediaFolderBit) != 0; }
MultiMedia::MediaSettingsClass* settings() { return MediaSettingsClass::Get(); }

SkinBin::Thumbnail* cell(PhotoGrid* g, int32_t r, int32_t c) {
  if (r < 0 || c < 0 || r >= kGridRows || c >= kGridColumns) return nullptr;
  return g->Cells[r][c];
}
SkinBin::Thumbnail* focused_cell(PhotoGrid* g) { return cell(g, g->FocusRow, g->FocusColumn); }
void focus_cell(PhotoGrid* g, int32_t r, int32_t c) {
  if (SkinBin::Thumbnail* t = cell(g, r, c)) kit_group_focus(g, t);
}
bool last_cell(PhotoGrid* g, int32_t r, int32_t c) { return r == g->Rows - 1 && c == g->Columns - 1; }

// The edit dialog when it is the grid's focused child.
MultiMedia::ModifyPhotoInBrowser* edit_dialog(PhotoGrid* g) {
  return kit_as<MultiMedia::ModifyPhotoInBrowser>(g->focus, MultiMedia::ModifyPhotoInBrowserClass);
}

// The photo's position in the list as "n of m".
Core::String* position_text(PhotoGrid* g) {
  const int32_t index = TMW_Photos_IndexOf(g->Photos, g->CurrentPhoto);
  Core::String* t = cat(kit_string_int(index + 1), fixed(kPhotoTexts_COUNT_SEPARATOR));
  t = cat(cat(t, text(kPhotoTexts_OF_0)), fixed(kPhotoTexts_COUNT_SEPARATOR));
  return cat(t, kit_string_int(PhotoGrid_PhotoCount(g)));
}

// The dialog and the floater side by side in the middle of the grid.
void centre_pair(PhotoGrid* g, MultiMedia::ModifyPhotoInBrowser* d) {
  MultiMedia::PhotoInfoFloater* f = g->InfoFloater;
  const int32_t dw = kit_view_width(d), dh = kit_view_height(d);
  int32_t x = (kit_view_width(g) + MultiMedia::kEditContentInset - dw - kit_view_width(f) - f->Margin) / 2;
  if (PhotoGrid_IncludeFolders(g)) x += 70;
  const int32_t y = (kit_view_height(g) - dh) / 2;
  kit_set_bounds(d, {x, y, x + dw, y + dh});
  const int32_t fx = x + dw - (MultiMedia::kEditContentInset + f->Margin);
  kit_set_bounds(f, {fx, y, fx + kit_view_width(f), y + dh});
}
void centre_dialog(PhotoGrid* g, MultiMedia::ModifyPhotoInBrowser* d) {
  const int32_t dw = kit_view_width(d), dh = kit_view_height(d);
  const int32_t x = (kit_view_width(g) - dw) / 2, y = (kit_view_height(g) - dh) / 2;
  kit_set_bounds(d, {x, y, x + dw, y + dh});
}
// Puts `view` directly below `above` in the grid's stack.
void place_below(PhotoGrid* g, Core::View* view, Core::View* above) {
  if (!above || above->parent != g) return;
  if (above->prev) {
    kit_group_insert_above(view, above->prev);
  } else {
    // `above` is the bottom child: take it out and put it back above the view.
    kit_group_insert_above(above, view);
  }
}

// ---- Init and the rest ---------------------------------------------------------------------------

void grid_init(XObject* self) {
  PhotoGrid* g = as_grid(self);
  g->KeepOnDisable = 0;
  g->LayoutMode = MultiMedia::kNoGrid;
  g->AllocRows = kGridRows;
  g->AllocColumns = kGridColumns;
  g->CellNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, g));
  kit_set_bounds(g->CellNavigator, {970, -10, 1166, 186});
  g->CellFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, g));
  g->Info = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, g));
  g->Backdrop = kit_rectangle(g, {0, 0, 720, 540}, 0xFF000000);
  kit_view_show(g->Backdrop, 0);
  g->Border = 1;
  g->CurrentPhoto = -1;
  g->Photos = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, g));
  g->LastCellEntry = -1;
  kit_set_bounds(g, {0, 0, 720, 540});
}

void grid_done(XObject* self) {
  PhotoGrid* g = as_grid(self);
  kit_ref_detach(g->OrderRef, kit_slot(g, PhotoGrid_OnOrderChanged));
  kit_ref_detach(g->FolderViewRef, kit_slot(g, PhotoGrid_OnFolderViewChanged));
  g->OrderRef = {};
  g->FolderViewRef = {};
  g->HelpTextRef = {};
  g->InfoFloater = nullptr;
}

void grid_mark(XObject* self) {
  PhotoGrid* g = as_grid(self);
  for (auto& row : g->Cells) {
    for (SkinBin::Thumbnail* t : row) kit_mark(t);
  }
  for (XObject* o :
       {static_cast<XObject*>(g->CellNavigator), static_cast<XObject*>(g->CellFrame), static_cast<XObject*>(g->Info),
        static_cast<XObject*>(g->Backdrop), static_cast<XObject*>(g->InfoFloater), static_cast<XObject*>(g->Photos)})
    kit_mark(o);
  kit_ref_mark(g->OrderRef);
  kit_ref_mark(g->HelpTextRef);
  kit_ref_mark(g->FolderViewRef);
}

int32_t grid_focus_changed(XObject* self, uint8_t focused) {
  PhotoGrid* g = as_grid(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused && !edit_dialog(g)) PhotoGrid_CloseInfoFloater(g);
  return r;
}

}  // namespace

void PhotoGrid_SetEnabled(PhotoGrid* g, uint8_t enabled) {
  kit_ctrl_enable(g, enabled);
  if (enabled) {
    g->KeepOnDisable = 0;
    if (kit_ref_bound(g->OrderRef) && PhotoGrid_IsMediaPresent(g)) {
      if (g->LastCellEntry < 0) {
        const int32_t v = kit_ref_get(g->OrderRef);
        PhotoGrid_SetLayout(g, MultiMedia::PhotoGrid_ModeFor(v >> 16, PhotoGrid_IncludeFolders(g)));
        PhotoGrid_Reload(g);
      }
      PhotoGrid_OnCellFocused(g, nullptr);
    }
  } else if (!g->KeepOnDisable) {
    PhotoGrid_SetLayout(g, MultiMedia::kNoGrid);
    if (PhotoGrid_IsMediaPresent(g)) PhotoGrid_ClearThumbnails(g);
  }
}

namespace {

// ---- The panel -----------------------------------------------------------------------------------

SkinBin::Button* panel_button(PhotoPanel* p, const KitRect& r, uint32_t caption, KitSlotFn action) {
  return p->NewButton(r, text(caption), action);
}

void call_settings(XObject* self, XObject*) {
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::OpenSettings, &MultiMedia::PhotoPanelClass))
    op(self);
}
void call_start(XObject* self, XObject*) {
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::StartViewer, &MultiMedia::PhotoPanelClass))
    op(self);
}

void panel_init(XObject* self) {
  PhotoPanel* p = as_panel(self);
  p->SettingsButton = panel_button(p, {10, 181, 200, 211}, kPhotoTexts_SETTINGS_BUTTON_0, call_settings);
  p->StartButton = panel_button(p, {10, 146, 200, 176}, kPhotoTexts_START_BUTTON_0, call_start);
  p->StartButton->SetNavDown(1);
  p->SizeFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, p));
  kit_set_bounds(p->SizeFrame, {240, 100, 260, 120});
  p->SizeFrame->OnSetBitmap(&kPhotoSizeFrame);
  p->SizeSlider = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, p));
  kit_set_bounds(p->SizeSlider, {85, 75, 163, 105});
  p->SizeSlider->SetMinValue(0);
  p->SizeSlider->SetMaxValue(1);
  p->SizeSlider->SetValue(0);
  p->SizeSlider->SetThumbVisible(1);
  p->SizeSlider->SetNavUp(1);
  p->SizeSlider->SetNavDown(1);
  p->SizeSlider->SetNavRight(1);
  p->SizeSlider->OnSetThumbBitmap(&kPhotoSliderThumb);
  p->SizeSlider->OnSetTrackBitmap(&kPhotoSliderTrack);
  p->SizeSlider->Navigator = p->PanelNavigator;
  p->SizeSlider->FocusFrame = p->SizeFrame;
  p->SizeSlider->OnValue = kit_slot(p, PhotoPanel_OnSizeSliderChanged);
  p->LargeIcon = kit_image(p, {10, 76, 66, 132}, &kPhotoSizeLarge);
  p->SmallIcon = kit_image(p, {180, 76, 208, 104}, &kPhotoSizeSmall);
  p->OrderButton->SetNavDown(1);
  kit_view_set_bounds(p, {0, 0, 212, 245});
  kit_group_focus(p, p->OrderButton);
}

void panel_mark(XObject* self) {
  PhotoPanel* p = as_panel(self);
  for (XObject* o : {static_cast<XObject*>(p->SettingsButton), static_cast<XObject*>(p->StartButton),
                     static_cast<XObject*>(p->SizeSlider), static_cast<XObject*>(p->LargeIcon),
                     static_cast<XObject*>(p->SmallIcon), static_cast<XObject*>(p->SizeFrame)})
    kit_mark(o);
}

int32_t panel_focus_changed(XObject* self, uint8_t focused) {
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass))
      kit_text_set(b->HelpText, nullptr);
  }
  return r;
}

void panel_set_active(XObject* self, uint8_t active) {
  PhotoPanel* p = as_panel(self);
  MediaBrowserPanel::BaseSetActive(self, active);
  kit_ctrl_enable(p->OrderButton, active);
  kit_ctrl_enable(p->SizeSlider, active);
  kit_view_show(p->SizeSlider, active);
  kit_ctrl_enable(p->StartButton, active);
  kit_ctrl_enable(p->SettingsButton, active);
  kit_ctrl_enable(p->FolderButton, active);
  kit_group_focus(p, p->OrderButton);
}

void centre_on_screen(Core::View* v) {
  const int32_t w = kit_view_width(v), h = kit_view_height(v);
  kit_set_bounds(v, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
}

void panel_order_dialog(XObject* self) {
  PhotoPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<MultiMedia::DisplayOrderPopup*>(kit_new(&MultiMedia::DisplayOrderPopupClass, nullptr));
  if (!d) return;
  d->ValueRef = p->OrderRef;
  centre_on_screen(d);
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  kit_modal_begin(d);
}

void panel_open_settings(XObject* self) {
  PhotoPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<MultiMedia::PhotoSettings*>(kit_new(&MultiMedia::PhotoSettingsClass, nullptr));
  if (!d) return;
  centre_on_screen(d);
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  PhotoSettings_TakeSettings(d, MediaSettingsClass::Get());
  kit_modal_begin(d);
}

void panel_start_viewer(XObject* self) {
  if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass)) b->OpenViewer(1);
}

void panel_order_changed(XObject* self, XObject*) {
  PhotoPanel* p = as_panel(self);
  if (!kit_ref_bound(p->OrderRef)) return;
  const int32_t v = kit_ref_get(p->OrderRef);
  const int32_t h = static_cast<int32_t>(static_cast<uint32_t>(v) >> 16);
  if (p->SizeSlider->Value != h - 1) p->SizeSlider->SetValue(h ^ 1);
  const int32_t order = v & 0xFFFF;
  p->OrderButton->SetCaption(DisplayOrder_Caption(order));
}

}  // namespace

namespace MultiMedia {

const GridLayout* PhotoGrid_Layout(int16_t mode) {
  if (mode < 0 || mode > 4 || mode == kNoGrid) return nullptr;
  return &kLayouts[mode];
}
int16_t PhotoGrid_ModeFor(int32_t size, bool folders) {
  const bool large = size == 1;
  if (folders) return large ? 3 : 4;
  return large ? 0 : 1;
}

KeyRouters::KeyRoutingFormKitClass PhotoGridClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::PhotoGrid", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(PhotoGrid), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = grid_init;
                                                       c.Done = grid_done;
                                                       c.Mark = grid_mark;
                                                       c.HandleEvent = PhotoGrid_HandleEvent;
                                                       c.OnFocusChanged = grid_focus_changed;
                                                     });

MediaBrowserPanelKitClass PhotoPanelClass = widget_class<MediaBrowserPanelKitClass>(
    "MultiMedia::PhotoPanel", &MediaBrowserPanelClass, sizeof(PhotoPanel), [](MediaBrowserPanelKitClass& c) {
      c.Init = panel_init;
      c.Mark = panel_mark;
      c.OnFocusChanged = panel_focus_changed;
      c.SetActive = panel_set_active;
      c.OpenOrderDialog = panel_order_dialog;
      c.OpenSettings = panel_open_settings;
      c.StartViewer = panel_start_viewer;
      c.OrderChanged = panel_order_changed;
    });

}  // namespace MultiMedia

// ---- Geometry and layout -------------------------------------------------------------------------

KitRect PhotoGrid_CellRect(PhotoGrid* self, int32_t row, int32_t column) {
  const int32_t x = self->OffsetX + self->LeftMargin + column * (self->CellWidth + self->HGap);
  const int32_t y = self->OffsetY + self->TopMargin + row * (self->CellHeight + self->VGap);
  return {x, y, x + self->CellWidth, y + self->CellHeight};
}

static KitRect cell_bounds(PhotoGrid* g, int32_t r, int32_t c) {
  const KitRect p = PhotoGrid_CellRect(g, r, c);
  return {p.x1 - g->Border, p.y1 - g->Border, p.x2 + g->Border, p.y2 + g->Border};
}

void PhotoGrid_SetLayout(PhotoGrid* self, int16_t mode) {
  if (mode == self->LayoutMode) return;
  self->LayoutMode = mode;
  if (mode == MultiMedia::kNoGrid) return;
  const GridLayout* l = MultiMedia::PhotoGrid_Layout(mode);
  if (!l) return;
  // Every cell of the old layout goes (an empty one too: hidden cells kept would pile up in the grid).
  for (int32_t r = 0; r < self->AllocRows; ++r) {
    for (int32_t c = 0; c < self->AllocColumns; ++c) {
      if (SkinBin::Thumbnail* t = self->Cells[r][c]; t && t->parent == self) kit_group_remove(t);
      self->Cells[r][c] = nullptr;
    }
  }
  self->Rows = l->rows;
  self->Columns = l->columns;
  self->CellWidth = l->width;
  self->CellHeight = l->height;
  self->HGap = l->hgap;
  self->VGap = l->vgap;
  self->LeftMargin = l->left;
  self->RightMargin = l->right;
  self->TopMargin = l->top;
  self->BottomMargin = l->bottom;
  self->OffsetX = self->OffsetY = 0;
  uint32_t g[14] = {};
  const int32_t got = TMW_GetThumbnailGrid(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10],
                                           &g[11], &g[12], &g[13]);
  if (got != 0) std::printf("TMW_GetThumbnailGrid returned error code %d\n", static_cast<int>(got));
  const KitRect screen = kit_view_screen(self);
  const int32_t set = TMW_SetThumbnailGrid(
      static_cast<uint32_t>(self->Rows), static_cast<uint32_t>(self->Columns),
      static_cast<uint32_t>(screen.x1 + self->OffsetX), static_cast<uint32_t>(screen.y1 + self->OffsetY),
      static_cast<uint32_t>(self->Spare[0]), static_cast<uint32_t>(self->Spare[1]),
      static_cast<uint32_t>(self->LeftMargin), static_cast<uint32_t>(self->TopMargin),
      static_cast<uint32_t>(self->RightMargin), static_cast<uint32_t>(self->BottomMargin),
      static_cast<uint32_t>(self->CellWidth), static_cast<uint32_t>(self->CellHeight),
      static_cast<uint32_t>(self->HGap), static_cast<uint32_t>(self->VGap));
  if (set != 0) {
    std::printf("\n\nTMW_SetThumbnailGrid called with rows %d, columns %d, returned error code %d\n\n",
                static_cast<int>(self->Rows), static_cast<int>(self->Columns), static_cast<int>(set));
  }
  for (int32_t c = 0; c < self->Columns; ++c) {
    for (int32_t r = 0; r < self->Rows; ++r) {
      auto* t = static_cast<SkinBin::Thumbnail*>(kit_new(&SkinBin::ThumbnailClass, self));
      if (!t) continue;
      t->FocusFrame = self->CellFrame;
      t->Navigator = self->CellNavigator;
      t->OnSetMarkVisible(0);
      t->OnSetBorderColor(MultiMedia::kCellBorderColour);
      t->OnFocus = kit_slot(self, PhotoGrid_OnCellFocused);
      t->OnActivate = kit_slot(self, PhotoGrid_OpenEditDialog);
      t->PhotoId = -1;
      t->SetNavDown(1);
      t->SetNavUp(r != 0);
      t->SetNavRight(!last_cell(self, r, c));
      t->SetNavLeft(!(r == 0 && c == 0));
      self->Cells[r][c] = t;
    }
  }
  for (int32_t c = 0; c < self->Columns; ++c) {
    for (int32_t r = 0; r < self->Rows; ++r) {
      if (SkinBin::Thumbnail* t = self->Cells[r][c]) {
        kit_set_bounds(t, cell_bounds(self, r, c));
        kit_group_add(self, t);
      }
    }
  }
  // From the bottom: the backdrop, the navigator, the focus frame, the cells.
  kit_group_insert_above(self->CellFrame, self->Backdrop);
  kit_group_insert_above(self->CellNavigator, self->Backdrop);
  if (self->first != self->Backdrop) {
    Core::View* bottom = self->first;
    kit_group_insert_above(bottom, self->Backdrop);
    // The views that were below the backdrop go above it, in their order.
    while (self->first != self->Backdrop) kit_group_insert_above(self->first, self->Backdrop);
  }
  self->FocusRow = self->FocusColumn = 0;
  focus_cell(self, 0, 0);
}

void PhotoGrid_ClearThumbnails(PhotoGrid* self) {
  for (int32_t r = 0; r < self->Rows; ++r) {
    for (int32_t c = 0; c < self->Columns; ++c) {
      std::printf("trace: photo grid clears cell %d, %d\n", static_cast<int>(r), static_cast<int>(c));
      if (SkinBin::Thumbnail* t = cell(self, r, c)) kit_view_show(t, 0);
      TMW_RenderThumbnail(static_cast<uint32_t>(r), static_cast<uint32_t>(c), -1);
    }
  }
  self->LastCellEntry = -1;
}

// ---- Entries -------------------------------------------------------------------------------------

bool PhotoGrid_IncludeFolders(PhotoGrid* self) { return kit_ref_get(self->FolderViewRef) != 0; }

int32_t PhotoGrid_TotalEntries(PhotoGrid* self) {
  const int32_t photos = TMW_Photos_QueryPhotoCount(self->Photos);
  return PhotoGrid_IncludeFolders(self) ? photos + TMW_Photos_QueryFolderCount(self->Photos) : photos;
}
int32_t PhotoGrid_PhotoCount(PhotoGrid* self) { return TMW_Photos_QueryPhotoCount(self->Photos); }

static int32_t entry(PhotoGrid* g, int32_t index) {
  if (index < 0 || index >= PhotoGrid_TotalEntries(g)) return -1;
  return TMW_Photos_GetEntry(g->Photos, index, PhotoGrid_IncludeFolders(g) ? 1 : 0);
}
static int32_t index_of(PhotoGrid* g, int32_t id) {
  if (id < 0) return -1;
  int32_t at = TMW_Photos_IndexOf(g->Photos, id);
  // The list is fetched lazily: fetch on until the id shows or the list ends.
  for (int32_t i = g->Photos->LastIndex + 1; at < 0 && i < PhotoGrid_TotalEntries(g); ++i) {
    if (entry(g, i) == id) at = i;
    if (entry(g, i) < 0) break;
  }
  return at;
}

int32_t PhotoGrid_FirstEntry(PhotoGrid* self) { return entry(self, 0); }
int32_t PhotoGrid_LastEntry(PhotoGrid* self) {
  return TMW_Photos_QueryLastEntry(self->Photos, PhotoGrid_IncludeFolders(self) ? 1 : 0);
}
int32_t PhotoGrid_NextEntry(PhotoGrid* self, int32_t id) {
  const int32_t i = index_of(self, id) + 1;
  if (i <= 0 || i >= PhotoGrid_TotalEntries(self)) return PhotoGrid_FirstEntry(self);
  return entry(self, i);
}
int32_t PhotoGrid_PrevEntry(PhotoGrid* self, int32_t id) {
  const int32_t i = index_of(self, id) - 1;
  if (i < 0) return PhotoGrid_LastEntry(self);
  return entry(self, i);
}
int32_t PhotoGrid_EntryAt(PhotoGrid* self, int32_t row, int32_t column, int32_t base) {
  const int32_t i = base + row * self->Columns + column;
  return i < PhotoGrid_TotalEntries(self) ? entry(self, i) : -1;
}
int32_t PhotoGrid_EntryRowAbove(PhotoGrid* self, int32_t row, int32_t column) {
  int32_t id = PhotoGrid_CellId(self, row, column);
  const int32_t last = PhotoGrid_LastEntry(self);
  for (int32_t k = 0; k < self->Columns; ++k) {
    id = PhotoGrid_PrevEntry(self, id);
    if (id == last) return -1;
  }
  return id;
}
int32_t PhotoGrid_PageOfIndex(PhotoGrid* self, int32_t index) {
  const int32_t per_page = self->Rows * self->Columns;
  if (index == -1 || per_page == 0) return 1;
  return (index + 1 + per_page - 1) / per_page;
}
int32_t PhotoGrid_FirstEntryOfPage(PhotoGrid* self, int32_t page) {
  if (page == 1) return PhotoGrid_FirstEntry(self);
  const int32_t i = (page - 1) * self->Rows * self->Columns;
  if (!(i - 1 >= 0 && i - 1 < PhotoGrid_TotalEntries(self))) return -1;
  return TMW_Photos_GetEntry(self->Photos, i, 0);
}
int32_t PhotoGrid_LastShownEntry(PhotoGrid* self) {
  for (int32_t r = self->Rows - 1; r >= 0; --r) {
    for (int32_t c = self->Columns - 1; c >= 0; --c) {
      if (const int32_t id = PhotoGrid_CellId(self, r, c); id != -1) return id;
    }
  }
  return -1;
}
bool PhotoGrid_RowContains(PhotoGrid* self, int32_t row, int32_t id) {
  for (int32_t c = 0; c < self->Columns; ++c) {
    if (PhotoGrid_CellId(self, row, c) == id) return true;
  }
  return false;
}
int32_t PhotoGrid_RingCount(PhotoGrid* self, int32_t row, int32_t column) {
  return std::max({self->Columns - column - 1, column, self->Rows - row - 1, row});
}
bool PhotoGrid_IsMediaPresent(PhotoGrid*) {
  int32_t present = 0;
  if (TMW_IsMediaPresent(&present) == 0 && present) {
    std::printf("TMW reports that media is present as %d\n", static_cast<int>(present));
    return true;
  }
  std::printf("TMW reports that media is not present\n");
  return false;
}
int32_t PhotoGrid_CellId(PhotoGrid* self, int32_t row, int32_t column) {
  if (row >= self->Rows || column >= self->Columns) return -1;
  SkinBin::Thumbnail* t = cell(self, row, column);
  return t ? t->PhotoId : -1;
}

// ---- Filling -------------------------------------------------------------------------------------

int32_t PhotoGrid_ShowCell(PhotoGrid* self, int32_t row, int32_t column, int32_t id) {
  SkinBin::Thumbnail* t = cell(self, row, column);
  if (!t) return id;
  const uint32_t r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(column);
  if (id < 0) {
    t->PhotoId = -1;
    kit_view_show(t, 0);
    std::printf("Calling TMW_RenderThumbnail with row, col, photoid: %d, %d, %d\n", static_cast<int>(row),
                static_cast<int>(column), -1);
    TMW_RenderThumbnail(r, c, -1);
  } else {
    kit_view_show(t, 1);
    t->PhotoId = id;
    if (is_folder(id)) {
      TMW_RenderThumbnail(r, c, -1);
      Core::String* label = kit_string_int(id & ~kMediaFolderBit);
      char* name = nullptr;
      if (TMW_GetDirectoryInfo(kMediaPhotos, id & ~kMediaFolderBit, &name) == 0 && name) {
        std::printf(" calling TMW_GetDirectoryInfo get folder name as %s\n", name);
        label = kit_string_bytes(name, static_cast<uint32_t>(std::strlen(name)));
      } else {
        std::printf("!! Unable to get photo directory info!\n");
      }
      t->OnSetLabel(label);
      t->OnSetPlaceholder(1);
      t->OnActivate = kit_slot(self, PhotoGrid_OnFolderSelected);
    } else {
      const int32_t rendered = TMW_RenderThumbnail(r, c, id);
      if (rendered != 0) {
        std::printf("TMW_RenderThumbnail called with %d, %d, %d returned error code %d\n", static_cast<int>(row),
                    static_cast<int>(column), static_cast<int>(id), static_cast<int>(rendered));
      }
      t->OnActivate = kit_slot(self, PhotoGrid_OpenEditDialog);
      int32_t member = 0;
      bool left_out = true;
      if (const int32_t got = TMW_GetSlideShowMembership(id, &member); got != 0) {
        std::printf("TMW_GetSlideShowMembership called with %d returned error code %d\n", static_cast<int>(id),
                    static_cast<int>(got));
      } else {
        left_out = member != 0;
      }
      PhotoInfo_Load(self->Info, id);
      if (t->Placeholder) t->OnSetPlaceholder(0);
      t->OnSetSecondMarkVisible(0);
      if (self->Info->HasDecodedDimensions) {
        t->OnSetPhoto(nullptr);
        t->OnSetMarkVisible(0);
      } else {
        t->OnSetMarkVisible(1);
        const bool large = self->LayoutMode == 0 || self->LayoutMode == 3;
        t->OnSetPhoto(large ? &kPhotoNoThumbnailLarge : &kPhotoNoThumbnailSmall);
      }
      t->OnSetImage(&kPhotoLeftOut);
      t->OnSetImageVisible(left_out ? 1 : 0);
    }
    kit_set_bounds(t, cell_bounds(self, row, column));
  }
  if (last_cell(self, row, column)) self->LastCellEntry = id;
  return id;
}

int32_t PhotoGrid_FillRow(PhotoGrid* self, int32_t row, int32_t id) {
  const int32_t first = PhotoGrid_FirstEntry(self);
  for (int32_t c = 0; c < self->Columns; ++c) {
    PhotoGrid_ShowCell(self, row, c, id);
    id = PhotoGrid_NextEntry(self, id);
    if (id == first || id < 0) {
      // The list is exhausted: the rest of the row and every row below stay empty.
      for (int32_t k = c + 1; k < self->Columns; ++k) PhotoGrid_ShowCell(self, row, k, -1);
      for (int32_t r = row + 1; r < self->Rows; ++r) {
        for (int32_t k = 0; k < self->Columns; ++k) PhotoGrid_ShowCell(self, r, k, -1);
      }
      PhotoGrid_UpdateRowNavigation(self, row);
      return -1;
    }
  }
  PhotoGrid_UpdateRowNavigation(self, row);
  return id;
}

void PhotoGrid_FillRing(PhotoGrid* self, int32_t k, int32_t base) {
  const int32_t r0 = self->FocusRow, c0 = self->FocusColumn;
  const int32_t top = r0 - k, left = c0 - k;
  auto show = [&](int32_t r, int32_t c) {
    if (r >= 0 && c >= 0 && r < self->Rows && c < self->Columns)
      PhotoGrid_ShowCell(self, r, c, PhotoGrid_EntryAt(self, r, c, base));
  };
  if (top >= 0) {
    for (int32_t c = left; c <= left + 2 * k; ++c) show(top, c);
  }
  if (c0 + k < self->Columns) {
    for (int32_t r = top + 1; r <= top + 2 * k - 1; ++r) show(r, c0 + k);
  }
  if (r0 + k < self->Rows) {
    for (int32_t c = left + 2 * k; c >= left; --c) show(r0 + k, c);
  }
  if (left >= 0) {
    for (int32_t r = top + 2 * k - 1; r >= top + 1; --r) show(r, left);
  }
}

int32_t PhotoGrid_FillGrid(PhotoGrid* self, int32_t id, int32_t kind) {
  if (kind == 1) {
    if (self->Rows < 1 || id == -1) return 0;
    for (int32_t r = 0; r < self->Rows; ++r) {
      id = PhotoGrid_FillRow(self, r, id);
      if (id == -1) return r < self->Rows - 1 ? 1 : 0;
    }
    return 0;
  }
  if (kind == 2) {
    if (id == -1) return 0;
    const int32_t base = index_of(self, id);
    if (base < 0) return 0;
    PhotoGrid_ShowCell(self, self->FocusRow, self->FocusColumn,
                       PhotoGrid_EntryAt(self, self->FocusRow, self->FocusColumn, base));
    const int32_t rings = PhotoGrid_RingCount(self, self->FocusRow, self->FocusColumn);
    for (int32_t k = 1; k <= rings; ++k) PhotoGrid_FillRing(self, k, base);
    for (int32_t r = 0; r < self->Rows; ++r) PhotoGrid_UpdateRowNavigation(self, r);
  }
  return 0;
}

void PhotoGrid_UpdateRowNavigation(PhotoGrid* self, int32_t row) {
  const int32_t first = PhotoGrid_FirstEntry(self), last = PhotoGrid_LastEntry(self);
  const bool has_first = PhotoGrid_RowContains(self, row, first);
  const bool has_last = PhotoGrid_RowContains(self, row, last);
  for (int32_t c = 0; c < self->Columns; ++c) {
    SkinBin::Thumbnail* t = cell(self, row, c);
    if (!t) continue;
    t->SetNavLeft(1);
    t->SetNavRight(t->PhotoId != last);
    t->SetNavUp(!has_first);
    t->SetNavDown(!has_last);
  }
  if (auto* t = kit_as<SkinBin::Thumbnail>(self->focus, SkinBin::ThumbnailClass)) {
    t->SetNavUp(t->UpArrow);
    t->SetNavDown(t->DownArrow);
    t->SetNavLeft(t->LeftArrow);
    t->SetNavRight(t->RightArrow);
  }
}

void PhotoGrid_Reload(PhotoGrid* self) {
  if (PhotoGrid_TotalEntries(self) < 1) {
    PhotoGrid_SetEnabled(self, 0);
    return;
  }
  if (self->CurrentPhoto == -1) {
    PhotoGrid_FillGrid(self, PhotoGrid_FirstEntryOfPage(self, 1), 1);
  } else {
    PhotoGrid_FillGrid(
        self, PhotoGrid_FirstEntryOfPage(self, PhotoGrid_PageOfIndex(self, index_of(self, self->CurrentPhoto))), 1);
    PhotoGrid_FocusPhoto(self, self->CurrentPhoto);
  }
  int32_t aspect = 0;
  if (TMW_GetPathProperty(0, kAspectProperty, &aspect) == 0 && aspect == kAspectStored)
    TMW_SetPathProperty(0, kAspectProperty, kAspectStored);
}

// Focuses the focused cell again through another one, so that it gains the focus.
static void refocus(PhotoGrid* g) {
  if (g->FocusRow == 0 && g->FocusColumn == 0) {
    focus_cell(g, g->Rows - 1, g->Columns - 1);
  } else {
    focus_cell(g, 0, 0);
  }
  focus_cell(g, g->FocusRow, g->FocusColumn);
}

void PhotoGrid_FocusPhoto(PhotoGrid* self, int32_t id) {
  for (int32_t r = 0; r < self->Rows; ++r) {
    for (int32_t c = 0; c < self->Columns; ++c) {
      if (PhotoGrid_CellId(self, r, c) == id) {
        self->FocusRow = r;
        self->FocusColumn = c;
        refocus(self);
        return;
      }
    }
  }
  refocus(self);
}

void PhotoGrid_NextPage(PhotoGrid* self) {
  const int32_t a = PhotoGrid_LastShownEntry(self);
  if (a == PhotoGrid_LastEntry(self)) return;
  PhotoGrid_FillGrid(self, PhotoGrid_NextEntry(self, a), 2);
  if (PhotoGrid_CellId(self, self->FocusRow, self->FocusColumn) == -1) {
    PhotoGrid_FocusPhoto(self, PhotoGrid_LastShownEntry(self));
  } else {
    refocus(self);
  }
}

void PhotoGrid_PreviousPage(PhotoGrid* self) {
  const int32_t first = PhotoGrid_CellId(self, 0, 0);
  if (first == PhotoGrid_FirstEntry(self)) return;
  PhotoGrid_FillGrid(self, PhotoGrid_FirstEntryOfPage(self, PhotoGrid_PageOfIndex(self, index_of(self, first) - 1)), 2);
  refocus(self);
}

void PhotoGrid_ScrollUp(PhotoGrid* self) {
  for (int32_t r = self->Rows - 1; r >= 1; --r) PhotoGrid_FillRow(self, r, PhotoGrid_CellId(self, r - 1, 0));
  PhotoGrid_FillRow(self, 0, PhotoGrid_EntryRowAbove(self, 1, 0));
  focus_cell(self, std::min(self->FocusRow + 1, self->Rows - 1), self->FocusColumn);
}

void PhotoGrid_ScrollDown(PhotoGrid* self) {
  for (int32_t r = 0; r <= self->Rows - 2; ++r) PhotoGrid_FillRow(self, r, PhotoGrid_CellId(self, r + 1, 0));
  PhotoGrid_FillRow(self, self->Rows - 1,
                    PhotoGrid_NextEntry(self, PhotoGrid_CellId(self, self->Rows - 2, self->Columns - 1)));
  focus_cell(self, std::max(self->FocusRow - 1, 0), self->FocusColumn);
}

// ---- Keys ----------------------------------------------------------------------------------------

int32_t PhotoGrid_HandleEvent(XObject* self, XObject* event) {
  PhotoGrid* g = as_grid(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!k || g->LayoutMode == MultiMedia::kNoGrid) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  SkinBin::Thumbnail* t = focused_cell(g);
  const int32_t r = g->FocusRow, c = g->FocusColumn;
  switch (k->Code) {
    case 4:
      if (!t || !t->UpArrow) break;
      if (r == 0) {
        if (PhotoGrid_CellId(g, 0, 0) != PhotoGrid_FirstEntry(g)) PhotoGrid_ScrollUp(g);
      } else {
        g->FocusRow = r - 1;
      }
      break;
    case 5:
      if (!t || !t->DownArrow) break;
      if (r == g->Rows - 1) {
        if (!PhotoGrid_RowContains(g, r, PhotoGrid_LastEntry(g))) PhotoGrid_ScrollDown(g);
      } else {
        g->FocusRow = r + 1;
      }
      break;
    case 6:
      if (!t || !t->LeftArrow) break;
      if (c == 0) return kit_pass_to_owner(self, event);
      g->FocusColumn = c - 1;
      break;
    case 7:
      if (!t || !t->RightArrow) break;
      if (last_cell(g, r, c)) {
        PhotoGrid_ScrollDown(g);
        g->FocusColumn = 0;
      } else if (c == g->Columns - 1) {
        g->FocusRow = r + 1;
        g->FocusColumn = 0;
      } else {
        g->FocusColumn = c + 1;
      }
      break;
    case 36: PhotoGrid_PreviousPage(g); break;
    case 37: PhotoGrid_NextPage(g); break;
    case 79:
      if (g->InfoFloater) {
        PhotoGrid_CloseInfoFloater(g);
      } else if (t && t->PhotoId >= 0 && !is_folder(t->PhotoId)) {
        PhotoGrid_OpenInfoFloater(g);
      }
      break;
    default: return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  focus_cell(g, g->FocusRow, g->FocusColumn);
  if (PhotoGrid_CellId(g, g->FocusRow, g->FocusColumn) == -1) {
    g->FocusColumn = 0;
    focus_cell(g, g->FocusRow, 0);
  }
  return 1;
}

// ---- Properties and bindings ---------------------------------------------------------------------

int32_t PhotoGrid_GetCurrentPhoto(XObject* self) { return as_grid(self)->CurrentPhoto; }
void PhotoGrid_SetCurrentPhoto(XObject* self, int32_t id) {
  PhotoGrid* g = as_grid(self);
  if (id == g->CurrentPhoto) return;
  g->CurrentPhoto = id;
  kit_ref_notify(KitIntRef{g, PhotoGrid_GetCurrentPhoto, PhotoGrid_SetCurrentPhoto});
}

void PhotoGrid_SetOrderRef(PhotoGrid* self, const KitIntRef& ref) {
  if (kit_ref_same(self->OrderRef, ref)) return;
  const KitSlot observer = kit_slot(self, PhotoGrid_OnOrderChanged);
  kit_ref_detach(self->OrderRef, observer);
  self->OrderRef = ref;
  kit_ref_attach(self->OrderRef, observer);
  if (kit_ref_bound(self->OrderRef)) PhotoGrid_OnOrderChanged(self, nullptr);
}

void PhotoGrid_SetFolderViewRef(PhotoGrid* self, const KitBoolRef& ref) {
  if (kit_ref_same(self->FolderViewRef, ref)) return;
  const KitSlot observer = kit_slot(self, PhotoGrid_OnFolderViewChanged);
  kit_ref_detach(self->FolderViewRef, observer);
  self->FolderViewRef = ref;
  kit_ref_attach(self->FolderViewRef, observer);
}

// ---- Slots ---------------------------------------------------------------------------------------

static void forget_entries(PhotoGrid* g) { g->Photos->LastIndex = -1; }

void PhotoGrid_OnMediaRemoved(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  for (int32_t r = 0; r < g->Rows; ++r) {
    for (int32_t c = 0; c < g->Columns; ++c) {
      if (SkinBin::Thumbnail* t = cell(g, r, c)) kit_view_show(t, 0);
    }
  }
  forget_entries(g);
  g->CurrentPhoto = -1;
  g->LastCellEntry = -1;
}

void PhotoGrid_OnOrderChanged(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  if (!kit_ref_bound(g->OrderRef) || !PhotoGrid_IsMediaPresent(g)) return;
  const int32_t v = kit_ref_get(g->OrderRef);
  const uint32_t order = static_cast<uint32_t>(v) & 0xFFFF;
  if (const int32_t r = TMW_SetPhotoOrder(order); r != 0)
    std::printf("!! Unable to set photo order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
  const bool folder_view = MediaSettingsClass::GetPhotoFolderView(settings()) != 0;
  if (folder_view) {
    if (const int32_t r = TMW_SetDirectoryOrder(kMediaPhotos, order); r != 0)
      std::printf("!! Unable to set dir order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
  }
  PhotoGrid_SetLayout(g,
                      MultiMedia::PhotoGrid_ModeFor(static_cast<int32_t>(static_cast<uint32_t>(v) >> 16), folder_view));
  forget_entries(g);
  PhotoGrid_Reload(g);
}

// The stored folder as the middleware's path; false when it does not fit `size` bytes with its NUL.
static bool folder_path(Core::String* path, char* out, uint32_t size) {
  std::memset(out, 0, size);
  const uint32_t n = kit_string_length(path);
  if (n >= size || n >= TMW_MEDIA_PATH_BYTES) return false;
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(kit_string_at(path, i));
  return true;
}

void PhotoGrid_OnFolderViewChanged(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  if (!kit_ref_bound(g->FolderViewRef) || !PhotoGrid_IsMediaPresent(g)) return;
  char path[TMW_MEDIA_PATH_BYTES];
  const bool fits = folder_path(MediaSettingsClass::GetPhotoFolder(settings()), path, sizeof path);
  const int32_t recursive = MediaSettingsClass::GetPhotoFolderView(settings()) ? 0 : 1;
  if (!fits || TMW_SetPhotoDirectory(0, path, recursive) != 0 || TMW_StartMediaScan(kMediaPhotos) != 0) {
    std::printf("!! Unable to set/scan photo directory!\n");
  }
  PhotoGrid_SetEnabled(g, 0);
  forget_entries(g);
}

void PhotoGrid_OnFolderSelected(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  SkinBin::Thumbnail* t = focused_cell(g);
  if (!t || !is_folder(t->PhotoId)) return;
  Core::String* separator = MediaSettings_RootPath();
  Core::String* path = MediaSettingsClass::GetPhotoFolder(settings());
  const uint32_t n = kit_string_length(path), sn = kit_string_length(separator);
  bool ends = n >= sn;
  for (uint32_t i = 0; ends && i < sn; ++i) ends = kit_string_at(path, n - sn + i) == kit_string_at(separator, i);
  if (!ends) path = cat(path, separator);
  path = cat(path, t->Label);
  std::printf("trace: photo grid enters folder of %u characters\n", static_cast<unsigned>(kit_string_length(path)));
  char buffer[MultiMedia::kFolderPathBytes];
  // A path the middleware cannot take (256 bytes with its NUL) is refused: the folder stays as it was.
  if (!folder_path(path, buffer, sizeof buffer)) {
    std::printf("!! Unable to set/scan photo directory!\n");
    return;
  }
  forget_entries(g);
  if (TMW_SetPhotoDirectory(0, buffer, 0) != 0 || TMW_StartMediaScan(kMediaPhotos) != 0)
    std::printf("!! Unable to set/scan photo directory!\n");
  PhotoGrid_SetEnabled(g, 0);
  MediaSettingsClass::SetPhotoFolder(settings(), path);
  kit_ref_notify(MediaSettings_PhotoFolderRef());
}

void PhotoGrid_OnCellFocused(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  MultiMedia::MediaBrowser* browser = MediaBrowser::Of(g);
  SkinBin::Thumbnail* t = focused_cell(g);
  if (!t || t->PhotoId < 0) return;
  Core::String* help = nullptr;
  if (is_folder(t->PhotoId)) {
    help = cat(kit_string_int((t->PhotoId & ~kMediaFolderBit) + 1), fixed(kPhotoTexts_DATE_SEPARATOR));
    help = cat(help, kit_string_int(PhotoGrid_TotalEntries(g) - PhotoGrid_PhotoCount(g)));
    help = cat(cat(help, fixed(kPhotoTexts_HELP_SEPARATOR)), t->Label);
  } else {
    PhotoInfo_Load(g->Info, t->PhotoId);
    PhotoGrid_SetCurrentPhoto(g, t->PhotoId);
    help = cat(position_text(g), fixed(kPhotoTexts_HELP_SEPARATOR));
    help = cat(cat(help, g->Info->DateText), fixed(kPhotoTexts_HELP_SEPARATOR));
    help = cat(help, g->Info->DisplayPath);
  }
  if (browser) kit_ref_set(g->HelpTextRef, browser->focus == g ? help : kit_string_c(""));
  if (g->InfoFloater) {
    if (is_folder(t->PhotoId)) {
      PhotoGrid_CloseInfoFloater(g);
    } else {
      PhotoGrid_OpenInfoFloater(g);
    }
  }
}

void PhotoGrid_OpenEditDialog(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  auto* d = static_cast<MultiMedia::ModifyPhotoInBrowser*>(kit_new(&MultiMedia::ModifyPhotoInBrowserClass, nullptr));
  if (!d) return;
  d->Grid = g;
  if (!g->InfoFloater) {
    centre_dialog(g, d);
  } else {
    centre_pair(g, d);
  }
  d->closed = kit_slot(g, PhotoGrid_OnEditDialogClosed);
  kit_view_show(g->Backdrop, 1);
  kit_group_add(g, d);
  if (g->InfoFloater) place_below(g, g->InfoFloater, d);
  PhotoGrid_SetLayout(g, MultiMedia::kNoGrid);
  PhotoGrid_ClearThumbnails(g);
  ModifyPhotoInBrowser_ShowPhoto(d);
  kit_modal_begin(d);
}

void PhotoGrid_OnEditDialogClosed(XObject* self, XObject* dialog) {
  PhotoGrid* g = as_grid(self);
  if (auto* v = kit_as<Core::View>(dialog, Core::ViewClass); v && v->parent == g) kit_group_remove(v);
  if (g->InfoFloater) {
    const KitRect b = g->InfoFloater->bounds;
    kit_set_bounds(g->InfoFloater, {b.x1, b.y1, b.x2, b.y1 + 357});
    place_below(g, g->InfoFloater, g->CellNavigator);
  }
  kit_view_show(g->Backdrop, 0);
  if (!g->KeepOnDisable) PhotoGrid_SetEnabled(g, 1);
}

void PhotoGrid_OnInfoFloaterClosed(XObject* self, XObject* floater) {
  PhotoGrid* g = as_grid(self);
  if (floater == g->InfoFloater) g->InfoFloater = nullptr;
}

void PhotoGrid_ViewFullScreen(PhotoGrid* self) {
  if (self->InfoFloater) PhotoGrid_CloseInfoFloater(self);
  if (MultiMedia::MediaBrowser* b = MediaBrowser::Of(self)) b->OpenViewer(0);
}

void PhotoGrid_OpenInfoFloater(PhotoGrid* self) {
  MultiMedia::PhotoInfoFloater* f = self->InfoFloater;
  if (!f) {
    f = static_cast<MultiMedia::PhotoInfoFloater*>(kit_new(&MultiMedia::PhotoInfoFloaterClass, nullptr));
    if (!f) return;
    f->ClosedSlot = kit_slot(self, PhotoGrid_OnInfoFloaterClosed);
    self->InfoFloater = f;
    kit_group_add(self, f);
    place_below(self, f, self->CellNavigator);
  }
  const int32_t m = f->Margin;
  const int32_t fw = kit_view_width(f), fh = kit_view_height(f);
  const KitRect pic = PhotoGrid_CellRect(self, self->FocusRow, self->FocusColumn);
  int32_t x = 0;
  if (self->FocusColumn < self->Columns - self->Columns / 2) {
    x = pic.x2 + self->HGap / 2 - m;
  } else {
    x = pic.x1 - fw - self->HGap / 2 + m;
  }
  const int32_t rows = self->Rows > 1 ? self->Rows - 1 : 1;
  const int32_t step = ((self->Rows - 1) * self->VGap + self->Rows * self->CellHeight + 2 * m - fh) / rows;
  const int32_t y = self->OffsetY + self->TopMargin + self->FocusRow * step - m;
  kit_set_bounds(f, {x, y, x + fw, y + fh});
  if (MultiMedia::ModifyPhotoInBrowser* d = edit_dialog(self)) {
    centre_pair(self, d);
    ModifyPhotoInBrowser_ClearThumbnail(d);
    ModifyPhotoInBrowser_ShowPhoto(d);
    if (self->Backdrop->visible) place_below(self, f, d);
  }
  Core::String* caption = cat(position_text(self), fixed(kPhotoTexts_CAPTION_CLOSE));
  PhotoInfoFloater_SetHeader(f, caption);
  SkinBin::Thumbnail* t = focused_cell(self);
  PhotoInfoFloater_Fill(f, t ? t->PhotoId : self->CurrentPhoto);
}

void PhotoGrid_CloseInfoFloater(PhotoGrid* self) {
  if (self->InfoFloater) {
    if (self->InfoFloater->parent == self) kit_group_remove(self->InfoFloater);
    kit_timer_enable(self->InfoFloater->HideTimer, 0);
    self->InfoFloater = nullptr;
  }
  if (MultiMedia::ModifyPhotoInBrowser* d = edit_dialog(self)) {
    centre_dialog(self, d);
    ModifyPhotoInBrowser_ClearThumbnail(d);
    ModifyPhotoInBrowser_ShowPhoto(d);
  }
}

// ---- The panel's slider --------------------------------------------------------------------------

void PhotoPanel_OnSizeSliderChanged(XObject* self, XObject*) {
  PhotoPanel* p = as_panel(self);
  SkinBin::Slider* s = p->SizeSlider;
  const uint8_t left_before = s->LeftArrow;
  s->SetNavRight(s->Value == 0);
  s->SetNavLeft(s->Value != 0);
  if (s->LeftArrow == left_before || !kit_ref_bound(p->OrderRef)) return;
  const uint32_t v = static_cast<uint32_t>(kit_ref_get(p->OrderRef));
  kit_ref_set(p->OrderRef, static_cast<int32_t>((static_cast<uint32_t>(s->Value + 1) << 16) | (v & 0xFFFF)));
  kit_ref_notify(p->OrderRef);
}
