// The main screen (active_app.h).
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/active_app.h"

#include <algorithm>
#include <cstdio>

#include "gui_screen_texts.h"
#include "gui_settings_texts.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/stand_in_view.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/input_banner.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/popups/audio_popup.h"
#include "tvapp/gui/popups/cc_popup.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/popups/favorites_popup.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/dialogs/pause_live_tv.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/popups/pip.h"
#include "tvapp/gui/dialogs/screen_saver.h"
#include "tvapp/gui/popups/sleep_popup.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/dialogs/volume_mute.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/guide/epg_dialog.h"
#include "tvapp/gui/guide/surf_guide.h"
#include "tvapp/gui/guide/surf_info_region.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/multimedia/scan_status.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/program_manager.h"
#include "tvapp/gui/screen/setup_wizard.h"

using MainApp::ActiveApp;

namespace {

// Left and top corner for the quick pop-ups made through new_popup. The input pop-up has a corner
// of its own on the next line.
constexpr int32_t kPopupX = 50, kPopupY = 90;
constexpr int32_t kInputPopupX = 50, kInputPopupY = 50;
constexpr KitRect kChannelEntryBounds{50, 460, 190, 520};
constexpr KitRect kSurfGuideBounds{117, 426, 854, 540};
constexpr KitRect kInfoRegionBounds{118, 345, 842, 422};
constexpr int32_t kVolumeGap = 4;  // between the volume bar and the surf guide below it
constexpr KitRect kInputBannerBounds{50, 30, 300, 125};
constexpr KitRect kTimeBannerBounds{650, 30, 840, 70};
constexpr KitRect kGuideBounds{0, 0, 960, 540};
constexpr uint32_t kMediaPhotosAndMusic = 3;
constexpr uint32_t kCecSourceType = 5;

// Prints only when bit 0 of gui_debug_mask is set. The line is a format that may use up to two
// integers; arguments it does not use are ignored, so callers can pass none.
void log(const char* line, int32_t a = 0, int32_t b = 0) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:ActiveApp: ");
  gui_console(line, static_cast<int>(a), static_cast<int>(b));
  gui_console(")\n");
}

// Null while there is no root object. StartMediaScan, SetGameMode and SetSurfing use the result
// without a test, so they may run only once the root exists.
PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// The sources are a member of the navigator, so the pointer is good only as long as the navigator
// lives. It is null when Init could not create one.
Structures::InputSource* sources(ActiveApp* a) { return a->navigator ? &a->navigator->Sources : nullptr; }

// Add raises the flag before the screen gets its first child, and Remove lowers it when the last
// one has gone.
void set_gui_shown(uint8_t shown) {
  if (MainApp::Root* root = MainApp::Root::Get()) root->guiShown = shown;
}

// Splits the free space evenly on both axes with integer division, so a view must have its final
// size before it is centred. A view 200 wide lands at x = (kGuiWidth - 200) / 2.
void centre(Core::View* v) {
  kit_view_move_to(v, (kGuiWidth - kit_view_width(v)) / 2, (kGuiHeight - kit_view_height(v)) / 2);
}

void update_banner(ActiveApp* a) { a->programManager->UpdateBanner(); }

// The field is not cleared here. OnMenuClosed does that when the menu signals that it has closed.
void close_menu(ActiveApp* a) {
  if (a->menuSystem) MenuSystem::MenuSystem::CloseAll(a->menuSystem);
}

// Goes through ActiveApp::Remove, which also stops the pop-up's timer and clears the field.
// Openers call this before open_popup, because open_popup overwrites quickPopup and an older
// pop-up would then no longer be recognised as the one whose timer must stop.
void drop_popup(ActiveApp* a) {
  if (a->quickPopup) a->Remove(a->quickPopup);
}

// A placed (and refreshed) quick pop-up added, focused and remembered; its
// removal comes back through its close slot.
void open_popup(ActiveApp* a, Core::View* v) {
  // OnNoticeClosed serves notices and pop-ups alike and tells them apart by the sender, so no slot
  // of its own is needed.
  v->closed = kit_slot(a, ActiveApp::OnNoticeClosed);
  a->Add(v);
  kit_focus(v);
  a->quickPopup = v;
}

// The view is moved but not added, so callers can still set it up before open_popup shows it. The
// cast is unchecked: T must be the type that cls creates. Null when the view could not be made,
// and callers then open nothing.
template <typename T, typename C>
T* new_popup(C& cls, int32_t x, int32_t y) {
  T* p = static_cast<T*>(kit_new(&cls, nullptr));
  if (p) kit_view_move_to(p, x, y);
  return p;
}

// A new view of `cls` at `bounds`, added.
template <typename T, typename C>
T* place(ActiveApp* a, C& cls, const KitRect& bounds) {
  // The cast is unchecked, so T and cls must belong together. The view becomes a child of the
  // screen itself, even when another view keeps a pointer to it, so whoever closes that other view
  // must remove this one too.
  T* v = static_cast<T*>(kit_new(&cls, nullptr));
  if (!v) return nullptr;
  kit_set_bounds(v, bounds);
  a->Add(v);
  return v;
}

// The one-button notice, centred and modal.
void show_notice(ActiveApp* a, uint32_t message) {
  VerifyPopup::VerifyDialog* v = VerifyPopup::MakeNotice(kit_text({&kGuiScreenTexts, kGuiScreenTexts_NOTICE_TITLE}),
                                                         kit_text({&kGuiScreenTexts, message}),
                                                         kit_text({&kGuiScreenTexts, kGuiScreenTexts_NOTICE_HELP}));
  if (!v) return;
  centre(v);
  // The slot is what resets a->notice once the dialog closes. ShowSwitchNotice and the ring-full
  // event are held back as long as that field is set.
  v->closed = kit_slot(a, ActiveApp::OnNoticeClosed);
  a->Add(v);
  kit_modal_begin(v);
  a->notice = v;
}

// Makes up a press of CLEAR and sends it round the screen's views, so they react as they would to
// the real key. If the event cannot be made, nothing is sent.
void broadcast_clear(ActiveApp* a) {
  auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
  if (!k) return;
  k->Code = kKeyClear;
  k->Down = 1;
  kit_broadcast(a, k);
}

