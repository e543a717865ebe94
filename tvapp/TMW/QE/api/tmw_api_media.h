// The middleware API's media entries: the scan of a USB medium and its
// photo, music and directory lists, photo rendering, zoom, pan and
// thumbnails, the music player, the music-only mode, the picture mute of
// the media inputs, the GUI's settings file (NVM id 9), the picture freeze,
// the debounced video-mode switch and the entries of the features the set
// does not have. The media manager (ddm_agent.h) and the media player agent
// do the work. Results are the API's (tmw_api.h) and those below.
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/agents/agent_media.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

inline constexpr int32_t TMW_MEDIA_NOT_MOUNTED = 17;
inline constexpr int32_t TMW_MEDIA_LIST_INVALID = 18;
inline constexpr int32_t TMW_MEDIA_LIST_END = 19;
inline constexpr int32_t TMW_MUSIC_LIST_END = 39;
inline constexpr int32_t TMW_NO_TAG_PICTURE = 64;
// The media manager's directory paths: at most this many bytes with the NUL.
inline constexpr uint32_t TMW_MEDIA_PATH_BYTES = 256;

// ---- Photos, directories and the scan --------------------------------------------------------

int32_t TMW_SetPhotoDirectory(int32_t mode, const char* directory, int32_t flag);
// Copies at most TMW_MEDIA_PATH_BYTES into `directory`.
int32_t TMW_GetPhotoDirectory(int32_t* mode, char* directory, int32_t* flag);
// List 1 photos, 2 music.
int32_t TMW_GetNumDirectories(uint32_t list, int32_t* count);
// The directory's entry name (the media manager's), whatever the result.
int32_t TMW_GetDirectoryInfo(uint32_t list, int32_t id, char** name);
int32_t TMW_GetNextDirectory(uint32_t list, int32_t id, int32_t* next, uint32_t filter1, uint32_t filter2);
int32_t TMW_GetPrevDirectory(uint32_t list, int32_t id, int32_t* prev, uint32_t filter1, uint32_t filter2);
int32_t TMW_SetDirectoryOrder(uint32_t list, uint32_t order);
int32_t TMW_SetPhotoTransition(uint32_t effect);
int32_t TMW_GetNumPhotos(int32_t* count);
int32_t TMW_GetNextPhoto(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap);
int32_t TMW_GetPrevPhoto(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap);
int32_t TMW_GetPhotoInfo(int32_t id, DdmPhotoRecord* record);
int32_t TMW_GetPhotoDetails(int32_t id, PhotoDetails* details);
int32_t TMW_ShufflePhotos();
int32_t TMW_SetPhotoOrder(uint32_t order);
int32_t TMW_RenderPhoto(int32_t window, int32_t id);
int32_t TMW_RenderPhotoInWindow(int32_t window, int32_t id, uint32_t parameter);
int32_t TMW_StopRenderPhoto(uint32_t unused);
int32_t TMW_QueryDecodeProgress(int32_t id, uint32_t* percent);
int32_t TMW_SetThumbnailGrid(uint32_t rows, uint32_t columns, uint32_t first_left, uint32_t first_top,
                             uint32_t first_right, uint32_t first_bottom, uint32_t second_left, uint32_t second_top,
                             uint32_t second_right, uint32_t second_bottom, uint32_t width, uint32_t height,
                             uint32_t gap_x, uint32_t gap_y);
int32_t TMW_GetThumbnailGrid(uint32_t* rows, uint32_t* columns, uint32_t* first_left, uint32_t* first_top,
                             uint32_t* first_right, uint32_t* first_bottom, uint32_t* second_left, uint32_t* second_top,
                             uint32_t* second_right, uint32_t* second_bottom, uint32_t* width, uint32_t* height,
                             uint32_t* gap_x, uint32_t* gap_y);
