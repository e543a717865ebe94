// The music list's info floater (music_info_floater.h).
#include "tvapp/gui/multimedia/music_info_floater.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "music_list_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::MusicInfoFloater;
using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;

namespace {

// Puts one song's data into a fixed set of text lines. Init makes the line views and writes each
// label; ShowSong then reads the song's record and replaces what stands after the labels. No label
// is stored apart: label_of cuts it back out of the text on view, so Init must run before a value
// is set. The texts come through MusicList::LangText, defined here and used by the list as well.
constexpr uint32_t kTextColour = 0xFFFFFFFF;

// clang-format off
struct LineLayout {
  KitRect bounds;
  uint32_t label;
};
// Indexed by MusicInfoLine: Init takes row i for line i and ShowSong writes by the enum's names,
// so a different order here would put values behind the wrong labels.
constexpr LineLayout kLines[MultiMedia::kInfoLines] = {
    {{73, 21, 548, 41},   kMusicListTexts_FILE_LABEL_0},
    {{73, 41, 548, 61},   kMusicListTexts_TITLE_LABEL_0},
    {{73, 61, 548, 81},   kMusicListTexts_ALBUM_LABEL_0},
    {{73, 81, 548, 101},  kMusicListTexts_ARTIST_LABEL_0},
    {{73, 101, 268, 121}, kMusicListTexts_YEAR_LABEL_0},
    {{73, 121, 338, 141}, kMusicListTexts_TRACK_LABEL_0},
    {{73, 140, 338, 160}, kMusicListTexts_DURATION_LABEL_0},
    {{376, 120, 586, 140}, kMusicListTexts_BITRATE_LABEL_0},
    {{376, 140, 586, 160}, kMusicListTexts_SIZE_LABEL_0},
};
// clang-format on

MusicInfoFloater* as_floater(XObject* self) { return static_cast<MusicInfoFloater*>(self); }

Core::String* text(uint32_t first) { return kit_lang_text(*MusicList::LangText(first)); }

// The line's label: its text up to the label separator and the two characters from the separator on.
Core::String* label_of(const Views::Text* line) {
  const Core::String* now = line->String;
  const Core::String* sep = text(kMusicListTexts_LABEL_SEPARATOR_0);
  const uint32_t n = kit_string_length(now), m = kit_string_length(sep);
  const uint16_t* chars = kit_string_chars(now);
  const uint16_t* s = kit_string_chars(sep);
  // An empty separator never matches (m > 0), and the cut is held to the text's end. If the
  // separator were ":", "Year: 1999" would match at 4 and keep six characters, "Year: ".
  for (uint32_t i = 0; m > 0 && i + m <= n; ++i) {
    if (std::memcmp(chars + i, s, m * sizeof(uint16_t)) == 0) return kit_string(chars, i + 2 <= n ? i + 2 : n);
  }
  return kit_string(chars, n);
}

// The label is taken from the current text each time, so where the separator is found a new value
// replaces the old one. A line without a view is passed over.
void set_value(MusicInfoFloater* f, int32_t line, Core::String* value) {
  Views::Text* t = f->Lines[line];
  if (t) kit_text_set(t, kit_string_concat(label_of(t), value));
}

Core::String* number_or_none(int64_t value) {
  return value > 0 ? kit_string_int(static_cast<int32_t>(value)) : text(kMusicListTexts_NO_VALUE_0);
}

}  // namespace

void MusicInfoFloater::Init(XObject* self) {
  MusicInfoFloater* f = as_floater(self);
  f->SetText(kit_string_c(""));        // the lines are its content
  f->OnSetBitmap(&kSkinFloaterPanel);  // the information floaters' frame
  f->SpacingX = 140;
  f->SpacingY = 10;
  f->OnSetFrameVisible(1);
  f->OnSetMargin(10);
  kit_set_bounds(f, {0, 0, MultiMedia::kMusicInfoFloaterWidth, MultiMedia::kMusicInfoFloaterHeight});
  for (int32_t i = 0; i < MultiMedia::kInfoLines; ++i) {
    Views::Text* t = kit_text_view(f, kLines[i].bounds, &kSkinBook20, nullptr);
    f->Lines[i] = t;
    if (!t) continue;
    kit_text_set_colour(t, kTextColour);
    // The space matters to label_of, which keeps two characters from the separator on: after a
    // one-character separator at the label's end, it is the second one.
    kit_text_set(t, kit_string_concat(text(kLines[i].label), kit_string_c(" ")));
  }
}