// The volume bar at its place, or, while the surf guide is up, just above the guide and its information (its own
// place lies over the guide's channel cell).
void place_volume_bar(ActiveApp* a) {
  Core::View* v = a->volumeBar;
  if (!v) return;
  KitRect r = VolumeMute::kBarBounds;
  // Only the surf guide moves the bar; with an input banner or no banner the bar goes to
  // kBarBounds. With the guide at y 426 and the information region hidden, the bar's bottom may
  // reach 426 - 4 = 422; with the region shown at y 345, it may reach 341.
  if (auto* guide = kit_as<Guide::SurfGuideMain>(a->banner, Guide::SurfGuideMainClass)) {
    int32_t top = guide->bounds.y1;
    if (guide->InfoRegion && guide->InfoRegion->visible) top = std::min(top, guide->InfoRegion->bounds.y1);
    const int32_t h = r.y2 - r.y1;
    // The minimum keeps a bar that already ends above the guide where it is. The top is then
    // worked out from the saved height, so the bar is shifted and never resized.
    r.y2 = std::min(r.y2, top - kVolumeGap);
    r.y1 = r.y2 - h;
  }
  kit_view_move_to(v, r.x1, r.y1);
}

// The banner keys: the surf guide with its info region and time banner on
// the TV source (its info region shown when the guide is up), else the
// input banner with its time banner.
void banner_action(ActiveApp* a) {
  if (sources(a)->IsMainSourceTV()) {
    if (a->banner) {
      // The banner may be an input banner left from another source. The cast then gives null and
      // the key does nothing more.
      auto* guide = kit_as<Guide::SurfGuideMain>(a->banner, Guide::SurfGuideMainClass);
      if (guide && guide->InfoRegion) {
        guide->InfoRegion->SetVisible(1);
        kit_focus(guide->InfoRegion);
        // The region now shown reaches higher than the guide, so an open volume bar has to move up
        // again.
        place_volume_bar(a);
      }
      return;
    }
    auto* guide = place<Guide::SurfGuideMain>(a, Guide::SurfGuideMainClass, kSurfGuideBounds);
    if (!guide) return;
    // The region is created with the guide but stays hidden until a second banner key. It is a
    // sibling of the guide, not its child, which is why remove_view takes it out separately.
    auto* info = place<Guide::SurfGuideInfoRegion>(a, Guide::SurfGuideInfoRegionClass, kInfoRegionBounds);
    if (info) info->SetVisible(0);
    guide->InfoRegion = info;
    guide->TimeBanner = place<Guide::TimeDateBanner>(a, Guide::TimeDateBannerClass, kTimeBannerBounds);
    guide->Navigator = a->navigator;
    guide->closed = kit_slot(a, ActiveApp::OnBannerClosed);
    // The navigator and both linked views are set before the refresh, so the guide is filled with
    // everything it refers to in place.
    guide->Refresh();
    a->banner = guide;
    kit_modal_begin(guide);
    // Must follow the assignment of a->banner, since place_volume_bar looks there to find the
    // guide.
    place_volume_bar(a);
    return;
  }
  // On other sources a banner that is already up stays as it is; the key neither refreshes nor
  // replaces it.
  if (a->banner) return;
  auto* banner = place<Guide::InputBanner>(a, Guide::InputBannerClass, kInputBannerBounds);
  if (!banner) return;
  banner->TimeBanner = place<Guide::TimeDateBanner>(a, Guide::TimeDateBannerClass, kTimeBannerBounds);
  banner->Navigator = a->navigator;
  banner->closed = kit_slot(a, ActiveApp::OnBannerClosed);
  banner->Update();
  a->banner = banner;
  kit_modal_begin(banner);
}

// The slot is a reference to the screen's own field. A close signal from any view other than the
// one in the slot is ignored, so a late signal from an old view cannot take down its successor.
void remove_view(ActiveApp* a, Core::View*& slot, XObject* sender) {
  if (!slot || sender != slot) return;
  Core::View* v = slot;
  // Cleared before anything is removed, so a second close signal arriving during the removal stops
  // at the test above.
  slot = nullptr;
  // the linked banners go with the surf guide or input banner (their close removes them already)
  Core::View* linked[2] = {};
  if (auto* s = kit_as<Guide::SurfGuideMain>(v, Guide::SurfGuideMainClass)) {
    linked[0] = s->InfoRegion;
    linked[1] = s->TimeBanner;
  } else if (auto* b = kit_as<Guide::InputBanner>(v, Guide::InputBannerClass)) {
    linked[1] = b->TimeBanner;
  }
  // The parent test skips a linked view that is absent or has already left the screen, so it is
  // not removed twice.
  for (Core::View* l : linked)
    if (l && l->parent == a) a->Remove(l);
  if (v->parent == a) a->Remove(v);
}

// ---- The keys' actions ------------------------------------------------------------------------

// The menu system opened, with the key that opened it.
void open_menu(ActiveApp* a, Core::KeyEvent* k) {
  // Comes before the test for an open menu, so the MENU key dismisses a quick pop-up even when the
  // menu is already up.
  drop_popup(a);
  if (a->menuSystem) return;
  auto* m = static_cast<MenuSystem::MenuSystem*>(kit_new(&MenuSystem::MenuSystemClass, nullptr));
  if (!m) return;
  // The menu keeps its own reference to the volume bar. Later changes reach it through
  // ActiveApp::SetVolumeView.
  MenuSystem::MenuSystem::SetVolumeView(m, a->volumeBar);
  a->menuSystem = m;
  m->OnClosed = kit_slot(a, ActiveApp::OnMenuClosed);
  a->Add(m);
  kit_focus(m);
  // Sent last, when the menu is added, focused and has its close slot, because handling the key
  // may already act on all three.
  kit_handle(m, k);
}

// Any code other than channel up steps down, so call this only with the two channel keys. The
// banner is updated only when the navigator reports a change.
void step_channel(ActiveApp* a, uint16_t code) {
  if ((code == kKeyChannelUp ? Structures::ChannelNavigator::ChannelUp(a->navigator)
                             : Structures::ChannelNavigator::ChannelDown(a->navigator)))
    update_banner(a);
}

// The menu and the earlier pop-up go first and stay gone even if the new pop-up cannot be made.
// The other pop-up openers follow the same order.
void open_picture_popup(ActiveApp* a) {
  close_menu(a);
  drop_popup(a);
  if (auto* p = new_popup<PicturePresetPopUp::PicturePresetPopUp>(PicturePresetPopUp::PicturePresetPopUpClass, kPopupX,
                                                                  kPopupY))
    open_popup(a, p);
}

// Touches only the menu and the volume bar. Quick pop-ups and banners are not closed from here.
void clear_views(ActiveApp* a) {
  close_menu(a);
  a->CloseVolumeView();
}

