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
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/photo_edit.h"
#include "tvapp/gui/multimedia/photo_popups.h"
#include "tvapp/gui/multimedia/photo_settings.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::GridLayout;
using MultiMedia::kGridColumns;
using MultiMedia::kGridRows;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaBrowserPanel;
using MultiMedia::MediaSettingsClass;
using MultiMedia::PhotoGrid;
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

// The cast is unchecked: `self` must really be a PhotoGrid. That holds for the class slots and for
// the kit slots made with a grid as their object.
PhotoGrid* as_grid(XObject* self) { return static_cast<PhotoGrid*>(self); }
PhotoPanel* as_panel(XObject* self) { return static_cast<PhotoPanel*>(self); }
// The sign test comes first because -1, the id of an empty cell, has every bit set and would
// otherwise pass the folder-bit test.
bool is_folder(int32_t id) { return id >= 0 && (id & kMediaFolderBit) != 0; }
MultiMedia::MediaSettingsClass* settings() { return MediaSettingsClass::Get(); }

// Checks against the size of the Cells array, not the live Rows and Columns. A null result means
// either out of range or a slot without a thumbnail, so callers have to test it. CellId adds the
// check against the live layout.
SkinBin::Thumbnail* cell(PhotoGrid* g, int32_t r, int32_t c) {
  if (r < 0 || c < 0 || r >= kGridRows || c >= kGridColumns) return nullptr;
  return g->Cells[r][c];
}
SkinBin::Thumbnail* focused_cell(PhotoGrid* g) { return cell(g, g->FocusRow, g->FocusColumn); }
void focus_cell(PhotoGrid* g, int32_t r, int32_t c) {
  if (SkinBin::Thumbnail* t = cell(g, r, c)) kit_group_focus(g, t);
}
// Measured against the layout in force: with 3 rows and 4 columns it is true for (2, 3) alone.
bool last_cell(PhotoGrid* g, int32_t r, int32_t c) { return r == g->Rows - 1 && c == g->Columns - 1; }

// The edit dialog when it is the grid's focused child.
MultiMedia::ModifyPhotoInBrowser* edit_dialog(PhotoGrid* g) {
  // Goes by focus alone, so a dialog that is a child of the grid but not its focused child is not
  // found.
  return kit_as<MultiMedia::ModifyPhotoInBrowser>(g->focus, MultiMedia::ModifyPhotoInBrowserClass);
}

// The photo's position in the list as "n of m".
Core::String* position_text(PhotoGrid* g) {
  // IndexOf counts from zero and the text from one: index 4 among 120 photos gives 5 and 120. The
  // number comes from CurrentPhoto, not from the focused cell, so SetCurrentPhoto has to run
  // before this does.
  const int32_t index = Structures::TMW_Photos::IndexOf(g->Photos, g->CurrentPhoto);
  Core::String* t = cat(kit_string_int(index + 1), fixed(kPhotoTexts_COUNT_SEPARATOR));
  t = cat(cat(t, text(kPhotoTexts_OF_0)), fixed(kPhotoTexts_COUNT_SEPARATOR));
  return cat(t, kit_string_int(g->PhotoCount()));
}

// The dialog and the floater side by side in the middle of the grid.
void centre_pair(PhotoGrid* g, MultiMedia::ModifyPhotoInBrowser* d) {
  // Needs an open floater. The floater overlaps the dialog's right edge by the content inset plus
  // its own margin, and takes the dialog's height. With a grid 720 wide, a dialog of 300, a
  // floater of 250 and a margin of 10, x is (720 + 15 - 300 - 250 - 10) / 2 = 87 and the floater
  // starts at 87 + 300 - 25 = 362.
  MultiMedia::PhotoInfoFloater* f = g->InfoFloater;
  const int32_t dw = kit_view_width(d), dh = kit_view_height(d);
  int32_t x = (kit_view_width(g) + MultiMedia::kEditContentInset - dw - kit_view_width(f) - f->Margin) / 2;
  // The folder layouts begin their cells further right, with a left margin of 172 or 166 against
  // 36 or 30, and the pair moves right along with them.
  if (g->IncludeFolders()) x += 70;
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
  // The reference view must be a direct child of the grid; otherwise the stack is left as it is.
  // The kit call used here inserts above a view, so "below X" is written as "above X's lower
  // neighbour".
  if (!above || above->parent != g) return;
  if (above->prev) {
    kit_group_insert_above(view, above->prev);
  } else {
    // `above` is the bottom child: take it out and put it back above the view.
    kit_group_insert_above(above, view);
  }
}

}  // namespace

// ---- Init and the rest ---------------------------------------------------------------------------

void PhotoGrid::Init(XObject* self) {
  // LayoutMode starts at kNoGrid so that the first SetLayout with a real mode is not taken for a
  // repeat. The navigator and the focus frame are made here because SetLayout hands them to every
  // cell it creates and restacks them over the backdrop.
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
  // cell_bounds widens each cell by this many pixels on every side; CellRect itself leaves it out.
  g->Border = 1;
  g->CurrentPhoto = -1;
  g->Photos = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, g));
  // -1 tells OnSetEnabled that the cells need filling. ShowCell updates it whenever it writes the
  // bottom right cell.
  g->LastCellEntry = -1;
  kit_set_bounds(g, {0, 0, 720, 540});
}

void PhotoGrid::Done(XObject* self) {
  // The slots passed here must equal the ones SetOrderRef and SetFolderViewRef attached, or the
  // refs would keep an observer that points at a finished grid. HelpTextRef has no observer, so
  // resetting it is enough.
  PhotoGrid* g = as_grid(self);
  kit_ref_detach(g->OrderRef, kit_slot(g, PhotoGrid::OnOrderChanged));
  kit_ref_detach(g->FolderViewRef, kit_slot(g, PhotoGrid::OnFolderViewChanged));
  g->OrderRef = {};
  g->FolderViewRef = {};
  g->HelpTextRef = {};
  g->InfoFloater = nullptr;
}

void PhotoGrid::Mark(XObject* self) {
  PhotoGrid* g = as_grid(self);
  // Walks the whole Cells array rather than Rows x Columns, so the result does not depend on the
  // current layout. An object pointer or ref added to the grid needs its mark in this method as
  // well.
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

int32_t PhotoGrid::OnFocusChanged(XObject* self, uint8_t focused) {
  PhotoGrid* g = as_grid(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // The edit dialog takes the focus as a child of the grid and is shown side by side with the
  // floater, so the floater stays while that dialog is focused. Any other loss of focus closes it.
  if (!focused && !edit_dialog(g)) g->CloseInfoFloater();
  return r;
}

// Switching off drops to kNoGrid and blanks the middleware's thumbnails, unless KeepOnDisable is
// set. Switching on clears that flag and, if the order is bound and media is present, rebuilds
// whatever was dropped. Reload can call back in here with 0 when the list turns out to be empty.
void PhotoGrid::OnSetEnabled(uint8_t enabled) {
  kit_ctrl_enable(this, enabled);
  if (enabled) {
    KeepOnDisable = 0;
    if (kit_ref_bound(OrderRef) && IsMediaPresent()) {
      // A filled bottom right cell means the thumbnails are still in place and a reload can be
      // saved. A page too short to reach that cell also reads -1 and is filled again.
      if (LastCellEntry < 0) {
        // The bound value packs two numbers: the size in the high 16 bits and the order in the low
        // 16. 0x00010002 is size 1 with order 2.
        const int32_t v = kit_ref_get(OrderRef);
        SetLayout(PhotoGrid::ModeFor(v >> 16, IncludeFolders()));
        Reload();
      }
      PhotoGrid::OnCellFocused(this, nullptr);
    }
  } else if (!KeepOnDisable) {
    // kNoGrid leaves Rows, Columns and the cells alone, so ClearThumbnails can still walk the old
    // layout afterwards.
    SetLayout(MultiMedia::kNoGrid);
    if (IsMediaPresent()) ClearThumbnails();
  }
}

namespace {

// ---- The panel -----------------------------------------------------------------------------------

SkinBin::Button* panel_button(PhotoPanel* p, const KitRect& r, uint32_t caption, KitSlotFn action) {
  return p->NewButton(r, text(caption), action);
}

}  // namespace

// Goes through the class slot instead of calling PhotoPanel::OpenSettings directly, so a class
// that rebinds the slot gets its own dialog. Without a bound slot the press does nothing.
// OnStartPressed works the same way.
void PhotoPanel::OnSettingsPressed(XObject* self, XObject*) {
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::OpenSettings, &MultiMedia::PhotoPanelClass))
    op(self);
}
void PhotoPanel::OnStartPressed(XObject* self, XObject*) {
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::StartViewer, &MultiMedia::PhotoPanelClass))
    op(self);
}

