// The music view's player strip (music_player.h).
#include "tvapp/gui/multimedia/music_player.h"

#include <cstdio>
#include <cstring>

#include "multimedia_skin.h"
#include "multimedia_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;
using MultiMedia::PlayerBackground;
using MultiMedia::TransportCommandIndicator;

namespace {

// The strip runs on timers and events: a repeating poll copies the playback service's status into
// the texts and the bar, while keys and song-done events start, pause or change songs. The song
// ids they share use -1 for none: PausedSong with Position says what to resume, SelectedSong what
// the play key starts, CurrentSong what is playing, ShownSong whose title was drawn.
constexpr int32_t kPollMs = 1000;
// Playback goes on this long after the last seek key, since each further press restarts the timer.
constexpr int32_t kSeekMs = 2000;
// The interval the gap timer is created with; HandleEvent puts the gap setting in its place before
// it starts the timer.
constexpr int32_t kFirstGapMs = 2000;
constexpr int32_t kMusicModeMs = 10000;
constexpr int32_t kHideMs = 5000;
// Seconds moved by each seek key after the first, which just pauses the song.
constexpr int32_t kSeekStep = 2;
constexpr int32_t kPlayListIds = 3000;  // ids from here on are play-list copies
constexpr int32_t kRestartWindow = 4;   // previous this many seconds in restarts the song
constexpr int32_t kPictureSize = 120;
constexpr uint32_t kStatePlaying = 0;
constexpr uint32_t kStatePaused = 1;
constexpr uint32_t kStateStopped = 2;
constexpr uint32_t kBackgroundColour = 0xFF3A372B;

MusicPlayer* as_player(XObject* self) { return static_cast<MusicPlayer*>(self); }

// The player's own trace lines (on play, pause, stop, end of song, play
// all), one a line; the lines of the player's log that have a fixed text go
// through say().
void trace(const char* format, int32_t value) {
  // The format gets one int, so it needs one %d and no other conversion.
  gui_console("trace: ");
  gui_console(format, static_cast<int>(value));
  gui_console("\n");
}

// A log line printed as it is written, its line breaks where the text has
// them.
void say(const char* text) { gui_console("%s", text); }
void say(const char* format, int32_t value) { gui_console(format, static_cast<int>(value)); }

const KitLangText* lang(uint32_t first) { return MediaSettings_LangText(first); }

// An unbound reference reads as off. The result is 0 or 1 because it is handed on as the shuffle
// argument of the list walk.
int shuffle_of(const MusicPlayer* p) { return kit_ref_bound(p->ShuffleRef) && kit_ref_get(p->ShuffleRef) ? 1 : 0; }
// 0 plays to the end of the list, 1 repeats the finished song, 2 wraps round in Skip;
// PlayNextAfterGap starts the list again for any value but 0 and 1.
int32_t repeat_of(const MusicPlayer* p) { return kit_ref_bound(p->RepeatRef) ? kit_ref_get(p->RepeatRef) : 0; }
// In seconds; 0 or an unbound reference means the next song starts as soon as one ends.
int32_t gap_of(const MusicPlayer* p) { return kit_ref_bound(p->GapRef) ? kit_ref_get(p->GapRef) : 0; }

// The status, or ids, elapsed and duration of -1 on failure.
struct Status {
  bool ok;
  uint32_t state;
  int32_t song;
  int32_t elapsed;
  int32_t duration;
};
// A snapshot fetched anew at each call, so callers that pause or stop playback read the song and
// its times first and change the state afterwards.
Status status() {
  MediaMp3Status s{};
  if (TMW_GetMp3PlaybackStatus(&s) != 0) return {false, kStateStopped, -1, -1, -1};
  return {true, s.state, s.track_id, static_cast<int32_t>(s.elapsed), static_cast<int32_t>(s.duration)};
}

// A walk through the list: found only with result 0 and an id other than -1.
int32_t search(bool backward, int32_t from, uint32_t skip_marked, uint32_t shuffle, uint32_t wrap, bool* found) {
  // Preset to -1 so that a call that reports success without writing an id counts as not found.
  int32_t id = -1;
  const int32_t r = backward ? TMW_GetPrevMp3(from, &id, 0, skip_marked, shuffle, wrap)
                             : TMW_GetNextMp3(from, &id, 0, skip_marked, shuffle, wrap);
  *found = r == 0 && id != -1;
  return *found ? id : -1;
}
// A walk from -1 begins at the head of the list, in list or shuffled order; without wrap, a walk
// that yields nothing ends with -1 and found false.
int32_t first_song(uint32_t skip_marked, uint32_t shuffle, bool* found) {
  return search(false, -1, skip_marked, shuffle, 0, found);
}
// The song after a finished one: in shuffled order the song OK started ahead
// of the order is stepped over (it played at the pass's start).
int32_t step_on(const MusicPlayer* p, int32_t from, uint32_t skip_marked, uint32_t shuffle, uint32_t wrap,
                bool* found) {
  // With song 7 started ahead of the order 3, 7, 9, the step from 3 first gives 7 and is taken
  // again to reach 9. If 7 stood last, the second walk would find nothing and the pass would end.
  // A ChosenAhead of -1 matches nothing, as a found id is not -1.
  int32_t id = search(false, from, skip_marked, shuffle, wrap, found);
  if (shuffle && *found && id == p->ChosenAhead) id = search(false, id, skip_marked, shuffle, wrap, found);
  return id;
}
// A new shuffled order: a new pass, with no song ahead of it.
int32_t reshuffle(MusicPlayer* p) {
  // Left set, it would make step_on leave the last pass's chosen song out of the new order.
  p->ChosenAhead = -1;
  return TMW_ShuffleMp3s();
}

// The record is zeroed before the call so that fields left unfilled read as empty or null, which
// is how PollStatus tests title, artist and path.
bool record_of(int32_t id, DdmMp3Record* record) {
  std::memset(record, 0, sizeof(*record));
  return TMW_GetMp3Info(id, record) == 0;
}

// The timer goes off first: a late timeout of this indicator would reach OnIndicatorClosed and
// clear the pointer to a newer one. ClosedSlot is not called on this path, so the pointer is
// cleared here.
void remove_indicator(MusicPlayer* p) {
  if (!p->Indicator) return;
  kit_timer_enable(p->Indicator->HideTimer, 0);
  if (p->Indicator->parent) kit_group_remove(p->Indicator);
  p->Indicator = nullptr;
}

// The width of the picture column at the right edge. Without a placeholder the indicator's width
// stands in, and 0 lets the texts take the whole strip.
int32_t column_width(const MusicPlayer* p) {
  if (p->PlaceholderBitmap) return static_cast<int32_t>(p->PlaceholderBitmap->width);
  return p->Indicator ? kit_view_width(p->Indicator) : 0;
}

// Kept within the range Init gives the slider. An elapsed time of 61 s in a 60 s song comes out as
// 101 and is shown as 100.
void set_progress(MusicPlayer* p, int32_t value) {
  if (value < 0) value = 0;
  if (value > 100) value = 100;
  p->Progress->SetValue(value);
}
void show_progress(MusicPlayer* p, int visible) { kit_view_show(p->Progress, visible); }

// The remaining time is written with a minus sign: 65 s into a song of 200 s gives 00:01:05 and
// -00:02:15. TimeText raises a negative difference to 0.
void set_times(MusicPlayer* p, int32_t elapsed, int32_t duration) {
  kit_text_set(p->ElapsedText, MusicPlayer::TimeText(elapsed));
  kit_text_set(p->RemainingText, kit_string_concat(kit_string_c("-"), MusicPlayer::TimeText(duration - elapsed)));
}

// LowerText, which otherwise holds the title of a song with an artist, carries the message; the
// other texts and the bar are hidden.
void no_music(MusicPlayer* p) {
  kit_view_show(p->UpperText, 0);
  kit_view_show(p->ElapsedText, 0);
  kit_view_show(p->RemainingText, 0);
  show_progress(p, 0);
  kit_text_set_lang(p->LowerText, lang(kMultimediaTexts_NO_MUSIC_0));
  kit_view_show(p->LowerText, 1);
}

// Called before a song is started by hand, or a pending gap would run out later and put the next
// song over it.
void stop_gap(MusicPlayer* p) { kit_timer_enable(p->GapTimer, 0); }

// A failure goes to the log and is not returned, so callers update their song state either way.
void play_logged(int32_t id, const char* format) {
  if (TMW_PlayMp3(id, 0) != 0) say(format, id);
}

// What starting a song by hand resets.
void started(MusicPlayer* p, int32_t id) {
  p->SelectedSong = p->PlayingSong = id;
  MusicPlayer::SetCurrentSong(p, id);
  // Without these resets the next play key would resume the song paused earlier, or restart a held
  // gap, instead of acting on the new song.
  p->PausedSong = -1;
  p->GapPaused = p->ResumeAtPosition = 0;
  remove_indicator(p);
}

// After a seek the service is still paused at the old position, so a plain resume would lose the
// move; starting the song at Position applies it. PausedSong must hold an id, and callers clear it
// afterwards because it is read here.
void resume_paused(MusicPlayer* p) {
  if (p->ResumeAtPosition) {
    TMW_PlayMp3(p->PausedSong, static_cast<uint32_t>(p->Position));
  } else {
    TMW_ResumeMp3();
  }
  MusicPlayer::SetCurrentSong(p, p->PausedSong);
}

// The first case that applies is taken: a held gap runs again from its start, a paused song
// resumes, else the selected song starts. While the strip plays for the viewer no icon appears,
// and a play with nothing held or paused is ignored.
void on_play(MusicPlayer* p) {
  if (!p->PlaysForViewer) p->ShowCommandIcon(&kMediaIconPlay, 1);
  if (p->PlaysForViewer && !p->GapPaused && p->PausedSong == -1) return;
  if (p->GapPaused) {
    kit_timer_enable(p->GapTimer, 1);
    kit_timer_restart(p->GapTimer);
    p->GapPaused = 0;
    return;
  }
  // A play during a running gap does not wait for it: the selected song starts at once.
  stop_gap(p);
  if (p->PausedSong != -1) {
    resume_paused(p);
  } else {
    const Status s = status();
    const bool playing = s.ok && s.state == kStatePlaying;
    // Starting the selected song again would throw it back to its beginning, so it is left alone
    // while it is playing. Another running song is stopped first.
    if (!(playing && p->SelectedSong == p->CurrentSong)) {
      if (playing) TMW_StopMp3();
      if (p->SelectedSong >= 0) {
        TMW_PlayMp3(p->SelectedSong, 0);
        p->PlayingSong = p->SelectedSong;
        MusicPlayer::SetCurrentSong(p, p->SelectedSong);
      }
    }
  }
  p->PausedSong = -1;
  p->ResumeAtPosition = 0;
  trace("music play: %d", p->CurrentSong);
}

void on_pause(MusicPlayer* p) {
  // Auto-hide is off here, so the pause icon stays up until another command replaces it or a new
  // song removes it.
  if (!p->PlaysForViewer) p->ShowCommandIcon(&kMediaIconPause, 0);
  // Between two songs there is nothing to pause in the service, so the gap itself is held and
  // on_play starts it again.
  if (p->GapTimer->enabled || p->GapPaused) {
    stop_gap(p);
    p->GapPaused = 1;
    return;
  }
  // The status is read twice: song and duration before the pause, the state after it. PausedSong
  // is set when the service confirms the pause, so a pause with nothing playing leaves nothing to
  // resume.
  Status s = status();
  const int32_t song = s.ok ? s.song : -1;
  const int32_t duration = s.ok ? s.duration : 0;
  TMW_PauseMp3();
  s = status();
  if (s.ok && s.state == kStatePaused) {
    p->PausedSong = song;
    p->Duration = duration;
  }
  trace("music pause: %d", p->PausedSong);
}

void on_stop(MusicPlayer* p) {
  // Ends a seek in progress, so that its timer does not fire after the stop.
  kit_timer_enable(p->SeekTimer, 0);
  p->ShowCommandIcon(&kMediaIconStop, 1);
  if (p->GapTimer->enabled) {
    stop_gap(p);
  } else {
    // A paused song is set going before the stop, which also makes it the current song
    // (resume_paused).
    if (p->PausedSong != -1) resume_paused(p);
    p->PausedSong = -1;
    TMW_StopMp3();
  }
  trace("music stop: %d", p->CurrentSong);
}

}  // namespace