void recall_channel(ActiveApp* a) {
  if (Structures::ChannelNavigator::Recall(a->navigator)) update_banner(a);
}

// Back to the TV source from the media views; the screen cleared unless a
// banner is up.
void switch_to_tv(ActiveApp* a) {
  a->CloseMediaViews();
  a->SetFreeze(0);
  // With a banner up the source is not switched either; only the media views are closed and the
  // freeze is lifted.
  if (!a->banner) {
    Structures::ChannelNavigator::SwitchToTV(a->navigator);
    update_banner(a);
    broadcast_clear(a);
  }
}

// The programme guide, on the TV source only.
void open_guide(ActiveApp* a) {
  // Tested before anything is closed, so on another source the key leaves an open menu or pop-up
  // alone.
  if (!sources(a)->IsMainSourceTV()) return;
  close_menu(a);
  drop_popup(a);
  if (a->programmeGuide) return;
  auto* g = static_cast<Guide::EPGDialog*>(kit_new(&Guide::EPGDialogClass, nullptr));
  if (!g) return;
  kit_set_bounds(g, kGuideBounds);
  g->Navigator = a->navigator;
  g->closed = kit_slot(a, ActiveApp::OnGuideClosed);
  a->Add(g);
  // Needs the navigator, which is why that is set before the guide is added and refreshed.
  g->Refresh();
  a->programmeGuide = g;
  kit_modal_begin(g);
}

// The next dual-window mode; a notice when picture-in-picture is refused.
void cycle_dual_window(ActiveApp* a) {
  Structures::InputSource* src = sources(a);
  // Noted before the mode changes, so the root keeps the window that showed TV in the old layout.
  if (MainApp::Root* root = MainApp::Root::Get()) root->tvWindow = src->FindTVWindow();
  // Steps 0, 1, 2, 3 and back to 0: from mode 3, (3 + 1) % 4 = 0.
  const int32_t mode = (src->GetDualWindow() + 1) % 4;
  src->SetDualWindow(mode);
  // The mode is read back rather than taken from a return value. If 1 was asked for and something
  // else is in force, the request was refused.
  if (mode == 1 && src->GetDualWindow() != 1) show_notice(a, kGuiScreenTexts_NOTICE_PIP_REFUSED);
}

// The audio pop-up, when the TV window is the one heard.
void open_audio_popup(ActiveApp* a) {
  Structures::InputSource* src = sources(a);
  close_menu(a);
  drop_popup(a);
  const int32_t w = src->FindTVWindow();
  uint32_t swap = 0;
  // Window 1 is heard only when two windows are up, the swap state can be read and it is 1; in
  // every other case window 0 is. With two windows, swap 1 and TV in window 0, heard is 1 and no
  // pop-up opens, though the menu and the old pop-up are already closed.
  const int32_t heard = src->IsDualWindowOn() && TMW_GetAudioSwap(&swap) == 0 && swap == 1 ? 1 : 0;
  if (w == heard) {
    if (auto* p = new_popup<AudioPopup::AudioPopup>(AudioPopup::AudioPopupClass, kPopupX, kPopupY)) {
      // Set before Refresh, so that the pop-up is filled for the right window.
      p->Window = w;
      p->Refresh();
      open_popup(a, p);
    }
  }
}

// Surfing ended, or started with a channel up when there is a TV window.
void toggle_surfing(ActiveApp* a) {
  if (a->surfing) {
    a->SetSurfing(0);
  } else if (sources(a)->FindTVWindow() >= 0) {
    // Clears the views only if the screen has children. This must happen before surfing is set,
    // since handle_key drops a CLEAR press while surfing.
    if (a->first) broadcast_clear(a);
    // The first step is taken at once; the timer started by SetSurfing makes the following ones
    // after a full interval each.
    if (Structures::ChannelNavigator::ChannelUp(a->navigator)) update_banner(a);
    a->SetSurfing(1);
  }
}

// The music or photo source as the single main source.
void show_media_source(ActiveApp* a, uint16_t code) {
  Structures::InputSource* src = sources(a);
  close_menu(a);
  const int32_t s =
      Structures::InputSource::FindSourceByType(src, code == kKeyMusic ? kSourceTypeMusic : kSourceTypePhotos);
  // The dual-window flag is dropped before the source changes, so that the media source comes up
  // alone.
  src->SetDualWindowFlag(0);
  src->SetMainSource(s);
}

void open_caption_popup(ActiveApp* a) {
  close_menu(a);
  drop_popup(a);
  if (auto* p = new_popup<CCPopUp::CCPopUp>(CCPopUp::CCPopUpClass, kPopupX, kPopupY)) open_popup(a, p);
}

// The aspect pop-up, unless a second window is up.
void open_aspect_popup(ActiveApp* a) {
  close_menu(a);
  drop_popup(a);
  // Modes 0 and 1 pass. In modes 2 and 3 the key has only closed the menu and any quick pop-up.
  if (sources(a)->GetDualWindow() < 2) {
    if (auto* p = new_popup<AspectPopUp::AspectPopUp>(AspectPopUp::AspectPopUpClass, kPopupX, kPopupY)) {
      p->Refresh();
      open_popup(a, p);
    }
  }
}

void open_factory_dialog(ActiveApp* a) {
  // Reached from the CONNECT key and from the end of the service sequence. The menu is closed even
  // when the dialog is already up.
  close_menu(a);
  if (a->factoryDialog) return;
  // The dialog centres itself on the canvas when it is made.
  FactoryMenu::FactoryDialog* f = FactoryMenu_Create();
  if (!f) return;
  f->closed = kit_slot(a, ActiveApp::OnFactoryDialogClosed);
  a->Add(f);
  kit_modal_begin(f);
  a->factoryDialog = f;
}

void open_input_popup(ActiveApp* a) {
  close_menu(a);
  drop_popup(a);
  if (auto* p = new_popup<InputPopUp::InputPopUp>(InputPopUp::InputPopUpClass, kInputPopupX, kInputPopupY)) {
    // These fields are set before Populate, so the list is built for this window and owner.
    p->SecondWindow = 0;
    p->OwnerView = a;
    p->Populate();
    open_popup(a, p);
  }
}

// The window heard swapped.
void swap_audio() {
  // Starts at 0, so if the read stores nothing the swap is turned on. Any non-zero state turns it
  // off.
  uint32_t swap = 0;
  TMW_GetAudioSwap(&swap);
  TMW_SetAudioSwap(swap ? 0 : 1);
}

