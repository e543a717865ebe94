// The surf guide: the one-line programme banner over the TV picture that
// the main screen opens on the banner keys while the main window shows the
// TV tuner: the channel's number and name, the programme on air (with its
// start time) on a wide button, and on Right a row of the programmes that
// follow, each cell as wide as the programme is long (182 pixels for 30
// minutes, the row spanning 90), with 12-hour start times above them. Up
// and Down open the info region below it; digits open the channel entry;
// it closes on Left at the first entry, OK or the guide key with the info
// region open, any key it does not use (which still reaches the main
// screen) and 20 s after the last key. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/guide/guide_data.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace Structures {
struct ChannelNavigator;
struct AcquiredStatus;
}  // namespace Structures
namespace ChannelEntry {
struct ChannelEntry;
}

namespace Guide {

struct SurfGuideInfoRegion;
struct TimeDateBanner;

inline constexpr KitRect kSurfGuideSize{0, 0, 737, 114};
inline constexpr KitRect kSurfNumber{10, 29, 50, 53};
inline constexpr KitRect kSurfName{80, 29, 150, 53};
inline constexpr KitRect kSurfNumberGround{5, 24, 55, 58};  // the number's light ground round its text
inline constexpr KitRect kSurfButton{177, 27, 723, 55};
inline constexpr KitRect kSurfRow{167, 17, 733, 65};
inline constexpr KitRect kSurfSeparators[3] = {{177, 2, 179, 29}, {360, 2, 362, 29}, {543, 2, 545, 29}};
inline constexpr KitRect kSurfTimeLabels[3] = {{180, 0, 348, 26}, {360, 0, 528, 26}, {540, 0, 708, 26}};
inline constexpr KitRect kSurfEntryBounds{50, 460, 190, 520};
inline constexpr int32_t kSurfInactivityMs = 20000;
inline constexpr uint32_t kSurfNumberColour = 0xff1743e8, kSurfNameColour = 0xffeeeeee;
inline constexpr uint32_t kSurfSeparatorColour = 0xff6f6f6f;
inline constexpr uint32_t kSurfTimeColour = 0xffeeeeee;
inline constexpr uint32_t kCellNormal = 0xff262c3a, kCellFocused = 0xff1743e8;
inline constexpr uint32_t kCellText = 0xffeeeeee, kCellTextFocused = 0xffffffff;

// The row: three cells, a cell 182 pixels for 30 minutes, the row 546 for 90.
inline constexpr int32_t kRowCells = 3;
inline constexpr KitRect kRowSize{0, 0, 566, 48};
inline constexpr KitRect kRowCellBounds[3] = {{10, 10, 192, 38}, {192, 10, 374, 38}, {374, 10, 556, 38}};
inline constexpr KitRect kRowLeftIndicator{11, 13, 23, 38};
inline constexpr KitRect kRowRightIndicator{542, 13, 554, 38};
inline constexpr int32_t kCellWidth = 182;  // 30 minutes
inline constexpr int32_t kFullRow = 546;    // 90 minutes or more
inline constexpr int32_t kHalfRow = 273;    // each of two entries
inline constexpr int32_t kRowRightEdge = 556;
inline constexpr int32_t kThirdCellLimit = 365;  // a third cell starting here or further right is hidden

// One programme cell: a button whose caption is the title, as wide as the programme is long.
struct ChannelRowItem : SkinBin::Button {
  Core::String* Title;
  int32_t Duration;  // minutes
  Structures::LocalTime* Start;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetData(XObject* self);
  static XObject* SetData(XObject* self, XObject* item);
};
extern SkinBin::ButtonClassKitClass ChannelRowItemClass;

struct ChannelRow : KeyRouters::KeyRoutingListForm {
  ChannelRowItem* Cells[kRowCells];
  Forms::ImageIndicator* LeftIndicator;
  Forms::ImageIndicator* RightIndicator;
  SkinBin::Navigator* Arrows;
  DataSource* Source;
  int32_t SecondEdge;  // the left edges of the second and third cell as last arranged; 0 when hidden
  int32_t ThirdEdge;
  KitSlot OnMoved;  // raised with the row after a key moved it

  // The list operations forwarded to the data source.
  int32_t Scroll(int32_t amount, int32_t mode);
  int32_t CurrentIndex() const { return Source ? Source->Position : -1; }
  // The cells bound to the entries from the data source's position on, then arranged.
  void Reload();
  void Arrange();
  // The three cells' and the row's activation (OK) connected to `slot`.
  void SetActivateSlot(const KitSlot& slot);
  ChannelRowItem* FocusedCell() const;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern Forms::ListFormKitClass ChannelRowClass;

struct SurfGuideMain : KeyRouters::KeyRoutingForm {
  Views::Frame* Background[3];  // left cap, middle, right cap
  Views::Frame* NumberGround;   // the light ground under the number
  Views::Text* NumberText;
  Views::Text* NameText;
  Views::Rectangle* Separators[3];  // the second and third hidden at start
  SkinBin::Button* ChannelButton;   // the programme on air; focused at start
  ChannelRow* Row;                  // hidden at start
  DataSource* Source;               // the row's
  Views::Text* TimeLabels[3];
  Core::Timer* InactivityTimer;  // 20,000 ms: the guide closes
  SkinBin::Navigator* Arrows;
  SurfGuideInfoRegion* InfoRegion;          // set by the opener
  TimeDateBanner* TimeBanner;               // set by the opener
  Structures::ChannelNavigator* Navigator;  // set by the opener, for the channel entry
  ChannelEntry::ChannelEntry* Entry;        // while one is open
  Structures::AcquiredStatus* Status;       // observed
  uint8_t Closed;                           // Close ran (a second close asked meanwhile does nothing)
  uint8_t pad2[3];

  // The main window's channel shown (the time banner with it); -1 when no channel object could be made.
  int32_t Refresh();
  void ShowChannel(Structures::TMW_VIRTUAL_CHANNEL* channel);
  // The info region given the labels and the info text of the current event.
  void UpdateInfoRegion();
  // The second and third time labels and separators over the row's cells, the first label the focused cell's start.
  void PlaceTimeLabels();
  // The info region's timer stopped, it and the time banner removed, the list released, the entry
  // removed, the timer stopped, the guide dismissed.
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);
  static void Toggle(XObject* self, XObject* sender);
  static void OnRowMoved(XObject* self, XObject* sender);
  static void OnEntryDone(XObject* self, XObject* sender);
  static void OnStatusChanged(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern KeyRouters::KeyRoutingFormKitClass SurfGuideMainClass;

// The cell width of a programme of `minutes`: minutes x 182 / 30 below 90 minutes (taken as unsigned), else 546.
int32_t ChannelRowItem_Width(int32_t minutes);
// A start time on the 12-hour clock of the surf guide: "h:mm", hours above 12 less 12.
Core::String* surf_clock(int32_t hour, int32_t minute);

}  // namespace Guide
