// The first-time setup's step dialogs of unit `OutOfBox`, one modal dialog
// at a time, made by the setup wizard (setup_wizard.h) whenever it gains
// the focus: 1 the menu language, 2 the time zone, 3 daylight saving, 4
// antenna or cable, 5 the channel scan (a `ScanChannels::ScanChannelsSTB`
// that tunes nothing and clears the map), 6 scan stopped, 7 no channels
// found, 8 setup completed. Each records its answer in the wizard's answers
// (and so in the settings store), moves the wizard with
// `MainApp::SetupWizard::SetStep` and ends its modal group, upon which the
// wizard shows the next step's dialog. A dialog whose owner is no wizard
// only ends itself. The texts follow the language chosen in step 1 at once
// (every dialog's ReInit sets them again). GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace OutOfBox {

inline constexpr uint32_t kTitleColour = 0xFF00CCFF;
inline constexpr uint32_t kMessageColour = 0xFFDDDDDD;
inline constexpr uint32_t kButtonColour = 0xFF3B3B3B;
inline constexpr int32_t kTimeZones = 9;
inline constexpr int32_t kZoneRows = 6;

// The common base: title and message colours, 520 x 330, no frame, the body text.
struct OutOfBoxDialog : SkinBin::DialogBox {
  Views::MultilineText* Body;
  uint32_t TitleText;  // first of the three language texts of the title, body and message
  uint32_t BodyText;
  uint32_t MessageText;
};

struct LanguageDialog : OutOfBoxDialog {
  Views::MultilineText* Body2;
  std::array<SkinBin::Button*, 3> Languages;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};

struct TimeZoneDialog;

struct TimeZoneList : KeyRouters::KeyRoutingListForm {
  Forms::ImageIndicator* UpperIndicator_;
  Forms::ImageIndicator* LowerIndicator_;
  std::array<SkinBin::Button*, kZoneRows> Rows;  // TZItem rows
  SkinBin::Button* Remembered;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  TimeZoneDialog* Dialog;
  int32_t Current;  // the selected zone, 0 to 8: the first row's

  // Mode 0 to `value`, 1 by `value`, 2 to value + 9, other: 0; the new
  // zone kept within 0 to 8 and set through the dialog; answers new - old.
  int32_t Scroll(int32_t mode, int32_t value);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};

struct TimeZoneDialog : OutOfBoxDialog {
  SkinBin::Navigator* Navigator;
  SkinBin::Button* Back;
  TimeZoneList* List;
  int32_t Zone;  // the zone index last set, 0 to 8

  void SetZone(int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};

// The two-button forms of steps 3 and 4.
struct ChoiceForm : KeyRouters::KeyRoutingForm {
  SkinBin::Button* First;   // Yes / Antenna
  SkinBin::Button* Second;  // No / Cable
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  OutOfBoxDialog* Dialog;

  // The slots both forms' tables bind.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
struct YesNoForm : ChoiceForm {};
struct AntennaCableForm : ChoiceForm {};

struct ChoiceDialog : OutOfBoxDialog {
  SkinBin::Navigator* Navigator;
  SkinBin::Button* Back;
  ChoiceForm* Form;

  // The slots both dialogs' tables bind.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
struct DaylightSavingDialog : ChoiceDialog {};
struct RFInputSourceDialog : ChoiceDialog {};

struct ResultDialog : OutOfBoxDialog {
  std::array<SkinBin::Button*, 2> Buttons;  // the setup completed dialog uses the first only
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;

  // The slots the three dialogs' tables bind (each Init is its own).
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
struct ScanStoppedDialog : ResultDialog {
  static void Init(XObject* self);
};
struct NoChannelsFoundDialog : ResultDialog {
  static void Init(XObject* self);
};
struct SetupCompletedDialog : ResultDialog {
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};

struct ScanProgressDialog : ScanChannels::ScanChannelsSTB {
  // The class slots its table binds.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
  static void Close(XObject* self);
  static void AbortScan(XObject* self);
};

// A zone row: the list's button in the wizard's colours and frames.
struct TZItem : SkinBin::Button {
  static void Init(XObject* self);
};

extern ::DialogBox::DialogBoxKitClass LanguageDialogClass, TimeZoneDialogClass, DaylightSavingDialogClass,
    RFInputSourceDialogClass, ScanStoppedDialogClass, NoChannelsFoundDialogClass, SetupCompletedDialogClass;
extern ScanChannels::ScanChannelsSTBKitClass ScanProgressDialogClass;
extern Forms::ListFormKitClass TimeZoneListClass;
extern KeyRouters::KeyRoutingFormKitClass YesNoFormClass, AntennaCableFormClass;
extern SkinBin::ButtonClassKitClass TZItemClass;

// The label of zone `index` (0 to 8), or none.
Core::String* ZoneLabel(int32_t index);

}  // namespace OutOfBox
