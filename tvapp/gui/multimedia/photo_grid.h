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
#include "tvapp/gui/widgets/looks/skin_slider.h"
#include "tvapp/gui/widgets/media/skin_thumbnail.h"

namespace MultiMedia {

inline constexpr int32_t kGridRows = 4;
inline constexpr int32_t kGridColumns = 5;
inline constexpr int16_t kNoGrid = 2;
inline constexpr uint32_t kCellBorderColour = 0xFF969696;
// The grid's path buffer for a sub-folder's path (the middleware takes at most 256 bytes with the NUL).
inline constexpr uint32_t kFolderPathBytes = 512;

// One layout of the table: rows, columns, cell, gaps, margins.
struct GridLayout {
  int32_t rows, columns, width, height, hgap, vgap, left, right, top, bottom;
};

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

  // The layout of mode 0, 1, 3 or 4 (null for another).
  static const GridLayout* Layout(int16_t mode);

  // The mode for a thumbnail size (1 large) and the folder view.
  static int16_t ModeFor(int32_t size, bool folders);

  // The grid enabled (laid out and loaded again when it shows no page) or
  // disabled (its layout and thumbnails cleared unless KeepOnDisable); the
  // browser enables and disables its content through it.
  void OnSetEnabled(uint8_t enabled);
  void SetLayout(int16_t mode);
  void ClearThumbnails();
  void Reload();
  int32_t ShowCell(int32_t row, int32_t column, int32_t id);
  int32_t FillRow(int32_t row, int32_t id);
  void FillRing(int32_t k, int32_t base);
  int32_t FillGrid(int32_t id, int32_t kind);
  void UpdateRowNavigation(int32_t row);
  void NextPage();
  void PreviousPage();
  void ScrollUp();
  void ScrollDown();
  void FocusPhoto(int32_t id);

  // The entry operations.
  bool IncludeFolders();
  int32_t FirstEntry();
  int32_t LastEntry();
  int32_t NextEntry(int32_t id);
  int32_t PrevEntry(int32_t id);
  int32_t EntryAt(int32_t row, int32_t column, int32_t base);
  int32_t EntryRowAbove(int32_t row, int32_t column);
  int32_t PageOfIndex(int32_t index);
  int32_t FirstEntryOfPage(int32_t page);
  int32_t TotalEntries();
  int32_t PhotoCount();
  int32_t LastShownEntry();
  bool RowContains(int32_t row, int32_t id);
  int32_t RingCount(int32_t row, int32_t column);
  bool IsMediaPresent();

  // The id a cell holds, -1 for an empty or missing cell.
  int32_t CellId(int32_t row, int32_t column);

  // The cell's picture rectangle in grid coordinates.
  KitRect CellRect(int32_t row, int32_t column);

  // Properties and bindings.
  static int32_t GetCurrentPhoto(XObject* self);
  static void SetCurrentPhoto(XObject* self, int32_t id);
  void SetOrderRef(const KitIntRef& ref);
  void SetFolderViewRef(const KitBoolRef& ref);

  // Slots.
  static void OnMediaRemoved(XObject* self, XObject* sender);
  static void OnOrderChanged(XObject* self, XObject* sender);
  static void OnFolderViewChanged(XObject* self, XObject* sender);
  static void OnCellFocused(XObject* self, XObject* sender);
  static void OpenEditDialog(XObject* self, XObject* sender);
  static void OnFolderSelected(XObject* self, XObject* sender);
  static void OnEditDialogClosed(XObject* self, XObject* dialog);
  static void OnInfoFloaterClosed(XObject* self, XObject* floater);
  void ViewFullScreen();
  void OpenInfoFloater();
  void CloseInfoFloater();
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern KeyRouters::KeyRoutingFormKitClass PhotoGridClass;

struct PhotoPanel : MediaBrowserPanel {
  SkinBin::Button* SettingsButton;
  SkinBin::Button* StartButton;
  SkinBin::Slider* SizeSlider;
  Views::Image* LargeIcon;
  Views::Image* SmallIcon;
  SkinBin::FocusFrame* SizeFrame;

  static void OnSizeSliderChanged(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void OnSettingsPressed(XObject* self, XObject* sender);
  static void OnStartPressed(XObject* self, XObject* sender);
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetActive(XObject* self, uint8_t active);
  static void OpenOrderDialog(XObject* self);
  static void OpenSettings(XObject* self);
  static void StartViewer(XObject* self);
  static void OnOrderChanged(XObject* self, XObject* sender);
};
extern MediaBrowserPanelKitClass PhotoPanelClass;

}  // namespace MultiMedia

using MultiMedia::PhotoGrid;