// The two windows swapped, when both are up.
void swap_windows(ActiveApp* a) {
  if (!sources(a)->IsDualWindowOn()) return;
  if (auto* h = static_cast<PIP::PIPCommandHandler*>(kit_new(&PIP::PIPCommandHandlerClass, nullptr))) {
    h->Owner = a;
    // A plain function rather than a slot: with Owner it lets a dialog from the handler be taken
    // off the screen the same way as a notice. The handler itself is not kept in any field here.
    h->ScreenRemoveDialog = ActiveApp::OnNoticeClosed;
    h->HandleCommand(PIP::kCommandSwap);
  }
}

void open_sleep_popup(ActiveApp* a) {
  close_menu(a);
  drop_popup(a);
  if (auto* p = new_popup<SleepPopup::SleepPopup>(SleepPopup::SleepPopupClass, kPopupX, kPopupY)) open_popup(a, p);
}

// The channel entry opened, with the digit that opened it.
void open_channel_entry(ActiveApp* a, Core::KeyEvent* k) {
  // Only the first digit opens the entry. Further digits go to it through the focus, and one that
  // still arrives here is swallowed.
  if (a->channelEntry) return;
  auto* e = static_cast<ChannelEntry::ChannelEntry*>(kit_new(&ChannelEntry::ChannelEntryClass, nullptr));
  if (!e) return;
  e->OnClosed = kit_slot(a, ActiveApp::OnChannelEntryClosed);
  kit_set_bounds(e, kChannelEntryBounds);
  a->Add(e);
  a->channelEntry = e;
  kit_focus(e);
  // Must be set before the opening digit is handed over on the next line, as the entry may use the
  // navigator from its first key on.
  e->Navigator = a->navigator;
  kit_handle(e, k);
}

// The favourites pop-up showing the list of the key.
void open_favorites(ActiveApp* a, uint16_t code) {
  close_menu(a);
  drop_popup(a);
  if (auto* p = new_popup<FavoritesPopUp::FavoritesPopUp>(FavoritesPopUp::FavoritesPopUpClass, kPopupX, kPopupY)) {
    p->SetNavigator(a->navigator);
    a->Add(p);
    // Turns the key into a list number that starts at 1: kKeyFav1 gives 1 and the key two codes
    // above it gives 3.
    p->ShowList(code - kKeyFav1 + 1);
    open_popup(a, p);
  }
}

// The hidden service sequence: while the menu is open, the main page hands
// on each of its keys that is the one expected next, and the last opens the
// factory menu as CONNECT does; any other key starts the sequence over.
// False for a key the sequence does not take.
bool take_sequence_key(ActiveApp* a, uint16_t code) {
  // A key that breaks the sequence is not tried again as its first key; it goes on to its normal
  // action. A key that fits is taken, so its normal action does not run.
  if (!a->IsNextSequenceKey(code)) {
    a->RestartSequence();
    return false;
  }
  // The step counts the keys matched so far, this one included. Below the full length the key is
  // simply absorbed; on reaching it the count is reset before the dialog opens, so the next key
  // starts from zero.
  if (++a->sequenceStep < MainApp::kServiceSequenceLength) return true;
  a->RestartSequence();
  log("service sequence");
  open_factory_dialog(a);
  return true;
}

// Every key is taken: codes 98 and up and those without an action are
// swallowed.
int32_t handle_key(ActiveApp* a, Core::KeyEvent* k) {
  const uint16_t code = k->Code;
  // While surfing, SURF is the only key that does anything, because it is the one that stops it.
  // Every other press also breaks a started service sequence.
  if (a->surfing && code != kKeySurf) {
    a->RestartSequence();
    log("surfing: key %d ignored", code);
    return 1;
  }
  log("key %d", code);
  // Asked before the switch, so a key that belongs to the sequence cannot also trigger its own
  // action.
  if (take_sequence_key(a, code)) return 1;
  switch (code) {
    case kKeyEnter:
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
      // With the menu open, an arrow or ENTER that arrives here is one the menu did not use. It is
      // swallowed so that no banner opens over the menu.
      if (!a->menuSystem) banner_action(a);
      return 1;
    case kKeyInfo:
      close_menu(a);
      banner_action(a);
      return 1;
    case kKeyMenu: open_menu(a, k); return 1;
    case kKeyChannelUp:
    case kKeyChannelDown: step_channel(a, code); return 1;
    case kKeyPicture: open_picture_popup(a); return 1;
    case kKeyClear: clear_views(a); return 1;
    case kKeyVolumeUp:
    case kKeyVolumeDown:
    case kKeyMute: a->ShowVolume(k); return 1;
    case kKeyLast: recall_channel(a); return 1;
    case kKeyTv: switch_to_tv(a); return 1;
    case kKeyGuide: open_guide(a); return 1;
    case kKeyPip: cycle_dual_window(a); return 1;
    case kKeyAudio: open_audio_popup(a); return 1;
    case kKeySurf: toggle_surfing(a); return 1;
    case kKeyMusic:
    case kKeyPhoto: show_media_source(a, code); return 1;
    case kKeyCaption: open_caption_popup(a); return 1;
    case kKeyView: open_aspect_popup(a); return 1;
    case kKeyConnect: open_factory_dialog(a); return 1;
    case kKeyInput: open_input_popup(a); return 1;
    case kKeyPipAudio: swap_audio(); return 1;
    case kKeySwap: swap_windows(a); return 1;
    // Toggles from the state read back through GetFreeze, not from the cached field alone, so it
    // also follows a freeze changed elsewhere.
    case kKeyFreeze: a->SetFreeze(a->GetFreeze() ? 0 : 1); return 1;
    case kKeySleep: open_sleep_popup(a); return 1;
    default: break;
  }
  // Digits and favourites are handled as ranges after the switch. The functions called take the
  // code or the event to tell which key it was.
  if (gui_key_is_digit(code)) {
    open_channel_entry(a, k);
  } else if (code >= kKeyFav1 && code <= kKeyFav3) {
    open_favorites(a, code);
  }
  return 1;
}

bool is_media_browser_open(ActiveApp* a) { return a->mediaBrowser != nullptr; }

