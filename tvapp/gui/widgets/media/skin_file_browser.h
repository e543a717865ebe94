// The media browser's file and folder lists. `SkinBin::FileBrowserItem`: a
// routing form bound to one `Structures::FileData`, visible while its item
// has a name; OK sends its activation slot. `SkinBin::FileItem` (look
// `SkinBin::KOVA_FileItem`): a highlight fill, a check box or, for a folder,
// a folder icon, and text columns filled from the name split at "\n"; Left
// moves the row's inner focus to the check box and Right back to the name,
// the list keeping every row's inner focus in step. `SkinBin::FolderListItem`
// (look `SkinBin::KOVA_FolderListItem`): a large folder icon with its name
// below. `SkinBin::FileBrowserList` (look `SkinBin::KOVA_FileBrowserList`): a
// list form of file rows laid out from a top offset, every other row
// shaded, the shared focus frame and navigator, and two scroll indicators.
// Layouts run posted, from the GUI loop's delivery step.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace SkinBin {

struct FileBrowserItemKitClass : KeyRouters::KeyRoutingFormKitClass {
  KitRect (*Layout)(XObject* self, const KitRect& rect);
  void (*OnSetNavUp)(XObject* self, uint8_t on);
  void (*OnSetNavDown)(XObject* self, uint8_t on);
  void (*OnSetNavRight)(XObject* self, uint8_t on);
  void (*OnCheckToggled)(XObject* self);
};

struct FileBrowserItem : KeyRouters::KeyRoutingForm {
  uint8_t RightArrow;
  uint8_t DownArrow;
  uint8_t UpArrow;
  uint8_t pad2;
  Structures::FileData* Item;
  KitSlot OnActivate;  // sent now, the row as sender
  KitSlot OnCheck;     // sent now, the row as sender, after a tick
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;

  Structures::FileData* GetData() const { return Item; }
  KitRect Layout(const KitRect& rect);
  void SetNavUp(uint32_t on);
  void SetNavDown(uint32_t on);
  void SetNavRight(uint32_t on);
  void SetActivationSlot(const KitSlot& slot);
  void SetCheckHandler(const KitSlot& slot);
  // The check box's activation slot: the class's OnCheckToggled.
  static void CheckToggled(XObject* self, XObject* sender);
  static XObject* SetData(XObject* self, XObject* item);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
  static KitRect Layout(XObject*, const KitRect& rect);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);

  // The class slots its table binds.
  static void OnCheckToggled(XObject*);
};
extern FileBrowserItemKitClass FileBrowserItemClass;

struct KOVA_FileItem;

// Text columns beyond the first are made on demand, up to this many in all.
inline constexpr int32_t kMaxFileColumns = 8;

struct FileItem : FileBrowserItem {
  KOVA_FileItem* look;
  int32_t ColumnCount;  // 1 at construction
  KitSlot OnLeft;       // sent after Left moved the inner focus, the row as sender
  KitSlot OnRight;      // sent after every Right, the row as sender

  void SetColumnCount(int32_t count);
  // Whether a control inside the row has the focus.
  bool InnerFocus() const { return focus != nullptr; }

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* SetData(XObject* self, XObject* item);
  static KitRect Layout(XObject* self, const KitRect& r);
  static void OnCheckToggled(
      XObject* self);  // The navigation setters both row kinds share: stored, and passed at once to the navigator.
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
};
extern FileBrowserItemKitClass FileItemClass;

struct KOVA_FileItem : Look {
  Views::Rectangle* Fill;
  Views::Frame* Frame;  // hidden, never shown
  Views::Image* FolderIcon;
  SkinBin::CheckBox* CheckBox;
  Views::Text* Columns[kMaxFileColumns];  // the first the look's own, the others made by the layout
  int32_t ColumnsMade;

  // The look's class slots its table binds.
  static void Init(XObject* self, XObject* owner);
  static void Mark(XObject* self);
};
extern const LookClass KOVA_FileItemClass;

struct KOVA_FolderListItem;

struct FolderListItem : FileBrowserItem {
  KOVA_FolderListItem* look;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* SetData(
      XObject* self,
      XObject* item);  // The navigation setters both row kinds share: stored, and passed at once to the navigator.
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
};
extern FileBrowserItemKitClass FolderListItemClass;

struct KOVA_FolderListItem : Look {
  Views::Image* Icon;
  Views::Text* Name;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_FolderListItemClass;

struct FileBrowserListKitClass : Forms::ListFormKitClass {
  KitRect (*LayOutRows)(XObject* self, const KitRect& rect);
};

struct KOVA_FileBrowserList;

// The shading rectangles a list keeps at most (one per even row and one below).
inline constexpr int32_t kMaxShades = 64;

struct FileBrowserList : KeyRouters::KeyRoutingListForm {
  KOVA_FileBrowserList* look;
  uint8_t Indicators;  // 1 at construction
  uint8_t Shading;     // 1
  uint8_t pad3[2];
  int32_t RowCount;     // 0
  int32_t TopOffset;    // 18
  int32_t ColumnCount;  // 1
  KitSlot RowActivation;
  KitSlot RowCheck;

  KitRect LayOutRows(const KitRect& rect);
  void SetRowCount(int32_t count);
  void SetColumnCount(int32_t count);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static KitRect LayOutRows(XObject* self, const KitRect& rect);
};
extern FileBrowserListKitClass FileBrowserListClass;

struct KOVA_FileBrowserList : Look {
  Views::Rectangle* Shading;  // the first shading rectangle
  Forms::ImageIndicator* UpperIndicator;
  Forms::ImageIndicator* LowerIndicator;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  Views::Rectangle* Shades[kMaxShades];  // the chain: the first, then those made on demand
  int32_t ShadeCount;
  static void OnRowFocusLeft(XObject* self, XObject* sender);
  static void OnRowFocusRight(XObject* self, XObject* sender);

  // The look's class slots its table binds.
  static void Init(XObject* self, XObject* owner);
  static void Mark(XObject* self);
};
extern const LookClass KOVA_FileBrowserListClass;

inline constexpr uint32_t kFileShadeColour = 0xFF40545C;

}  // namespace SkinBin
