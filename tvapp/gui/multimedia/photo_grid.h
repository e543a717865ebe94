// The photo view of the media browser: `MultiMedia::PhotoGrid`, the page of
// thumbnail cells at the browser's right (the middleware draws each photo on
// the video plane below the cell, which stays transparent; the grid tells it
// the grid's geometry and the photo of each cell), walked with the arrows,
// paged with the channel keys and scrolled a row at its edges, with the
// photo's edit dialog on OK (photo_edit.h) and its information floater on
// INFO (photo_info.h); and `MultiMedia::PhotoPanel`, the command panel
// beside it: the thumbnail-size slider, the display order, settings and
// slide-show buttons. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/widgets/skin_slider.h"
#include "tvapp/gui/widgets/skin_thumbnail.h"

namespace MultiMedia {

inline constexpr int32_t kGridRows = 4;
inline constexpr int32_t kGridColumns = 5;
inline constexpr int16_t kNoGrid = 2;
inline constexpr uint32_t kCellBorderColour = 0xFF969696;
// The grid's path buffer for a sub-folder's path (the middleware takes at most 256 bytes with the NUL).
inline constexpr uint32_t kFolderPathBytes = 512;

struct PhotoGrid : KeyRouters::KeyRoutingForm {
  uint8_t KeepOnDisable;
  uint8_t pad;
  int16_t LayoutMode;  // 0, 1, 3, 4; 2 no grid
  SkinBin::Thumbnail* Cells[kGridRows][kGridColumns];
  int32_t Rows, Columns;
  int32_t HGap, VGap;
  int32_t LeftMargin, RightMargin, TopMargin, BottomMargin;
  int32_t AllocRows, AllocColumns;
  int32_t CellWidth, CellHeight;
  int32_t OffsetX, OffsetY;
  int32_t Spare[2];  // two further geometry words for the middleware, never set
  SkinBin::Navigator* CellNavigator;
  SkinBin::FocusFrame* CellFrame;
  int32_t FocusRow, FocusColumn;
  PhotoInfo* Info;
  Views::Rectangle* Backdrop;
  int32_t Border;
  PhotoInfoFloater* InfoFloater;
  KitIntRef OrderRef;
  int32_t CurrentPhoto;
  KitStringRef HelpTextRef;
  Structures::TMW_Photos* Photos;
  KitBoolRef FolderViewRef;
  int32_t LastCellEntry;
};
extern KeyRouters::KeyRoutingFormKitClass PhotoGridClass;

struct PhotoPanel : MediaBrowserPanel {
  SkinBin::Button* SettingsButton;
  SkinBin::Button* StartButton;
  SkinBin::Slider* SizeSlider;
  Views::Image* LargeIcon;
  Views::Image* SmallIcon;
  SkinBin::FocusFrame* SizeFrame;
};
extern MediaBrowserPanelKitClass PhotoPanelClass;

// One layout of the table: rows, columns, cell, gaps, margins.
struct GridLayout {
  int32_t rows, columns, width, height, hgap, vgap, left, right, top, bottom;
};
// The layout of mode 0, 1, 3 or 4 (null for another).
const GridLayout* PhotoGrid_Layout(int16_t mode);
// The mode for a thumbnail size (1 large) and the folder view.
int16_t PhotoGrid_ModeFor(int32_t size, bool folders);

}  // namespace MultiMedia

using MultiMedia::PhotoGrid;