// Ends a seek: once the keys have been quiet for kSeekMs the song starts at the Position they
// reached. The timer is switched off first because it repeats. If the play key has already resumed
// the song, PausedSong is -1 and nothing is left to do.
void MusicPlayer::OnSeekTimer(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  kit_timer_enable(p->SeekTimer, 0);
  if (p->PausedSong == -1) return;
  TMW_PlayMp3(p->PausedSong, static_cast<uint32_t>(p->Position));
  MusicPlayer::SetCurrentSong(p, p->PausedSong);
  p->PausedSong = -1;
  p->ResumeAtPosition = 0;
}

namespace {

// Whether the main window shows the first photo input (the slide show's music starts with it).
bool main_window_shows_photos(MusicPlayer* p) {
  // A player outside a media browser, or a browser whose owner has no navigator yet, counts as not
  // showing photos.
  auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(p), MultiMedia::MediaBrowserClass);
  if (!b || !b->Owner || !b->Owner->navigator) return false;
  Structures::InputSource* src = &b->Owner->navigator->Sources;
  return Structures::InputSource::GetCurrentSource(src, 0) ==
         Structures::InputSource::FindSourceByType(src, kSourceTypePhotos);
}

}  // namespace

void MusicPlayer::OnSelectionChanged(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  if (!kit_ref_bound(p->SelectionRef)) return;
  // SelectedSong still holds the old value here, so -1 means that no selection has been stored
  // yet. The test has to come before the next line, or the slide show's music would not start with
  // the first selection.
  if (p->SelectedSong == -1 && main_window_shows_photos(p)) p->PlayFromStart(shuffle_of(p));
  p->SelectedSong = kit_ref_get(p->SelectionRef);
}