void record_channel(ActiveApp* a, Events::ChannelAcquiredEvent* e) {
  log("channel %d.%d acquired", e->Channel.Major, e->Channel.Minor);
  // Two negative numbers mean that no channel came with the event. Status 2 is then turned into
  // kStatusNoChannel in the event itself, so the shared status gets the changed value: -1.-1 with
  // status 2 is stored as kStatusNoChannel.
  if (e->Channel.Major < 0 && e->Channel.Minor < 0 && e->Status == 2) e->Status = kStatusNoChannel;
  Structures::AcquiredStatus* s = Structures::AcquiredStatus::Shared();
  s->Status = static_cast<int32_t>(e->Status);
  s->Major = e->Channel.Major;
  s->Minor = e->Channel.Minor;
  s->SetWindow(static_cast<int32_t>(e->Window));
  // Called last, so that watchers such as the program manager, hooked up in Init, see the fields
  // and the window complete.
  s->Changed();
  if (e->Status == kStatusNoChannel || e->Status == 2) {
    gui_console("*********  Display message No Channel  *******\n");
    BCM_NotifyChannelStatus(1, 0, 0);
  }
  (void)a;
}

// A non-zero answer means the event was taken; 0 leaves it to whoever offers it next. Several
// branches act on an event and still answer 0 for that reason.
int32_t handle_other(ActiveApp* a, XObject* event) {
  if (auto* r = kit_as<Events::RatingRegionUpdateEvent>(event, Events::RatingRegionUpdateEventClass)) {
    if (r->Region == 5) {
      log("rating region %d updated", 5);
      a->programManager->HandleEvent(event);
    }
    return 0;
  }
  if (auto* c = kit_as<Events::ChannelAcquiredEvent>(event, Events::ChannelAcquiredEventClass)) {
    record_channel(a, c);
    return 1;
  }
  if (auto* s = kit_as<Events::SourceAcquiredEvent>(event, Events::SourceAcquiredEventClass)) {
    log("source %d acquired, status %d", s->Source, s->Status);
    Structures::AcquiredStatus* st = Structures::AcquiredStatus::Shared();
    st->Status = static_cast<int32_t>(s->Status);
    st->Source = static_cast<int32_t>(s->Source);
    st->SetWindow(static_cast<int32_t>(s->Window));
    // As in record_channel, the watchers are told only after the status, source and window are
    // stored.
    st->Changed();
    return 1;
  }
  if (kit_is(event, &Events::ChannelRingFullEventClass)) {
    // While a notice is up the event is dropped, so the program manager does not act on top of a
    // dialog.
    if (!a->notice) {
      log("channel ring full");
      a->programManager->HandleEvent(event);
    }
    return 0;
  }
  if (kit_is(event, &Events::StandbyEventClass)) {
    log("standby");
    a->CloseVolumeView();
    // The volume bar is closed here, but standby itself is left to the owner, whose answer is
    // passed back.
    return kit_pass_to_owner(a, event);
  }
  if (kit_is(event, &Events::MediaInsertedEventClass)) {
    // An open browser deals with a new medium itself, so no second scan is started from here.
    if (is_media_browser_open(a)) return kit_handle(a->mediaBrowser, event);
    log("medium inserted");
    a->CloseVolumeView();
    // The progress dialog is shown only without a menu. With the menu open the scan runs silently,
    // so no modal dialog covers it.
    a->StartMediaScan(a->menuSystem ? 0 : 1);
    a->programManager->HandleEvent(event);
    return 1;  // taken: the root hands an insertion nobody took to the main screen, which would scan again
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    // Removal and rendered-photo events matter here only to a full-screen viewer running under the
    // menu.
    if (a->menuSystem && a->fullScreenViewer) return kit_handle(a->fullScreenViewer, event);
    return 0;
  }
  if (kit_is(event, &Events::MediaScanProgressEventClass) || kit_is(event, &Events::MediaScanDoneEventClass)) {
    return a->mediaBrowser ? kit_handle(a->mediaBrowser, event) : 0;
  }
  if (kit_is(event, &Events::PhotoRenderedEventClass)) {
    return a->menuSystem && a->fullScreenViewer ? kit_handle(a->fullScreenViewer, event) : 0;
  }
  if (kit_is(event, &Events::PhotoListFullEventClass)) {
    // This flag and the music one stay set until the next StartMediaScan clears them.
    a->photoListFull = 1;
    return 0;
  }
  if (kit_is(event, &Events::Mp3ListFullEventClass)) {
    a->mp3ListFull = 1;
    return 0;
  }
  if (kit_is(event, &Events::MultipleMediaDetectedEventClass)) {
    if (a->mediaBrowser) return kit_handle(a->mediaBrowser, event);
    Structures::InputSource* src = sources(a);
    // If photos are already the main source nothing is changed, so a repeated event does not
    // restart the source.
    if (src->GetMainSourceType() != kSourceTypePhotos) {
      src->SetDualWindowFlag(0);
      src->SetMainSource(Structures::InputSource::FindSourceByType(src, kSourceTypePhotos));
    }
    return 0;
  }
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) {
    // The browser's views hand what they do not take back up here: the
    // event goes round the browser once.
    static bool broadcasting = false;
    auto* b = kit_as<Core::Group>(a->mediaBrowser, Core::GroupClass);
    // Without an open browser there is nobody to tell. When the same event climbs back here during
    // the broadcast, the flag ends the loop with 0.
    if (!b || broadcasting) return 0;
    broadcasting = true;
    const int32_t handled = kit_broadcast(b, event);
    broadcasting = false;
    return handled;
  }
  if (auto* cec = kit_as<Events::HDMICECEvent>(event, Events::HDMICECEventClass)) {
    // The number is the index of the first CEC source plus the event's word plus 1. With that
    // index at 4 and a word of 1, n is 6, and the name is stored under the key prefix, "6",
    // suffix.
    const int32_t n =
        Structures::InputSource::FindSourceByType(sources(a), kCecSourceType) + static_cast<int32_t>(cec->Word) + 1;
    Core::String* key = kit_string_concat(
        kit_string_concat(kit_text({&kGuiScreenTexts, kGuiScreenTexts_KEY_CEC_NAME_PREFIX}), kit_string_int(n)),
        kit_text({&kGuiScreenTexts, kGuiScreenTexts_KEY_CEC_NAME_SUFFIX}));
    store()->SetValue(key, cec->Text);
    return 0;
  }
  if (auto* sig = kit_as<Events::SourceSignalDetectedEvent>(event, Events::SourceSignalDetectedEventClass)) {
    log("signal on source %d", static_cast<int32_t>(sig->Word));
    // The event's word is used directly as a source index, so the main source follows the signal
    // without asking the user.
    sources(a)->SetMainSource(static_cast<int32_t>(sig->Word));
    return 0;
  }
  if (kit_is(event, &Events::EmergencyAlertEventClass)) {
    a->programManager->HandleEvent(event);
    return 0;
  }
  return 0;
}