int32_t TMW_RenderThumbnail(uint32_t row, uint32_t column, int32_t id);
int32_t TMW_RotateThumbnail(uint32_t row, uint32_t column, int32_t id, uint32_t rotation);
int32_t TMW_SetSlideShowMembership(int32_t id, int32_t member);
int32_t TMW_GetSlideShowMembership(int32_t id, int32_t* member);
int32_t TMW_IsMediaPresent(int32_t* present);
int32_t TMW_GetZoomPanSettings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y);
int32_t TMW_ZoomPhoto(int32_t window, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y);
int32_t TMW_PanPhoto(int32_t window, int32_t id, uint32_t direction);
int32_t TMW_QueryPanDirections(int32_t id, uint8_t* directions);
// Media-type bits 1 photos, 2 music; an unmounted active medium is mounted
// first (17 and event 40 when that fails).
int32_t TMW_StartMediaScan(uint32_t media_types);

// ---- Music ------------------------------------------------------------------------------------

int32_t TMW_SetMp3Directory(int32_t mode, const char* directory, int32_t flag);
// Copies at most TMW_MEDIA_PATH_BYTES into `directory`.
int32_t TMW_GetMp3Directory(int32_t* mode, char* directory, int32_t* flag);
int32_t TMW_GetNumMp3s(int32_t* count);
int32_t TMW_GetMp3Info(int32_t id, DdmMp3Record* record);
int32_t TMW_ShuffleMp3s();
int32_t TMW_SetMp3Order(uint32_t order);
int32_t TMW_SetMp3Membership(int32_t id, int32_t member);
int32_t TMW_GetMp3Membership(int32_t id, int32_t* member);
int32_t TMW_GetNextMp3(int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction, uint32_t wrap);
int32_t TMW_GetPrevMp3(int32_t id, int32_t* prev, uint32_t repeat, uint32_t shuffle, uint32_t direction, uint32_t wrap);
int32_t TMW_PlayMp3(int32_t id, uint32_t start);
int32_t TMW_PauseMp3();
int32_t TMW_ResumeMp3();
int32_t TMW_StopMp3();
int32_t TMW_GetMp3PlaybackStatus(MediaMp3Status* status);
int32_t TMW_RenderMp3Picture(int32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height);
// Non-zero: the backlight goes dark while music plays.
int32_t TMW_SetMusicMode(uint32_t flag);

// ---- Picture mute, the GUI's settings file, freeze and presence ----------------------------------

// State 1 blanks the window; 0 shows it again only on the media inputs.
int32_t TMW_SetPictureMute(int32_t window, uint32_t state);
// The same for a caller that holds the API mutex.
int32_t tmw_set_picture_mute(int32_t window, uint32_t state);
// NVM id 9 only (else 2); 1 for a failure of the file.
int32_t TMW_NvmRead(uint32_t id, uint32_t offset, void* buffer, uint32_t count);
int32_t TMW_NvmWrite(uint32_t id, uint32_t offset, const void* data, uint32_t count);
int32_t TMW_NvmFlush(uint32_t id);
// Cuts the file to `length` bytes when it is longer (board control's
// truncation, written to flash); a file no longer is left alone.
int32_t TMW_NvmTruncate(uint32_t id, uint32_t length);
int32_t TMW_SetFreeze(uint32_t on);
int32_t TMW_GetFreeze(int32_t* on);
int32_t TMW_IsAvPresent(uint32_t* present);
int32_t TMW_CheckReady();

// Mode 2 is taken only 500 ms or more after the last other mode (1).
int32_t TMW_SetVideoModeFlag(uint32_t mode);
inline constexpr uint32_t TMW_ITEM_62 = 62;
int32_t TMW_SetItem62(uint32_t value);

// ---- Features the set does not have -----------------------------------------------------------

int32_t TMW_GetPvrStatus(void* status);
int32_t TMW_PvrTimeShift(void* request);
int32_t TMW_PvrRecord();
int32_t TMW_PvrStopRecord();
int32_t TMW_PvrPlay();
int32_t TMW_PvrPause();
int32_t TMW_PvrStop();
int32_t TMW_PvrInit();
int32_t TMW_PvrTerminate();
// The console's "startoad" passes its flag, which is not read.
int32_t TMW_StartUpdate(int32_t start);
int32_t TMW_AbortUpdate();
int32_t TMW_GetUpdateStatus(uint32_t* state, uint32_t* progress);
int32_t TMW_SbmRequest131();

// Forgets the video-mode debounce (tests that start the middleware anew).
void tmw_media_HostReset();
