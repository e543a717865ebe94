// The programme guide: a full-screen dialog over the TV picture with the
// list of the current channel's programmes on the left, the picture window
// (a frame the video shows through) top right, the selected programme's
// information form below it (date, start and end, title, description,
// labels), and the channel number, name, video format and sound at the top.
// The main screen opens it on the guide key with the TV source; path
// property 63 of window 0 is 1 while it is shown, and every close (keys,
// OK on the picture window, the 20 s inactivity timer, standby) sets it back
// to 0 and releases the list's events. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/guide/epg_list.h"
#include "tvapp/gui/guide/guide_data.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/media/skin_text_form.h"

namespace Structures {
struct ChannelNavigator;
struct AcquiredStatus;
}  // namespace Structures
namespace ChannelEntry {
struct ChannelEntry;
}

namespace Guide {

inline constexpr KitRect kDialogSize{0, 0, 960, 540};
inline constexpr KitRect kDialogList{70, 80, 440, 500};
inline constexpr KitRect kDialogInfo{500, 274, 900, 504};
inline constexpr KitRect kDialogMicro{540, 80, 860, 260};
inline constexpr KitRect kDialogPanel{32, 18, 928, 522};
inline constexpr KitRect kDialogNumber{61, 34, 170, 62};  // wide enough for "1234.56" in the header font
inline constexpr KitRect kDialogName{178, 34, 460, 62};
inline constexpr KitRect kDialogVideo{600, 35, 736, 58};
inline constexpr KitRect kDialogAudio{740, 34, 901, 60};
inline constexpr KitRect kDialogEntry{50, 460, 190, 520};
inline constexpr uint32_t kLineColour = 0xff6b6b6b;
inline constexpr uint32_t kNumberColour = 0xff1743e8;
// How far the number's light ground reaches round its text on every side.
inline constexpr int32_t kNumberGroundMargin = 4;
inline constexpr uint32_t kNameColour = 0xffeeeeee;
inline constexpr uint32_t kBackgroundColour = 0xff0a1426;
inline constexpr uint32_t kMicroBorder = 0xffffffff, kMicroBorderFocused = 0xff11beff;
inline constexpr int32_t kInactivityMs = 20000;
inline constexpr uint32_t kGuidePathProperty = 63;

// The selected programme's information.
struct EPGInfoForm : KeyRouters::KeyRoutingForm {
  Views::Rectangle* Background;
  SkinBin::TextForm* DescriptionForm;  // (114, 64)-(394, 224)
  SkinBin::TextForm* LabelForm;        // (6, 64)-(106, 224)
  Views::Text* DateText;
  Views::Text* TimeRangeText;
  Views::Text* TitleText;
  Core::String* Labels;
  Core::String* Description;
  Core::String* Title;
  Core::String* Date;
  Core::String* TimeRange;
  KitSlot OnChanged;  // raised when a key moved the focus between the two texts

  void SetLabels(Core::String* s);
  void SetDescription(Core::String* s);
  void SetTitle(Core::String* s);
  void SetDate(Core::String* s);
  void SetTimeRange(Core::String* s);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass EPGInfoFormClass;

// The picture window's frame: 2 pixels white, 3 pixels light blue with the focus.
struct MicroWindow : KeyRouters::KeyRoutingForm {
  Views::Border* Frame;
  KitRect Bounds;
  KitSlot OnOK;  // raised on OK

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KeyRouters::KeyRoutingFormKitClass MicroWindowClass;

struct EPGDialog : KeyRouters::KeyRoutingForm {
  Views::Rectangle* Background[4];  // around the picture window
  Views::Frame* Panel;
  Views::Line* HorizontalLine;
  Views::Line* VerticalLine;
  EPGProgramList* List;
  EPGInfoForm* Info;
  MicroWindow* Micro;
  Core::Timer* InactivityTimer;
  DataSource* Source;
  Views::Frame* NumberGround;  // the light ground under the number, as wide as it
  Views::Text* NumberText;
  Views::Text* NameText;
  Views::Text* VideoText;
  Views::Text* AudioText;
  Structures::ChannelNavigator* Navigator;
  ChannelEntry::ChannelEntry* Entry;   // while one is open
  Structures::AcquiredStatus* Status;  // observed

  // All twelve rows, the main window's channel shown, property 63 set to 1.
  void Refresh();
  void ShowChannel(Structures::TMW_VIRTUAL_CHANNEL* channel);
  void ShowLabels();
  void ShowEventTime();
  // Property 63 back to 0, the list's events released, the timer stopped, the guide dismissed.
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);
  static void OnSelection(XObject* self, XObject* sender);
  static void RestartTimer(XObject* self, XObject* sender);
  static void OnStatusChanged(XObject* self, XObject* sender);
  static void OnEntryClosed(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass EPGDialogClass;

// The end of a programme from h:m lasting `minutes` on the 24-hour clock.
void guide_end_time(int32_t hour, int32_t minute, int32_t minutes, int32_t* end_hour, int32_t* end_minute);

}  // namespace Guide
