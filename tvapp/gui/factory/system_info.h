// The system information list `SystemInfo::SystemInfoListSTB`: 19 lines of
// what the set knows about the main window's picture (source, acquisition
// status, tuning, input and output video, the firmware version, the local
// date and time), shown eight at a time and scrolled by Up and Down. Its
// `SystemInfo::TMWInterface` keeps the lines' labels and values and fills
// the values from the middleware and the GUI's data layer on `Refresh`;
// the list's 1,000 ms timer reads the signal quality and the clock again.
// A line's role is the key text its label contains. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace SystemInfo {

inline constexpr int32_t kLines = 19;
inline constexpr int32_t kScreenLines = 8;
inline constexpr int32_t kRefreshMs = 1000;
inline constexpr int32_t kMaxInputHeight = 1080;
inline constexpr uint32_t kFocusedColour = 0xFF00C2FF;
inline constexpr uint32_t kTextColour = 0xFFDDDDDD;

// One line between the table and a screen line.
struct SystemInfoCourier : XObject {
  Core::String* Label;
  Core::String* Value;

  // The class slot its table binds.
  static void Mark(XObject* self);
};
extern KitClass SystemInfoCourierClass;

struct TMWInterface : XObject {
  Core::String* Labels[kLines];
  Core::String* Values[kLines];
  int32_t FirstVisible;
  int32_t Count;  // 19
  // Numbers of the last refresh (-1 missing; the physical channel and the PIDs 0).
  int32_t PhysicalChannel;
  int32_t Frequency;
  int32_t VideoPid, AudioPid, PcrPid;
  int32_t InWidth, InHeight, InScan, InFormat;
  int32_t AudioType, SampleRate;
  int32_t OutWidth, OutHeight, OutScan, OutFormat, OutMode;

  // Every line's value from the middleware and the data layer.
  void Refresh();
  // The timer's pass: the signal quality and the date and time again.
  void RefreshPeriodic();
  // The scroll of the list form: from line 0 (origin 0), the first visible
  // line (1) or the last line (2); the move made.
  int32_t Scroll(int32_t amount, int32_t origin);
  // Line `index` of the visible ones as a new courier; null outside the lines.
  SystemInfoCourier* LineData(int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass TMWInterfaceClass;

// One screen line: label and value as its caption.
struct SystemInfoItemSTB : SkinBin::Button {
  // The class slots its table binds.
  static void Init(XObject* self);
  static XObject* SetData(XObject* self, XObject* data);
};
extern SkinBin::ButtonClassKitClass SystemInfoItemSTBClass;
// The caption of a line split at the separator (label up to it and the
// separator's two characters, the value the rest); without one the whole
// caption is the label.
SystemInfoCourier* SystemInfoItemSTB_TakeCourier(SystemInfoItemSTB* item);

struct SystemInfoListSTB : KeyRouters::KeyRoutingListForm {
  SystemInfoItemSTB* Items[kScreenLines];
  TMWInterface* Interface;
  Forms::ImageIndicator* Up;
  Forms::ImageIndicator* Down;
  Core::Timer* RefreshTimer;

  // Refreshes every line (the channel is not used) and reloads the rows; 0.
  int32_t Refresh(XObject* channel = nullptr);
  void SetLineCount(int32_t count);
  // The rows shown again from the table.
  void Reload();

  // The class slots its table binds: Init builds the lines, sets the count to 19 and shows them.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern Forms::ListFormKitClass SystemInfoListSTBClass;

}  // namespace SystemInfo