void MusicInfoFloater::Mark(XObject* self) {
  MusicInfoFloater* f = as_floater(self);
  for (Views::Text* t : f->Lines) kit_mark(t);
}

namespace MultiMedia {

SkinBin::HelpFloaterKitClass MusicInfoFloaterClass =
    widget_class<SkinBin::HelpFloaterKitClass>("MultiMedia::MusicInfoFloater", &TimeoutFloaterClass,
                                               sizeof(MusicInfoFloater), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = MusicInfoFloater::Init;
                                                 c.Mark = MusicInfoFloater::Mark;
                                               });

}  // namespace MultiMedia

const KitLangText* MusicList::LangText(uint32_t first) {
  // Text views keep the constant they show: one lasting record per text.
  static std::map<uint32_t, KitLangText> texts;
  // A record is made only at the first request for an id. A std::map does not move its nodes when
  // others are added, so pointers handed out earlier stay valid.
  auto [at, made] = texts.try_emplace(first);
  if (made) {
    at->second = KitLangText{{{&kMusicListTexts, first}, {&kMusicListTexts, first + 1}, {&kMusicListTexts, first + 2}}};
  }
  return &at->second;
}

// A path of five characters or fewer gives an empty name, as does one ending in a slash.
// "/mnt/music/a.mp3" becomes "music/a.mp3", then "a.mp3".
Core::String* MusicInfoFloater::FileName(const char* path) {
  const size_t n = std::strlen(path);
  const char* rest = n > 5 ? path + 5 : path + n;
  while (const char* slash = std::strchr(rest, '/')) rest = slash + 1;
  return kit_string_c(rest);
}

void MusicInfoFloater::RestartTimer() {
  kit_timer_enable(HideTimer, 1);
  kit_timer_restart(HideTimer);
}

// The defaults are set before the read, so when it fails the file and title lines show the default
// song text with the id, and the numbers, still 0, show the no-value text.
void MusicInfoFloater::ShowSong(int32_t id) {
  Core::String* fallback = kit_string_concat(text(kMusicListTexts_DEFAULT_SONG_0), kit_string_int(id));
  Core::String* file = fallback;
  Core::String* title = fallback;
  Core::String* album = kit_string_c("");
  Core::String* artist = kit_string_c("");
  int64_t year = 0, track = 0, duration = 0, bitrate = 0, size = 0;
  DdmMp3Record r{};
  if (TMW_GetMp3Info(id, &r) == 0) {
    // The fields are fixed arrays that a long tag may fill to the end; they are terminated before
    // being read as C strings.
    r.title[sizeof r.title - 1] = r.album[sizeof r.album - 1] = r.artist[sizeof r.artist - 1] = 0;
    file = MusicInfoFloater::FileName(r.path ? r.path : "");
    title = kit_string_c(r.title);
    album = kit_string_c(r.album);
    artist = kit_string_c(r.artist);
    size = r.size;
    bitrate = r.bitrate;
    duration = r.duration;
    year = r.year;
    track = r.track;
  }
  set_value(this, MultiMedia::kInfoFileName, file);
  set_value(this, MultiMedia::kInfoTitle, title);
  set_value(this, MultiMedia::kInfoAlbum, album);
  set_value(this, MultiMedia::kInfoArtist, artist);
  set_value(this, MultiMedia::kInfoYear, number_or_none(year));
  set_value(this, MultiMedia::kInfoTrack, number_or_none(track));
  set_value(this, MultiMedia::kInfoDuration,
            duration > 0 ? MusicPlayer::TimeText(static_cast<int32_t>(duration)) : text(kMusicListTexts_NO_VALUE_0));
  // Integer division drops the remainder: 131072 shows 128, and 130000 shows 126.
  set_value(this, MultiMedia::kInfoBitRate,
            bitrate > 0
                ? kit_string_concat(kit_string_int(static_cast<int32_t>(bitrate / 1024)), text(kMusicListTexts_KBPS_0))
                : text(kMusicListTexts_NO_VALUE_0));
  Core::String* megabytes = text(kMusicListTexts_NO_VALUE_0);
  if (size > 0) {
    char mb[32];
    // 1048576 is 1024 * 1024, so 3670016 bytes print as 3.50.
    std::snprintf(mb, sizeof mb, "%.2f", static_cast<double>(size) / 1048576.0);
    megabytes = kit_string_concat(kit_string_c(mb), text(kMusicListTexts_MEGABYTES_0));
  }
  set_value(this, MultiMedia::kInfoSize, megabytes);
}
