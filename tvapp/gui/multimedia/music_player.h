// The music view's player strip: plays the medium's songs through the
// middleware's music calls, polls their status every second while shown
// (artist, title, elapsed and remaining time, progress), seeks in 2 s steps
// (resuming 2 s after the last seek key), skips, waits the gap between two
// songs and picks the next one by the repeat and shuffle settings with the
// songs marked in the play list stepped past; shows each transport command
// as an icon for 5 s (the pause icon until the next command) and the song's
// picture through the player background's transparent window.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"
#include "tvapp/gui/widgets/media/skin_help_floater.h"

namespace MultiMedia {

// The command icon floating over the picture column, on the help floater's
// frame; it removes itself when its hide timer fires and calls ClosedSlot.
struct TransportCommandIndicator : SkinBin::HelpFloater {
  Views::Image* Icon;
  const GenBitmapResource* IconBitmap;
  Core::Timer* HideTimer;  // once, 5000 ms, enabled at Init
  uint8_t AutoHide;        // 1 at Init
  uint8_t pad3[3];
  KitSlot ClosedSlot;

  // A new icon is shown centred on the indicator (the same one changes nothing).
  void SetIcon(const GenBitmapResource* icon);
  // On: the indicator goes 5000 ms from now; off: it stays.
  void SetAutoHide(int on);
  static void OnTimeout(XObject* self, XObject* sender);
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern SkinBin::HelpFloaterKitClass TransportCommandIndicatorClass;

struct MusicPlayer : KeyRouters::KeyRoutingForm {
  uint8_t PlaysForViewer;    // plays for the full-screen viewer's slide show
  uint8_t ResumeAtPosition;  // the paused song restarts at Position (after seeking)
  uint8_t GapPaused;         // the pause key stopped the gap countdown
  uint8_t MusicMode;         // the music-only mode is on
  const GenBitmapResource* PlaceholderBitmap;
  Views::Text* UpperText;
  Views::Text* LowerText;
  Views::Text* ElapsedText;
  SkinBin::Slider* Progress;  // 0..100, without a thumb
  Views::Text* RemainingText;
  Views::Image* Placeholder;
  Core::Timer* PollTimer;  // 1000 ms while visible
  TransportCommandIndicator* Indicator;
  int32_t PausedSong;    // -1 when none
  int32_t SelectedSong;  // the list's selection, -1 when none
  KitIntRef SelectionRef;
  int32_t CurrentSong;  // the song shown and marked, -1 when none
  KitBoolRef ShuffleRef;
  KitIntRef RepeatRef;  // 0 off, 1 current song, 2 all
  KitIntRef GapRef;     // seconds
  KitBoolRef OptionRef;
  Core::Timer* GapTimer;  // once; gap x 1000 ms when armed
  int32_t FinishedSong;
  Core::Timer* MusicModeTimer;  // once, 10,000 ms, never armed
  Core::Timer* SeekTimer;       // 2000 ms
  int32_t Duration;             // seconds, 1 at Init
  int32_t Position;             // seconds
  int32_t PlayingSong;          // the player's own last start, -2 after a wrap to the first song
  int32_t ShownSong;            // the song whose texts are shown, -1 at Init
  // The song OK started ahead of a fresh shuffled order, -1 when none: the
  // order's walk passes over it, so that the pass plays each song once.
  int32_t ChosenAhead;

  // Shown: the poll runs; hidden: the poll and the gap stop, playback stops, no current song.
  void SetVisible(int visible);
  static int32_t GetCurrentSong(XObject* self);
  static void SetCurrentSong(XObject* self, int32_t id);
  void SetSelectionRef(const KitIntRef& ref);
  void SetShuffleRef(const KitBoolRef& ref);
  static void PlaySelected(XObject* self, XObject* sender);
  static void PlayAll(XObject* self, XObject* sender);
  // The music panel's play button: play all, posted for the pass's delivery step.
  static void PostPlayAll(XObject* self, XObject* sender);
  void PlayFromStart(int shuffle);
  void Skip(int backward);
  void Seek(int forward);
  static void PlayNextAfterGap(XObject* self, XObject* sender);
  static void PollStatus(XObject* self, XObject* sender);
  // What the music panel and list signal on each user command, and the player after each transport command.
  static void OnUserActivity(XObject* self, XObject* sender);
  // The command's icon in the indicator over the picture column (made on the first command).
  void ShowCommandIcon(const GenBitmapResource* icon, int auto_hide);
  static void OnIndicatorClosed(XObject* self, XObject* sender);
  static void OnSelectionChanged(XObject* self, XObject* sender);
  static void OnShuffleChanged(XObject* self, XObject* sender);
  static void OnSeekTimer(XObject* self, XObject* sender);
  // The views laid out again for the player's width (posted by SetBounds on a new width).
  static void LayoutViews(XObject* self, XObject* sender);

  // 1 when the picture is shown or nothing was done, 0 when the song has none.
  int32_t ShowAlbumArt(int32_t song);
  static void EnterMusicMode(XObject* self, XObject* sender);
  void LeaveMusicMode();

  // The time text "hh:mm:ss" (zeros for a negative number).
  static Core::String* TimeText(int32_t seconds);

  // A song's title made from its path: the first five characters dropped, then up to the first '/'.
  static Core::String* TitleFromPath(const char* path);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t BroadcastEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass MusicPlayerClass;

// The backdrop of the strip: four rectangles round a 120 x 120 window.
struct PlayerBackground : Core::Group {
  Views::Rectangle* Left;
  Views::Rectangle* Right;
  Views::Rectangle* Top;
  Views::Rectangle* Bottom;

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  // The window keeps its distance from the right edge; the left rectangle takes up the change.
  static void SetBounds(XObject* self, const KitRect* bounds);
};
extern KitClass PlayerBackgroundClass;

}  // namespace MultiMedia

// What the picture-format pop-up and menu pages call after the output window
// changed: the music player of a media browser (none for another view or a
// browser without one), its current song (-1 for none or another object) and
// the song's picture drawn again at the player's window.
XObject* MultiMedia_MediaBrowser_GetMusicPlayer(Core::View* browser);
int32_t MultiMedia_MusicPlayer_CurrentTrack(XObject* player);
void MultiMedia_MusicPlayer_ShowAlbumArt(XObject* player, int32_t track);
