// The audio category's list and its choice pages: `MenuSystem::AudioMenuSTB`
// (the left pane's list: the audio settings page, the levelling, optical
// output, analogue sound, digital audio, surround, TruVolume and equalizer
// choices with their states at the right, the audio reset page) and the
// choice pages `LevelSetMenu` (automatic volume levelling), `AnalogAudioMenu`
// (the analogue sound mode), `AdvancedAudioMenu` (off, surround, BBE),
// `SRSMenu` (surround on or off) and `TruVolumeMenu`. OK on a choice moves
// the mark, sends the value at once and signals the page's `OnValueChanged`.
// The surround effect greys the equalizer row and takes it out of the
// focus walk; output kind 9 does so for the surround, TruVolume and
// equalizer rows. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kAudioListRows = 9;
inline constexpr uint32_t kTruVolumeProperty = 22;  // path property: TruVolume on (non-zero) or off
inline constexpr uint32_t kAudioRowGrey = 0xFF777777;

enum AudioListRow : int32_t {
  kAudioListSettings,
  kAudioListLevelSet,
  kAudioListOpticalOut,
  kAudioListAnalogAudio,
  kAudioListDigitalAudio,
  kAudioListSurround,
  kAudioListTruVolume,
  kAudioListEqualizer,
  kAudioListReset,
};

struct AudioMenuSTB : SkinBin::Menu {
  SkinBin::ButtonClass* Rows[kAudioListRows];
  SkinBin::Navigator* Navigator;
  uint8_t NoEffects;  // the last output read was kind 9: the effect rows stay grey
  uint8_t TruVolume;  // the low byte of path property 22 as last read (0 when the read fails)
  uint8_t pad2[2];

  // The state operations, one per row with a state text; the choice-made
  // handling of the manager runs the one of the page that signalled.
  void ShowLevelSetState();
  void ShowOpticalOutState();
  void ShowAnalogAudioState();
  void ShowDigitalAudioState();
  void ShowSurroundState();   // also greys or frees the equalizer row
  void ShowTruVolumeState();  // also keeps the value read in `TruVolume`
  void ShowEqualizerState();
  void ShowAdvancedAudioState();  // the surround row after the advanced-audio page

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass AudioMenuSTBClass;

// What the five choice pages share.
inline constexpr int32_t kAudioChoiceRows = 3;
struct AudioChoicePage : SkinBin::Menu {
  MenuItem::STBSubMenuSwitchItem* Rows[kAudioChoiceRows];
  int32_t Count;  // 2 or 3 rows
  SkinBin::Navigator* Navigator;
  Views::Line* TitleLine;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* Marked;  // the row with the on mark
  uint8_t On;                              // the on/off pages: the flag last read or chosen
  uint8_t pad3[3];
};
struct LevelSetMenu : AudioChoicePage {
  // The class slots: the rows built from the page's table; the members marked; the value read and its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct AnalogAudioMenu : AudioChoicePage {
  // The class slots: the rows built from the page's table; the members marked; the value read and its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct AdvancedAudioMenu : AudioChoicePage {
  // The class slots: the rows built from the page's table; the members marked; the value read and its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct SRSMenu : AudioChoicePage {
  // The class slots: the rows built from the page's table; the members marked; the value read and its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct TruVolumeMenu : AudioChoicePage {
  // The class slots: the rows built from the page's table; the members marked; the value read and its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
extern Menu::MenuKitClass LevelSetMenuClass;
extern Menu::MenuKitClass AnalogAudioMenuClass;
extern Menu::MenuKitClass AdvancedAudioMenuClass;
extern Menu::MenuKitClass SRSMenuClass;
extern Menu::MenuKitClass TruVolumeMenuClass;

}  // namespace MenuSystem

// The state operations as the manager's choice handling calls them, on its left pane: each runs the
// list's operation when the pane is the audio list, else does nothing.
void MenuSystem_AudioMenuSTB_ShowLevelSetState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowOpticalOutState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowAnalogAudioState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowDigitalAudioState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowSurroundState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowAdvancedAudioState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowTruVolumeState(Menu::MenuClass* pane);
void MenuSystem_AudioMenuSTB_ShowEqualizerState(Menu::MenuClass* pane);
