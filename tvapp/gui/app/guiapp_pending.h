// The views the application root and its two views open that later parts of
// the GUI build: the menu system, the screen saver and the sleep reminder of
// the root; the volume bar, banners, quick pop-ups, channel entry,
// programme guide, factory dialog, notices, media views, the channel banner
// and the setup dialogs of the main screen, the
// programme manager and the setup wizard. Until they come, each is a
// recording stand-in kit view (class names end in "(stand-in)"), kept in
// guiapp_pending.cpp: every operation called records its call in the journal
// of empty steps (platform/steps/step_journal.h) under the view's own name
// and does the least its callers rely on (a close signal, a focus, a timer).
// Building a view moves it from there into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace MenuSystem {
inline constexpr int32_t kStandInItems = 5;
// The menu system: a pane of five items with one focused; up and down move
// the focus (wrapping), every other key is taken, MENU after the key that
// opened it closes it. Four animation effects.
struct MenuSystem : Core::Group {
  int32_t focusItem;
  int32_t keys;  // the keys it took
  Effects::Effect* effects[4];
  Core::View* volumeBar;  // handed over by the main screen
};
extern KitClass MenuSystemClass;
}  // namespace MenuSystem

namespace ScreenSaver {
// The screen saver: a key dismisses it (its modal view ends).
struct ScreenSaverWindow : Core::View {};
extern KitClass ScreenSaverWindowClass;
}  // namespace ScreenSaver

namespace SleepPopup {
// The one-minute sleep reminder: a key dismisses it.
struct SleepReminder : Core::View {};
extern KitClass SleepReminderClass;
}  // namespace SleepPopup

namespace Pending {
// Every other stand-in view: 300 x 200 at (0, 0) until placed, with the
// kit timer the real view owns (disabled), the last argument an operation
// gave it, and the keys it was handed (it passes every key on).
struct StandInView : Core::Group {
  int32_t value;
  int32_t keys;
  Core::Timer* timer;
  Core::View* link[2];  // views linked to it (a banner's info region and time banner)
  KitSlot signal;       // a signal of its own
};
}  // namespace Pending

// clang-format off
namespace VolumeMute { extern KitClass VolumeMuteClass; }
namespace Guide {
extern KitClass SurfGuideMainClass, SurfGuideInfoRegionClass, TimeDateBannerClass, InputBannerClass, EPGDialogClass;
}
namespace ChannelEntry { extern KitClass ChannelEntryClass; }
namespace FavoritesPopUp { extern KitClass FavoritesPopUpClass; }
namespace PicturePresetPopUp { extern KitClass PicturePresetPopUpClass; }
namespace AudioPopup { extern KitClass AudioPopupClass; }
namespace CCPopUp { extern KitClass CCPopUpClass; }
namespace AspectPopUp { extern KitClass AspectPopUpClass; }
namespace SleepPopup { extern KitClass SleepPopupClass; }
namespace InputPopUp { extern KitClass InputPopUpClass; }
namespace FactoryMenu { extern KitClass FactoryDialogClass; }
namespace VerifyPopup { extern KitClass VerifyDialogClass; }
namespace MultiMedia { extern KitClass MediaBrowserClass, FullScreenViewerClass, MediaScanStatusClass; }
namespace ChannelBanner { extern KitClass ChannelBannerClass; }
namespace ScanChannels { extern KitClass ScanChannelsClass; }
namespace FindChannel { extern KitClass FindChannelDlgClass; }
namespace OutOfBox {
extern KitClass LanguageDialogClass, TimeZoneDialogClass, DaylightSavingDialogClass, RFInputSourceDialogClass,
    ScanProgressDialogClass, ScanStoppedDialogClass, NoChannelsFoundDialogClass, SetupCompletedDialogClass;
}
// clang-format on

// A new stand-in view of `cls` (one of the classes above), or null.
Pending::StandInView* StandIn_New(KitClass* cls, XObject* owner);
// Records operation `op` of a stand-in view with its argument (kept in `value`).
void StandIn_Op(Core::View* view, const char* op, int32_t arg = 0);
// The stand-in ends as the real view does: its modal view ends, else its
// close signal is posted.
void StandIn_Close(Core::View* view);
// The stand-in's name without " (stand-in)" ("Guide::EPGDialog").
const char* StandIn_Name(const XObject* object);

// The menu system's entries the main screen calls.
void MenuSystem_MenuSystem_CloseAll(MenuSystem::MenuSystem* self);
void MenuSystem_MenuSystem_SetVolumeView(MenuSystem::MenuSystem* self, Core::View* volume_bar);
// Whether one of the menu system's four effects runs.
bool MenuSystem_MenuSystem_IsAnimating(const MenuSystem::MenuSystem* self);

// What the main screen and the programme manager call of views not shown by them.
void PIP_PIPCommandHandler_HandleCommand(XObject* owner, int32_t command);
void VerifyPopup_ChannelRingFullHandle_Show(XObject* owner);