void PhotoPanel::Init(XObject* self) {
  // OrderButton and PanelNavigator are used below but not created here, so the base class must
  // have set them up before this runs.
  PhotoPanel* p = as_panel(self);
  p->SettingsButton =
      panel_button(p, {10, 181, 200, 211}, kPhotoTexts_SETTINGS_BUTTON_0, PhotoPanel::OnSettingsPressed);
  p->StartButton = panel_button(p, {10, 146, 200, 176}, kPhotoTexts_START_BUTTON_0, PhotoPanel::OnStartPressed);
  p->StartButton->SetNavDown(1);
  p->SizeFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, p));
  kit_set_bounds(p->SizeFrame, {240, 100, 260, 120});
  p->SizeFrame->OnSetBitmap(&kPhotoSizeFrame);
  p->SizeSlider = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, p));
  kit_set_bounds(p->SizeSlider, {85, 75, 163, 105});
  // The slider has two positions. 0 stands for size 1, the large thumbnails whose icon is on the
  // left, and 1 stands for size 2, the small ones on the right.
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
  // Bound after the range and the value are set, so the setup calls above cannot reach
  // OnSizeSliderChanged and write to the order value.
  p->SizeSlider->OnValue = kit_slot(p, PhotoPanel::OnSizeSliderChanged);
  p->LargeIcon = kit_image(p, {10, 76, 66, 132}, &kPhotoSizeLarge);
  p->SmallIcon = kit_image(p, {180, 76, 208, 104}, &kPhotoSizeSmall);
  p->OrderButton->SetNavDown(1);
  kit_view_set_bounds(p, {0, 0, 212, 245});
  kit_group_focus(p, p->OrderButton);
}

void PhotoPanel::Mark(XObject* self) {
  PhotoPanel* p = as_panel(self);
  for (XObject* o : {static_cast<XObject*>(p->SettingsButton), static_cast<XObject*>(p->StartButton),
                     static_cast<XObject*>(p->SizeSlider), static_cast<XObject*>(p->LargeIcon),
                     static_cast<XObject*>(p->SmallIcon), static_cast<XObject*>(p->SizeFrame)})
    kit_mark(o);
}

int32_t PhotoPanel::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // Takes away the text that the grid's focused photo or folder left in the browser's help line. A
  // panel whose owner is not a MediaBrowser skips this.
  if (focused) {
    if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass))
      kit_text_set(b->HelpText, nullptr);
  }
  return r;
}

void PhotoPanel::OnSetActive(XObject* self, uint8_t active) {
  PhotoPanel* p = as_panel(self);
  // The base runs first, then the panel's own controls follow. The slider is hidden as well as
  // disabled, while the buttons are just disabled. The focus returns to the order button in both
  // directions, so a panel activated again starts there.
  MediaBrowserPanel::BaseSetActive(self, active);
  kit_ctrl_enable(p->OrderButton, active);
  kit_ctrl_enable(p->SizeSlider, active);
  kit_view_show(p->SizeSlider, active);
  kit_ctrl_enable(p->StartButton, active);
  kit_ctrl_enable(p->SettingsButton, active);
  kit_ctrl_enable(p->FolderButton, active);
  kit_group_focus(p, p->OrderButton);
}

namespace {

// Works with a screen of 960 x 540, wider than the 720 x 540 grid, because the dialogs are added
// to the panel's owner. A dialog of 400 x 300 gets {280, 120, 680, 420}.
void centre_on_screen(Core::View* v) {
  const int32_t w = kit_view_width(v), h = kit_view_height(v);
  kit_set_bounds(v, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
}

}  // namespace

void PhotoPanel::OpenOrderDialog(XObject* self) {
  PhotoPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<MultiMedia::DisplayOrderPopup*>(kit_new(&MultiMedia::DisplayOrderPopupClass, nullptr));
  if (!d) return;
  // The dialog gets the panel's own ref, so the panel, the dialog and the other holders of that
  // ref work on one value instead of copies.
  d->ValueRef = p->OrderRef;
  centre_on_screen(d);
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  kit_modal_begin(d);
}

void PhotoPanel::OpenSettings(XObject* self) {
  // Follows the same steps as OpenOrderDialog: centre, set the closed slot, add to the owner,
  // begin modal. The contents come from the shared settings object and are handed over before the
  // modal state begins.
  PhotoPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<MultiMedia::PhotoSettings*>(kit_new(&MultiMedia::PhotoSettingsClass, nullptr));
  if (!d) return;
  centre_on_screen(d);
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  d->TakeSettings(MediaSettingsClass::Get());
  kit_modal_begin(d);
}

void PhotoPanel::StartViewer(XObject* self) {
  // Passes 1, where PhotoGrid::ViewFullScreen passes 0; that argument is how the viewer tells the
  // two entries apart.
  if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass)) b->OpenViewer(1);
}

void PhotoPanel::OnOrderChanged(XObject* self, XObject*) {
  PhotoPanel* p = as_panel(self);
  if (!kit_ref_bound(p->OrderRef)) return;
  const int32_t v = kit_ref_get(p->OrderRef);
  // Shifted as unsigned so that a set top bit is not smeared into the size.
  const int32_t h = static_cast<int32_t>(static_cast<uint32_t>(v) >> 16);
  if (p->SizeSlider->Value != h - 1) p->SizeSlider->SetValue(h ^ 1);
  const int32_t order = v & 0xFFFF;
  p->OrderButton->SetCaption(DisplayOrder_Caption(order));
}

namespace MultiMedia {

const GridLayout* PhotoGrid::Layout(int16_t mode) {
  // The upper bound must follow kLayouts, which has entries 0 to 4. The all-zero entry for no grid
  // is refused too, so a caller that gets a layout can rely on real cell sizes.
  if (mode < 0 || mode > 4 || mode == kNoGrid) return nullptr;
  return &kLayouts[mode];
}
// Size 1 is large and every other value counts as small. Size 2 gives mode 1 without folders and
// mode 4 with them.
int16_t PhotoGrid::ModeFor(int32_t size, bool folders) {
  const bool large = size == 1;
  if (folders) return large ? 3 : 4;
  return large ? 0 : 1;
}

// These slots are how the kit reaches the grid: a handler added to PhotoGrid has no effect on kit
// calls until it is bound here.
KeyRouters::KeyRoutingFormKitClass PhotoGridClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::PhotoGrid", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(PhotoGrid), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = PhotoGrid::Init;
                                                       c.Done = PhotoGrid::Done;
                                                       c.Mark = PhotoGrid::Mark;
                                                       c.HandleEvent = PhotoGrid::HandleEvent;
                                                       c.OnFocusChanged = PhotoGrid::OnFocusChanged;
                                                     });

