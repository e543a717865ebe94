// The main screen `MainApp::ActiveApp` (its record in ../app/main_screen.h):
// every remote and front-panel key that no open view takes becomes its
// action (menu, guide, banners, quick pop-ups, volume, channel entry, the
// dual-window mode, media, freeze, factory); acquisition events go into the
// shared acquired status, media, alert and rating events to the views that
// own them; channel surfing. It holds the channel navigator and the
// programme manager. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/main_screen.h"

namespace MainApp {
extern KitClass ActiveAppClass;
}  // namespace MainApp

inline constexpr int32_t kSurfIntervalMs = 10000;
inline constexpr int32_t kSurfIntervalFastMs = 5000;
inline constexpr int32_t kShortTimerMs = 2000;

int32_t MainApp_ActiveApp_HandleEvent(XObject* self, XObject* event);
// Adding and removing a child (the root's GUI-shown flag follows the first and last).
void MainApp_ActiveApp_Add(MainApp::ActiveApp* self, Core::View* child);
void MainApp_ActiveApp_Remove(MainApp::ActiveApp* self, Core::View* child);
void MainApp_ActiveApp_SetVolumeView(MainApp::ActiveApp* self, Core::View* view);
void MainApp_ActiveApp_CloseVolumeView(MainApp::ActiveApp* self);
void MainApp_ActiveApp_ShowVolume(MainApp::ActiveApp* self, XObject* key);
void MainApp_ActiveApp_StartMediaScan(MainApp::ActiveApp* self, uint8_t show_status);
void MainApp_ActiveApp_SetSurfing(MainApp::ActiveApp* self, uint8_t on);
void MainApp_ActiveApp_OnSurfTimer(XObject* self, XObject* sender);
void MainApp_ActiveApp_SetFreeze(MainApp::ActiveApp* self, uint8_t flag);
uint8_t MainApp_ActiveApp_GetFreeze(MainApp::ActiveApp* self);
void MainApp_ActiveApp_CloseMediaViews(MainApp::ActiveApp* self);
void MainApp_ActiveApp_OpenMediaBrowser(MainApp::ActiveApp* self, int32_t media_type);
void MainApp_ActiveApp_SetGameMode(MainApp::ActiveApp* self, uint8_t flag);
void MainApp_ActiveApp_ShowSwitchNotice(MainApp::ActiveApp* self);
void MainApp_ActiveApp_ShowMediaNotice(MainApp::ActiveApp* self);
bool MainApp_ActiveApp_IsNavigating(MainApp::ActiveApp* self);
// Whether the open menu animates.
bool MainApp_ActiveApp_IsMenuAnimating(MainApp::ActiveApp* self);
int32_t MainApp_ActiveApp_ReadPvrStatus(MainApp::ActiveApp* self);
void MainApp_ActiveApp_UpdateTimeShift(MainApp::ActiveApp* self, uint8_t active);
void MainApp_ActiveApp_OnShortTimer(XObject* self, XObject* sender);
// The close handlers: each removes its view and forgets it.
void MainApp_ActiveApp_OnMenuClosed(XObject* self, XObject* sender);
void MainApp_ActiveApp_OnBannerClosed(XObject* self, XObject* sender);
void MainApp_ActiveApp_OnFactoryDialogClosed(XObject* self, XObject* sender);
void MainApp_ActiveApp_OnGuideClosed(XObject* self, XObject* sender);
void MainApp_ActiveApp_OnChannelEntryClosed(XObject* self, XObject* sender);  // also unfreezes
// Removes any closed view; forgets the notice when it is the one-button notice.
void MainApp_ActiveApp_OnNoticeClosed(XObject* self, XObject* sender);
void MainApp_ActiveApp_OnVolumeClosed(XObject* self, XObject* sender);

// The root's views as this library builds them (the program's main installs them).
const MainScreenViews* MainScreen_Views();
void MainScreen_Install();
