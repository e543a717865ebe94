// The programme list of the guide: the current channel's programmes from now
// on, one row per programme with its start time (24-hour clock) and title,
// twelve rows visible, moved by Up and Down and paged by the page keys. It
// holds its own event list of the middleware (every event from now on),
// released when it loads again and when the guide closes. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/local_time.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace Structures {
struct TMW_VIRTUAL_CHANNEL;
}

namespace Guide {

inline constexpr int32_t kListRows = 12;
inline constexpr KitRect kListSize{0, 0, 370, 420};
inline constexpr KitRect kListRow{0, 0, 340, 32};
inline constexpr int32_t kListFirstRowY = 18;
inline constexpr KitRect kListUpIndicator{344, -2, 374, 18};
inline constexpr KitRect kListDownIndicator{344, 403, 374, 423};
inline constexpr int32_t kRowCaptionInset = 70;
inline constexpr int32_t kRowTimeX = 10;
inline constexpr uint16_t kAllEvents = 0xFFFF;

// Position, count and event-list handle of the list.
struct ListDataSource : XObject {
  int32_t Position;
  int32_t Count;
  uint32_t Handle;
};
extern KitClass ListDataSourceClass;

// One row's payload.
struct EPGListCourier : XObject {
  Core::String* Text;  // the title
  uint8_t Flag;
  Structures::LocalTime* Start;
  int32_t Duration;  // minutes
  Core::String* Description;
  uint32_t USRating;
  uint32_t CanadianRating;

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass EPGListCourierClass;

// A programme row: a button whose caption (the title) starts 70 pixels in,
// with the start time before it in a text of its own.
struct EPGListItem : SkinBin::Button {
  Views::Text* StartText;
  uint8_t Flag;
  Structures::LocalTime* Start;
  int32_t Duration;
  Core::String* Description;
  uint32_t USRating;
  uint32_t CanadianRating;
  Core::String* Title;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* b);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* GetData(XObject* self);
  static XObject* SetData(XObject* self, XObject* item);
  static void OnSetTextColorFocused(XObject* self, uint32_t argb);
  static void OnSetTextColorNormal(XObject* self, uint32_t argb);
  static void OnSetFont(XObject* self, const Resources::Font* font);
};
extern SkinBin::ButtonClassKitClass EPGListItemClass;

struct EPGProgramList : KeyRouters::KeyRoutingListForm {
  Structures::TMW_VIRTUAL_CHANNEL* Channel;  // whose events are listed
  uint32_t Handle;
  ListDataSource* Source;
  EPGListItem* Rows[kListRows];
  int32_t RowCount;   // rows shown
  int32_t Selection;  // the selected entry (0 the first)
  SkinBin::Navigator* Navigator;
  Forms::ImageIndicator* UpIndicator;
  Forms::ImageIndicator* DownIndicator;
  EPGListItem* FocusedRow;  // the row that had the focus when the list lost it
  // The selected row's data.
  Core::String* Title;
  Structures::LocalTime* Start;
  int32_t Duration;
  Core::String* Description;
  uint32_t USRating;
  uint32_t CanadianRating;
  uint8_t Flag;
  KitSlot OnSelectionChanged;  // raised with the list when the selected row's data changed
  KitSlot OnMoved;             // raised after each of the four moving keys
  KitSlot OnItemActivated;     // OK on a row

  // Loads the channel's events when it differs from the one listed.
  void SetChannel(Structures::TMW_VIRTUAL_CHANNEL* channel);
  void Load();
  // Shows `n` rows (1 to 12), hiding and disabling the others.
  void SetRowCount(int32_t n);
  void ShowAllRows() { SetRowCount(kListRows); }
  // The selection moves by `by` entries (0 when it cannot); `page` moves the rows with it.
  int32_t Move(int32_t by, bool page);
  bool CanMove(int32_t by) const;
  void UpdateArrows();
  // Releases the held event list.
  void Release();
  EPGListItem* SelectedRow() const;
  static void SelectionChanged(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern Forms::ListFormKitClass EPGProgramListClass;

}  // namespace Guide

// Entry `index` as a new courier, or null when the count is below 1 (a
// failed read: a zeroed start, no-information texts, no ratings).
Guide::EPGListCourier* ListDataSource_GetEvent(Guide::ListDataSource* self, int32_t index);
// The list scroll of the data source (modes as the kit's list forms).
int32_t ListDataSource_Scroll(Guide::ListDataSource* self, int32_t amount, int32_t mode);