MediaBrowserPanelKitClass PhotoPanelClass = widget_class<MediaBrowserPanelKitClass>(
    "MultiMedia::PhotoPanel", &MediaBrowserPanelClass, sizeof(PhotoPanel), [](MediaBrowserPanelKitClass& c) {
      c.Init = PhotoPanel::Init;
      c.Mark = PhotoPanel::Mark;
      c.OnFocusChanged = PhotoPanel::OnFocusChanged;
      c.SetActive = PhotoPanel::OnSetActive;
      c.OpenOrderDialog = PhotoPanel::OpenOrderDialog;
      c.OpenSettings = PhotoPanel::OpenSettings;
      c.StartViewer = PhotoPanel::StartViewer;
      c.OrderChanged = PhotoPanel::OnOrderChanged;
    });

}  // namespace MultiMedia

// ---- Geometry and layout -------------------------------------------------------------------------

KitRect PhotoGrid::CellRect(int32_t row, int32_t column) {
  // Gives the picture area in the grid's own coordinates, without the border. In layout 0, cell
  // (2, 3) has x = 36 + 3 * (136 + 34) = 546 and y = 42 + 2 * (136 + 24) = 362. It ends at 682 and
  // 498, which leaves exactly the right margin of 38 and the bottom margin of 42 in 720 x 540.
  const int32_t x = OffsetX + LeftMargin + column * (CellWidth + HGap);
  const int32_t y = OffsetY + TopMargin + row * (CellHeight + VGap);
  return {x, y, x + CellWidth, y + CellHeight};
}

static KitRect cell_bounds(PhotoGrid* g, int32_t r, int32_t c) {
  // The border lies outside the picture, so the middleware's picture is not covered by it. Cell
  // (0, 0) of layout 0 grows from {36, 42, 172, 178} to {35, 41, 173, 179}.
  const KitRect p = g->CellRect(r, c);
  return {p.x1 - g->Border, p.y1 - g->Border, p.x2 + g->Border, p.y2 + g->Border};
}

void PhotoGrid::SetLayout(int16_t mode) {
  // A repeated mode keeps the cells, their contents and the focus, which is why a change of order
  // alone does not rebuild them.
  if (mode == LayoutMode) return;
  LayoutMode = mode;
  // Records the mode and stops. Rows, Columns, the cells and their photo ids stay readable, which
  // ClearThumbnails and the info floater depend on while the edit dialog is open. The next real
  // mode then differs from LayoutMode and rebuilds everything, even if it is the one used before.
  if (mode == MultiMedia::kNoGrid) return;
  const GridLayout* l = PhotoGrid::Layout(mode);
  if (!l) return;
  // Every cell of the old layout goes (an empty one too: hidden cells kept would pile up in the grid).
  for (int32_t r = 0; r < AllocRows; ++r) {
    // Spans the allocated array because the old layout may have been larger than the new one. A
    // cell is taken out of the group only if it is still a child of this grid.
    for (int32_t c = 0; c < AllocColumns; ++c) {
      if (SkinBin::Thumbnail* t = Cells[r][c]; t && t->parent == this) kit_group_remove(t);
      Cells[r][c] = nullptr;
    }
  }
  Rows = l->rows;
  Columns = l->columns;
  CellWidth = l->width;
  CellHeight = l->height;
  HGap = l->hgap;
  VGap = l->vgap;
  LeftMargin = l->left;
  RightMargin = l->right;
  TopMargin = l->top;
  BottomMargin = l->bottom;
  OffsetX = OffsetY = 0;
  uint32_t g[14] = {};
  const int32_t got = TMW_GetThumbnailGrid(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10],
                                           &g[11], &g[12], &g[13]);
  if (got != 0) gui_console("TMW_GetThumbnailGrid returned error code %d\n", static_cast<int>(got));
  // The middleware draws the thumbnails itself and works in screen coordinates, while the cells
  // are placed relative to the grid. It must receive the same sizes, gaps and margins that
  // CellRect uses, or the pictures would not line up with their cells. A failure is logged and the
  // cells are built all the same.
  const KitRect screen = kit_view_screen(this);
  const int32_t set = TMW_SetThumbnailGrid(
      static_cast<uint32_t>(Rows), static_cast<uint32_t>(Columns), static_cast<uint32_t>(screen.x1 + OffsetX),
      static_cast<uint32_t>(screen.y1 + OffsetY), static_cast<uint32_t>(Spare[0]), static_cast<uint32_t>(Spare[1]),
      static_cast<uint32_t>(LeftMargin), static_cast<uint32_t>(TopMargin), static_cast<uint32_t>(RightMargin),
      static_cast<uint32_t>(BottomMargin), static_cast<uint32_t>(CellWidth), static_cast<uint32_t>(CellHeight),
      static_cast<uint32_t>(HGap), static_cast<uint32_t>(VGap));
  if (set != 0) {
    gui_console("\n\nTMW_SetThumbnailGrid called with rows %d, columns %d, returned error code %d\n\n",
                static_cast<int>(Rows), static_cast<int>(Columns), static_cast<int>(set));
  }
  for (int32_t c = 0; c < Columns; ++c) {
    for (int32_t r = 0; r < Rows; ++r) {
      auto* t = static_cast<SkinBin::Thumbnail*>(kit_new(&SkinBin::ThumbnailClass, this));
      // A cell that could not be created leaves null in its slot; the loops over the cells test
      // for that.
      if (!t) continue;
      t->FocusFrame = CellFrame;
      t->Navigator = CellNavigator;
      t->OnSetMarkVisible(0);
      t->OnSetBorderColor(MultiMedia::kCellBorderColour);
      t->OnFocus = kit_slot(this, PhotoGrid::OnCellFocused);
      // A starting value: ShowCell binds the action again for each entry, since a cell can hold a
      // folder at one time and a photo at another.
      t->OnActivate = kit_slot(this, PhotoGrid::OpenEditDialog);
      t->PhotoId = -1;
      t->SetNavDown(1);
      t->SetNavUp(r != 0);
      // Right stays allowed at the end of a row because HandleEvent continues in the next one.
      // These arrows hold until the first fill, when UpdateRowNavigation replaces them with ones
      // based on the entries shown.
      t->SetNavRight(!last_cell(this, r, c));
      t->SetNavLeft(!(r == 0 && c == 0));
      Cells[r][c] = t;
    }
  }
  for (int32_t c = 0; c < Columns; ++c) {
    for (int32_t r = 0; r < Rows; ++r) {
      if (SkinBin::Thumbnail* t = Cells[r][c]) {
        kit_set_bounds(t, cell_bounds(this, r, c));
        kit_group_add(this, t);
      }
    }
  }
  // From the bottom: the backdrop, the navigator, the focus frame, the cells.
  kit_group_insert_above(CellFrame, Backdrop);
  // Inserted after the focus frame, directly above the backdrop, so it slips in underneath the
  // frame. Swapping the two calls would put the navigator on top of the frame.
  kit_group_insert_above(CellNavigator, Backdrop);
  // `first` is the bottom child. Each insertion takes one view out from under the backdrop, so the
  // loop ends when the backdrop itself is at the bottom.
  if (first != Backdrop) {
    Core::View* bottom = first;
    kit_group_insert_above(bottom, Backdrop);
    // The views that were below the backdrop go above it, in their order.
    while (first != Backdrop) kit_group_insert_above(first, Backdrop);
  }
  // The new cells still hold id -1, so OnCellFocused returns early for them and CurrentPhoto
  // survives the rebuild. Reload uses it to return to the same photo.
  FocusRow = FocusColumn = 0;
  focus_cell(this, 0, 0);
}

