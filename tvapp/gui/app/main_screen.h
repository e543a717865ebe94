// The two views the application root shows in turn, as records: the main
// screen `MainApp::ActiveApp` and the first-time setup wizard
// `MainApp::SetupWizard` with its answers `MainApp::WizardData`. Their
// behaviour lives in the library above the GUI's data layer (tvapp/gui/screen,
// as the main screen drives the channel navigator), which hands the root its
// classes and entries through `MainApp_Root_SetViews`; the root and the
// views' tests read the records. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace MenuSystem {
struct MenuSystem;
}  // namespace MenuSystem
namespace Structures {
struct ChannelNavigator;
struct ProgramManager;
}  // namespace Structures
namespace Events {
struct RatingRegionUpdateEvent;
}  // namespace Events

namespace MainApp {

// The hidden service sequence, typed on the menu's main page: 7, 3, 5 and
// then OK open the factory menu, as CONNECT does (a key the remote's command
// bytes do not hold). The main screen keeps which key it expects next; the
// main page hands it each key of the sequence only when it is that one, and
// starts the sequence over on any other key.
inline constexpr uint16_t kServiceSequence[] = {kKeyDigit7, kKeyDigit3, kKeyDigit5, kKeyEnter};
inline constexpr uint8_t kServiceSequenceLength = sizeof(kServiceSequence) / sizeof(kServiceSequence[0]);

// The main screen: the root's one child in normal viewing. Every key no
// open view takes ends in it; it keeps at most one view of each kind.
struct ActiveApp : Core::Group {
  uint8_t shortFlag;      // cleared when the short timer fires
  uint8_t gameMode;       // the last game mode set
  uint8_t noFocusOnce;    // the next media browser is not focused
  uint8_t frozen;         // the last freeze state set or read
  uint8_t surfing;        // automatic channel surfing runs
  uint8_t photoListFull;  // set by the photo-list-full event, cleared when a media scan starts or the browser told it
  uint8_t mp3ListFull;    // the same for the music list
  uint8_t sequenceStep;   // the hidden service sequence: the index of the key it expects next (0: the first)
  uint16_t timeShiftWord;
  Core::View* volumeBar;
  Core::View* banner;  // the surf guide or the input banner
  MenuSystem::MenuSystem* menuSystem;
  Structures::ChannelNavigator* navigator;  // made in Init, owned by the main screen
  Core::View* channelEntry;
  Core::View* quickPopup;
  Structures::ProgramManager* programManager;  // made in Init, watches the shared acquired status
  Core::View* factoryDialog;
  Core::View* notice;  // the one-button notice
  Core::View* fullScreenViewer;
  Core::Timer* surfTimer;
  Core::View* mediaBrowser;
  int32_t recorderStatus;
  Core::Timer* timeShiftTimer;
  int32_t timeShiftRequest;
  Core::Timer* shortTimer;  // 2,000 ms
  Core::View* programmeGuide;

  static int32_t HandleEvent(XObject* self, XObject* event);

  // Whether `code` is the key of the hidden service sequence the main
  // screen expects next; its keys count only while the menu is open.
  bool IsNextSequenceKey(uint16_t code) const {
    return menuSystem && sequenceStep < kServiceSequenceLength && kServiceSequence[sequenceStep] == code;
  }
  // The sequence expects its first key again.
  void RestartSequence() { sequenceStep = 0; }

  // Adding and removing a child (the root's GUI-shown flag follows the first and last).
  void Add(Core::View* child);
  void Remove(Core::View* child);
  void SetVolumeView(Core::View* view);
  void CloseVolumeView();
  void ShowVolume(XObject* key);
  void StartMediaScan(uint8_t show_status);
  void SetSurfing(uint8_t on);
  static void OnSurfTimer(XObject* self, XObject* sender);
  void SetFreeze(uint8_t flag);
  uint8_t GetFreeze();
  void CloseMediaViews();
  void OpenMediaBrowser(int32_t media_type);
  void SetGameMode(uint8_t flag);
  void ShowSwitchNotice();
  void ShowMediaNotice();
  bool IsNavigating();