// Switching shuffle on draws a new order. Switching it off needs no work, as every walk is told
// the setting when it is made.
void MusicPlayer::OnShuffleChanged(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  if (!kit_ref_bound(p->ShuffleRef) || !kit_ref_get(p->ShuffleRef)) return;
  trace("music shuffle: %d", 1);
  if (const int32_t r = reshuffle(p); r != 0) say("error %d when calling tmw to shuffle music", r);
}

// Keeps the picture column at the right edge and gives the rest to the texts. In a strip 530 wide
// with a bitmap of 130 the texts end at 400; elapsed and remaining times 74 and 80 wide leave the
// bar 400 - 74 - 80 - 20 = 226, from 84 to 310, and the remaining time ends at 390, 10 short of
// the column.
void MusicPlayer::LayoutViews(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  const int32_t w = kit_view_width(p), h = kit_view_height(p);
  const int32_t c = column_width(p);
  if (p->PlaceholderBitmap) {
    const int32_t bw = static_cast<int32_t>(p->PlaceholderBitmap->width);
    const int32_t bh = static_cast<int32_t>(p->PlaceholderBitmap->height);
    const KitRect r = p->Placeholder->bounds;
    kit_view_move_to(p->Placeholder, w - bw, (h - bh) / 2);
    (void)r;
  }
  const int32_t end = c ? w - c : w;
  KitRect u = p->UpperText->bounds, l = p->LowerText->bounds;
  kit_set_bounds(p->UpperText, {0, u.y1, end, u.y2});
  kit_set_bounds(p->LowerText, {0, l.y1, end, l.y2});
  // The bottom row is placed from left to right, because the bar starts at the elapsed time's new
  // right edge and the remaining time at the bar's.
  const KitRect e = p->ElapsedText->bounds;
  kit_set_bounds(p->ElapsedText, {10, e.y1, 10 + (e.x2 - e.x1), e.y2});
  const KitRect g = p->Progress->bounds;
  const int32_t width = end - kit_view_width(p->ElapsedText) - kit_view_width(p->RemainingText) - 20;
  const int32_t left = p->ElapsedText->bounds.x2;
  kit_set_bounds(p->Progress, {left, g.y1, left + width, g.y2});
  kit_view_move_to(p->RemainingText, p->Progress->bounds.x2, p->RemainingText->bounds.y1);
}

// ---- Class slots ---------------------------------------------------------------------------------

void MusicPlayer::Init(XObject* self) {
  MusicPlayer* p = as_player(self);
  p->PlaceholderBitmap = &kMediaMusicPlaceholder;
  p->UpperText = kit_text_view(p, {90, 39, 290, 65}, &kSkinBook20, nullptr);
  p->LowerText = kit_text_view(p, {30, 65, 340, 91}, &kSkinBook20, nullptr);
  p->ElapsedText = kit_text_view(p, {10, 94, 84, 120}, &kSkinBook20, nullptr);
  p->Progress = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, p));
  if (p->Progress) {
    // The bar is a display: it takes neither focus nor keys and shows no thumb, and its range is a
    // percentage.
    p->Progress->focusable = 0;
    p->Progress->KeysOff = 1;
    p->Progress->SetThumbVisible(0);
    p->Progress->SetMinValue(0);
    p->Progress->SetMaxValue(100);
    kit_set_bounds(p->Progress, {60, 95, 295, 120});
    // Empty, and hidden until the first poll finds a song: the bar's own look starts half full, and a song
    // stopped at its start (no duration yet) never sets it.
    p->Progress->SetValue(0);
    show_progress(p, 0);
  }
  p->RemainingText = kit_text_view(p, {320, 94, 400, 120}, &kSkinBook20, nullptr);
  p->Placeholder = kit_image(p, {370, 10, 500, 137}, p->PlaceholderBitmap);
  p->PollTimer = kit_timer(p, kPollMs, kPollMs, kit_slot(p, MusicPlayer::PollStatus));
  kit_timer_enable(p->PollTimer, 1);
  // The ids must start at -1, since 0 counts as a song wherever they are tested with >= 0.
  p->PausedSong = p->SelectedSong = p->CurrentSong = -1;
  p->GapTimer = kit_timer(p, kFirstGapMs, 0, kit_slot(p, MusicPlayer::PlayNextAfterGap));
  p->MusicModeTimer = kit_timer(p, kMusicModeMs, 0, kit_slot(p, MusicPlayer::EnterMusicMode));
  p->SeekTimer = kit_timer(p, kSeekMs, kSeekMs, kit_slot(p, MusicPlayer::OnSeekTimer));
  p->FinishedSong = -1;
  p->Duration = 1;
  p->PlayingSong = -1;
  p->ShownSong = -1;
  p->ChosenAhead = -1;
  // Set without passing through MusicPlayer::SetBounds, so this first size posts no LayoutViews.
  kit_view_set_bounds(p, {0, 0, 530, 150});
}