void PhotoGrid::ClearThumbnails() {
  // Hides each view and has the middleware drop its picture, since hiding the view does not touch
  // what the middleware draws. The cells keep their PhotoId, so the focused entry is still known
  // while the edit dialog is open.
  for (int32_t r = 0; r < Rows; ++r) {
    for (int32_t c = 0; c < Columns; ++c) {
      gui_console("trace: photo grid clears cell %d, %d\n", static_cast<int>(r), static_cast<int>(c));
      if (SkinBin::Thumbnail* t = cell(this, r, c)) kit_view_show(t, 0);
      TMW_RenderThumbnail(static_cast<uint32_t>(r), static_cast<uint32_t>(c), -1);
    }
  }
  // Makes the next OnSetEnabled(1) lay out and load again.
  LastCellEntry = -1;
}

// ---- Entries -------------------------------------------------------------------------------------

bool PhotoGrid::IncludeFolders() { return kit_ref_get(FolderViewRef) != 0; }

int32_t PhotoGrid::TotalEntries() {
  const int32_t photos = Structures::TMW_Photos::QueryPhotoCount(Photos);
  return IncludeFolders() ? photos + Structures::TMW_Photos::QueryFolderCount(Photos) : photos;
}
int32_t PhotoGrid::PhotoCount() { return Structures::TMW_Photos::QueryPhotoCount(Photos); }

static int32_t entry(PhotoGrid* g, int32_t index) {
  // An index outside the list gives -1, the same value that marks an empty cell, so results can go
  // straight to ShowCell.
  if (index < 0 || index >= g->TotalEntries()) return -1;
  return Structures::TMW_Photos::GetEntry(g->Photos, index, g->IncludeFolders() ? 1 : 0);
}
static int32_t index_of(PhotoGrid* g, int32_t id) {
  if (id < 0) return -1;
  // An id that is already fetched is found at once. Otherwise the loop starts behind the last
  // fetched entry, which after forget_entries is index 0, and may walk the entire list for an id
  // that is not in it. -1 means not found.
  int32_t at = Structures::TMW_Photos::IndexOf(g->Photos, id);
  // The list is fetched lazily: fetch on until the id shows or the list ends.
  for (int32_t i = g->Photos->LastIndex + 1; at < 0 && i < g->TotalEntries(); ++i) {
    if (entry(g, i) == id) at = i;
    if (entry(g, i) < 0) break;
  }
  return at;
}

int32_t PhotoGrid::FirstEntry() { return entry(this, 0); }
int32_t PhotoGrid::LastEntry() { return Structures::TMW_Photos::QueryLastEntry(Photos, IncludeFolders() ? 1 : 0); }
// Wraps around: with 12 entries, the one after index 11 is index 0. An unknown id has index -1 and
// so gives the first entry too. FillRow recognises the end of the list by this wrap.
int32_t PhotoGrid::NextEntry(int32_t id) {
  const int32_t i = index_of(this, id) + 1;
  if (i <= 0 || i >= TotalEntries()) return FirstEntry();
  return entry(this, i);
}
// Wraps from the first entry to the last, and an unknown id also gives the last. EntryRowAbove
// relies on this to notice that it has run off the start.
int32_t PhotoGrid::PrevEntry(int32_t id) {
  const int32_t i = index_of(this, id) - 1;
  if (i < 0) return LastEntry();
  return entry(this, i);
}
// `base` is the list index of cell (0, 0). With base 12 and 4 columns, cell (1, 2) is index 12 + 4
// + 2 = 18. Unlike NextEntry this does not wrap: cells past the end get -1.
int32_t PhotoGrid::EntryAt(int32_t row, int32_t column, int32_t base) {
  const int32_t i = base + row * Columns + column;
  return i < TotalEntries() ? entry(this, i) : -1;
}
// Steps back one entry per column. From index 8 with 4 columns it passes 7, 6 and 5 and returns
// the entry at 4. Meeting the last entry on the way means PrevEntry has wrapped, so there is no
// full row above and the result is -1.
int32_t PhotoGrid::EntryRowAbove(int32_t row, int32_t column) {
  int32_t id = CellId(row, column);
  const int32_t last = LastEntry();
  for (int32_t k = 0; k < Columns; ++k) {
    id = PrevEntry(id);
    if (id == last) return -1;
  }
  return id;
}
// Turns an index from zero into a page from one, rounding up. With 12 cells, index 11 gives 23 /
// 12 = 1 and index 12 gives 24 / 12 = 2. An entry that was not found counts as page 1, and so does
// a grid that has no cells yet, which also avoids dividing by zero.
int32_t PhotoGrid::PageOfIndex(int32_t index) {
  const int32_t per_page = Rows * Columns;
  if (index == -1 || per_page == 0) return 1;
  return (index + 1 + per_page - 1) / per_page;
}
int32_t PhotoGrid::FirstEntryOfPage(int32_t page) {
  if (page == 1) return FirstEntry();
  const int32_t i = (page - 1) * Rows * Columns;
  if (!(i - 1 >= 0 && i - 1 < TotalEntries())) return -1;
  return Structures::TMW_Photos::GetEntry(Photos, i, 0);
}
// Searches backwards from the bottom right, so the empty cells at the end of a short page are
// skipped. -1 means that no cell holds an entry.
int32_t PhotoGrid::LastShownEntry() {
  for (int32_t r = Rows - 1; r >= 0; --r) {
    for (int32_t c = Columns - 1; c >= 0; --c) {
      if (const int32_t id = CellId(r, c); id != -1) return id;
    }
  }
  return -1;
}
bool PhotoGrid::RowContains(int32_t row, int32_t id) {
  for (int32_t c = 0; c < Columns; ++c) {
    if (CellId(row, c) == id) return true;
  }
  return false;
}
// The largest distance from the cell to an edge, which is the number of square rings needed to
// reach every cell. For (0, 1) in 3 rows and 4 columns it is max(2, 1, 2, 0) = 2.
int32_t PhotoGrid::RingCount(int32_t row, int32_t column) {
  return std::max({Columns - column - 1, column, Rows - row - 1, row});
}
// A failed query counts as no media.
bool PhotoGrid::IsMediaPresent() {
  int32_t present = 0;
  if (TMW_IsMediaPresent(&present) == 0 && present) {
    gui_console("TMW reports that media is present as %d\n", static_cast<int>(present));
    return true;
  }
  gui_console("TMW reports that media is not present\n");
  return false;
}
// Out of the layout, without a thumbnail and empty all read as -1, so callers need no separate
// checks. The test against Rows and Columns matters because the Cells array can be larger than the
// layout.
int32_t PhotoGrid::CellId(int32_t row, int32_t column) {
  if (row >= Rows || column >= Columns) return -1;
  SkinBin::Thumbnail* t = cell(this, row, column);
  return t ? t->PhotoId : -1;
}

// ---- Filling -------------------------------------------------------------------------------------