  // Whether the open menu animates.
  bool IsMenuAnimating();
  int32_t ReadPvrStatus();
  void UpdateTimeShift(uint8_t active);
  static void OnShortTimer(XObject* self, XObject* sender);

  // The close handlers: each removes its view and forgets it.
  static void OnMenuClosed(XObject* self, XObject* sender);
  static void OnBannerClosed(XObject* self, XObject* sender);
  static void OnFactoryDialogClosed(XObject* self, XObject* sender);
  static void OnGuideClosed(XObject* self, XObject* sender);
  static void OnChannelEntryClosed(XObject* self, XObject* sender);  // also unfreezes

  // Removes any closed view; forgets the notice when it is the one-button notice.
  static void OnNoticeClosed(XObject* self, XObject* sender);
  static void OnVolumeClosed(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};

struct SetupWizard;

// The wizard's answers; the setup dialogs write them.
struct WizardData : XObject {
  uint8_t daylightSaving;  // 1 at Init
  uint8_t pad[3];
  int32_t rfInput;   // 1 at Init: 0 antenna, 1 cable
  int32_t language;  // 1 at Init, 1 to 3
  int32_t timeZone;  // 1 at Init, the zone's 1-based index
  SetupWizard* owner;

  void SetLanguage(int32_t n);

  // Stores the zone, then sets the middleware's zone (the same index) with its
  // current daylight-saving flag; a refused zone is logged and the stored
  // zone goes back to what it was.
  void SetTimeZone(int32_t n);

  // The stored zone, 0 to kWizardTimeZones - 1; anything else (nothing stored too) is 0.
  static int32_t GetTimeZone(WizardData* self);

  // The antenna (0) or cable (1) answer, kept in the record and the store, so
  // a setup resumed at the scan scans the input chosen before the restart;
  // with nothing stored the record's answer (1 at Init).
  void SetRFInput(int32_t input);
  int32_t GetRFInput();
  void SetDaylightSaving(uint8_t flag);
  static bool GetDaylightSaving(WizardData* self);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};

// The first-time setup wizard: one setup dialog at a time by its step.
struct SetupWizard : Core::Group {
  KitSlot finished;  // raised at step 9
  WizardData* answers;
  int32_t step;                                  // 1 to 9
  Events::RatingRegionUpdateEvent* ratingEvent;  // the last region-5 rating event of the setup

  void SetStep(int32_t step);
  void LoadStep();
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDialogClosed(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};

}  // namespace MainApp

// What the root makes and calls of its two views; the library that builds
// them installs it (the program's main, the tests).
struct MainScreenViews {
  KitClass* activeApp;
  KitClass* setupWizard;
  bool (*isNavigating)(MainApp::ActiveApp* self);
  void (*setGameMode)(MainApp::ActiveApp* self, uint8_t flag);
  void (*showSwitchNotice)(MainApp::ActiveApp* self);
  void (*setStep)(MainApp::SetupWizard* self, int32_t step);
  void (*loadStep)(MainApp::SetupWizard* self);
  bool (*isMenuAnimating)(MainApp::ActiveApp* self);  // the open menu animates
  // What the media browser asks of its owner: a media scan, the no-medium message.
  void (*startMediaScan)(MainApp::ActiveApp* self, uint8_t show_status);
  void (*showMediaNotice)(MainApp::ActiveApp* self);
  // The dialog the root shows a minute before the sleep time ends (null: none).
  KitClass* sleepReminder;
  // The screen-saver window the root shows when its delay runs out (null: none).
  KitClass* screenSaver;
};

// The views the root makes from now on (null: none; the root then shows nothing).
void MainApp_Root_SetViews(const MainScreenViews* views);
const MainScreenViews* MainApp_Root_Views();