// Detaches the two references that call back into the player; left attached, they would call one
// that is gone. The slots must match those given in SetSelectionRef and SetShuffleRef. The repeat
// and gap settings are read when needed.
void MusicPlayer::Done(XObject* self) {
  MusicPlayer* p = as_player(self);
  kit_ref_detach(p->SelectionRef, kit_slot(p, MusicPlayer::OnSelectionChanged));
  kit_ref_detach(p->ShuffleRef, kit_slot(p, MusicPlayer::OnShuffleChanged));
}

// Passes on the kit objects and references the player holds; a new field of that kind belongs here
// too, or the object could be collected while in use. The placeholder bitmap is a static resource
// and is left out.
void MusicPlayer::Mark(XObject* self) {
  MusicPlayer* p = as_player(self);
  for (XObject* o :
       {static_cast<XObject*>(p->UpperText), static_cast<XObject*>(p->LowerText), static_cast<XObject*>(p->ElapsedText),
        static_cast<XObject*>(p->Progress), static_cast<XObject*>(p->RemainingText),
        static_cast<XObject*>(p->Placeholder), static_cast<XObject*>(p->PollTimer), static_cast<XObject*>(p->Indicator),
        static_cast<XObject*>(p->GapTimer), static_cast<XObject*>(p->MusicModeTimer),
        static_cast<XObject*>(p->SeekTimer)})
    kit_mark(o);
  kit_ref_mark(p->SelectionRef);
  kit_ref_mark(p->ShuffleRef);
  kit_ref_mark(p->RepeatRef);
  kit_ref_mark(p->GapRef);
  kit_ref_mark(p->OptionRef);
}

void MusicPlayer::SetBounds(XObject* self, const KitRect* bounds) {
  MusicPlayer* p = as_player(self);
  // Compared before the new bounds are stored, as the old width is gone afterwards. The layout is
  // posted, so it runs when the new width is in place; a change of height or position alone does
  // not ask for one.
  if (bounds->x2 - bounds->x1 != kit_view_width(p)) kit_post(kit_slot(p, MusicPlayer::LayoutViews), p);
  kit_view_set_bounds(p, *bounds);
}