// ---- Kit operations ---------------------------------------------------------------------------

}  // namespace

namespace MainApp {
void ActiveApp::Init(XObject* self) {
  auto* a = static_cast<ActiveApp*>(self);
  a->bounds = {0, 0, kGuiWidth, kGuiHeight};
  a->navigator = static_cast<Structures::ChannelNavigator*>(kit_new(&Structures::ChannelNavigatorClass, self));
  if (a->navigator) a->navigator->Owner = self;
  a->programManager = static_cast<Structures::ProgramManager*>(kit_new(&::ProgramManager::ProgramManagerClass, self));
  if (a->programManager) {
    a->programManager->Owner = a;
    // Connects the two halves of tuning: record_channel and the source branch update the shared
    // status, and the program manager hears of it through this watch.
    a->programManager->Watch(Structures::AcquiredStatus::Shared());
  }
  // Made with no period. When it fires it calls UpdateTimeShift(1), which switches the timer off
  // again.
  a->timeShiftTimer = kit_timer(
      self, 0, 0, kit_slot(self, [](XObject* o, XObject*) { static_cast<ActiveApp*>(o)->UpdateTimeShift(1); }));
  a->timeShiftWord = 0;
  a->shortTimer = kit_timer(self, kShortTimerMs, kShortTimerMs, kit_slot(self, ActiveApp::OnShortTimer));
}

void ActiveApp::Done(XObject* self) {
  auto* a = static_cast<ActiveApp*>(self);
  // Timers are stopped before their pointers are dropped, so no tick can call into a screen that
  // is being torn down. surfTimer is null here unless surfing is on.
  for (Core::Timer* t : {a->surfTimer, a->timeShiftTimer, a->shortTimer}) kit_timer_enable(t, 0);
  if (a->programManager) a->programManager->StopTimer();
  a->surfTimer = a->timeShiftTimer = a->shortTimer = nullptr;
}

// Passes the objects held in the screen's fields to kit_mark, null ones included. A new field that
// holds a kit object needs an entry here as well.
void ActiveApp::Mark(XObject* self) {
  auto* a = static_cast<ActiveApp*>(self);
  for (XObject* o :
       {static_cast<XObject*>(a->volumeBar), static_cast<XObject*>(a->banner), static_cast<XObject*>(a->menuSystem),
        static_cast<XObject*>(a->navigator), static_cast<XObject*>(a->channelEntry),
        static_cast<XObject*>(a->quickPopup), static_cast<XObject*>(a->programManager),
        static_cast<XObject*>(a->factoryDialog), static_cast<XObject*>(a->notice),
        static_cast<XObject*>(a->fullScreenViewer), static_cast<XObject*>(a->surfTimer),
        static_cast<XObject*>(a->mediaBrowser), static_cast<XObject*>(a->timeShiftTimer),
        static_cast<XObject*>(a->shortTimer), static_cast<XObject*>(a->programmeGuide)})
    kit_mark(o);
}

// Derives from Core::Group, which is what lets the screen hold children through kit_group_add and
// receive broadcasts for them. The event hook named here is the static HandleEvent below.
KitClass ActiveAppClass =
    widget_class<KitClass>("MainApp::ActiveApp", &Core::GroupClass, sizeof(ActiveApp), [](KitClass& c) {
      c.Init = ActiveApp::Init;
      c.Done = ActiveApp::Done;
      c.Mark = ActiveApp::Mark;
      c.HandleEvent = ActiveApp::HandleEvent;
    });
}  // namespace MainApp

// Key presses are always taken, as handle_key answers 1 on every path. Anything that is not a
// press falls to handle_other, which answers 0 for events it does not know.
int32_t ActiveApp::HandleEvent(XObject* self, XObject* event) {
  auto* a = static_cast<ActiveApp*>(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) return handle_key(a, k);
  return handle_other(a, event);
}

void ActiveApp::Add(Core::View* child) {
  if (!child) return;
  // An empty child list means this is the first view, so the root is told before the view is
  // added.
  if (!first) set_gui_shown(1);
  kit_group_add(this, child);
}

void ActiveApp::Remove(Core::View* child) {
  if (!child) return;
  // Stopping the timer here covers every way a quick pop-up can go, whether it closed itself or
  // was dropped for another. A timer left running could fire for a view that is no longer on the
  // screen.
  if (child == quickPopup) {
    // every quick pop-up owns a timer: the dialog's, or the stand-in's
    if (auto* d = kit_as<DialogBox::DialogBoxClass>(child, DialogBox::DialogBoxClassClass)) {
      kit_timer_enable(d->InactivityTimer, 0);
    } else {
      kit_timer_enable(StandIn_Timer(child), 0);
    }
    quickPopup = nullptr;
  }
  // The test makes a repeated call harmless: a child that has already left, or was never added
  // here, is not removed again.
  if (child->parent == this) kit_group_remove(child);
  // Checked after the removal, so the flag drops exactly when the last child has gone.
  if (!first) set_gui_shown(0);
}

// The only place that changes volumeBar, so that the menu's copy is always the same, null
// included.
void ActiveApp::SetVolumeView(Core::View* view) {
  volumeBar = view;
  if (menuSystem) MenuSystem::MenuSystem::SetVolumeView(menuSystem, view);
}

void ActiveApp::CloseVolumeView() {
  if (!volumeBar) return;
  Core::View* v = volumeBar;
  if (auto* bar = kit_as<VolumeMute::VolumeMute>(v, VolumeMute::VolumeMuteClass)) kit_timer_enable(bar->HideTimer, 0);
  // Both references are cleared before the view is removed. A close signal coming in meanwhile
  // finds no bar and returns at the first test.
  SetVolumeView(nullptr);
  Remove(v);
}

void ActiveApp::OnVolumeClosed(XObject* self, XObject*) { static_cast<ActiveApp*>(self)->CloseVolumeView(); }

void ActiveApp::ShowVolume(XObject* key) {
  log("volume key");
  // An open bar is placed again first, since a banner may have opened or closed since the last
  // key, and then takes the key.
  if (volumeBar) {
    place_volume_bar(this);
    kit_handle(volumeBar, key);
    return;
  }
  auto* v = static_cast<VolumeMute::VolumeMute*>(kit_new(&VolumeMute::VolumeMuteClass, nullptr));
  if (!v) return;
  v->HideSlot = kit_slot(this, ActiveApp::OnVolumeClosed);
  // Must come before place_volume_bar, which reads the field and does nothing when it is null.
  SetVolumeView(v);
  Add(v);
  place_volume_bar(this);
  // The key that opened the bar is also handed to it, so the first press is not lost.
  kit_handle(v, key);
}