int32_t PhotoGrid::ShowCell(int32_t row, int32_t column, int32_t id) {
  SkinBin::Thumbnail* t = cell(this, row, column);
  if (!t) return id;
  const uint32_t r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(column);
  // A negative id empties the cell on both sides: the view is hidden and the middleware is told to
  // drop its picture.
  if (id < 0) {
    t->PhotoId = -1;
    kit_view_show(t, 0);
    gui_console("Calling TMW_RenderThumbnail with row, col, photoid: %d, %d, %d\n", static_cast<int>(row),
                static_cast<int>(column), -1);
    TMW_RenderThumbnail(r, c, -1);
  } else {
    kit_view_show(t, 1);
    t->PhotoId = id;
    if (is_folder(id)) {
      // The view shows a folder by itself with a label and a placeholder, so a photo the
      // middleware may have drawn here earlier has to go.
      TMW_RenderThumbnail(r, c, -1);
      // The folder's number is the fallback label; the name replaces it when the middleware
      // supplies one. The folder bit is stripped first because the middleware counts folders
      // without it.
      Core::String* label = kit_string_int(id & ~kMediaFolderBit);
      char* name = nullptr;
      if (TMW_GetDirectoryInfo(kMediaPhotos, id & ~kMediaFolderBit, &name) == 0 && name) {
        gui_console(" calling TMW_GetDirectoryInfo get folder name as %s\n", name);
        label = kit_string_bytes(name, static_cast<uint32_t>(std::strlen(name)));
      } else {
        gui_console("!! Unable to get photo directory info!\n");
      }
      t->OnSetLabel(label);
      t->OnSetPlaceholder(1);
      t->OnActivate = kit_slot(this, PhotoGrid::OnFolderSelected);
    } else {
      const int32_t rendered = TMW_RenderThumbnail(r, c, id);
      if (rendered != 0) {
        gui_console("TMW_RenderThumbnail called with %d, %d, %d returned error code %d\n", static_cast<int>(row),
                    static_cast<int>(column), static_cast<int>(id), static_cast<int>(rendered));
      }
      t->OnActivate = kit_slot(this, PhotoGrid::OpenEditDialog);
      int32_t member = 0;
      // Starts as true, so a photo whose query fails shows the mark, as does one with a nonzero
      // answer.
      bool left_out = true;
      if (const int32_t got = TMW_GetSlideShowMembership(id, &member); got != 0) {
        gui_console("TMW_GetSlideShowMembership called with %d returned error code %d\n", static_cast<int>(id),
                    static_cast<int>(got));
      } else {
        left_out = member != 0;
      }
      // Info is a single record shared by all cells, so it must be loaded before its fields are
      // read below. After a fill it describes the photo loaded last, not the focused one;
      // OnCellFocused loads it again for that reason.
      Info->Load(id);
      // The cell may have shown a folder before this photo.
      if (t->Placeholder) t->OnSetPlaceholder(0);
      t->OnSetSecondMarkVisible(0);
      if (Info->HasDecodedDimensions) {
        t->OnSetPhoto(nullptr);
        t->OnSetMarkVisible(0);
      } else {
        t->OnSetMarkVisible(1);
        const bool large = LayoutMode == 0 || LayoutMode == 3;
        t->OnSetPhoto(large ? &kPhotoNoThumbnailLarge : &kPhotoNoThumbnailSmall);
      }
      t->OnSetImage(&kPhotoLeftOut);
      t->OnSetImageVisible(left_out ? 1 : 0);
    }
    kit_set_bounds(t, cell_bounds(this, row, column));
  }
  // Runs for -1 as well, so LastCellEntry says whether the bottom right cell is filled.
  if (last_cell(this, row, column)) LastCellEntry = id;
  return id;
}

// Shows consecutive entries from `id` on and returns the one that starts the next row, or -1 when
// the list has ended. With 10 entries and 4 columns, row 2 shows indexes 8 and 9, NextEntry wraps
// to the first, and the other two cells are emptied. Passing -1 ends the same way: it leaves this
// row and all below empty. A row that ends exactly on the last entry also returns -1.
int32_t PhotoGrid::FillRow(int32_t row, int32_t id) {
  const int32_t first = FirstEntry();
  for (int32_t c = 0; c < Columns; ++c) {
    ShowCell(row, c, id);
    id = NextEntry(id);
    if (id == first || id < 0) {
      // The list is exhausted: the rest of the row and every row below stay empty.
      for (int32_t k = c + 1; k < Columns; ++k) ShowCell(row, k, -1);
      for (int32_t r = row + 1; r < Rows; ++r) {
        for (int32_t k = 0; k < Columns; ++k) ShowCell(r, k, -1);
      }
      UpdateRowNavigation(row);
      return -1;
    }
  }
  UpdateRowNavigation(row);
  return id;
}

void PhotoGrid::FillRing(int32_t k, int32_t base) {
  // Draws the outline of a square of side 2k + 1 around the focused cell, clockwise from the top
  // left. The corners belong to the top and bottom runs, so the side runs leave them out. With k =
  // 1 around (1, 1) that is (0, 0) to (0, 2), then (1, 2), then (2, 2) back to (2, 0), then (1,
  // 0).
  const int32_t r0 = FocusRow, c0 = FocusColumn;
  const int32_t top = r0 - k, left = c0 - k;
  // Clips the parts of the ring that lie outside the grid. Cells past the end of the list get -1
  // from EntryAt and are emptied.
  auto show = [&](int32_t r, int32_t c) {
    if (r >= 0 && c >= 0 && r < Rows && c < Columns) ShowCell(r, c, EntryAt(r, c, base));
  };
  if (top >= 0) {
    for (int32_t c = left; c <= left + 2 * k; ++c) show(top, c);
  }
  if (c0 + k < Columns) {
    for (int32_t r = top + 1; r <= top + 2 * k - 1; ++r) show(r, c0 + k);
  }
  if (r0 + k < Rows) {
    for (int32_t c = left + 2 * k; c >= left; --c) show(r0 + k, c);
  }
  if (left >= 0) {
    for (int32_t r = top + 2 * k - 1; r >= top + 1; --r) show(r, left);
  }
}

// Kind 1 fills row by row from `id`. Kind 2 starts at the focused cell and works outwards, so the
// photo the user is on is requested first. The result is 1 only when kind 1 runs out before the
// bottom row: 7 entries in 3 rows of 4 give 1, while 10 give 0.
int32_t PhotoGrid::FillGrid(int32_t id, int32_t kind) {
  if (kind == 1) {
    if (Rows < 1 || id == -1) return 0;
    for (int32_t r = 0; r < Rows; ++r) {
      id = FillRow(r, id);
      if (id == -1) return r < Rows - 1 ? 1 : 0;
    }
    return 0;
  }
  if (kind == 2) {
    if (id == -1) return 0;
    // The id belongs in cell (0, 0), not in the focused cell. If it is not in the list the grid
    // keeps what it shows.
    const int32_t base = index_of(this, id);
    if (base < 0) return 0;
    ShowCell(FocusRow, FocusColumn, EntryAt(FocusRow, FocusColumn, base));
    const int32_t rings = RingCount(FocusRow, FocusColumn);
    for (int32_t k = 1; k <= rings; ++k) FillRing(k, base);
    // Rings cross rows, so the arrows are worked out once all cells have their entries.
    for (int32_t r = 0; r < Rows; ++r) UpdateRowNavigation(r);
  }
  return 0;
}

void PhotoGrid::UpdateRowNavigation(int32_t row) {
  // Derives the arrows from the entries shown. Up is blocked in the row with the first entry, Down
  // in the row with the last, and Right on the last entry itself. Left stays on everywhere because
  // HandleEvent passes it to the owner from column 0.
  const int32_t first = FirstEntry(), last = LastEntry();
  const bool has_first = RowContains(row, first);
  const bool has_last = RowContains(row, last);
  for (int32_t c = 0; c < Columns; ++c) {
    SkinBin::Thumbnail* t = cell(this, row, c);
    if (!t) continue;
    t->SetNavLeft(1);
    t->SetNavRight(t->PhotoId != last);
    t->SetNavUp(!has_first);
    t->SetNavDown(!has_last);
  }
  // The cells share one navigator, so the focused cell's own arrows are applied once more after
  // the row's, with their values unchanged.
  if (auto* t = kit_as<SkinBin::Thumbnail>(focus, SkinBin::ThumbnailClass)) {
    t->SetNavUp(t->UpArrow);
    t->SetNavDown(t->DownArrow);
    t->SetNavLeft(t->LeftArrow);
    t->SetNavRight(t->RightArrow);
  }
}