int32_t MusicPlayer::HandleEvent(XObject* self, XObject* event) {
  MusicPlayer* p = as_player(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) {
    // Commands act on the press; the release goes to the base class.
    if (!k->Down) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
    switch (k->Code) {
      case kKeyPlay: on_play(p); break;
      case kKeyPause: on_pause(p); break;
      case kKeyStop: on_stop(p); break;
      case kKeyFastBackward:
      case kKeyFastForward:
        p->ShowCommandIcon(k->Code == kKeyFastForward ? &kMediaIconForward : &kMediaIconRewind, 1);
        p->Seek(k->Code == kKeyFastForward);
        break;
      case kKeyPrev:
      case kKeyNext:
        // Drops an unfinished seek, whose timer could otherwise bring the old song back over the
        // new one.
        kit_timer_enable(p->SeekTimer, 0);
        p->ShowCommandIcon(k->Code == kKeyNext ? &kMediaIconNext : &kMediaIconPrevious, 1);
        stop_gap(p);
        p->Skip(k->Code == kKeyPrev);
        break;
      default: break;
    }
    // Any key press is reported as handled from here on, even one with no case above.
    MusicPlayer::OnUserActivity(p, p);
    return 1;
  }
  if (auto* done = kit_as<Events::MP3PlaybackDoneEvent>(event, Events::MP3PlaybackDoneEventClass)) {
    trace("music song done: %d", static_cast<int32_t>(done->FileId));
    // Stored before the gap begins, because PlayNextAfterGap takes its starting point from here,
    // possibly seconds later.
    p->FinishedSong = static_cast<int32_t>(done->FileId);
    TMW_StopMp3();
    const int32_t gap = gap_of(p);
    if (gap > 0) {
      // The setting is in seconds: a gap of 3 waits 3000 ms. With no gap the next song is started
      // directly, without the timer.
      kit_timer_set(p->GapTimer, gap * 1000, 0);
      kit_timer_enable(p->GapTimer, 1);
      kit_timer_restart(p->GapTimer);
    } else {
      MusicPlayer::PlayNextAfterGap(p, p);
    }
    return 1;
  }
  if (kit_is(event, &Events::MediaPlayDoneEventClass)) {
    TMW_StopMp3();
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

// A broadcast ends at the player: its only control, the progress slider,
// hands every event back to the player, which would take it twice.
int32_t MusicPlayer::BroadcastEvent(XObject*, XObject*) { return 0; }

// ---- The background ------------------------------------------------------------------------------

void PlayerBackground::Init(XObject* self) {
  // Four rectangles leave an opening from 488 to 608 across and 11 to 131 down, 120 by 120 like
  // kPictureSize. The bounds go straight into the field because SetBounds works on rectangles that
  // are created below.
  auto* b = static_cast<PlayerBackground*>(self);
  b->bounds = {0, 0, 720, 150};
  b->Left = kit_rectangle(b, {0, 0, 488, 150}, kBackgroundColour);
  b->Right = kit_rectangle(b, {608, 0, 720, 150}, kBackgroundColour);
  b->Top = kit_rectangle(b, {488, 0, 608, 11}, kBackgroundColour);
  b->Bottom = kit_rectangle(b, {488, 131, 608, 150}, kBackgroundColour);
}
void PlayerBackground::Mark(XObject* self) {
  auto* b = static_cast<PlayerBackground*>(self);
  kit_mark(b->Left);
  kit_mark(b->Right);
  kit_mark(b->Top);
  kit_mark(b->Bottom);
}
// Right, Top and Bottom keep their widths, so the opening keeps its size and its distance from the
// right edge while Left takes up the difference. At a width of 800 Right runs from 688 to 800, Top
// and Bottom from 568 to 688, and Left from 0 to 568.
void PlayerBackground::SetBounds(XObject* self, const KitRect* bounds) {
  auto* b = static_cast<PlayerBackground*>(self);
  kit_view_set_bounds(b, *bounds);
  const int32_t w = bounds->x2 - bounds->x1;
  const int32_t rw = kit_view_width(b->Right);
  kit_set_bounds(b->Right, {w - rw, b->Right->bounds.y1, w, b->Right->bounds.y2});
  const int32_t edge = w - rw;
  const int32_t tw = kit_view_width(b->Top), bw = kit_view_width(b->Bottom);
  kit_set_bounds(b->Top, {edge - tw, b->Top->bounds.y1, edge, b->Top->bounds.y2});
  kit_set_bounds(b->Bottom, {edge - bw, b->Bottom->bounds.y1, edge, b->Bottom->bounds.y2});
  kit_set_bounds(b->Left, {0, b->Left->bounds.y1, edge - tw, b->Left->bounds.y2});
}

namespace MultiMedia {

SkinBin::HelpFloaterKitClass TransportCommandIndicatorClass =
    widget_class<SkinBin::HelpFloaterKitClass>("MultiMedia::TransportCommandIndicator", &SkinBin::HelpFloaterClass,
                                               sizeof(TransportCommandIndicator), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = TransportCommandIndicator::Init;
                                                 c.Mark = TransportCommandIndicator::Mark;
                                               });

KitClass PlayerBackgroundClass = widget_class<KitClass>("MultiMedia::PlayerBackground", &Core::GroupClass,
                                                        sizeof(PlayerBackground), [](KitClass& c) {
                                                          c.Init = PlayerBackground::Init;
                                                          c.Mark = PlayerBackground::Mark;
                                                          c.SetBounds = PlayerBackground::SetBounds;
                                                        });

KeyRouters::KeyRoutingFormKitClass MusicPlayerClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::MusicPlayer", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(MusicPlayer), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = MusicPlayer::Init;
                                                       c.Done = MusicPlayer::Done;
                                                       c.Mark = MusicPlayer::Mark;
                                                       c.SetBounds = MusicPlayer::SetBounds;
                                                       c.HandleEvent = MusicPlayer::HandleEvent;
                                                       c.BroadcastEvent = MusicPlayer::BroadcastEvent;
                                                     });

}  // namespace MultiMedia

// ---- The command indicator -----------------------------------------------------------------------

void TransportCommandIndicator::Init(XObject* self) {
  auto* ind = static_cast<TransportCommandIndicator*>(self);
  kit_set_bounds(ind, {0, 0, 96, 78});
  ind->OnSetBitmap(&kSkinFloaterFrame);
  // Recorded along with the image, so a first SetIcon with the play icon finds nothing to change.
  ind->IconBitmap = &kMediaIconPlay;
  ind->Icon = kit_image(ind, {30, 10, 78, 58}, ind->IconBitmap);
  ind->HideTimer = kit_timer(ind, kHideMs, 0, kit_slot(ind, TransportCommandIndicator::OnTimeout));
  kit_timer_enable(ind->HideTimer, 1);
  ind->AutoHide = 1;
}

void TransportCommandIndicator::Mark(XObject* self) {
  auto* ind = static_cast<TransportCommandIndicator*>(self);
  kit_mark(ind->Icon);
  kit_mark(ind->HideTimer);
  // OnTimeout calls this receiver, so it is marked with the view's own parts.
  kit_mark(ind->ClosedSlot.receiver);
}

// Null or the icon already shown changes nothing. Another is centred at its own size: 48 by 48 in
// the 96 by 78 frame lands at 24, 15.
void TransportCommandIndicator::SetIcon(const GenBitmapResource* icon) {
  if (icon == IconBitmap || !icon) return;
  IconBitmap = icon;
  kit_image_set(Icon, icon);
  const int32_t w = static_cast<int32_t>(icon->width), h = static_cast<int32_t>(icon->height);
  const int32_t x = (kit_view_width(this) - w) / 2, y = (kit_view_height(this) - h) / 2;
  kit_set_bounds(Icon, {x, y, x + w, y + h});
}

// Turning auto-hide on restarts the time, so an icon that is shown again stays for its full five
// seconds; turning it off stops a timeout already running.
void TransportCommandIndicator::SetAutoHide(int on) {
  AutoHide = on ? 1 : 0;
  kit_timer_enable(HideTimer, AutoHide);
  if (AutoHide) kit_timer_restart(HideTimer);
}

// Takes the view out of its group and then tells the player, which drops its pointer in
// OnIndicatorClosed; the next command builds a new indicator. The parent is tested because the
// view may already have been removed.
void TransportCommandIndicator::OnTimeout(XObject* self, XObject*) {
  auto* ind = static_cast<TransportCommandIndicator*>(self);
  if (ind->parent) kit_group_remove(ind);
  if (ind->ClosedSlot.method) ind->ClosedSlot.method(ind->ClosedSlot.receiver, ind);
}

void MusicPlayer::OnIndicatorClosed(XObject* self, XObject*) { as_player(self)->Indicator = nullptr; }

