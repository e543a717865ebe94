// The factory service menu `FactoryMenu::FactoryDialog`: one modal dialog
// over the skinned dialog box that shows one of three pages above a row of
// three buttons (previous, exit, next). Page 1 shows the firmware version
// and resets every setting after a yes/no question; page 2 sets the analogue
// video converters' gains and offsets (system properties 2 to 10) or runs
// their calibration; page 3 loads or erases a channel map and offers a
// frequency entry. Every page switch builds the new page afresh, so it reads
// the middleware again; nothing of a page outlives it. The main screen opens
// the dialog on GUI key 81 and at the end of the menu's hidden service
// sequence; the exit button (or standby) closes it, and the setup wizard
// starts then when the set is not set up (page 1's reset clears that flag).
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/focus_frame.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_number_edit.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace FactoryMenu {

// ---- The dialog and its page-switch row ---------------------------------------------------------

// The row of three buttons; `SetPage` lays them out for the index.
struct SwitchPageRegion : KeyRouters::KeyRoutingForm {
  SkinBin::Button* NextButton;
  SkinBin::Button* ExitButton;
  SkinBin::Button* PreviousButton;
  SkinBin::Navigator* Navigator;
  int32_t PageCount;  // 3
  int32_t PageIndex;  // 0-based, 0 at start
  KitSlot OnPageChanged;

  void SetPage(int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass SwitchPageRegionClass;

// The pages' common base: key routing as its base does it.
struct FactoryMenuPage : KeyRouters::KeyRoutingForm {
  // The class slot its table binds: Up and Down move between the page's
  // controls; at either end, and every other event, as the base.
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass FactoryMenuPageClass;

struct FactoryDialog : SkinBin::DialogBox {
  SwitchPageRegion* Row;
  SkinBin::Navigator* KeyHints;
  FactoryMenuPage* Page;  // the page shown, replaced on every switch

  // The title for the page of `index` (0-based).
  void ShowTitle(int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass FactoryDialogClass;

// The row's handler: the page of the row's index, built afresh (an index
// outside 0..count - 1 changes nothing).
void FactoryDialog_OnPageChanged(XObject* self, XObject* sender);

// ---- Page 1 -------------------------------------------------------------------------------------

struct FactoryConfirmDialog : SkinBin::DialogBox {
  SkinBin::Button* YesButton;
  SkinBin::Button* NoButton;
  SkinBin::Navigator* Navigator;
  Core::String* YesText;
  Core::String* NoText;
  KitSlot OnYes;
  KitSlot OnNo;

  void SetYesText(Core::String* text);
  void SetNoText(Core::String* text);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass FactoryConfirmDialogClass;

struct FactoryMenuPage01 : FactoryMenuPage {
  SkinBin::Button* ResetButton;
  Views::Text* VersionText;
  SkinBin::Navigator* Navigator;
  FactoryConfirmDialog* Confirm;  // while the question is open

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass FactoryMenuPage01Class;

// The reset's yes: the middleware's settings, the GUI's settings and the
// root's set-up flag (the middleware's answer is not looked at).
void FactoryMenuPage01_OnResetYes(XObject* self, XObject* sender);

// ---- Page 2 -------------------------------------------------------------------------------------

struct CheckBoxRegion : KeyRouters::KeyRoutingForm {
  SkinBin::CheckBox* Boxes[3];
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* Navigator;
  int32_t Selection;  // 0, 1 or 2
  KitSlot OnSelectionChanged;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass CheckBoxRegionClass;

struct RGBSliders : KeyRouters::KeyRoutingForm {
  SkinBin::Slider* Sliders[3];
  Views::Text* Labels[3];
  Views::Text* Values[3];
  Views::Text* TitleText;
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* Navigator;
  uint8_t Active;   // 1 as built
  uint8_t Setting;  // 1 while SetValues moves the sliders: no change slot then
  uint8_t pad2[2];
  KitSlot OnChange[3];
  Core::String* Title;
  Core::String* Help[3];

  void SetValues(int32_t first, int32_t second, int32_t third);
  void SetRange(int32_t maximum, int32_t minimum);
  void SetActive(uint8_t active);
  void SetTitle(Core::String* title);
  void SetHelp(int32_t slider, Core::String* help);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass RGBSlidersClass;

struct ADCCorrection : KeyRouters::KeyRoutingForm {
  RGBSliders* Lower;  // ids 4, 5, 6
  RGBSliders* Upper;  // ids 7, 8, 9
  int32_t Input;

  void Load(int32_t input);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass ADCCorrectionClass;

struct FactoryMenuPage02 : FactoryMenuPage {
  ADCCorrection* Correction;
  SkinBin::Button* CalibrateButton;
  CheckBoxRegion* Inputs;
  SkinBin::Navigator* Navigator;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass FactoryMenuPage02Class;

// ---- Page 3 -------------------------------------------------------------------------------------

struct LoadEraseRegion : KeyRouters::KeyRoutingForm {
  SkinBin::Button* MapButton;
  SkinBin::CheckBox* OptionBox;
  SkinBin::Button* LoadButton;
  SkinBin::Button* EraseButton;
  Views::Text* MapLabel;
  Views::Text* OptionLabel;
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* Navigator;
  int32_t MapId;
  KitSlot OnChange;
  Core::View* Popup;  // the map-id pop-up while it is open

  void Refresh();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass LoadEraseRegionClass;

struct ChooseMapIDPopup : SkinBin::DialogBox {
  SkinBin::Button* Buttons[4];
  SkinBin::Navigator* Navigator;
  KitSlot OnResult;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass ChooseMapIDPopupClass;

struct FrequenciesAddingRegion : KeyRouters::KeyRoutingForm {
  Views::Rectangle* FieldBackground;
  Views::Border* FieldBorder;
  SkinBin::NumberEditField* Field;
  SkinBin::Button* AddButton;
  Views::Text* Label;
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* Navigator;
  int32_t LastAdded;  // the number the add button read last (-1 before)

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass FrequenciesAddingRegionClass;

struct FactoryMenuPage03 : FactoryMenuPage {
  FrequenciesAddingRegion* Frequencies;
  LoadEraseRegion* Maps;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass FactoryMenuPage03Class;

// ---- Layout and colours -------------------------------------------------------------------------

inline constexpr int32_t kFactoryPageCount = 3;
inline constexpr KitRect kFactoryDialogBounds{0, 0, 530, 470};
inline constexpr KitRect kFactoryRowBounds{50, 420, 450, 470};
inline constexpr KitRect kFactoryPageBounds{0, 0, 530, 470};
inline constexpr int32_t kFactoryButtonWidth = 110, kFactoryButtonHeight = 30;
inline constexpr uint32_t kFactoryWhite = 0xFFFFFFFF;
inline constexpr uint32_t kFactoryGrey = 0xFF969696;
inline constexpr uint32_t kFactoryBlack = 0xFF000000;
inline constexpr uint32_t kFactoryFieldBorder = 0xFF3B3B3B;
inline constexpr uint32_t kFactoryPopupBackground = 0xFF413F3E;
inline constexpr int32_t kAdcMaximum = 1023;

// The decimal number a text starts with: an optional "-", then digits up to
// the first other character; 0 for an empty text.
int32_t factory_read_number(const Core::String* text);

}  // namespace FactoryMenu

// The GUI key 81 of the main screen: a factory dialog made by class,
// centred on the canvas (its construction does it), not yet shown; null
// when the kit makes none.
FactoryMenu::FactoryDialog* FactoryMenu_Create();
