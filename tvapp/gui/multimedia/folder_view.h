// Folder navigation of the media browser: the pop-up that switches folder
// view on or off (`MultiMedia::FolderViewPopup`), the column at the left
// edge of the content that shows the current folder under its nearest
// ancestors while folder view is on (`MultiMedia::FolderColumn`) and the
// scrolling list of those ancestors inside it (`MultiMedia::FolderList`).
// Going down into a sub-folder is the content list's; going up is done
// here. The state is the media settings record's folder and folder-view
// properties; every change goes through them and is announced to their
// observers. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/media/skin_file_browser.h"

inline constexpr int32_t kFolderRowPitch = 117;
inline constexpr int32_t kFolderListRows = 3;
inline constexpr int32_t kFolderColumnHeight = 540;
inline constexpr int32_t kMusicLayoutCut = 150;  // what the music layout takes off the column
inline constexpr uint32_t kFolderPopupColour = 0xFF413F3E;

namespace MultiMedia {

struct FolderList : KeyRouters::KeyRoutingListForm {
  SkinBin::FolderListItem* Rows[kFolderListRows];
  SkinBin::Navigator* ListNavigator;
  SkinBin::FocusFrame* ListFocusFrame;
  uint8_t IsPhoto;  // 1 at Init (photo folders), 0 for music
  uint8_t pad[3];
  Structures::TMW_FolderPatrilineage* Path;
  int32_t Current;  // the path's selected index: the entry on the first row
  Forms::ImageIndicator* UpIndicator;
  Forms::ImageIndicator* DownIndicator;
  KitStringRef HelpRef;

  int32_t Scroll(int32_t amount, int32_t mode);
  int32_t GetCount();
  static void OnItemActivated(XObject* self, XObject* row);

  // The class slots and the actions it binds.
  static XObject* GetItem(XObject* self, int32_t index);
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnFocusMoved(FolderList* l);
};
extern Forms::ListFormKitClass FolderListClass;

struct FolderColumn : KeyRouters::KeyRoutingForm {
  uint8_t FullHeight;  // 1 at Init; cleared for the music layout
  uint8_t pad[3];
  Views::Rectangle* Background;
  Views::Frame* Highlight;
  SkinBin::FolderListItem* CurrentItem;
  FolderList* List;
  SkinBin::Navigator* ColumnNavigator;
  SkinBin::FocusFrame* ColumnFocusFrame;
  KitStringRef HelpRef;
  KitStringRef FolderRef;
  int32_t Rows;  // 4 at Init, 3 in the music layout
  int32_t Row;   // the current item's row

  void SetFolderRef(const KitStringRef& ref);
  void SetHelpRef(const KitStringRef& ref);
  void SetFullHeight(uint8_t full);
  static void OnFolderChanged(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern KeyRouters::KeyRoutingFormKitClass FolderColumnClass;

struct FolderViewPopup : SkinBin::DialogBox {
  SkinBin::Navigator* PopupNavigator;
  SkinBin::Button* FlatButton;
  SkinBin::Button* FolderButton;
  uint8_t IsPhoto;  // 1 at Init
  uint8_t pad2[3];
  KitBoolRef FolderViewRef;
  Core::String* FolderName;
  int32_t InitialButton;  // the position among the dialog's controls of the first focused button, -1 before

  static void OnButton(XObject* self, XObject* button);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass FolderViewPopupClass;

}  // namespace MultiMedia

// A folder's display name: the root-folder text for the root path, else its last component.
Core::String* Folder_DisplayName(const Core::String* path);