void MusicPlayer::ShowCommandIcon(const GenBitmapResource* icon, int auto_hide) {
  if (!Indicator) {
    auto* ind = static_cast<TransportCommandIndicator*>(kit_new(&MultiMedia::TransportCommandIndicatorClass, this));
    if (!ind) return;
    ind->ClosedSlot = kit_slot(this, MusicPlayer::OnIndicatorClosed);
    kit_group_add(this, ind);
    Indicator = ind;
    const int32_t w = kit_view_width(ind), h = kit_view_height(ind);
    // Indicator is assigned before this call because, without a placeholder, column_width measures
    // the indicator itself. With a strip of 530, a column of 130 and a frame of 96 by 78, x is 400
    // + 17 = 417 and y is 36.
    const int32_t c = column_width(this);
    const int32_t x = kit_view_width(this) - c + (c - w) / 2;
    const int32_t y = (kit_view_height(this) - h) / 2;
    kit_set_bounds(ind, {x, y, x + w, y + h});
  }
  Indicator->SetIcon(icon);
  Indicator->SetAutoHide(auto_hide);
}

// ---- Texts ---------------------------------------------------------------------------------------

Core::String* MusicPlayer::TimeText(int32_t seconds) {
  // Negative times show as zero. 3725 seconds give 01:02:05, and hours beyond 99 just widen the
  // text, for which the buffer has room.
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return kit_string_c(text);
}

// Skips five characters and then everything up to the next slash, keeping folders below it:
// /mnt/usb1/songs/a.mp3 becomes songs/a.mp3. A path of five characters or fewer gives an empty
// title.
Core::String* MusicPlayer::TitleFromPath(const char* path) {
  const size_t n = std::strlen(path);
  const char* rest = n > 5 ? path + 5 : path + n;
  if (const char* slash = std::strchr(rest, '/')) rest = slash + 1;
  return kit_string_c(rest);
}

// ---- Properties and references -------------------------------------------------------------------

int32_t MusicPlayer::GetCurrentSong(XObject* self) { return as_player(self)->CurrentSong; }

// The id is stored before the notification, so a listener that reads it back gets the new song.
// Setting the same id again neither redraws the picture nor notifies.
void MusicPlayer::SetCurrentSong(XObject* self, int32_t id) {
  MusicPlayer* p = as_player(self);
  if (id == p->CurrentSong) return;
  p->CurrentSong = id;
  p->ShowAlbumArt(id);
  kit_ref_notify(KitIntRef{p, MusicPlayer::GetCurrentSong, MusicPlayer::SetCurrentSong});
}

void MusicPlayer::SetSelectionRef(const KitIntRef& ref) {
  kit_ref_bind(SelectionRef, ref, kit_slot(this, MusicPlayer::OnSelectionChanged));
}
void MusicPlayer::SetShuffleRef(const KitBoolRef& ref) {
  kit_ref_bind(ShuffleRef, ref, kit_slot(this, MusicPlayer::OnShuffleChanged));
}

void MusicPlayer::SetVisible(int visible) {
  kit_view_show(this, visible);
  kit_timer_enable(PollTimer, visible ? 1 : 0);
  if (!visible) {
    stop_gap(this);
    TMW_StopMp3();
    // Stored directly, so listeners are not told. After -1 the next song counts as a change, and
    // its picture is drawn again when the strip comes back.
    CurrentSong = -1;
  }
}

// Returns 0 when the song has no picture and the placeholder stands in, 1 otherwise, also when
// nothing was drawn because the strip or its parent is hidden. The service draws the picture
// itself, so it gets a position made of the player's offset plus the placeholder's, and the
// placeholder is hidden to leave it clear.
int32_t MusicPlayer::ShowAlbumArt(int32_t song) {
  const Core::View* owner = parent;
  if (!owner || !kit_view_shown(owner) || !kit_view_shown(this)) return 1;
  const int32_t top = bounds.y1 + Placeholder->bounds.y1;
  const int32_t left = bounds.x1 + Placeholder->bounds.x1;
  if (TMW_RenderMp3Picture(song, top, left, kPictureSize, kPictureSize) == TMW_NO_TAG_PICTURE) {
    kit_view_show(Placeholder, 1);
    return 0;
  }
  kit_view_show(Placeholder, 0);
  return 1;
}

// This and the two functions below take general kit types and check the class: an object of
// another class gives null, -1 or no drawing.
XObject* MultiMedia_MediaBrowser_GetMusicPlayer(Core::View* browser) {
  auto* b = kit_as<MultiMedia::MediaBrowser>(browser, MultiMedia::MediaBrowserClass);
  return b ? kit_as<MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass) : nullptr;
}

int32_t MultiMedia_MusicPlayer_CurrentTrack(XObject* player) {
  const MusicPlayer* p = kit_as<MusicPlayer>(player, MultiMedia::MusicPlayerClass);
  return p ? p->CurrentSong : -1;
}

void MultiMedia_MusicPlayer_ShowAlbumArt(XObject* player, int32_t track) {
  if (MusicPlayer* p = kit_as<MusicPlayer>(player, MultiMedia::MusicPlayerClass)) p->ShowAlbumArt(track);
}

// ---- Playing -------------------------------------------------------------------------------------

void MusicPlayer::PlaySelected(XObject* self, XObject* sender) {
  MusicPlayer* p = as_player(self);
  stop_gap(p);
  // The song comes from the sender, so this must be called by a music list; with another sender,
  // or a list with no song selected, just the gap is stopped.
  auto* list = kit_as<MultiMedia::MusicList>(sender, MultiMedia::MusicListClass);
  const int32_t id = list ? MusicList::GetSelectedSong(list) : -1;
  if (id == -1) return;
  trace("music play the chosen song %d", id);
  // The chosen song plays first, then the rest of the new order.
  p->ChosenAhead = -1;
  // The chosen id is noted so that step_on passes over it when the new order reaches it, rather
  // than playing it twice.
  if (shuffle_of(p)) {
    TMW_ShuffleMp3s();
    p->ChosenAhead = id;
  }
  TMW_StopMp3();
  play_logged(id, "\n there is error in stopping current and playing mp3_%d");
  started(p, id);
}