// The grid enabled (laid out and loaded again when it shows no page) or
// disabled (its layout and thumbnails cleared unless KeepOnDisable); the
// browser enables and disables its content through it.
void PhotoGrid_SetEnabled(PhotoGrid* self, uint8_t enabled);
void PhotoGrid_SetLayout(PhotoGrid* self, int16_t mode);
void PhotoGrid_ClearThumbnails(PhotoGrid* self);
void PhotoGrid_Reload(PhotoGrid* self);
int32_t PhotoGrid_ShowCell(PhotoGrid* self, int32_t row, int32_t column, int32_t id);
int32_t PhotoGrid_FillRow(PhotoGrid* self, int32_t row, int32_t id);
void PhotoGrid_FillRing(PhotoGrid* self, int32_t k, int32_t base);
int32_t PhotoGrid_FillGrid(PhotoGrid* self, int32_t id, int32_t kind);
void PhotoGrid_UpdateRowNavigation(PhotoGrid* self, int32_t row);
void PhotoGrid_NextPage(PhotoGrid* self);
void PhotoGrid_PreviousPage(PhotoGrid* self);
void PhotoGrid_ScrollUp(PhotoGrid* self);
void PhotoGrid_ScrollDown(PhotoGrid* self);
void PhotoGrid_FocusPhoto(PhotoGrid* self, int32_t id);
// The entry operations.
bool PhotoGrid_IncludeFolders(PhotoGrid* self);
int32_t PhotoGrid_FirstEntry(PhotoGrid* self);
int32_t PhotoGrid_LastEntry(PhotoGrid* self);
int32_t PhotoGrid_NextEntry(PhotoGrid* self, int32_t id);
int32_t PhotoGrid_PrevEntry(PhotoGrid* self, int32_t id);
int32_t PhotoGrid_EntryAt(PhotoGrid* self, int32_t row, int32_t column, int32_t base);
int32_t PhotoGrid_EntryRowAbove(PhotoGrid* self, int32_t row, int32_t column);
int32_t PhotoGrid_PageOfIndex(PhotoGrid* self, int32_t index);
int32_t PhotoGrid_FirstEntryOfPage(PhotoGrid* self, int32_t page);
int32_t PhotoGrid_TotalEntries(PhotoGrid* self);
int32_t PhotoGrid_PhotoCount(PhotoGrid* self);
int32_t PhotoGrid_LastShownEntry(PhotoGrid* self);
bool PhotoGrid_RowContains(PhotoGrid* self, int32_t row, int32_t id);
int32_t PhotoGrid_RingCount(PhotoGrid* self, int32_t row, int32_t column);
bool PhotoGrid_IsMediaPresent(PhotoGrid* self);
// The id a cell holds, -1 for an empty or missing cell.
int32_t PhotoGrid_CellId(PhotoGrid* self, int32_t row, int32_t column);
// The cell's picture rectangle in grid coordinates.
KitRect PhotoGrid_CellRect(PhotoGrid* self, int32_t row, int32_t column);
// Properties and bindings.
int32_t PhotoGrid_GetCurrentPhoto(XObject* self);
void PhotoGrid_SetCurrentPhoto(XObject* self, int32_t id);
void PhotoGrid_SetOrderRef(PhotoGrid* self, const KitIntRef& ref);
void PhotoGrid_SetFolderViewRef(PhotoGrid* self, const KitBoolRef& ref);
// Slots.
void PhotoGrid_OnMediaRemoved(XObject* self, XObject* sender);
void PhotoGrid_OnOrderChanged(XObject* self, XObject* sender);
void PhotoGrid_OnFolderViewChanged(XObject* self, XObject* sender);
void PhotoGrid_OnCellFocused(XObject* self, XObject* sender);
void PhotoGrid_OpenEditDialog(XObject* self, XObject* sender);
void PhotoGrid_OnFolderSelected(XObject* self, XObject* sender);
void PhotoGrid_OnEditDialogClosed(XObject* self, XObject* dialog);
void PhotoGrid_OnInfoFloaterClosed(XObject* self, XObject* floater);
void PhotoGrid_ViewFullScreen(PhotoGrid* self);
void PhotoGrid_OpenInfoFloater(PhotoGrid* self);
void PhotoGrid_CloseInfoFloater(PhotoGrid* self);
int32_t PhotoGrid_HandleEvent(XObject* self, XObject* event);

void PhotoPanel_OnSizeSliderChanged(XObject* self, XObject* sender);