void PhotoGrid::Reload() {
  // Needs a layout, since the page size comes from Rows and Columns. An empty list switches the
  // grid off instead of showing blank cells.
  if (TotalEntries() < 1) {
    OnSetEnabled(0);
    return;
  }
  if (CurrentPhoto == -1) {
    FillGrid(FirstEntryOfPage(1), 1);
  } else {
    // Opens the page that holds the current photo: index 17 with 12 cells is on page 2, which
    // starts at index 12. A photo no longer in the list leads to page 1, and FocusPhoto then keeps
    // the focused position.
    FillGrid(FirstEntryOfPage(PageOfIndex(index_of(this, CurrentPhoto))), 1);
    FocusPhoto(CurrentPhoto);
  }
  // The property is written back only if it was read successfully and already holds this value;
  // any other value is left alone.
  int32_t aspect = 0;
  if (TMW_GetPathProperty(0, kAspectProperty, &aspect) == 0 && aspect == kAspectStored)
    TMW_SetPathProperty(0, kAspectProperty, kAspectStored);
}

// Focuses the focused cell again through another one, so that it gains the focus.
static void refocus(PhotoGrid* g) {
  // FocusRow and FocusColumn do not change during the detour. OnCellFocused reads those rather
  // than its sender, so the help text and CurrentPhoto follow the real cell and not the one passed
  // through.
  if (g->FocusRow == 0 && g->FocusColumn == 0) {
    focus_cell(g, g->Rows - 1, g->Columns - 1);
  } else {
    focus_cell(g, 0, 0);
  }
  focus_cell(g, g->FocusRow, g->FocusColumn);
}

// The position must be stored before refocus, which works from it. An id that is not on the page
// leaves the position as it was.
void PhotoGrid::FocusPhoto(int32_t id) {
  for (int32_t r = 0; r < Rows; ++r) {
    for (int32_t c = 0; c < Columns; ++c) {
      if (CellId(r, c) == id) {
        FocusRow = r;
        FocusColumn = c;
        refocus(this);
        return;
      }
    }
  }
  refocus(this);
}

void PhotoGrid::NextPage() {
  const int32_t a = LastShownEntry();
  if (a == LastEntry()) return;
  FillGrid(NextEntry(a), 2);
  // The last page can be too short for the old position. With 15 entries in 3 rows of 4, page 2
  // has three entries, so a focus at (1, 2) moves to the last of them at (0, 2).
  if (CellId(FocusRow, FocusColumn) == -1) {
    FocusPhoto(LastShownEntry());
  } else {
    refocus(this);
  }
}

void PhotoGrid::PreviousPage() {
  const int32_t first = CellId(0, 0);
  if (first == FirstEntry()) return;
  // Goes to the page of the entry just before the top left one, which realigns a grid that was
  // scrolled by rows. With 12 cells and index 16 at the top, index 15 is on page 2, so the page
  // from index 12 is shown.
  FillGrid(FirstEntryOfPage(PageOfIndex(index_of(this, first) - 1)), 2);
  refocus(this);
}

void PhotoGrid::ScrollUp() {
  // Runs from the bottom so that each row copies the one above before that one is overwritten.
  // Afterwards row 1 holds the old top row, and the new top row is counted back from it.
  for (int32_t r = Rows - 1; r >= 1; --r) FillRow(r, CellId(r - 1, 0));
  FillRow(0, EntryRowAbove(1, 0));
  // Focuses a neighbouring row without changing FocusRow. HandleEvent then focuses the stored
  // position, so that cell gains the focus anew with its new entry.
  focus_cell(this, std::min(FocusRow + 1, Rows - 1), FocusColumn);
}

void PhotoGrid::ScrollDown() {
  // Runs from the top, the reverse of ScrollUp, for the same reason. With 3 rows of 4 showing
  // indexes 0 to 11, the rows become 4 to 7 and 8 to 11, and the last continues after index 11
  // with 12 to 15. Callers must know that entries follow, because NextEntry would wrap to the
  // start of the list.
  for (int32_t r = 0; r <= Rows - 2; ++r) FillRow(r, CellId(r + 1, 0));
  FillRow(Rows - 1, NextEntry(CellId(Rows - 2, Columns - 1)));
  focus_cell(this, std::max(FocusRow - 1, 0), FocusColumn);
}

// ---- Keys ----------------------------------------------------------------------------------------