void MusicPlayer::PlayAll(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  stop_gap(p);
  const int32_t repeat = repeat_of(p);
  bool found = false;
  int32_t next = -1;
  if (shuffle_of(p)) {
    reshuffle(p);
    next = first_song(1, 1, &found);
  } else {
    const Status s = status();
    // Unshuffled, the list goes on from the song the service reports, or from its head when the
    // status fails. A reported song without the play-list flag is itself started again from its
    // beginning.
    const int32_t from = s.ok ? s.song : -1;
    DdmMp3Record r;
    if (from >= 0 && record_of(from, &r) && !r.playlist_flag) {
      next = from;
    } else {
      next = search(false, from, 1, 0, 0, &found);
      if (repeat == 2) next = first_song(1, 0, &found);
    }
  }
  trace("music play all from %d", next);
  // Leaves whatever is playing untouched when there is no song to start.
  if (next == -1) return;
  TMW_StopMp3();
  play_logged(next, "\n there is error in stopping current and playing mp3_%d");
  started(p, next);
}

// Posted rather than called, so PlayAll runs after the handler now at work has returned.
void MusicPlayer::PostPlayAll(XObject* self, XObject* sender) {
  kit_post(kit_slot(self, MusicPlayer::PlayAll), sender);
}

// Unlike started() this leaves SelectedSong and the indicator alone; OnSelectionChanged stores the
// selection right after the call. Its walk passes 0 for skip_marked where PlayAll passes 1.
void MusicPlayer::PlayFromStart(int shuffle) {
  stop_gap(this);
  reshuffle(this);
  bool found = false;
  const int32_t song = first_song(0, shuffle ? 1 : 0, &found);
  if (!found) {
    say("error ! can't get first mp3 !");
    return;
  }
  TMW_StopMp3();
  play_logged(song, "\n there is error in stopping current and playing mp3 %d");
  MusicPlayer::SetCurrentSong(this, song);
  PausedSong = -1;
  ResumeAtPosition = GapPaused = 0;
  PlayingSong = song;
}

void MusicPlayer::Seek(int forward) {
  // The running timer doubles as the sign of a seek in progress. The first press pauses and
  // records where the song stands; later ones move from there. At 10 s of a 60 s song three
  // forward presses reach 14 s, and the timer then plays from 14.
  if (!SeekTimer->enabled) {
    const Status s = status();
    if (!s.ok || s.state != kStatePlaying) return;
    TMW_PauseMp3();
    if (s.song < 0) return;
    kit_timer_enable(SeekTimer, 1);
    kit_timer_restart(SeekTimer);
    // Makes a play key pressed before the timer runs out start at Position as well.
    ResumeAtPosition = 1;
    Duration = s.duration;
    Position = s.elapsed;
    PausedSong = s.song;
    return;
  }
  kit_timer_restart(SeekTimer);
  if (forward) {
    // The position stops at the song's end and at 0.
    Position = Position + kSeekStep < Duration ? Position + kSeekStep : Duration;
  } else {
    Position = Position - kSeekStep > 0 ? Position - kSeekStep : 0;
  }
  // Drawn here because PollStatus leaves the times and the bar alone while the song is paused. The
  // test keeps an unknown duration of 0 out of the division; 12 s of 60 s sets 20.
  if (Duration > 0) set_progress(this, Position * 100 / Duration);
  set_times(this, Position, Duration);
}

// Needs a song that is playing or paused. Repeating one song does not hold a skip back: it is
// repeat 2 that matters, and it wraps round the list when no neighbour is found.
void MusicPlayer::Skip(int backward) {
  const int shuffle = shuffle_of(this);
  const int32_t repeat = repeat_of(this);
  const Status s = status();
  if (!s.ok || s.state == kStateStopped || s.song == -1) return;
  TMW_StopMp3();
  int32_t chosen = s.song;
  // Previous at 4 s or later restarts the song; at 3 s it goes to the one before.
  if (backward && s.elapsed >= kRestartWindow) {
    TMW_PlayMp3(s.song, 0);
  } else {
    bool found = false;
    int32_t next = -1;
    DdmMp3Record r;
    if (!record_of(s.song, &r)) {
      next = search(backward, s.song, 1, shuffle, 0, &found);
    } else if (r.playlist_flag) {
      // Below kPlayListIds the walk starts from the linked id, so a song 12 linked to 3005 steps
      // from 3005, while 3005 steps from itself.
      const int32_t from = s.song < kPlayListIds ? r.linked_id : s.song;
      next = search(backward, from, 1, shuffle, 0, &found);
    } else {
      next = search(backward, s.song, 1, shuffle, 0, &found);
      // For a song without the play-list flag a failed walk is tried again with skip_marked off
      // before the list counts as ended.
      if (!found) next = search(backward, s.song, 0, shuffle, 0, &found);
    }
    if (found) {
      chosen = next;
    } else if (repeat == 2) {
      if (shuffle) reshuffle(this);
      next = search(backward, s.song, 1, shuffle, 1, &found);
      if (!found) next = search(backward, s.song, 0, shuffle, 1, &found);
      chosen = next;
    }
    // With no neighbour and no wrap, chosen is still the song stopped above, so it starts again
    // from its beginning.
    if (chosen != -1) TMW_PlayMp3(chosen, 0);
  }
  if (chosen != -1) {
    MusicPlayer::SetCurrentSong(this, chosen);
    PausedSong = -1;
  }
}