void ActiveApp::StartMediaScan(uint8_t show_status) {
  PersistentData::PersistentData* s = store();
  auto text = [](uint32_t i) { return kit_text({&kGuiScreenTexts, i}); };
  // The stored folder, index and counts are reset before the scan starts, so results of the
  // previous medium do not linger in the settings.
  s->SetValue(text(kGuiScreenTexts_KEY_MEDIA_FOLDER), text(kGuiScreenTexts_VALUE_MEDIA_FOLDER));
  s->SetValue(text(kGuiScreenTexts_KEY_MEDIA_INDEX), text(kGuiScreenTexts_VALUE_ZERO));
  s->SetValue(text(kGuiScreenTexts_KEY_MEDIA_PHOTO_COUNT), text(kGuiScreenTexts_VALUE_ZERO));
  s->SetValue(text(kGuiScreenTexts_KEY_MEDIA_MUSIC_COUNT), text(kGuiScreenTexts_VALUE_ZERO));
  photoListFull = 0;
  mp3ListFull = 0;
  TMW_SetPhotoDirectory(0, "/", 1);
  int32_t rc = TMW_SetMp3Directory(0, "/", 1);
  // Started only when the music directory was accepted. The code printed below is therefore either
  // that call's error or the scan's own.
  if (rc == 0) rc = TMW_StartMediaScan(kMediaPhotosAndMusic);
  if (rc != 0) gui_console("TMW_StartMediaScan returned error code %d\n", static_cast<int>(rc));
  if (MainApp::Root* root = MainApp::Root::Get()) root->mediaScanRunning = 1;
  // Tested after the scan has been requested, so the argument decides only about the dialog and
  // never about the scan.
  if (!show_status) return;
  auto* d = static_cast<MultiMedia::MediaScanStatus*>(kit_new(&MultiMedia::MediaScanStatusClass, nullptr));
  if (!d) return;
  d->closed = kit_slot(this, ActiveApp::OnNoticeClosed);
  centre(d);
  Add(d);
  kit_modal_begin(d);
}

void ActiveApp::SetSurfing(uint8_t on) {
  // handle_key reads this flag to block the other keys, so it changes together with the timer in
  // both directions.
  this->surfing = on;
  if (on) {
    // The interval is read each time surfing starts; a changed setting takes effect at the next
    // start, not on a running timer.
    const bool fast = kit_string_equal(PersistentData::PersistentData::GetValue(
                                           store(), kit_text({&kGuiScreenTexts, kGuiScreenTexts_KEY_SURF_INTERVAL})),
                                       kit_text({&kGuiScreenTexts, kGuiScreenTexts_VALUE_SURF_FAST})) != 0;
    const int32_t period = fast ? kSurfIntervalFastMs : kSurfIntervalMs;
    // Stops a timer left from an earlier call with on set. Otherwise the old one would keep
    // ticking beside the new one and change channels twice.
    kit_timer_enable(surfTimer, 0);
    surfTimer = kit_timer(this, period, period, kit_slot(this, ActiveApp::OnSurfTimer));
    kit_timer_enable(surfTimer, 1);
    log("surfing every %d ms", period);
  } else {
    kit_timer_enable(surfTimer, 0);
    surfTimer = nullptr;
    log("surfing off");
  }
}

void ActiveApp::OnSurfTimer(XObject* self, XObject*) {
  auto* a = static_cast<ActiveApp*>(self);
  if (Structures::ChannelNavigator::ChannelUp(a->navigator)) update_banner(a);
}

void ActiveApp::SetFreeze(uint8_t flag) {
  // The cached flag follows only a successful call, so after a failure it still holds the last
  // state known to be in force.
  if (TMW_SetFreeze(flag) == 0) {
    frozen = flag;
  } else {
    log("TMW_SetFreeze(%d) failed", flag);
  }
}

// Reads the real state and refreshes the cache, folding any non-zero value to 1. If the read
// fails, the last known state is answered.
uint8_t ActiveApp::GetFreeze() {
  int32_t on = 0;
  if (TMW_GetFreeze(&on) == 0) {
    frozen = on != 0 ? 1 : 0;
  } else {
    log("TMW_GetFreeze failed");
  }
  return frozen;
}

void ActiveApp::CloseMediaViews() {
  // The viewer and then the browser are each shut down, cleared from the field and removed,
  // through a local copy. Clearing first keeps events from being routed to a view on its way out.
  // With neither open this does nothing.
  if (Core::View* v = fullScreenViewer) {
    if (auto* viewer = MultiMedia::FullScreenViewer::Of(v)) viewer->Close();
    fullScreenViewer = nullptr;
    Remove(v);
  }
  if (Core::View* v = mediaBrowser) {
    if (auto* b = kit_as<MultiMedia::MediaBrowser>(v, MultiMedia::MediaBrowserClass)) b->HidePanels();
    mediaBrowser = nullptr;
    Remove(v);
  }
}

void ActiveApp::OpenMediaBrowser(int32_t media_type) {
  // A PIN dialog belongs to the programme being left, so it goes before the browser takes over the
  // screen.
  programManager->ClosePinDialog();
  log("media browser in mode %d", media_type);
  sources(this)->SetDualWindowFlag(0);
  // Closes an earlier browser or viewer, so that at most one browser is on the screen.
  CloseMediaViews();
  MultiMedia::MediaBrowser* b = MultiMedia::MediaBrowser::Create(this);
  if (!b) return;
  mediaBrowser = b;
  Add(b);
  MultiMedia::MediaBrowser::SetMediaType(b, static_cast<int16_t>(media_type));
  // noFocusOnce suppresses the focus for a single opening. It is reset below whether it was set or
  // not, so the next browser takes the focus as usual.
  if (!noFocusOnce) kit_focus(b);
  noFocusOnce = 0;
}

void ActiveApp::SetGameMode(uint8_t flag) {
  gameMode = flag;
  // The field and the stored setting are written before the TMW call and are kept when it reports
  // an error. The setting holds 0 or 1, whatever non-zero flag came in.
  store()->SetIntValue(kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_GAME_MODE}), flag ? 1 : 0);
  gui_console("Calling TMW_SetGameMode with %d\n", flag);
  if (const int32_t rc = TMW_SetGameMode(flag); rc != 0)
    gui_console("TMW_SetGameMode returned error %d\n", static_cast<int>(rc));
}