int32_t PhotoGrid::HandleEvent(XObject* self, XObject* event) {
  PhotoGrid* g = as_grid(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // With no grid, as while the edit dialog is open, keys go to the base class. Otherwise the cases
  // mostly just move FocusRow and FocusColumn, and the code after the switch applies the focus.
  if (!k || g->LayoutMode == MultiMedia::kNoGrid) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  SkinBin::Thumbnail* t = focused_cell(g);
  const int32_t r = g->FocusRow, c = g->FocusColumn;
  switch (k->Code) {
    case kKeyUp:
      // A blocked arrow still counts as handled: the loop back to the focused cell runs and the
      // key does not reach the owner.
      if (!t || !t->UpArrow) break;
      if (r == 0) {
        if (g->CellId(0, 0) != g->FirstEntry()) g->ScrollUp();
      } else {
        g->FocusRow = r - 1;
      }
      break;
    case kKeyDown:
      if (!t || !t->DownArrow) break;
      if (r == g->Rows - 1) {
        if (!g->RowContains(r, g->LastEntry())) g->ScrollDown();
      } else {
        g->FocusRow = r + 1;
      }
      break;
    case kKeyLeft:
      if (!t || !t->LeftArrow) break;
      // Returns at once, leaving the stored position alone, so the owner can move the focus out of
      // the grid and a later return lands on the same cell.
      if (c == 0) return kit_pass_to_owner(self, event);
      g->FocusColumn = c - 1;
      break;
    case kKeyRight:
      if (!t || !t->RightArrow) break;
      // After scrolling by one row, the entry that followed the last cell is at the start of the
      // bottom row. In 3 rows of 4, moving right from index 11 scrolls and lands on index 12 at
      // (2, 0).
      if (last_cell(g, r, c)) {
        g->ScrollDown();
        g->FocusColumn = 0;
      } else if (c == g->Columns - 1) {
        g->FocusRow = r + 1;
        g->FocusColumn = 0;
      } else {
        g->FocusColumn = c + 1;
      }
      break;
    case kKeyChannelUp: g->PreviousPage(); break;
    case kKeyChannelDown: g->NextPage(); break;
    case kKeyInfo:
      if (g->InfoFloater) {
        g->CloseInfoFloater();
      } else if (t && t->PhotoId >= 0 && !is_folder(t->PhotoId)) {
        g->OpenInfoFloater();
      }
      break;
    default: return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  focus_cell(g, g->FocusRow, g->FocusColumn);
  // Going down into a short last row can land on an empty cell, for example from column 3 when
  // that row holds two entries. The focus then goes to the start of the row.
  if (g->CellId(g->FocusRow, g->FocusColumn) == -1) {
    g->FocusColumn = 0;
    focus_cell(g, g->FocusRow, 0);
  }
  return 1;
}

// ---- Properties and bindings ---------------------------------------------------------------------

int32_t PhotoGrid::GetCurrentPhoto(XObject* self) { return as_grid(self)->CurrentPhoto; }
void PhotoGrid::SetCurrentPhoto(XObject* self, int32_t id) {
  PhotoGrid* g = as_grid(self);
  // Observers are told of real changes only, so an observer that writes the same id back does not
  // start a loop. The ref used to notify is built from the same getter and setter that identify
  // this property.
  if (id == g->CurrentPhoto) return;
  g->CurrentPhoto = id;
  kit_ref_notify(KitIntRef{g, PhotoGrid::GetCurrentPhoto, PhotoGrid::SetCurrentPhoto});
}

void PhotoGrid::SetOrderRef(const KitIntRef& ref) {
  // The observer is taken off the old ref before the new one is stored; afterwards the old one
  // could no longer be reached. Binding loads the grid at once through OnOrderChanged, and Reload
  // reads FolderViewRef, so that ref should be bound first.
  if (kit_ref_same(OrderRef, ref)) return;
  const KitSlot observer = kit_slot(this, PhotoGrid::OnOrderChanged);
  kit_ref_detach(OrderRef, observer);
  OrderRef = ref;
  kit_ref_attach(OrderRef, observer);
  if (kit_ref_bound(OrderRef)) PhotoGrid::OnOrderChanged(this, nullptr);
}

void PhotoGrid::SetFolderViewRef(const KitBoolRef& ref) {
  // Unlike SetOrderRef this does not run its handler, so binding alone neither starts a scan nor
  // switches the grid off.
  if (kit_ref_same(FolderViewRef, ref)) return;
  const KitSlot observer = kit_slot(this, PhotoGrid::OnFolderViewChanged);
  kit_ref_detach(FolderViewRef, observer);
  FolderViewRef = ref;
  kit_ref_attach(FolderViewRef, observer);
}

// ---- Slots ---------------------------------------------------------------------------------------

static void forget_entries(PhotoGrid* g) { g->Photos->LastIndex = -1; }

void PhotoGrid::OnMediaRemoved(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  // Hides the views without calling the middleware, in contrast to ClearThumbnails. The fetched
  // list, the current photo and LastCellEntry are reset so that the next enabling loads from the
  // beginning.
  for (int32_t r = 0; r < g->Rows; ++r) {
    for (int32_t c = 0; c < g->Columns; ++c) {
      if (SkinBin::Thumbnail* t = cell(g, r, c)) kit_view_show(t, 0);
    }
  }
  forget_entries(g);
  g->CurrentPhoto = -1;
  g->LastCellEntry = -1;
}

// The steps depend on their order: the middleware sorts first, the layout fixes the page size, the
// fetched positions are dropped because they belong to the old order, and then Reload fills.
// CurrentPhoto is kept, so the same photo is looked up at its new position. A refused order is
// logged and the load goes on.
void PhotoGrid::OnOrderChanged(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  if (!kit_ref_bound(g->OrderRef) || !g->IsMediaPresent()) return;
  const int32_t v = kit_ref_get(g->OrderRef);
  const uint32_t order = static_cast<uint32_t>(v) & 0xFFFF;
  if (const int32_t r = TMW_SetPhotoOrder(order); r != 0)
    gui_console("!! Unable to set photo order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
  const bool folder_view = MediaSettingsClass::GetPhotoFolderView(settings()) != 0;
  if (folder_view) {
    if (const int32_t r = TMW_SetDirectoryOrder(kMediaPhotos, order); r != 0)
      gui_console("!! Unable to set dir order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
  }
  g->SetLayout(PhotoGrid::ModeFor(static_cast<int32_t>(static_cast<uint32_t>(v) >> 16), folder_view));
  forget_entries(g);
  g->Reload();
}

// The stored folder as the middleware's path; false when it does not fit `size` bytes with its NUL.
static bool folder_path(Core::String* path, char* out, uint32_t size) {
  // Clearing the buffer first supplies the closing NUL, because the loop copies just the
  // characters. n characters need n + 1 bytes, hence the >= in the test. On failure the buffer is
  // an empty string.
  std::memset(out, 0, size);
  const uint32_t n = kit_string_length(path);
  if (n >= size || n >= TMW_MEDIA_PATH_BYTES) return false;
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(kit_string_at(path, i));
  return true;
}

void PhotoGrid::OnFolderViewChanged(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  if (!kit_ref_bound(g->FolderViewRef) || !g->IsMediaPresent()) return;
  char path[TMW_MEDIA_PATH_BYTES];
  const bool fits = folder_path(MediaSettingsClass::GetPhotoFolder(settings()), path, sizeof path);
  // Folder view lists one directory level; the plain view takes in everything below the folder.
  const int32_t recursive = MediaSettingsClass::GetPhotoFolderView(settings()) ? 0 : 1;
  // Evaluated from left to right, so a path that does not fit is never sent and no scan starts
  // after a refused directory.
  if (!fits || TMW_SetPhotoDirectory(0, path, recursive) != 0 || TMW_StartMediaScan(kMediaPhotos) != 0) {
    gui_console("!! Unable to set/scan photo directory!\n");
  }
  // Switched off whether or not the scan started. Nothing in this method switches the grid on
  // again; a later OnSetEnabled(1) fills it from the dropped list.
  g->OnSetEnabled(0);
  forget_entries(g);
}

void PhotoGrid::OnFolderSelected(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  SkinBin::Thumbnail* t = focused_cell(g);
  if (!t || !is_folder(t->PhotoId)) return;
  Core::String* separator = MediaSettings_RootPath();
  Core::String* path = MediaSettingsClass::GetPhotoFolder(settings());
  const uint32_t n = kit_string_length(path), sn = kit_string_length(separator);
  // Compares the tail of the path with the separator so that it is not doubled. With 10 characters
  // and a separator of one, character 9 is checked. A path shorter than the separator counts as
  // not ending in it.
  bool ends = n >= sn;
  for (uint32_t i = 0; ends && i < sn; ++i) ends = kit_string_at(path, n - sn + i) == kit_string_at(separator, i);
  if (!ends) path = cat(path, separator);
  // ShowCell stored the folder's name as the label, so the text on the cell also serves as the
  // path component.
  path = cat(path, t->Label);
  gui_console("trace: photo grid enters folder of %u characters\n", static_cast<unsigned>(kit_string_length(path)));
  char buffer[MultiMedia::kFolderPathBytes];
  // A path the middleware cannot take (256 bytes with its NUL) is refused: the folder stays as it was.
  if (!folder_path(path, buffer, sizeof buffer)) {
    gui_console("!! Unable to set/scan photo directory!\n");
    return;
  }
  forget_entries(g);
  if (TMW_SetPhotoDirectory(0, buffer, 0) != 0 || TMW_StartMediaScan(kMediaPhotos) != 0)
    gui_console("!! Unable to set/scan photo directory!\n");
  g->OnSetEnabled(0);
  // Stored after the length check above, so a refused path never reaches the settings. The setter
  // is followed by an explicit notification for the observers of the folder.
  MediaSettingsClass::SetPhotoFolder(settings(), path);
  kit_ref_notify(MediaSettings_PhotoFolderRef());
}

void PhotoGrid::OnCellFocused(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  MultiMedia::MediaBrowser* browser = MediaBrowser::Of(g);
  SkinBin::Thumbnail* t = focused_cell(g);
  // An empty cell keeps the previous help text and current photo. The cell comes from FocusRow and
  // FocusColumn, which lets OnSetEnabled call this without a sender.
  if (!t || t->PhotoId < 0) return;
  Core::String* help = nullptr;
  if (is_folder(t->PhotoId)) {
    // Folder numbers count from zero. Total entries minus photos is the number of folders, so
    // folder 2 of 5 is shown with the numbers 3 and 5.
    help = cat(kit_string_int((t->PhotoId & ~kMediaFolderBit) + 1), fixed(kPhotoTexts_DATE_SEPARATOR));
    help = cat(help, kit_string_int(g->TotalEntries() - g->PhotoCount()));
    help = cat(cat(help, fixed(kPhotoTexts_HELP_SEPARATOR)), t->Label);
  } else {
    g->Info->Load(t->PhotoId);
    // Must come before position_text, which reads CurrentPhoto. Folders do not change it, so it
    // keeps the photo focused last.
    PhotoGrid::SetCurrentPhoto(g, t->PhotoId);
    help = cat(position_text(g), fixed(kPhotoTexts_HELP_SEPARATOR));
    help = cat(cat(help, g->Info->DateText), fixed(kPhotoTexts_HELP_SEPARATOR));
    help = cat(help, g->Info->DisplayPath);
  }
  // The grid can be refilled while the panel has the focus; the help line is then written empty
  // instead of describing a photo the user is not on.
  if (browser) kit_ref_set(g->HelpTextRef, browser->focus == g ? help : kit_string_c(""));
  // An open floater follows the focus: OpenInfoFloater reuses it, moves it and fills it again.
  // There is nothing to show for a folder, so it closes there.
  if (g->InfoFloater) {
    if (is_folder(t->PhotoId)) {
      g->CloseInfoFloater();
    } else {
      g->OpenInfoFloater();
    }
  }
}

void PhotoGrid::OpenEditDialog(XObject* self, XObject*) {
  PhotoGrid* g = as_grid(self);
  auto* d = static_cast<MultiMedia::ModifyPhotoInBrowser*>(kit_new(&MultiMedia::ModifyPhotoInBrowserClass, nullptr));
  if (!d) return;
  // Set before ShowPhoto, which gets no arguments and works from the dialog's fields.
  d->Grid = g;
  if (!g->InfoFloater) {
    centre_dialog(g, d);
  } else {
    centre_pair(g, d);
  }
  d->closed = kit_slot(g, PhotoGrid::OnEditDialogClosed);
  kit_view_show(g->Backdrop, 1);
  kit_group_add(g, d);
  if (g->InfoFloater) place_below(g, g->InfoFloater, d);
  // From here on the grid leaves keys to the base class, and the later return to a real mode
  // rebuilds the cells. ClearThumbnails has to come before ShowPhoto because it empties every cell
  // position in the middleware, including the one the dialog's picture would use.
  g->SetLayout(MultiMedia::kNoGrid);
  g->ClearThumbnails();
  d->ShowPhoto();
  kit_modal_begin(d);
}

void PhotoGrid::OnEditDialogClosed(XObject* self, XObject* dialog) {
  PhotoGrid* g = as_grid(self);
  if (auto* v = kit_as<Core::View>(dialog, Core::ViewClass); v && v->parent == g) kit_group_remove(v);
  if (g->InfoFloater) {
    // centre_pair gave the floater the dialog's height; this restores its own and puts it back
    // just under the navigator.
    const KitRect b = g->InfoFloater->bounds;
    kit_set_bounds(g->InfoFloater, {b.x1, b.y1, b.x2, b.y1 + 357});
    place_below(g, g->InfoFloater, g->CellNavigator);
  }
  kit_view_show(g->Backdrop, 0);
  // LayoutMode is kNoGrid and LastCellEntry is -1 since the dialog opened, so enabling lays out
  // the cells again, loads the page with CurrentPhoto and focuses it. With KeepOnDisable set the
  // grid stays off.
  if (!g->KeepOnDisable) g->OnSetEnabled(1);
}

void PhotoGrid::OnInfoFloaterClosed(XObject* self, XObject* floater) {
  PhotoGrid* g = as_grid(self);
  // A late signal from a floater that has already been replaced must not clear the pointer to the
  // new one.
  if (floater == g->InfoFloater) g->InfoFloater = nullptr;
}

void PhotoGrid::ViewFullScreen() {
  if (InfoFloater) CloseInfoFloater();
  if (MultiMedia::MediaBrowser* b = MediaBrowser::Of(this)) b->OpenViewer(0);
}

void PhotoGrid::OpenInfoFloater() {
  // Serves both to open the floater and to bring an open one up to date: just the first part
  // depends on whether it exists, while place, caption and contents are redone each time.
  MultiMedia::PhotoInfoFloater* f = InfoFloater;
  if (!f) {
    f = static_cast<MultiMedia::PhotoInfoFloater*>(kit_new(&MultiMedia::PhotoInfoFloaterClass, nullptr));
    if (!f) return;
    f->ClosedSlot = kit_slot(this, PhotoGrid::OnInfoFloaterClosed);
    InfoFloater = f;
    kit_group_add(this, f);
    place_below(this, f, CellNavigator);
  }
  const int32_t m = f->Margin;
  const int32_t fw = kit_view_width(f), fh = kit_view_height(f);
  const KitRect pic = CellRect(FocusRow, FocusColumn);
  int32_t x = 0;
  // The floater goes to the side with more room. With 4 columns, columns 0 and 1 get it on their
  // right; with 5, columns 0 to 2 do. The offset of half a gap less the margin puts its inner edge
  // in the middle of the gap.
  if (FocusColumn < Columns - Columns / 2) {
    x = pic.x2 + HGap / 2 - m;
  } else {
    x = pic.x1 - fw - HGap / 2 + m;
  }
  // Spreads the floater's positions so that it lines up with the top of the cells in the first row
  // and with their bottom in the last. In layout 0 the cells are 3 * 136 + 2 * 24 = 456 high; a
  // floater of 357 with a margin of 10 gives (456 + 20 - 357) / 2 = 59 per row. A single row
  // divides by 1.
  const int32_t rows = Rows > 1 ? Rows - 1 : 1;
  const int32_t step = ((Rows - 1) * VGap + Rows * CellHeight + 2 * m - fh) / rows;
  const int32_t y = OffsetY + TopMargin + FocusRow * step - m;
  kit_set_bounds(f, {x, y, x + fw, y + fh});
  // With the edit dialog open, the position beside the cell is replaced by the paired one. The
  // dialog moves, so its picture is cleared and shown again for the new place.
  if (MultiMedia::ModifyPhotoInBrowser* d = edit_dialog(this)) {
    centre_pair(this, d);
    d->ClearThumbnail();
    d->ShowPhoto();
    if (Backdrop->visible) place_below(this, f, d);
  }
  Core::String* caption = cat(position_text(this), fixed(kPhotoTexts_CAPTION_CLOSE));
  f->SetHeader(caption);
  SkinBin::Thumbnail* t = focused_cell(this);
  f->Fill(t ? t->PhotoId : CurrentPhoto);
}

void PhotoGrid::CloseInfoFloater() {
  if (InfoFloater) {
    if (InfoFloater->parent == this) kit_group_remove(InfoFloater);
    // The timer is stopped before the pointer is dropped, so it cannot fire for a floater that is
    // no longer on screen.
    kit_timer_enable(InfoFloater->HideTimer, 0);
    InfoFloater = nullptr;
  }
  // Runs even when no floater was open. The dialog has the middle to itself again, and its picture
  // has to move with it.
  if (MultiMedia::ModifyPhotoInBrowser* d = edit_dialog(this)) {
    centre_dialog(this, d);
    d->ClearThumbnail();
    d->ShowPhoto();
  }
}

// ---- The panel's slider --------------------------------------------------------------------------

void PhotoPanel::OnSizeSliderChanged(XObject* self, XObject*) {
  PhotoPanel* p = as_panel(self);
  SkinBin::Slider* s = p->SizeSlider;
  // The left arrow is on exactly when the value is not 0, so comparing it before and after tells
  // whether the slider really changed position. If not, nothing is written to the order value.
  const uint8_t left_before = s->LeftArrow;
  s->SetNavRight(s->Value == 0);
  s->SetNavLeft(s->Value != 0);
  if (s->LeftArrow == left_before || !kit_ref_bound(p->OrderRef)) return;
  const uint32_t v = static_cast<uint32_t>(kit_ref_get(p->OrderRef));
  // Replaces the size in the high half and keeps the order in the low half: slider value 1 with
  // 0x00010003 gives 0x00020003. When the notification comes back to PhotoPanel::OnOrderChanged,
  // the slider already matches the size and is not set again.
  kit_ref_set(p->OrderRef, static_cast<int32_t>((static_cast<uint32_t>(s->Value + 1) << 16) | (v & 0xFFFF)));
  kit_ref_notify(p->OrderRef);
}