// Chooses the song after FinishedSong, from the gap timer or directly. Repeat 1 takes the same
// song without a look at the list; otherwise the walk depends on whether the song has a record and
// carries the play-list flag, and found decides whether playback goes on.
void MusicPlayer::PlayNextAfterGap(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  stop_gap(p);
  const int32_t f = p->FinishedSong;
  const int shuffle = shuffle_of(p);
  const int32_t repeat = repeat_of(p);
  bool end = false;
  // PlayingSong keeps its value when the list simply moves on and becomes -2 when the list starts
  // over.
  int32_t restart_mark = p->PlayingSong;
  int32_t next = -1;
  bool found = false;
  if (repeat == 1) {
    next = f;
    found = true;
    say("Repeat current song %d\n", f);
  } else {
    DdmMp3Record r;
    if (!record_of(f, &r)) {
      if (f < kPlayListIds) {
        next = step_on(p, f, 1, shuffle, 0, &found);
        gui_console("\33[31m 1Slideshow list is not empty, current mp3 %d,next is %d\n\33[0m", static_cast<int>(f),
                    static_cast<int>(next));
      }
    } else if (r.playlist_flag) {
      next = step_on(p, f < kPlayListIds ? f : r.id, 1, shuffle, 0, &found);
      gui_console("\33[31m 2Slideshow list is not empty, current mp3 %d,next is %d\n\33[0m", static_cast<int>(f),
                  static_cast<int>(next));
      // The end of the list with repeat on: a shuffled list gets a new order first, so the next
      // pass differs from the last.
      if (!found && repeat != 0) {
        if (shuffle) reshuffle(p);
        next = first_song(1, shuffle, &found);
        restart_mark = -2;
        gui_console("\33[31m Reat all songs, first one is %d\n\33[0m", static_cast<int>(next));
      }
    } else {
      next = step_on(p, f, 1, shuffle, 0, &found);
      if (!found) {
        if (f >= kPlayListIds) {
          say("it should not appear");
        } else {
          // The new order is drawn even without repeat, ready for the next start.
          if (shuffle) reshuffle(p);
          if (repeat != 0) {
            say("Repeat all songs");
            next = first_song(1, shuffle, &found);
            restart_mark = -2;
          }
        }
      } else if (f == -1 && repeat != 0) {
        next = first_song(1, shuffle, &found);
      }
    }
  }
  TMW_StopMp3();
  if (!found) {
    // With no next song the id becomes -1, which SetCurrentSong announces as nothing playing.
    end = true;
    next = -1;
  } else if (TMW_PlayMp3(next, 0) != 0) {
    say("\n there is error in playing mp3 %d", next);
  }
  MusicPlayer::SetCurrentSong(p, next);
  p->PlayingSong = restart_mark;
  if (p->CurrentSong == -1) {
    bool any = false;
    // At the end of the music the list's first song is started and stopped at once, without
    // becoming the current song; a walk that finds none skips this.
    const int32_t first = first_song(1, 0, &any);
    if (any) {
      TMW_PlayMp3(first, 0);
      MediaMp3Status st{};
      TMW_GetMp3PlaybackStatus(&st);
      TMW_StopMp3();
      p->ShownSong = first;
    }
  }
  if (end && p->MusicMode) p->LeaveMusicMode();
}

// Runs once a second. A failed status and one without a song both become -1 for song, elapsed and
// duration, the values that bring up the no-music text below.
void MusicPlayer::PollStatus(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  const Status s = status();
  const int32_t song = s.ok && s.song != -1 ? s.song : -1;
  const int32_t elapsed = song != -1 ? s.elapsed : -1;
  const int32_t duration = song != -1 ? s.duration : -1;
  const bool paused = s.ok && s.state == kStatePaused;
  // The service has moved to another song or has none, so a later play must not resume the one
  // paused before.
  if (p->PausedSong != -1 && p->PausedSong != song) p->PausedSong = -1;
  if (song >= 0 && song != p->CurrentSong) {
    p->ShowAlbumArt(song);
    p->CurrentSong = song;
  }
  bool prepared = false;
  Core::String* title = nullptr;
  Core::String* artist = nullptr;
  // The record is read when the song differs from the one shown, which spares a lookup on every
  // poll.
  if (song != p->ShownSong) {
    DdmMp3Record r;
    if (!record_of(song, &r)) {
      title = kit_lang_text(*lang(kMultimediaTexts_UNKNOWN_TITLE_0));
    } else {
      // The fixed-size texts are cut off at their last byte in case one fills its array, as they
      // are read as C strings below. An empty title falls back to the path.
      r.title[sizeof r.title - 1] = 0;
      r.artist[sizeof r.artist - 1] = 0;
      title = r.title[0] ? kit_string_c(r.title) : MusicPlayer::TitleFromPath(r.path ? r.path : "");
      if (r.artist[0]) artist = kit_string_c(r.artist);
    }
    prepared = true;
  }
  if (elapsed == -1 && duration == -1) {
    no_music(p);
  } else {
    kit_view_show(p->UpperText, 1);
    kit_view_show(p->ElapsedText, 1);
    kit_view_show(p->RemainingText, 1);
    // While paused the times stay as they are, so a seek's own figures are not overwritten by the
    // service's old position.
    if (!paused) set_times(p, elapsed, duration);
    show_progress(p, 1);
    // With an artist the artist goes above the title; without one the title moves up and the lower
    // line is hidden.
    if (prepared) {
      if (artist) {
        kit_text_set(p->UpperText, artist);
        kit_text_set(p->LowerText, title);
        kit_view_show(p->LowerText, 1);
      } else {
        kit_text_set(p->UpperText, title);
        kit_view_show(p->LowerText, 0);
      }
      // Set once the title is really on screen, so a song that ended in the no-music branch is
      // prepared again at the next poll.
      p->ShownSong = song;
    }
    if (!paused && duration > 0) set_progress(p, elapsed * 100 / duration);
  }
  // Comes last so that an empty music list shows the no-music text whatever the status gave above.
  auto* songs = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, nullptr));
  if (!songs || Structures::TMW_MP3s::QueryTrackCount(songs) <= 0) no_music(p);
}

void MusicPlayer::OnUserActivity(XObject*, XObject*) {}

void MusicPlayer::EnterMusicMode(XObject* self, XObject*) {
  MusicPlayer* p = as_player(self);
  trace("music-only mode %d", 1);
  if (const int32_t r = TMW_SetMusicMode(1); r != 0) say("error %d when calling tmw to set music mode", r);
  // Set even when the call fails, so PlayNextAfterGap still switches the mode off at the end of
  // the music.
  p->MusicMode = 1;
}

void MusicPlayer::LeaveMusicMode() {
  if (const int32_t r = TMW_SetMusicMode(0); r != 0) say("error %d when calling tmw to disable music mode", r);
  MusicMode = 0;
}
