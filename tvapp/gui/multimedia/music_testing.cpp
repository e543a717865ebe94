// Test support of the music view (music_testing.h): the middleware's music
// calls answered from the model.
#include "tvapp/gui/multimedia/music_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace musictest {

// Answers the middleware's music calls from one shared model, so a test controls the songs and
// sees what was asked for. Commands append a line to the model's call log, while the status, info
// and next/previous queries leave no trace there. A successful play sets the state, track and
// times that the status query reports; nothing here advances the elapsed time, so a test writes it
// itself. Folder queries use the model only when it holds folders.
Music g_music;

}  // namespace musictest

using musictest::g_music;
using musictest::Song;

VYR_STANDIN(int32_t, TMW_PlayMp3, (int32_t id, uint32_t start)) {
  g_music.log("play " + std::to_string(id) + " " + std::to_string(start));
  const Song* s = g_music.find(id);
  // The call is already logged, so a refused play still shows in the log, while the earlier song's
  // state and track stay as they were.
  if (!s || s->garbage) return 1;
  g_music.state = 0;
  g_music.track = id;
  g_music.elapsed = static_cast<int32_t>(start);
  g_music.duration = s->duration;
  return 0;
}
VYR_STANDIN(int32_t, TMW_PauseMp3, ()) {
  g_music.log("pause");
  // Only a playing song (0) becomes paused (1); after a stop (2) the state stays 2 and the call
  // still returns 0.
  if (g_music.state == 0) g_music.state = 1;
  return 0;
}
VYR_STANDIN(int32_t, TMW_ResumeMp3, ()) {
  g_music.log("resume");
  if (g_music.state == 1) g_music.state = 0;
  return 0;
}
VYR_STANDIN(int32_t, TMW_StopMp3, ()) {
  g_music.log("stop");
  // The track and times are kept, so the status still names the last song.
  g_music.state = 2;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetMp3PlaybackStatus, (MediaMp3Status* status)) {
  // With no songs the caller's status is left unwritten.
  if (g_music.songs.empty()) return 17;
  *status = {g_music.state, g_music.track, static_cast<uint32_t>(g_music.elapsed),
             static_cast<uint32_t>(g_music.duration)};
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetMp3Info, (int32_t id, DdmMp3Record* record)) {
  const Song* s = g_music.find(id);
  if (!s) return 18;
  // The zeroed record also ends the texts below: each copy stops one byte short of its field, so a
  // longer text is cut but still terminated.
  std::memset(record, 0, sizeof(*record));
  record->id = s->id;
  // Points into the model's own string, so it holds only while the song list is unchanged.
  record->path = const_cast<char*>(s->path.c_str());
  record->duration = static_cast<uint32_t>(s->duration);
  std::strncpy(record->title, s->title.c_str(), sizeof(record->title) - 1);
  std::strncpy(record->artist, s->artist.c_str(), sizeof(record->artist) - 1);
  std::strncpy(record->album, s->album.c_str(), sizeof(record->album) - 1);
  record->year = s->year;
  record->track = s->track;
  record->size = s->size;
  record->bitrate = s->bitrate;
  record->playlist_flag = s->marked;
  record->linked_id = -1;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetNextMp3,
            (int32_t id, int32_t* next, uint32_t flags, uint32_t skip_marked, uint32_t shuffle, uint32_t wrap)) {
  (void)flags;
  (void)shuffle;
  // Shuffle is ignored, so the order is the model's. With songs 0, 1, 2, going on from 2 gives 0
  // with wrap, else -1 and the list end; an unknown id starts at the first song.
  return g_music.walk(id, next, skip_marked, wrap, 1);
}
VYR_STANDIN(int32_t, TMW_GetPrevMp3,
            (int32_t id, int32_t* prev, uint32_t flags, uint32_t skip_marked, uint32_t shuffle, uint32_t wrap)) {
  (void)flags;
  (void)shuffle;
  // An unknown id starts at the last song here.
  return g_music.walk(id, prev, skip_marked, wrap, -1);
}
VYR_STANDIN(int32_t, TMW_ShuffleMp3s, ()) {
  g_music.log("shuffle");
  return 0;
}
VYR_STANDIN(int32_t, TMW_RenderMp3Picture, (int32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height)) {
  g_music.log("picture " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
              std::to_string(width) + " " + std::to_string(height));
  const Song* s = g_music.find(id);
  return s && s->picture ? 0 : TMW_NO_TAG_PICTURE;
}
VYR_STANDIN(int32_t, TMW_SetMp3Membership, (int32_t id, int32_t member)) {
  g_music.log("membership " + std::to_string(id) + " " + std::to_string(member));
  for (Song& s : g_music.songs) {
    if (s.id == id) s.marked = member;
  }
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetMp3Order, (uint32_t order)) {
  g_music.log("order " + std::to_string(order));
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetMusicMode, (uint32_t flag)) {
  g_music.log("music mode " + std::to_string(flag));
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetNumDirectories, (uint32_t list, int32_t* count)) {
  if (g_music.folders.empty() || list != 2) return VYR_REAL(TMW_GetNumDirectories)(list, count);
  *count = static_cast<int32_t>(g_music.folders.size());
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetNextDirectory,
            (uint32_t list, int32_t id, int32_t* next, uint32_t filter1, uint32_t filter2)) {
  if (g_music.folders.empty() || list != 2) return VYR_REAL(TMW_GetNextDirectory)(list, id, next, filter1, filter2);
  // Folder ids are indexes: with two folders, -1 leads to 0, 0 to 1, and 1 to -1 with the list
  // end.
  const int32_t n = static_cast<int32_t>(g_music.folders.size());
  *next = id + 1 < n ? id + 1 : -1;
  return *next >= 0 ? 0 : TMW_MUSIC_LIST_END;
}
VYR_STANDIN(int32_t, TMW_GetDirectoryInfo, (uint32_t list, int32_t id, char** name)) {
  if (g_music.folders.empty() || list != 2) return VYR_REAL(TMW_GetDirectoryInfo)(list, id, name);
  if (id < 0 || id >= static_cast<int32_t>(g_music.folders.size())) return 18;
  *name = const_cast<char*>(g_music.folders[static_cast<size_t>(id)].c_str());
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetDirectoryOrder, (uint32_t list, uint32_t order)) {
  // Goes to the step journal, so the model's call log does not show it.
  return steps::step("TMW_SetDirectoryOrder", list, order);
}