void ActiveApp::ShowSwitchNotice() {
  // A notice already up wins and this one is dropped. ShowMediaNotice does the reverse and closes
  // the old one first.
  if (this->notice) return;
  log("display-mode switch notice");
  show_notice(this, kGuiScreenTexts_NOTICE_SWITCH);
}

void ActiveApp::ShowMediaNotice() {
  if (auto* n = kit_as<VerifyPopup::VerifyDialog>(notice, VerifyPopup::VerifyDialogClass)) n->Close();
  show_notice(this, kGuiScreenTexts_NOTICE_MEDIA);
}

// An open volume bar makes the answer false even with a menu or banner behind it. The programme
// guide, notices and media views do not count either way.
bool ActiveApp::IsNavigating() {
  return !volumeBar && (menuSystem || quickPopup || banner || channelEntry || factoryDialog);
}

int32_t ActiveApp::ReadPvrStatus() {
  // On failure the member keeps the last status that was read, and that is what callers get.
  int32_t status = 0;
  if (TMW_GetPvrStatus(&status) != 0) {
    gui_console(" attempt to get PVR status failed\n");
  } else {
    recorderStatus = status;
  }
  return recorderStatus;
}

void ActiveApp::UpdateTimeShift(uint8_t active) {
  timeShiftRequest = 0;
  // Runs on every call, so a pending request and its timer are cancelled whichever way the display
  // goes.
  kit_timer_enable(timeShiftTimer, 0);
  timeShiftWord = 0;
  auto* floater = static_cast<PauseLiveTV::PLTVFloater*>(kit_shared(&PauseLiveTV::PLTVFloaterClass));
  if (!floater) return;
  // The recorder is asked only when active is set. Status 2 leads to the same path as an inactive
  // call, which hides the floater.
  if (active && ReadPvrStatus() != 2) {
    log("time shift: paused");
    floater->SetMode(3);
    floater->SetExpanded(true);
    // The floater is a shared object that outlives one showing, so it may already be on the screen
    // and must not be added twice.
    if (floater->parent != this) Add(floater);
    return;
  }
  // Skipped when the floater already rests at 0,0 and is not on this screen. Otherwise it is put
  // back to the origin for its next use, and Remove takes it out only if this screen holds it.
  if (floater->bounds.x1 != 0 || floater->bounds.y1 != 0 || floater->parent == this) {
    kit_view_move_to(floater, 0, 0);
    Remove(floater);
  }
}

void ActiveApp::OnShortTimer(XObject* self, XObject*) {
  auto* a = static_cast<ActiveApp*>(self);
  // The timer is made with a repeat period, so switching it off here makes it fire once per start.
  kit_timer_enable(a->shortTimer, 0);
  a->shortFlag = 0;
  log("short timer");
}

bool ActiveApp::IsMenuAnimating() { return menuSystem && MenuSystem::MenuSystem::IsAnimating(menuSystem); }

void ActiveApp::OnMenuClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  Core::View* m = a->menuSystem;
  // Only the current menu's signal counts. The field is then cleared before the removal, which
  // lets open_menu make a new menu.
  if (!m || sender != m) return;
  a->menuSystem = nullptr;
  // The service sequence is entered with the menu open, so a half-entered one must not carry over
  // to the next menu.
  a->RestartSequence();
  a->Remove(m);
}
void ActiveApp::OnBannerClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  remove_view(a, a->banner, sender);
  // remove_view has cleared a->banner by now, so an open volume bar drops back to its own place.
  place_volume_bar(a);
}
void ActiveApp::OnFactoryDialogClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  remove_view(a, a->factoryDialog, sender);
}
void ActiveApp::OnGuideClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  remove_view(a, a->programmeGuide, sender);
}
void ActiveApp::OnChannelEntryClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  remove_view(a, a->channelEntry, sender);
  // Done whichever view signalled, so that a picture frozen during the entry runs again.
  a->SetFreeze(0);
}
void ActiveApp::OnNoticeClosed(XObject* self, XObject* sender) {
  auto* a = static_cast<ActiveApp*>(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (!v) return;
  // Cleared only when the sender is the remembered notice; pop-ups and the scan status dialog
  // share this slot and must leave the field alone.
  if (v == a->notice && kit_is(v, &VerifyPopup::VerifyDialogClass)) a->notice = nullptr;
  // A quick pop-up goes to Remove even if it has already left the screen, because Remove also
  // stops its timer and clears the field. Other views are removed only while this screen is their
  // parent.
  if (v == a->quickPopup || v->parent == a) a->Remove(v);
}

// The table is static, so the pointer stays valid for the whole run and can be kept by the
// receiver.
const MainScreenViews* MainScreen_Views() {
  // The installed entries reach the main screen's members through thin adapters.
  static const MainScreenViews views = {
      .activeApp = &MainApp::ActiveAppClass,
      .setupWizard = &MainApp::SetupWizardClass,
      .isNavigating = [](ActiveApp* a) { return a->IsNavigating(); },
      .setGameMode = [](ActiveApp* a, uint8_t flag) { a->SetGameMode(flag); },
      .showSwitchNotice = [](ActiveApp* a) { a->ShowSwitchNotice(); },
      .setStep = [](MainApp::SetupWizard* w, int32_t step) { w->SetStep(step); },
      .loadStep = [](MainApp::SetupWizard* w) { w->LoadStep(); },
      .isMenuAnimating = [](ActiveApp* a) { return a->IsMenuAnimating(); },
      .startMediaScan = [](ActiveApp* a, uint8_t show_status) { a->StartMediaScan(show_status); },
      .showMediaNotice = [](ActiveApp* a) { a->ShowMediaNotice(); },
      .sleepReminder = &SleepPopup::SleepReminderClass,
      .screenSaver = &ScreenSaver::ScreenSaverWindowClass};
  return &views;
}

namespace {
// Fits ScanChannelsSTB_New to the maker type that the verify pop-up expects, passing both
// arguments on unchanged.
Core::View* make_menu_scan_dialog(int32_t medium, int32_t keep_map) { return ScanChannelsSTB_New(medium, keep_map); }
}  // namespace

// Hands the root and the verify pop-up their entry points into this screen. It must run before
// either of them needs one.
void MainScreen_Install() {
  MainApp_Root_SetViews(MainScreen_Views());
  VerifyPopup_SetScanDialogMaker(make_menu_scan_dialog);
}
